// A benchmark, not a test (disabled; never part of a CTest run; scripts/bench runs it):
// the forest-clearing slide at 1024 x 768 (sparkles and light shafts) with 64 fog
// patches of 512 pixels and 2000 grass blades against the same slide without them,
// both documents loaded side by side by the player's loader and played in alternating
// blocks, medians; then DS_SlideShow_Light::Update alone (the sprites' update and
// vertex fill) per frame for each. By hand (one command line):
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*AmbientSpriteBenchmark*'
#include "objects/sprites/AmbientSprites.h"

#include "slides/SlideBench.h"

#include "SpriteSceneFixture.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kBlocks = 6, kFramesPerBlock = 200;

using AmbientSpriteBenchmark = SpriteSceneFixture;

const FileLinkKey kStar = SpritePictureLink(1), kShaft = SpritePictureLink(2), kPuff = SpritePictureLink(3),
                  kBlade = SpritePictureLink(4);

D3DCOLOR SoftWhite(UINT x, UINT y, UINT w, UINT h)
{
    const float dx = (x + 0.5f) / w * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
    const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
    return (static_cast<D3DCOLOR>(a * 255.0f) << 24) | 0x00FFFFFF;
}

template <class T>
std::unique_ptr<T> Ambient(const FileLinkKey& image, unsigned int count, unsigned int size)
{
    auto c = std::make_unique<T>();
    c->firstImage.SetKey(image);
    c->spriteCount.value = count;
    c->spriteSize.value = size;
    c->alphaPulseSpeed = 0.3f;
    return c;
}

// The clearing: sparkles and shafts, and with `heavy` fog and grass.
ObjectList ClearingObjects(bool heavy)
{
    ObjectList objects;
    objects.push_back(Ambient<DS_SparkleConstructor>(kStar, 40, 32));
    auto shafts = Ambient<DS_GodRayConstructor>(kShaft, 6, 120);
    shafts->rayAngle.value = 70;
    objects.push_back(std::move(shafts));
    if (!heavy) return objects;
    objects.push_back(Ambient<DS_FogConstructor>(kPuff, 64, 512));
    objects.push_back(Ambient<DS_GrassConstructor>(kBlade, 2000, 96));
    return objects;
}

TEST_F(AmbientSpriteBenchmark, DISABLED_FogAndGrassAgainstTheClearingWithout)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    EffectSlideRecipe recipe(1024, 768);
    recipe.embeddedEffects.clear();
    recipe.images = {SpritePicture(kStar, [](UINT x, UINT y) { return SoftWhite(x, y, 64, 64); }),
                     SpritePicture(kShaft, [](UINT x, UINT y) { return SoftWhite(x, y, 64, 512); }, 64, 512),
                     SpritePicture(kPuff, [](UINT x, UINT y) { return SoftWhite(x, y, 256, 256) & 0xFFA0A0A0; }, 256, 256),
                     SpritePicture(kBlade, [](UINT, UINT) -> D3DCOLOR { return 0xFF30A030; }, 16, 128)};
    const char* names[] = {"clearing without fog and grass", "64 fog 512px + 2000 grass"};
    LoadedScene variants[2];
    for (size_t v = 0; v < std::size(variants); ++v) {
        const std::vector<uint8_t> document = WriteEffectSlide(recipe, ClearingObjects(v == 1));
        variants[v] = LoadSceneDocument(document.data(), document.size());
        ASSERT_EQ(variants[v].result, S_OK) << names[v];
        g_docResManager = variants[v].manager.get();
        variants[v].show->InitSlides();
        variants[v].show->SetPlacementModeAll(kPlacementStretch);
    }

    std::vector<BenchFrame> frames;
    for (LoadedScene& variant : variants) frames.push_back(PlayerFrame(device_.Get(), *variant.show));
    const std::vector<CaseTimes> t = MeasureCases(device_.Get(), frames, kBlocks, kFramesPerBlock,
                                                  [&](size_t v) { g_docResManager = variants[v].manager.get(); });
    PrintBenchRow(names[1], BenchKind::Frame, t[1], names[0], t[0].medianMs);

    // The update alone (sprites and vertex fill), in blocks of frames taking turns.
    std::vector<std::vector<double>> steps(std::size(variants));
    for (auto& times : steps) times.reserve(size_t{kBlocks} * kFramesPerBlock);  // no growth counted
    std::vector<uint64_t> allocations(std::size(variants), 0);
    int frame = 100000;
    for (int block = 0; block < kBlocks; ++block) {
        for (size_t v = 0; v < std::size(variants); ++v) {
            g_docResManager = variants[v].manager.get();
            const uint64_t before = AllocationCount();
            for (int i = 0; i < kFramesPerBlock; ++i) {
                const double start = NowMs();
                variants[v].show->Update(++frame / 60.0);
                steps[v].push_back(NowMs() - start);
            }
            allocations[v] += AllocationCount() - before;
        }
    }
    const CaseTimes light = SummariseBlocks(steps[0], kFramesPerBlock, allocations[0]);
    const CaseTimes heavy = SummariseBlocks(steps[1], kFramesPerBlock, allocations[1]);
    PrintBenchRow("clearing update", BenchKind::Step, light, "-", 0);
    PrintBenchRow("fog and grass update", BenchKind::Step, heavy, "clearing update", light.medianMs);

    for (LoadedScene& variant : variants) {
        g_docResManager = variant.manager.get();
        variant.show.reset();
        g_docResManager = nullptr;
        variant.manager.reset();
    }
}

}  // namespace
