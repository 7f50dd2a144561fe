// The flame light on a real device: its stored forms (with the fire it embeds), the
// flame band and the shimmer laid out on the picture, the composition it asks for only
// when it can use it, the shimmer's displacement, the flags, the fire's shared effect,
// the post pass's own view and a device reset.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/WavesEffect.h"
#include "effects/lights/FlameLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "render/BufferLock.h"
#include "render/View2D.h"
#include "support/ByteBuilder.h"
#include "support/SpeedClock.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr int kSide = 256;
const FileLinkKey kTongues{L"common_res.dll", 7}, kNoise{L"common_res.dll", 8}, kBump{L"common_res.dll", 62};
const Rgba kRed{255, 0, 0}, kGreen{0, 255, 0};

using FlameLightTest = EffectSceneFixture;

// A flame light showing the recipe's picture, set by `set`.
LightFactory Flame(std::function<void(DS_FlameLight&)> set = {})
{
    return [set](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_FlameLight>();
        light->imageLink = picture;
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

// The light's images: white flame tongues fading in over their upper half (the band has
// no hard top edge), a noise of one grey (flames that stand still, half as hot as they
// can be) and a bump map of the given texel.
EffectSlideRecipe FlameRecipe(LightFactory light, D3DCOLOR bump = 0xFF808080, UINT width = kSide, UINT height = kSide,
                              TexelFunction picture = BandTexel)
{
    EffectSlideRecipe recipe{width, height, std::move(picture)};
    recipe.makeLight = std::move(light);
    recipe.images.push_back({kTongues, {{32, 32, [](UINT, UINT y) { return std::min(255u, y * 16) << 24 | 0xFFFFFFu; }}}});
    recipe.images.push_back({kNoise, {{32, 32, [](UINT, UINT) { return D3DCOLOR(0xFF808080); }}}});
    recipe.images.push_back({kBump, {{16, 16, [bump](UINT, UINT) { return bump; }}}});
    return recipe;
}

// The same picture under a plain light.
EffectSlideRecipe PlainRecipe()
{
    EffectSlideRecipe recipe{kSide, kSide, BandTexel};
    return recipe;
}

DS_FlameLight& FlameOf(DS_2D_Light& light) { return dynamic_cast<DS_FlameLight&>(light); }

std::vector<uint8_t> Written(const DS_2D_Light& light)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { light.Write(a); });
}

DS_FlameLight* ReadFlame(std::vector<uint8_t> bytes, std::unique_ptr<DS_2D_Light>& holder)
{
    StoredReader reader(std::move(bytes));
    holder = ReadLightByName(reader.archive);
    return dynamic_cast<DS_FlameLight*>(holder.get());
}

// The light's part after the fields before the embedded fire.
ByteBuilder FlameHead(int32_t version)
{
    ByteBuilder b;
    b.Str(L"DS_FlameLight").I32(version).I32(0).I32(2).U32(30);
    if (version < 2) b.U32(70);  // the fire's speed
    b.Str(L"C:\\heat\\bump.png").I64(5).Str(L"C:\\heat\\shimmer.fxo").I64(6).U32(10).U32(400).U32(30);
    return b;
}

ByteBuilder& LightBase(ByteBuilder& b) { return b.Str(L"DS_2D_Light").I32(2).Str(L"b.png").I64(7); }

TEST_F(FlameLightTest, StoredFormsOfBothVersionsAndTheFireTheyEmbed)
{
    // Version 2 as written: read back byte for byte.
    DS_FlameLight source;
    source.fireFlag.value = 0;
    source.distortionFlag.value = 2;
    source.flameHeight.value = 30;
    source.distortion.strength.SetValue(400, nullptr);
    source.fire.density.SetValue(130, nullptr);
    source.fire.noiseImage = DS_FileLink3(FileLinkKey{L"C:\\fire\\noise.png", 4});
    source.camera.mode.value = 1;
    const std::vector<uint8_t> bytes = Written(source);
    std::unique_ptr<DS_2D_Light> holder;
    DS_FlameLight* read = ReadFlame(bytes, holder);
    ASSERT_NE(read, nullptr) << "registered as DS_FlameLight";
    EXPECT_EQ(read->distortionFlag.value, 2);
    EXPECT_FLOAT_EQ(read->distortion.strength.Result(), 0.8f);
    EXPECT_FLOAT_EQ(read->fire.density.Result(), 0.3f);
    EXPECT_EQ(read->fire.patternImage.Key(), kTongues) << "the light's own default";
    EXPECT_EQ(read->fire.noiseImage.Key(), (FileLinkKey{L"C:\\fire\\noise.png", 4}));
    EXPECT_EQ(Written(*read), bytes);

    // Version 1: the fourth field is the fire's speed, the two links in the fire's place
    // are dropped, and the fire keeps the light's images (7, 8).
    ByteBuilder v1 = FlameHead(1);
    v1.Str(L"C:\\old\\a.png").I64(1).Str(L"C:\\old\\b.png").I64(2);
    DS_FlameLight* old = ReadFlame(LightBase(v1).bytes, holder);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->fire.speed.value, 70u);
    EXPECT_EQ(old->fire.patternImage.Key(), kTongues);
    EXPECT_EQ(old->fire.noiseImage.Key(), kNoise);
    EXPECT_EQ(old->flameHeight.value, 30u);
    EXPECT_EQ(old->distortion.bumpImage.Key(), (FileLinkKey{L"C:\\heat\\bump.png", 5}));
    EXPECT_EQ(old->distortion.effectLink.Key(), (FileLinkKey{L"C:\\heat\\shimmer.fxo", 6}));
    EXPECT_EQ(old->distortion.speed.value, 10u);
    EXPECT_EQ(old->distortion.bumpScale.value, 30u);
    EXPECT_EQ(old->imageLink.Key(), (FileLinkKey{L"b.png", 7})) << "the base part follows the dropped links";

    // Version 2 with the fire in its own forms: a fresh fire takes the body, so one
    // stored in version 1 brings the fire's own images (93, 8).
    DS_FireFX newest;
    newest.patternImage = DS_FileLink3(FileLinkKey{L"C:\\fire\\tongues.png", 9});
    newest.speed.SetValue(20, nullptr);
    const struct {
        const char* what;
        std::vector<uint8_t> fire;
        FileLinkKey pattern;
        unsigned int speed;
    } fires[] = {
        {"fire version 1",
         ByteBuilder().Str(L"DS_FireFX").I32(1).Bytes(WrittenBytes([](DS_IOF_Virtual& a) { DS_FireFX().WriteFields(a); })).bytes,
         FileLinkKey{L"common_res.dll", 93}, 50},
        {"fire version 3", WrittenBytes([&](DS_IOF_Virtual& a) { newest.Write(a); }), FileLinkKey{L"C:\\fire\\tongues.png", 9}, 20},
    };
    for (const auto& f : fires) {
        SCOPED_TRACE(f.what);
        ByteBuilder v2 = FlameHead(2);
        v2.Bytes(f.fire);
        DS_FlameLight* light = ReadFlame(LightBase(v2).bytes, holder);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->fire.patternImage.Key(), f.pattern);
        EXPECT_EQ(light->fire.noiseImage.Key(), kNoise);
        EXPECT_EQ(light->fire.speed.value, f.speed);
        EXPECT_EQ(light->distortion.strength.value, 400u);
        EXPECT_EQ(light->imageLink.Key(), (FileLinkKey{L"b.png", 7}));
    }
}

// y of the flame band's top and bottom edges.
std::pair<float, float> BandEdges(const SimpleMesh& band)
{
    ScopedVertexLock lock(band.vertexBuffer.Get(), nullptr, D3DLOCK_READONLY);
    const DX_V::PT* v = lock.Records<DX_V::PT>(4);
    if (!v) return {-1.0f, -1.0f};
    EXPECT_EQ(v[0].y, v[1].y);
    EXPECT_EQ(v[2].y, v[3].y);
    return {v[0].y, v[2].y};
}

TEST_F(FlameLightTest, TheBandAndTheShimmerFollowThePicture)
{
    const struct {
        UINT width, height;
        unsigned int flameHeight;
        bool missingPicture;
        float top, bottom;
        std::vector<float> bumpScale;
    } cases[] = {
        {1000, 600, 0, false, 210, 600, {0.208f, 0.1248f}},
        {1000, 600, 100, false, 510, 900, {0.208f, 0.1248f}},
        {512, 256, 0, false, 89.6f, 256, {0.208f, 0.104f}},
        {64, 64, 0, true, 0, 0, {0.208f, 0.208f}},  // a missing picture: size 0, aspect 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " height " + std::to_string(c.flameHeight));
        Play(FlameRecipe(Flame([&](DS_FlameLight& l) {
                 l.flameHeight.value = c.flameHeight;
                 if (c.missingPicture) l.imageLink = DS_FileLink3(FileLinkKey{L"C:\\slides\\missing.png", 1});
             }),
                         0xFF808080, c.width, c.height),
             {});
        DS_FlameLight& light = FlameOf(Light());
        const auto [top, bottom] = BandEdges(light.FlameBand());
        EXPECT_NEAR(top, c.top, 1e-3f);
        EXPECT_NEAR(bottom, c.bottom, 1e-3f);
        ID3DXEffect* shimmer = light.distortion.Effect();
        ASSERT_NE(shimmer, nullptr);
        EXPECT_TRUE(AllNear(Floats(shimmer, "bump_scale", 2), c.bumpScale, 1e-5f));
        EXPECT_NEAR(Floats(shimmer, "stenght", 1)[0], 0.0025f, 1e-7f);
    }
}

// A flat bump map (R 255, G 128, B 128) at strength value 400 ("stenght" 0.04) reads the
// slide 0.04 of the picture's width to the right: the edge between the red and the green
// band (x 64) moves left by 10 pixels. Only a light that can compose shimmers; the others
// leave the plain light's frame.
TEST_F(FlameLightTest, TheShimmerMovesTheSlideOnlyWhenTheLightCanCompose)
{
    Play(PlainRecipe(), {});
    const PixelProbe plain = ProbeBackBuffer();
    const struct {
        const char* what;
        int flag;
        bool releasePair, embedShimmer, shifted;
    } cases[] = {
        {"flag 0", 0, false, true, false},
        {"flag 1", 1, false, true, true},
        {"flag 2", 2, false, true, true},
        {"a pair without textures", 1, true, true, false},
        {"no effect 63", 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EffectSlideRecipe recipe = FlameRecipe(Flame([&](DS_FlameLight& l) {
            l.fireFlag.value = 0;
            l.distortionFlag.value = c.flag;
            l.distortion.strength.SetValue(400, nullptr);
        }),
                                               0xFFFF8080);
        if (!c.embedShimmer) std::erase(recipe.embeddedEffects, kFlameDistortionLink);
        Play(recipe, {}, 0.5);
        if (c.releasePair) Light().ReleaseDeviceResources();
        Frame(0.6);
        EXPECT_EQ(Light().NeedsComposition(), c.shifted);
        if (!c.embedShimmer) {
            EXPECT_EQ(FlameOf(Light()).distortionFlag.value, 0) << "switched off";
        }
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(50, 128, kRed));
        EXPECT_TRUE(probe.Near(58, 128, c.shifted ? kGreen : kRed));
        EXPECT_TRUE(probe.Near(122, 128, c.shifted ? Rgba{0, 0, 255} : kGreen));
        if (!c.shifted) {
            EXPECT_EQ(Differing(probe, plain), 0);
        }
        EXPECT_FALSE(Light().IsComposing());
    }
}

TEST_F(FlameLightTest, WithoutTheFireFlagNoFireIsDrawnWhileItsClockRuns)
{
    Play(PlainRecipe(), {});
    const PixelProbe plain = ProbeBackBuffer();
    for (const int fireFlag : {0, 1}) {
        Play(FlameRecipe(Flame([&](DS_FlameLight& l) {
                 l.fireFlag.value = fireFlag;
                 l.distortionFlag.value = 0;
             })),
             {}, 1.0);
        EXPECT_NEAR(FlameOf(Light()).fire.Clock(), 1.0, 1e-6) << fireFlag;
        const int differing = Differing(ProbeBackBuffer(), plain);
        if (fireFlag == 0) {
            EXPECT_EQ(differing, 0) << "the plain light's frame";
        } else {
            EXPECT_GT(differing, 100 * kSide) << "the band over the lower 0.65 of the picture";
        }
    }
}

// A waves object composing (mode 1, no amplitude) receives the picture with the flames
// as its "Background" and draws it again; the light's post pass still shimmers it. The
// picture has no edges, which the waves' extra resampling would blur.
TEST_F(FlameLightTest, AComposingObjectSeesTheFlamesAndTheSlideStillShimmers)
{
    const auto recipe = [](int distortion) {
        return FlameRecipe(Flame([=](DS_FlameLight& l) {
                               l.distortionFlag.value = distortion;
                               l.distortion.strength.SetValue(400, nullptr);
                           }),
                           0xFFFF8080, kSide, kSide, GradientTexel);
    };
    Play(recipe(0), {}, 0.5);
    const PixelProbe still = ProbeBackBuffer();
    Play(recipe(1), {}, 0.5);
    const PixelProbe shimmering = ProbeBackBuffer();
    EXPECT_GT(Differing(shimmering, still), 1000);
    Play(recipe(1), List(MakeEffect<DS_WavesFX>([](auto& e) {
             e.mode.value = 1;
             e.amplitude.SetValue(0, nullptr);
         })),
         0.5);
    EXPECT_EQ(Differing(ProbeBackBuffer(), shimmering), 0);
}

// A fire object on the same effect at visibility 0 leaves brightness 0 and its own
// colours on the shared effect; the band's "AsEffect" reads none of them.
TEST_F(FlameLightTest, TheBandKeepsItsFlamesAfterAnInvisibleFireObjectDrew)
{
    const auto recipe = FlameRecipe(Flame([](DS_FlameLight& l) { l.distortionFlag.value = 0; }));
    Play(recipe, {}, 0.5);
    const PixelProbe alone = ProbeBackBuffer();
    Play(PlainRecipe(), {});
    EXPECT_GT(Differing(alone, ProbeBackBuffer()), 100 * kSide) << "the flames show";
    Play(recipe, List(MakeEffect<DS_FireFX>([](auto& f) {
             f.TimeLine().mode.value = 2;  // no window: invisible
             f.firstColour.value = 0x00FF0000;
             f.quad.SetCentred(D3DXVECTOR3(128, 128, 0), 256, 256);
         })),
         0.5);
    EXPECT_EQ(Floats(FlameOf(Light()).fire.Effect(), "Brightness", 1)[0], 0.0f) << "the object set its brightness";
    EXPECT_EQ(Differing(ProbeBackBuffer(), alone), 0);
}

// A panned camera and an object of depth 50 that composes: the post pass draws with
// parallax identity, so the slide lies where it lies under an object of depth 100.
TEST_F(FlameLightTest, ThePostPassIgnoresTheLastObjectsParallax)
{
    EffectSlideRecipe recipe = FlameRecipe(Flame([](DS_FlameLight& l) {
        l.fireFlag.value = 0;
        l.camera.mode.value = 1;               // random pan
        l.camera.zoom.SetValue(200, nullptr);  // zoom 2
    }));
    for (const float centre : {70.0f, 186.0f}) {
        const PixelProbe withPicture = PannedFrame(recipe, 100, centre);
        EXPECT_TRUE(Light().NeedsComposition());
        EXPECT_EQ(Differing(PannedFrame(recipe, 50, centre), withPicture), 0) << "camera centre " << centre;
    }
}

TEST_F(FlameLightTest, PlaysOnAcrossADeviceReset)
{
    Play(FlameRecipe(Flame([](DS_FlameLight& l) { l.distortion.strength.SetValue(400, nullptr); }), 0xFFFF8080), {}, 0.2);
    const PixelProbe before = ProbeBackBuffer();
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    EXPECT_TRUE(Light().Composition().HasTextures()) << "the pair comes back";
    EXPECT_TRUE(Light().NeedsComposition());
    Frame(0.5);
    EXPECT_EQ(Differing(ProbeBackBuffer(), before), 0);
}

// A week's clock hands the lights' shaders what the first minute's does: the shimmer's
// scroll and the flames' noise scroll drop their whole part, the underwater wave's phase
// a whole turn, in double, before they become float parameters. Clock t and t + k
// periods (k passing a week) give the same values within a float's resolution at t.
TEST_F(FlameLightTest, AWeekLaterTheLightsClocksRepeatTheFirstMinute)
{
    const auto underwater = [] {
        EffectSlideRecipe recipe{kSide, kSide, StripeTexel};
        recipe.makeLight = PictureLight<FakeUndervater>();
        return recipe;
    };
    const auto flame = [] { return FlameRecipe(Flame()); };
    const struct {
        const char* what;
        std::function<EffectSlideRecipe()> recipe;
        std::function<MediaSpeedParam&(DS_2D_Light&)> speed;
        std::function<ID3DXEffect*(DS_2D_Light&)> effect;
        const char* name;
        UINT count;
        double period;  // in clock seconds
    } rows[] = {
        {"shimmer", flame, [](DS_2D_Light& l) -> MediaSpeedParam& { return FlameOf(l).distortion.speed; },
         [](DS_2D_Light& l) { return FlameOf(l).distortion.Effect(); }, "Offset", 2, 1.0},
        {"flames", flame, [](DS_2D_Light& l) -> MediaSpeedParam& { return FlameOf(l).fire.speed; },
         [](DS_2D_Light& l) { return FlameOf(l).fire.Effect(); }, "c12", 2, 10.0},  // 2.1 a second
        {"underwater", underwater,
         [](DS_2D_Light& l) -> MediaSpeedParam& { return dynamic_cast<FakeUndervater&>(l).effect.speed; },
         [](DS_2D_Light& l) { return dynamic_cast<FakeUndervater&>(l).effect.Effect(); }, "time", 1,
         kTurnRadians / 0.08},
    };
    constexpr double kEarly = 3.3;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Play(row.recipe(), {}, 1.0);
        MediaSpeedParam& speed = row.speed(Light());
        const auto values = ValuesAWeekApart(
            speed, 1.0, kEarly, row.period, [&] { Frame(1.0); },
            [&] { return Floats(row.effect(Light()), row.name, row.count); });
        EXPECT_NEAR(speed.AccumulatedTime(), kEarly + values.periods * row.period, 1e-9 * speed.AccumulatedTime());
        EXPECT_TRUE(AllNear(values.late, values.early, 1e-5f)) << "a week on, " << values.periods << " periods later";
    }
}

}  // namespace
