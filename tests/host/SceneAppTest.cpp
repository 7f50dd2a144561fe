// The application playing the embedded demo scene in the test window: the splash on
// frame 1, the load on frame 2, the first slide from frame 3; a device reset mid-show
// that keeps the show going and stops the music for good; a missing document.
#include "HostTestSupport.h"

#include "audio/DirectSoundOutput.h"
#include "audio/Mp3Sound.h"
#include "audio/MusicPlayer.h"
#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/FireEffect.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "effects/fullscreen/WeatherEffects.h"
#include "effects/lights/FlameLight.h"
#include "effects/lights/GlassBallLight.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/MatrixCodeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "effects/lights/WaterRingLight.h"
#include "objects/generators/BrownAnimation.h"
#include "objects/generators/FallingStars.h"
#include "objects/generators/Firework.h"
#include "objects/generators/Lightning.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/RadialRays.h"
#include "objects/generators/SingleRectGenerators.h"
#include "objects/generators/Smoke.h"
#include "objects/sprites/DischargeBolt.h"
#include "objects/sprites/Explosion.h"
#include "objects/text/TextObjects.h"
#include "host/Settings.h"
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/FlowSprites.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"
#include "objects/generators/AirBrushes.h"
#include "objects/generators/AnimatedFont.h"
#include "host/SceneScreensaver.h"
#include "objects/sprites/AmbientSprites.h"
#include "slides/SlideShow.h"
#include "stream/ModuleResources.h"
#include "host/UnitScene.h"
#include "support/AllocationSweep.h"
#include "support/BenchTable.h"
#include "support/DeviceFixture.h"
#include "support/SceneRenderRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The application, in the test window on the real adapter, reading its back buffer at
// the end of each drawn frame.
class SceneApp : public CSceneScreensaver {
public:
    SceneApp()
    {
        instance = GetModuleHandleW(nullptr);
        mode = kModeTestWindow;
    }
    ~SceneApp()
    {
        if (closeTimer_) DeleteTimerQueueTimer(nullptr, closeTimer_, INVALID_HANDLE_VALUE);
        if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
        TakeQuitMessage();
    }
    bool Start()
    {
        EnumerateMonitors();
        if (OpenSaverWindows() != S_OK) return false;
        direct3D.Reset(Direct3DCreate9(D3D_SDK_VERSION));
        return direct3D && EnumerateDevices() == S_OK;
    }
    HRESULT DrawUnit() override
    {
        if (shiftTime) appTime += shiftTime(frame + 1);
        if (holdTimeAfter > 0 && frame + 1 > holdTimeAfter) appTime = heldTime_;
        heldTime_ = appTime;
        if (beforeFrame) beforeFrame(frame + 1);
        const HRESULT result = CSceneScreensaver::DrawUnit();
        ++frame;
        if (probeFrames.count(frame) && currentDevice) {
            ComHolder<IDirect3DSurface9> back;
            currentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive());
            probes.emplace(frame, PixelProbe(currentDevice, back.Get()));
        }
        if (onFrame) onFrame(frame);
        return result;
    }

    int frame = 0;
    std::map<int, bool> probeFrames;
    std::map<int, PixelProbe> probes;
    std::function<void(int)> onFrame;
    // Seconds added to the clock's reading on a frame (1-based), to reach a later slide.
    std::function<double(int)> shiftTime;
    // Frames after this one (1-based; 0: none) keep its time: the scene stands still.
    int holdTimeAfter = 0;
    // Called right before the application draws frame n (1-based).
    std::function<void(int)> beforeFrame;

    // Closes the window after `ms` whatever happens: error mode draws no frame that
    // could end the run.
    void CloseWithin(DWORD ms)
    {
        CreateTimerQueueTimer(
            &closeTimer_, nullptr,
            [](void* window, BOOLEAN) { PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0); }, mainWindow, ms,
            0, WT_EXECUTEONLYONCE);
    }

private:
    HANDLE closeTimer_ = nullptr;
    double heldTime_ = 0.0;
};

template <class T>
bool IsA(const DS_ABObj_Constructor& object)
{
    return dynamic_cast<const T*>(&object) != nullptr;
}

template <class T>
bool IsExactly(const DS_2D_Light& light)
{
    return typeid(light) == typeid(T);
}

// The effect link of a full-screen effect or of a sprite controller drawn by an effect.
const DS_HLSLEffectFile& EffectLink(const DS_ABObj_Constructor& object)
{
    if (const auto* sprites = dynamic_cast<const DS_FXParticleSystemCtrl*>(&object)) return sprites->effectLink;
    return static_cast<const DS_FX_Constructor&>(object).effectLink;
}

// The demo's effect slides, after its three picture slides: the class of the first
// object (none: the slide holds no object), the "common_res.dll" resource its effect
// link names, the slide's object count and the class of its light.
constexpr int64_t kNoEffectLink = -1;  // sprite slides: their objects link no effect
struct DemoEffectSlide {
    const char* what;
    bool (*isClass)(const DS_ABObj_Constructor&);
    int64_t resource;  // of "common_res.dll"; 0: a plain-file link
    size_t objects = 1;
    bool (*isLight)(const DS_2D_Light&) = IsExactly<DS_2D_Light>;
    bool (*isSecondClass)(const DS_ABObj_Constructor&) = nullptr;  // a second object with no effect link
};
const DemoEffectSlide kDemoEffectSlides[] = {
    {"copy", IsA<DS_BackgroundCopy>, 75},
    {"waves", IsA<DS_WavesFX>, 77},
    {"light", IsA<DS_LightFX>, 76},
    {"second light", IsA<DS_LightFX_II>, 76},
    {"pattern", IsA<DS_PatternBrush>, 78, 2},
    {"water", IsA<DS_WaterFX>, 90},
    {"move", IsA<DS_MoveFX>, 91},
    {"expand", IsA<DS_ExpandFX>, 102},
    {"radial wave", IsA<DS_RadialWaveFX>, 103},
    {"rotation", IsA<DS_RotationFX>, 0},
    {"bend", IsA<DS_BendFX>, 0},
    {"perspective", IsA<DS_PerspectiveFX>, 0},
    {"waterfall", IsA<DS_WaterfallFX>, 0},
    {"cloud", IsA<DS_CloudFX>, 0},
    {"day to night", IsA<DS_DayToNight>, 0, 2, IsExactly<DS_2D_Light>, IsA<DS_RainOnGlass>},
    {"under water", IsA<DS_LightFX>, 76, 1, IsExactly<FakeUndervater>},
    {"lake", nullptr, 0, 0, IsExactly<FakeLake2D>},
    {"flame", nullptr, 0, 0, IsExactly<DS_FlameLight>},
    {"fire", IsA<DS_FireFX>, 92},
    {"glyph portrait", nullptr, 0, 0, IsExactly<DS_MatrixCodeLight>},
    {"glyph rain", nullptr, 0, 0, IsExactly<DS_MatrixCodeLight>},
    {"clearing sprites", IsA<DS_SparkleConstructor>, kNoEffectLink, 4},
    {"night meadow", IsA<DS_LightingConstructor>, kNoEffectLink, 6},
    {"bolts", IsA<DS_DischargeFXConstructor>, 97, 2},
    {"explosions", IsA<DS_ExplosionConstructor>, 0, 2},
    {"texts", IsA<DS_StaticTextConstructor>, 0, 3},
};

// The lights' own resources come with the document: the underwater light's effect,
// the lake's bump map under its key and the glyph strip.
void ExpectLightResources(const DS_2D_Light& light, DS_DocResManager& manager)
{
    if (const auto* underwater = dynamic_cast<const FakeUndervater*>(&light)) {
        EXPECT_TRUE(manager.GetEffect(underwater->effect.effectLink)) << "the document embeds effect 88";
    }
    if (const auto* flame = dynamic_cast<const DS_FlameLight*>(&light)) {
        EXPECT_TRUE(manager.GetEffect(flame->fire.effectLink)) << "the document embeds effect 92";
        EXPECT_TRUE(manager.GetEffect(flame->distortion.effectLink)) << "the document embeds effect 63";
    }
    if (const auto* glyphs = dynamic_cast<const DS_MatrixCodeLight*>(&light)) {
        EXPECT_EQ(glyphs->glyphImage.Key(), (FileLinkKey{L"common_res.dll", 40}));
        EXPECT_NE(glyphs->GlyphTexture(), nullptr) << "the document carries the glyph strip";
    }
    if (const auto* lake = dynamic_cast<const FakeLake2D*>(&light)) {
        IDirect3DTexture9* bump = manager.FindTexture(lake->bumpKey);
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(bump && SUCCEEDED(bump->GetLevelDesc(0, &desc))) << "the document carries the bump map";
        EXPECT_EQ(desc.Format, D3DFMT_V8U8);
    }
}
constexpr size_t kDemoPictureSlides = 3;

// The demo's sprite slides, after its effect and light slides: the classes of their
// objects in list order. Each draws its picture, which the document embeds.
struct DemoSpriteSlide {
    const char* what;
    bool (*objects[2])(const DS_ABObj_Constructor&);
};
const DemoSpriteSlide kDemoSpriteSlides[] = {
    {"aquarium", {IsA<DS_FlowConstructor>, IsA<DS_FishConstructor>}},
    {"dusk sky", {IsA<DS_BirdConstructor>, IsA<DS_GhostConstructor>}},
    {"rain", {IsA<DS_RainConstructor>, IsA<DS_FlowConstructor>}},
};

void ExpectSpriteSlides(const DS_SlideShow_Light& show)
{
    for (size_t i = 0; i < std::size(kDemoSpriteSlides); ++i) {
        SCOPED_TRACE(kDemoSpriteSlides[i].what);
        const DS_SlideContainer& slide = *show.Slides()[kDemoPictureSlides + std::size(kDemoEffectSlides) + i];
        ASSERT_EQ(slide.Objects().size(), std::size(kDemoSpriteSlides[i].objects));
        for (size_t k = 0; k < slide.Objects().size(); ++k) {
            EXPECT_TRUE(kDemoSpriteSlides[i].objects[k](slide.Objects()[k]->Constructor())) << "object " << k;
            const auto* sprites = dynamic_cast<const DS_SpriteArrayObj*>(slide.Objects()[k].Get());
            ASSERT_TRUE(sprites);
            EXPECT_TRUE(sprites->Geometry().CurrentTexture()) << "object " << k << " has its picture";
        }
    }
}

// The demo's object slides (3D objects, then particle generators), after its sprite
// slides: the class of each object in list order.
struct DemoObjectSlide {
    const char* what;
    std::vector<bool (*)(const DS_ABObj_Constructor&)> objects;
};
const DemoObjectSlide kDemoObjectSlides[] = {
    {"butterflies", {IsA<DS_ButterflyConstructor>}},
    {"clock", {IsA<DS_3D_in_2D_array_Constructor>, IsA<DS_ClockConstructor>}},
    {"smoke and fliers",
     {IsA<DS_PathAnimtion>, IsA<DS_PathAnimtion>, IsA<DS_BrownAnimation>, IsA<DS_Smoke>}},
    {"storm", {IsA<DS_LightningGN>}},
    {"garden", {IsA<DS_Plant>, IsA<DS_StaticAnimation>, IsA<DS_RadialRays>}},
};
// The demo's water-ring slides, after its 3D object slides: the light's mode and its
// one object (above the water in mode 0, under it in mode 1), whose effect the document
// embeds under resource `resource` of "common_res.dll".
struct DemoWaterSlide {
    const char* what;
    int mode;
    bool (*isClass)(const DS_ABObj_Constructor&);
    int64_t resource;
};
const DemoWaterSlide kDemoWaterSlides[] = {
    {"water rings", 0, IsA<DS_LightFX>, 76},
    {"rain on the sea", 1, IsA<DS_WavesFX>, 77},
};
constexpr size_t kDemoWaterFirst =
    kDemoPictureSlides + std::size(kDemoEffectSlides) + std::size(kDemoSpriteSlides) + std::size(kDemoObjectSlides);

void ExpectWaterSlides(const DS_SlideShow_Light& show, DS_DocResManager& manager)
{
    for (size_t i = 0; i < std::size(kDemoWaterSlides); ++i) {
        const DemoWaterSlide& expected = kDemoWaterSlides[i];
        SCOPED_TRACE(expected.what);
        const DS_SlideContainer& slide = *show.Slides()[kDemoWaterFirst + i];
        const auto* light = dynamic_cast<const DS_WaterRingLight*>(slide.GetLight().Get());
        ASSERT_TRUE(light && IsExactly<DS_WaterRingLight>(*light));
        EXPECT_EQ(light->mode.value, expected.mode);
        ASSERT_EQ(slide.Objects().size(), 1u);
        const DS_ABObj_Constructor& object = slide.Objects()[0]->Constructor();
        ASSERT_TRUE(expected.isClass(object));
        const DS_HLSLEffectFile& link = EffectLink(object);
        EXPECT_EQ(link.GetPath(), L"common_res.dll");
        EXPECT_EQ(link.Stamp(), expected.resource);
        EXPECT_TRUE(manager.GetEffect(link)) << "the document embeds the effect";
    }
}

// The demo's glass-ball slides, after its water-ring slides: how many objects each holds
// (a composing waves effect or none) and its background mode. The ball's images come
// with the document, and so does the background picture.
struct DemoGlassBallSlide {
    const char* what;
    size_t objects;
    int backgroundMode;
};
const DemoGlassBallSlide kDemoGlassBallSlides[] = {{"glass ball", 1, 0}, {"scrolling glass ball", 0, 1}};
constexpr size_t kDemoGlassBallFirst = kDemoWaterFirst + std::size(kDemoWaterSlides);
constexpr size_t kDemoParticleFirst = kDemoGlassBallFirst + std::size(kDemoGlassBallSlides);

void ExpectGlassBallSlides(const DS_SlideShow_Light& show, DS_DocResManager& manager)
{
    for (size_t i = 0; i < std::size(kDemoGlassBallSlides); ++i) {
        const DemoGlassBallSlide& expected = kDemoGlassBallSlides[i];
        SCOPED_TRACE(expected.what);
        const DS_SlideContainer& slide = *show.Slides()[kDemoGlassBallFirst + i];
        const auto* ball = dynamic_cast<const DS_GlassBallLight*>(slide.GetLight().Get());
        ASSERT_TRUE(ball);
        EXPECT_EQ(ball->backgroundMode.value, expected.backgroundMode);
        for (size_t k = 0; k < 3; ++k) EXPECT_NE(ball->OverlayTexture(k), nullptr) << "image " << 58 + k;
        if (expected.backgroundMode == 1) {
            EXPECT_TRUE(ball->LoadedBackground().texture) << "the background picture";
        }
        ASSERT_EQ(slide.Objects().size(), expected.objects);
        if (expected.objects == 0) continue;
        const DS_ABObj_Constructor& waves = slide.Objects()[0]->Constructor();
        ASSERT_TRUE(IsA<DS_WavesFX>(waves));
        EXPECT_TRUE(manager.GetEffect(EffectLink(waves))) << "the document embeds the effect";
    }
}

// The demo's particle slides, after its glass-ball slides: the class of each object in
// list order, and whether it links an effect (the particle mask or the glow, which the
// document embeds).
struct DemoParticleObject {
    bool (*isClass)(const DS_ABObj_Constructor&);
    bool linksEffect;
};
struct DemoParticleSlide {
    const char* what;
    std::vector<DemoParticleObject> objects;
};
const DemoParticleSlide kDemoParticleSlides[] = {
    {"night", {{IsA<DS_FallingStars>, true}, {IsA<DS_Aurora>, true}, {IsA<DS_TwinklingStars>, false}}},
    {"celebration",
     {{IsA<DS_AnimatedFont>, false},
      {IsA<DS_Bling>, true},
      {IsA<DS_CustomAirBrush>, false},
      {IsA<DS_FireworkSimple>, true},
      {IsA<DS_FireworkSimple>, true}}},
};
// The slides these tables describe, from the first; slides after them are the demo's
// too, and the class walk of SceneClassesTest.cpp covers what they show.
constexpr size_t kDescribedSlides = kDemoParticleFirst + std::size(kDemoParticleSlides);

void ExpectParticleSlides(const DS_SlideShow_Light& show, DS_DocResManager& manager)
{
    for (size_t i = 0; i < std::size(kDemoParticleSlides); ++i) {
        const DemoParticleSlide& expected = kDemoParticleSlides[i];
        SCOPED_TRACE(expected.what);
        const DS_SlideContainer& slide = *show.Slides()[kDemoParticleFirst + i];
        ASSERT_EQ(slide.Objects().size(), expected.objects.size());
        for (size_t k = 0; k < expected.objects.size(); ++k) {
            const DS_ABObj_Constructor& object = slide.Objects()[k]->Constructor();
            EXPECT_TRUE(expected.objects[k].isClass(object)) << k;
            const auto* generator = dynamic_cast<const DS_TexParticleGenerator*>(&object);
            ASSERT_TRUE(generator) << k;
            if (expected.objects[k].linksEffect) {
                EXPECT_TRUE(manager.GetEffect(generator->effectLink)) << k << ": the document embeds the effect";
            } else {
                EXPECT_TRUE(generator->effectLink.GetPath().empty()) << k;
            }
        }
    }
}

// Each generator's effect link, where it has one, resolves to the effect the document
// embeds.
void ExpectObjectSlides(const DS_SlideShow_Light& show, DS_DocResManager& manager)
{
    for (size_t i = 0; i < std::size(kDemoObjectSlides); ++i) {
        const DemoObjectSlide& expected = kDemoObjectSlides[i];
        SCOPED_TRACE(expected.what);
        const size_t index = kDemoPictureSlides + std::size(kDemoEffectSlides) + std::size(kDemoSpriteSlides) + i;
        const DS_SlideContainer& slide = *show.Slides()[index];
        ASSERT_EQ(slide.Objects().size(), expected.objects.size());
        for (size_t k = 0; k < expected.objects.size(); ++k) {
            EXPECT_TRUE(expected.objects[k](slide.Objects()[k]->Constructor())) << k;
            const auto* g = dynamic_cast<const DS_TexParticleGenerator*>(&slide.Objects()[k]->Constructor());
            if (g && !g->effectLink.GetPath().empty()) {
                EXPECT_TRUE(manager.GetEffect(g->effectLink)) << k << ": the document embeds the effect";
            }
        }
    }
}

// Each effect slide holds its effect object, and the object's link resolves to the
// effect the document embeds: this program carries no RCDATA the lookup could fall
// back on.
void ExpectEffectSlides(const DS_SlideShow_Light& show, DS_DocResManager& manager)
{
    ASSERT_GE(show.Slides().size(), kDescribedSlides);
    ExpectSpriteSlides(show);
    ExpectObjectSlides(show, manager);
    ExpectWaterSlides(show, manager);
    ExpectGlassBallSlides(show, manager);
    ExpectParticleSlides(show, manager);
    for (size_t i = 0; i < std::size(kDemoEffectSlides); ++i) {
        const DemoEffectSlide& expected = kDemoEffectSlides[i];
        SCOPED_TRACE(expected.what);
        const DS_SlideContainer& slide = *show.Slides()[kDemoPictureSlides + i];
        ASSERT_TRUE(slide.GetLight());
        EXPECT_TRUE(expected.isLight(*slide.GetLight()));
        ExpectLightResources(*slide.GetLight(), manager);
        ASSERT_EQ(slide.Objects().size(), expected.objects);
        if (!expected.isClass) continue;
        const DS_ABObj_Constructor& object = slide.Objects()[0]->Constructor();
        ASSERT_TRUE(expected.isClass(object));
        if (expected.resource == kNoEffectLink) continue;
        const DS_HLSLEffectFile& link = EffectLink(object);
        if (expected.resource != 0) {
            EXPECT_EQ(link.GetPath(), L"common_res.dll");
            EXPECT_EQ(link.Stamp(), expected.resource);
            EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(expected.resource), RT_RCDATA), nullptr);
        } else {
            EXPECT_TRUE(link.GetPath().ends_with(L".fxo")) << "the packed file the builder linked";
        }
        EXPECT_TRUE(manager.GetEffect(link)) << "the document embeds the effect";
        if (expected.isSecondClass) {
            const DS_ABObj_Constructor& second = slide.Objects()[1]->Constructor();
            ASSERT_TRUE(expected.isSecondClass(second));
            EXPECT_TRUE(static_cast<const DS_FX_Constructor&>(second).effectLink.GetPath().empty());
        }
    }
}

TEST(SceneApp, SplashThenLoadThenTheFirstSlide)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    app.probeFrames = {{1, true}, {3, true}};
    // The demo's make-up, while it is loaded: three picture slides, the effect, light,
    // sprite, 3D and water-ring slides, background music, birdsong in the second list of
    // the forest slide and the surf, an MP3 clip the document carries, in that of the sea
    // slide.
    size_t slides = 0, music = 0, firstSecondList = 9, forestSecondList = 0, surfBytes = 0;
    app.onFrame = [&](int frame) {
        if (frame != 3) return;
        if (const DS_SlideShow_Light* show = app.unitScenes[0].Scene()) {
            slides = show->Slides().size();
            music = show->AudioFiles().size();
            if (slides >= kDemoPictureSlides) {
                firstSecondList = show->Slides()[0]->SecondObjects().size();
                forestSecondList = show->Slides()[1]->SecondObjects().size();
                const auto& sea = show->Slides()[2]->SecondObjects();
                const auto* surf =
                    sea.size() == 1 ? dynamic_cast<const DS_MP3_Constructor*>(&sea[0]->Constructor()) : nullptr;
                if (surf) surfBytes = surf->record.Size();
            }
            ExpectEffectSlides(*show, *app.unitScenes[0].Manager());
        }
        PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 0);
    ASSERT_EQ(app.probes.size(), 2u);
    const PixelProbe& splash = app.probes.at(1);
    const int cx = static_cast<int>(app.backBufferDesc.Width / 2), cy = static_cast<int>(app.backBufferDesc.Height / 2);
    EXPECT_TRUE(splash.Near(cx, cy, {255, 240, 192}, 40)) << "the ember's bright core";
    EXPECT_TRUE(splash.Near(4, 4, {0, 0, 0}, 4)) << "on black";
    // The first slide (dusk, placed by Fill): dark ridges at the bottom, sky at the top.
    const PixelProbe& slide = app.probes.at(3);
    EXPECT_TRUE(slide.Near(cx, static_cast<int>(app.backBufferDesc.Height) - 4, {0x1e, 0x16, 0x26}, 16));
    const Rgba top = slide.At(cx, 2);
    EXPECT_GT(top.b, top.r) << "the evening sky is blue at the top";
    EXPECT_GE(slides, kDescribedSlides);
    EXPECT_EQ(music, 1u);
    EXPECT_EQ(firstSecondList, 0u);
    EXPECT_EQ(forestSecondList, 1u);
    EXPECT_GT(surfBytes, 10000u);
}

// What the settings dialogs store is what the next run plays with: the picture
// placement of every slide and the primary sound buffer's volume.
TEST(SceneApp, TheStoredSettingsReachTheShow)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    WriteSettingDword(0, kPicPosValue);  // Stretch
    WriteSettingDword(40, kSoundVolumeValue);
    WriteSettingDword(0, kMuteSoundValue);
    ResetPicturePlacementCache();

    SceneApp app;
    ASSERT_TRUE(app.Start());
    int32_t placement = -1;
    LONG volume = 1;
    app.onFrame = [&](int frame) {
        if (frame != 3) return;
        if (const DS_SlideShow_Light* show = app.unitScenes[0].Scene())
            placement = show->Slides()[0]->GetLight()->PlacementMode();
        if (g_primarySoundBuffer) g_primarySoundBuffer->GetVolume(&volume);
        PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    ResetPicturePlacementCache();
    EXPECT_EQ(placement, 0);
    ASSERT_TRUE(g_primarySoundBuffer) << "DirectSound is up once a device is ready";
    EXPECT_EQ(volume, 40 * 50 - 5000);
}

TEST(SceneApp, AMissingDocumentShowsMessage2108)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    // A module that carries no scene document ("DDS" 107).
    app.unitScenes[0].documentModule = GetModuleHandleW(L"kernel32.dll");
    // Ends after the frame that tried to load: error mode is entered within that frame.
    app.onFrame = [&](int frame) {
        if (frame == 2) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 1);
    EXPECT_EQ(app.errorCode, static_cast<HRESULT>(0x8200000B));
    wchar_t shown[512] = {}, expected[512] = {};
    app.LoadErrorText(app.errorCode, shown, 512);
    LoadStringW(GetModuleHandleW(nullptr), 2108, expected, 512);
    EXPECT_STREQ(shown, expected) << "the code selects message 2108";
    EXPECT_EQ(app.frame, 2) << "the splash, then the failed load; nothing is drawn after it";
}

// Running out of memory while the demo loads (frame 2) or while a frame plays (frame 3,
// whose first update makes the fade overlay) is an error the saver shows: error mode
// with E_OUTOFMEMORY, message 2110, and the saver can still be dismissed.
TEST(SceneApp, RunningOutOfMemoryShowsMessage2110AndTheSaverStillEnds)
{
    struct Case {
        int frame;
        uint64_t allocation;  // counted from the start of that frame's drawing
        const char* what;
    };
    const Case cases[] = {
        {2, 1, "the load's first allocation"},
        {2, 2000, "an allocation deep in the load"},
        {3, 1, "the first frame's first allocation"},
    };
    for (const Case& c : cases) {
        SceneApp app;
        ASSERT_TRUE(app.Start());
        // Error mode draws no frame that could end the run: the window is closed while
        // the error box is up.
        app.beforeFrame = [&](int frame) {
            if (frame != c.frame) return;
            app.CloseWithin(1500);
            FailAllocationAfter(c.allocation);
        };
        EXPECT_EQ(app.DoSaver(), S_OK) << c.what;
        const bool struck = AllocationFailureStruck();
        FailAllocationAfter(0);
        EXPECT_TRUE(struck) << c.what;
        EXPECT_EQ(app.errorMode, 1) << c.what;
        EXPECT_EQ(app.errorCode, E_OUTOFMEMORY) << c.what;
        EXPECT_EQ(app.frame, c.frame) << c.what << ": nothing is drawn after the failure";
        wchar_t shown[512] = {};
        EXPECT_TRUE(app.LoadErrorText(app.errorCode, shown, 512)) << c.what;
        EXPECT_STREQ(shown, L"Not enough memory.") << c.what;
    }
}

// The whole demo through the host's own load and frame entry points, with allocations
// spread over its load and first frames failing in turn.
using DemoAllocationFailures = DeviceFixture;

TEST_F(DemoAllocationFailures, EndInTheShowOrAShownErrorAndLeaveNothingBehind)
{
    g_device = device_.Get();
    {
        UnitScene unit;  // reads this program's "DDS" 107, the demo
        g_currentView = &unit.view;
        const auto run = [&] {
            HRESULT result = unit.LoadScene();
            for (double t : {0.0, 0.1, 30.0})
                if (SUCCEEDED(result)) result = unit.PlayFrame(device_.Get(), t);
            unit.Forget();
            return result;
        };
        const SweepCounts counts = SweepAllocationFailures(run, {0, 1, 8});
        PrintSweep("demo", counts);
        EXPECT_GT(counts.runs, 6u);
        EXPECT_GT(counts.outOfMemory, 0u);
    }
    g_currentView = nullptr;
    g_device = nullptr;
}

// The shipped 32-bit saver (built beside the tests' build by scripts/test where this
// machine runs only 64-bit programs) carries the demo scene and its packed effects as
// its own "DDS" 107, read here as a data-only module.
using ShippedSaver = DeviceFixture;

std::wstring ShippedSaverPath()
{
    if (sizeof(void*) == 4) return ProgramFolder() + L"Lumenforge.scr";  // this build is the shipped one
    std::wstring path = L"Z:" LUMEN_SOURCE_DIR L"/build-i686/bin/Lumenforge.scr";
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

TEST_F(ShippedSaver, CarriesTheDemoSceneAndItsPackedEffects)
{
    const std::wstring path = ShippedSaverPath();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetEnvironmentVariableW(L"CI", nullptr, 0) != 0) FAIL() << "no shipped saver at " << testing::PrintToString(path);
        GTEST_SKIP() << "the 32-bit saver is not built (scripts/test builds it)";
    }
    HMODULE saver = LoadDataModule(path);
    ASSERT_NE(saver, nullptr);
    g_device = device_.Get();
    LoadedScene scene = LoadSceneDocument(saver);
    ASSERT_EQ(scene.result, S_OK);
    g_docResManager = scene.manager.get();
    scene.show->InitSlides();
    ExpectEffectSlides(*scene.show, *scene.manager);
    scene.show.reset();
    g_docResManager = nullptr;
    scene.manager.reset();
    g_device = nullptr;
}

TEST(SceneApp, AResetMidShowKeepsItGoingAndStopsTheMusic)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    InitMusicGraph(app.mainWindow);
    app.probeFrames = {{20, true}};
    app.onFrame = [&](int frame) {
        if (frame == 10) app.RequestDeviceReset();
        if (frame == 20) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 0) << "the reset succeeded: nothing of the scene blocked it";
    EXPECT_FALSE(g_musicGraph.Exists()) << "the music stops for the rest of the run";
    ASSERT_EQ(app.probes.count(20), 1u);
    const int cx = static_cast<int>(app.backBufferDesc.Width / 2);
    EXPECT_TRUE(app.probes.at(20).Near(cx, static_cast<int>(app.backBufferDesc.Height) - 4, {0x1e, 0x16, 0x26}, 16))
        << "the slide is still drawn after the reset";
}

// The host's own losing and ready steps around a reset, on an effect slide that
// composes off-screen (the sea waves): the reset succeeds and the slide is drawn on.
TEST(SceneApp, AResetOnAnEffectSlideKeepsItsEffect)
{
    SceneApp app;
    ASSERT_TRUE(app.Start());
    // Each jump ends the slide shown (8, 10, 11 and 9 s long), so frame 8 starts the
    // second effect slide (the sea waves) and frame 9 on shows it past its fade-in.
    // Frame 10 is half a second on from frame 9, and the scene then stands still at
    // frame 10's time, so the waves of frame 20 must be frame 10's.
    app.shiftTime = [](int frame) {
        return frame < 5 ? 0.0 : 12.0 * std::min(frame - 4, 4) + (frame >= 9 ? 1.5 : 0.0) + (frame >= 10 ? 0.5 : 0.0);
    };
    app.holdTimeAfter = 10;
    app.probeFrames = {{9, true}, {10, true}, {20, true}};
    std::vector<size_t> shownSlides;
    app.onFrame = [&](int frame) {
        if (DS_SlideShow_Light* show = app.currentScene ? app.currentScene->Scene() : nullptr)
            if (frame >= 10) shownSlides.push_back(show->CurrentIndex());
        if (frame == 11) app.RequestDeviceReset();
        if (frame == 20) PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    };
    app.CloseWithin(120000);  // a guard against a hang, generous for a busy machine
    EXPECT_EQ(app.DoSaver(), S_OK);
    EXPECT_EQ(app.errorMode, 0) << "the effect slide let the reset succeed";
    ASSERT_EQ(shownSlides.size(), 11u);
    for (size_t index : shownSlides) EXPECT_EQ(index, kDemoPictureSlides + 1) << "the waves slide throughout";
    ASSERT_EQ(app.probes.count(9), 1u);
    ASSERT_EQ(app.probes.count(10), 1u);
    ASSERT_EQ(app.probes.count(20), 1u);
    const int w = static_cast<int>(app.backBufferDesc.Width), h = static_cast<int>(app.backBufferDesc.Height);
    // The sky above the sea, which the waves leave alone: a lost slide would not match.
    for (const auto& [fx, fy] : {std::pair{0.5, 0.2}, {0.2, 0.1}, {0.8, 0.3}}) {
        const int x = static_cast<int>(fx * w), y = static_cast<int>(fy * h);
        EXPECT_TRUE(app.probes.at(20).Near(x, y, app.probes.at(10).At(x, y), 12)) << "at " << x << ", " << y;
    }
    // The pixels the waves move between frames 9 and 10 (so the effect draws there) show
    // frame 10's waves again at frame 20: a picture drawn without its effect would not.
    int moving = 0, kept = 0;
    for (int y = 4; y < h - 4; y += 4) {
        for (int x = 4; x < w - 4; x += 4) {
            if (app.probes.at(9).Near(x, y, app.probes.at(10).At(x, y), 12)) continue;
            ++moving;
            kept += static_cast<bool>(app.probes.at(20).Near(x, y, app.probes.at(10).At(x, y), 12));
        }
    }
    EXPECT_GT(moving, 20) << "the waves move";
    EXPECT_GE(kept, moving * 95 / 100) << "of " << moving << " moving pixels";
}

}  // namespace

// Benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frames of the embedded scene in the test window (its 600 x 400 client area)
// against the same scene through scene-render at 600 x 400, in one run. By hand:
//   scripts/wine-run build/bin/host_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SceneAppBenchmark*'
namespace {

// scene-render's mean frame ("mean_ms=X" in its report), 0 when absent.
double ReportedMeanMs(const std::string& report)
{
    const size_t at = report.find("mean_ms=");
    return at == std::string::npos ? 0.0 : std::strtod(report.c_str() + at + 8, nullptr);
}

TEST(DISABLED_SceneAppBenchmark, TestWindowAgainstSceneRender)
{
    constexpr int kWarmUp = 30, kMeasured = 600, kFramesPerBlock = 100;
    SceneApp app;
    ASSERT_TRUE(app.Start());
    std::vector<double> frames;
    frames.reserve(kMeasured);
    double last = 0;
    uint64_t allocations = 0;
    app.onFrame = [&](int frame) {
        const double now = NowMs();
        if (frame > kWarmUp && frame <= kWarmUp + kMeasured) frames.push_back(now - last);
        if (frame == kWarmUp) allocations = AllocationCount();
        if (frame == kWarmUp + kMeasured) {
            allocations = AllocationCount() - allocations;
            PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
        }
        last = now;
    };
    EXPECT_EQ(app.DoSaver(), S_OK);

    std::wstring folder = ProgramFolder();
    folder.pop_back();  // the captured output lands beside the program
    const RunResult run = RunSceneRender(folder, L"--size 600x400 --seconds 20");
    ASSERT_EQ(run.status, 0u) << run.out << run.err;
    const double sceneRenderMs = ReportedMeanMs(run.out);
    ASSERT_GT(sceneRenderMs, 0.0) << run.out;
    PrintBenchRow("embedded scene in the test window", BenchKind::Frame, SummariseBlocks(frames, kFramesPerBlock, allocations),
                  "scene-render", sceneRenderMs);
}

}  // namespace
