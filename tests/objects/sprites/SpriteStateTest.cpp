// Sprite states and side controls frame by frame, on a pinned random sequence.
#include "objects/sprites/SpriteState.h"

#include "params/ParamTestSupport.h"

#include "SpritePicture.h"
#include "TestSpriteControllers.h"

#include <gtest/gtest.h>

namespace {

TEST(SpriteStateSize, HalfSizesFollowScaleAndAspectOnBothSidesOfOne)
{
    struct Case {
        float scale, aspect;
        unsigned int size;
        float halfWidth, halfHeight;
        const char* what;
    };
    // The longer side gets size * scale / 2, and aspect, height over width, gives the other. For
    // scale 2 and aspect 2 the half height is 64 * 2 / 2 = 64 and the half width 64 / 2 = 32.
    // Aspect 0 counts as wide, where it multiplies, so nothing is divided by zero.
    const Case cases[] = {
        {1.0f, 0.5f, 64, 32.0f, 16.0f, "wide: the width is the longer side"},
        {2.0f, 2.0f, 64, 32.0f, 64.0f, "tall: the height is the longer side"},
        {1.0f, 1.0f, 10, 5.0f, 5.0f, "square"},
        {1.0f, 4.0f, 64, 8.0f, 32.0f, "a sheet of 4 square frames: aspect 4"},
        {1.0f, 0.0f, 64, 32.0f, 0.0f, "a zero-height image stays finite"},
    };
    for (const Case& c : cases) {
        SpriteState sprite;
        sprite.scale = c.scale;
        sprite.aspect = c.aspect;
        sprite.UpdateHalfSize(c.size);
        EXPECT_FLOAT_EQ(sprite.halfWidth, c.halfWidth) << c.what;
        EXPECT_FLOAT_EQ(sprite.halfHeight, c.halfHeight) << c.what;
    }
}

TEST(SpriteStateColour, AlphaByteTimesAlphaWrapsAndTheTintTurnsToArgb)
{
    struct Case {
        unsigned int transparency;
        float alpha;
        unsigned long tint;
        D3DCOLOR colour;
        const char* what;
    };
    // The opacity byte times alpha is cut to an integer and kept to 8 bits: 255 * 0.5 = 127.5
    // gives 0x7F, and 255 * 1.5 = 382 is 0x17E, which leaves 0x7E. Red and blue change places
    // because the tint keeps red in its lowest byte.
    const Case cases[] = {
        {0, 1.0f, 0x00332211, 0xFF112233, "0x00BBGGRR becomes 0xAARRGGBB"},
        {0, 0.5f, 0xFFFFFF, 0x7FFFFFFF, "half alpha truncates"},
        {0, 1.5f, 0x000000, 0x7E000000, "alpha above 1 wraps: 382 keeps its low byte"},
        {50, 1.0f, 0x0000FF, 0x7FFF0000, "the transparency's byte"},
    };
    for (const Case& c : cases) {
        TestSpriteController controller;
        controller.transparency.SetValue(c.transparency, nullptr);
        controller.colour.value = c.tint;
        SpriteState sprite;
        sprite.alpha = c.alpha;
        sprite.UpdateColour(controller);
        EXPECT_EQ(sprite.colour, c.colour) << c.what;
    }
}

TEST(SpriteStateStart, InitAndPulseDrawOneNumberEach)
{
    TestSpriteController controller;
    controller.spriteSize.value = 20;
    controller.scaleMin = 1.0f;
    controller.scaleMax = 3.0f;
    controller.alphaPulseSpeed = 0.5f;
    controller.sheetFlag = true;
    controller.frameCount = 0;

    // The seed makes the next draw 32767, and the list foretells three draws without using them
    // up. Init takes the first for the scale, InitAlphaPulse the second for the sign, and the
    // third must still be next at the end. An extra draw in either would shift the random values
    // that follow.
    SeedForNextDraw(32767);
    const std::vector<int> after = SequenceFromSeed(SceneRandom::State(), 3);
    SpriteState sprite;
    sprite.halfWidth = 99.0f;
    sprite.Init(controller);
    EXPECT_FLOAT_EQ(sprite.scale, 3.0f) << "the largest draw gives the maximum scale";
    EXPECT_EQ(sprite.aspect, 1.0f) << "a sheet of 0 frames counts as one frame";
    EXPECT_FLOAT_EQ(sprite.halfWidth, 30.0f);
    EXPECT_EQ(sprite.position, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
    sprite.InitAlphaPulse(controller);
    EXPECT_EQ(sprite.pulseSpeed, after[1] % 2 == 0 ? 0.5f : -0.5f) << "the sign from the parity of the second draw";
    EXPECT_EQ(SceneRandom::Next(), after[2]) << "Init and InitAlphaPulse drew one number each";
    EXPECT_EQ(sprite.edgeState, -1);
    EXPECT_EQ(sprite.alpha, 1.0f);
    EXPECT_EQ(sprite.colour, 0xFFFFFFFFu);
}

TEST(SpriteStatePulse, ARespawnReinitialisesExactlyWhenAlphaFallsBelowTheMinimum)
{
    PictureSizeScope picture(200, 100);
    TestSpriteController controller;
    controller.alphaMin = 0.2f;
    controller.alphaMax = 0.9f;
    // Each step adds pulseSpeed * F: 0.26 - 0.05 = 0.21 stays above 0.2, and the next result,
    // 0.16, falls below it and respawns.
    controller.AdvanceTime(0.1);  // F = 0.1
    SpriteState sprite;
    sprite.alpha = 0.26f;
    sprite.pulseSpeed = -0.5f;

    sprite.StepAlphaPulse(controller, true);
    EXPECT_FLOAT_EQ(sprite.alpha, 0.21f);
    EXPECT_EQ(controller.initCalls, 0) << "above the minimum: no respawn";
    sprite.StepAlphaPulse(controller, true);
    EXPECT_EQ(controller.initCalls, 1) << "below the minimum: respawned";
    EXPECT_EQ(sprite.alpha, 0.2f) << "starting at the minimum";
    EXPECT_EQ(sprite.pulseSpeed, 0.5f) << "going up";

    sprite.alpha = 0.88f;
    sprite.StepAlphaPulse(controller, true);
    EXPECT_EQ(sprite.alpha, 0.9f) << "capped at the maximum";
    EXPECT_EQ(sprite.pulseSpeed, -0.5f);
    // The speed is still -0.5, so this step goes to 0.05, again below the minimum; only the false
    // argument holds back the respawn.
    sprite.alpha = 0.1f;
    sprite.StepAlphaPulse(controller, false);
    EXPECT_EQ(controller.initCalls, 1) << "no respawn when not asked";
}

TEST(SpriteStateTests, LeaveAndTouchTestsWithAMirroredSprite)
{
    PictureSizeScope picture(100, 100);
    TestSpriteController controller;  // rectangle 0..100 both ways
    struct Case {
        float x, y;
        bool outTop, outBottom, outLeft, outRight, touchTop, touchBottom, touchLeft, touchRight;
        const char* what;
    };
    // Half width -10 (mirrored), half height 10.
    const Case cases[] = {
        {50, 50, false, false, false, false, false, false, false, false,
         "inside: the signed width of a mirrored sprite touches no side"},
        {-5, 50, false, false, false, false, false, false, false, false, "half out on the left: not gone"},
        {-11, 50, false, false, true, false, false, false, true, false, "gone on the left only past abs(hw)"},
        {111, 50, false, false, false, true, false, false, false, true, "gone on the right"},
        {50, -11, true, false, false, false, true, false, false, false, "gone at the top"},
        {50, 105, false, false, false, false, false, true, false, false, "crossing the bottom"},
    };
    // The out tests use the absolute half size, the touch tests the signed one. At x = -5 the left
    // touch test gets -5 + 10 = 5, so no touch although the sprite hangs half out; at -11 both
    // tests get -1. At y = 105 the lower edge, 115, is past 100 but the upper edge, 95, is still
    // inside.
    for (const Case& c : cases) {
        SpriteState s;
        s.halfWidth = -10.0f;
        s.halfHeight = 10.0f;
        s.position = {c.x, c.y, 0.0f};
        EXPECT_EQ(s.IsOutTop(controller), c.outTop) << c.what;
        EXPECT_EQ(s.IsOutBottom(controller), c.outBottom) << c.what;
        EXPECT_EQ(s.IsOutLeft(controller), c.outLeft) << c.what;
        EXPECT_EQ(s.IsOutRight(controller), c.outRight) << c.what;
        EXPECT_EQ(s.TouchesTop(controller), c.touchTop) << c.what;
        EXPECT_EQ(s.TouchesBottom(controller), c.touchBottom) << c.what;
        EXPECT_EQ(s.TouchesLeft(controller), c.touchLeft) << c.what;
        EXPECT_EQ(s.TouchesRight(controller), c.touchRight) << c.what;
    }
}

// A 100 x 100 picture, a controller at speed 50 stepping 0.05 s frames, and one side.
class BoundControlTest : public ::testing::Test {
protected:
    // picture_ is declared before controller, so the size is set before the controller is built
    // and restored after it is gone. The fixed seed makes random waits and positions repeat.
    BoundControlTest() : picture_(100, 100) { SceneRandom::Seed(7); }

    void Frame()
    {
        time_ += 0.05;
        controller.AdvanceTime(time_);
    }
    DS_BoundControl& Side(int32_t side, int mode)
    {
        // Returns the fixture's own control, so a test can still set fade and wait times through
        // the reference. Until SetSide runs, side is -1 and Check takes nothing.
        bound.mode.value = mode;
        bound.SetSide(side, controller);
        return bound;
    }
    static SpriteState Sprite(float x, float y)
    {
        SpriteState s;
        s.halfWidth = s.halfHeight = 10.0f;
        s.direction[0] = s.direction[1] = 1.0f;
        s.position = {x, y, 0.0f};
        return s;
    }

    PictureSizeScope picture_;
    TestSpriteController controller;
    DS_BoundControl bound;
    double time_ = 0.0;
};

// Check moves a taken sprite on by one phase per call, so each Frame here is followed by one
// Check. The phases are: start the fade-out, fade, start the wait, re-enter at the opposite side,
// fade in, release. Times of zero still cost a frame per phase. While the sprite waits edgeState
// is -1, and holding alone keeps it taken.
TEST_F(BoundControlTest, ModeZeroWithTimesZeroFadesWaitsReentersAndLetsGo)
{
    DS_BoundControl& top = Side(DS_BoundControl::kTop, 0);
    SpriteState s = Sprite(40.0f, -11.0f);  // entirely above the top
    Frame();
    EXPECT_TRUE(top.Check(controller, s)) << "taken: the fade-out starts";
    EXPECT_EQ(s.edgeState, 0);
    EXPECT_EQ(s.alpha, 1.0f);
    Frame();
    EXPECT_TRUE(top.Check(controller, s));
    EXPECT_EQ(s.alpha, 0.0f) << "a fade of 0 ms is at once";
    Frame();
    // Taken before the Check that starts the wait, because that Check draws next[0] for the wait
    // length even with both bounds at 0. The x of the re-entry one frame later then comes from
    // next[1].
    const std::vector<int> next = SequenceFromSeed(SceneRandom::State(), 3);
    EXPECT_TRUE(top.Check(controller, s));
    EXPECT_EQ(s.edgeState, -1) << "faded out: free, waiting";
    EXPECT_TRUE(s.holding);
    EXPECT_EQ(s.waitUntil, controller.Clock()) << "a wait of 0 s";
    Frame();
    EXPECT_TRUE(top.Check(controller, s)) << "still outside with alpha 0: moved to the bottom";
    EXPECT_FLOAT_EQ(s.position.y, 100.0f + 10.0f - 1.0f) << "one pixel into view below the bottom edge";
    EXPECT_EQ(s.position.x, LerpByDraw(0.0f, 100.0f, next[1] / 32767.0))
        << "x along the opposite side from the draw after the wait's";
    EXPECT_EQ(s.reentered, 1);
    EXPECT_TRUE(s.holding);
    EXPECT_EQ(s.alpha, 0.0f);
    Frame();
    EXPECT_TRUE(top.Check(controller, s));
    EXPECT_EQ(s.alpha, 1.0f) << "a fade-in of 0 ms is at once";
    EXPECT_FALSE(s.holding) << "let go";
    EXPECT_EQ(s.edgeState, 0);
    Frame();
    EXPECT_TRUE(top.Check(controller, s));
    EXPECT_EQ(s.edgeState, -1) << "opaque at the start of the frame: released";
    EXPECT_EQ(s.reentered, 0);
    Frame();
    EXPECT_FALSE(top.Check(controller, s)) << "inside again";
}

TEST_F(BoundControlTest, ModeZeroFadesOverItsTimes)
{
    DS_BoundControl& left = Side(DS_BoundControl::kLeft, 0);
    left.fadeOutTime.value = 100;
    left.fadeInTime.value = 100;
    SpriteState s = Sprite(-11.0f, 50.0f);
    // The first Check only starts the fade. Each later frame takes 0.05 / 0.1 = 0.5 off alpha,
    // giving 0.5 and then 0, and the third pass of the loop finds the sprite faded out and starts
    // a wait of 0 s, so the frame after it re-enters.
    Frame();
    ASSERT_TRUE(left.Check(controller, s));
    std::vector<float> alphas;
    for (int i = 0; i < 3; ++i) {
        Frame();
        left.Check(controller, s);
        alphas.push_back(s.alpha);
    }
    EXPECT_NEAR(alphas[0], 0.5f, 1e-6f) << "0.05 s of a 0.1 s fade";
    EXPECT_EQ(alphas[1], 0.0f);
    EXPECT_EQ(s.edgeState, -1) << "the third frame starts the wait";
    Frame();
    ASSERT_TRUE(left.Check(controller, s));
    EXPECT_FLOAT_EQ(s.position.x, 100.0f + 10.0f - 1.0f) << "re-entered at the right";
    Frame();
    left.Check(controller, s);
    EXPECT_NEAR(s.alpha, 0.5f, 1e-6f) << "fading in over 0.1 s";
    Frame();
    left.Check(controller, s);
    EXPECT_EQ(s.alpha, 1.0f);
}

TEST_F(BoundControlTest, ModeOneReflectsOncePushesInsideAndReleases)
{
    DS_BoundControl& right = Side(DS_BoundControl::kRight, 1);
    SpriteState s = Sprite(95.0f, 50.0f);  // touches the right edge
    Frame();
    EXPECT_TRUE(right.Check(controller, s));
    EXPECT_EQ(s.direction[0], -1.0f) << "x multiplier negated";
    EXPECT_EQ(s.direction[1], 1.0f);
    // The sprite still touches, at 95 + 10 = 105, since nothing moves it between the frames. The
    // reflection is already done, so this Check only pushes it to 89; negating again would send it
    // back out.
    Frame();
    EXPECT_TRUE(right.Check(controller, s));
    EXPECT_FLOAT_EQ(s.position.x, 100.0f - 10.0f - 1.0f) << "pushed one pixel inside";
    EXPECT_EQ(s.edgeState, -1) << "released once it no longer touches";
    EXPECT_EQ(s.direction[0], -1.0f) << "negated once";
    EXPECT_FALSE(right.Check(controller, s));
}

TEST_F(BoundControlTest, ModeTwoHoldsForARandomWaitBetweenItsBounds)
{
    DS_BoundControl& bottom = Side(DS_BoundControl::kBottom, 2);
    bottom.minWait.value = 500;
    bottom.maxWait.value = 1500;
    // Draws 0 and 32767 are the ends of the random range and give the bounds themselves, 500 ms
    // and 1500 ms. The controller's time runs on between the passes, which is why the wait is
    // measured from Clock().
    for (int draw : {0, 32767}) {
        SpriteState s = Sprite(50.0f, 111.0f);  // entirely below
        SeedForNextDraw(draw);
        Frame();
        ASSERT_TRUE(bottom.Check(controller, s));
        EXPECT_EQ(s.direction[1], -1.0f);
        const double wait = s.waitUntil - controller.Clock();
        EXPECT_NEAR(wait, draw == 0 ? 0.5 : 1.5, 1e-6) << "draw " << draw;
        int framesHeld = 0;
        // The limit of 100 frames, 5 s, ends the loop if the hold never does; the longest wait
        // needs about 30.
        while (s.holding && framesHeld < 100) {
            Frame();
            bottom.Check(controller, s);
            ++framesHeld;
        }
        const double held = framesHeld * 0.05;
        EXPECT_GE(held, wait - 1e-6) << "held until the hold timer passes the wait";
        EXPECT_LE(held, wait + 0.05 + 1e-6) << "and no frame longer";
        EXPECT_FLOAT_EQ(s.position.y, 100.0f + 10.0f - 1.0f) << "kept no more than a half size outside";
        EXPECT_EQ(s.edgeState, -1) << "no longer entirely outside: released with the hold";
    }
}

TEST_F(BoundControlTest, AnUnknownModeTakesNothingAndCopiesKeepTheValues)
{
    DS_BoundControl& top = Side(DS_BoundControl::kTop, 7);
    // At -50 the sprite is far above the top edge, so only the mode can make Check answer false.
    SpriteState s = Sprite(50.0f, -50.0f);
    Frame();
    EXPECT_FALSE(top.Check(controller, s));
    top.fadeOutTime.value = 5;
    top.maxWait.value = 9;
    DS_BoundControl copy(top);
    EXPECT_EQ(copy.mode.value, 7);
    EXPECT_EQ(copy.fadeOutTime.value, 5u);
    EXPECT_EQ(copy.maxWait.value, 9u);
    EXPECT_EQ(copy.side, -1) << "the owner gives the copy its side";
    EXPECT_FALSE(copy.Check(controller, s)) << "without a side nothing is taken";
}

}  // namespace
