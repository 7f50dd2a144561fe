// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the frame time at
// 1024 x 768 of a slide with 1000 test sprites (32 x 32, alpha-blended, spread over
// the picture and drifting) against the same slide with the sprite object disabled,
// in alternating blocks, medians; and the CPU time of the sprites' update and vertex
// fill alone. By hand:
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*SpriteBenchmark*'
// (one command line).
#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include "slides/SlideBench.h"

namespace {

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

    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    const ToggledTimes t =
        MeasureToggled(device_.Get(), frame, kBlocks, kFramesPerBlock, [&](bool on) { object.SetEnabled(on); });
    PrintBenchRow("1000 sprites 32x32 alpha", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);

    // The update and fill alone, a block of frames at a time.
    PrintBenchRow("1000 sprites update and fill", BenchKind::Step,
                  MeasureSteps([&](double t) { object.Update(t); }, kBlocks, kFramesPerBlock, 1000.0), "-", 0);
}

// A benchmark, not a test (scripts/bench runs it): sprite objects whose stored count
// is 0xFFFFFFFF (262,144 sprites each), one and four on a slide (four want more than
// the show's budget), their load and frames at the bench size, for the hostile section.
TEST_F(SpriteBenchmark, DISABLED_HostileBenchmarkSaturatedSprites)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey image = SpritePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects.clear();
    recipe.images = {SpritePicture(image, [](UINT, UINT) -> D3DCOLOR { return 0x80FFC080; }, 32, 32)};
    const BenchFrame frame = PlayerFrame(device_.Get(), [this]() -> DS_SlideShow_Light& { return Show(); });
    for (int objects : {1, 4}) {
        ObjectList list;
        for (int i = 0; i < objects; ++i) {
            auto sprites = std::make_unique<TestSpriteController>();
            sprites->firstImage.SetKey(image);
            sprites->spriteCount.value = 4294967295u;
            sprites->spriteSize.value = 8;
            sprites->drift = 10.0f;
            list.push_back(std::move(sprites));
        }
        const std::vector<uint8_t> bytes = WriteEffectSlide(recipe, std::move(list));
        PrintHostileRow(objects == 1 ? "hostile: sprite count 0xFFFFFFFF" : "hostile: four such sprite objects (budget full)",
                        MeasureHostile(device_.Get(), [&] { ASSERT_EQ(Load(bytes, kPlacementStretch), S_OK); }, frame, 3, 10));
    }
}

}  // namespace
