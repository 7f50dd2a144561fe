// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of the demo's storm slide (a branched lightning bolt of
// seed 7, detail 6, 3 branches, 8 sub-branches, 16 twigs, always visible, through the
// two-batch glow mask) against the same slide with the bolt disabled, in alternating
// blocks, medians; and the CPU time and heap allocations of the bolt's update alone
// (the whole tree written into both batches). By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*GeneratorBenchmark*'
// (one command line).
// Likewise the night: a dark sky with 60 twinkling stars and an aurora screened through
// the particle mask, with and without falling stars glowing over its upper half (about
// 50 stars and 4,800 trail particles live, all through the two-batch glow mask); and the
// CPU time of their update (stepping, trails, spawning and the quads) and of the quad
// fill alone.
#include "ParticleSceneFixture.h"

#include "objects/generators/AirBrushes.h"
#include "objects/generators/FallingStars.h"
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
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock,
                                          [&](bool on) { object.SetEnabled(on); }, 60);
    PrintBenchRow("storm lightning", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    object.Update(1000.0);
    PrintBenchRow("lightning update", BenchKind::Step,
                  MeasureSteps([&](double time) { object.Update(time); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

D3DCOLOR NightTexel(UINT, UINT y)
{
    const auto b = static_cast<D3DCOLOR>(14 + 38 * y / 768);
    return 0xFF000000u | (b / 3) << 16 | (b / 2) << 8 | b;
}

TEST_F(GeneratorBenchmark, DISABLED_FallingStarsOverTheNightAgainstThePlainNight)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey dot = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768, NightTexel);
    recipe.embeddedEffects = {kParticleMaskLink, kGlowLink};
    recipe.images = {ParticlePicture(dot, DotTexel)};
    auto shooting = std::make_unique<DS_FallingStars>();
    for (int i = 0; i < 4; ++i) shooting->textures.emplace_back(DS_FileLink3(dot));
    shooting->effectLink = ContentEffectLink(kGlowLink);
    shooting->colour2.colour.value = 0x00FFD0A0;
    shooting->region.SetCentred(D3DXVECTOR3(512, 192, 0), 1024, 384);
    shooting->starRate.SetValue(1250, nullptr);  // 25 a second
    shooting->starSpeed.SetValue(20, nullptr);
    shooting->direction.SetValue(325, nullptr);
    shooting->starSize.value = 24;
    shooting->haloFactor.SetValue(75, nullptr);
    shooting->fadeInTime.SetValue(30, nullptr);
    shooting->holdTime.SetValue(140, nullptr);
    shooting->fadeOutTime.SetValue(80, nullptr);
    shooting->trailSwitch.value = 1;
    shooting->trailRate.SetValue(50, nullptr);  // a trail particle every frame at 60 frames a second
    shooting->trailSize.SetValue(40, nullptr);
    shooting->life.SetValue(160, nullptr);
    shooting->speed.SetValue(8, nullptr);
    auto stars = std::make_unique<DS_TwinklingStars>();
    stars->textures.emplace_back(DS_FileLink3(dot));
    stars->pointSize.value = 20;
    for (int k = 0; k < 60; ++k) stars->points.emplace_back(16.0f + 16.5f * float(k), 12.0f + 8.5f * float(k), 0.0f);
    auto aurora = BenchAurora(dot);
    ObjectList objects;
    objects.push_back(std::move(shooting));
    objects.push_back(std::move(aurora));
    objects.push_back(std::move(stars));
    ASSERT_EQ(Load(WriteEffectSlide(recipe, std::move(objects)), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);
    auto& g = Generator<DS_FallingStars>(0);

    // Stars and trails fill up to their steady count; the pools grow to the flow's
    // peaks over the first lifetimes (updates alone: drawing adds nothing to them).
    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    constexpr int kWarmUpFrames = 1200;
    for (int i = 0; i < kWarmUpFrames - 60; ++i) Show().Update(i / 60.0);
    for (int i = kWarmUpFrames - 60; i < kWarmUpFrames; ++i) frame(i);
    const size_t live = g.sources.size() + g.trails.size();
    EXPECT_GT(live, 4000u);
    EXPECT_LT(live, 6500u);
    EXPECT_TRUE(g.MaskDrawn()) << "the glow mask runs";
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock,
                                          [&](bool on) { object.SetEnabled(on); }, kWarmUpFrames);
    PrintBenchRow("night with falling stars", BenchKind::Frame, t.on, "plain night", t.off.medianMs);

    // From the last frame's clock (a jump would be a burst); the star and trail pools
    // grow to their peaks first.
    const double lastFrame = (t.nextFrame - 1) / 60.0;
    auto& particles = Particles(0);
    PrintBenchRow("falling stars update", BenchKind::Step,
                  MeasureSteps([&](double time) { object.Update(time); }, kBlocks, kFramesPerBlock, lastFrame,
                               kParticleWarmUpSteps),
                  "-", 0);
    PrintBenchRow("falling stars quad fill", BenchKind::Step,
                  MeasureSteps([&](double) { g.WriteStarQuads(particles); }, kBlocks, kFramesPerBlock, lastFrame), "-",
                  0);
}

}  // namespace
