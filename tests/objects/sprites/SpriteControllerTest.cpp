// The controller bases without a device: the clock, edges and fractions, colours,
// sheet frames and the saturation of huge stored values.
#include "common/NumericGuards.h"
#include "document/TimeLine.h"
#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"
#include "render/ScreenQuad.h"

#include "SpritePicture.h"
#include "TestSpriteControllers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SpriteControllerClock, StepsAreCappedScaledAndTakenAsDistance)
{
    struct Case {
        unsigned int speed;
        double last, t;
        float frameStep, cappedRawStep;
        const char* what;
    };
    // The frame step is the distance |t - last|, capped at 0.2 s and multiplied by speed / 50; the
    // raw step is the same distance capped at 0.1 s, without the speed. For 1.0 to 1.15 that gives
    // 0.15 and 0.1.
    const Case cases[] = {
        {50, 0.0, 0.05, 0.05f, 0.05f, "normal speed keeps the step"},
        {100, 0.0, 0.05, 0.1f, 0.05f, "speed 100 doubles it"},
        {50, 0.0, 5.0, 0.2f, 0.1f, "a jump of 5 s counts 0.2 s, the raw step 0.1 s"},
        {100, 0.0, 5.0, 0.4f, 0.1f, "speed 100: 0.4 s"},
        {50, 2.0, 1.9, 0.1f, 0.1f, "t going back still advances by the distance"},
        {50, 1.0, 1.15, 0.15f, 0.1f, "between the caps"},
        {0, 0.0, 0.05, 0.0f, 0.05f, "speed 0 stops the clock"},
    };
    for (const Case& c : cases) {
        TestSpriteController controller;
        controller.speed.value = c.speed;
        // Sets the previous time. This call moves the clock too, by a capped step when last is
        // 2.0, so the clock is read only after it.
        controller.AdvanceTime(c.last);
        const double before = controller.Clock();
        controller.AdvanceTime(c.t);
        EXPECT_NEAR(controller.FrameStep(), c.frameStep, 1e-6f) << c.what;
        EXPECT_NEAR(controller.CappedRawStep(), c.cappedRawStep, 1e-6f) << c.what;
        EXPECT_DOUBLE_EQ(controller.Clock() - before, double{controller.FrameStep()}) << c.what;
        // The last time is the real t even when the step was capped, so the cut part of a jump is
        // dropped and not made up in later frames.
        EXPECT_EQ(controller.LastTime(), c.t) << c.what;
    }
}

TEST(SpriteControllerClock, TwelveHoursIntoASlideAFrameStepsAsAtTheStart)
{
    constexpr double kFrame = 1.0 / 60.0;
    TestSpriteController early, late;
    early.AdvanceTime(kFrame);
    late.AdvanceTime(43200.0);
    const double clockAtNight = late.Clock();
    // Floats near 43200 are 1/256 s apart, so subtracting narrowed times could not give 1/60 =
    // 0.0167, only a neighbour such as 0.0156 or 0.0195.
    late.AdvanceTime(43200.0 + kFrame);
    EXPECT_EQ(late.FrameStep(), early.FrameStep()) << "the step is formed in double before it is narrowed";
    EXPECT_EQ(late.Clock(), clockAtNight + late.FrameStep()) << "the clock grows by it";

    // If NaN were stored as the last time, the differences formed from it afterwards would be NaN
    // as well.
    late.AdvanceTime(std::nan(""));
    EXPECT_EQ(late.LastTime(), 43200.0 + kFrame) << "a non-finite time is ignored";
    late.Restart();
    EXPECT_EQ(late.Clock(), 0.0);
    EXPECT_EQ(late.LastTime(), 0.0);
    EXPECT_EQ(late.FrameStep(), 0.0f);
    EXPECT_EQ(late.CappedRawStep(), 0.0f);
}

TEST(SpriteControllerEdges, FractionsAndPixelEdgesFollowEachOther)
{
    // Has to stand before the controllers, because a new controller takes its rectangle from the
    // picture size in force.
    PictureSizeScope picture(1000, 500);
    TestSpriteController controller;
    EXPECT_EQ(controller.rectangle.right.value, 1000) << "a new controller covers the picture";
    EXPECT_EQ(controller.rectangle.bottom.value, 500);

    // Writing a fraction directly leaves the rectangle as it was; the copy below recomputes it.
    // 0.3333 x 1000 = 333.3 is cut to 333, and the fraction becomes 333 / 1000.
    controller.leftFraction = 0.3333f;
    controller.topFraction = 0.25f;
    const TestSpriteController clone(controller);
    EXPECT_EQ(clone.rectangle.left.value, 333) << "a clone derives its rectangle from the fractions";
    EXPECT_FLOAT_EQ(clone.leftFraction, 0.333f) << "and the fraction follows the truncated edge";
    EXPECT_EQ(clone.rectangle.top.value, 125);
    EXPECT_FLOAT_EQ(clone.GetLeftPixel(), 333.0f);

    TestSpriteController edited;
    // Goes through SetValue, which brings the fraction up to date: 250 / 1000 = 0.25, and for the
    // bottom edge 100 / 500 = 0.2.
    edited.rectangle.right.SetValue(250, nullptr);
    EXPECT_FLOAT_EQ(edited.rightFraction, 0.25f) << "a changed edge rewrites its fraction";
    edited.rectangle.bottom.SetValue(100, nullptr);
    EXPECT_FLOAT_EQ(edited.bottomFraction, 0.2f);

    ScreenQuad quad;
    edited.GetScreenQuad(quad);
    const float expected[4][2] = {{0, 100}, {0, 0}, {250, 100}, {250, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.v[i].x, expected[i][0]) << "corner " << i;
        EXPECT_FLOAT_EQ(quad.v[i].y, expected[i][1]) << "corner " << i;
    }
}

TEST(SpriteControllerEdges, AMissingPictureKeepsTheFractions)
{
    TestSpriteController controller;
    controller.leftFraction = 0.25f;
    controller.rightFraction = 0.75f;
    // The picture disappears only after the fractions are set. The clone's edges become 0.75 x 0 =
    // 0, and deriving a fraction back from them would be 0 / 0, a NaN that wipes out the stored
    // value.
    PictureSizeScope missing(0, 0);
    const TestSpriteController clone(controller);
    EXPECT_EQ(clone.leftFraction, 0.25f) << "a zero side never derives a fraction";
    EXPECT_EQ(clone.rightFraction, 0.75f);
    EXPECT_EQ(clone.rectangle.right.value, 0);
}

TEST(SpriteControllerEdges, HugeStoredValuesStayFinite)
{
    PictureSizeScope picture(640, 480);
    TestSpriteController controller;
    controller.rightFraction = 1e30f;
    controller.bottomFraction = -1e30f;
    // Recomputes the edges in place, as copying does, because the fractions were assigned
    // directly.
    controller.UpdatePixelRect();
    EXPECT_EQ(controller.rectangle.right.value, INT32_MAX) << "edges saturate";
    // Two limits apply: the stored integer edge stops at the int range, while the float getter
    // used for geometry stops earlier, at kMaxSpriteExtent.
    EXPECT_EQ(controller.GetRightPixel(), kMaxSpriteExtent);
    EXPECT_EQ(controller.GetBottomPixel(), -kMaxSpriteExtent) << "sign kept";

    controller.spriteSize.value = 64;
    SpriteState sprite;
    sprite.scale = 1e30f;
    // 64 x 1e30 is limited to the full extent before it is halved, so corners and random points
    // are formed from finite numbers of moderate size.
    sprite.UpdateHalfSize(controller.spriteSize.value);
    EXPECT_EQ(sprite.halfHeight, kMaxSpriteExtent * 0.5f);
    const D3DXVECTOR3 corner = sprite.CornerPoint();
    EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
    const D3DXVECTOR3 inset = controller.RandomInsetPoint(sprite);
    const D3DXVECTOR3 point = controller.RandomPoint();
    EXPECT_TRUE(std::isfinite(inset.x) && std::isfinite(inset.y) && std::isfinite(point.x) && std::isfinite(point.y));
    sprite.position = {1e30f, -1e30f, 0.0f};
    EXPECT_TRUE(sprite.IsOutRight(controller)) << "beyond the saturated right edge";
    // Y grows downwards, so a sprite at -1e30 is far above the edge at -1e6 and has not left
    // through the bottom.
    EXPECT_FALSE(sprite.IsOutBottom(controller)) << "the bottom edge saturated at -1e6 lies below nothing";
    EXPECT_FALSE(sprite.TouchesLeft(controller));
}

TEST(SpriteControllerColour, TheSpritesOwnAlphaByteFadesWithTheVisibility)
{
    struct Case {
        float visibility;
        D3DCOLOR in, out;
        const char* what;
    };
    // Only the alpha byte is scaled, and the result is truncated: 0.5 x 255 = 127.5 gives 0x7F,
    // 0.5 x 63 = 31.5 gives 0x1F. The colour bytes pass through unchanged.
    const Case cases[] = {
        {1.0f, 0x12345678, 0x12345678, "fully visible: the sprite's own alpha and colour"},
        {0.5f, 0xFF000000, 0x7F000000, "visibility 0.5 and alpha byte 255 give 127"},
        {0.5f, 0x3F123456, 0x1F123456, "a half-transparent sprite at half visibility: trunc(0.5 x 63)"},
        {0.0f, 0xFFFFFFFF, 0x00FFFFFF, "invisible"},
    };
    for (const Case& c : cases) {
        TestSpriteController controller;
        controller.transparency.SetValue(50, nullptr);  // already in the sprite's colour: not applied again
        DS_TimeLineControl& timeLine = controller.TimeLine();
        timeLine.mode.value = 2;
        timeLine.AddWindow({0.0f, 9.0f, 1.0f, 8.0f});  // fading in over the first second
        // The window fades in from 0 to 1 s, so within it the local time equals the visibility:
        // 0.5 s gives 0.5.
        timeLine.SetLocalTime(c.visibility);
        ASSERT_EQ(timeLine.GetVisibility(), c.visibility) << c.what;
        EXPECT_EQ(controller.GetParticleColour(c.in), c.out) << c.what;
    }
}

TEST(SpriteControllerFrames, NextFrameWrapsAndACountOfZeroHoldsFrameZero)
{
    struct Case {
        uint32_t count;
        unsigned int frame, next;
    };
    // The last frame wraps, 3 to 0 of 4. With a count of 0 a plain remainder would divide by zero,
    // so frame 0 is returned, even from a frame such as 7.
    const Case cases[] = {{4, 0, 1}, {4, 3, 0}, {1, 0, 0}, {0, 0, 0}, {0, 7, 0}};
    for (const Case& c : cases) {
        TestSpriteController controller;
        controller.frameCount = c.count;
        EXPECT_EQ(controller.NextFrame(c.frame), c.next) << "count " << c.count << " frame " << c.frame;
        EXPECT_EQ(controller.frameCount, c.count) << "the stored count is kept";
        // The preview is scaled to one frame of the sheet, 1 / 4 = 0.25 for four frames; a count
        // of 0 is treated as 1 to avoid the division by zero.
        EXPECT_FLOAT_EQ(controller.GetPreview().scale, 1.0f / static_cast<float>(c.count > 0 ? c.count : 1));
    }
}

TEST(SpriteControllerCounts, CappedAccessorsKeepTheStoredCount)
{
    struct Case {
        unsigned int stored;
        uint32_t live, drawn;
    };
    // The two caps are independent: of 20000 sprites all stay live, but only one buffer's worth is
    // drawn, and the largest stored count meets both caps. Code that sizes memory or buffers has
    // to use these accessors, because spriteCount.value itself stays unbounded.
    const Case cases[] = {{5, 5, 5}, {20000, 20000, kMaxQuadsPerBuffer}, {4294967295u, kMaxLiveElements, kMaxQuadsPerBuffer}};
    for (const Case& c : cases) {
        TestSpriteController controller;
        controller.spriteCount.value = c.stored;
        EXPECT_EQ(controller.LiveSpriteCount(), c.live);
        EXPECT_EQ(controller.DrawnSpriteCount(), c.drawn);
        EXPECT_EQ(controller.spriteCount.value, c.stored);
    }
}

}  // namespace
