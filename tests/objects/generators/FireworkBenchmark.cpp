// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at 1024 x 768 of a slide holding the demo's real-size firework (the
// celebration slide's burst: 300 sparks once a cycle, trails at the rate value 50
// living 1 s; at 60 frames a second the trail counter gives one trail a frame, so up
// to about 18,600 quads a batch, in two buffer chunks, through the two-batch glow
// mask) against the same slide with the firework disabled, in alternating blocks,
// medians; and the CPU time of
// the firework's slide step alone (time line, sparks, trails and both batches written)
// over its cycles. By hand:
//   scripts/wine-run build/bin/generators_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*FireworkBenchmark*'
// (one command line).
#include "ParticleSceneFixture.h"

#include "scene-builder/DemoFireworks.h"
#include "slides/SlideBench.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;

using FireworkBenchmark = ParticleSceneFixture;

// The celebration slide's burst with the test dot and the glow effect.
std::unique_ptr<DS_FireworkSimple> CelebrationBurst(const FileLinkKey& dot)
{
    auto burst = std::make_unique<DS_FireworkSimple>();
    burst->textures.emplace_back(DS_FileLink3(dot));
    burst->effectLink = ContentEffectLink(kGlowLink);
    SetCelebrationBurst(*burst);
    return burst;
}

TEST_F(FireworkBenchmark, DISABLED_CelebrationBurstAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey dot = ParticlePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects = {kGlowLink};
    recipe.images = {ParticlePicture(dot, DotTexel)};
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(CelebrationBurst(dot))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    size_t most = 0;
    for (int i = 0; i < 240; ++i) {
        frame(i);
        const DS_FireworkSimple& g = Generator<DS_FireworkSimple>(0);
        most = std::max(most, g.sources.size() + g.trails.size());
    }
    EXPECT_TRUE(Generator<DS_FireworkSimple>(0).MaskDrawn()) << "the glow mask runs";
    EXPECT_GT(most, size_t{kMaxQuadsPerBuffer}) << "a real-size burst: two buffer chunks";
    std::printf("firework: at most %zu quads a batch in 4 s\n", most);
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock,
                                          [&](bool on) { object.SetEnabled(on); }, 240);
    PrintBenchRow("celebration firework", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    object.SetEnabled(true);
    PrintBenchRow("firework step", BenchKind::Step,
                  MeasureSteps([&](double time) { StepObjectTime(object, time); }, kBlocks, kFramesPerBlock, 1000.0),
                  "-", 0);
}

}  // namespace
