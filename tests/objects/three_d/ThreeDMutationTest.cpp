// A document with a butterfly flock, a clock and a leaf array, played, then truncated
// and mutated: every variant loads or is refused, and plays without a crash or a
// non-finite value reaching the device.
#include "ThreeDSceneFixture.h"

#include "DemoMeshes.h"

namespace {

class ThreeDMutationTest : public ThreeDSceneFixture {
protected:
    std::vector<uint8_t> Document()
    {
        auto butterflies = std::make_unique<DS_ButterflyConstructor>();
        butterflies->texture.SetKey(kWingPicture);
        butterflies->instanceCount.value = 3;
        butterflies->wingScale = 1.2f;
        auto clock = std::make_unique<DS_ClockConstructor>();
        clock->clockRectangle.extra1.value = 128;
        clock->clockRectangle.extra2.value = 128;
        clock->size.value = 200;
        auto leaves = Leaves(12);
        leaves->drift.sway.value = 30;
        leaves->drift.swayChangeRate.value = 20;
        ObjectList objects;
        objects.push_back(std::move(leaves));
        objects.push_back(std::move(butterflies));
        objects.push_back(std::move(clock));
        // The small square stands in for every mesh: the loader's own tests cover meshes,
        // and a short document keeps the loop's loads few.
        EffectSlideRecipe recipe = Recipe();
        const std::string square = MeshToX(ClockFaceMesh());
        for (EmbeddedEffect& mesh : recipe.extraEffects) mesh.bytes.assign(square.begin(), square.end());
        return WriteEffectSlide(recipe, std::move(objects));
    }
};

TEST_F(ThreeDMutationTest, TheDocumentPlaysEveryObject)
{
    ASSERT_TRUE(LoadAndPlay(Document()));
    EXPECT_EQ(Show().Slides()[0]->Objects().size(), 3u);
}

TEST_F(ThreeDMutationTest, TruncationsAndRandomMutationsLoadOrAreRefused)
{
    const std::vector<uint8_t> valid = Document();
    std::printf("document of %zu bytes\n", valid.size());
    size_t loaded = 0;
    for (size_t length = 0; length <= valid.size(); length += 97)
        if (LoadAndPlay(std::vector<uint8_t>(valid.begin(), valid.begin() + length))) ++loaded;
    EXPECT_GT(loaded, 0u);

    std::mt19937 rng(20261213);
    for (int round = 0; round < 400; ++round) {
        LoadAndPlay(Mutated(valid, rng));
        if (HasFailure()) FAIL() << "round " << round;
    }
}

// The flock, the clock and the leaves loaded and played while each allocation in turn fails.
TEST_F(ThreeDMutationTest, AllocationFailuresEndInAShowOrAShownError)
{
    const SweepCounts counts = SweepAllocationFailures(Document(), {0.0, 0.5, 40.0});
    PrintSweep("3D objects", counts);
    EXPECT_GT(counts.outOfMemory, 0u);
}

}  // namespace
