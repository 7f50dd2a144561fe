// Particle records, their behaviours and the quad toolkit, without a device: tables of
// steps with the random sequence pinned (seed 1: 41, 18467, 6334, 26500, 19169, 15724,
// 11478, 29358, 26962, ...).
#include "objects/generators/ParticleQuads.h"
#include "objects/generators/ParticleRecord.h"
#include "params/SceneRandom.h"
#include "support/BenchTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Checks particle stepping and quad building against numbers worked out by hand. A typical record
// test appends behaviours to a record's chain, calls Step with chosen times and reads channels or
// position back. StepCase holds such a run as one table row, whose steps, expected and alive lists
// run in parallel and need equal lengths. Behaviours of a record meet in its channels, so the
// order they are added in is part of the result. Tests that pin random draws reseed the shared
// SceneRandom first. The quad tests fill four vertices and compare positions, texture coordinates
// and colours.
struct StepCase {
    const char* what;
    std::function<void(ParticleRecord&)> build;
    std::vector<float> steps;
    std::function<float(const ParticleRecord&)> read;
    std::vector<float> expected;  // read after each step
    std::vector<bool> alive;      // Step's answer each step
};

float Alpha(const ParticleRecord& p) { return p.channels[ParticleRecord::kAlpha]; }
float Life(const ParticleRecord& p) { return p.channels[ParticleRecord::kLife]; }
float X(const ParticleRecord& p) { return p.position.x; }
float Y(const ParticleRecord& p) { return p.position.y; }
const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

TEST(ParticleProcessTest, EachKindStepsAsItsRuleSays)
{
    const StepCase cases[] = {
        {"life at rate 0.5 dies on reaching exactly 1",
         [](ParticleRecord& p) { p.AddProcess(std::make_unique<PLifeConst>(0.5f)); }, {1, 1}, Life, {0.5f, 1.0f},
         {true, false}},
        {"age dies at its maximum", [](ParticleRecord& p) { p.AddProcess(std::make_unique<PAgeConst>(2.0f)); },
         {1, 1}, [](const ParticleRecord& p) { return p.channels[ParticleRecord::kAge]; }, {1.0f, 2.0f},
         {true, false}},
        {"fade over ages 0..2 at ages 0.5, 1, 2.5: -0.25, -0.25, -0.5, then nothing",
         [](ParticleRecord& p) {
             // The age goes first so that the fade reads this step's age. Each step hands out the
             // remaining change in proportion to the window left: -1 * 0.5 / 2 = -0.25 at age 0.5,
             // then -0.75 * 0.5 / 1.5 = -0.25 at age 1. At age 2.5 the window is over, so the last
             // -0.5 goes out whole.
             p.AddProcess(std::make_unique<PAgeConst>(100.0f));
             p.AddProcess(std::make_unique<PFade>(ParticleRecord::kAlpha, 0.0f, 2.0f, -1.0f));
         },
         {0.5f, 0.5f, 1.5f, 1.0f}, Alpha, {0.75f, 0.5f, 0.0f, 0.0f}, {true, true, true, true}},
        {"a fade whose window lies ahead changes nothing until the age passes its start",
         [](ParticleRecord& p) {
             // The second step lasts 1 s but only its part past the start counts: at age 1.5 that
             // is 0.5 of a 2 s window, so alpha loses 0.25.
             p.AddProcess(std::make_unique<PAgeConst>(100.0f));
             p.AddProcess(std::make_unique<PFade>(ParticleRecord::kAlpha, 1.0f, 3.0f, -1.0f));
         },
         {0.5f, 1.0f}, Alpha, {1.0f, 0.75f}, {true, true}},
        {"steady between life 0 and 1: not at life 0, not from life 1 on",
         [](ParticleRecord& p) {
             // Steady runs before life and so sees the life the previous step left: 0 adds
             // nothing, 0.5 adds 1, and 1 adds nothing. With the two swapped, the first step would
             // already add.
             p.AddProcess(std::make_unique<PSteady>(ParticleRecord::kAlpha, 0.0f, 1.0f, 1.0f));
             p.AddProcess(std::make_unique<PLifeConst>(0.5f));
         },
         {1, 1, 1}, Alpha, {1.0f, 2.0f, 2.0f}, {true, false, false}},
        {"kinetic: x at 10 px/s, y accelerated at 2 px/s2", [](ParticleRecord& p) {
             // Half of 2 gives y = 1 after the first second; the next starts at 2 px/s and adds 2
             // + 1, which makes 4.
             p.AddProcess(std::make_unique<PKinetic>(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(0, 2, 0)));
         },
         {1, 1}, Y, {1.0f, 4.0f}, {true, true}},
        {"a dying record was still moved in its last step", [](ParticleRecord& p) {
             // Life comes first to show that a behaviour answering death does not cut the chain
             // short: the one behind it still takes x from 4 to 8.
             p.AddProcess(std::make_unique<PLifeConst>(0.5f));
             p.AddProcess(std::make_unique<PKinetic>(D3DXVECTOR3(4, 0, 0), kZero));
         },
         {1, 1}, X, {4.0f, 8.0f}, {true, false}},
        {"spin", [](ParticleRecord& p) { p.AddProcess(std::make_unique<PSpin>(2.0f)); }, {0.5f, 0.25f},
         [](const ParticleRecord& p) { return p.channels[ParticleRecord::kAngle]; }, {1.0f, 1.5f}, {true, true}},
    };
    for (const StepCase& c : cases) {
        ParticleRecord particle;
        c.build(particle);
        // Stepping goes on after an answer of false, so a row can also state what a dead record
        // does, as the third step of the steady case does.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(particle.Step(c.steps[i]), c.alive[i]) << c.what << ", step " << i;
            EXPECT_FLOAT_EQ(c.read(particle), c.expected[i]) << c.what << ", step " << i;
        }
    }
}

TEST(ParticleProcessTest, ARecordStartsWithItsDefaultChannelsAndACopyGoesOnWhereItsSourceStood)
{
    const ParticleRecord fresh(1, 2, 3);
    // The step tables count on these defaults: alpha starts at 1, while life, age and angle start
    // at 0.
    const float channels[ParticleRecord::kChannels] = {0, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < ParticleRecord::kChannels; ++i) EXPECT_EQ(fresh.channels[i], channels[i]) << "channel " << i;
    EXPECT_EQ(fresh.previous, D3DXVECTOR3(1, 2, 3));

    ParticleRecord source;
    source.AddProcess(std::make_unique<PAgeConst>(100.0f));
    source.AddProcess(std::make_unique<PFade>(ParticleRecord::kAlpha, 0.0f, 2.0f, -1.0f));
    // Leaves the fade half begun, with alpha at 0.75 and -0.75 still to hand out over 1.5 s, so
    // the copy has progress it could lose.
    source.Step(0.5f);
    ParticleRecord copy(source);
    ASSERT_EQ(copy.Processes().size(), 2u);
    EXPECT_NE(copy.Processes()[1].get(), source.Processes()[1].get()) << "the chain is cloned, not shared";
    // The copy steps first: with a shared fade object, this step would use up change that the
    // source's own step hands out next.
    copy.Step(0.5f);
    source.Step(0.5f);
    EXPECT_FLOAT_EQ(Alpha(copy), 0.5f) << "the copy's fade went on from its remaining change";
    EXPECT_FLOAT_EQ(Alpha(source), 0.5f);
    copy.ClearProcesses();
    EXPECT_TRUE(copy.Step(1.0f)) << "a record without processes lives";
    EXPECT_FLOAT_EQ(Alpha(copy), 0.5f);
}

// A rising flow, one more particle alive each step (each lives 1000 steps), then a
// steady one. Taking a particle the pool lacks allocates it and its behaviour; the pool
// keeps headroom, so that happens in a few rare steps while the flow rises, and never
// once the flow is steady.
TEST(ParticleProcessTest, ARisingFlowGrowsThePoolInAFewStepsAndASteadyOneAllocatesNothing)
{
    ParticlePool pool;
    std::vector<ParticleRecord> list;
    int allocatingSteps = 0;
    for (int step = 0; step < 2000; ++step) {
        // Read before Take, so the comparison covers the whole step: the record, its behaviour,
        // growth of the list itself and the collecting.
        const uint64_t before = AllocationCount();
        ParticleRecord particle = pool.Take(0, 0, 0);
        // With steps of 1 the age reaches 1000 in a particle's 1000th step. The one born in step 0
        // dies in step 999, and from then on births and deaths balance.
        particle.EmplaceProcess<PAgeConst>(1000.0f);
        list.push_back(std::move(particle));
        pool.StepAndCollect(list, 1.0f);
        const bool allocated = AllocationCount() != before;
        allocatingSteps += allocated;
        // The flow levels off at step 999; the hundred steps after it are left unchecked as a
        // margin.
        if (step >= 1100) {
            EXPECT_FALSE(allocated) << "step " << step << ": the flow is steady";
        }
    }
    // After a step the survivors have the ages 1 to 999, one of each.
    EXPECT_EQ(list.size(), 999u) << "a particle dies as the next is born";
    EXPECT_LT(allocatingSteps, 100) << "of the 1000 steps that took a new peak";
}

TEST(ParticleProcessTest, ARecycledRecordIsAsNewAndRebuildsItsBehavioursInTheirOldPlaces)
{
    ParticleRecord particle(5, 6, 7);
    // These references are kept across Recycle on purpose: it retires the behaviours without
    // freeing them, so their addresses can be compared with those handed out later.
    PAgeConst& age = particle.EmplaceProcess<PAgeConst>(100.0f);
    PFade& fade = particle.EmplaceProcess<PFade>(ParticleRecord::kAlpha, 0.0f, 2.0f, -1.0f);
    particle.EmplaceProcess<PKinetic>(D3DXVECTOR3(4, 0, 0), kZero);
    particle.Step(1.0f);
    // Written directly and not by a behaviour: Recycle has to bring this channel back to its
    // default of 1 as well.
    particle.channels[7] = 9.0f;

    particle.Recycle(1, 2, 3);
    const ParticleRecord fresh(1, 2, 3);
    EXPECT_EQ(particle.position, fresh.position);
    EXPECT_EQ(particle.previous, fresh.previous);
    for (int i = 0; i < ParticleRecord::kChannels; ++i)
        EXPECT_EQ(particle.channels[i], fresh.channels[i]) << "channel " << i;
    EXPECT_TRUE(particle.Processes().empty());

    // Rebuilt in another order, one kind new: the retired ones of a kind are reused.
    PFade& fade2 = particle.EmplaceProcess<PFade>(ParticleRecord::kAlpha, 0.0f, 1.0f, -0.5f);
    PAgeConst& age2 = particle.EmplaceProcess<PAgeConst>(3.0f);
    particle.EmplaceProcess<PSpin>(2.0f);
    EXPECT_EQ(&fade2, &fade);
    EXPECT_EQ(&age2, &age);
    ASSERT_EQ(particle.Processes().size(), 3u);
    EXPECT_EQ(particle.Processes()[0].get(), &fade) << "in the order emplaced";
    EXPECT_EQ(fade2.remaining, -0.5f) << "every field rebuilt";
    EXPECT_EQ(age2.maxAge, 3.0f);
    // In the first step the fade reads age 0 and hands out nothing. In the second it reads 0.5,
    // half of its 1 s window, so alpha becomes 1 - 0.5 * 0.5 = 0.75. The spin adds 2 * 0.5 in both
    // steps.
    EXPECT_TRUE(particle.Step(0.5f));
    EXPECT_EQ(Alpha(particle), 1.0f) << "the fade runs first and saw age 0";
    EXPECT_TRUE(particle.Step(0.5f));
    EXPECT_FLOAT_EQ(Alpha(particle), 0.75f) << "a quarter of -0.5 at age 0.5 of the new window";
    EXPECT_EQ(particle.channels[ParticleRecord::kAngle], 2.0f);
    EXPECT_EQ(particle.position, fresh.position) << "the retired walk stays retired";
}

TEST(ParticleProcessTest, TwinkleDrawsTwicePerNewValueAndNeverDies)
{
    SceneRandom::Seed(1);
    ParticleRecord particle;
    particle.AddProcess(std::make_unique<PTwinkle>(ParticleRecord::kSize, 2.0f));
    // The record owns the behaviour, so this reference holds only as long as the chain keeps it.
    const auto& twinkle = static_cast<const PTwinkle&>(*particle.Processes()[0]);
    // Draws 41, 6334, 19169 are not multiples of 3 (the base, a long interval), 11478 is
    // (a brighter value for 0.2 s).
    const float intervals[] = {LerpByDraw(0.2f, 2.5f, 18467 / 32767.0), LerpByDraw(0.2f, 2.5f, 26500 / 32767.0),
                               LerpByDraw(0.2f, 2.5f, 15724 / 32767.0), 0.2f};
    // The first draw of a pair chooses the kind, the second sets the interval or the brightness.
    // Draw 18467 is 0.564 of the range, an interval of about 1.50 s; draw 29358 is 0.896 of it, a
    // value of about 2 * 1.448 = 2.90.
    const float values[] = {2.0f, 2.0f, 2.0f, 2.0f * LerpByDraw(1.0f, 1.5f, 29358 / 32767.0)};
    for (int i = 0; i < 4; ++i) {
        // A step of 3 s outlasts the longest interval of 2.5 s, so each pass ends an interval and
        // takes one pair of draws, eight in all.
        EXPECT_TRUE(particle.Step(3.0f));
        EXPECT_FLOAT_EQ(twinkle.interval, intervals[i]) << "step " << i;
        EXPECT_FLOAT_EQ(particle.channels[ParticleRecord::kSize], values[i]) << "step " << i;
        // Time beyond the interval is dropped, not carried into the next one.
        EXPECT_EQ(twinkle.elapsed, 0.0f);
    }
    // The last interval drawn was 0.2 s, so 0.1 s stays within it and the ninth number is still
    // the next to come.
    EXPECT_TRUE(particle.Step(0.1f)) << "within the interval: no draw";
    EXPECT_EQ(SceneRandom::Next(), 26962);
}

// A region 0..100 square, speed factor 1, re-target period 1000 s, steering time T.
struct WalkOwner : BrownianOwner {
    explicit WalkOwner(unsigned int steeringHundredths)
    {
        // Corners 0 and 3 lie opposite each other and are enough to span the square, whose centre
        // is (50, 50).
        region.corners[0].value = D3DXVECTOR3(0, 0, 0);
        region.corners[3].value = D3DXVECTOR3(100, 100, 0);
        speedFactor.SetValue(1, nullptr);
        retargetPeriod.SetValue(1000, nullptr);
        steeringTime.SetScale(0.01f, 0.0f);
        // The scale turns the stored integer into seconds: 2 becomes 0.02 s, and 0 means no
        // steering time at all.
        steeringTime.SetValue(steeringHundredths, nullptr);
    }
};

TEST(ParticleProcessTest, BrownianDrawsItsStartAndTurnsBackAtLongFrameSteps)
{
    // The walk refers to its owner and does not copy it, so the owner is declared first and
    // outlives it.
    const WalkOwner owner(2);  // 0.02 s
    SceneRandom::Seed(1);
    PBrownian walk(owner);
    // A draw is spread over -100 to 100: 41 gives y = -99.75 and 18467 gives x = 12.72. Drawing x
    // first would swap the two and change the path of a seeded walk.
    EXPECT_FLOAT_EQ(walk.velocity.y, 41 / 32767.0f * 200 - 100) << "y first";
    EXPECT_FLOAT_EQ(walk.velocity.x, 18467 / 32767.0f * 200 - 100);
    // The first re-target comes after 1 to 5 s whatever the owner's period; here it is 1.77 s.
    EXPECT_FLOAT_EQ(walk.retargetTimeLeft, 1 + 4 * (6334 / 32767.0f));
    // The walk has not seen a position yet and assumes it is inside; the first Step settles it.
    EXPECT_TRUE(walk.inside);
    EXPECT_EQ(SceneRandom::Next(), 26500) << "three draws";

    // Outside to the right at 30 frames per second: the steering toward the centre acts
    // for its 0.02 s inside the first step, so the walk heads back at 100 px/s.
    ParticleRecord particle(150, 50, 0);
    // Going from x speed 12.72 to -100 in 0.02 s takes about -5636 px/s2. Applied over the whole
    // 0.033 s step, that would overshoot to about -175, so the acceleration has to stop at the end
    // of the steering time.
    EXPECT_TRUE(walk.Step(1.0f / 30.0f, particle));
    EXPECT_NEAR(walk.velocity.x, -100.0f, 1e-3f);
    EXPECT_NEAR(walk.velocity.y, 0.0f, 1e-3f);
    EXPECT_FALSE(walk.inside);
    float x = particle.position.x;
    // Ten frames at 100 px/s cover about 33 px, so the particle is still right of the edge at 100
    // when the loop ends.
    for (int frame = 0; frame < 10; ++frame) {
        walk.Step(1.0f / 30.0f, particle);
        EXPECT_LT(particle.position.x, x) << "frame " << frame << " moves back toward the region";
        x = particle.position.x;
    }
}

TEST(ParticleProcessTest, BrownianWithinItsSteeringTimeMovesByThePlainRule)
{
    const WalkOwner owner(2);
    SceneRandom::Seed(1);
    PBrownian walk(owner);
    walk.velocity = D3DXVECTOR3(3, -7, 0);
    walk.acceleration = D3DXVECTOR3(250, 125, 0);
    // The three steps below add up to this time, so the last one ends the steering exactly. The
    // particle starts at the centre, where nothing turns it back.
    walk.steerTimeLeft = 0.02f;
    ParticleRecord particle(50, 50, 0);
    D3DXVECTOR3 p = particle.position, v = walk.velocity;
    const D3DXVECTOR3 a = walk.acceleration;
    for (float dt : {0.005f, 0.0075f, 0.0075f}) {
        walk.Step(dt, particle);
        // Written in the grouping the exact comparison needs, since another order of the products
        // may round differently. The first step moves x by 3 * 0.005 + 0.5 * 250 * 0.005 * 0.005 =
        // 0.018125, and the speed rises to 4.25.
        p += 1.0f * (v * dt + (0.5f * a * dt) * dt);
        v += a * dt;
        EXPECT_EQ(particle.position, p) << "dt " << dt;
        EXPECT_EQ(walk.velocity, v) << "dt " << dt;
    }
    EXPECT_EQ(walk.acceleration, a) << "a step that ends the steering exactly keeps it";
    EXPECT_EQ(SceneRandom::Next(), 26500) << "no draw inside the re-target period";
}

TEST(ParticleProcessTest, BrownianStaysFiniteWithoutSteeringTimeOrDirection)
{
    struct Case {
        const char* what;
        unsigned int steering;
        bool degenerateRegion;
        int steps;
        D3DXVECTOR3 expectedVelocity;
    };
    const Case cases[] = {
        {"steering time 0 takes the target at once", 0, false, 3, D3DXVECTOR3(-100, 0, 0)},
        {"at the centre of a region nothing is inside of: the target is rest", 2, true, 1, kZero},
    };
    for (const Case& c : cases) {
        WalkOwner owner(c.steering);
        if (c.degenerateRegion) {
            // The left edge lies right of the right edge, so no x is between them, yet the centre
            // is still (50, 50). The particle starts right there, and a direction of length 0
            // cannot be normalised.
            owner.region.corners[0].value = D3DXVECTOR3(100, 50, 0);
            owner.region.corners[3].value = D3DXVECTOR3(0, 50, 0);
        }
        SceneRandom::Seed(1);
        PBrownian walk(owner);
        ParticleRecord particle(c.degenerateRegion ? 50.0f : 150.0f, 50, 0);
        for (int i = 0; i < c.steps; ++i) walk.Step(1.0f / 30.0f, particle);
        EXPECT_NEAR(walk.velocity.x, c.expectedVelocity.x, 1e-3f) << c.what;
        EXPECT_NEAR(walk.velocity.y, c.expectedVelocity.y, 1e-3f) << c.what;
        // The velocity checks say nothing about the position, which could have picked up a NaN or
        // an infinity on the way.
        EXPECT_TRUE(std::isfinite(particle.position.x) && std::isfinite(particle.position.y)) << c.what;
    }
}

TEST(ParticleProcessTest, RepointedWalksReadTheirNewOwner)
{
    const WalkOwner first(2), second(2);
    std::vector<ParticleRecord> records(1);
    records[0].AddProcess(std::make_unique<PBrownian>(first));
    std::vector<ParticleRecord> copies = records;
    // The copied walk still refers to the first owner until this call, which must leave the
    // original records alone. Both owners hold equal values, so the checks compare addresses.
    RepointBrownian(copies, second);
    EXPECT_EQ(&static_cast<const PBrownian&>(*copies[0].Processes()[0]).Owner(), &second);
    EXPECT_EQ(&static_cast<const PBrownian&>(*records[0].Processes()[0]).Owner(), &first);
}

// [quads] ------------------------------------------------------------------------

TEST(ParticleQuadTest, BuildersPlaceTheFourCornersInSpriteOrder)
{
    using Corners = std::vector<std::pair<float, float>>;
    MediaQuad corners;
    // Stored column by column, top before bottom, as y grows downward. The builders emit bottom
    // before top, hence the order 1, 0, 3, 2 in the last case; z is 5 to show that depth is
    // carried along.
    const D3DXVECTOR3 stored[4] = {{0, 0, 5}, {0, 10, 5}, {10, 0, 5}, {10, 10, 5}};
    for (int i = 0; i < 4; ++i) corners.corners[i].value = stored[i];
    const struct {
        const char* what;
        std::function<void(ParticleQuad&)> build;
        Corners expected;
    } cases[] = {
        {"centred", [](ParticleQuad& q) { BuildCentredQuad(q, 100, 50, 0, 20, 10); },
         {{90, 55}, {90, 45}, {110, 55}, {110, 45}}},
        {"corner", [](ParticleQuad& q) { BuildCornerQuad(q, 10, 20, 0, 30, 40); },
         {{10, 60}, {10, 20}, {40, 60}, {40, 20}}},
        {"rotated", [](ParticleQuad& q) { BuildRotatedQuad(q, kZero, D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(0, 4, 0), 1); },
         {{-1, 2}, {-1, -2}, {1, 2}, {1, -2}}},
        {"segment", [](ParticleQuad& q) { BuildSegmentQuad(q, kZero, D3DXVECTOR3(10, 0, 0), 10, 4, 2); },
         {{0, 2}, {0, -2}, {10, 1}, {10, -1}}},
        {"a segment of length 0 has no width, not NaN",
         [](ParticleQuad& q) { BuildSegmentQuad(q, D3DXVECTOR3(3, 4, 0), kZero, 0, 4, 2); },
         {{3, 4}, {3, 4}, {3, 4}, {3, 4}}},
        {"from corners 1, 0, 3, 2", [&](ParticleQuad& q) { BuildQuadFromCorners(q, corners); },
         {{0, 10}, {0, 0}, {10, 10}, {10, 0}}},
    };
    for (const auto& c : cases) {
        // Zeroed before each build, so the opaque white checked below must come from the builder.
        ParticleQuad quad{};
        c.build(quad);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad.v[i].x, c.expected[i].first) << c.what << ", vertex " << i;
            EXPECT_FLOAT_EQ(quad.v[i].y, c.expected[i].second) << c.what << ", vertex " << i;
            EXPECT_EQ(quad.v[i].colour, 0xFFFFFFFFu) << c.what;
        }
    }
    ParticleQuad quad{};
    BuildQuadFromCorners(quad, corners);
    EXPECT_EQ(quad.v[0].z, 5.0f);
}

TEST(ParticleQuadTest, TextureCoordinatesSetFlipAndJoin)
{
    ParticleQuad quad{};
    BuildCentredQuad(quad, 0, 0, 0, 2, 2);
    // Vertices 0 and 2 have the larger y and take v = 1, so the picture stands upright on a screen
    // whose y grows downward.
    const float standard[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(quad.v[i].u, standard[i][0]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(quad.v[i].v, standard[i][1]) << i;

    const struct {
        bool flipU, flipV;
        float uv[4][2];
    } flips[] = {
        {true, false, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
        {false, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const auto& f : flips) {
        // Each flip works on a fresh copy, otherwise the second would start from the first one's
        // result.
        ParticleQuad flipped = quad;
        FlipQuadUV(flipped, f.flipU, f.flipV);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(flipped.v[i].u, f.uv[i][0]) << "flip u " << f.flipU << ", vertex " << i;
            EXPECT_EQ(flipped.v[i].v, f.uv[i][1]) << "flip u " << f.flipU << ", vertex " << i;
        }
    }
    // The arguments are both u values, then both v values: vertex 0 gets the first u with the
    // second v, vertex 3 the opposite pair.
    SetQuadUV(quad, 0.25f, 0.75f, 0.1f, 0.9f);
    EXPECT_EQ(quad.v[0].u, 0.25f);
    EXPECT_EQ(quad.v[0].v, 0.9f);
    EXPECT_EQ(quad.v[3].u, 0.75f);
    EXPECT_EQ(quad.v[3].v, 0.1f);

    ParticleQuad previous{}, next{};
    BuildSegmentQuad(previous, kZero, D3DXVECTOR3(10, 0, 0), 10, 2, 2);
    BuildSegmentQuad(next, D3DXVECTOR3(10, 2, 0), D3DXVECTOR3(0, 10, 0), 10, 2, 2);
    // Both quads change: the end vertices 2 and 3 of the previous one and the start vertices 0 and
    // 1 of the next meet, which closes the gap at the bend. Vertex 0 lands at (9.5, 1.5).
    JoinSegmentQuads(next, previous);
    EXPECT_EQ(next.v[0].x, previous.v[2].x);
    EXPECT_EQ(next.v[0].y, previous.v[2].y);
    EXPECT_EQ(next.v[1].x, previous.v[3].x);
    EXPECT_FLOAT_EQ(next.v[0].x, (9.0f + 10.0f) / 2) << "next's vertex 0 was (9, 2), previous's 2 was (10, 1)";
}

TEST(ParticleQuadTest, TheColourRuleRoundsAndClampsEachChannelAndTakesNaNAsZero)
{
    ColorAlphaPair pair;
    // Red sits in the low byte here but above green and blue in a D3DCOLOR, so the result carries
    // 0080FF.
    pair.colour.value = 0x00FF8000;  // blue 255, green 128, red 0
    const struct {
        float alpha;
        D3DCOLOR expected;
    } cases[] = {
        {0.5f, 0x800080FF}, {1.0f, 0xFF0080FF}, {2.0f, 0xFF0080FF}, {-1.0f, 0x000080FF},
        {std::numeric_limits<float>::quiet_NaN(), 0x000080FF}, {0.0019f, 0x000080FF}, {0.002f, 0x010080FF},
    };
    // Alpha is scaled by 255 and rounded: 0.5 gives 127.5 and so 0x80, 0.0019 gives 0.48 and so 0,
    // 0.002 gives 0.51 and so 1. NaN needs its own rule, as converting it to an integer is
    // undefined.
    for (const auto& c : cases) EXPECT_EQ(ParticleQuadColour(pair, c.alpha), c.expected) << "alpha " << c.alpha;
}

}  // namespace
