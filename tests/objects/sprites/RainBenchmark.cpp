// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the rain slide at 1024 x 768 (1500 additive drops with a respawning alpha pulse over
// the picture) against the same slide without its rain object, both documents loaded
// side by side by the player's loader and played in alternating blocks, medians; the
// slide show's Update timed apart for each; and the rain's sprite update and vertex
// fill alone. By hand (one command line):
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*RainBenchmark*'
#include "objects/sprites/FlowSprites.h"

#include "SpriteSceneFixture.h"

#include "slides/SlideBench.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;
constexpr unsigned int kDrops = 1500;

using RainBenchmark = SpriteSceneFixture;

// One variant of the document, loaded and initialised by the player's own loader.
struct SlideVariant {
    const char* name;
    LoadedScene scene;

    DS_SlideShow_Light& Show() { return *scene.show; }
    // The show first, with its own manager current.
    void Unload()
    {
        g_docResManager = scene.manager.get();
        scene.show.reset();
        g_docResManager = nullptr;
        scene.manager.reset();
    }
};

TEST_F(RainBenchmark, DISABLED_RainSlideAgainstTheSameSlideWithoutRain)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const FileLinkKey streak = SpritePictureLink(1);
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects.clear();
    recipe.images = {SpritePicture(streak, [](UINT, UINT) -> D3DCOLOR { return 0x80A0C0FF; }, 4, 32)};
    auto rain = std::make_unique<DS_RainConstructor>();
    rain->firstImage.SetKey(streak);
    rain->spriteCount.value = kDrops;
    rain->spriteSize.value = 32;
    rain->blendMode.value = 1;
    rain->alphaPulseSpeed = 0.8f;
    rain->alphaMin = 0.1f;
    const std::vector<uint8_t> documents[] = {WriteEffectSlide(recipe, {}), WriteEffectSlide(recipe, List(std::move(rain)))};
    SlideVariant variants[] = {{"plain slide", {}}, {"rain 1500 drops additive", {}}};
    for (size_t v = 0; v < std::size(variants); ++v) {
        variants[v].scene = LoadSceneDocument(documents[v].data(), documents[v].size());
        ASSERT_EQ(variants[v].scene.result, S_OK) << variants[v].name;
        variants[v].Show().InitSlides();
        variants[v].Show().SetPlacementModeAll(kPlacementStretch);
    }
    DS_ABObj& rainObject = *variants[1].Show().Slides()[0]->Objects().at(0);
    ASSERT_EQ(dynamic_cast<DS_SpriteArrayObj&>(rainObject).Geometry().Sprites().size(), kDrops);

    const auto current = [&](size_t v) { g_docResManager = variants[v].scene.manager.get(); };
    std::vector<BenchFrame> frames;
    for (SlideVariant& variant : variants) frames.push_back(PlayerFrame(device_.Get(), variant.Show()));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), frames, kBlocks, kFramesPerBlock, current);
    PrintBenchRow(variants[1].name, BenchKind::Frame, t[1], variants[0].name, t[0].medianMs);

    // The slide show's Update alone, the variants in alternating blocks.
    std::vector<double> updates[std::size(variants)];
    for (auto& steps : updates) steps.reserve(size_t{kBlocks} * kFramesPerBlock);  // no growth counted
    const uint64_t allocationsBefore = AllocationCount();
    double time = 1000.0;
    for (int block = 0; block < 2 * kBlocks; ++block) {
        const size_t v = block % 2;
        current(v);
        for (int i = 0; i < kFramesPerBlock; ++i) {
            const double start = NowMs();
            variants[v].Show().Update(time += 1.0 / 60.0);
            updates[v].push_back(NowMs() - start);
        }
    }
    const uint64_t updateAllocations = AllocationCount() - allocationsBefore;
    const CaseTimes plainUpdate = SummariseBlocks(updates[0], kFramesPerBlock, 0);
    PrintBenchRow("rain slide show Update", BenchKind::Step,
                  SummariseBlocks(updates[1], kFramesPerBlock, updateAllocations), "plain show Update",
                  plainUpdate.medianMs);

    // The drops' update and vertex fill alone.
    current(1);
    PrintBenchRow("1500 drops update and fill", BenchKind::Step,
                  MeasureSteps([&](double t) { rainObject.Update(t); }, kBlocks, kFramesPerBlock, time), "-", 0);
    for (SlideVariant& variant : variants) variant.Unload();
}

}  // namespace
