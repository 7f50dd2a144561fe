// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of the demo's storm slide (a branched lightning bolt of
// seed 7, detail 6, 3 branches, 8 sub-branches, 16 twigs, always visible, through the
// two-batch glow mask) against the same slide with the bolt disabled, in alternating
// blocks, medians; and the CPU time and heap allocations of the bolt's update alone
// (the whole tree written into both batches). By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*GeneratorBenchmark*'
// (one command line).
#include "ParticleSceneFixture.h"

#include "objects/generators/Lightning.h"
#include "slides/SlideBench.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;

using GeneratorBenchmark = ParticleSceneFixture;

D3DCOLOR StripTexel(UINT, UINT y)
{
    const float d = std::fabs(static_cast<float>(y) + 0.5f - 32.0f) / 32.0f;
    return (static_cast<D3DCOLOR>((1.0f - d) * 255.0f) << 24) | 0x00FFFFFFu;
}

TEST_F(GeneratorBenchmark, DISABLED_StormLightningAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey strip = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects = {kGlowLink};
    recipe.images = {ParticlePicture(strip, StripTexel)};
    auto bolt = std::make_unique<DS_LightningGN>();
    bolt->textures.emplace_back(DS_FileLink3(strip));
    bolt->effectLink = ContentEffectLink(kGlowLink);
    bolt->colour2.colour.value = 0x00FFB070;
    bolt->start.value = D3DXVECTOR3(430, 60, 0);
    bolt->end.value = D3DXVECTOR3(560, 680, 0);
    bolt->coreWidth.value = 6;
    bolt->glowWidth.value = 48;
    bolt->detail.value = 6;
    bolt->jaggedness.SetValue(40, nullptr);
    bolt->seed.value = 7;
    bolt->branchLength.SetValue(45, nullptr);
    bolt->branchAngle.SetValue(30, nullptr);
    bolt->taper.SetValue(70, nullptr);
    bolt->branches.value = 3;
    bolt->subBranches.value = 8;
    bolt->twigs.value = 16;
    bolt->flicker.SetValue(40, nullptr);
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(bolt))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    for (int i = 0; i < 60; ++i) frame(i);
    EXPECT_TRUE(Generator<DS_LightningGN>(0).MaskDrawn()) << "the glow mask runs";
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), {frame, frame}, kBlocks, kFramesPerBlock,
                                                  [&](size_t c) { object.SetEnabled(c == 1); });
    PrintBenchRow("storm lightning", BenchKind::Frame, t[1], "plain slide", t[0].medianMs);

    object.Update(1000.0);
    PrintBenchRow("lightning update", BenchKind::Step,
                  MeasureSteps([&](double time) { object.Update(time); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

}  // namespace
