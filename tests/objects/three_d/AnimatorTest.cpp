// The 3D objects' animators and node trees without a device: approach values, the
// butterfly's beat, steering and decisions (checked by the next value drawn), the
// clock's hands through an injected local time, instance counts, drift directions
// and the array items' drift, sway and shared time.
#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"

#include "params/ProcessWideState.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sides differ, so a width used in place of a height changes the expected numbers.
constexpr uint32_t kPictureWidth = 400, kPictureHeight = 300;

// The value the sequence seeded with `seed` gives after `skipped` draws.
int DrawAfter(uint32_t seed, uint64_t skipped)
{
    // The running state is saved and put back, so working out an expected value does not disturb
    // the sequence under test. This relies on Seed accepting a value from State and continuing
    // from it. A skip of 0 gives the first draw.
    const uint32_t saved = SceneRandom::State();
    SceneRandom::Seed(seed);
    SceneRandom::Skip(skipped);
    const int value = SceneRandom::Next();
    SceneRandom::Seed(saved);
    return value;
}

// A seed whose first draw mod 5 is `decision`.
uint32_t SeedForDecision(int decision)
{
    // The loop ends only on a match, so the decision must be from 0 to 4, the possible remainders.
    for (uint32_t seed = 1;; ++seed)
        if (DrawAfter(seed, 0) % 5 == decision) return seed;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The placement is a global that other tests share, so it is saved here and restored in
        // TearDown. It must be set before a test builds a document, because a new clock takes its
        // centre from it. Seed 1 is what makes DrawAfter(1, n) predict the draws of the first
        // object a test makes.
        saved_ = g_picturePlacement;
        g_picturePlacement.pictureWidth = kPictureWidth;
        g_picturePlacement.pictureHeight = kPictureHeight;
        ResetProcessWideState();
        SceneRandom::Seed(1);
    }
    void TearDown() override
    {
        g_picturePlacement = saved_;
        ResetProcessWideState();
        SceneRandom::Seed(1);
    }

    // The run-time object of `doc` (no resource manager: parts without meshes).
    template <class T>
    static std::unique_ptr<T> Make(DS_ABObj_Constructor& doc)
    {
        // The cast is unchecked, so T must be the type that this document creates. The caller owns
        // the result.
        return std::unique_ptr<T>(static_cast<T*>(doc.CreateObject()));
    }
    static AC_Butterfly& Body(const DS_3DObjArray& object, size_t tree = 0)
    {
        // A missing tree or a root with another controller throws here, which fails the test
        // instead of letting it go on with a wrong object.
        return dynamic_cast<AC_Butterfly&>(*object.Instances().at(tree)->Root().Controller());
    }
    // One update whose frame step is `step` (speed 50 makes it the raw step).
    static void StepBy(DS_3DObjArray& object, double& t, double step)
    {
        // Update takes an absolute time, so a test keeps one t per object and passes it to each
        // call. A step of 0 is allowed and updates without moving time.
        t += step;
        object.Update(t);
    }

    PicturePlacement saved_;
};

TEST_F(AnimatorTest, ApproachValueMovesAtItsRateAndStopsAtTheTarget)
{
    // A start value lists current, target and rate. In the second row 8 + 4 = 12 would pass the
    // target and stops at 10; in the fourth 2 - 4 = -2 stops at 0.
    struct Case {
        ApproachValue start;
        float dt;
        float current;
    } cases[] = {
        {{0, 10, 4}, 1.0f, 4.0f},    // rising
        {{8, 10, 4}, 1.0f, 10.0f},   // stopped at the target
        {{10, 0, -4}, 1.0f, 6.0f},   // falling
        {{2, 0, -4}, 1.0f, 0.0f},    // stopped at the target
        {{5, 5, 4}, 1.0f, 5.0f},     // at the target: nothing
    };
    for (const Case& c : cases) {
        ApproachValue v = c.start;
        v.Advance(c.dt);
        EXPECT_FLOAT_EQ(v.current, c.current) << c.start.current << " -> " << c.start.target;
    }
    ApproachValue v{10, 10, 7};
    v.Retarget(0, 0);
    EXPECT_FLOAT_EQ(v.rate, -7.0f) << "a rate of 0 keeps the size, the sign points at the target";
    // The sign passed in is ignored: the value is still 10 and the target 20, so -3 becomes +3.
    v.Retarget(20, -3);
    EXPECT_FLOAT_EQ(v.rate, 3.0f);
    EXPECT_FLOAT_EQ(v.target, 20.0f);
}

TEST_F(AnimatorTest, ANewButterflyDrawsPositionAndHeadingAndItsWingsBeatAtTheirRates)
{
    DS_ButterflyConstructor doc;
    auto object = Make<DS_3DObjArray>(doc);
    AC_Butterfly& body = Body(*object);
    EXPECT_FLOAT_EQ(body.position.x, LerpByDraw(0.0f, 400.0f, DrawAfter(1, 0) / 32767.0));
    EXPECT_FLOAT_EQ(body.position.y, LerpByDraw(0.0f, 300.0f, DrawAfter(1, 1) / 32767.0));
    EXPECT_FLOAT_EQ(body.heading.current, LerpByDraw(0.0f, 360.0f, DrawAfter(1, 2) / 32767.0));
    // If creation drew more or less than three values, this one would not be the fourth of the
    // sequence. The check itself takes a draw, which is why the last line of the test expects
    // index 4.
    EXPECT_EQ(SceneRandom::Next(), DrawAfter(1, 3)) << "a new butterfly draws 3";

    // Inside the rectangle, flying level: no steering, no decision before 0.25 of clock.
    body.position = {200, 150, 0};
    // Heading and target are equal, so there is no turn in progress to affect the beats.
    body.heading = {0, 0, 350};
    // The angle grows by step x 7 x speed, so a speed of -160 gives -22.4 in 0.02. Passing a limit
    // changes only the speed for the next beat: the angle stays at 64 or -62.4 and is not clamped.
    // The four steps add up to 0.08, well short of the first decision.
    struct Beat {
        float angle, speed, expectedAngle, expectedSpeed;
    } beats[] = {
        {0, 100, 14, 100},     // rising: 0.02 x 7 x 100
        {50, 100, 64, -160},   // over 55: the wings turn down
        {0, -160, -22.4f, -160},
        {-40, -160, -62.4f, 100},  // under -55: up again
    };
    double t = 0;
    for (const Beat& beat : beats) {
        body.wingAngle = beat.angle;
        body.wingSpeed = beat.speed;
        StepBy(*object, t, 0.02);
        EXPECT_NEAR(body.wingAngle, beat.expectedAngle, 1e-4) << beat.angle;
        EXPECT_FLOAT_EQ(body.wingSpeed, beat.expectedSpeed) << beat.angle;
    }
    EXPECT_EQ(SceneRandom::Next(), DrawAfter(1, 4)) << "beating and flying draw nothing";
}

TEST_F(AnimatorTest, AButterflyOutsideItsRectangleSteersBack)
{
    DS_ButterflyConstructor doc;
    // On the 400 x 300 picture these fractions give a rectangle from 40 to 360 across and from 60
    // to 240 down.
    doc.leftFraction = 0.1f, doc.rightFraction = 0.9f, doc.topFraction = 0.2f, doc.bottomFraction = 0.8f;
    auto object = Make<DS_3DObjArray>(doc);
    AC_Butterfly& body = Body(*object);
    // A position breaks one side at a time, and the targets of the other axis must keep their
    // starting values: the vertical target stays 50 at the left and right, the heading 90 and the
    // forward speed 50 at the top and bottom.
    struct Case {
        D3DXVECTOR3 position;
        float heading, forward, vertical;
        int wanted;
    } cases[] = {
        {{10, 150, 0}, 0, 300, 50, 0},     // left of 40: heading 0, speed 300
        {{390, 150, 0}, -180, 300, 50, 0}, // right of 360: heading -180
        {{200, 20, 0}, 90, 50, 100, 1},    // above 60: sink, descent wanted
        {{200, 280, 0}, 90, 50, -190, 0},  // below 240: climb
    };
    double t = 0;
    for (const Case& c : cases) {
        // The state is set afresh for each case because the steering of the case before has
        // already changed the targets.
        body.position = c.position;
        body.heading = {90, 90, 350};
        body.forwardSpeed = {50, 50, 350};
        body.vertical = {50, 50, 250};
        body.wantedState = body.glideState = 0;
        // With a step of 0 nothing moves, so the checks see the targets that steering chose for
        // exactly this position.
        StepBy(*object, t, 0.0);
        EXPECT_FLOAT_EQ(body.heading.target, c.heading) << c.position.x << "," << c.position.y;
        EXPECT_FLOAT_EQ(std::fabs(body.heading.rate), 350.0f);
        EXPECT_FLOAT_EQ(body.forwardSpeed.target, c.forward);
        EXPECT_FLOAT_EQ(body.vertical.target, c.vertical);
        EXPECT_EQ(body.wantedState, c.wanted);
    }
}

TEST_F(AnimatorTest, EachDecisionDrawsItsRanges)
{
    // The draw count includes the one that picks the decision. Decisions 3 and 4 draw three more
    // values, but only when the heading has reached its target; while a turn is under way they
    // draw nothing further.
    struct Case {
        int decision;
        bool headingAtTarget;
        uint64_t draws;
    } cases[] = {{0, true, 2}, {1, true, 2}, {2, true, 2}, {3, true, 4}, {4, true, 4}, {3, false, 1}, {4, false, 1}};
    for (const Case& c : cases) {
        SceneRandom::Seed(1);
        DS_ButterflyConstructor doc;
        auto object = Make<DS_3DObjArray>(doc);
        AC_Butterfly& body = Body(*object);
        body.position = {200, 150, 0};
        body.heading = c.headingAtTarget ? ApproachValue{10, 10, 350} : ApproachValue{10, 12, 0};  // rate 0: stays off
        const uint32_t seed = SeedForDecision(c.decision);
        // Seeding comes after the object is made, because a new butterfly takes three draws of its
        // own and would use up the chosen decision.
        SceneRandom::Seed(seed);
        double t = 0;
        StepBy(*object, t, 0.2);
        // The clock reads 0.2 after the first step, still below 0.25, and 0.4 after this one, so
        // the decision falls in this update. The check of lastDecision against the clock confirms
        // it.
        StepBy(*object, t, 0.2);  // clock 0.4: one decision
        EXPECT_EQ(SceneRandom::Next(), DrawAfter(seed, c.draws)) << "decision " << c.decision;
        EXPECT_DOUBLE_EQ(body.lastDecision, object->Controller().Clock()) << "decision " << c.decision;
    }
}

TEST_F(AnimatorTest, GlidingHoldsTheWingsAndEndingAGlideDrawsTheNewBeat)
{
    DS_ButterflyConstructor doc;
    auto object = Make<DS_3DObjArray>(doc);
    AC_Butterfly& body = Body(*object);
    body.position = {200, 150, 0};
    body.heading = {0, 0, 350};
    body.wantedState = 1;
    // The beat takes the angle to -20 - 22.4 = -42.4, past -27.5, so the requested glide can start
    // in this very step. The upper limit then drops to 0 and the wing speed to a hundredth, from
    // -160 to -1.6.
    body.wingAngle = -20;  // below half the lower limit after this beat
    body.wingSpeed = -160;
    double t = 0;
    StepBy(*object, t, 0.02);
    EXPECT_EQ(body.glideState, 1);
    EXPECT_FLOAT_EQ(body.upperLimit, 0.0f);
    EXPECT_FLOAT_EQ(body.wingSpeed, -1.6f);

    // The state is kept so that the object's draw can be repeated below with the same outcome.
    const uint32_t state = SceneRandom::State();
    body.wantedState = 0;
    // Speed and target are both 120, so the value used for the new beat is known: the upper end of
    // its range is 120 / 3 - 50 = -10.
    body.forwardSpeed = {120, 120, 350};
    StepBy(*object, t, 0.02);
    EXPECT_EQ(body.glideState, 0);
    EXPECT_FLOAT_EQ(body.upperLimit, 55.0f);
    const int next = SceneRandom::Next();
    // Going back to the saved state makes RandomRange repeat the object's draw. The order of these
    // lines matters: the following Next equals the earlier one only if the object took exactly one
    // value.
    SceneRandom::Seed(state);
    EXPECT_FLOAT_EQ(body.wingSpeed, RandomRange(-160.0f, 120.0f / 3.0f - 50.0f));
    EXPECT_EQ(next, SceneRandom::Next()) << "the new beat draws 1";
}

TEST_F(AnimatorTest, ClockHandsFollowTheLocalTimeAndKeepTheirAngleWhenItFails)
{
    DS_ClockConstructor doc;
    auto object = Make<DS_3DObjArray>(doc);
    // The time source is set on the document that the running object holds, not on the local one
    // it was created from.
    auto& clock = dynamic_cast<DS_ClockConstructor&>(object->Controller());
    const InstanceTree& tree = *object->Instances().at(0);
    auto hand = [&](size_t i) { return dynamic_cast<AC_ClockArrow*>(tree.Children().at(i)->Controller()); };
    // The hour hand turns 30 degrees an hour and half a degree a minute, so 3:30 gives 90 + 15 =
    // 105, and 15:30 gives the same. The minute hand turns 6 degrees a minute and counts seconds:
    // 30 s give 3 degrees, while the hour hand ignores them and stays at 0.
    struct Case {
        int hour, minute, second;
        float hourAngle, minuteAngle;
    } cases[] = {{3, 30, 0, 105, 180}, {15, 30, 0, 105, 180}, {0, 0, 30, 0, 3}, {11, 59, 0, 359.5f, 354}};
    double t = 0;
    for (const Case& c : cases) {
        clock.localTime = [c](std::tm& out) {
            out.tm_hour = c.hour, out.tm_min = c.minute, out.tm_sec = c.second;
            return true;
        };
        StepBy(*object, t, 0.02);
        EXPECT_FLOAT_EQ(hand(0)->Angle(), c.hourAngle) << c.hour << ":" << c.minute;
        EXPECT_FLOAT_EQ(hand(1)->Angle(), c.minuteAngle) << c.hour << ":" << c.minute;
    }
    // The matrix is copied so that the loop can show that 200 updates with a failing time source
    // neither reset the hand nor let its placement drift.
    const D3DXMATRIX before = tree.Children()[1]->world;
    clock.localTime = [](std::tm&) { return false; };
    for (int i = 0; i < 200; ++i) StepBy(*object, t, 0.02);
    EXPECT_FLOAT_EQ(hand(1)->Angle(), 354.0f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(tree.Children()[1]->world.m[i / 4][i % 4], before.m[i / 4][i % 4]) << i;

    // The real source has no predictable value, so only success and the ranges of hour and minute
    // are checked.
    std::tm now{};
    ASSERT_TRUE(SystemLocalTime(now)) << "the runtime's local time resolves";
    EXPECT_TRUE(now.tm_hour >= 0 && now.tm_hour < 24 && now.tm_min >= 0 && now.tm_min < 60);
}

TEST_F(AnimatorTest, TheClockKeepsItsRectangleAroundItsCentre)
{
    // The sides lie half the size from the centre: 150 - 200 = -50 and 150 + 200 = 350. In the
    // second row half the size is 2147483647, so the left side would be -4294967294 and the bottom
    // 4294967294. Both stop at the int32 limits, while the other two sides come out as exactly 0.
    struct Case {
        int32_t cx, cy;
        unsigned int size;
        int32_t left, right, top, bottom;
    } cases[] = {
        {200, 150, 400, 0, 400, -50, 350},
        {-2147483647, 2147483647, 4294967295u, INT32_MIN, 0, 0, INT32_MAX},  // saturated, not wrapped
    };
    for (const Case& c : cases) {
        DS_ClockConstructor doc;
        doc.clockRectangle.extra1.value = c.cx;
        doc.clockRectangle.extra2.value = c.cy;
        doc.size.value = c.size;
        auto object = Make<DS_3DObjArray>(doc);
        const MediaRectangle& r = dynamic_cast<DS_ClockConstructor&>(object->Controller()).clockRectangle;
        EXPECT_EQ(r.left.value, c.left);
        EXPECT_EQ(r.right.value, c.right);
        EXPECT_EQ(r.top.value, c.top);
        EXPECT_EQ(r.bottom.value, c.bottom);
    }
    // A default document takes half the placement's 400 x 300, which SetUp has put in place before
    // this line.
    DS_ClockConstructor centred;
    EXPECT_EQ(centred.clockRectangle.extra1.value, 200) << "the current picture's centre";
    EXPECT_EQ(centred.clockRectangle.extra2.value, 150);
}

TEST_F(AnimatorTest, InstanceCountsKeepTheNewestTreesUpToTheCap)
{
    DS_ButterflyConstructor doc;
    doc.instanceCount.value = 3;
    auto object = Make<DS_3DObjArray>(doc);
    ASSERT_EQ(object->Instances().size(), 3u);
    // The address is kept to show that the surviving tree is the same object and has not been
    // rebuilt or moved.
    const DS_Frame* newest = &object->Instances()[2]->Root();
    object->Controller().instanceCount.SetValue(1, nullptr);
    ASSERT_EQ(object->Instances().size(), 1u);
    EXPECT_EQ(&object->Instances()[0]->Root(), newest);
    ASSERT_EQ(object->Parts().size(), 2u);
    // The parts hold plain pointers into the trees, so they must be rebuilt when trees go, or they
    // would point at destroyed nodes. One tree has one node in the first part and two in the
    // second.
    EXPECT_EQ(object->Parts()[0].nodes, std::vector<DS_Frame*>{&object->Instances()[0]->Root()});
    EXPECT_EQ(object->Parts()[1].nodes.size(), 2u);

    object->Controller().instanceCount.SetValue(0, nullptr);
    EXPECT_TRUE(object->Instances().empty());
    EXPECT_TRUE(object->Parts()[0].nodes.empty() && object->Parts()[1].nodes.empty());
    object->Update(0.5);
    EXPECT_GT(object->Controller().Clock(), 0.0) << "the clock runs without trees";

    // The arrays above have already drawn from the sequence, so it restarts here for the count at
    // the end of this block: three draws for each tree actually made.
    SceneRandom::Seed(1);
    doc.instanceCount.value = 4294967295u;
    auto capped = Make<DS_3DObjArray>(doc);
    EXPECT_EQ(capped->Instances().size(), kMaxInstanceTrees);
    EXPECT_EQ(capped->Controller().instanceCount.value, 4294967295u) << "the stored count is kept";
    EXPECT_EQ(SceneRandom::Next(), DrawAfter(1, 3 * kMaxInstanceTrees)) << "no draws beyond the cap";

    // In a show the trees draw from its budget: a second array gets what the first left.
    ShowBudget budget(kMaxInstanceTrees + 5, uint64_t{1} << 30);
    doc.budget = &budget;
    auto first = Make<DS_3DObjArray>(doc);
    auto second = Make<DS_3DObjArray>(doc);
    EXPECT_EQ(first->Instances().size(), kMaxInstanceTrees);
    EXPECT_EQ(second->Instances().size(), 5u) << "the budget's rest";
    EXPECT_EQ(budget.Elements(), kMaxInstanceTrees + 5u);
    // Dropping the second array returns its 5 elements, and cutting the first to two trees returns
    // the rest of its share, which leaves 2 in use.
    second.reset();
    first->Controller().instanceCount.SetValue(2, nullptr);
    EXPECT_EQ(budget.Elements(), 2u) << "fewer trees and a dropped array give back";
}

TEST_F(AnimatorTest, DriftDirectionsPointAlongTheirAngleUpThePicture)
{
    // The picture's y grows downwards, so the direction is (cos, -sin) of the angle and 90 degrees
    // gives (0, -1), upwards. The perpendicular is the direction 90 degrees further on, (-sin,
    // -cos): for 270 degrees that is (1, 0).
    struct Case {
        uint32_t angle;
        float dx, dy, px, py;
    } cases[] = {{0, 1, 0, 0, -1}, {90, 0, -1, -1, 0}, {270, 0, 1, 1, 0}, {180, -1, 0, 0, 1}};
    for (const Case& c : cases) {
        DriftDirection d;
        d.SetAngle(c.angle);
        EXPECT_NEAR(d.direction.x, c.dx, 1e-6) << c.angle;
        EXPECT_NEAR(d.direction.y, c.dy, 1e-6) << c.angle;
        EXPECT_NEAR(d.perpendicular.x, c.px, 1e-6) << c.angle;
        EXPECT_NEAR(d.perpendicular.y, c.py, 1e-6) << c.angle;
        EXPECT_EQ(d.angle, c.angle);
    }
}

class ArrayItemTest : public AnimatorTest {
protected:
    // The default speed of 50 keeps the step equal to the time passed, and the item size of 40
    // gives the half size of 20 that the edge checks use.
    std::unique_ptr<DS_3D_in_2D_array> MakeArray(unsigned int count, uint32_t angle, unsigned int sway = 0,
                                                 unsigned int swayRate = 0, unsigned int speed = 50)
    {
        DS_3D_in_2D_array_Constructor doc;
        doc.drift.speed.value = speed;
        doc.itemCount.value = count;
        doc.drift.itemSize.value = 40;
        doc.drift.sway.value = sway;
        doc.drift.swayChangeRate.value = swayRate;
        doc.drift.direction.SetAngle(angle);
        // The local document ends with this function, so the array has to work from its own copy,
        // the one that Document() returns.
        return Make<DS_3D_in_2D_array>(doc);
    }
    static DS_LeafFallAnim& Item(const DS_3D_in_2D_array& array, size_t i)
    {
        return dynamic_cast<DS_LeafFallAnim&>(*array.Items().at(i)->Controller());
    }
};

TEST_F(ArrayItemTest, AnItemDrawsSixteenAndItsStartComesFromThem)
{
    auto array = MakeArray(1, 0);
    const DS_LeafFallAnim& item = Item(*array, 0);
    EXPECT_FLOAT_EQ(item.position._41, LerpByDraw(0.0f, 400.0f, DrawAfter(1, 0) / 32767.0));
    EXPECT_FLOAT_EQ(item.position._42, LerpByDraw(0.0f, 300.0f, DrawAfter(1, 1) / 32767.0));
    // The remaining draws are scaled to their ranges: the sway factor lies from -1 to 1 and the
    // pace from 0.07 to 0.13.
    EXPECT_NEAR(item.swayFactor, DrawAfter(1, 2) / 32767.0 * 2 - 1, 1e-6);
    EXPECT_NEAR(item.pace, DrawAfter(1, 3) / 32767.0 * 0.06 + 0.07, 1e-6);
    const float sign0 = DrawAfter(1, 4) % 2 ? -1.0f : 1.0f;
    EXPECT_NEAR(item.rotations[0].rate, (DrawAfter(1, 5) / 32767.0 * 3 + 7) * sign0, 1e-5);
    // This rotation takes three draws: whether it turns at all, which way, and how fast. An even
    // first draw makes the rate 0, so such an item does not turn about it.
    const float b3 = static_cast<float>(DrawAfter(1, 10) % 2), sign3 = DrawAfter(1, 11) % 2 ? -1.0f : 1.0f;
    EXPECT_NEAR(item.rotations[3].rate, (DrawAfter(1, 12) / 32767.0 * 4 + 3) * b3 * sign3, 1e-5);
    EXPECT_EQ(SceneRandom::Next(), DrawAfter(1, 16));

    SceneRandom::Seed(1);
    auto capped = MakeArray(4294967295u, 0);
    EXPECT_EQ(capped->Items().size(), kMaxArrayItems);
    EXPECT_EQ(capped->Document().itemCount.value, 4294967295u);
    EXPECT_EQ(SceneRandom::Next(), DrawAfter(1, 16 * uint64_t{kMaxArrayItems})) << "no draws beyond the cap";
    auto none = MakeArray(0, 0);
    EXPECT_TRUE(none->Items().empty() && none->Geometry().children.empty());
}

TEST_F(ArrayItemTest, FallingItemsReEnterAtTheTopWithANewX)
{
    auto array = MakeArray(1, 270);
    DS_LeafFallAnim& item = Item(*array, 0);
    // Angle 270 points down, and an item is out once its centre passes 320, the height plus half
    // its size. It then restarts at -20, just hidden above the picture.
    item.position._42 = 300 + 20 + 1;  // below H + half
    const uint32_t state = SceneRandom::State();
    array->Update(0.05);
    // Replaying the saved state gives the x that the object drew on re-entry.
    SceneRandom::Seed(state);
    EXPECT_FLOAT_EQ(item.position._41, RandomRange(0.0f, 400.0f));
    EXPECT_FLOAT_EQ(item.position._42, -20.0f);

    const float y = item.position._42;
    array->Update(0.1);
    // The second update covers 0.1 - 0.05 = 0.05 s, so the item falls 125 x pace, between 8.75 and
    // 16.25 pixels.
    EXPECT_NEAR(item.position._42 - y, 50 * item.pace * 0.05f * 50, 1e-3) << "straight down at speed x pace x 50";
}

TEST_F(ArrayItemTest, ItemsDriftRightAtTheirPaceWithoutSway)
{
    auto array = MakeArray(8, 0);
    std::vector<float> y0;
    for (size_t i = 0; i < 8; ++i) {
        // A start near the left edge keeps the items inside: the fastest moves 2500 x 0.13 x 0.1 =
        // 32.5 pixels, so none re-enters and spoils the measured speed.
        Item(*array, i).position._41 = 10;
        y0.push_back(Item(*array, i).position._42);
    }
    array->Update(0.1);
    for (size_t i = 0; i < 8; ++i) {
        const DS_LeafFallAnim& item = Item(*array, i);
        const float speed = (item.position._41 - 10) / 0.1f;
        EXPECT_NEAR(speed, 2500 * item.pace, 1e-2);
        // The bounds are 2500 times the smallest and largest pace, 0.07 and 0.13.
        EXPECT_TRUE(speed >= 175 - 1e-2 && speed <= 325 + 1e-2) << speed;
        EXPECT_FLOAT_EQ(item.position._42, y0[i]);
    }
}

TEST_F(ArrayItemTest, TwoArraysEachStepOnTheirOwnTime)
{
    auto first = MakeArray(1, 0), second = MakeArray(1, 0);
    // The shared time simply takes the value of the latest update, even when that is earlier, as
    // the second array shows. The steps must come from each item's own last time, or the second
    // array would see time run backwards.
    first->Update(1.0);
    EXPECT_DOUBLE_EQ(g_arrayAnimTime, 1.0);
    second->Update(0.05);
    EXPECT_DOUBLE_EQ(g_arrayAnimTime, 0.05);
    EXPECT_FLOAT_EQ(Item(*first, 0).step, 0.2f) << "a step is at most 0.2";
    EXPECT_FLOAT_EQ(Item(*second, 0).step, 0.05f);
    // The last time moves on to 1.0 although the step was cut to 0.2, so the skipped 0.8 is
    // dropped and not caught up later.
    EXPECT_DOUBLE_EQ(Item(*first, 0).lastTime, 1.0);
    ResetProcessWideState();
    EXPECT_DOUBLE_EQ(g_arrayAnimTime, 0.0);
}

TEST_F(ArrayItemTest, ASwayRateOfZeroNeverChangesTheSway)
{
    struct Case {
        unsigned int rate;
        bool draws;
    } cases[] = {{0, false}, {1000, true}};  // speed 1, rate 1000: a change due every second
    for (const Case& c : cases) {
        auto array = MakeArray(1, 0, 30, c.rate, 1);
        // The item starts in the middle of the picture, because re-entering at an edge would draw
        // a new position and be mistaken for a change of sway.
        Item(*array, 0).position._41 = 200;
        Item(*array, 0).position._42 = 150;
        const uint32_t state = SceneRandom::State();
        const float sway = Item(*array, 0).swayFactor;
        for (int i = 1; i <= 100; ++i) array->Update(i * 0.1);
        // A draw changes the generator's state, so comparing the states shows whether the sway was
        // redrawn at any time in the 10 s.
        EXPECT_EQ(SceneRandom::State() != state, c.draws) << c.rate;
        if (!c.draws) {
            EXPECT_EQ(Item(*array, 0).swayFactor, sway);
        }
        // Rates can be negative, so the angles have to wrap at both ends to stay from 0 up to, but
        // not including, 360.
        for (const auto& r : Item(*array, 0).rotations) EXPECT_TRUE(r.angle >= 0 && r.angle < 360) << r.angle;
    }
}

}  // namespace
