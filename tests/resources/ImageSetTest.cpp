// Image sets: frame stepping by time over the stored durations, and frame lookups that
// answer null wherever the frames and the durations disagree.
#include "ResourceTestSupport.h"

#include "resources/ImageSet.h"

namespace {

class ImageSetTest : public DeviceFixture {
protected:
    // A set of `frames` small textures with the given durations.
    ImageSet MakeSet(size_t frames, std::vector<float> durations)
    {
        ImageSet set;
        for (size_t i = 0; i < frames; ++i) {
            ImageTexture image;
            D3DXIMAGE_INFO info{};
            info.Width = 8;
            info.Height = 4;
            ComHolder<IDirect3DTexture9> texture;
            EXPECT_TRUE(SUCCEEDED(
                device_->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr)));
            image.Set(info, texture.Get());
            set.AddFrame(image);
        }
        set.durations = std::move(durations);
        return set;
    }
};

TEST_F(ImageSetTest, StepsWhenTheCurrentFrameHasShownLongerThanItsDuration)
{
    ImageSet set = MakeSet(2, {0.5f, 0.5f});
    set.StepForward(0.4f);
    EXPECT_EQ(set.current, 0u);
    set.StepForward(0.6f);
    EXPECT_EQ(set.current, 1u);
    EXPECT_FLOAT_EQ(set.lastSwitch, 0.6f);
    set.StepForward(0.3f);  // earlier than the last switch: only the switch time moves
    EXPECT_EQ(set.current, 1u);
    EXPECT_FLOAT_EQ(set.lastSwitch, 0.3f);
    set.StepForward(0.9f);
    EXPECT_EQ(set.current, 0u) << "wraps after the last duration";
    EXPECT_EQ(set.CurrentFrame(), set.frames[0].Get());

    set.StepBackward(1.5f);
    EXPECT_EQ(set.current, 1u) << "back from the first frame to the last";
}

TEST_F(ImageSetTest, FramesSwitchOnTimeAfterTwelveHours)
{
    // Frames of 17.5 ms stepped at 60 frames per second switch every second step. In
    // float seconds, 12 hours in, the steps would arrive as 15.6 or 19.5 ms.
    ImageSet set = MakeSet(2, {0.0175f, 0.0175f});
    const double start = 43200.0;
    set.StepForward(start);
    const uint32_t first = set.current;
    for (int step = 1; step <= 120; ++step) {
        set.StepForward(start + step / 60.0);
        EXPECT_EQ(set.current, (first + step / 2) % 2) << "step " << step;
    }
}

TEST_F(ImageSetTest, ASetWithoutDurationsNeverSteps)
{
    ImageSet set = MakeSet(3, {});
    for (float t : {1.0f, 10.0f, 100.0f}) set.StepForward(t);
    EXPECT_EQ(set.current, 0u);
}

TEST_F(ImageSetTest, FramesAndDurationsThatDisagreeGiveNoTextureBeyondTheFrames)
{
    ImageSet set = MakeSet(2, {0.1f, 0.1f, 0.1f});
    const float times[] = {0.2f, 0.4f};
    for (float t : times) set.StepForward(t);
    EXPECT_EQ(set.current, 2u) << "stepping runs over the durations";
    EXPECT_EQ(set.CurrentFrame(), nullptr);
    EXPECT_EQ(set.Frame(1000), nullptr);
    set.StepForward(0.6f);
    EXPECT_EQ(set.current, 0u);
    EXPECT_NE(set.CurrentFrame(), nullptr);

    // Fewer durations than frames: the frames past them are never reached.
    ImageSet shortTimes = MakeSet(3, {0.1f});
    shortTimes.StepForward(0.5f);
    EXPECT_EQ(shortTimes.current, 0u);
}

TEST_F(ImageSetTest, FirstFrameAndCopies)
{
    const ImageSet empty;
    const ImageTexture none = empty.GetFirstFrame();
    EXPECT_FALSE(none.texture);
    EXPECT_EQ(none.width, 0u);
    EXPECT_FLOAT_EQ(none.aspect, 1.0f);

    ImageSet set = MakeSet(2, {});
    const ImageTexture first = set.GetFirstFrame();
    EXPECT_EQ(first.texture.Get(), set.frames[0].Get());
    EXPECT_EQ(first.width, 8u);
    EXPECT_FLOAT_EQ(first.aspect, 0.5f);

    IDirect3DTexture9* texture = set.frames[1].Get();
    texture->AddRef();
    const ULONG before = texture->Release();
    {
        const ImageSet copy = set;
        texture->AddRef();
        EXPECT_EQ(texture->Release(), before + 1) << "a copy holds its own reference per frame";
    }
    texture->AddRef();
    EXPECT_EQ(texture->Release(), before);
}

}  // namespace
