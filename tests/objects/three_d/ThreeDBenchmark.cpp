// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of the wall-clock slide with 500 falling leaves against
// the same slide with the leaves disabled, in alternating blocks, medians; and the CPU
// time of the leaves' update alone. Each leaf costs a world transform and two draws.
// By hand:
//   scripts/wine-run build/bin/three_d_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*ThreeDBenchmark*'
// (one command line).
#include "ThreeDSceneFixture.h"

#include "slides/SlideBench.h"

#include <cstdio>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 100;
constexpr unsigned int kLeaves = 500;

using ThreeDBenchmark = ThreeDSceneFixture;

TEST_F(ThreeDBenchmark, DISABLED_FiveHundredLeavesOverTheClockSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    EffectSlideRecipe recipe = Recipe();
    recipe.pictureWidth = 1024;
    recipe.pictureHeight = 768;
    auto leaves = Leaves(kLeaves);
    leaves->drift.speed.value = 50;
    leaves->drift.sway.value = 30;
    leaves->drift.swayChangeRate.value = 20;
    auto clock = std::make_unique<DS_ClockConstructor>();
    clock->clockRectangle.extra1.value = 512;
    clock->clockRectangle.extra2.value = 384;
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(leaves), std::move(clock))), kPlacementStretch), S_OK);
    DS_ABObj& array = Object(0);
    ASSERT_EQ(Array(0).Items().size(), kLeaves);

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    const ToggledTimes t =
        MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock, [&](bool on) { array.SetEnabled(on); });
    PrintBenchRow("500 leaves over the clock", BenchKind::Frame, t.on, "clock slide", t.off.medianMs);
    std::printf("three_d: %u leaves cost %.3f ms a frame, %.4f ms a draw (two draws a leaf)\n", kLeaves,
                t.on.medianMs - t.off.medianMs, (t.on.medianMs - t.off.medianMs) / (2.0 * kLeaves));

    PrintBenchRow("500 leaves update", BenchKind::Step,
                  MeasureSteps([&](double t) { array.Update(t); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

}  // namespace
