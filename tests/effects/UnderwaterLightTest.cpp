// The underwater light on a real device: its stored forms, the slide wavering through
// its embedded effect, the composition it asks for only when it can use it, the post
// pass's own view, borders, and a device reset.
#include "EffectSceneFixture.h"

#include "effects/lights/UnderwaterLight.h"
#include "render/View2D.h"
#include "support/ByteBuilder.h"

namespace {

constexpr int kSide = 256;
const Rgba kMagenta{255, 0, 255};  // the back buffer before the frame

using UnderwaterLightTest = EffectSceneFixture;

// An underwater light showing the recipe's picture, its effect set by `set`.
LightFactory Underwater(std::function<void(FakeUndervater&)> set = {})
{
    return [set](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<FakeUndervater>();
        light->imageLink = picture;
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

EffectSlideRecipe Stripes(LightFactory light)
{
    EffectSlideRecipe recipe{kSide, kSide, StripeTexel};
    recipe.makeLight = std::move(light);
    return recipe;
}

// Pixels of `shown` (every 7th column) whose red lies outside what `source` holds within
// `reach` rows of it (by more than 8). Composing resamples the slide once more, so edges
// blur by a pixel; horizontal stripes move only up and down.
int Astray(const PixelProbe& shown, const PixelProbe& source, int reach)
{
    int count = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; x += 7) {
            int low = 255, high = 0;
            for (int d = -reach; d <= reach; ++d) {
                const int r = source.At(x, std::clamp(y + d, 0, kSide - 1)).r;
                low = std::min(low, r), high = std::max(high, r);
            }
            const int r = shown.At(x, y).r;
            count += r < low - 8 || r > high + 8;
        }
    return count;
}

TEST_F(UnderwaterLightTest, StoredFormsRoundTripAndVersionOneHalvesTheSpeed)
{
    FakeUndervater source;
    source.effect.speed.SetValue(40, nullptr);
    source.effect.amplitude.SetValue(80, nullptr);
    source.effect.mode.value = 1;
    source.camera.mode.value = 1;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });
    StoredReader reader(bytes);
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(reader.archive);
    auto* underwater = dynamic_cast<FakeUndervater*>(read.get());
    ASSERT_NE(underwater, nullptr) << "registered as FakeUndervater";
    EXPECT_EQ(underwater->effect.speed.value, 40u);
    EXPECT_FLOAT_EQ(underwater->effect.amplitude.Result(), 80 * 0.000125f);
    EXPECT_EQ(underwater->effect.mode.value, 1);
    EXPECT_EQ(underwater->camera.mode.value, 1);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), bytes);

    // Version 1: a speed, set and then halved; the base part follows it.
    const struct {
        uint32_t stored, speed;
    } cases[] = {{51, 25}, {50, 25}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        StoredReader v1(ByteBuilder().Str(L"FakeUndervater").I32(1).U32(c.stored).Str(L"DS_2D_Light").I32(2)
                            .Str(L"b.png").I64(7).bytes);
        std::unique_ptr<DS_2D_Light> old = ReadLightByName(v1.archive);
        auto* light = dynamic_cast<FakeUndervater*>(old.get());
        ASSERT_NE(light, nullptr) << c.stored;
        EXPECT_EQ(light->effect.speed.value, c.speed) << c.stored;
        EXPECT_FLOAT_EQ(light->effect.amplitude.Result(), 50 * 0.000125f) << "the default amplitude";
        EXPECT_EQ(light->imageLink.Key(), (FileLinkKey{L"b.png", 7})) << c.stored;
    }
}

TEST_F(UnderwaterLightTest, WithoutAmplitudeTheSlideShowsAsUnderAPlainLight)
{
    Play(Stripes(PictureLight<DS_2D_Light>()), {});
    const PixelProbe plain = ProbeBackBuffer();
    Play(Stripes(Underwater([](auto& l) { l.effect.amplitude.SetValue(0, nullptr); })), {}, 0.5);
    EXPECT_TRUE(Light().NeedsComposition());
    EXPECT_EQ(Astray(ProbeBackBuffer(), plain, 1), 0);
    EXPECT_TRUE(ProbeBackBuffer().Near(100, 8, kBlack) && ProbeBackBuffer().Near(100, 24, Rgba{255, 255, 255}));
}

// Horizontal stripes 16 pixels high: their edges move up and down between frames, never
// further than amplitude x picture height + 1 pixel from where the picture has them.
TEST_F(UnderwaterLightTest, StripeEdgesWaverWithinTheAmplitude)
{
    Play(Stripes(PictureLight<DS_2D_Light>()), {});
    const PixelProbe plain = ProbeBackBuffer();
    Play(Stripes(Underwater()), {}, 0.5);
    const PixelProbe first = ProbeBackBuffer();
    EXPECT_NEAR(Floats(dynamic_cast<FakeUndervater&>(Light()).effect.Effect(), "time", 1)[0], 25 * 0.5f * 0.08f, 1e-3f)
        << "the light's Update runs the effect's clock (speed 25)";
    Frame(0.9);
    const PixelProbe second = ProbeBackBuffer();
    EXPECT_GT(Differing(first, second), 200) << "the edges move with the clock";
    EXPECT_GT(Differing(first, plain), 200) << "and away from the picture's";

    const int reach = int(0.00625f * kSide) + 1 + 1;  // amplitude x height + 1, and the resampling
    EXPECT_EQ(Astray(first, plain, reach), 0);
    EXPECT_EQ(Astray(second, plain, reach), 0);
}

// An object that asks for the background takes its composition step; the light keeps
// the composition open to the post pass, so the object wavers with the picture.
TEST_F(UnderwaterLightTest, AnObjectThatComposesWaversToo)
{
    auto band = [] {
        return std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 96, 0, 160, kSide, true));
    };
    Play(Stripes(Underwater([](auto& l) { l.effect.amplitude.SetValue(0, nullptr); })), List(band()), 0.5);
    const PixelProbe still = ProbeBackBuffer();
    ASSERT_FALSE(TestObjectLog().empty());
    EXPECT_TRUE(TestObjectLog().back().composing && !TestObjectLog().back().onBackBuffer)
        << "the object drew into the composition";
    EXPECT_FALSE(Light().IsComposing()) << "the post pass ended it";
    EXPECT_TRUE(still.Near(128, 128, kBlue)) << "the object reached the screen";

    Play(Stripes(Underwater([](auto& l) { l.effect.amplitude.SetValue(400, nullptr); })), List(band()), 0.5);
    const PixelProbe wavering = ProbeBackBuffer();
    EXPECT_TRUE(wavering.Near(128, 128, kBlue));
    // Mid-stripe rows, where the stripes themselves do not change: only the object's
    // edge moves sideways (amplitude 0.05, about 13 pixels).
    int moved = 0;
    for (int y = 8; y < kSide; y += 16)
        for (int x = 80; x < 112; ++x) moved += !bool(wavering.Near(x, y, still.At(x, y), 8));
    EXPECT_GT(moved, 20);
}

// Without the effect, or with the pair released, the light cannot compose: the slide
// shows as under a plain light instead of leaving the composed slide off the screen or
// painting a null "Background" over it.
TEST_F(UnderwaterLightTest, ALightThatCannotComposeShowsThePlainSlide)
{
    Play(Stripes(PictureLight<DS_2D_Light>()), {});
    const PixelProbe plain = ProbeBackBuffer();

    EffectSlideRecipe noEffect = Stripes(Underwater());
    noEffect.embeddedEffects = {};
    Play(noEffect, {}, 0.2);
    EXPECT_FALSE(Light().NeedsComposition());
    EXPECT_EQ(Differing(ProbeBackBuffer(), plain), 0) << "no effect";

    Play(Stripes(Underwater([](auto& l) { l.effect.amplitude.SetValue(0, nullptr); })), {});
    Light().ReleaseDeviceResources();
    EXPECT_FALSE(Light().NeedsComposition());
    Frame(0.5);
    EXPECT_EQ(Differing(ProbeBackBuffer(), plain), 0) << "the pair released";
}

// A panned camera and an object of depth 50 that composes: the post pass draws with
// parallax identity, so the slide lies where it lies under an object of depth 100.
TEST_F(UnderwaterLightTest, ThePostPassIgnoresTheLastObjectsParallax)
{
    EffectSlideRecipe recipe{kSide, kSide, BandTexel};
    recipe.makeLight = Underwater([](auto& l) {
        l.effect.amplitude.SetValue(0, nullptr);
        l.camera.mode.value = 1;                // random pan
        l.camera.zoom.SetValue(200, nullptr);   // zoom 2
    });
    for (const float centre : {70.0f, 186.0f}) {
        const PixelProbe withPicture = PannedFrame(recipe, 100, centre);
        EXPECT_EQ(Differing(PannedFrame(recipe, 50, centre), withPicture), 0) << "camera centre " << centre;
        EXPECT_EQ(Light().GetSceneTexture(), Light().Picture().texture.Get()) << "the composed texture is let go";
    }
}

TEST_F(UnderwaterLightTest, KeepTargetDrawsNoBorders)
{
    // A wide picture placed by Fit leaves bands above and below it for the borders.
    EffectSlideRecipe wide{kSide, kSide / 2, StripeTexel};
    wide.makeLight = Underwater();
    Play(wide, {});
    Show().SetPlacementModeAll(kPlacementFit);
    for (const bool keepTarget : {false, true}) {
        Show().Update(0.5);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
        ASSERT_EQ(device_->BeginScene(), S_OK);
        Show().Slides()[0]->Render(false);
        Light().RenderPost(keepTarget);
        device_->EndScene();
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_EQ(bool(probe.Near(128, 8, kMagenta)), keepTarget) << "keepTarget " << keepTarget;
        EXPECT_FALSE(probe.Near(128, 128, kMagenta)) << "the wavering picture";
    }
}

TEST_F(UnderwaterLightTest, PlaysOnAcrossADeviceReset)
{
    Play(Stripes(Underwater([](auto& l) { l.effect.amplitude.SetValue(0, nullptr); })), {}, 0.2);
    const PixelProbe before = ProbeBackBuffer();

    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    ASSERT_TRUE(ResetDevice(kWidth, kHeight)) << "a default-pool object outlived the losing step";
    scene_.manager->OnResetDevice();
    Show().RestoreDeviceResources();

    EXPECT_TRUE(Light().Composition().HasTextures()) << "the pair comes back";
    EXPECT_TRUE(Light().NeedsComposition());
    Frame(0.5);
    EXPECT_EQ(Differing(ProbeBackBuffer(), before), 0);
}

}  // namespace
