// Benchmark, not a test (disabled; never part of a CTest run): one slide at 1024 x 768
// without a sound object, with an MP3 object playing the audio tests' clip (its graph
// polled every frame, restarted at the clip's end), and with an MP3 object whose bytes no
// decoder takes, measured side by side in alternating blocks; messages are pumped
// between frames as the saver's loop does. scripts/bench runs it; by hand (one line):
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*Mp3SlideBenchmark*'
#include "slides/SlideBench.h"
#include "slides/SlideTestSupport.h"

#include "audio/Mp3Sound.h"
#include "audio/SoundObject.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Blocks span one to two plays of the 1.3 s clip at the frame rates seen here (1.5 to
// 3 ms a frame), so each block sees the clip end and restart. Each block enables the
// object again; its first frames, which start the graph (or try to build it), run
// before the block's timing: a start is a load, the loop point is what a steady frame
// must not feel.
constexpr int kMp3Blocks = 6, kMp3FramesPerBlock = 1000, kStartFrames = 10;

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

// Whether the graph runs on some frame of the next second (updates go on along the
// show's clock, so a clip that just reached its end restarts).
bool RunsWithinASecond(DS_SlideShow_Light& show, MediaGraph& graph, int& clock)
{
    for (int i = 0; i < 20; ++i, clock += 3) {
        PumpMessages();
        show.Update(clock / 60.0);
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

    // Each variant plays only during its own blocks, on its show's clock, with its own
    // manager current; after each block its MP3 object must have played (or not) as the
    // variant says.
    std::vector<int> clocks(std::size(variants), 0);
    std::vector<double> startWorst(std::size(variants), 0.0);  // the worst start frame
    std::vector<BenchFrame> frames;
    for (size_t v = 0; v < std::size(variants); ++v) {
        frames.push_back([&, v, frame = PlayerFrame(device_.Get(), *variants[v].scene.show)](int) {
            PumpMessages();
            frame(clocks[v]++);
        });
    }
    const std::vector<CaseTimes> t = MeasureCases(
        device_.Get(), frames, kMp3Blocks, kMp3FramesPerBlock,
        [&](size_t v) {
            g_docResManager = variants[v].scene.manager.get();
            variants[v].SetSoundsEnabled(true);
            for (int i = 0; i < kStartFrames; ++i) {
                const double before = NowMs();
                frames[v](0);
                device_->Present(nullptr, nullptr, nullptr, nullptr);
                startWorst[v] = std::max(startWorst[v], NowMs() - before);
            }
        },
        [&](size_t v) {
            SlideVariant& variant = variants[v];
            if (MediaGraph* graph = variant.Mp3Graph()) {
                EXPECT_EQ(RunsWithinASecond(*variant.scene.show, *graph, clocks[v]), variant.plays)
                    << variant.name << (variant.plays ? " is silent" : " plays");
            }
            variant.SetSoundsEnabled(false);
        });
    for (size_t v = 1; v < std::size(variants); ++v) {
        PrintBenchRow(variants[v].name, BenchKind::Frame, t[v], "plain slide", t[0].medianMs);
        std::printf("%s: worst start frame %.1f ms (%.1fx its median); worst frame ratio %.2f, the plain slide's %.2f\n",
                    variants[v].name, startWorst[v], startWorst[v] / t[v].medianMs, t[v].worstRatio, t[0].worstRatio);
    }
    for (SlideVariant& variant : variants) variant.Unload();
}

}  // namespace
