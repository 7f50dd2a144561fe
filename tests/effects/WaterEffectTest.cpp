// The water on a real device: the values it hands its effect, its shape vectors kept
// finite, its bump transform from the start, and the picture under a bump image or none.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/WaterEffect.h"

#include <cmath>
#include <functional>

namespace {

using WaterEffectTest = EffectSceneFixture;

const FileLinkKey kBumpImage{L"common_res.dll", 89};

// A bump image of independent red and green ripples.
D3DCOLOR BumpTexel(UINT x, UINT y)
{
    const auto wave = [](double a) { return uint32_t(127.5 + 127.5 * std::sin(a)); };
    return 0xFF000000u | wave(x * 0.3 + y * 0.11) << 16 | wave(y * 0.27 - x * 0.07) << 8;
}

EffectSlideRecipe WithBump(UINT width = 256, UINT height = 256)
{
    EffectSlideRecipe recipe{width, height};
    recipe.images.push_back({kBumpImage, {{256, 256, BumpTexel}}});
    return recipe;
}

TEST_F(WaterEffectTest, DefaultsGiveTheirShapeLightAndScroll)
{
    Play(WithBump(1024, 768), List(MakeEffect<DS_WaterFX>()));
    ID3DXEffect* effect = EffectOf(0);
    ASSERT_EQ(Brush(0).Effect().Clock(), 0.0) << "one frame";
    EXPECT_TRUE(AllNear(Floats(effect, "P1", 3), {-0.998f, -1, -0.998f}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "P2", 3), {1, 1.03267f, 1}, 1e-5f));
    EXPECT_TRUE(AllNear(Floats(effect, "Vhalf", 3), {0.4472f, 0.8944f, 0}, 1e-4f));
    EXPECT_TRUE(AllNear(Floats(effect, "Color", 3), {1, 1, 1}, 0));
    EXPECT_TRUE(AllNear(Floats(effect, "Direction1", 2), {-34.82f, -29.22f}, 0.01f));
    EXPECT_TRUE(AllNear(Floats(effect, "Direction2", 2), {-0.001915f, -0.001607f}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "BampTrans", 4), {0.02f, 0, 0, 0.02f}, 1e-7f));
    EXPECT_TRUE(AllNear(Floats(effect, "Scale", 2), {4.0f / 3 / 0.6f, 1 / 0.6f}, 1e-5f)) << "scale value 30";
    EXPECT_NE(static_cast<const DS_WaterFX&>(Brush(0).Effect()).BumpTexture(), nullptr);
}

// Settings away from the defaults reach the effect as the values they compute: surface
// shape 0.5 (u = 3), second step 0.025 at angle 0, shadows 0.5, light height 2, a colour.
TEST_F(WaterEffectTest, SettingsGiveTheirShapeLightShadowsAndSecondScroll)
{
    Play(WithBump(), List(MakeEffect<DS_WaterFX>([](auto& e) {
             e.surfaceShape.SetValue(5000, nullptr);
             e.secondStep.SetValue(100, nullptr);
             e.angle.value = 0;
             e.shadows.SetValue(50, nullptr);
             e.lightHeight.SetValue(20, nullptr);
             e.colour.value = 0x00336699;
         })));
    ID3DXEffect* effect = EffectOf(0);
    EXPECT_TRUE(AllNear(Floats(effect, "P1", 3), {-0.5f, -1, -0.5f}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "P2", 3), {1, 2.3660254f, 1}, 1e-5f)) << "(sqrt 3 + 3) / 2";
    EXPECT_TRUE(AllNear(Floats(effect, "Direction2", 2), {-0.0125f, 0}, 1e-7f));
    EXPECT_NEAR(Floats(effect, "Shadows", 1)[0], 0.5f, 1e-6f);
    EXPECT_TRUE(AllNear(Floats(effect, "Vhalf", 3), {1.0f / 3, 2.0f / 3, 2.0f / 3}, 1e-6f)) << "(1, 2, 2) / 3";
    EXPECT_TRUE(AllNear(Floats(effect, "Color", 3), {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f}, 1e-6f));
}

// On the rippled bump image the slope varies across the screen: shadows darken the
// steep parts and the highlight brightens where the slope faces the light, each leaving
// the rest of the picture as it was. Two plays at the same clock differ in one setting.
TEST_F(WaterEffectTest, ShadowsDarkenAndTheHighlightBrightensTheSlopes)
{
    using Set = std::function<void(DS_WaterFX&)>;
    const struct {
        const char* what;
        Set base, changed;
        bool brighter;
    } cases[] = {
        {"shadows", [](DS_WaterFX&) {}, [](DS_WaterFX& e) { e.shadows.SetValue(100, nullptr); }, false},
        {"highlight",
         [](DS_WaterFX& e) {
             e.surfaceShape.SetValue(5000, nullptr);  // P2.y 2.37: the slopes facing Vhalf light up
             e.colour.value = 0;
         },
         [](DS_WaterFX& e) {
             e.surfaceShape.SetValue(5000, nullptr);
             e.colour.value = 0x00FFFFFF;
         },
         true},
    };
    EffectSlideRecipe recipe = WithBump();
    recipe.texel = [](UINT, UINT) { return D3DCOLOR(0xFF606060); };
    for (const auto& c : cases) {
        Play(recipe, List(MakeEffect<DS_WaterFX>(c.base)), 0.5);
        const PixelProbe base = ProbeBackBuffer();
        Play(recipe, List(MakeEffect<DS_WaterFX>(c.changed)), 0.5);
        const PixelProbe changed = ProbeBackBuffer();
        int brighter = 0, darker = 0, same = 0, total = 0;
        for (int y = 1; y < 256; y += 2) {
            for (int x = 1; x < 256; x += 2) {
                const int d = int(changed.At(x, y).g) - int(base.At(x, y).g);
                ++total;
                if (d > 8) ++brighter;
                else if (d < -8) ++darker;
                else ++same;
            }
        }
        EXPECT_GT(c.brighter ? brighter : darker, total / 20) << c.what << ": the slopes change";
        EXPECT_EQ(c.brighter ? darker : brighter, 0) << c.what << ": only one way";
        EXPECT_GT(same, total / 20) << c.what << ": the slopes turned away keep the picture";
    }
}

TEST_F(WaterEffectTest, AngleClockAndTheBumpTurn)
{
    Play(WithBump(), List(MakeEffect<DS_WaterFX>([](auto& e) { e.angle.SetValue(90, nullptr); })), 1.0);
    ID3DXEffect* effect = EffectOf(0);
    const double clock = Brush(0).Effect().Clock();
    EXPECT_NEAR(clock, 1.0, 1e-6);
    EXPECT_TRUE(AllNear(Floats(effect, "Direction1", 2), {0, -45.4545f}, 1e-3f));
    EXPECT_NEAR(Floats(effect, "Time", 1)[0], 2.0f, 1e-5f);
    const float phi = float(clock * 4.5);
    EXPECT_TRUE(AllNear(Floats(effect, "BampTrans", 4),
                        {0.02f * std::cos(phi), -0.02f * std::sin(phi), 0.02f * std::sin(phi), 0.02f * std::cos(phi)},
                        1e-6f));
}

// A read angle is stored directly: the document object keeps the direction it was
// made with (angle 40), its playback copy turns to the read one.
TEST_F(WaterEffectTest, AStoredAngleReachesTheDirectionOnlyInCopies)
{
    DS_WaterFX written;
    written.angle.value = 0;
    written.turnRadius.SetValue(40, nullptr);
    StoredReader reader(WrittenBytes([&](DS_IOF_Virtual& a) { written.Write(a); }));
    const auto read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_NE(read, nullptr);
    const auto& water = dynamic_cast<DS_WaterFX&>(*read);
    const float a40 = 40 * 3.1415927f / 180;
    EXPECT_TRUE(AllNear({water.direction.x, water.direction.y}, {std::cos(a40), std::sin(a40)}, 1e-6f));
    // The bump transform starts at its clock-0 value for the read radius; copies keep it.
    EXPECT_TRUE(AllNear({water.bumpTransform.x, water.bumpTransform.y, water.bumpTransform.z, water.bumpTransform.w},
                        {0.04f, 0, 0, 0.04f}, 1e-7f));
    const auto copy = water.Clone();
    const auto& copied = static_cast<DS_WaterFX&>(*copy);
    EXPECT_TRUE(AllNear({copied.direction.x, copied.direction.y}, {1, 0}, 1e-6f));
    EXPECT_TRUE(AllNear({copied.bumpTransform.x, copied.bumpTransform.w}, {0.04f, 0.04f}, 1e-7f));
}

// Surface shapes where the vectors would not be finite take the nearest that are;
// 10001 to 20000 keep their own.
TEST_F(WaterEffectTest, TheShapeVectorsStayFinite)
{
    const struct {
        unsigned int value;
        float used;
    } cases[] = {{0, 0.0001f}, {10000, 0.9999f}, {15000, 1.5f}, {30000, 2.0f}, {20, 0.002f}};
    for (const auto& c : cases) {
        DS_WaterFX water;
        water.surfaceShape.SetValue(c.value, nullptr);
        EXPECT_FLOAT_EQ(water.SurfaceShape(), c.used) << c.value;
        EXPECT_EQ(water.surfaceShape.value, c.value) << "the stored value is kept";
        float p1[3], p2[3];
        water.ShapeVectors(p1, p2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(p1[i]) && std::isfinite(p2[i])) << c.value << " [" << i << "]";
        }
        if (c.value == 15000) {
            EXPECT_NEAR(p2[1], -1.3660f, 1e-4f);
        }
    }
}

// The bump image ripples the picture; without one (a null texture, one constant texel)
// the water is calm: the picture as a still move shows it through the same path.
TEST_F(WaterEffectTest, ABumpImageRipplesThePictureAndNoneLeavesItCalm)
{
    for (int mode : {0, 1}) {
        Play(WithBump(), List(MakeEffect<DS_MoveFX>([&](auto& e) {
                 e.amount.SetValue(0, nullptr);
                 e.mode.value = mode;
             })));
        const PixelProbe plain = ProbeBackBuffer();
        Play(WithBump(), List(MakeEffect<DS_WaterFX>([&](auto& e) { e.mode.value = mode; })), 0.5);
        EXPECT_GT(Differing(ProbeBackBuffer(), plain), 256) << "mode " << mode;

        Play({}, List(MakeEffect<DS_WaterFX>([&](auto& e) { e.mode.value = mode; })), 0.5);
        ASSERT_NE(EffectOf(0), nullptr);
        EXPECT_EQ(static_cast<const DS_WaterFX&>(Brush(0).Effect()).BumpTexture(), nullptr);
        EXPECT_EQ(Differing(ProbeBackBuffer(), plain), 0) << "mode " << mode;
    }
}

}  // namespace
