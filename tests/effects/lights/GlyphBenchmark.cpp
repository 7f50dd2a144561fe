// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// at 1024 x 768, the frame time of a slide under the falling-glyph light (background
// mode 0, cell 16: 3185 quads rewritten and drawn each frame) against the same picture
// under a plain DS_2D_Light, in alternating blocks, medians; and the CPU time of one
// step and fill on the grid of 1920 x 1080 at cell 4 (130,351 quads, 12.5 MB of
// vertices). By hand:
//   scripts/wine-run build/bin/light_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*GlyphBenchmark*'
// (one command line).
#include "../EffectSceneFixture.h"

#include "effects/lights/MatrixCodeLight.h"
#include "slides/SlideBench.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr double kGlyphGoal = 2.0;  // about one more blended full-screen pass

using GlyphBenchmark = EffectSceneFixture;

D3DCOLOR BenchTexel(UINT x, UINT y) { return 0xFF000000u | ((x / 4) << 16) | ((y / 3) << 8) | ((x + y) / 8 % 256); }
D3DCOLOR StrokeTexel(UINT x, UINT y) { return (x / 8 + y / 8) % 3 ? 0 : 0xFFFFFFFFu; }

EffectSlideRecipe GlyphBenchSlide(UINT width, UINT height, unsigned cellSize)
{
    EffectSlideRecipe recipe{width, height, BenchTexel};
    recipe.embeddedEffects.clear();
    recipe.images.push_back({FileLinkKey{L"common_res.dll", 40}, {{64, 1024, StrokeTexel}}});
    recipe.makeLight = [cellSize](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_MatrixCodeLight>();
        light->imageLink = picture;
        light->cellSize.value = cellSize;
        light->speed.value = 60;
        light->rainMode.value = 0;
        light->glyphColour.value = 0x0040E040ul;
        light->brightColour.value = 0x00E0FFE0ul;
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
    return recipe;
}

TEST_F(GlyphBenchmark, DISABLED_GlyphLightAgainstAPlainLight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    std::vector<LoadedScene> scenes;
    EffectSlideRecipe plain{kBenchWidth, kBenchHeight, BenchTexel};
    plain.embeddedEffects.clear();
    for (const EffectSlideRecipe& recipe : {plain, GlyphBenchSlide(kBenchWidth, kBenchHeight, 16)}) {
        ASSERT_EQ(Load(WriteEffectSlide(recipe, {}), kPlacementFill), S_OK);
        scenes.push_back(std::move(scene_));
        scene_ = LoadedScene{};
    }
    auto& glyphs = dynamic_cast<DS_MatrixCodeLight&>(*scenes[1].show->Slides()[0]->GetLight());
    ASSERT_EQ(glyphs.Batch().QuadCount(), 3185u);

    std::vector<BenchFrame> columns;
    for (LoadedScene& scene : scenes) columns.push_back(PlayerFrame(device_.Get(), *scene.show));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), columns, kBlocks, kFramesPerBlock,
                                                  [&](size_t c) { g_docResManager = scenes[c].manager.get(); });
    EXPECT_GT(glyphs.Cursor().visible, 0) << "the rain falls";
    PrintBenchRow("glyph light 3185 quads", BenchKind::Frame, t[1], "plain slide", t[0].medianMs, kGlyphGoal);
    g_docResManager = nullptr;
    while (!scenes.empty()) scenes.pop_back();

    // One step and fill of the largest real grid, a block of frames at a time.
    ASSERT_EQ(Load(WriteEffectSlide(GlyphBenchSlide(1920, 1080, 4), {}), kPlacementStretch), S_OK);
    auto& large = dynamic_cast<DS_MatrixCodeLight&>(Light());
    ASSERT_EQ(large.Batch().QuadCount(), 130351u);
    PrintBenchRow("glyph step and fill 130351 quads", BenchKind::Step,
                  MeasureSteps([&](double t) { large.StepAndFill(t); }, kBlocks, kFramesPerBlock, 0.0), "-", 0);
}

// A benchmark, not a test (scripts/bench runs it): the falling-glyph light with a cell
// size of 1 on a 2048 x 1536 picture (the grid stops at its cell cap), its load and
// frames at the bench size, for the hostile section.
TEST_F(GlyphBenchmark, DISABLED_HostileBenchmarkGlyphGridAtItsCap)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const std::vector<uint8_t> bytes = WriteEffectSlide(GlyphBenchSlide(2048, 1536, 1), {});
    const BenchFrame frame = PlayerFrame(device_.Get(), [this]() -> DS_SlideShow_Light& { return Show(); });
    PrintHostileRow("hostile: glyph grid of cell 1 on 2048 x 1536",
                    MeasureHostile(device_.Get(), [&] { ASSERT_EQ(Load(bytes, kPlacementFill), S_OK); }, frame, 3, 10));
}

}  // namespace
