// Whole scene documents (slides, lights with their cameras, objects with their time
// lines, audio files, the manager's body with embedded pictures) mutated and truncated
// a few thousand times: each variant loads or is refused like a missing document,
// never hands on a null slide, light or object, and plays a few frames without a
// crash or a non-finite value reaching the device.
#include "slides/SceneMutation.h"

namespace {

class SceneMutationTest : public SceneMutationFixture {
protected:
    std::vector<uint8_t> ValidDocument()
    {
        SlideRecipe first;
        first.fadeIn = 0.5f, first.display = 2, first.fadeOut = 0.5f;
        const auto cycling = TestObjectRecipe(1, 0xFF00FF00, 10, 10, 60, 60);
        cycling->TimeLine().mode.value = 1;
        const auto scheduled = TestObjectRecipe(2, 0x800000FF, 0, 100, 256, 160, true);
        scheduled->TimeLine().mode.value = 2;
        scheduled->TimeLine().coupling.value = 2;
        scheduled->TimeLine().AddWindow({1, 4, 2, 3});
        scheduled->TimeLine().AddWindow({5, 9, 6, 8});
        scheduled->depth.value = 50;
        first.objects = {cycling, scheduled};
        first.secondObjects = {TestObjectRecipe(3, 0xFFFFFFFF, 0, 0, 4, 4)};
        SlideRecipe second;  // the same picture: one embedded file to decode per variant
        second.fadeIn = 1, second.display = 1, second.fadeOut = 1;
        second.objects = {TestObjectRecipe(4, 0xFFFF00FF, 200, 200, 250, 250)};
        return WriteDocument({first, second}, [](DS_SlideShow_Light& show) {
            DS_2D_Light& light = *show.Slides()[0]->GetLight();
            light.camera.mode.value = 1;  // random pans
            DSM_Camera& path = show.Slides()[1]->GetLight()->camera;
            path.mode.value = 2;  // back and forth along three key points
            for (float x : {10.0f, 40.0f, 20.0f}) {
                RefPtr<PathKeyPoint> point(new PathKeyPoint);
                point->position = PointHandle::Make(x, x * 0.5f, 0);
                point->duration.value = 1.5f;
                path.path.push_back(point);
            }
            auto audio = std::make_unique<DS_AudioFile>();
            audio->name = L"Track";
            const uint8_t bytes[] = {0x49, 0x44, 0x33, 0, 0, 0};
            audio->file.SetName(L"C:\\music\\track.mp3");
            audio->file.SetData(bytes, sizeof bytes);
            show.AddAudioFile(std::move(audio));
        });
    }
};

TEST_F(SceneMutationTest, TheValidDocumentPlays)
{
    const std::vector<uint8_t> valid = ValidDocument();
    ASSERT_TRUE(LoadAndPlay(valid));
    EXPECT_EQ(Show().Slides().size(), 2u);
    EXPECT_EQ(Show().AudioFiles().size(), 1u);
    EXPECT_EQ(Show().Slides()[0]->Objects().size(), 2u);
}

TEST_F(SceneMutationTest, EveryTruncationLoadsOrIsRefusedAndNeverCrashes)
{
    const std::vector<uint8_t> valid = ValidDocument();
    size_t loaded = 0;
    // Every 11th length keeps the run short; the step is prime to the stored sizes.
    for (size_t length = 0; length <= valid.size(); length += 11)
        if (LoadAndPlay(std::vector<uint8_t>(valid.begin(), valid.begin() + length))) ++loaded;
    EXPECT_GT(loaded, 0u);
}

TEST_F(SceneMutationTest, RandomMutationsLoadOrAreRefusedAndNeverCrash)
{
    const std::vector<uint8_t> valid = ValidDocument();
    std::mt19937 rng(20261212);
    size_t loaded = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        (LoadAndPlay(Mutated(valid, rng)) ? loaded : refused)++;
        if (HasFailure()) FAIL() << "round " << round;
    }
    // Both outcomes occur, so the loop exercises the refusal and the playing.
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(refused, 0u);
}

}  // namespace

// Slides, lights with camera paths, test objects of both lists and background music,
// loaded and played while each allocation in turn fails.
TEST_F(SceneMutationTest, AllocationFailuresEndInAShowOrAShownError)
{
    const SweepCounts counts = SweepAllocationFailures(ValidDocument(), {0.0, 0.5, 40.0});
    PrintSweep("slides", counts);
    EXPECT_GT(counts.outOfMemory, 0u);
}
