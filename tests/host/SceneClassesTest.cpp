// Every class a scene document names by its class name, checked in the program's own
// build (no test classes linked): registered under exactly the stored name in its own
// registry and no other; shown by the demo scene this program embeds ("DDS" 107); and
// the whole demo played through scene-render, one frame of each slide kept: each slide
// shows its objects, and the show still moves as in its first minutes a week later.
//
// Index: [classes] [registries] [demo walk] [play] [runs] [pixels] [checks] [budget]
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

#include <d3dx9tex.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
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

// [runs] ------------------------------------------------------------------------
// How the whole show is played for the checks below: the frame rate, each slide's
// frames, and the total.
struct ShowPlan {
    int fps = 0;
    std::vector<FrameSpan> spans;
    size_t frames = 0;
};

// The renderer's own 30 frames a second (a faster rate if a slide were shorter than a
// frame): the objects that step once per drawn frame (the glyph rain) show as in the
// saver, which a rate of one frame per slide would not. Empty (fps 0) after a failure.
ShowPlan PlanOf(const DS_SlideShow_Light& show)
{
    constexpr int kRendererFps = 30;
    ShowPlan plan;
    if (show.Slides().size() < 2) {
        ADD_FAILURE() << "a show of one slide never ends";
        return plan;
    }
    double shortest = ShownSeconds(show, 0);
    for (size_t k = 0; k < show.Slides().size(); ++k) {
        if (show.Slides()[k]->hold.value == 1 || !std::isfinite(ShownSeconds(show, k))) {
            ADD_FAILURE() << "slide " << k << " is held or never ends: the show would never end";
            return plan;
        }
        shortest = std::min(shortest, ShownSeconds(show, k));
    }
    if (!(shortest > 0.0)) {
        ADD_FAILURE() << "a slide is shown for no time";
        return plan;
    }
    plan.fps = static_cast<int>(std::max<double>(kRendererFps, std::ceil(1.0 / shortest)));
    plan.spans = SlideFrames(show, plan.fps);
    for (size_t k = 0; k < plan.spans.size(); ++k)
        if (plan.spans[k].end <= plan.spans[k].first) {
            ADD_FAILURE() << "slide " << k << " spans no frame";
            plan.fps = 0;
            return plan;
        }
    plan.frames = plan.spans.back().end;
    return plan;
}

// Where motion is measured: 2 s around the middle of the slide at 10 frames a second
// (inside the slide when it is shorter).
struct MotionWindow {
    size_t first = 0, end = 0, step = 1;
};

MotionWindow MotionWindowOf(const FrameSpan& span, int fps)
{
    const size_t middle = (span.first + span.end - 1) / 2, second = static_cast<size_t>(fps);
    MotionWindow w;
    w.step = std::max<size_t>(1, static_cast<size_t>(std::lround(fps / 10.0)));
    w.first = middle >= span.first + second ? middle - second : span.first;
    w.end = std::min(span.end, middle + second + 1);
    return w;
}

// One play of the whole show at 320 x 240 from show time `start`, with the clock
// preset of that many seconds; one frame a second is written, and each slide's motion
// window; with `plain`, each written frame's plain-picture companion too.
RunResult PlayWholeShow(const ShowPlan& plan, const std::wstring& folder, const std::wstring& run, double start,
                        bool plain)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);  // frames of an earlier show
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t timing[128];
    std::swprintf(timing, 128, L"--fps %d --seconds %.6f --every %d --start %.0f", plan.fps,
                  static_cast<double>(plan.frames) / plan.fps, plan.fps, start);
    std::wstring arguments = L"--size 320x240 " + std::wstring(timing) + L" --png \"" + run + L"\"";
    if (plain) arguments += L" --plain";
    for (const FrameSpan& span : plan.spans) {
        const MotionWindow w = MotionWindowOf(span, plan.fps);
        arguments += L" --window " + std::to_wstring(w.first) + L":" + std::to_wstring(w.end) + L":" +
                     std::to_wstring(w.step);
    }
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = RunSceneRender(folder, arguments, 540000);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("scene-render from %.0f s: %zu slides, %zu frames at %d fps (%.1f s of show) in %.1f s\n", start,
                plan.spans.size(), plan.frames, plan.fps, static_cast<double>(plan.frames) / plan.fps, wallSeconds);
    EXPECT_EQ(result.status, 0u) << result.err;
    const std::regex figures("frames=" + std::to_string(plan.frames) +
                             R"( load_ms=[0-9.]+ mean_ms=[0-9.]+ p95_ms=[0-9.]+ max_ms=[0-9.]+ peak_mb=[0-9.]+\r?\n$)");
    EXPECT_TRUE(std::regex_search(result.out, figures)) << result.out;
    return result;
}

std::wstring FrameFile(const std::wstring& run, const wchar_t* prefix, size_t frame)
{
    wchar_t name[40];
    std::swprintf(name, 40, L"\\%ls-%05zu.png", prefix, frame);
    return run + name;
}

// The frame nearest the middle of each slide, kept in `folder` and listed in its
// slides.txt.
void KeepMiddleFrames(const ShowPlan& plan, const std::vector<SlideClasses>& slides, const std::wstring& folder,
                      const std::wstring& run)
{
    std::wofstream index(std::filesystem::path(folder + L"\\slides.txt"));
    for (size_t k = 0; k < plan.spans.size(); ++k) {
        const size_t middle = MiddleWrittenFrame(plan.spans[k], static_cast<size_t>(plan.fps));
        const std::wstring kept = L"slide-" + FrameLabel(k, slides[k]) + L".png";
        EXPECT_TRUE(CopyFileW(FrameFile(run, L"frame", middle).c_str(), (folder + L"\\" + kept).c_str(), FALSE))
            << "slide " << k << ": frame " << middle;
        index << kept << L": slide " << k << L" at " << static_cast<double>(middle) / plan.fps << L" s (shown "
              << static_cast<double>(plan.spans[k].first) / plan.fps << L" to "
              << static_cast<double>(plan.spans[k].end) / plan.fps << L" s)\n";
    }
}

// [pixels] ----------------------------------------------------------------------
constexpr UINT kRunWidth = 320, kRunHeight = 240;

// A written frame as grey levels (0.299 R + 0.587 G + 0.114 B), row by row; empty when
// it cannot be read.
std::vector<float> GreyFrame(IDirect3DDevice9* device, const std::wstring& file)
{
    ComHolder<IDirect3DSurface9> surface;
    if (FAILED(device->CreateOffscreenPlainSurface(kRunWidth, kRunHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   surface.Receive(), nullptr)) ||
        FAILED(D3DXLoadSurfaceFromFileW(surface.Get(), nullptr, nullptr, file.c_str(), nullptr, D3DX_FILTER_NONE, 0,
                                        nullptr)))
        return {};
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return {};
    std::vector<float> grey(size_t{kRunWidth} * kRunHeight);
    for (UINT y = 0; y < kRunHeight; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * y;
        for (UINT x = 0; x < kRunWidth; ++x) {
            const uint8_t* p = row + 4 * x;  // B, G, R, A
            grey[size_t{y} * kRunWidth + x] = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
        }
    }
    surface->UnlockRect();
    return grey;
}

// How two frames differ: the mean absolute grey difference, and the share of pixels
// that differ by more than 8 levels.
struct FrameDifference {
    double mean = 0, overEight = 0;
};

FrameDifference Difference(const std::vector<float>& a, const std::vector<float>& b)
{
    FrameDifference d;
    if (a.empty() || a.size() != b.size()) return d;
    size_t over = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double e = std::fabs(static_cast<double>(a[i]) - b[i]);
        d.mean += e;
        over += e > 8.0 ? 1 : 0;
    }
    d.mean /= static_cast<double>(a.size());
    d.overEight = static_cast<double>(over) / static_cast<double>(a.size());
    return d;
}

// A slide's objects show when its frame differs from the plain picture by a mean of
// at least 0.5 levels or in at least 1 % of its pixels by more than 8.
bool ObjectsShow(const FrameDifference& d) { return d.mean >= 0.5 || d.overEight >= 0.01; }

// Motion over a slide's window: the mean of the consecutive frames' mean differences,
// and the share of consecutive pairs that differ by less than 0.05 levels.
struct Motion {
    double motion = 0, still = 0;
    bool measured = false;
};

Motion MotionOf(IDirect3DDevice9* device, const std::wstring& run, const MotionWindow& w)
{
    Motion m;
    std::vector<float> previous = GreyFrame(device, FrameFile(run, L"frame", w.first));
    size_t pairs = 0, still = 0;
    for (size_t i = w.first + w.step; i < w.end && !previous.empty(); i += w.step) {
        std::vector<float> next = GreyFrame(device, FrameFile(run, L"frame", i));
        if (next.empty()) return {};
        const double d = Difference(previous, next).mean;
        m.motion += d;
        still += d < 0.05 ? 1 : 0;
        ++pairs;
        previous = std::move(next);
    }
    if (pairs == 0) return m;
    m.motion /= static_cast<double>(pairs);
    m.still = static_cast<double>(still) / static_cast<double>(pairs);
    m.measured = true;
    return m;
}

// [checks] ----------------------------------------------------------------------
// What the first play of the show (from 0) leaves for the checks: per slide whether
// its objects show at the kept moment (or which other moment shows them), and its
// motion. Played once per test program; the frames themselves are not kept beyond the
// middle ones.
struct SlideFindings {
    bool hasObjects = false;
    FrameDifference kept;        // the kept frame against the plain picture
    size_t shownAt = SIZE_MAX;   // the written frame whose objects show (the kept one first)
    Motion motion;
};

struct FirstPlay {
    bool played = false;
    ShowPlan plan;
    std::vector<SlideFindings> slides;
};

// The written frames of a slide, the middle one first, then by their distance from it.
std::vector<size_t> WrittenFramesByDistance(const ShowPlan& plan, size_t k)
{
    const FrameSpan& span = plan.spans[k];
    const size_t middle = MiddleWrittenFrame(span, static_cast<size_t>(plan.fps));
    const MotionWindow w = MotionWindowOf(span, plan.fps);
    std::vector<size_t> frames;
    for (size_t i = span.first; i < span.end; ++i)
        if (i % static_cast<size_t>(plan.fps) == 0 || (i >= w.first && i < w.end && (i - w.first) % w.step == 0))
            frames.push_back(i);
    std::stable_sort(frames.begin(), frames.end(), [&](size_t a, size_t b) {
        const auto da = a > middle ? a - middle : middle - a, db = b > middle ? b - middle : middle - b;
        return da < db;
    });
    return frames;
}

SlideFindings FindingsOf(IDirect3DDevice9* device, const ShowPlan& plan, size_t k, const SlideClasses& classes,
                         const std::wstring& run)
{
    SlideFindings f;
    // Sounds draw nothing: a list of sounds alone is no object to see.
    f.hasObjects = std::any_of(classes.first.begin(), classes.first.end(),
                               [](const std::wstring& name) { return !MayStandInSecondList(name); });
    f.motion = MotionOf(device, run, MotionWindowOf(plan.spans[k], plan.fps));
    if (!f.hasObjects) return f;
    bool first = true;
    for (size_t i : WrittenFramesByDistance(plan, k)) {
        const FrameDifference d =
            Difference(GreyFrame(device, FrameFile(run, L"frame", i)), GreyFrame(device, FrameFile(run, L"plain", i)));
        if (first) f.kept = d;
        first = false;
        if (ObjectsShow(d)) {
            f.shownAt = i;
            break;
        }
    }
    return f;
}

// The show from 0, its middle frames kept in closing-frames/ of the build tree.
const FirstPlay& PlayFromZero(const DS_SlideShow_Light& show, const std::vector<SlideClasses>& slides,
                              IDirect3DDevice9* device)
{
    static FirstPlay play;
    if (play.played) return play;
    play.played = true;
    play.plan = PlanOf(show);
    if (play.plan.fps == 0) return play;
    const std::wstring folder = ProgramFolder() + L"..\\closing-frames", run = folder + L"\\run";
    const RunResult result = PlayWholeShow(play.plan, folder, run, 0.0, true);
    if (result.status != 0) return play;
    KeepMiddleFrames(play.plan, slides, folder, run);
    for (size_t k = 0; k < play.plan.spans.size(); ++k) play.slides.push_back(FindingsOf(device, play.plan, k, slides[k], run));
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(run), ignored);
    return play;
}

// The whole show at 320 x 240 through scene-render. One frame a second is written as
// PNG; the one nearest the middle of each slide is kept in closing-frames/ of the
// build tree, listed in its slides.txt.
TEST_F(DemoScene, PlaysWholeThroughSceneRender)
{
    const FirstPlay& play = PlayFromZero(*scene_.show, slides_, device_.Get());
    ASSERT_NE(play.plan.fps, 0);
    EXPECT_EQ(play.slides.size(), play.plan.spans.size()) << "the play failed";
}

// Each slide that holds objects in its drawn list (sounds aside) shows them: its kept frame differs
// from the same moment drawn by the plain picture layer alone (for a derived light,
// its base picture draw) by a mean of at least 0.5 grey levels or in at least 1 % of
// its pixels by more than 8 levels. Objects that show only now and then (a flash, a
// burst) may miss the kept moment: another written moment of the slide then counts,
// and is named.
TEST_F(DemoScene, EverySlideShowsItsObjects)
{
    const FirstPlay& play = PlayFromZero(*scene_.show, slides_, device_.Get());
    ASSERT_EQ(play.slides.size(), slides_.size()) << "the play failed";
    for (size_t k = 0; k < play.slides.size(); ++k) {
        const SlideFindings& f = play.slides[k];
        if (!f.hasObjects) continue;
        const std::string label = Narrow(FrameLabel(k, slides_[k]));
        std::printf("%-60s kept frame: mean %.2f, over 8: %.2f %%", label.c_str(), f.kept.mean, 100.0 * f.kept.overEight);
        const size_t kept = MiddleWrittenFrame(play.plan.spans[k], static_cast<size_t>(play.plan.fps));
        if (f.shownAt != SIZE_MAX && f.shownAt != kept)
            std::printf("; objects shown at %.2f s instead (kept %.2f s)", static_cast<double>(f.shownAt) / play.plan.fps,
                        static_cast<double>(kept) / play.plan.fps);
        std::printf("\n");
        EXPECT_NE(f.shownAt, SIZE_MAX) << label << ": no written moment differs from the plain picture";
    }
}

// The show a week later: every slide played as it plays after 604800 s of showing
// without a break (scene-render --start). A slide that moves in the first play (motion
// above 0.05 levels) must move a week later: its motion within a factor of 3 either
// way, and its share of still pairs at most 0.2 above the first play's. The week's
// middle frames are kept in week-later-frames/ of the build tree.
TEST_F(DemoScene, MovesAWeekLaterAsInTheFirstMinutes)
{
    constexpr double kWeek = 604800.0;
    const FirstPlay& play = PlayFromZero(*scene_.show, slides_, device_.Get());
    ASSERT_EQ(play.slides.size(), slides_.size()) << "the play from 0 failed";
    const std::wstring folder = ProgramFolder() + L"..\\week-later-frames", run = folder + L"\\run";
    const RunResult result = PlayWholeShow(play.plan, folder, run, kWeek, false);
    ASSERT_EQ(result.status, 0u);
    KeepMiddleFrames(play.plan, slides_, folder, run);
    std::printf("%-60s %9s %6s %9s %6s\n", "slide", "motion", "still", "week", "still");
    for (size_t k = 0; k < play.slides.size(); ++k) {
        const Motion& first = play.slides[k].motion;
        const Motion week = MotionOf(device_.Get(), run, MotionWindowOf(play.plan.spans[k], play.plan.fps));
        const std::string label = Narrow(FrameLabel(k, slides_[k]));
        const bool moves = first.motion > 0.05;
        const bool ok = !moves || (week.measured && week.motion >= first.motion / 3.0 &&
                                   week.motion <= first.motion * 3.0 && week.still <= first.still + 0.2);
        std::printf("%-60s %9.4f %6.2f %9.4f %6.2f%s\n", label.c_str(), first.motion, first.still, week.motion,
                    week.still, ok ? "" : "  << not as in the first minutes");
        EXPECT_TRUE(first.measured && week.measured) << label << ": the motion window could not be read";
        EXPECT_TRUE(ok) << label << ": motion " << first.motion << " (still " << first.still << ") from 0, "
                        << week.motion << " (still " << week.still << ") a week later";
    }
    std::error_code ignored;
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
// peaks): the most its lists ever held together is printed. A slide's lists stay held
// after its showing, so the peak is the whole show's; it stays within a quarter of the
// show's budget in elements and in bytes, so the demo is never cut, with room to spare
// (lists whose size is known only once built take no passing reservation). Dropping
// the show gives all of it back.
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
    EXPECT_LE(budget->PeakElements(), budget->ElementLimit() / 4);
    EXPECT_LE(budget->PeakBytes(), budget->ByteLimit() / 4);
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
