// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of a slide with dense smoke (40 puffs a second, each
// living 5 s: about 200 puffs of 128 pixels, pre-warmed) against the same slide with
// the smoke disabled, in alternating blocks, medians; and the CPU time of one smoke
// update. By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SmokeBenchmark*'
// (one command line).
#include "ParticleSceneFixture.h"

#include "objects/generators/Smoke.h"
#include "slides/SlideBench.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;

using SmokeBenchmark = ParticleSceneFixture;

TEST_F(SmokeBenchmark, DISABLED_TwoHundredPuffsAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey dot = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects.clear();
    recipe.images = {ParticlePicture(dot, DotTexel)};
    auto smoke = std::make_unique<DS_Smoke>();
    smoke->textures.emplace_back(DS_FileLink3(dot));
    smoke->wind.SetValue(60, nullptr);
    smoke->originsPerSecond.value = 40;
    smoke->originLife.SetValue(125, nullptr);  // 5 s
    smoke->spriteSize.value = 128;
    smoke->direction.value = 90;
    smoke->position.value = D3DXVECTOR3(512, 740, 0);
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(smoke))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    for (int i = 0; i < 60; ++i) frame(i);
    const size_t puffs = Generator<DS_Smoke>(0).origins.size();
    EXPECT_GT(puffs, 180u);
    EXPECT_LT(puffs, 220u);
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock,
                                          [&](bool on) { object.SetEnabled(on); }, 60);
    PrintBenchRow("smoke 200 puffs", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    object.Update(1000.0);
    PrintBenchRow("smoke update", BenchKind::Step,
                  MeasureSteps([&](double t) { object.Update(t); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

}  // namespace
