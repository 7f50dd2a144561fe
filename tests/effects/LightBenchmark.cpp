// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// one device at 1024 x 768, alternating blocks, medians. The same 1024 x 768 picture
// under a plain DS_2D_Light, under the underwater light (a composition and one
// full-screen pass) and under the lake light (the band, bump-mapped, and two tint
// quads). By hand:
//   scripts/wine-run build/bin/effects_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*LightBenchmark*'
// (one command line).
#include "EffectSceneFixture.h"

#include "effects/lights/LakeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "slides/SlideBench.h"
#include "support/BumpTextures.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr double kUnderwaterGoal = 2.2, kLakeGoal = 1.8;  // a composition and one pass; a band and two quads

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

}  // namespace
