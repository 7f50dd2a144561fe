// The picture camera: stored versions, framing, random pans inside the zoom margin, key
// point paths back and forth, the guards for degenerate timings, and a clock twelve hours in.
#include "archive/ArchiveWriter.h"
#include "params/SceneRandom.h"
#include "render/Camera.h"
#include "render/View2D.h"
#include "stream/ResourceBuffer.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { g_currentView = &view_; }
    void TearDown() override { g_currentView = nullptr; }

    // A camera laid out over a 1200 x 600 picture with motion on, reset to its start.
    static void Start(DSM_Camera& camera, int mode)
    {
        camera.mode.value = mode;
        camera.motion.value = 1;
        camera.Layout(1200, 600, 800, 600, kPlacementFill, false);
        camera.ResetPath();
    }
    static RefPtr<PathKeyPoint> Key(float x, float y, float seconds)
    {
        RefPtr<PathKeyPoint> key(new PathKeyPoint);
        key->position = PointHandle::Make(x, y, 0);
        key->duration.value = seconds;
        return key;
    }
    // The view's centre offset is the picture centre minus the camera position.
    float CentreX() const { return 600.0f - view_.offset[0]; }
    float CentreY() const { return 300.0f - view_.offset[1]; }

    View2D view_;
};

TEST_F(CameraTest, StaticOrMotionlessLeavesTheOffsetInactive)
{
    DSM_Camera camera;
    Start(camera, 0);
    camera.Update(1.0f);
    EXPECT_FALSE(view_.offsetActive);
    EXPECT_FLOAT_EQ(view_.sourceWidth, 1200.0f) << "mode 0 frames the whole picture";

    DSM_Camera still;
    Start(still, 1);
    still.motion.value = 0;
    still.Layout(1200, 600, 800, 600, kPlacementFill, false);
    still.Update(1.0f);
    EXPECT_FALSE(view_.offsetActive);
    EXPECT_FLOAT_EQ(view_.sourceWidth, 1200.0f);
}

TEST_F(CameraTest, RandomPanStaysInsideTheZoomMarginAndRepeatsForAPinnedSequence)
{
    DSM_Camera camera;
    Start(camera, 1);
    EXPECT_FLOAT_EQ(view_.sourceWidth, 1000.0f) << "zoom 1.2 frames 1/1.2 of the picture";
    EXPECT_FLOAT_EQ(view_.sourceHeight, 500.0f);

    SceneRandom::Seed(7);
    std::vector<float> path;
    for (int frame = 1; frame <= 3000; ++frame) {
        camera.Update(frame / 30.0f);
        ASSERT_TRUE(view_.offsetActive);
        ASSERT_LE(std::fabs(CentreX() - 600.0f), 100.0f + 0.01f) << "within 1/12 of the width";
        ASSERT_LE(std::fabs(CentreY() - 300.0f), 50.0f + 0.01f) << "within 1/12 of the height";
        path.push_back(CentreX());
    }
    EXPECT_GT(*std::max_element(path.begin(), path.end()) - *std::min_element(path.begin(), path.end()), 10.0f)
        << "the camera pans";

    DSM_Camera again;
    Start(again, 1);
    SceneRandom::Seed(7);
    for (int frame = 1; frame <= 3000; ++frame) {
        again.Update(frame / 30.0f);
        ASSERT_FLOAT_EQ(CentreX(), path[frame - 1]) << "frame " << frame;
    }
}

// The draws of a random segment, pinned by the value drawn next: seed 1 draws 41,
// 18467, 6334, 26500, 19169 ...
TEST_F(CameraTest, EachRandomSegmentDrawsItsDocumentedValuesAndNoMore)
{
    DSM_Camera mover;
    Start(mover, 1);
    SceneRandom::Seed(1);
    mover.Update(0.0);  // 41 is odd: a move, then x, y and the length
    EXPECT_EQ(SceneRandom::Next(), 19169) << "a move draws four values";
    const float u1 = -1.0f + 2.0f * 18467 / 32767.0f, u2 = -1.0f + 2.0f * 6334 / 32767.0f;
    SceneRandom::Seed(1);
    mover.Update(0.1);
    EXPECT_EQ(SceneRandom::Next(), 41) << "a frame inside a segment draws nothing";
    for (int frame = 2; frame <= 20; ++frame) mover.Update(frame * 0.1);
    // Both axes are eased by the same factor, so the offsets keep the ratio of the end
    // point's: x from the second draw, y from the third (zoom 1.2: margin -1/6).
    const float endX = -u1 / 6.0f * 600.0f, endY = -u2 / 6.0f * 300.0f;
    ASSERT_GT(std::fabs(CentreY() - 300.0f), 1.0f) << "the camera moves";
    EXPECT_NEAR((CentreX() - 600.0f) / (CentreY() - 300.0f), endX / endY, 0.02f);

    DSM_Camera holder;
    Start(holder, 1);
    SceneRandom::Seed(1);
    SceneRandom::Next();
    SceneRandom::Next();
    holder.Update(0.0);  // 6334 is even: a hold
    EXPECT_EQ(SceneRandom::Next(), 26500) << "a hold draws one value";
}

TEST_F(CameraTest, ALongFrameMovesNoMoreThanTheCappedStep)
{
    DSM_Camera camera;
    Start(camera, 2);
    camera.path = {Key(0, 0, 2.0f), Key(1200, 600, 2.0f)};
    camera.Layout(1200, 600, 800, 600, kPlacementFill, false);
    camera.ResetPath();
    camera.Update(0.0f);
    camera.Update(0.1f);
    const float before = CentreX();
    camera.Update(100.0f);  // a stall of almost 100 s advances the clock by 0.2 s only
    EXPECT_FLOAT_EQ(static_cast<float>(camera.speed.AccumulatedTime()), 0.3f);
    EXPECT_LT(CentreX() - before, 1200.0f * 0.5f * (1 - std::cos(0.3 * 3.1415927 / 2)) + 1.0f);
}

// Twelve hours into a held slide, where a float time is 3.9 ms coarse: the camera clock
// still advances by each 1/60 s frame, and the frame's centre eases along the path.
TEST_F(CameraTest, TheClockResolvesFrameStepsAfterTwelveHours)
{
    constexpr double kTwelveHours = 43200.0, kFrameStep = 1.0 / 60.0;
    DSM_Camera camera;
    Start(camera, 2);
    camera.path = {Key(0, 0, 2.0f), Key(1200, 600, 2.0f)};
    camera.ResetPath();
    camera.Update(kTwelveHours);  // the capped first step starts the leg to (1200, 600)
    const double legStart = camera.speed.AccumulatedTime();
    ASSERT_EQ(camera.SegmentStart(), legStart);
    for (int frame = 1; frame <= 60; ++frame) {
        const double before = camera.speed.AccumulatedTime();
        camera.Update(kTwelveHours + frame * kFrameStep);
        EXPECT_NEAR(camera.speed.AccumulatedTime() - before, kFrameStep, 1e-6) << "frame " << frame;
        const double eased = (1 - std::cos(frame * kFrameStep * 3.14159265358979 / 2)) / 2;
        EXPECT_NEAR(camera.Position()[0], 1200 * eased, 1e-3) << "frame " << frame;
    }
}

TEST_F(CameraTest, KeyPointPathsGoBackAndForth)
{
    DSM_Camera single;
    Start(single, 2);
    single.path = {Key(300, 200, 1.0f)};
    single.ResetPath();
    for (float t : {0.0f, 0.1f, 0.3f, 0.5f}) {
        single.Update(t);
        EXPECT_FLOAT_EQ(CentreX(), 300.0f);
        EXPECT_FLOAT_EQ(CentreY(), 200.0f);
    }

    DSM_Camera camera;
    Start(camera, 2);
    camera.path = {Key(100, 100, 1.0f), Key(500, 300, 9.0f)};
    camera.ResetPath();
    // Steps of 0.1 s; each leg lasts the first key point's 1 s in both directions.
    struct Row {
        int step;
        float x;
    };
    const Row rows[] = {{0, 100}, {5, 300}, {10, 500}, {15, 300}, {20, 100}, {25, 300}, {30, 500}};
    int step = 0;
    for (const Row& row : rows) {
        for (; step <= row.step; ++step) camera.Update(step * 0.1f);
        EXPECT_NEAR(CentreX(), row.x, 0.05) << "step " << row.step;
    }
}

TEST_F(CameraTest, DegenerateTimingsStayFinite)
{
    DSM_Camera camera;
    Start(camera, 2);
    camera.path = {Key(100, 100, 0.0f), Key(500, 300, std::nanf("")), Key(900, 500, -3.0f)};
    camera.ResetPath();
    for (int step = 0; step < 50; ++step) {
        camera.Update(step * 0.1f);
        ASSERT_TRUE(std::isfinite(CentreX()) && std::isfinite(CentreY())) << step;
    }
    DSM_Camera zero;
    Start(zero, 1);
    zero.zoom.SetValue(0, nullptr);  // a derived zoom of 0 counts as 1
    zero.Layout(1200, 600, 800, 600, kPlacementFill, false);
    EXPECT_FLOAT_EQ(view_.sourceWidth, 1200.0f);
    zero.speed.SetValue(0, nullptr);  // a speed of 0: the clock never moves
    for (int step = 0; step < 10; ++step) {
        zero.Update(step * 0.1f);
        ASSERT_TRUE(std::isfinite(CentreX())) << step;
    }
}

TEST_F(CameraTest, StoredVersions)
{
    DSM_Camera source;
    source.mode.value = 2;
    source.frameWidth.value = 640;
    source.frameHeight.value = 480;
    source.path = {Key(1, 2, 3.0f)};
    source.zoom.SetValue(150, nullptr);
    ByteSink sink;
    ArchiveWriter writer(&sink);
    source.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();

    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    ds_string name;
    int32_t version = 0;
    archive.ReadString(name);
    archive.ReadInt(version);
    DSM_Camera read;
    read.Read(archive, version);
    EXPECT_EQ(name, L"DSM_Camera");
    EXPECT_EQ(version, 3);
    EXPECT_EQ(read.mode.value, 2);
    EXPECT_EQ(read.frameWidth.value, 640u);
    ASSERT_EQ(read.path.size(), 1u);
    EXPECT_FLOAT_EQ(read.zoom.Result(), 1.5f) << "read through the setter: the derived zoom follows";
    EXPECT_EQ(read.link.Key(), source.link.Key());
    ByteSink again;
    ArchiveWriter rewriter(&again);
    read.Write(rewriter);
    EXPECT_EQ(again.Bytes(), bytes);

    // Version 2: one int32 for the mode (non-zero is the random pan), no frame or path.
    const std::vector<uint8_t> v2 = ByteBuilder().I32(7).U32(200).U32(100).Str(L"pic.png").I64(5).bytes;
    ResourceBuffer oldBuffer(v2.data(), v2.size());
    DS_IOF_R<ResourceBuffer> oldArchive(&oldBuffer);
    DSM_Camera old;
    old.Read(oldArchive, 2);
    EXPECT_EQ(old.mode.value, 1);
    EXPECT_FLOAT_EQ(old.zoom.Result(), 2.0f);
    EXPECT_FLOAT_EQ(old.speed.Result(), 2.0f);
    EXPECT_EQ(old.link.GetPath(), L"pic.png");
}

TEST_F(CameraTest, CopiesKeepTheirOwnPathPosition)
{
    auto source = std::make_unique<DSM_Camera>();
    Start(*source, 2);
    source->path = {Key(100, 100, 1.0f), Key(500, 300, 1.0f), Key(900, 500, 1.0f)};
    source->ResetPath();
    for (int step = 0; step <= 12; ++step) source->Update(step * 0.1f);
    DSM_Camera copy;
    copy = *source;
    EXPECT_EQ(copy.Cursor(), source->Cursor());
    source.reset();
    for (int step = 13; step <= 40; ++step) copy.Update(step * 0.1f);
    EXPECT_TRUE(std::isfinite(CentreX()));
}

}  // namespace
