// The water-ring light: its settings as tables (damping, drop strength, the grid, both
// projections, timed drops), its stored forms, and on a real device: calm water at
// refraction depth 0 shows the picture where a plain light does in every placement and
// mode, drops move the water near them only, the highlight, objects above the water or
// under it, a composition that ends on the user's placement, strips and a missing
// picture, and a device reset with two water slides.
#include "../EffectSceneFixture.h"

#include "effects/fullscreen/WavesEffect.h"
#include "effects/lights/WaterRingLight.h"
#include "params/SceneRandom.h"
#include "support/DrawStateRecorder.h"
#include "support/ByteBuilder.h"

#include <cmath>

namespace {

using WaterSettings = std::function<void(DS_WaterRingLight&)>;

// A 4:3 picture: a dark field under a line grid, with coloured edges (red left, green
// right, cyan top, yellow bottom), 6 pixels wide. Nothing is blue.
D3DCOLOR EdgedGrid(UINT x, UINT y, UINT pitch, UINT line)
{
    if (x < 6) return 0xFFFF0000;
    if (x >= 250) return 0xFF00FF00;
    if (y < 6) return 0xFF00FFFF;
    if (y >= 186) return 0xFFFFFF00;
    return (x % pitch < line || y % pitch < line) ? 0xFFFFFFFF : 0xFF303030;
}
// Lines of 2 pixels every 16.
D3DCOLOR GridTexel(UINT x, UINT y) { return EdgedGrid(x, y, 16, 2); }
// Lines of 8 pixels every 32.
D3DCOLOR CoarseGridTexel(UINT x, UINT y) { return EdgedGrid(x, y, 32, 8); }
constexpr UINT kGridWidth = 256, kGridHeight = 192;

LightFactory WaterLight(WaterSettings set = {})
{
    return [set](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_WaterRingLight>();
        light->imageLink = picture;
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

// Still water that maps the picture without bending it, and no highlight.
WaterSettings Flat(int mode)
{
    return [mode](DS_WaterRingLight& l) {
        l.mode.value = mode;
        l.refractionDepth.value = 0;
        l.specularLevel.SetValue(0, nullptr);
    };
}

EffectSlideRecipe WaterSlide(LightFactory light, UINT width = kGridWidth, UINT height = kGridHeight,
                             TexelFunction texel = GridTexel)
{
    EffectSlideRecipe recipe{width, height, std::move(texel)};
    recipe.embeddedEffects = {};
    recipe.makeLight = std::move(light);
    return recipe;
}

constexpr int kSide = 256;
using Pixels = std::vector<Rgba>;

// The whole probe, read once.
Pixels PixelsOf(const PixelProbe& probe)
{
    Pixels pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pixels.push_back(probe.At(x, y));
    return pixels;
}

bool Near(const Rgba& p, const Rgba& q, int tolerance)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

// Pixels of `a` (inside a 1-pixel margin) that no pixel within one pixel of the same
// place in `b` matches within `tolerance` per channel.
int UnmatchedWithinAPixel(const Pixels& a, const Pixels& b, int tolerance)
{
    int unmatched = 0;
    for (int y = 1; y + 1 < kSide; ++y)
        for (int x = 1; x + 1 < kSide; ++x) {
            const Rgba p = a[y * kSide + x];
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) found = Near(p, b[(y + dy) * kSide + x + dx], tolerance);
            unmatched += !found;
        }
    return unmatched;
}

// Where the grid's lines begin and end along every eighth row and column, at least two
// pixels inside the target: the places where the blue channel crosses half way between
// the dark field and white.
std::vector<float> LineEdges(const Pixels& p)
{
    std::vector<float> edges;
    const auto scan = [&](auto at) {
        for (int i = 1; i < kSide; ++i) {
            const int a = at(i - 1).b - 150, b = at(i).b - 150;
            const float at = static_cast<float>(i - 1) + float(a) / float(a - b);
            if ((a < 0) != (b < 0) && at >= 2.0f && at <= kSide - 3.0f) edges.push_back(at);
        }
    };
    for (int k = 4; k < kSide; k += 8) {
        scan([&](int i) { return p[k * kSide + i]; });
        scan([&](int i) { return p[i * kSide + k]; });
    }
    return edges;
}

// The line edges of `a` and `b` lie within `pixels` of each other, one for one.
::testing::AssertionResult EdgesWithin(const Pixels& a, const Pixels& b, float pixels = 1.0f)
{
    const std::vector<float> ea = LineEdges(a), eb = LineEdges(b);
    if (ea.size() != eb.size()) return ::testing::AssertionFailure() << ea.size() << " edges against " << eb.size();
    for (size_t i = 0; i < ea.size(); ++i)
        if (std::abs(ea[i] - eb[i]) > pixels)
            return ::testing::AssertionFailure() << "edge " << i << " at " << ea[i] << " against " << eb[i];
    return ::testing::AssertionSuccess() << ea.size() << " edges";
}

class WaterRingLightTest : public EffectSceneFixture {
protected:
    DS_WaterRingLight& Water() { return dynamic_cast<DS_WaterRingLight&>(Light()); }

    // Loads the recipe's slide in `placement` and draws frames 0 .. frames - 1 at 60 a second.
    PixelProbe PlayFrames(const EffectSlideRecipe& recipe, ObjectList objects, int32_t placement, int frames = 1)
    {
        EXPECT_EQ(Load(WriteEffectSlide(recipe, std::move(objects)), placement), S_OK);
        if (!scene_.show) return ProbeBackBuffer();
        for (int i = 0; i < frames; ++i) Frame(i / 60.0);
        return ProbeBackBuffer();
    }

};

// [settings] ----------------------------------------------------------------------
TEST(WaterRingSettingsTest, DampingAndDropStrengthFollowTheirSettings)
{
    const std::pair<unsigned int, float> dampings[] = {
        {0, 0.9f}, {25, 0.945f}, {50, 0.99f}, {100, 0.999f}, {105, 0.9999f}, {106, 1.00008f}};
    DS_WaterRingLight light;
    for (const auto& [setting, damping] : dampings) {
        EXPECT_FLOAT_EQ(WaterDamping(setting), damping) << setting;
        light.DampingFromSetting(setting);
        EXPECT_EQ(light.Ripple().tuning.damping, WaterDamping(setting));
    }
    EXPECT_NEAR(WaterDamping(49), WaterDamping(50), 0.0019) << "continuous at 50";

    // Drop strength, height gain and refraction depth take effect at resource creation.
    const struct {
        unsigned int strength, gain, depth;
        float dropStrength, heightGain, refractionDepth;
    } tunings[] = {{0, 0, 0, 0.1f, 1.0f, 0.0f}, {50, 10, 20, 0.45f, 1.2f, 0.2f}, {100, 50, 100, 0.8f, 2.0f, 1.0f}};
    for (const auto& t : tunings) {
        DS_WaterRingLight tuned;
        tuned.dropStrength.value = t.strength;
        tuned.heightGain.value = t.gain;
        tuned.refractionDepth.value = t.depth;
        tuned.CreateDeviceResources();  // without a device: the picture is missing, aspect 1
        EXPECT_FLOAT_EQ(tuned.Ripple().tuning.dropStrength, t.dropStrength) << t.strength;
        EXPECT_FLOAT_EQ(tuned.Ripple().tuning.heightGain, t.heightGain) << t.gain;
        EXPECT_FLOAT_EQ(tuned.Ripple().tuning.refractionDepth, t.refractionDepth) << t.depth;
        EXPECT_EQ(tuned.Ripple().Columns(), 128u);
        EXPECT_EQ(tuned.Ripple().Rows(), 128u) << "30 x 30 water";
    }
}

// The default rate is exactly 0.5 a second: a drop falls at the first update more than
// 2 s after the last (two draws of the random sequence), an earlier time only moves the
// last drop back, and a rate of 0 drops nothing.
TEST(WaterRingSettingsTest, TimedDropsFollowTheRate)
{
    DS_WaterRingLight light;
    ASSERT_EQ(light.dropRate.Result(), 0.5f);
    light.ResetRipple();
    // Whether an update at `t` drops: two draws of the random sequence.
    const auto drops = [&](double t) {
        SceneRandom::Seed(1);
        light.Update(t);
        const uint32_t after = SceneRandom::State();
        SceneRandom::Seed(1);
        SceneRandom::Next();
        SceneRandom::Next();
        if (after == 1) return false;
        EXPECT_EQ(after, SceneRandom::State()) << "a drop draws two numbers";
        return true;
    };
    EXPECT_FALSE(drops(2.0)) << "not strictly more than 2 s";
    EXPECT_EQ(light.LastDropTime(), 0.0);
    EXPECT_TRUE(drops(2.01));
    EXPECT_EQ(light.LastDropTime(), 2.01);
    EXPECT_FALSE(drops(1.0)) << "the slide started again";
    EXPECT_EQ(light.LastDropTime(), 1.0);
    EXPECT_FALSE(drops(2.9));
    EXPECT_TRUE(drops(3.5));

    light.dropRate.SetValue(0, nullptr);
    EXPECT_FALSE(drops(1e6)) << "a rate of 0 means never";
    light.dropRate.SetValue(60, nullptr);
    EXPECT_EQ(light.dropRate.Result(), 1.0f);
    EXPECT_TRUE(drops(1e6 + 1.01));
}

TEST_F(WaterRingLightTest, GridAndProjectionsFollowThePictureAndViewport)
{
    const struct {
        UINT width, height;
        int32_t viewportWidth, viewportHeight;
        float halfWidth, halfHeight;
        uint32_t columns, rows;
    } cases[] = {
        {256, 192, 1280, 720, 26.666666f, 15.0f, 128, 96},  // 4:3 in 16:9: fills the height
        {256, 144, 1024, 768, 26.666666f, 20.0f, 128, 72},  // 16:9 in 4:3: fills the width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PlayFrames(WaterSlide(WaterLight(), c.width, c.height), {}, kPlacementStretch);
        EXPECT_EQ(Water().Ripple().Columns(), c.columns);
        EXPECT_EQ(Water().Ripple().Rows(), c.rows);
        Water().SetViewportSize(c.viewportWidth, c.viewportHeight);
        D3DXMATRIX projection;
        ASSERT_EQ(device_->GetTransform(D3DTS_PROJECTION, &projection), S_OK);
        D3DXMATRIX expected;
        D3DXMatrixOrthoOffCenterRH(&expected, -c.halfWidth, c.halfWidth, -c.halfHeight, c.halfHeight, -1.0f, 2000.0f);
        // Half a pixel of the back buffer up and left: texel centres on pixel centres.
        expected._41 -= 1.0f / float(kWidth);
        expected._42 += 1.0f / float(kHeight);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(projection.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-6) << i;
            EXPECT_EQ(Water().Projection().m[i / 4][i % 4], projection.m[i / 4][i % 4]) << i;
        }
    }
}

// [stored form] -------------------------------------------------------------------
TEST_F(WaterRingLightTest, StoredFormsKeepEverySetting)
{
    DS_WaterRingLight source;
    const unsigned int values[9] = {3, 4, 5, 6, 7, 8, 60, 40, 100};
    MediaParamT<unsigned int>* direct[] = {&source.heightGain, &source.rowFactor, &source.columnFactor,
                                           &source.dropStrength, &source.damping, &source.refractionDepth};
    for (int i = 0; i < 6; ++i) direct[i]->value = values[i];
    source.dropRate.SetValue(values[6], nullptr);
    source.specularLevel.SetValue(values[7], nullptr);
    source.specularPower.SetValue(values[8], nullptr);
    source.mode.value = 1;
    source.imageLink.SetKey(FileLinkKey{L"w.png", 9});
    const std::vector<uint8_t> base = WrittenBytes([&](DS_IOF_Virtual& a) { source.WriteBase(a); });
    ByteBuilder expected;
    expected.Str(L"DS_WaterRingLight").I32(2);
    for (unsigned int v : values) expected.U32(v);
    expected.I32(1).Bytes(base);
    const std::vector<uint8_t> written = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });
    EXPECT_EQ(written, expected.bytes);

    StoredReader v2(written);
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(v2.archive);
    auto* water = dynamic_cast<DS_WaterRingLight*>(read.get());
    ASSERT_NE(water, nullptr) << "registered as DS_WaterRingLight";
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { water->Write(a); }), written);
    EXPECT_EQ(water->dropRate.Result(), 1.0f) << "60 drops a minute: through the setter";
    EXPECT_FLOAT_EQ(water->specularLevel.Result(), 0.4f);
    EXPECT_EQ(water->specularPower.Result(), 79.999992f) << "scale 0x3F4CCCCC, not 0.8";
    EXPECT_EQ(water->imageLink.Key(), (FileLinkKey{L"w.png", 9}));

    // Version 1 holds the mode and the base part: every other setting keeps its default.
    StoredReader v1(ByteBuilder().Str(L"DS_WaterRingLight").I32(1).I32(2).Str(L"DS_2D_Light").I32(2)
                        .Str(L"c.png").I64(4).bytes);
    std::unique_ptr<DS_2D_Light> old = ReadLightByName(v1.archive);
    auto* oldWater = dynamic_cast<DS_WaterRingLight*>(old.get());
    ASSERT_NE(oldWater, nullptr);
    EXPECT_EQ(oldWater->mode.value, 2);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { oldWater->Write(a); }),
              WrittenBytes([&](DS_IOF_Virtual& a) {
                  DS_WaterRingLight defaults;
                  defaults.mode.value = 2;
                  defaults.imageLink.SetKey(FileLinkKey{L"c.png", 4});
                  defaults.Write(a);
              }));
    EXPECT_EQ(oldWater->specularPower.Result(), 39.999996f);
}

// [pixels] ------------------------------------------------------------------------
// Still, unbending water without a highlight shows the picture where a plain light
// does, in every way of drawing it (mode 1 from the composed slide) and every
// placement, from the first frame on: every pixel and line edge within a pixel.
TEST_F(WaterRingLightTest, FlatWaterShowsThePictureWhereAPlainLightDoes)
{
    const int32_t placements[] = {kPlacementStretch, kPlacementFit, kPlacementFill};
    for (const int mode : {0, 1, 2}) {
        const TexelFunction texel = GridTexel;
        std::vector<Pixels> plain;
        PlayFrames(WaterSlide(PictureLight<DS_2D_Light>(), kGridWidth, kGridHeight, texel), {}, kPlacementStretch, 0);
        for (const int32_t placement : placements) {
            Show().SetPlacementModeAll(placement);
            Frame(0.0);
            plain.push_back(PixelsOf(ProbeBackBuffer()));
        }
        PlayFrames(WaterSlide(WaterLight(Flat(mode)), kGridWidth, kGridHeight, texel), {}, kPlacementStretch, 0);
        for (size_t p = 0; p < std::size(placements); ++p) {
            SCOPED_TRACE(testing::Message() << "placement " << placements[p] << ", mode " << mode);
            Show().SetPlacementModeAll(placements[p]);
            Frame(0.0);
            const Pixels water = PixelsOf(ProbeBackBuffer());
            EXPECT_TRUE(Water().Ripple().CanDraw());
            EXPECT_EQ(Water().NeedsComposition(), mode == 1);
            // Fill magnifies the composition's half-texel offset by 4/3.
            EXPECT_TRUE(EdgesWithin(water, plain[p], 1.0f));
            EXPECT_EQ(UnmatchedWithinAPixel(water, plain[p], 40), 0);
            EXPECT_EQ(UnmatchedWithinAPixel(plain[p], water, 40), 0);
        }
    }
}

// At the defaults the drop's rings move the water around it; far from it nothing moves
// within seven frames (28 passes: a wave crosses at most a cell a pass).
TEST_F(WaterRingLightTest, RingsMoveThePictureNearTheDropOnly)
{
    const Pixels first = PixelsOf(PlayFrames(WaterSlide(WaterLight()), {}, kPlacementStretch));
    const WaterRipple& ripple = Water().Ripple();
    ASSERT_EQ(ripple.Columns(), 128u);
    // The drop: the lowest cell after the first frame.
    size_t lowest = 0;
    for (size_t i = 0; i < ripple.Cells().size(); ++i)
        if (ripple.Cells()[i].height < ripple.Cells()[lowest].height) lowest = i;
    const int dropX = static_cast<int>(lowest % ripple.Columns()) * 2, dropY = static_cast<int>(lowest / ripple.Columns()) * 256 / 95;
    for (int i = 1; i < 8; ++i) Frame(i / 60.0);
    const Pixels later = PixelsOf(ProbeBackBuffer());
    int nearDrop = 0, farFromDrop = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool moved = !Near(later[y * kSide + x], first[y * kSide + x], 6);
            const int distance = std::max(std::abs(x - dropX), std::abs(y - dropY));  // in pixels: 2 a cell
            if (distance < 24) nearDrop += moved;
            if (distance > 90) farFromDrop += moved;
        }
    EXPECT_GT(nearDrop, 40) << "the rings around the drop at " << dropX << ", " << dropY;
    EXPECT_EQ(farFromDrop, 0);
}

// Specular 90 only ever adds light; where the device computes a specular term at all
// it brightens some pixels of the waves.
TEST_F(WaterRingLightTest, TheHighlightOnlyBrightens)
{
    const auto play = [&](unsigned int level) {
        return PixelsOf(PlayFrames(WaterSlide(WaterLight([level](DS_WaterRingLight& l) {
                              l.specularLevel.SetValue(level, nullptr);
                              l.heightGain.value = 100;  // steep rings
                          })),
                          {}, kPlacementStretch, 20));
    };
    SceneRandom::Seed(1);
    const Pixels dull = play(0);
    SceneRandom::Seed(1);
    const Pixels lit = play(90);
    int brighter = 0, darker = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba a = dull[y * kSide + x], b = lit[y * kSide + x];
            brighter += b.r > a.r + 8 || b.g > a.g + 8 || b.b > a.b + 8;
            darker += b.r + 1 < a.r || b.g + 1 < a.g || b.b + 1 < a.b;
        }
    EXPECT_EQ(darker, 0);
    // A probe: Wine's fixed-function lighting here adds no specular term even from the
    // material; the states the draw sets are pinned below.
    RecordProperty("highlightPixels", brighter);
    if (brighter > 0) EXPECT_GT(brighter, 20);
}

// The water is drawn lit by its material alone, specular highlight on: the vertex has
// no specular colour to stand in for the material's.
TEST_F(WaterRingLightTest, TheWaterIsDrawnLitByItsMaterialWithTheHighlightOn)
{
    const std::vector<D3DRENDERSTATETYPE> watched = {D3DRS_LIGHTING, D3DRS_SPECULARENABLE, D3DRS_DIFFUSEMATERIALSOURCE,
                                                     D3DRS_AMBIENTMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
                                                     D3DRS_EMISSIVEMATERIALSOURCE};
    PlayFrames(WaterSlide(WaterLight()), {}, kPlacementStretch, 0);
    std::vector<DrawStates> draws;
    {
        DrawStateRecorder recorder(device_.Get(), watched);
        Frame(1.0 / 60);
        draws = recorder.Draws();
    }
    int lit = 0;
    for (const DrawStates& draw : draws) {
        if (draw.Render(D3DRS_LIGHTING) != TRUE) continue;
        ++lit;
        EXPECT_EQ(draw.Render(D3DRS_SPECULARENABLE), DWORD(TRUE));
        for (D3DRENDERSTATETYPE source : {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                          D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE})
            EXPECT_EQ(draw.Render(source), DWORD(D3DMCS_MATERIAL)) << "render state " << source;
    }
    EXPECT_EQ(lit, 1) << "the water, once";
}

// A blue test object over the middle: in modes 0 and 2 it lies on the water, exactly
// where it was drawn; in mode 1 it lies under the water, which bends it with the picture.
TEST_F(WaterRingLightTest, ObjectsLieAboveTheWaterOrUnderItInMode1)
{
    const auto object = [] {
        ObjectList list;
        list.push_back(std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 64, 64, 192, 192)));
        return list;
    };
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const Pixels probe = PixelsOf(PlayFrames(WaterSlide(WaterLight([mode](DS_WaterRingLight& l) {
                                                     l.mode.value = mode;
                                                     l.refractionDepth.value = 100;
                                                 })),
                                                 object(), kPlacementStretch, 10));
        int inside = 0, outside = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool blue = Near(probe[y * kSide + x], Rgba{0, 0, 255}, 2);
                (x >= 64 && x < 192 && y >= 64 && y < 192 ? inside : outside) += blue;
            }
        if (mode != 1) {
            EXPECT_EQ(inside, 128 * 128) << "on top, undistorted";
            EXPECT_EQ(outside, 0);
        } else {
            EXPECT_GT(outside + (128 * 128 - inside), 500) << "the water bends it";
            EXPECT_GT(inside, 4000) << "and shows it";
        }
    }
}

// A composing waves effect over the water in mode 0: the water is drawn into the
// composition, and the slide stays laid out in the user's Fill, frame after frame.
TEST_F(WaterRingLightTest, ACompositionInMode0EndsOnTheUsersPlacement)
{
    EffectSlideRecipe recipe = WaterSlide(WaterLight());
    recipe.embeddedEffects = {kWavesLink};
    const PixelProbe probe =
        PlayFrames(recipe, List(MakeEffect<DS_WavesFX>([](auto& e) { e.mode.value = 1; })), kPlacementFill, 5);
    ASSERT_NE(EffectOf(0), nullptr);
    EXPECT_FALSE(Water().NeedsComposition());
    EXPECT_FALSE(Water().IsComposing());
    EXPECT_EQ(Water().UserPlacementMode(), kPlacementFill);
    EXPECT_EQ(Water().DrawPlacementMode(), kPlacementFill) << "not Fit";
    // Fill crops the 4:3 picture's sides: its red left edge is off the screen.
    for (int y : {40, 128, 200}) EXPECT_FALSE(probe.Near(2, y, Rgba{255, 0, 0}, 60)) << y;
}

// Strips far from the grid's proportions and a missing picture: bounded grids, every
// frame drawn with finite numbers (the finite handler fails the test otherwise).
TEST_F(WaterRingLightTest, StripsAndAMissingPicturePlay)
{
    const struct {
        UINT width, height;
        bool missing;
        uint32_t columns, rows;
    } cases[] = {{300, 100, false, 128, 42}, {400, 10, false, 128, 4}, {2, 400, false, 4, 16384}, {64, 64, true, 128, 128}};
    for (const auto& c : cases) {
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.missing ? " missing" : "") << ", mode "
                                            << mode);
            const bool missing = c.missing;
            EffectSlideRecipe recipe = WaterSlide(
                [mode, missing](const DS_ImageFileLink& picture) {
                    const DS_ImageFileLink none = ImageLink(FileLinkKey{L"C:\\slides\\missing.png", 7});
                    return WaterLight([mode](DS_WaterRingLight& l) { l.mode.value = mode; })(missing ? none : picture);
                },
                c.width, c.height);
            PlayFrames(recipe, {}, kPlacementFit, 4);
            EXPECT_EQ(Water().Ripple().Columns(), c.columns);
            EXPECT_EQ(Water().Ripple().Rows(), c.rows);
            EXPECT_TRUE(Water().Ripple().CanDraw());
            EXPECT_EQ(Water().GetImageWidth(), missing ? 0u : c.width);
        }
    }
}

// [reset] -------------------------------------------------------------------------
// Two water slides, the first current, in mode 1: released, a frame draws the plain
// picture (no water, no crash); after the reset the water is back, calm with one drop,
// and its first frame shows the picture.
TEST_F(WaterRingLightTest, ADeviceResetBringsTheWaterBackCalmWithOneDrop)
{
    EffectSlideRecipe recipe = WaterSlide(WaterLight(Flat(1)), kGridWidth, kGridHeight, CoarseGridTexel);
    recipe.laterLights = {WaterLight(Flat(0))};
    ASSERT_EQ(Load(WriteEffectSlide(recipe, {}), kPlacementStretch), S_OK);
    ASSERT_EQ(Show().Slides().size(), 2u);
    Frame(0.0);
    const Pixels before = PixelsOf(ProbeBackBuffer());
    Frame(1.0);

    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    EXPECT_FALSE(Water().Ripple().HasBuffers());
    EXPECT_FALSE(Water().NeedsComposition());
    Frame(1.1);
    EXPECT_TRUE(EdgesWithin(PixelsOf(ProbeBackBuffer()), before)) << "the plain picture";

    ASSERT_TRUE(ResetDevice(kWidth, kHeight)) << "a default-pool object outlived the losing step";
    scene_.manager->OnResetDevice();
    Show().RestoreDeviceResources();
    const WaterRipple& ripple = Water().Ripple();
    EXPECT_TRUE(ripple.HasBuffers());
    int moving = 0;
    for (const WaterCell& cell : ripple.Cells()) {
        EXPECT_EQ(cell.height, 0.0f);
        moving += cell.velocity != 0.0f;
    }
    EXPECT_EQ(moving, 9) << "one drop";
    Frame(1.2);
    EXPECT_FALSE(Water().IsComposing());
    EXPECT_EQ(UnmatchedWithinAPixel(PixelsOf(ProbeBackBuffer()), before, 8), 0) << "the first mode-1 frame after the reset";
}

}  // namespace
