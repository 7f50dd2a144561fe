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

#include "DemoMeshes.h"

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

// A grid of side x side vertices over 100 x 100 in z = 0: 2 (side - 1)^2 triangles.
DemoMesh GridMesh(int side)
{
    DemoMesh mesh;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float u = float(i) / float(side - 1), v = float(j) / float(side - 1);
            mesh.vertices.push_back({100.0f * u - 50.0f, 50.0f - 100.0f * v, 0.0f, u, v});
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const auto at = [side](int x, int y) { return static_cast<uint16_t>(y * side + x); };
            for (uint16_t k : {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)})
                mesh.indices.push_back(k);
        }
    return mesh;
}

// A benchmark, not a test (scripts/bench runs it): a 3D-in-2D array at its item cap
// (a stored count of 0xFFFFFFFF) of a 32,258-triangle mesh, its load and frames at the
// bench size, for the hostile section.
TEST_F(ThreeDBenchmark, DISABLED_HostileBenchmarkHeavyLeaves)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    EffectSlideRecipe recipe = Recipe();
    recipe.pictureWidth = 1024;
    recipe.pictureHeight = 768;
    auto leaves = Leaves(4294967295u);
    const std::string x = MeshToX(GridMesh(128));
    leaves->meshRecord.SetData(reinterpret_cast<const uint8_t*>(x.data()), static_cast<uint32_t>(x.size()));
    const std::vector<uint8_t> bytes = WriteEffectSlide(recipe, List(std::move(leaves)));
    const BenchFrame frame = PlayerFrame(device_.Get(), [this]() -> DS_SlideShow_Light& { return Show(); });
    PrintHostileRow("hostile: 3D array of 4096 32k-triangle items",
                    MeasureHostile(device_.Get(), [&] { ASSERT_EQ(Load(bytes, kPlacementStretch), S_OK); }, frame, 3, 10));
}

}  // namespace
