// Benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame of a one-slide Fill document against the bare draw of the same picture as
// one full-screen textured quad, side by side on one device at 1024 x 768. By hand:
//   scripts/wine-run build/bin/slides_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SlideBenchmark*'
#include "slides/SlideBench.h"
#include "slides/SlideTestSupport.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr double kPlainSlideGoal = 1.15;

using SlideBenchmark = SlideFixture;

TEST_F(SlideBenchmark, DISABLED_OneSlideFillAgainstABareQuad)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    SlideRecipe recipe;
    recipe.display = 1e6f;  // one slide: never switches anyway
    ASSERT_EQ(Load(WriteDocument({recipe}), kPlacementFill), S_OK);

    TexturedQuad bare;
    IDirect3DTexture9* picture = Show().Slides()[0]->GetLight()->Picture().texture.Get();
    const std::vector<CaseTimes> t = MeasureCases(
        device_.Get(), {PlayerFrame(device_.Get(), Show()), BareQuadFrame(device_.Get(), picture, bare)}, kBlocks,
        kFramesPerBlock);
    PrintBenchRow("bare full-screen quad", BenchKind::Frame, t[1], "bare full-screen quad", t[1].medianMs);
    PrintBenchRow("plain slide (Fill)", BenchKind::Frame, t[0], "bare full-screen quad", t[1].medianMs,
                  kPlainSlideGoal);
}

}  // namespace
