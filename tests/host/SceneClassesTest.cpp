// Every class a scene document names by its class name, checked in the program's own
// build (no test classes linked): registered under exactly the stored name in its own
// registry and no other; shown by the demo scene this program embeds ("DDS" 107); and
// the whole demo played through scene-render, one frame of each slide kept.
//
// Index: [classes] [registries] [demo walk] [play] [budget]
#include "HostTestSupport.h"

#include "document/ClassRegistry.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "slides/SlideShow.h"
#include "support/BenchTable.h"
#include "support/DeviceFixture.h"
#include "support/ProgramFolder.h"
#include "support/SceneRenderRun.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// [classes] ---------------------------------------------------------------------
enum class Registry { Lights, Slides, Objects };

struct StoredClass {
    const wchar_t* name;  // as documents store it, misspellings included
    Registry registry;
};

constexpr StoredClass kStoredClasses[] = {
    {L"DS_2D_Light", Registry::Lights},
    {L"DS_FlameLight", Registry::Lights},
    {L"DS_GlassBallLight", Registry::Lights},
    {L"DS_MatrixCodeLight", Registry::Lights},
    {L"DS_SlideContainer", Registry::Slides},
    {L"FakeUndervater", Registry::Lights},
    {L"FakeLake2D", Registry::Lights},
    {L"DS_WaterRingLight", Registry::Lights},
    {L"DS_GodRayConstructor", Registry::Objects},
    {L"DS_SparkleConstructor", Registry::Objects},
    {L"DS_FlowConstructor", Registry::Objects},
    {L"DS_FishConstructor", Registry::Objects},
    {L"DS_GhostConstructor", Registry::Objects},
    {L"DS_FogConstructor", Registry::Objects},
    {L"DS_LightingConstructor", Registry::Objects},
    {L"DS_GrassConstructor", Registry::Objects},
    {L"DS_RainConstructor", Registry::Objects},
    {L"DS_StatObjConstructor", Registry::Objects},
    {L"DS_FlowerConstructor", Registry::Objects},
    {L"DS_BirdConstructor", Registry::Objects},
    {L"DS_DischargeConstructor", Registry::Objects},
    {L"DS_DischargeFXConstructor", Registry::Objects},
    {L"DS_ButterflyConstructor", Registry::Objects},
    {L"DS_ClockConstructor", Registry::Objects},
    {L"DS_Bling", Registry::Objects},
    {L"DS_CustomAirBrush", Registry::Objects},
    {L"DS_TwinklingStars", Registry::Objects},
    {L"DS_Aurora", Registry::Objects},
    {L"DS_BackgroundCopy", Registry::Objects},
    {L"DS_WavesFX", Registry::Objects},
    {L"DS_LightFX", Registry::Objects},
    {L"DS_PatternBrush", Registry::Objects},
    {L"DS_PatternBrushC", Registry::Objects},
    {L"DS_WaterFX", Registry::Objects},
    {L"DS_MoveFX", Registry::Objects},
    {L"DS_FireFX", Registry::Objects},
    {L"DS_ExpandFX", Registry::Objects},
    {L"DS_RadialWaveFX", Registry::Objects},
    {L"DS_RotationFX", Registry::Objects},
    {L"DS_WaterfallFX", Registry::Objects},
    {L"DS_BendFX", Registry::Objects},
    {L"DS_LightFX_II", Registry::Objects},
    {L"DS_CloudFX", Registry::Objects},
    {L"DS_PerspectiveFX", Registry::Objects},
    {L"DS_RainOnGlass", Registry::Objects},
    {L"DS_DayToNight", Registry::Objects},
    {L"DS_AnimatedFont", Registry::Objects},
    {L"DS_ExplosionConstructor", Registry::Objects},
    {L"DS_FallingStars", Registry::Objects},
    {L"DS_FireworkSimple", Registry::Objects},
    {L"DS_LightningGN", Registry::Objects},
    {L"DS_Plant", Registry::Objects},
    {L"DS_RadialRays", Registry::Objects},
    {L"DS_Smoke", Registry::Objects},
    {L"DS_StaticAnimation", Registry::Objects},
    {L"DS_BrownAnimation", Registry::Objects},
    {L"DS_PathAnimtion", Registry::Objects},
    {L"DS_StaticTextConstructor", Registry::Objects},
    {L"DS_ScrollingTextConstructor", Registry::Objects},
    {L"DS_TextLinkConstructor", Registry::Objects},
    {L"DS_3D_in_2D_array_Constructor", Registry::Objects},
    {L"DS_MP3_Constructor", Registry::Objects},
    {L"DS_WAV_Constructor", Registry::Objects},
};

constexpr size_t CountIn(Registry registry)
{
    size_t count = 0;
    for (const StoredClass& c : kStoredClasses) count += c.registry == registry ? 1 : 0;
    return count;
}
static_assert(CountIn(Registry::Lights) == 7 && CountIn(Registry::Slides) == 1 && CountIn(Registry::Objects) == 55,
              "7 light classes, the slide, 55 scene-object classes");

const wchar_t* RegistryName(Registry registry)
{
    switch (registry) {
    case Registry::Lights: return L"lights";
    case Registry::Slides: return L"slides";
    case Registry::Objects: return L"objects";
    }
    return L"?";
}

std::string Joined(const std::vector<std::wstring>& names)
{
    std::wstring text;
    for (const std::wstring& name : names) text += (text.empty() ? L"" : L", ") + name;
    return Narrow(text);
}

// [registries] ------------------------------------------------------------------
template <class B>
std::set<std::wstring> KeysOf(const ReaderRegistry<B>& registry)
{
    std::set<std::wstring> keys;
    for (const auto& entry : registry) keys.insert(entry.first);
    return keys;
}

TEST(SceneClasses, EachStoredNameIsInItsOwnRegistryAndNoOther)
{
    const std::pair<Registry, std::set<std::wstring>> registries[] = {
        {Registry::Lights, KeysOf(GetLightReaders())},
        {Registry::Slides, KeysOf(GetSlideReaders())},
        {Registry::Objects, KeysOf(GetObjectReaders())},
    };
    std::vector<std::wstring> missing, unexpected;
    for (const StoredClass& c : kStoredClasses)
        for (const auto& [registry, keys] : registries)
            if (registry == c.registry && !keys.count(c.name)) missing.push_back(c.name);
    for (const auto& [registry, keys] : registries)
        for (const std::wstring& key : keys) {
            const bool listed = std::any_of(std::begin(kStoredClasses), std::end(kStoredClasses),
                                            [&](const StoredClass& c) { return c.registry == registry && key == c.name; });
            if (!listed) unexpected.push_back(key + L" (" + RegistryName(registry) + L")");
        }
    EXPECT_TRUE(missing.empty()) << "not registered: " << Joined(missing);
    EXPECT_TRUE(unexpected.empty()) << "registered where no such class belongs: " << Joined(unexpected);
}

// [demo walk] -------------------------------------------------------------------
// The class name an item stores: the first string its Write puts through the writing
// archive.
std::wstring StoredClassName(const DS_IOF_Item& item)
{
    StoredReader stored(WrittenBytes([&](ArchiveWriter& writer) { item.Write(writer); }));
    ds_string name;
    stored.archive.ReadString(name);
    return name;
}

// The classes one slide stores: itself, its light, each object of its two lists.
struct SlideClasses {
    std::wstring slide, light;
    std::vector<std::wstring> first, second;
};

SlideClasses ClassesOf(const DS_SlideContainer& slide)
{
    SlideClasses classes{StoredClassName(slide), slide.GetLight() ? StoredClassName(*slide.GetLight()) : L"", {}, {}};
    for (const auto& object : slide.Documents()) classes.first.push_back(StoredClassName(*object));
    for (const auto& object : slide.SecondDocuments()) classes.second.push_back(StoredClassName(*object));
    return classes;
}

// Only sounds may stand in a second list alone: that list is stepped, never drawn.
bool MayStandInSecondList(const std::wstring& name) { return name == L"DS_WAV_Constructor" || name == L"DS_MP3_Constructor"; }

// The demo scene this program embeds, loaded as the saver loads it (slides not yet
// initialised: they hold their document objects).
class DemoScene : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_device = device_.Get();
        scene_ = LoadSceneDocument();
        ASSERT_EQ(scene_.result, S_OK) << "the program embeds a readable scene as \"DDS\" 107";
        for (const auto& slide : scene_.show->Slides()) slides_.push_back(ClassesOf(*slide));
    }
    void TearDown() override
    {
        scene_.show.reset();
        g_docResManager = nullptr;
        scene_.manager.reset();
        g_device = nullptr;
        DeviceFixture::TearDown();
    }

    LoadedScene scene_;
    std::vector<SlideClasses> slides_;
};

TEST_F(DemoScene, ShowsEveryStoredClass)
{
    std::set<std::wstring> slides, lights, first, second;
    for (const SlideClasses& s : slides_) {
        slides.insert(s.slide);
        lights.insert(s.light);
        first.insert(s.first.begin(), s.first.end());
        second.insert(s.second.begin(), s.second.end());
    }
    std::vector<std::wstring> missing;
    for (const StoredClass& c : kStoredClasses) {
        bool shown = false;
        switch (c.registry) {
        case Registry::Lights: shown = lights.count(c.name) != 0; break;
        case Registry::Slides: shown = slides.count(c.name) != 0; break;
        case Registry::Objects:
            shown = first.count(c.name) != 0 || (MayStandInSecondList(c.name) && second.count(c.name) != 0);
            break;
        }
        if (!shown) missing.push_back(c.name);
    }
    EXPECT_TRUE(missing.empty()) << "the demo shows no " << Joined(missing);
}

// [play] ------------------------------------------------------------------------
// The frames [first, end) during which each slide is current when the show is updated
// at t = i / fps from frame 0, as the slide show sequences: the first slide shows at
// once (its fade-in counts as past), and each switch comes on the first update after a
// slide's fade-in, display and fade-out. The last span ends where the show would wrap.
struct FrameSpan {
    size_t first = 0, end = 0;
};

std::vector<FrameSpan> SlideFrames(const DS_SlideShow_Light& show, int fps)
{
    std::vector<FrameSpan> spans(show.Slides().size());
    double start = 0.0 - show.Slides()[0]->fadeIn.value;
    size_t current = 0;
    for (size_t i = 1;; ++i) {
        const double t = static_cast<double>(i) / fps;
        const DS_SlideContainer& slide = *show.Slides()[current];
        if ((slide.fadeOut.value + slide.display.value) + slide.fadeIn.value < t - start) {
            spans[current].end = i;
            if (++current == spans.size()) return spans;
            spans[current].first = i;
            start = t;
        }
    }
}

// The seconds a slide is current: the first slide's fade-in is skipped.
double ShownSeconds(const DS_SlideShow_Light& show, size_t index)
{
    const DS_SlideContainer& slide = *show.Slides()[index];
    return (index == 0 ? 0.0 : slide.fadeIn.value) + slide.display.value + slide.fadeOut.value;
}

// "07-DS_2D_Light-DS_BackgroundCopy": the slide's number, its light and first list.
std::wstring FrameLabel(size_t index, const SlideClasses& classes)
{
    wchar_t number[8];
    std::swprintf(number, 8, L"%02zu", index);
    std::wstring label = number + (L"-" + classes.light);
    std::set<std::wstring> named;
    for (const std::wstring& name : classes.first)
        if (named.insert(name).second) label += L"-" + name;
    return label;
}

// The written frame nearest the middle of `span` when every `every`-th frame is written;
// the span's end when it holds none.
size_t MiddleWrittenFrame(const FrameSpan& span, size_t every)
{
    const size_t middle = (span.first + span.end - 1) / 2;
    size_t written = (middle + every / 2) / every * every;
    if (written >= span.end && written >= every) written -= every;
    return written >= span.first && written < span.end ? written : span.end;
}

// The whole show at 320 x 240 at the renderer's own 30 frames a second (a faster rate if
// a slide were shorter than a frame): the objects that step once per drawn frame (the
// glyph rain) show as in the saver, which a rate of one frame per slide would not. One
// frame a second is written as PNG; the one nearest the middle of each slide is kept in
// closing-frames/ of the build tree, listed in its slides.txt.
TEST_F(DemoScene, PlaysWholeThroughSceneRender)
{
    constexpr int kRendererFps = 30;
    const DS_SlideShow_Light& show = *scene_.show;
    ASSERT_GE(show.Slides().size(), 2u) << "a show of one slide never ends";
    double shortest = ShownSeconds(show, 0);
    for (size_t k = 0; k < show.Slides().size(); ++k) {
        ASSERT_NE(show.Slides()[k]->hold.value, 1) << "slide " << k << " is held: the show would never end";
        ASSERT_TRUE(std::isfinite(ShownSeconds(show, k))) << "slide " << k;
        shortest = std::min(shortest, ShownSeconds(show, k));
    }
    ASSERT_GT(shortest, 0.0);
    const int fps = static_cast<int>(std::max<double>(kRendererFps, std::ceil(1.0 / shortest)));
    const std::vector<FrameSpan> spans = SlideFrames(show, fps);
    for (size_t k = 0; k < spans.size(); ++k) ASSERT_GT(spans[k].end, spans[k].first) << "slide " << k << " spans a frame";
    const size_t frames = spans.back().end;

    const std::wstring folder = ProgramFolder() + L"..\\closing-frames", run = folder + L"\\run";
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);  // frames of an earlier show
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t timing[96];
    std::swprintf(timing, 96, L"--fps %d --seconds %.6f --every %d", fps, static_cast<double>(frames) / fps, fps);
    const auto started = std::chrono::steady_clock::now();
    const RunResult result =
        RunSceneRender(folder, L"--size 320x240 " + std::wstring(timing) + L" --png \"" + run + L"\"", 480000);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("scene-render: %zu slides, %zu frames at %d fps (%.1f s of show) in %.1f s\n", spans.size(), frames, fps,
                static_cast<double>(frames) / fps, wallSeconds);
    ASSERT_EQ(result.status, 0u) << result.err;
    const std::regex figures("frames=" + std::to_string(frames) +
                             R"( load_ms=[0-9.]+ mean_ms=[0-9.]+ p95_ms=[0-9.]+ max_ms=[0-9.]+\r?\n$)");
    EXPECT_TRUE(std::regex_search(result.out, figures)) << result.out;

    std::wofstream index(std::filesystem::path(folder + L"\\slides.txt"));
    for (size_t k = 0; k < spans.size(); ++k) {
        const size_t middle = MiddleWrittenFrame(spans[k], static_cast<size_t>(fps));
        wchar_t frameName[32];
        std::swprintf(frameName, 32, L"\\frame-%05zu.png", middle);
        const std::wstring kept = L"slide-" + FrameLabel(k, slides_[k]) + L".png";
        EXPECT_TRUE(CopyFileW((run + frameName).c_str(), (folder + L"\\" + kept).c_str(), FALSE))
            << "slide " << k << ": frame " << middle;
        index << kept << L": slide " << k << L" at " << static_cast<double>(middle) / fps << L" s (shown "
              << static_cast<double>(spans[k].first) / fps << L" to " << static_cast<double>(spans[k].end) / fps
              << L" s)\n";
    }
    std::filesystem::remove_all(std::filesystem::path(run), ignored);
}

// [budget] ----------------------------------------------------------------------
// Plays the first `frames` frames of every slide at `fps` (as far as the slide lasts),
// on the show's one forward clock, calling `onFrame(slide)` after each drawn frame.
template <class OnFrame>
void PlayEverySlide(IDirect3DDevice9* device, DS_SlideShow_Light& show, int fps, size_t frames, OnFrame onFrame)
{
    const std::vector<FrameSpan> spans = SlideFrames(show, fps);
    for (size_t k = 0; k < spans.size(); ++k) {
        for (size_t i = spans[k].first; i < std::min(spans[k].end, spans[k].first + frames); ++i) {
            show.Update(static_cast<double>(i) / fps);
            device->BeginScene();
            show.Render(false);
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            onFrame(k);
        }
    }
}

// Every slide of the demo plays its first four seconds (its particle flows reach their
// peaks): the most its lists ever held together is printed, and stays far inside the
// show's budget. Dropping the show gives all of it back.
TEST_F(DemoScene, PeakBudgetUseStaysFarInside)
{
    DS_SlideShow_Light& show = *scene_.show;
    const std::shared_ptr<ShowBudget> budget = show.Budget();
    show.InitSlides();
    show.SetPlacementModeAll(2);
    PlayEverySlide(device_.Get(), show, 30, 120, [](size_t) {});
    std::printf("demo budget: peak %llu of %llu elements, %.2f of %.0f MB\n",
                static_cast<unsigned long long>(budget->PeakElements()),
                static_cast<unsigned long long>(budget->ElementLimit()), budget->PeakBytes() / 1048576.0,
                budget->ByteLimit() / 1048576.0);
    EXPECT_GT(budget->PeakElements(), 0u) << "the demo's lists are charged";
    EXPECT_LE(budget->PeakElements(), budget->ElementLimit() / 16);
    EXPECT_LE(budget->PeakBytes(), budget->ByteLimit() / 16);
    scene_.show.reset();
    EXPECT_EQ(budget->Elements(), 0u) << "a dropped show gives its budget back";
    EXPECT_EQ(budget->Bytes(), 0u);
}

// A benchmark, not a test (scripts/bench runs it): the reference of the hostile rows,
// the demo's slowest slide at the bench size (each slide's median frame over its
// second and third seconds), with the demo's load (read and slides initialised). By hand:
//   scripts/wine-run build/bin/host_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*HostileBenchmark*'
class HostileBenchmark : public DeviceFixture {};

TEST_F(HostileBenchmark, DISABLED_DemoSlowestSlide)
{
    constexpr int kFps = 60;
    D3DPRESENT_PARAMETERS pp = PresentParameters(1024, 768);
    ASSERT_TRUE(SUCCEEDED(device_->Reset(&pp)));
    g_device = device_.Get();
    LoadedScene scene;
    const double before = NowMs();
    scene = LoadSceneDocument();
    ASSERT_EQ(scene.result, S_OK);
    scene.show->InitSlides();
    scene.show->SetPlacementModeAll(2);
    HostileTimes slowest;
    slowest.loadMs = NowMs() - before;
    std::vector<std::vector<double>> frames(scene.show->Slides().size());
    double last = NowMs();
    PlayEverySlide(device_.Get(), *scene.show, kFps, 3 * kFps, [&](size_t k) {
        const double now = NowMs();
        frames[k].push_back(now - last);
        last = now;
    });
    for (auto& slide : frames) {
        if (slide.size() <= static_cast<size_t>(kFps)) continue;
        slide.erase(slide.begin(), slide.begin() + kFps);  // the first second: warm-up
        const double median = Median(slide);
        if (median > slowest.frameMs) {
            slowest.frameMs = median;
            slowest.worstMs = *std::max_element(slide.begin(), slide.end());
        }
    }
    PrintHostileRow(kHostileReference, slowest);
    scene.show.reset();
    g_docResManager = nullptr;
    scene.manager.reset();
    g_device = nullptr;
}

}  // namespace
