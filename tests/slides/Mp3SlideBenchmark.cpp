// Benchmark, not a test (disabled; never part of a CTest run): one slide at 1024 x 768
// without a sound object, with an MP3 object playing the audio tests' clip (its graph
// polled every frame, rebuilt at the clip's end), and with an MP3 object whose bytes no
// decoder takes, measured side by side in alternating blocks; messages are pumped
// between frames as the saver's loop does. Run it with (one command line)
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*Mp3SlideBenchmark*'
#include "slides/BenchmarkTiming.h"
#include "slides/SlideTestSupport.h"

#include "audio/Mp3Sound.h"
#include "audio/SoundObject.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;
constexpr int kWarmUpFrames = 200;
// Blocks span one to two plays of the 1.3 s clip at the frame rates seen here (1.5 to
// 3 ms a frame), so each block sees the graph stop at its end and restart, besides the
// restart when the block enables the object.
constexpr int kMp3Blocks = 6, kMp3FramesPerBlock = 1000;
constexpr double kSlowFrameMs = 10;
constexpr double kSlowUpdateMs = 1;  // a graph rebuild, or the thread preempted

// Milliseconds per frame over a variant's blocks.
struct VariantTimes {
    std::vector<double> means, medians;
    double worst = 0;
    int slowFrames = 0;

    void Add(const BlockTimes& block)
    {
        means.push_back(block.mean);
        medians.push_back(block.median);
        worst = std::max(worst, block.worst);
        slowFrames += block.slowFrames;
    }
};

// Dispatches whatever is queued, as the saver's loop does between frames.
void PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

using Mp3SlideBenchmark = SlideFixture;

// The audio tests' clip (about 1.3 s), a resource of this program.
constexpr uint32_t kClipResource = 302;

// An always-visible MP3 object holding `bytes`, for the slide's first list.
std::unique_ptr<DS_MP3_Constructor> Mp3Object(const uint8_t* data, size_t size)
{
    auto mp3 = std::make_unique<DS_MP3_Constructor>();
    mp3->record.SetName(L"C:\\slides\\clip.mp3");
    mp3->record.SetData(data, static_cast<uint32_t>(size));
    mp3->TimeLine().mode.value = 0;
    return mp3;
}

// One variant of the document, loaded and initialised by the player's own loader.
struct SlideVariant {
    SlideVariant(const char* variantName, bool playsSound) : name(variantName), plays(playsSound) {}

    const char* name;
    bool plays;  // its MP3 object's graph runs while it is measured
    LoadedScene scene;
    VariantTimes times;
    std::vector<double> updates;  // ms of each measured frame's SlideShow::Update
    int index = 0;

    // Sound objects stop while disabled: a variant's graph does not play while another
    // variant is measured.
    void SetSoundsEnabled(bool enabled)
    {
        for (const auto& object : scene.show->Slides()[0]->Objects()) object->SetEnabled(enabled);
    }
    // The graph of the slide's MP3 object, null without one.
    MediaGraph* Mp3Graph() const
    {
        const auto& objects = scene.show->Slides()[0]->Objects();
        if (objects.empty()) return nullptr;
        return &static_cast<DS_MP3_Constructor&>(static_cast<DS_Sound&>(*objects[0]).Sound()).Graph();
    }
    // The show first, with its own manager current.
    void Unload()
    {
        g_docResManager = scene.manager.get();
        scene.show.reset();
        g_docResManager = nullptr;
        scene.manager.reset();
    }
};

// Whether the graph runs on some frame of the next second (updates go on from frame
// `frame`, so a clip that just reached its end restarts).
bool RunsWithinASecond(DS_SlideShow_Light& show, MediaGraph& graph, int frame)
{
    for (int i = 0; i < 20; ++i) {
        PumpMessages();
        show.Update((frame + 3 * i) / 60.0);
        if (!graph.IsStopped(50)) return true;
    }
    return false;
}

TEST_F(Mp3SlideBenchmark, DISABLED_OneSlideWithAnMp3ObjectAgainstWithout)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const ResourceBytes clip = FindModuleResource(nullptr, L"MP3", kClipResource);
    ASSERT_TRUE(clip);
    const std::vector<uint8_t> junk(600, 0x5A);  // no decoder takes it: the graph cannot be built

    SlideRecipe recipe;
    recipe.display = 1e6f;  // one slide: never switches anyway
    const auto withObject = [&](const uint8_t* data, size_t size) {
        return WriteDocument({recipe}, [=](DS_SlideShow_Light& show) {
            show.Slides()[0]->AddDocumentObject(Mp3Object(data, size));
        });
    };
    const std::vector<uint8_t> documents[] = {WriteDocument({recipe}), withObject(clip.data, clip.size),
                                              withObject(junk.data(), junk.size())};
    SlideVariant variants[] = {SlideVariant("no sound object", false), SlideVariant("MP3 object (playing)", true),
                               SlideVariant("MP3 object (cannot build)", false)};
    for (size_t v = 0; v < std::size(variants); ++v) {
        const double start = NowMs();
        variants[v].scene = LoadSceneDocument(documents[v].data(), documents[v].size());
        ASSERT_EQ(variants[v].scene.result, S_OK) << variants[v].name;
        variants[v].scene.show->InitSlides();
        variants[v].scene.show->SetPlacementModeAll(kPlacementFill);
        variants[v].SetSoundsEnabled(false);
        std::printf("%-26s load+init_ms=%.1f objects=%zu\n", variants[v].name, NowMs() - start,
                    variants[v].scene.show->Slides()[0]->Objects().size());
    }

    auto measure = [&](SlideVariant& variant, bool record, int frames) {
        g_docResManager = variant.scene.manager.get();
        variant.SetSoundsEnabled(true);
        DS_SlideShow_Light& show = *variant.scene.show;
        const BlockTimes times = TimeBlock(
            device_.Get(),
            [&](int i) {
                PumpMessages();
                const double before = NowMs();
                show.Update(i / 60.0);
                if (record) variant.updates.push_back(NowMs() - before);
                device_->BeginScene();
                show.Render(false);
                device_->EndScene();
            },
            variant.index, frames, kSlowFrameMs);
        if (MediaGraph* graph = variant.Mp3Graph())
            EXPECT_EQ(RunsWithinASecond(show, *graph, frames), variant.plays)
                << variant.name << (variant.plays ? " is silent" : " plays");
        variant.SetSoundsEnabled(false);
        if (record) variant.times.Add(times);
    };
    for (SlideVariant& variant : variants) measure(variant, false, kWarmUpFrames);  // warm-up
    for (int b = 0; b < kMp3Blocks; ++b)
        for (SlideVariant& variant : variants) measure(variant, true, kMp3FramesPerBlock);

    const double base = Median(variants[0].times.means);
    std::printf("mp3 slide benchmark %ux%u, %d blocks of %d frames per variant (ms/frame: median of block means; "
                "median_frame: median of block medians):\n",
                kBenchWidth, kBenchHeight, kMp3Blocks, kMp3FramesPerBlock);
    for (SlideVariant& variant : variants) {
        const double mean = Median(variant.times.means);
        const double worstUpdate = *std::max_element(variant.updates.begin(), variant.updates.end());
        const auto slowUpdates = std::count_if(variant.updates.begin(), variant.updates.end(),
                                               [](double ms) { return ms > kSlowUpdateMs; });
        std::printf("  %-26s ms/frame=%.3f ratio=%.3f median_frame_ms=%.3f worst_frame_ms=%.3f frames_over_%.0fms=%d"
                    " | update: median_us=%.1f worst_ms=%.3f over_%.0fms=%d\n",
                    variant.name, mean, mean / base, Median(variant.times.medians), variant.times.worst, kSlowFrameMs,
                    variant.times.slowFrames, 1000.0 * Median(variant.updates), worstUpdate, kSlowUpdateMs,
                    static_cast<int>(slowUpdates));
    }
    for (SlideVariant& variant : variants) variant.Unload();
}

}  // namespace
