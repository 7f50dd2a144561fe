// Fish, birds and ghosts without a device, frame by frame on a pinned random sequence:
// each draw is checked by the value drawn next.
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/SpriteState.h"

#include "document/TimeLine.h"
#include "params/ParamTestSupport.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kStep = 0.05;  // speed 50: F = 0.05 a frame

// A sprite started as the run-time object starts it: Init, InitAlphaPulse, InitParticle.
SpriteState NewSprite(DS_BaseSpriteProp& controller)
{
    // The order of these calls decides which draw goes where. Two draws are used up before
    // InitParticle starts, so the sprite's own values begin with the third.
    SpriteState sprite;
    sprite.Init(controller);
    sprite.InitAlphaPulse(controller);
    controller.InitParticle(sprite);
    return sprite;
}

// The next draws after the current state, the sequence left as it is.
std::vector<int> NextDraws(size_t count) { return SequenceFromSeed(SceneRandom::State(), count); }

// Both ends are reached: a draw of 0 gives 0 and one of 32767 gives exactly 1.
double Unit(int draw) { return draw / 32767.0; }

// A 200 x 100 picture and a 20-pixel fish in its middle, moving at (vx, vy), with no
// velocity draw due before object time 100.
class FishTest : public ::testing::Test {
protected:
    // The random sequence is shared by all tests, so each one starts it again from seed 1 and does
    // not depend on what ran before.
    FishTest() : picture_(200, 100) { SceneRandom::Seed(1); }

    template <class T>
    static void Place(T& controller, SpriteState& s, float x, float y, float vx, float vy)
    {
        controller.spriteSize.value = 20;
        // The sign of halfWidth carries the mirroring, negative for a fish going left. A vx of 0
        // counts as going right.
        s.halfWidth = vx < 0.0f ? -10.0f : 10.0f;
        s.halfHeight = 10.0f;
        s.position = {x, y, 0.0f};
        s.motion[0] = vx;
        s.motion[1] = vy;
        s.timerA = 100.0;
    }
    // One frame of `dt` seconds (speed 50: F = dt up to 0.2) at the controller.
    static void Step(DS_FishConstructor& controller, SpriteState& s, double dt = kStep)
    {
        // AdvanceTime takes an absolute time, hence the sum. It must come before UpdateParticle,
        // which moves the sprite by the time that has just passed.
        controller.AdvanceTime(controller.LastTime() + dt);
        controller.UpdateParticle(s);
    }

    PictureSizeScope picture_;
};

TEST_F(FishTest, ANewFishDrawsItsVelocityThenItsPointAndFacesItsWay)
{
    // Two draws go to the general start and four to the fish. The seventh is kept to show that
    // nothing more was drawn.
    const std::vector<int> d = SequenceFromSeed(1, 7);  // 41, 18467, 6334, ...
    DS_FishConstructor fish;
    fish.spriteSize.value = 20;
    const SpriteState s = NewSprite(fish);
    // The third draw, 6334, is 0.1933 of the range, so vx is -80 + 160 x 0.1933, about -49.1. This
    // fish starts out to the left and mirrored.
    EXPECT_EQ(s.motion[0], LerpByDraw(-80.0f, 80.0f, Unit(d[2]))) << "vx from the third draw (scale, sign first)";
    EXPECT_EQ(s.motion[1], LerpByDraw(-50.0f, 50.0f, Unit(d[3])));
    EXPECT_EQ(s.position.x, LerpByDraw(0.0f, 200.0f, Unit(d[4])));
    EXPECT_EQ(s.position.y, LerpByDraw(0.0f, 100.0f, Unit(d[5])));
    EXPECT_EQ(s.halfWidth < 0.0f, s.motion[0] < 0.0f) << "mirrored exactly while moving left";
    EXPECT_EQ(std::fabs(s.halfWidth), 10.0f);
    EXPECT_EQ(SceneRandom::Next(), d[6]) << "four draws of its own";

    DS_GhostConstructor ghost;
    // Seeding again gives the ghost the same draws as the fish, so its alpha has to be the
    // seventh, one after the fish's last.
    SceneRandom::Seed(1);
    const SpriteState g = NewSprite(ghost);
    EXPECT_EQ(g.alpha, static_cast<float>(Unit(d[6]))) << "a ghost draws its alpha last";
    EXPECT_EQ(SceneRandom::Next(), SequenceFromSeed(1, 8)[7]);
}

TEST_F(FishTest, AFishTurnsAndMirrorsInTheFrameItLeavesAndKeepsGoingBack)
{
    DS_FishConstructor fish;
    SpriteState s;
    Place(fish, s, 209.0f, 50.0f, 60.0f, 0.0f);  // inside by a pixel
    // At 209 the fish's left edge is at 199, still inside the width of 200. The step adds 60 x 0.2
    // = 12, which puts that edge at 211.
    Step(fish, s, 0.2);                           // x 221: entirely outside
    EXPECT_EQ(s.motion[0], -60.0f) << "outside on the right: turned";
    EXPECT_EQ(s.halfWidth, -10.0f) << "and mirrored in the same frame";
    // The fish is still outside at 218, so the turn must set the direction by the side it left on.
    // Merely flipping the sign would turn it round again in each frame and keep it out there.
    Step(fish, s);
    EXPECT_FLOAT_EQ(s.position.x, 218.0f) << "still outside";
    EXPECT_EQ(s.motion[0], -60.0f) << "still going left";

    Place(fish, s, -13.0f, 50.0f, -60.0f, 0.0f);
    Step(fish, s);
    EXPECT_EQ(s.motion[0], 60.0f) << "out on the left: back to the right";
    EXPECT_EQ(s.halfWidth, 10.0f);

    // Vertically the turn comes earlier than at the sides, as soon as a half crosses. One step of
    // 2 pixels takes the centre from 11 to 9 and the upper edge to -1, with most of the fish still
    // in view.
    Place(fish, s, 100.0f, 11.0f, 0.0f, -40.0f);
    Step(fish, s);
    EXPECT_EQ(s.motion[1], 40.0f) << "its upper half crossed the top: downward at once";
    Place(fish, s, 100.0f, 89.0f, 0.0f, 40.0f);
    Step(fish, s);
    EXPECT_EQ(s.motion[1], -40.0f) << "crossed the bottom: upward";
    // The state is still the fixture's seed, so none of the frames above drew anything.
    EXPECT_EQ(SceneRandom::State(), 1u) << "no draw before a second has passed";
}

TEST_F(FishTest, OnceASecondAnOddDrawRedrawsTheVelocityKeepingItsHorizontalSign)
{
    struct Case {
        int parity;
        float vx;
        const char* what;
    };
    const Case cases[] = {{4, -30.0f, "even: nothing more"}, {7, -30.0f, "odd, going left"}, {9, 30.0f, "odd, going right"}};
    for (const Case& c : cases) {
        DS_FishConstructor fish;
        SpriteState s;
        Place(fish, s, 100.0f, 50.0f, c.vx, 5.0f);
        // The timer starts at 0, so at 1.0 exactly one second has passed. The comparison is strict
        // and the draw falls due only in the next frame, at 1.05.
        s.timerA = 0.0;
        fish.AdvanceTime(1.0);  // the last time 1.0 s: not more than a second yet
        fish.UpdateParticle(s);
        EXPECT_EQ(s.timerA, 0.0) << c.what;
        // Makes the next draw equal to parity. The expected draws have to be listed after this and
        // before the update uses them up.
        SeedForNextDraw(c.parity);
        const std::vector<int> d = NextDraws(4);
        fish.AdvanceTime(1.05);
        fish.UpdateParticle(s);
        // The timer is set whether the draw is even or odd, so an even draw puts off the next
        // chance by another second.
        EXPECT_EQ(s.timerA, 1.05) << c.what;
        if (c.parity % 2 == 0) {
            EXPECT_EQ(s.motion[0], c.vx) << c.what;
            EXPECT_EQ(SceneRandom::Next(), d[1]) << c.what;
            continue;
        }
        // Only the size of the new vx comes from the draw, as its sign is taken from the old one.
        // The vertical speed keeps the sign it was drawn with, so a fish may change between rising
        // and sinking.
        EXPECT_EQ(s.motion[0], std::copysign(LerpByDraw(-80.0f, 80.0f, Unit(d[1])), c.vx)) << c.what;
        EXPECT_EQ(s.motion[1], LerpByDraw(-50.0f, 50.0f, Unit(d[2]))) << c.what;
        EXPECT_EQ(SceneRandom::Next(), d[3]) << c.what;
    }
}

TEST_F(FishTest, BirdsKeepTheirMinimumSpeedsAndSlowOnesArePushedDown)
{
    struct Case {
        float vx, vy;
        float expectedVy;  // a vx below 56 is redrawn: checked by the draw
        const char* what;
    };
    // The minimum is 0.7 of the maximum: 56 across and 35 up or down. A slower vy becomes 35 + vy
    // x 0.3 / 0.7, which maps the range from -35 to 35 onto 20 to 50. A bird rising too slowly
    // therefore sinks afterwards: -30 gives 22.14.
    const Case cases[] = {
        {70.0f, 0.0f, 35.0f, "0 -> 0.7 of the maximum"},
        {70.0f, -30.0f, 22.142857f, "-30 -> 35 - 30 x 0.3 / 0.7"},
        {70.0f, 30.0f, 47.857143f, "30 -> 35 + 30 x 0.3 / 0.7"},
        {70.0f, 40.0f, 40.0f, "fast enough"},
        {-70.0f, -40.0f, -40.0f, "fast enough upward"},
        {-10.0f, 40.0f, 40.0f, "slow leftward: a new |vx| in [56, 80], going left"},
        {20.0f, 40.0f, 40.0f, "slow rightward"},
    };
    for (const Case& c : cases) {
        DS_BirdConstructor bird;
        SpriteState s;
        Place(bird, s, 100.0f, 50.0f, c.vx, c.vy);
        // 12345 is 0.3767 of the range, so a redrawn vx has the size 56 + 24 x 0.3767, about 65.0.
        // It is negative for the bird that came in at -10 and positive for the one at 20.
        SeedForNextDraw(12345);
        const std::vector<int> d = NextDraws(2);
        Step(bird, s);
        EXPECT_NEAR(s.motion[1], c.expectedVy, 1e-4f) << c.what;
        if (std::fabs(c.vx) >= 56.0f) {
            EXPECT_EQ(s.motion[0], c.vx) << c.what;
            EXPECT_EQ(SceneRandom::Next(), d[0]) << c.what << ": nothing drawn";
        } else {
            EXPECT_EQ(s.motion[0], std::copysign(LerpByDraw(56.0f, 80.0f, Unit(d[0])), c.vx)) << c.what;
            EXPECT_EQ(SceneRandom::Next(), d[1]) << c.what << ": one draw";
        }
    }
}

TEST_F(FishTest, HugeMaximumSpeedsSaturateAndTheFishStaysFinite)
{
    DS_BirdConstructor bird;
    // The range from -3e38 to 3e38 is wider than a float can hold, so a plain interpolation
    // between its ends would overflow. The vertical maximum is negative to cover a range given the
    // wrong way round.
    bird.maxSpeedX = 3.0e38f;
    bird.maxSpeedY = -3.0e38f;
    bird.spriteSize.value = 20;
    SpriteState s = NewSprite(bird);
    EXPECT_LE(std::fabs(s.motion[0]), kMaxSpriteSpeed);
    // Ten seconds of frames, so that an error that builds up over many moves or turns would show
    // as well.
    for (int i = 0; i < 200; ++i) Step(bird, s);
    EXPECT_TRUE(std::isfinite(s.position.x) && std::isfinite(s.position.y));
    EXPECT_LE(std::fabs(s.motion[0]), kMaxSpriteSpeed);
    EXPECT_LE(std::fabs(s.motion[1]), kMaxSpriteSpeed);
    EXPECT_EQ(bird.maxSpeedX, 3.0e38f) << "the stored maximum is kept";
}

// A version-1 ghost plays a cycle: fading in for 1.5 s, visible for a frame, fading
// out for 1.5 s, invisible for one frame, in which it re-spawns.
TEST_F(FishTest, AnOldGhostFadesInACycleAndRespawnsInItsOneInvisibleFrame)
{
    DS_GhostConstructor ghost;
    // Called directly here, while the stored-form tests reach the same conversion by reading a
    // version 1 ghost.
    ghost.ConvertLegacyTimeLine();
    DS_TimeLineControl& timeLine = ghost.TimeLine();
    EXPECT_EQ(timeLine.mode.value, 1);
    EXPECT_FLOAT_EQ(timeLine.fadeIn.Result(), 1.5f) << "through the setter: the seconds follow";
    ghost.spriteSize.value = 20;
    SpriteState s = NewSprite(ghost);

    std::vector<std::pair<double, int>> changes;  // (time, new state code)
    int invisibleFrames = 0;
    // One cycle takes 1.5 s, a frame, another 1.5 s and a last frame, about 3.03 s in all. 200
    // frames are 3.33 s, enough for one cycle but not for a second invisible frame.
    for (int frame = 1; frame <= 200; ++frame) {
        const double t = frame / 60.0;
        // The order matters: the cycle needs the new time before it gives the object clock, and
        // the ghost runs on that clock and not on t.
        timeLine.SetLocalTime(t);
        timeLine.Cycle().Accumulate(t, timeLine);
        ghost.AdvanceTime(timeLine.Cycle().ObjectClock());
        const int state = timeLine.GetStateCode();
        // Stores a state only when it differs from the last, so each entry marks the first frame
        // of a phase. The codes are 2 for fading in, 0 for visible, 3 for fading out and 1 for
        // invisible.
        if (changes.empty() || changes.back().second != state) changes.emplace_back(t, state);
        if (state != 1) {
            ghost.UpdateParticle(s);
            EXPECT_EQ(s.alpha, timeLine.GetVisibility()) << "alpha is the visibility";
            continue;
        }
        ++invisibleFrames;
        // Far outside the picture, so that a position within it afterwards can only come from the
        // re-spawn.
        s.position = {1e5f, 1e5f, 0.0f};
        s.timerA = ghost.LastTime();  // no velocity draw in this frame
        // A rehearsal: skip five draws, note the state reached, then seed with the old state to go
        // back. The update must then end in the same state, which shows that it made exactly five
        // draws.
        const uint32_t before = SceneRandom::State();
        SceneRandom::Skip(5);
        const uint32_t afterRespawn = SceneRandom::State();
        SceneRandom::Seed(before);
        ghost.UpdateParticle(s);
        EXPECT_EQ(SceneRandom::State(), afterRespawn) << "re-spawned: vx, vy, x, y, alpha";
        EXPECT_LE(s.position.x, 200.0f) << "at a point of the rectangle";
        // The alpha drawn in the re-spawn does not last beyond this frame, since the visibility of
        // 0 replaces it.
        EXPECT_EQ(s.alpha, 0.0f);
    }
    EXPECT_EQ(invisibleFrames, 1);
    // The entries below are read by index, so a shorter list has to end the test here.
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].second, 2) << "fading in from the first frame";
    EXPECT_EQ(changes[1].second, 0);
    EXPECT_NEAR(changes[1].first - changes[0].first, 1.5, 1.5 / 60.0) << "a 1.5 s fade-in";
    EXPECT_EQ(changes[2].second, 3);
    EXPECT_NEAR(changes[2].first - changes[1].first, 1.0 / 60.0, 1e-9) << "visible for one frame";
    EXPECT_EQ(changes[3].second, 1);
    EXPECT_NEAR(changes[3].first - changes[2].first, 1.5, 1.5 / 60.0) << "a 1.5 s fade-out";
}

TEST_F(FishTest, AtVisibilityOneHalfAGhostsVertexAlphaIsMultipliedTwice)
{
    DS_GhostConstructor ghost;
    // Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(ghost.transparency.Result(), 127) << "transparency 50 through the setter";
    EXPECT_EQ(ghost.TimeLine().coupling.value, 1);
    EXPECT_EQ(ghost.maxSpeedX, 50.0f);
    EXPECT_FLOAT_EQ(ghost.alphaPulseSpeed, 0.66f);
    DS_TimeLineControl& timeLine = ghost.TimeLine();
    timeLine.mode.value = 2;
    ASSERT_TRUE(timeLine.AddWindow({0.0f, 9.0f, 1.0f, 8.0f}));
    timeLine.SetLocalTime(0.5);  // halfway through the fade-in
    ASSERT_EQ(timeLine.GetVisibility(), 0.5f);
    SpriteState s;
    Place(ghost, s, 100.0f, 50.0f, 0.0f, 0.0f);
    Step(ghost, s);
    // The visibility counts twice. UpdateParticle cuts 127 x 0.5 = 63.5 to 63 in the top byte of
    // the colour, then GetParticleColour halves that again, 31.5 to 31.
    EXPECT_EQ(s.colour >> 24, 63u) << "trunc(127 x 0.5)";
    EXPECT_EQ(ghost.GetParticleColour(s.colour) >> 24, 31u) << "trunc(0.5 x 63)";
}

}  // namespace
