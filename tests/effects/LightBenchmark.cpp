// Benchmarks, not tests (disabled; never part of a CTest run; scripts/bench runs them):
// one device at 1024 x 768, alternating blocks, medians. The same 1024 x 768 picture
// under a plain DS_2D_Light, under the underwater light (a composition and one
// full-screen pass) and under the lake light (the band, bump-mapped, and two tint
// quads); and under the flame light with its flags switched column by column, and with
// a fire object in either mode against the same slide without it; the water-ring light
// in mode 0 under a light effect against its twin on a plain light, with the share of
// the ripple's frame step (its simulation and vertex fill) at the slide's grid and near
// the cell cap; and the scrolling glass ball of the demo's second ball slide (16:9
// background, overlays and stand). By hand:
//   scripts/wine-run build/bin/light_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*LightBenchmark*'
// (one command line).
#include "EffectSceneFixture.h"

#include "effects/fullscreen/FireEffect.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/lights/FlameLight.h"
#include "effects/lights/GlassBallLight.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "effects/lights/WaterRingLight.h"
#include "slides/SlideBench.h"
#include "support/BumpTextures.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr double kUnderwaterGoal = 2.2, kLakeGoal = 1.8;  // a composition and one pass; a band and two quads
constexpr double kFlameGoal = 3.0;                        // a band, a composition and the shimmer
constexpr double kWaterRingGoal = 2.0;                    // the strip instead of the picture quad
constexpr double kGlassBallGoal = 5.0;  // about five full-screen passes: scroll, background, ball, overlays, mask

using LightBenchmark = EffectSceneFixture;

// Soft diagonal colour bands: a picture with detail everywhere.
D3DCOLOR BenchTexel(UINT x, UINT y)
{
    return 0xFF000000u | ((x * 255 / kBenchWidth) << 16) | (((x + y) / 4 % 256) << 8) | (y * 255 / kBenchHeight);
}

TEST_F(LightBenchmark, DISABLED_UnderwaterAndLakeAgainstAPlainLight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    // A ripple map for the lake, stored with its document.
    const ComHolder<IDirect3DTexture9> ripples = MakeBumpTexture(device_.Get(), 256, [](UINT x, UINT y) {
        return std::pair{uint8_t(int8_t(100 * std::sin(x * 0.0736))), uint8_t(int8_t(100 * std::cos(y * 0.0982)))};
    });
    ASSERT_TRUE(ripples);

    const LightFactory lights[] = {
        PictureLight<DS_2D_Light>(),
        PictureLight<FakeUndervater>(),
        [&](const DS_ImageFileLink& picture) {
            auto lake = std::make_unique<FakeLake2D>();
            lake->imageLink = picture;
            lake->SetBumpTexture(ripples.Get());
            return std::unique_ptr<DS_2D_Light>(std::move(lake));
        },
    };
    // One loaded show per light, each played by its own column.
    std::vector<LoadedScene> scenes;
    for (const LightFactory& light : lights) {
        EffectSlideRecipe recipe{kBenchWidth, kBenchHeight, BenchTexel};
        recipe.makeLight = light;
        ASSERT_EQ(Load(WriteEffectSlide(recipe, {}), kPlacementFill), S_OK);
        scenes.push_back(std::move(scene_));
        scene_ = LoadedScene{};
    }
    auto& underwaterLight = dynamic_cast<FakeUndervater&>(*scenes[1].show->Slides()[0]->GetLight());
    ASSERT_TRUE(underwaterLight.effect.Effect()) << "the document embeds effect 88";

    std::vector<BenchFrame> columns;
    for (LoadedScene& scene : scenes) columns.push_back(PlayerFrame(device_.Get(), *scene.show));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), columns, kBlocks, kFramesPerBlock,
                                                  [&](size_t c) { g_docResManager = scenes[c].manager.get(); });
    EXPECT_TRUE(underwaterLight.NeedsComposition()) << "the slide started: its pair exists";
    PrintBenchRow("underwater light", BenchKind::Frame, t[1], "plain slide", t[0].medianMs, kUnderwaterGoal);
    PrintBenchRow("lake light", BenchKind::Frame, t[2], "plain slide", t[0].medianMs, kLakeGoal);
    // The shows go before the fixture's device, the last loaded first.
    g_docResManager = nullptr;
    while (!scenes.empty()) scenes.pop_back();
}

// The fire's and the shimmer's images under their module links: soft noise, tongues
// fading upwards, a bump map around its zero level.
std::vector<EmbeddedImage> FireBenchImages()
{
    const TexelFunction noise = [](UINT x, UINT y) { return 0xFF000000u | ((x * 7 + y * 13) % 256) * 0x010101u; };
    const TexelFunction tongues = [](UINT, UINT y) { return (y * 255 / 256) << 24 | 0xFFFFFFu; };
    const TexelFunction bump = [](UINT x, UINT y) { return 0xFF000080u | (96 + x % 64) << 16 | (96 + y % 64) << 8; };
    std::vector<EmbeddedImage> images;
    for (const auto& [id, texel] : {std::pair{7, tongues}, std::pair{93, tongues}, std::pair{8, noise}, std::pair{62, bump}})
        images.push_back({FileLinkKey{L"common_res.dll", id}, {{256, 256, texel}}});
    return images;
}

TEST_F(LightBenchmark, DISABLED_FlameLightAndFireAgainstAPlainLight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    // The plain slide, the flame light's slide and a plain slide with a fire object over
    // its lower 40 per cent.
    const auto recipe = [](LightFactory light) {
        EffectSlideRecipe r{kBenchWidth, kBenchHeight, BenchTexel};
        r.makeLight = std::move(light);
        r.images = FireBenchImages();
        return r;
    };
    std::vector<LoadedScene> scenes;
    const auto load = [&](const EffectSlideRecipe& r, ObjectList objects) {
        ASSERT_EQ(Load(WriteEffectSlide(r, std::move(objects)), kPlacementFill), S_OK);
        scenes.push_back(std::move(scene_));
        scene_ = LoadedScene{};
    };
    load(recipe(PictureLight<DS_2D_Light>()), {});
    load(recipe(PictureLight<DS_FlameLight>()), {});
    load(recipe(PictureLight<DS_2D_Light>()), List(MakeEffect<DS_FireFX>([](auto& f) {
             f.quad.SetCentred(D3DXVECTOR3(kBenchWidth / 2.0f, kBenchHeight * 0.8f, 0), kBenchWidth, kBenchHeight * 0.4f);
         })));
    ASSERT_EQ(scenes.size(), 3u);
    auto& flame = dynamic_cast<DS_FlameLight&>(*scenes[1].show->Slides()[0]->GetLight());
    ASSERT_TRUE(flame.fire.Effect() && flame.distortion.Effect()) << "the document embeds effects 92 and 63";
    DS_ABObj& fireObject = *scenes[2].show->Slides()[0]->Objects().at(0);
    DS_FX_Constructor& fire = dynamic_cast<DS_BrushObj&>(fireObject).Effect();
    ASSERT_TRUE(fire.Effect()) << "the document embeds effect 92";

    // Each column: its scene, and the flags or the object's state it plays with.
    struct Column {
        size_t scene;
        std::function<void()> set;
    };
    const auto flags = [&](int fireFlag, int distortionFlag) {
        return [&, fireFlag, distortionFlag] {
            flame.fireFlag.value = fireFlag;
            flame.distortionFlag.value = distortionFlag;
        };
    };
    const auto fireIn = [&](bool enabled, int mode) {
        return [&, enabled, mode] {
            fireObject.SetEnabled(enabled);
            fire.mode.value = mode;
        };
    };
    const Column columns[] = {{0, [] {}},          {1, flags(0, 0)},         {1, flags(1, 0)}, {1, flags(1, 1)},
                              {2, fireIn(false, 0)}, {2, fireIn(true, 0)}, {2, fireIn(true, 1)}};
    // Columns of one scene play it on its one clock.
    std::vector<int> clocks(scenes.size(), 0);
    std::vector<BenchFrame> frames;
    for (const Column& c : columns) {
        BenchFrame play = PlayerFrame(device_.Get(), *scenes[c.scene].show);
        frames.push_back([play, set = c.set, &clock = clocks[c.scene]](int) {
            set();
            play(clock++);
        });
    }
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), frames, kBlocks, kFramesPerBlock, [&](size_t c) {
        g_docResManager = scenes[columns[c].scene].manager.get();
    });
    EXPECT_TRUE(flame.NeedsComposition()) << "the slide started: its pair exists";
    PrintBenchRow("flame light, both flags 0", BenchKind::Frame, t[1], "plain slide", t[0].medianMs);
    PrintBenchRow("flame light, fire", BenchKind::Frame, t[2], "plain slide", t[0].medianMs);
    PrintBenchRow("flame light, fire and shimmer", BenchKind::Frame, t[3], "plain slide", t[0].medianMs, kFlameGoal);
    PrintBenchRow("fire object mode 0", BenchKind::Frame, t[5], "slide without it", t[4].medianMs);
    PrintBenchRow("fire object mode 1", BenchKind::Frame, t[6], "slide without it", t[4].medianMs);
    g_docResManager = nullptr;
    while (!scenes.empty()) scenes.pop_back();
}

// The demo's rain on the lake: a light effect over the picture, the picture on water
// (mode 0) against the same slide on a plain light. Then the ripple's frame step alone:
// a 128 x 96 grid (the slide's) and 84 x 768 (near the cell cap), into live buffers.
TEST_F(LightBenchmark, DISABLED_WaterRingAgainstAPlainLight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    std::vector<LoadedScene> scenes;
    for (const LightFactory& light : {PictureLight<DS_2D_Light>(), PictureLight<DS_WaterRingLight>()}) {
        EffectSlideRecipe recipe{kBenchWidth, kBenchHeight, BenchTexel};
        recipe.makeLight = light;
        ASSERT_EQ(Load(WriteEffectSlide(recipe, List(MakeEffect<DS_LightFX>())), kPlacementFill), S_OK);
        scenes.push_back(std::move(scene_));
        scene_ = LoadedScene{};
    }
    auto& water = dynamic_cast<DS_WaterRingLight&>(*scenes[1].show->Slides()[0]->GetLight());
    std::vector<BenchFrame> columns;
    for (LoadedScene& scene : scenes) columns.push_back(PlayerFrame(device_.Get(), *scene.show));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), columns, kBlocks, kFramesPerBlock,
                                                  [&](size_t c) { g_docResManager = scenes[c].manager.get(); });
    EXPECT_TRUE(water.Ripple().CanDraw()) << "the water was drawn";
    EXPECT_EQ(water.Ripple().CellCount(), 128u * 96u);
    PrintBenchRow("water rings mode 0 + light", BenchKind::Frame, t[1], "plain slide + light", t[0].medianMs,
                  kWaterRingGoal);

    const struct {
        const char* name;
        float width, rowFactor, columnFactor;
    } grids[] = {{"ripple step 128 x 96", 40.0f, 1.0f, 1.0f}, {"ripple step 84 x 768", 30.0f, 2.0f, 3.0f}};
    for (const auto& grid : grids) {
        WaterRipple ripple;
        ripple.SetSize(grid.width, 30.0f, grid.rowFactor, grid.columnFactor);
        ASSERT_TRUE(ripple.CreateBuffers(device_.Get()));
        ripple.AddDrop();
        const CaseTimes step = MeasureSteps([&](double) { ripple.Update(device_.Get(), water.Eye()); }, kBlocks,
                                            kFramesPerBlock, 0.0);
        PrintBenchRow(grid.name, BenchKind::Step, step, "water rings mode 0 + light", t[1].medianMs);
    }
    g_docResManager = nullptr;
    while (!scenes.empty()) scenes.pop_back();
}

// The scrolling glass ball of the demo's second ball slide against a plain light.
TEST_F(LightBenchmark, DISABLED_GlassBallAgainstAPlainLight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey background{L"C:\\bench\\background.png", 1767225600};
    const LightFactory lights[] = {
        PictureLight<DS_2D_Light>(),
        [&](const DS_ImageFileLink& picture) {
            auto ball = std::make_unique<DS_GlassBallLight>();
            ball->imageLink = picture;
            ball->backgroundImage = ImageLink(background);
            ball->backgroundMode.value = 1;
            ball->motionMode.value = 1;
            ball->size.value = 80;
            ball->refraction.value = 50;
            ball->ballPosition.value = {50, 0};
            ball->standFlag.value = 1;
            return std::unique_ptr<DS_2D_Light>(std::move(ball));
        },
    };
    const TexelFunction glass = [](UINT x, UINT y) { return ((x + y) % 256) << 24 | 0xFFFFFFu; };
    std::vector<LoadedScene> scenes;
    for (const LightFactory& light : lights) {
        EffectSlideRecipe recipe{kBenchWidth, kBenchHeight, BenchTexel};
        recipe.makeLight = light;
        recipe.embeddedEffects.clear();
        recipe.images.push_back({background, {{1280, 720, BenchTexel}}});
        for (int32_t id : {58, 59, 60}) recipe.images.push_back({FileLinkKey{L"common_res.dll", id}, {{512, 512, glass}}});
        ASSERT_EQ(Load(WriteEffectSlide(recipe, {}), kPlacementFill), S_OK);
        scenes.push_back(std::move(scene_));
        scene_ = LoadedScene{};
    }
    auto& ball = dynamic_cast<DS_GlassBallLight&>(*scenes[1].show->Slides()[0]->GetLight());
    std::vector<BenchFrame> columns;
    for (LoadedScene& scene : scenes) columns.push_back(PlayerFrame(device_.Get(), *scene.show));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), columns, kBlocks, kFramesPerBlock,
                                                  [&](size_t c) { g_docResManager = scenes[c].manager.get(); });
    EXPECT_TRUE(ball.NeedsComposition()) << "the slide started: its pair exists";
    EXPECT_TRUE(ball.OverlayTexture(2)) << "the document carries the stand";
    PrintBenchRow("glass-ball light, scrolling", BenchKind::Frame, t[1], "plain slide", t[0].medianMs, kGlassBallGoal);
    g_docResManager = nullptr;
    while (!scenes.empty()) scenes.pop_back();
}

}  // namespace
