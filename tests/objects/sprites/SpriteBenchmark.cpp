// A benchmark, not a test (disabled; never part of a CTest run): the frame time at
// 1024 x 768 of a slide with 1000 test sprites (32 x 32, alpha-blended, spread over
// the picture and drifting) against the same slide with the sprite object disabled,
// in alternating blocks, medians; and the CPU time of the sprites' update and vertex
// fill alone. Run it with
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SpriteBenchmark*'
// (one command line).
#include "slides/BenchmarkTiming.h"

#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include <cstdio>
#include <functional>

namespace {

constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;
constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr unsigned int kSprites = 1000;

using SpriteBenchmark = SpriteSceneFixture;

TEST_F(SpriteBenchmark, DISABLED_ThousandSpritesAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey image = SpritePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects.clear();
    recipe.images = {SpritePicture(image, [](UINT, UINT) -> D3DCOLOR { return 0x80FFC080; }, 32, 32)};
    auto sprites = std::make_unique<TestSpriteController>();
    sprites->firstImage.SetKey(image);
    sprites->spriteCount.value = kSprites;
    sprites->spriteSize.value = 32;
    sprites->drift = 10.0f;
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(sprites))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);
    ASSERT_EQ(Sprites(0).size(), kSprites);
    // Rows of 40 over the picture: sprite i at (8 + 16 (i mod 40), 8 + 16 (i / 40)).
    for (size_t i = 0; i < Sprites(0).size(); ++i)
        Sprites(0)[i]->position = {8.0f + 16.0f * float(i % 40), 8.0f + 16.0f * float(i / 40), 0.0f};

    const auto frame = [this, &object](bool enabled) {
        return [this, &object, enabled](int i) {
            object.SetEnabled(enabled);
            Show().Update(i / 60.0);
            device_->BeginScene();
            Show().Render(false);
            device_->EndScene();
        };
    };
    const std::vector<std::function<void(int)>> columns = {frame(false), frame(true)};
    const std::vector<double> m = AlternatingMedians(device_.Get(), columns, kBlocks, kFramesPerBlock);

    // The update and fill alone: mean milliseconds per call over a block, median of blocks.
    std::vector<double> cpu;
    double t = 1000.0;
    for (int b = 0; b < kBlocks; ++b) {
        const double start = NowMs();
        for (int i = 0; i < kFramesPerBlock; ++i) object.Update(t += 1.0 / 60.0);
        cpu.push_back((NowMs() - start) / kFramesPerBlock);
    }
    std::printf("sprite benchmark %ux%u, %u sprites 32x32 alpha: plain median_ms=%.3f sprites median_ms=%.3f "
                "ratio=%.3f update_fill_cpu_ms=%.3f\n",
                kBenchWidth, kBenchHeight, kSprites, m[0], m[1], m[1] / m[0], Median(cpu));
}

}  // namespace
