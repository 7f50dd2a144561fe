// Flows and rain without a device: directions and velocities, the wobble, the sides
// frame by frame, the active count, the rain's streaks, alphas and re-spawns, and
// clones that outlive their templates.
#include "objects/sprites/FlowSprites.h"

#include "common/NumericGuards.h"
#include "document/TimeLine.h"
#include "params/ParamTestSupport.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kStep = 0.05;  // speed 50: F = 0.05 a frame

template <class T>
std::unique_ptr<T> Cloned(const T& flow)
{
    // Clone hands back a pointer to the base class, so ownership is released and taken up again
    // under the type T. The cast is unchecked and relies on each class cloning itself as its own
    // type.
    return std::unique_ptr<T>(static_cast<T*>(flow.Clone().release()));
}

SpriteState NewSprite(DS_BaseSpriteProp& controller)
{
    SpriteState sprite;
    sprite.Init(controller);
    sprite.InitAlphaPulse(controller);
    controller.InitParticle(sprite);
    return sprite;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // D3DXVec3Length takes a pointer, so the difference needs a variable of its own.
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// The time line shows the object at `visibility` (a schedule fading in over 1 s).
void ShowAt(DS_TimeLineControl& timeLine, float visibility)
{
    timeLine.mode.value = 2;
    timeLine.AddWindow({0.0f, 9.0f, 1.0f, 8.0f});
    // The fade-in lasts one second from time 0, so the local time equals the visibility wanted:
    // 0.55 s gives 0.55. This holds from 0 to 1 only.
    timeLine.SetLocalTime(visibility);
}

// A 200 x 100 picture; 20-pixel sprites; frames of kStep.
class FlowTest : public ::testing::Test {
protected:
    // Each test starts the shared random sequence afresh, whatever ran before it.
    FlowTest() : picture_(200, 100) { SceneRandom::Seed(1); }

    // The clone of a flow of `speed` in `degrees`, its sprites 20 pixels.
    static std::unique_ptr<DS_FlowConstructor> Flow(unsigned int degrees, float speed)
    {
        // The fields are assigned on a template and the clone is returned, because cloning is what
        // computes the speed vector from them. The same assignments on a finished flow would leave
        // its vector as it was.
        DS_FlowConstructor flow;
        flow.direction.value = degrees;
        flow.flowSpeed = speed;
        flow.spriteSize.value = 20;
        return Cloned(flow);
    }
    static SpriteState At(float x, float y, float w = 0.0f)
    {
        SpriteState s;
        s.halfWidth = s.halfHeight = 10.0f;
        // These factors multiply the movement along each axis. 1 leaves it as it is, and a side
        // that reflects sets -1.
        s.direction[0] = s.direction[1] = 1.0f;
        // motion[2] is the sprite's share of the wobble, from -1 to 1. The scale is left to the
        // caller, and as it multiplies the velocity, tests that check a distance set it
        // themselves.
        s.motion[2] = w;
        s.position = {x, y, 0.0f};
        return s;
    }
    // One frame of kStep on the flow's own clock.
    static void Step(DS_FlowConstructor& flow, SpriteState& s)
    {
        // The clock goes forward first, since the update measures its step against it.
        flow.AdvanceTime(flow.LastTime() + kStep);
        flow.UpdateParticle(s);
    }

    PictureSizeScope picture_;
};

TEST_F(FlowTest, TheDirectionTurnsTheSpeedCounterClockwiseOnTheScreen)
{
    struct Case {
        unsigned int degrees;
        float x, y;
        const char* what;
    };
    const Case cases[] = {
        {0, 1, 0, "0: to the right"},
        {90, 0, -1, "90: up the screen"},
        {180, -1, 0, "180: to the left"},
        {270, 0, 1, "270: down"},
        {450, 0, -1, "450 turns as 90"},
    };
    for (const Case& c : cases) {
        const auto flow = Flow(c.degrees, 100.0f);
        // The off-axis part is a rounding residue (1.7e-7 x speed at 0): its sign is not pinned.
        EXPECT_NEAR(flow->SpeedVector().x, 100.0f * c.x, 1e-4f) << c.what;
        EXPECT_NEAR(flow->SpeedVector().y, 100.0f * c.y, 1e-4f) << c.what;
        // For a unit direction (x, y) the cross vector is (-y, x). At 90 degrees the direction is
        // (0, -1), so the cross vector is (1, 0).
        EXPECT_NEAR(flow->CrossVector().x, -c.y, 1e-6f) << c.what << ": the cross vector is V turned a quarter on";
        EXPECT_NEAR(flow->CrossVector().y, c.x, 1e-6f) << c.what;
        SpriteState s = At(100.0f, 50.0f);
        s.scale = 1.0f;
        Step(*flow, s);
        // 100 pixels a second over 0.05 s is 5 pixels along the direction.
        EXPECT_NEAR(s.position.x, 100.0f + 5.0f * c.x, 1e-4f) << c.what;
        EXPECT_NEAR(s.position.y, 50.0f + 5.0f * c.y, 1e-4f) << c.what;
    }
}

TEST_F(FlowTest, AStoredDirectionBeyondTheSignedRangeStillGivesAFiniteTurn)
{
    for (unsigned int degrees : {2147483648u, 2147483648u + 360u, 4294967295u}) {
        const auto flow = Flow(degrees, 100.0f);  // 360 - direction taken unsigned: no overflow
        const D3DXVECTOR4& v = flow->SpeedVector();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << degrees;
        // At angles this large only the length of the vector is checked, as a rotation must not
        // change it whatever angle is reached.
        EXPECT_NEAR(std::hypot(v.x, v.y), 100.0f, 1e-3f) << degrees << ": only turned";
    }
    // Taken unsigned, 360 - (2^32 - 1) wraps to 361, one full turn more than the 1 that 360 - 359
    // gives. Both flows therefore point the same way.
    EXPECT_NEAR(Flow(4294967295u, 100.0f)->SpeedVector().y, Flow(359, 100.0f)->SpeedVector().y, 1e-3f)
        << "2^32 - 1 turns as -1 degrees, as its signed form would";
}

TEST_F(FlowTest, TheWobbleAddsSidewaysAndTheScaleScalesBoth)
{
    DS_FlowConstructor flow;
    flow.flowSpeed = 100.0f;
    flow.wobbleAmplitude.value = 10;  // read directly: the clone's copy computes 30 px/s
    const auto clone = Cloned(flow);
    EXPECT_EQ(clone->wobbleAmplitude.Result(), 30.0f);
    // The direction is 0, so the flow runs along x and the wobble along y. The two parts can be
    // checked separately.
    SpriteState s = At(100.0f, 50.0f, 0.5f);
    s.scale = 0.5f;
    Step(*clone, s);
    EXPECT_NEAR(s.position.x - 100.0f, 0.05f * 50.0f, 1e-4f) << "vx = 100 x 0.5";
    // The sprite's share 0.5, the 30 pixels a second and the scale 0.5 give 7.5 pixels a second,
    // 0.375 pixels in this frame.
    EXPECT_NEAR(s.position.y - 50.0f, 0.05f * 7.5f, 1e-4f) << "vy = 0.5 x 30 x 0.5";
}

TEST_F(FlowTest, TheWobbleIsRedrawnAtItsRateAndARateOfZeroNeverRedrawsIt)
{
    for (unsigned int rate : {0u, 4u}) {  // never; once a second
        DS_FlowConstructor flow;
        flow.wobbleRate.value = rate;
        const auto clone = Cloned(flow);
        SpriteState s = At(100.0f, 50.0f, 0.25f);
        // Whether the wobble changes depends on a first draw being odd, and its new value is the
        // draw after that. The 3 makes the first chance succeed.
        SeedForNextDraw(3);  // odd: a redraw when one is due
        const std::vector<int> d = SequenceFromSeed(SceneRandom::State(), 3);
        int redraws = 0;
        for (int frame = 0; frame < 50; ++frame) {  // 2.5 s
            const double before = s.timerA;
            Step(*clone, s);
            // The timer moves only when a draw has fallen due, which makes it a counter of those
            // frames. At more than 1 s apart they come at about 1.05 and 2.1 s, and a third would
            // lie beyond the 2.5 s run here.
            if (s.timerA != before) ++redraws;
            if (redraws == 1 && s.timerA != before) {
                EXPECT_EQ(s.motion[2], LerpByDraw(-1.0f, 1.0f, d[1] / 32767.0)) << "the draw after the odd one";
                // This check uses up a draw itself, so from here on the sequence is one ahead of
                // d, and the second redraw is only counted.
                EXPECT_EQ(SceneRandom::Next(), d[2]);
            }
        }
        if (rate == 0) {
            EXPECT_EQ(redraws, 0);
            EXPECT_EQ(s.motion[2], 0.25f) << "its first value for ever";
            EXPECT_EQ(SceneRandom::Next(), d[0]) << "nothing drawn";
        } else {
            EXPECT_EQ(redraws, 2) << "each time more than 1 s has passed";
        }
    }
}

TEST_F(FlowTest, OrientationsTwoAndThreeFaceTheMotionAndOneTurnsWithTheFlow)
{
    struct Case {
        int orientation;
        unsigned int degrees;
        D3DXVECTOR3 right, up;
        const char* what;
    };
    const Case cases[] = {
        {2, 0, {1, 0, 0}, {0, 1, 0}, "2, moving right: upright"},
        {2, 180, {-1, 0, 0}, {0, 1, 0}, "2, moving left: mirrored horizontally"},
        {3, 270, {1, 0, 0}, {0, 1, 0}, "3, moving down: upright"},
        {3, 90, {1, 0, 0}, {0, -1, 0}, "3, moving up: mirrored vertically"},
        {1, 90, {0, -1, 0}, {1, 0, 0}, "1: the quad's width along the flow"},
        {5, 90, {1, 0, 0}, {0, 1, 0}, "5: as 0 (axes left as the sprite starts)"},
    };
    // In the orientation 1 row the right axis (0, -1) is the flow's own direction at 90 degrees
    // and the up axis (1, 0) its cross vector. The mirrored rows only change the sign of one axis,
    // so the picture is never turned.
    for (const Case& c : cases) {
        auto flow = Flow(c.degrees, 40.0f);
        flow->orientation.value = c.orientation;
        // Needs a fully started sprite, because orientations that leave the axes alone are checked
        // against their starting values.
        SpriteState s = NewSprite(*flow);
        // The middle of the picture, so that no side acts on the sprite in this frame.
        s.position = {100.0f, 50.0f, 0.0f};
        Step(*flow, s);
        EXPECT_NEAR(Distance(s.rightAxis, c.right), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(Distance(s.upAxis, c.up), 0.0f, 1e-6f) << c.what;
    }
}

TEST_F(FlowTest, TheActiveCountFollowsTheVisibilityWithinBothLimits)
{
    struct Case {
        unsigned int count;
        float visibility;
        unsigned int active;
        const char* what;
    };
    // The count is multiplied by the visibility and cut, so 10 x 0.55 = 5.5 gives 5. The lower
    // limit of one lifts 1 x 0.3 back to 1 but must not turn an empty flow into one sprite. The
    // upper limit bounds what a stored count can ask for.
    const Case cases[] = {
        {10, 0.55f, 5, "a fading flow thins out"},
        {1, 0.0f, 1, "one sprite is always drawn"},
        {1, 0.3f, 1, "at any visibility"},
        {0, 1.0f, 0, "none"},
        {4294967295u, 1.0f, kMaxQuadsPerBuffer, "a stored 2^32 - 1: one buffer's quads"},
        {20000, 0.5f, 10000, "half of a large count"},
    };
    for (const Case& c : cases) {
        DS_FlowConstructor flow;
        flow.spriteCount.value = c.count;
        ShowAt(flow.TimeLine(), c.visibility);
        // If the time line did not give exactly this visibility, the count below would be checked
        // against the wrong product.
        ASSERT_EQ(flow.TimeLine().GetVisibility(), c.visibility) << c.what;
        EXPECT_EQ(flow.GetActiveCount(), c.active) << c.what;
    }
}

TEST_F(FlowTest, AHugeSpeedSaturatesAndTheSpriteStaysInPlay)
{
    DS_FlowConstructor flow;
    flow.flowSpeed = 3.0e38f;
    // With reflecting sides the sprite is sent back in place of fading, waiting and re-entering.
    for (DS_BoundControl& edge : flow.edges) edge.mode.value = 1;
    auto clone = Cloned(flow);
    SpriteState s = At(100.0f, 50.0f);
    s.scale = 2.0f;  // 6e38: beyond the float range
    Step(*clone, s);
    EXPECT_FLOAT_EQ(s.position.x, 100.0f + 0.05f * kMaxSpriteSpeed) << "the velocity saturated";
    EXPECT_EQ(s.direction[1], -1.0f) << "the residue's 1e32 downward, saturated too: bounced at the bottom";
    // Each further frame starts from a very distant position, so an infinity or NaN would be
    // carried along and show up at the end.
    for (int i = 0; i < 20; ++i) Step(*clone, s);
    EXPECT_TRUE(std::isfinite(s.position.x) && std::isfinite(s.position.y));
    EXPECT_EQ(clone->flowSpeed, 3.0e38f) << "stored speed kept";
}

// The sides through the flow, frame by frame.
TEST_F(FlowTest, AFadingSideFadesWaitsHoldsAndReentersAtTheOppositeSide)
{
    auto flow = Flow(90, 100.0f);  // up, 5 pixels a frame
    DS_BoundControl& top = flow->edges[DS_BoundControl::kTop];
    top.fadeOutTime.value = 100;
    top.fadeInTime.value = 200;
    top.maxWait.value = 500;
    // The lower edge is still at 4. One step of 5 takes the centre to -11 and that edge to -1,
    // entirely above the picture.
    SpriteState s = At(50.0f, -6.0f);  // crossing the top: not yet gone
    s.scale = 1.0f;
    Step(*flow, s);
    EXPECT_EQ(s.edgeState, 0) << "entirely outside: the fade-out starts";
    EXPECT_EQ(s.alpha, 1.0f);
    Step(*flow, s);
    // A frame is 50 ms, so the fade-out of 100 ms takes two frames after the one that starts it.
    EXPECT_NEAR(s.alpha, 0.5f, 1e-6f) << "half of 100 ms";
    Step(*flow, s);
    EXPECT_EQ(s.alpha, 0.0f);
    // 16384 of 32767 is just over one half, so the wait between 0 and 500 ms comes to about 250
    // ms. The draw is made when the fade-out has ended, so the seed is set just before that frame.
    SeedForNextDraw(16384);
    Step(*flow, s);
    EXPECT_TRUE(s.holding) << "faded out: the wait starts";
    EXPECT_NEAR(s.waitUntil - flow->Clock(), 0.25, 1e-4) << "half-way between 0 and 500 ms";
    const float heldAt = s.position.y;
    Step(*flow, s);
    EXPECT_NE(s.position.y, heldAt - 5.0f) << "held: not moved up";
    // The picture's height plus the half size would be just out of view. One pixel less lets the
    // sprite touch the picture, so that it does not count as gone again.
    EXPECT_FLOAT_EQ(s.position.y, 100.0f + 10.0f - 1.0f) << "re-entered one pixel into view at the bottom";
    EXPECT_EQ(s.reentered, 1);
    int heldFrames = 0;
    // The limit of 100 frames ends the loop if the hold should never be released, and the count
    // below then fails.
    while (s.holding && heldFrames < 100) {
        const float y = s.position.y;
        Step(*flow, s);
        ++heldFrames;
        if (s.holding) {
            EXPECT_EQ(s.position.y, y) << "a held sprite does not move";
        }
    }
    EXPECT_EQ(heldFrames, 6) << "held until the hold timer passed its 0.25 s wait";
    EXPECT_NEAR(s.alpha, 0.25f, 1e-6f) << "the fade-in starts as the hold ends: 50 of 200 ms";
    // From 0.25 the alpha rises by 50 of 200 ms in each frame, to 0.5, 0.75 and 1. The side lets
    // go of the sprite only in the frame after it is opaque.
    Step(*flow, s);
    Step(*flow, s);
    Step(*flow, s);
    EXPECT_EQ(s.alpha, 1.0f);
    Step(*flow, s);
    EXPECT_EQ(s.edgeState, -1) << "opaque: released";
}

TEST_F(FlowTest, AReflectingSideBouncesAndAHoldingSideBouncesAfterItsWait)
{
    auto flow = Flow(0, 100.0f);  // right
    flow->edges[DS_BoundControl::kRight].mode.value = 1;
    SpriteState s = At(186.0f, 50.0f);
    s.scale = 1.0f;
    // The step to 191 puts the right edge at 201, one pixel past the side. Touching is enough
    // here, while a fading side waits until the sprite is entirely out.
    Step(*flow, s);
    EXPECT_EQ(s.direction[0], -1.0f) << "touched the right side: reflected";
    Step(*flow, s);
    // One step back from 191 only reaches 186 again, so a second is needed before the position can
    // be less.
    Step(*flow, s);
    EXPECT_LT(s.position.x, 186.0f) << "moving left";
    EXPECT_EQ(s.edgeState, -1);

    auto down = Flow(270, 100.0f);
    DS_BoundControl& bottom = down->edges[DS_BoundControl::kBottom];
    bottom.mode.value = 2;
    // With equal limits the wait is 500 ms whatever is drawn, so no seed is needed.
    bottom.minWait.value = bottom.maxWait.value = 500;
    SpriteState d = At(100.0f, 108.0f);
    d.scale = 1.0f;
    Step(*down, d);
    ASSERT_TRUE(d.holding) << "left through the bottom: held";
    // The direction is turned as the hold begins, so the sprite is ready to go up when the wait is
    // over.
    EXPECT_EQ(d.direction[1], -1.0f);
    Step(*down, d);
    // The step took it to 113, and it is brought back to 100 + 10 - 1. Otherwise it would begin
    // its way back from further out and be seen later.
    EXPECT_FLOAT_EQ(d.position.y, 109.0f) << "held no more than a half size outside";
    // Starts at 1 to count the frame above, which was already held.
    int held = 1;
    while (d.holding && held < 100) {
        const float y = d.position.y;
        Step(*down, d);
        if (d.holding) {
            EXPECT_EQ(d.position.y, y) << "a held sprite does not move";
        }
        ++held;
    }
    // 0.5 s is 10 frames of 0.05 s. One more is allowed, as the sum of the steps may fall just
    // short of the end of the wait.
    EXPECT_GE(held, 10) << "0.5 s of clock";
    EXPECT_LE(held, 11);
    const float y = d.position.y;
    Step(*down, d);
    EXPECT_NEAR(d.position.y, y - 5.0f, 1e-4f) << "then up";
}

TEST_F(FlowTest, ACloneOutlivesItsTemplateAndTurnsOnlyItsOwnVectors)
{
    // Held in a ManualObject so that the test can destroy the template at a chosen moment while
    // the clone goes on.
    ManualObject<DS_FlowConstructor> flow;
    flow->flowSpeed = 100.0f;
    flow->edges[DS_BoundControl::kTop].mode.value = 0;
    auto clone = Cloned(*flow);
    EXPECT_NEAR(clone->SpeedVector().x, 100.0f, 1e-4f) << "the copied speed reached V";

    // SetValue passes the new direction on to the vectors at once, unlike an assignment to value.
    // It must reach the flow that owns the parameter and no other.
    flow->direction.SetValue(90, nullptr);
    EXPECT_NEAR(flow->SpeedVector().y, -100.0f, 1e-4f) << "the template turns its own V";
    EXPECT_NEAR(clone->SpeedVector().x, 100.0f, 1e-4f) << "the template's direction leaves the clone alone";
    flow.Kill();  // the slide deletes the template before the first update

    // A clone whose direction still reported to the template would reach for a destroyed object
    // here, and its own vectors would stay as they were.
    clone->direction.SetValue(90, nullptr);
    EXPECT_NEAR(clone->SpeedVector().y, -100.0f, 1e-4f) << "the clone's direction turns its V";
    EXPECT_NEAR(clone->CrossVector().x, 1.0f, 1e-6f) << "and its P";
    SpriteState s = At(50.0f, -6.0f);  // about to leave at the top
    s.scale = 1.0f;
    for (int i = 0; i < 4; ++i) Step(*clone, s);
    EXPECT_EQ(s.reentered, 1) << "the clone's own sides took it through fade, wait and re-entry";
    EXPECT_FLOAT_EQ(s.position.y, 109.0f);
}

// [rain] ---------------------------------------------------------------------

TEST_F(FlowTest, RainFallsStraightDownWithItsStreakUpright)
{
    // Not cloned, so these values and the vector below show what the constructor alone sets up.
    const DS_RainConstructor rain;
    EXPECT_EQ(rain.direction.value, 270u);
    EXPECT_EQ(rain.wobbleAmplitude.value, 0u);
    EXPECT_EQ(rain.flowSpeed, 2000.0f);
    EXPECT_EQ(rain.scaleMin, 0.5f);
    EXPECT_EQ(rain.scaleMax, 1.0f);
    EXPECT_EQ(rain.orientation.value, 1);
    // The tolerance grows with the speed: the rounding left over from the turn is a fraction of
    // it, and 2000 is twenty times the speed used above.
    EXPECT_NEAR(rain.SpeedVector().y, 2000.0f, 2e-3f) << "straight down";
    EXPECT_NEAR(rain.SpeedVector().x, 0.0f, 2e-3f);

    auto clone = Cloned(rain);
    clone->spriteSize.value = 20;
    // No frame is run, so the axes must be right as soon as the drop is started.
    const SpriteState s = NewSprite(*clone);
    EXPECT_NEAR(Distance(s.rightAxis, {1, 0, 0}), 0.0f, 1e-6f) << "90 + 270 degrees: a full turn";
    EXPECT_NEAR(Distance(s.upAxis, {0, 1, 0}), 0.0f, 1e-6f);
    // A rain keeps the edge opacity in motion[0], the slot in which a fish keeps its horizontal
    // speed. This leaves alpha free for the drop's own value.
    EXPECT_EQ(s.motion[0], 1.0f) << "a new drop's edge opacity";
}

TEST_F(FlowTest, ADropsOwnAlphaGoesThroughAFadingSideUnchanged)
{
    for (float pulse : {0.0f, 0.5f}) {
        DS_RainConstructor rain;
        rain.flowSpeed = 100.0f;
        rain.alphaPulseSpeed = pulse;
        rain.alphaMax = 1.0f;
        rain.edges[DS_BoundControl::kBottom].fadeOutTime.value = 100;
        auto clone = Cloned(rain);
        // The first step takes the drop to 111 with its upper edge at 101, out through the bottom.
        // The two frames after it complete the fade of 100 ms, yet alpha must stay at 0.4
        // throughout.
        SpriteState s = At(100.0f, 106.0f);
        s.alpha = 0.4f;
        s.pulseSpeed = 0.0f;  // no pulse step on this drop
        s.motion[0] = 1.0f;
        s.scale = 1.0f;
        for (int i = 0; i < 3; ++i) {
            Step(*clone, s);
            EXPECT_EQ(s.alpha, 0.4f) << "pulse " << pulse << " frame " << i;
        }
        EXPECT_EQ(s.edgeState, 1) << "pulse " << pulse;
        // Checked without a pulse only, as a pulsing drop's opacity is not what this test settles.
        if (pulse == 0.0f) {
            EXPECT_EQ(s.motion[0], 0.0f) << "its edge opacity faded out";
        }
    }
}

TEST_F(FlowTest, APulseFallingBelowItsMinimumRespawnsTheDrop)
{
    DS_RainConstructor rain;
    rain.alphaMin = 0.2f;
    rain.alphaPulseSpeed = 1.0f;
    auto clone = Cloned(rain);
    clone->spriteSize.value = 20;
    SpriteState s = NewSprite(*clone);
    s.position = {100.0f, 10.0f, 0.0f};
    // One frame of the pulse takes off 1.0 x 0.05, and 0.16 is below the minimum of 0.2.
    s.alpha = 0.21f;
    s.pulseSpeed = -1.0f;
    // Far in the future, so the elapsed time is negative and the wobble takes no draw ahead of
    // those listed below.
    s.timerA = 1e9;  // no wobble draw
    const std::vector<int> d = SequenceFromSeed(SceneRandom::State(), 5);
    Step(*clone, s);
    EXPECT_EQ(s.position.x, LerpByDraw(0.0f, 200.0f, d[1] / 32767.0)) << "placed anew: w, x, y, alpha";
    // An alpha is drawn in the re-spawn but the minimum replaces it, so the drop begins its pulse
    // from the bottom. The draw still counts in the sequence.
    EXPECT_EQ(s.alpha, 0.2f) << "starting at the minimum";
    EXPECT_EQ(s.pulseSpeed, 1.0f) << "going up";
    EXPECT_EQ(SceneRandom::Next(), d[4]);
}

// Without a pulse, drops that leave come back at the top; with one, a drop that left
// stays out of view (its side's fade never reaches it) until its pulse re-spawns it.
TEST(RainEdges, WithoutAPulseItStillRainsAfterTenSecondsAndAPulsingDropStaysGoneUntilRespawned)
{
    // Not part of the fixture, so the picture size and the seed are set here.
    PictureSizeScope picture(400, 1000);
    SceneRandom::Seed(1);
    DS_RainConstructor rain;
    rain.spriteSize.value = 20;
    auto clone = Cloned(rain);
    std::vector<SpriteState> drops;
    for (int i = 0; i < 50; ++i) drops.push_back(NewSprite(*clone));
    double t = 0.0;
    // At scales of 0.5 to 1 a drop falls 1000 to 2000 pixels a second and crosses the picture in a
    // second or less. In ten seconds each has to come back many times, and drops lost at the
    // bottom would leave the picture empty.
    for (int frame = 0; frame < 600; ++frame) {
        // The clock moves once a frame, before all the drops. Advancing it for each drop would
        // shorten the step the others see.
        clone->AdvanceTime(t += 1.0 / 60.0);
        for (SpriteState& d : drops) clone->UpdateParticle(d);
    }
    int inside = 0;
    for (const SpriteState& d : drops)
        if (d.position.y > 0.0f && d.position.y < 1000.0f && !d.holding) ++inside;
    // Not all 50, as some may be on their way from the bottom back to the top at this moment.
    EXPECT_GE(inside, 40) << "of 50 drops after 10 s";

    DS_RainConstructor pulsing;
    pulsing.spriteSize.value = 20;
    pulsing.alphaPulseSpeed = 0.1f;
    auto pulse = Cloned(pulsing);
    SpriteState drop = NewSprite(*pulse);
    // Even the smallest scale gives 2000 x 0.5 / 60 = 16.7 pixels a frame, so the very first one
    // takes the drop beyond 1000.
    drop.position = {200.0f, 990.0f, 0.0f};
    drop.alpha = 0.5f;
    // The pulse is rising, so in the two seconds run here it does not fall below its minimum and
    // re-spawn the drop.
    drop.pulseSpeed = 0.1f;
    for (int frame = 0; frame < 120; ++frame) {
        pulse->AdvanceTime(t += 1.0 / 60.0);
        pulse->UpdateParticle(drop);
        // An ASSERT, so that a drop that comes back is reported once and not again for each
        // remaining frame.
        ASSERT_GT(drop.position.y, 1000.0f) << "frame " << frame << ": gone and not back";
    }
}

}  // namespace
