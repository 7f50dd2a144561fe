// Effects at work on a real device: pixels of the slide after a frame, the two modes
// (over the frame, or over the composed scene), masks, missing effects, the shared
// effect's current technique, and the effect base's shared steps with a test effect.
#include "EffectSceneFixture.h"

#include "EffectPacker.h"
#include "document/ClassRegistry.h"
#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/UnderwaterEffect.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "render/Light2D.h"
#include "render/QuadHelpers.h"

namespace {

const Rgba kWhite{255, 255, 255};
constexpr int kSide = 256;  // the back buffer, and the picture drawn texel for texel

using EffectDrawTest = EffectSceneFixture;

// An opaque rectangle in back-buffer pixels, drawn before the objects listed before it.
std::unique_ptr<DS_ABObj_Constructor> Rectangle(uint32_t colour, float left, float right)
{
    return std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, colour, left, 0, right, float(kSide)));
}

// Pixels of the whole back buffer that differ from `expected(x, y)` by more than `tolerance`.
int DifferingPixels(const PixelProbe& probe, const TexelFunction& expected, int tolerance = 8)
{
    int count = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Rgba a = probe.At(x, y);
            const D3DCOLOR e = expected(x, y);
            const int d = std::max({std::abs(a.r - int((e >> 16) & 0xFF)), std::abs(a.g - int((e >> 8) & 0xFF)),
                                    std::abs(a.b - int(e & 0xFF))});
            count += d > tolerance;
        }
    }
    return count;
}

// The colours of a probe as a texel function (to compare two frames).
TexelFunction Colours(const PixelProbe& probe)
{
    return [&probe](UINT x, UINT y) {
        const Rgba c = probe.At(int(x), int(y));
        return D3DCOLOR(0xFF000000u | c.r << 16 | c.g << 8 | c.b);
    };
}

TEST_F(EffectDrawTest, CopyShowsThePictureShiftedOrMirrored)
{
    // One band (64 pixels) to the right: the green band shows the red one.
    Play({}, List(MakeEffect<DS_BackgroundCopy>([](auto& e) { e.shift.extra1.value = 64; })));
    PixelProbe shifted = ProbeBackBuffer();
    EXPECT_TRUE(shifted.Near(96, 128, kRed));
    EXPECT_TRUE(shifted.Near(224, 128, kBlue));

    // The x flag adds a whole picture: the mirrored addressing shows it reversed.
    Play({}, List(MakeEffect<DS_BackgroundCopy>([](auto& e) { e.xFlag.value = 1; })));
    PixelProbe mirrored = ProbeBackBuffer();
    EXPECT_TRUE(mirrored.Near(32, 128, kWhite));
    EXPECT_TRUE(mirrored.Near(224, 128, kRed));
}

// Red and green pixels in turn, blue a level a column: any texel drawn half a pixel
// aside and filtered shows a mix. (The blue keeps the picture file true-colour.)
D3DCOLOR CheckerTexel(UINT x, UINT y) { return (((x ^ y) & 1) ? 0xFFFF0000u : 0xFF00FF00u) | (x & 0xFF); }

TEST_F(EffectDrawTest, ThePictureAndItsComposedCopiesStayPixelSharp)
{
    // The picture covers the back buffer texel for texel; a copy without shift redraws
    // the scene over itself, in mode 1 from the composed scene's texture.
    auto copy = [](int mode) { return MakeEffect<DS_BackgroundCopy>([&](auto& e) { e.mode.value = mode; }); };
    const struct {
        const char* what;
        std::function<ObjectList()> objects;
    } cases[] = {
        {"the plain slide", [] { return ObjectList{}; }},
        {"a copy over the frame", [&] { return List(copy(0)); }},
        {"a copy of the composed scene", [&] { return List(copy(1)); }},
        {"the scene composed twice", [&] { return List(copy(1), copy(1)); }},
    };
    const EffectSlideRecipe checker{256, 256, CheckerTexel};
    for (const auto& c : cases) {
        Play(checker, c.objects());
        EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), CheckerTexel, 1), 0) << c.what;
    }
}

TEST_F(EffectDrawTest, WavesDisplaceStripesAndTravel)
{
    const EffectSlideRecipe stripes{256, 256, StripeTexel};
    Play(stripes, {});
    const PixelProbe plain = ProbeBackBuffer();

    Play(stripes, List(MakeEffect<DS_WavesFX>()), 0.5);  // along x, displacing across y
    const PixelProbe first = ProbeBackBuffer();
    const int displaced = DifferingPixels(first, Colours(plain));
    EXPECT_GT(displaced, 256 * 256 / 20) << "stripe edges move by up to 3 pixels";
    EXPECT_LT(displaced, 256 * 256 / 2);

    Frame(1.0);
    EXPECT_GT(DifferingPixels(ProbeBackBuffer(), Colours(first)), 1000)
        << "the waves travel with the clock";
}

// An effect keeps a reference to the scene texture it last drew with: when the slide
// lets its composition go (its end, a device reset), the effect lets go too, so the
// back-buffer-sized targets go with the slide instead of living on in the effect.
TEST_F(EffectDrawTest, ASlidesCompositionGoesAtItsEndThoughAnEffectDrewWithIt)
{
    Play(EffectSlideRecipe{256, 256, StripeTexel}, List(MakeEffect<DS_WavesFX>([](auto& e) { e.mode.value = 1; })),
         0.5);
    ComHolder<IDirect3DBaseTexture9> scene;
    ASSERT_TRUE(SUCCEEDED(EffectOf(0)->GetTexture("Background", scene.Receive())));
    ASSERT_TRUE(scene) << "the waves read the composed scene";
    EXPECT_TRUE(scene.Get() == Light().Composition().Texture(0) || scene.Get() == Light().Composition().Texture(1));

    Show().Slides()[0]->ReleaseDeviceResources();
    ComHolder<IDirect3DBaseTexture9> after;
    EXPECT_TRUE(SUCCEEDED(EffectOf(0)->GetTexture("Background", after.Receive())));
    EXPECT_FALSE(after) << "the effect no longer holds the scene";
    scene.Get()->AddRef();
    EXPECT_EQ(scene.Get()->Release(), 1u) << "only this test's reference keeps the target";
}

TEST_F(EffectDrawTest, AComposingPassCoversTheTargetWhileTheCameraPans)
{
    // A zoomed camera frames half the picture; the effect object lies at depth 50, where
    // its parallax is twice the picture's. Its composing pass is opaque over the whole
    // target whatever the pan: no pixel of the back buffer's earlier colour shows.
    EffectSlideRecipe recipe;
    recipe.makeLight = [](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_2D_Light>();
        light->imageLink = picture;
        light->camera.mode.value = 1;                // random pan
        light->camera.zoom.SetValue(200, nullptr);   // zoom 2
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
    Play(recipe, List(MakeEffect<DS_BackgroundCopy>([](auto& e) {
             e.mode.value = 1;
             e.depth.value = 50;
         })));
    constexpr D3DCOLOR kEarlier = 0xFFFF00FF;
    const auto earlier = [](UINT, UINT) { return kEarlier; };
    // Centres near either end of the pan's margin (the frame is 128 of 256 pixels).
    for (const float centre : {70.0f, 128.0f, 186.0f}) {
        Show().Update(1.0);
        g_currentView->SetCentreOffset(true, centre, centre, 256, 256);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kEarlier, 1.0f, 0);
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        Show().Render(false);
        device_->EndScene();
        EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), earlier), kSide * kSide) << "camera centre " << centre;
    }
}

TEST_F(EffectDrawTest, OnlyTheSecondModeSeesTheObjectsBelow)
{
    // A blue rectangle over the red band, drawn before the copy; the copy shows what
    // lies half a picture to its left.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Play({}, List(MakeEffect<DS_BackgroundCopy>([&](auto& e) {
                          e.shift.extra1.value = 128;
                          e.mode.value = mode;
                      }),
                      Rectangle(0xFF0000FF, 0, 64)));
        EXPECT_EQ(Brush(0).NeedsBackground(), mode != 0);
        // Mode 0: "Background" is the plain picture (red); mode 1: everything drawn so far.
        EXPECT_TRUE(ProbeBackBuffer().Near(160, 128, mode ? kBlue : kRed));
        EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName("Unmasked")) << "no mask";
    }
    // Disabling the object stops its request at once; the effect keeps its state.
    Brush(0).SetEnabled(false);
    EXPECT_FALSE(Brush(0).NeedsBackground());
    EXPECT_EQ(Brush(0).Effect().mode.value, 1);
}

TEST_F(EffectDrawTest, TheStoredMaskLimitsTheEffect)
{
    // Opaque over the left half, clear over the right: only the left half is copied.
    const ComHolder<IDirect3DTexture9> mask = LeftHalfMask();
    ASSERT_TRUE(mask);
    auto copy = MakeEffect<DS_BackgroundCopy>([](auto& e) { e.shift.extra1.value = 64; });
    copy->SetMaskTexture(mask.Get());

    Play({}, List(std::move(copy)));
    ASSERT_NE(Brush(0).Effect().MaskTexture(), nullptr) << "the document carries the mask under its key";
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(96, 128, kRed)) << "copied";
    EXPECT_TRUE(probe.Near(224, 128, kWhite)) << "not copied";
    EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName("Main"));
}

TEST_F(EffectDrawTest, AMissingEffectDrawsNothingAndItsClockRuns)
{
    EffectSlideRecipe recipe;
    recipe.embeddedEffects = {};
    Play(recipe, {});
    const PixelProbe plain = ProbeBackBuffer();
    Play(recipe, List(MakeEffect<DS_WavesFX>([](auto& e) { e.mode.value = 1; })), 1.0);
    EXPECT_EQ(EffectOf(0), nullptr);
    EXPECT_FALSE(Brush(0).NeedsBackground()) << "a request it cannot honour would erase the slide";
    EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), Colours(plain)), 0);
    EXPECT_NEAR(Brush(0).Effect().Clock(), 25.0, 0.5) << "speed 25 for one second";
}

// Twelve hours into the show, where a float time is 3.9 ms coarse: the effect's clock
// still advances by its speed times each 1/60 s frame.
TEST_F(EffectDrawTest, TheEffectClockResolvesFrameStepsAfterTwelveHours)
{
    constexpr double kTwelveHours = 43200.0, kFrameStep = 1.0 / 60.0;
    Play({}, List(MakeEffect<DS_WavesFX>()));
    const DS_FX_Constructor& waves = Brush(0).Effect();
    Frame(kTwelveHours);
    for (int frame = 1; frame <= 10; ++frame) {
        const double before = waves.Clock();
        Frame(kTwelveHours + frame * kFrameStep);
        EXPECT_NEAR((waves.Clock() - before) / waves.speed.Result(), kFrameStep, 1e-6) << "frame " << frame;
    }
}

// Twelve hours into the show the slide draws what it drew in its first second at the
// same clock: the first frame after the jump advances the effect by its capped step,
// as the first frames of the show did, and the frames after it by their own steps.
TEST_F(EffectDrawTest, TwelveHoursIntoTheShowAWaveDrawsWhatItDrewAtTheStart)
{
    constexpr double kTwelveHours = 43200.0, kFrameStep = 1.0 / 60.0;
    const EffectSlideRecipe stripes{256, 256, StripeTexel};  // the waves displace across them
    Play(stripes, {});
    const PixelProbe plain = ProbeBackBuffer();
    const auto framesFrom = [&](std::vector<double> times) {
        Play(stripes, List(MakeEffect<DS_WavesFX>()));
        std::vector<PixelProbe> probes;
        for (double t : times) {
            Frame(t);
            probes.push_back(ProbeBackBuffer());
        }
        return probes;
    };
    // 0.2 s (the capped step), then two frame steps: the same clocks in both runs.
    const std::vector<PixelProbe> early = framesFrom({0.2, 0.2 + kFrameStep, 0.2 + 2 * kFrameStep});
    const std::vector<PixelProbe> late = framesFrom({kTwelveHours, kTwelveHours + kFrameStep, kTwelveHours + 2 * kFrameStep});
    ASSERT_GT(Differing(plain, early[0]), 100) << "the waves move the bands' edges";
    for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(Differing(early[i], late[i], 2), 0) << "frame " << i;
}

// Without a mask the lights skip the mask read: the first through "UnmaskedFX" while
// composing (in mode 0 "Main" blends over the objects below), the second through its
// blend's "_Unmasked" twin in either mode; the left-half mask brings the masked pass back.
TEST_F(EffectDrawTest, LightsWithoutAMaskDrawTheirUnmaskedPasses)
{
    const ComHolder<IDirect3DTexture9> mask = LeftHalfMask();
    ASSERT_TRUE(mask);
    const EffectSlideRecipe grey{256, 256, [](UINT, UINT) { return D3DCOLOR(0xFF404040); }};
    const uint8_t lit = uint8_t(0x40 * 1.2f);  // multiplier 0.2 at clock 0
    struct Row {
        int mode;
        bool masked;
        const char* technique;
    };
    for (const Row& r : {Row{1, false, "UnmaskedFX"}, Row{0, false, "Main"}, Row{1, true, "MainFX"}}) {
        auto light = MakeEffect<DS_LightFX>([&](auto& e) { e.mode.value = r.mode; });
        if (r.masked) light->SetMaskTexture(mask.Get());
        Play(grey, List(std::move(light)));
        EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName(r.technique)) << r.technique;
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(64, 128, Rgba{lit, lit, lit}, 3)) << r.technique;
        EXPECT_TRUE(probe.Near(192, 128, r.masked ? Rgba{0x40, 0x40, 0x40} : Rgba{lit, lit, lit}, 3)) << r.technique;
    }
    for (int mode : {0, 1}) {
        for (bool masked : {false, true}) {
            auto layer = MakeEffect<DS_LightFX_II>([&](auto& e) {
                e.mode.value = mode;
                e.blendMode.value = 3;  // sum
                e.strength.SetValue(100, nullptr);
                e.colour.value = 0x000080;  // red 0x80
            });
            if (masked) layer->SetMaskTexture(mask.Get());
            Play(grey, List(std::move(layer)));
            const char* technique = masked ? "Blend_Sum" : "Blend_Sum_Unmasked";
            EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName(technique)) << mode;
            const PixelProbe probe = ProbeBackBuffer();
            EXPECT_TRUE(probe.Near(64, 128, Rgba{0xC0, 0x40, 0x40}, 3)) << technique << " mode " << mode;
            EXPECT_TRUE(probe.Near(192, 128, masked ? Rgba{0x40, 0x40, 0x40} : Rgba{0xC0, 0x40, 0x40}, 3))
                << technique << " mode " << mode;
        }
    }
}

// The coloured light leaves the technique alone for a blend mode it does not know.
TEST_F(EffectDrawTest, AnUnknownBlendModeDrawsWithTheCurrentTechnique)
{
    // A fresh effect: the first technique, the normal blend, lays the red over all.
    auto redLayer = [] {
        return MakeEffect<DS_LightFX_II>([](auto& e) {
            e.blendMode.value = 7;
            e.strength.SetValue(100, nullptr);
            e.colour.value = 0x0000FF;
        });
    };
    Play({}, List(redLayer()));
    EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName("Blend_Normal"));
    EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, kRed));

    // After the first light (drawn before it) the current technique is that light's
    // "Main": the frame is brightened twice, by the first light's multiplier.
    const EffectSlideRecipe grey{256, 256, [](UINT, UINT) { return D3DCOLOR(0xFF404040); }};
    Play(grey, List(redLayer(), MakeEffect<DS_LightFX>()));
    ID3DXEffect* shared = EffectOf(0);
    ASSERT_EQ(shared, EffectOf(1)) << "one effect per link";
    EXPECT_EQ(shared->GetCurrentTechnique(), shared->GetTechniqueByName("Main"));
    const uint8_t twice = uint8_t(0x40 * 1.2f * 1.2f);  // multiplier 0.2 at clock 0
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, Rgba{twice, twice, twice}, 3));
}

TEST_F(EffectDrawTest, UnderwaterWobblesTheWholeSceneOpaque)
{
    const EffectSlideRecipe stripes{1024, 768, StripeTexel};
    Play(stripes, {});
    // Not a scene object of its own: the underwater light embeds it; drawn here directly.
    DS_UnderwaterFX underwater;
    const std::vector<uint8_t> bytes = PackedEffect(kUnderwaterLink);
    g_docResManager->RecordLinkData(underwater.effectLink.Key(), bytes.data(), uint32_t(bytes.size()));
    underwater.TimeLine().mode.value = 2;  // invisible: the wobble does not care
    // Not the packed effect's own defaults, so the values below must have been set.
    underwater.amplitude.SetValue(80, nullptr);   // 0.01 of the picture
    underwater.waveLength.SetValue(20, nullptr);  // 0.041: frequency 24.39
    underwater.CreateDeviceResources(nullptr);
    ASSERT_NE(underwater.Effect(), nullptr);
    for (float t : {0.0f, 0.1f, 0.2f, 0.3f}) underwater.Update(t);

    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    underwater.Render(Light());
    device_->EndScene();

    ID3DXEffect* effect = underwater.Effect();
    EXPECT_NEAR(Floats(effect, "frequency", 2)[0], 24.39f * 4 / 3, 0.01f) << "with the picture's aspect";
    EXPECT_NEAR(Floats(effect, "frequency", 2)[1], 24.39f, 0.01f);
    EXPECT_FLOAT_EQ(Floats(effect, "amplitude", 1)[0], 0.01f);
    EXPECT_NEAR(Floats(effect, "time", 1)[0], 25 * 0.3f * 0.08f, 1e-4f);
    // Drawn opaque over a black target: the stripes, wavering, and no black between.
    const PixelProbe probe = ProbeBackBuffer();
    const int differing = DifferingPixels(probe, [](UINT x, UINT y) { return StripeTexel(x * 4, y * 3); });
    EXPECT_GT(differing, 0);
    EXPECT_LT(differing, 256 * 256 / 2);
}

// [shared steps] ---------------------------------------------------------------------
// A test effect: "Main" paints its texture coordinates (u red, v green, blue 1),
// "MainFX" red; both opaque.
constexpr int32_t kTestGridLink = 500;
const char kTestGridEffect[] = R"(
float4 Scale = 0, 0, 0, 0
texture Mask
texture Background
sampler MaskSampler = Mask
end
sampler BackgroundSampler = Background
end
const Blue = 0, 0, 1, 1
const Red = 1, 0, 0, 1
technique Main
    pass P0
        pixelshader
            ps_2_0
            dcl t0.xy
            mov r0, $Blue
            mov r0.xy, t0
            mov oC0, r0
        end
    end
end
technique MainFX
    pass P0
        pixelshader
            ps_2_0
            mov oC0, $Red
        end
    end
end
)";

// An effect drawn with the base's shared steps over a 2 x 2 grid of its quad.
class TestGridFX : public DS_FX_Constructor {
public:
    TestGridFX() : DS_FX_Constructor({kTestGridLink, 0, 1.0f}) {}
    void Write(DS_IOF_Virtual& archive) const override { WriteAs(archive, L"LumenTestGridFX"); }
    void ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_FX_Constructor::ReadFields(archive); }
    void CreateDeviceResources(IDirect3DTexture9* mask) override
    {
        DS_FX_Constructor::CreateDeviceResources(mask);
        CreateGrid(2, 2);
        BuildGrid();
    }
    void Render(DS_2D_Light& context) override
    {
        SetCommonParams(context);
        DrawByMode(context);
    }
    std::unique_ptr<DS_FX_Constructor> Clone() const override { return std::make_unique<TestGridFX>(*this); }

protected:
    void WriteAs(DS_IOF_Virtual& archive, const wchar_t* className) const
    {
        archive.WriteString(className);
        archive.WriteInt(1);
        WriteFields(archive);
    }
};
LUMEN_REGISTER_OBJECT(TestGridFX, L"LumenTestGridFX");

// The same effect composing only while it has a mask, as a class whose composing draw
// needs a texture of its own does.
class MaskComposingGridFX final : public TestGridFX {
public:
    void Write(DS_IOF_Virtual& archive) const override { WriteAs(archive, L"LumenMaskComposingGridFX"); }
    bool WantsComposition() const override { return TestGridFX::WantsComposition() && MaskTexture(); }
    std::unique_ptr<DS_FX_Constructor> Clone() const override { return std::make_unique<MaskComposingGridFX>(*this); }
};
LUMEN_REGISTER_OBJECT(MaskComposingGridFX, L"LumenMaskComposingGridFX");

EffectSlideRecipe WithTestEffect(UINT width = 256, UINT height = 256)
{
    MemorySourceProvider files;
    files.Add("grid.fxd", kTestGridEffect);
    const PackResult packed = PackEffect("grid.fxd", files);
    EXPECT_TRUE(packed.Ok()) << packed.errors.Text();
    EffectSlideRecipe recipe{width, height};
    recipe.extraEffects.push_back({FileLinkKey{L"common_res.dll", kTestGridLink}, packed.bytes});
    return recipe;
}

TEST_F(EffectDrawTest, SharedStepsDrawTheGridOrTheWholeScreenByMode)
{
    // The left half of the picture as the effect's quad.
    auto leftHalf = [](int mode) {
        return MakeEffect<TestGridFX>([&](auto& e) {
            e.quad.SetCentred(D3DXVECTOR3(64, 128, 0), 128, 256);
            e.mode.value = mode;
        });
    };
    Play(WithTestEffect(), List(leftHalf(0)));
    EXPECT_EQ(Brush(0).Effect().Grid().vertexCount, 9u);
    EXPECT_EQ(Brush(0).Effect().Grid().triangleCount, 8u);
    // The grid's texture coordinates are picture fractions: (x / width, y / height).
    PixelProbe grid = ProbeBackBuffer();
    EXPECT_TRUE(grid.Near(32, 128, Rgba{32, 128, 255}, 3)) << "the grid: Main";
    EXPECT_TRUE(grid.Near(100, 40, Rgba{100, 40, 255}, 3));
    EXPECT_TRUE(grid.Near(224, 128, kWhite)) << "the picture outside the quad";
    EXPECT_FALSE(Brush(0).NeedsBackground());

    Play(WithTestEffect(), List(leftHalf(1)));
    EXPECT_TRUE(Brush(0).NeedsBackground());
    EXPECT_TRUE(ProbeBackBuffer().Near(224, 128, kRed)) << "the whole screen: MainFX";
}

// A mesh whose primitive count claims more than its four-vertex buffer holds draws its
// quad through the effect and nothing read from beyond the buffer.
TEST_F(EffectDrawTest, AnEffectDrawServesOnlyThePrimitivesItsBufferHolds)
{
    Play(WithTestEffect(), List(MakeEffect<TestGridFX>()));
    ID3DXEffect* effect = EffectOf(0);
    ASSERT_NE(effect, nullptr);
    const DX_V::PT corners[4] = {{96, 96, 0, 0, 0}, {160, 96, 0, 1, 0}, {96, 160, 0, 0, 1}, {160, 160, 0, 1, 1}};
    SimpleMesh quad;
    BuildQuadPT(device_.Get(), quad, corners);
    ASSERT_TRUE(quad.vertexBuffer);
    for (uint32_t claimed : {2u, 3u, 1000u, 0x7FFFFFFFu}) {
        quad.primitiveCount = claimed;
        effect->SetTechnique("MainFX");  // plain red
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        Light().DrawMeshFX(quad, effect);
        device_->EndScene();
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 128, kRed)) << "claiming " << claimed;
        for (const auto& [x, y] : {std::pair{20, 20}, {236, 20}, {20, 236}, {236, 236}, {128, 40}, {40, 128}})
            EXPECT_TRUE(probe.Near(x, y, kBlue)) << "claiming " << claimed << " drew outside at " << x << ", " << y;
    }
}

// The class's own answer decides both the slide's composition and the path its render
// takes: without it, a request it cannot honour would have the slide hand it a cleared
// target and erase the rectangle below.
TEST_F(EffectDrawTest, AClassThatCannotComposeDrawsItsPlainPathOverWhatLiesBelow)
{
    ComHolder<IDirect3DTexture9> mask = SolidTexture(0xFFFFFFFF);
    for (bool withMask : {false, true}) {
        SCOPED_TRACE(withMask ? "with its mask" : "without its mask");
        Play(WithTestEffect(), List(MakeEffect<MaskComposingGridFX>([&](auto& e) {
                                        e.quad.SetCentred(D3DXVECTOR3(64, 128, 0), 128, 256);
                                        e.mode.value = 1;
                                        if (withMask) e.SetMaskTexture(mask.Get());
                                    }),
                                    Rectangle(0xFF0000FF, 192, 256)));
        EXPECT_EQ(Brush(0).NeedsBackground(), withMask);
        const PixelProbe probe = ProbeBackBuffer();
        if (withMask) {
            EXPECT_TRUE(probe.Near(224, 128, kRed)) << "MainFX over the whole target";
        } else {
            EXPECT_TRUE(probe.Near(32, 128, Rgba{32, 128, 255}, 3)) << "Main over the grid";
            EXPECT_TRUE(probe.Near(224, 128, kBlue)) << "the rectangle below is kept";
        }
    }
}

TEST_F(EffectDrawTest, CommonParamsSetTheLongScale)
{
    const struct {
        unsigned int value;
        std::vector<float> scale;
    } cases[] = {{50, {4.0f / 3.0f, 1.0f, 0.75f, 1.0f}}, {100, {2.0f / 3.0f, 0.5f, 1.5f, 2.0f}}};
    for (const auto& c : cases) {
        Play(WithTestEffect(1024, 768), List(MakeEffect<TestGridFX>([&](auto& e) { e.scale.SetValue(c.value, nullptr); })));
        const std::vector<float> scale = Floats(EffectOf(0), "Scale", 4);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(scale[i], c.scale[i], 1e-5f) << c.value << " [" << i << "]";
    }
}

TEST_F(EffectDrawTest, AnEffectSlidePlaysOnAcrossADeviceReset)
{
    Play({}, List(MakeEffect<DS_BackgroundCopy>([](auto& e) {
                      e.shift.extra1.value = 128;
                      e.mode.value = 1;
                  }),
                  Rectangle(0xFF0000FF, 0, 64)));
    ASSERT_TRUE(ProbeBackBuffer().Near(160, 128, kBlue));
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(2.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(160, 128, kBlue));
}

// The pattern brush (its frames) and the water (its bump texture) draw on after a reset.
TEST_F(EffectDrawTest, PatternAndWaterSlidesPlayOnAcrossADeviceReset)
{
    const FileLinkKey tile{L"C:\\patterns\\magenta.png", 7}, bump{L"common_res.dll", 89};
    EffectSlideRecipe recipe;
    recipe.images.push_back({tile, {{64, 32, [](UINT, UINT) { return D3DCOLOR(0xFFFF00FF); }}}});
    recipe.images.push_back({bump, {{64, 64, [](UINT x, UINT y) { return D3DCOLOR(((x * 37 + y * 91) % 256) << 16 | 0xFF000000); }}}});
    Play(recipe, {});
    const PixelProbe plain = ProbeBackBuffer();

    Play(recipe, List(MakeEffect<DS_PatternBrush>([&](auto& e) {
             e.pattern = ImageLink(tile);
             e.mode.value = 1;
         })));
    ASSERT_TRUE(ProbeBackBuffer().Near(160, 128, Rgba{255, 0, 255}));
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(2.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(160, 128, Rgba{255, 0, 255}));

    Play(recipe, List(MakeEffect<DS_WaterFX>([](auto& e) { e.mode.value = 1; })));
    ASSERT_GT(DifferingPixels(ProbeBackBuffer(), Colours(plain)), 0);
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(2.0);
    EXPECT_GT(DifferingPixels(ProbeBackBuffer(), Colours(plain)), 0);
}

}  // namespace
