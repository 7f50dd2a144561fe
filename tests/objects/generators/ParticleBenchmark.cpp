// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of a slide with a textured test generator of about
// 6,000 live particles (100 wandering sources, 60 trails per second each living 1 s,
// 16-pixel dots, blend mode 0 through the mask) against the same slide with the
// generator disabled, in alternating blocks, medians; and the CPU time and heap
// allocations of its update alone. Likewise a painted night: 5,000 twinkling stars and
// an aurora of 40 strips screened through the mask, against the slide without them.
// By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*ParticleBenchmark*'
// (one command line).
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "objects/generators/AirBrushes.h"

#include "slides/SlideBench.h"

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr int kSources = 100;

using ParticleBenchmark = ParticleSceneFixture;

TEST_F(ParticleBenchmark, DISABLED_FiveThousandMaskedParticlesAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey dot = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects = {kParticleMaskLink};
    recipe.images = {ParticlePicture(dot, DotTexel)};
    auto generator = std::make_unique<TestTexGenerator>();
    generator->textures.emplace_back(DS_FileLink3(dot));
    generator->effectLink = ContentEffectLink(kParticleMaskLink);
    generator->quadSide = 16.0f;
    generator->life.value = 1;
    generator->trailRate.value = 99;  // a trail every frame at 60 frames a second
    generator->speed.value = 20;
    generator->trailSwitch.value = 1;
    // Rows of 10 over the picture.
    for (int i = 0; i < kSources; ++i)
        generator->sources.emplace_back(112.0f + 80.0f * float(i % 10), 64.0f + 64.0f * float(i / 10), 0.0f);
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(generator))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);
    // Sources wander over the picture (speed factor 1, a new course every 0.5 to 1.5 s).
    BrownianOwner wander;
    wander.region.corners[0].value = D3DXVECTOR3(64, 64, 0);
    wander.region.corners[3].value = D3DXVECTOR3(960, 704, 0);
    wander.speedFactor.SetValue(1, nullptr);
    wander.retargetPeriod.SetValue(1, nullptr);
    wander.steeringTime.SetScale(0.01f, 0.0f);
    wander.steeringTime.SetValue(20, nullptr);
    for (ParticleRecord& source : Generator<TestTexGenerator>(0).sources)
        source.AddProcess(std::make_unique<PBrownian>(wander));

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    for (int i = 0; i < 120; ++i) frame(i);  // trails fill up to their steady count
    const size_t live = Generator<TestTexGenerator>(0).sources.size() + Generator<TestTexGenerator>(0).trails.size();
    EXPECT_GT(live, 4500u);
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock,
                                          [&](bool on) { object.SetEnabled(on); }, 120);
    PrintBenchRow("5000 particles masked", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    // The update goes on from the last frame's clock after the pools' warm-up (trails
    // born together die together).
    const double lastFrame = (t.nextFrame - 1) / 60.0;
    PrintBenchRow("5000 particles update", BenchKind::Step,
                  MeasureSteps([&](double t) { object.Update(t); }, kBlocks, kFramesPerBlock, lastFrame,
                               kParticleWarmUpSteps),
                  "-", 0);
}

TEST_F(ParticleBenchmark, DISABLED_FiveThousandTwinklingStarsAndAnAuroraAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey dot = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects = {kParticleMaskLink};
    recipe.images = {ParticlePicture(dot, DotTexel)};
    auto stars = std::make_unique<DS_TwinklingStars>();
    stars->textures.emplace_back(DS_FileLink3(dot));
    stars->pointSize.value = 12;
    for (int i = 0; i < 5000; ++i)
        stars->points.emplace_back(8.0f + 10.0f * float(i % 100), 8.0f + 10.0f * float(i / 100), 0.0f);
    auto aurora = BenchAurora(dot);
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(aurora), std::move(stars))), kPlacementStretch), S_OK);
    DS_ABObj& aurora0 = Object(0);
    DS_ABObj& stars1 = Object(1);
    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    for (int i = 0; i < 30; ++i) frame(i);
    const ToggledTimes t = MeasureToggled(
        device_.Get(), frame, kBlocks, kFramesPerBlock,
        [&](bool on) {
            aurora0.SetEnabled(on);
            stars1.SetEnabled(on);
        },
        30);
    PrintBenchRow("night: 5000 stars, aurora", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    stars1.Update(1000.0);
    PrintBenchRow("5000 twinkling stars update", BenchKind::Step,
                  MeasureSteps([&](double t) { stars1.Update(t); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

}  // namespace
