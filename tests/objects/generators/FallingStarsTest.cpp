// The falling stars: their stored form byte for byte and the values the clone derives
// from what was read straight; the first frames on a pinned random sequence against
// hand-listed draws (seed 1: 41, 18467, 6334, 26500, ...); the star counter, the fade
// timing, the direction, the visibility and the halo factor; a pair of batches that
// cannot both lock; hostile values in bounded time; and on the device, cores and halos
// through the glow effect in every blend mode and plainly, and across a device reset.
#include "ParticleSceneFixture.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/generators/FallingStars.h"
#include "params/SceneRandom.h"
#include "slides/SlideTestSupport.h"
#include "support/BenchTable.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// An angle draw r becomes r / 32767 of a full turn: 26500 gives about 5.08 radians.
constexpr float kTwoPi = 6.2831855f;

std::vector<uint8_t> Written(const DS_FallingStars& g)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { g.Write(a); });
}

// Goes through the class registry by name, as reading a document does, and gives null when the
// object read is not a DS_FallingStars. Callers assert on the result before using it.
std::unique_ptr<DS_FallingStars> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    return std::unique_ptr<DS_FallingStars>(dynamic_cast<DS_FallingStars*>(object.release()));
}

// Casting to a reference makes a process of another type throw instead of passing quietly, and
// at() does the same for a chain that is too short. The index is thus part of what a test checks:
// in a star, motion is process 1 and spin is 3; in a trail, motion is 2.
template <class T>
const T& ProcessAt(const ParticleRecord& particle, size_t i)
{
    return dynamic_cast<const T&>(*particle.Processes().at(i));
}

uint8_t AlphaOf(const DX_V::PCT& v) { return static_cast<uint8_t>(v.colour >> 24); }

// Each quad takes four consecutive vertices, and corners 0 and 2 are neighbours, not opposite ends
// of a diagonal. Measuring the distance between them instead of a difference in x gives the side
// of a turned quad too.
float Side(const DS_ParticlesObj& object, int32_t batch, int32_t quad)
{
    const DX_V::PCT* v = &object.BatchVertices(batch)[static_cast<size_t>(quad) * 4];
    return std::hypot(v[2].x - v[0].x, v[2].y - v[0].y);
}

TEST(FallingStarsTest, StoresItsEightValuesTheRegionThenTheTexturedPart)
{
    DS_FallingStars g;
    // The eight numbers differ, so a swapped pair shows in the bytes. The form holds these raw
    // integers, never the derived speeds and times that Result() gives.
    g.starSpeed.SetValue(5, nullptr);
    g.starRate.SetValue(300, nullptr);
    g.direction.value = 90;
    g.starSize.value = 12;
    g.haloFactor.SetValue(50, nullptr);
    g.holdTime.SetValue(150, nullptr);
    g.fadeInTime.SetValue(40, nullptr);
    g.fadeOutTime.SetValue(60, nullptr);
    g.region.SetCentred(D3DXVECTOR3(100, 50, 0), 80, 40);
    g.colour2.colour.value = 0x00123456;
    g.trailSwitch.value = 1;
    ByteBuilder expected;
    expected.Str(L"DS_FallingStars").I32(1);
    for (uint32_t v : {5u, 300u, 90u, 12u, 50u, 150u, 40u, 60u}) expected.U32(v);
    // The region's four corners: centre (100, 50) with width 80 and height 40 spans x 60 to 140
    // and y 30 to 70. The order is top left, bottom left, top right, bottom right.
    for (float v : {60.0f, 30.0f, 0.0f, 60.0f, 70.0f, 0.0f, 140.0f, 30.0f, 0.0f, 140.0f, 70.0f, 0.0f}) expected.F32(v);
    // The textured part comes from the base's own WriteFields, so this test pins where it starts
    // and not how it is laid out.
    expected.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); }));
    const std::vector<uint8_t> written = Written(g);
    EXPECT_EQ(written, expected.bytes);

    const auto read = ReadBack(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(Written(*read), written) << "read back and written again";
    // The scales behind these results: speed is 8 px/s per unit, so 5 gives 40; the halo factor is
    // 1 + stored / 25, so 50 gives 3; times are hundredths of a second, so 150 gives 1.5.
    EXPECT_FLOAT_EQ(read->starSpeed.Result(), 40.0f) << "notified";
    EXPECT_FLOAT_EQ(read->haloFactor.Result(), 3.0f);
    EXPECT_FLOAT_EQ(read->holdTime.Result(), 1.5f);
    EXPECT_FLOAT_EQ(read->fadeInTime.Result(), 0.4f);
    EXPECT_FLOAT_EQ(read->fadeOutTime.Result(), 0.6f);
    // Read straight: the document object keeps what its constructor derived...
    EXPECT_EQ(read->starRate.Result(), 0.0f);
    EXPECT_EQ(read->direction.XAxis(), D3DXVECTOR4(1, 0, 0, 0));
    // ...and the clone's copies derive from the values read.
    const auto clone = read->Clone();
    const auto& stars = dynamic_cast<const DS_FallingStars&>(*clone);
    EXPECT_FLOAT_EQ(stars.starRate.Result(), 6.0f) << "300 x 0.02 stars a second";
    EXPECT_NEAR(stars.direction.XAxis().x, 0.0f, 1e-6f);
    // 90 degrees gives the axis (0, 1), with y pointing up as in mathematics. The screen's y grows
    // downwards, so a star's velocity takes this component with its sign turned round.
    EXPECT_NEAR(stars.direction.XAxis().y, 1.0f, 1e-6f);
    EXPECT_EQ(stars.starSize.value, 12u);
}

// A region from (0, 0) to (100, 100), 20 stars a second gliding right at 40 px/s and
// living 10 s; trails on: 10 a second per star, drifting up to 10 px/s for 1 s.
DS_FallingStars PinnedSky()
{
    DS_FallingStars g;
    g.region.SetCentred(D3DXVECTOR3(50, 50, 0), 100, 100);
    // Assigning .value skips the notification that SetValue gives, so the rates here take effect
    // once the sky is cloned: 1000 x 0.02 = 20 stars a second, and a trail rate of 5 gives 10 a
    // second.
    g.starRate.value = 1000;
    g.starSpeed.SetValue(5, nullptr);
    g.holdTime.SetValue(1000, nullptr);
    g.trailSwitch.value = 1;
    g.trailRate.value = 5;
    g.speed.SetValue(10, nullptr);
    g.life.SetValue(100, nullptr);
    return g;
}

TEST(FallingStarsTest, FirstFramesDrawTrailsThenTheCounterThenFourPerStar)
{
    DS_ParticlesObj object(PinnedSky().Clone());
    auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
    // Seeding follows the construction, so the numbering of the draws starts with the first Update
    // whatever building the object may have drawn.
    SceneRandom::Seed(1);
    object.Update(0.2);  // T = 0.2: no star to trail; n = 2 x trunc(20 x 0.2) = 8, k = 41 mod 9 = 5
    const struct {
        // The fields stand in the order they are drawn: y comes before x. Exchanging the two draws
        // would keep the number of draws but mirror the star field.
        int y, x, angle, spin;
    } drawn[] = {{18467, 6334, 26500, 19169},
                 {15724, 11478, 29358, 26962},
                 {24464, 5705, 28145, 23281},
                 {16827, 9961, 491, 2995},
                 {11942, 4827, 5436, 32391}};
    ASSERT_EQ(g.sources.size(), std::size(drawn));
    // One draw for the counter and four for each of the five stars make 21. The generator's state
    // is compared because a surplus draw would shift everything after it.
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 1 + 4 * 5));
    for (size_t i = 0; i < std::size(drawn); ++i) {
        SCOPED_TRACE(i);
        const ParticleRecord& star = g.sources[i];
        // The region is 100 wide and starts at 0, so a draw r lands at r / 327.67: 6334 gives x =
        // 19.3, and 18467 gives y = 56.4.
        EXPECT_NEAR(star.position.x, drawn[i].x / 327.67f, 1e-3f);
        EXPECT_NEAR(star.position.y, drawn[i].y / 327.67f, 1e-3f);
        EXPECT_EQ(star.channels[ParticleRecord::kAlpha], 0.0f) << "a new star is dark";
        EXPECT_NEAR(star.channels[ParticleRecord::kAngle], drawn[i].angle / 32767.0f * kTwoPi, 1e-6f);
        // The drawn number decides the sense of the turn and the star's speed sets its size: 19169
        // is odd and gives -0.08, 26962 is even and gives +0.08.
        EXPECT_FLOAT_EQ(ProcessAt<PSpin>(star, 3).rate, (drawn[i].spin % 2 ? -1 : 1) * 40 * 0.002f) << "odd turns back";
        EXPECT_EQ(ProcessAt<PKinetic>(star, 1).velocity, D3DXVECTOR3(40, -0.0f, 0));
    }

    object.Update(0.4);  // each star moved 8 px and leaves 2 trails (30 draws); then k = 27644 mod 9 = 5
    ASSERT_EQ(g.trails.size(), 10u);
    // Draws are counted from 0: the first frame used 0 to 20, and each trail takes three, so the
    // first star's two trails begin at 21 and 24. The ten trails end at draw 50, the counter is
    // 51, and the new stars start at 52.
    const float u[2] = {14604 / 32767.0f, 292 / 32767.0f};  // draws 21 and 24
    for (size_t j = 0; j < 2; ++j) {
        const ParticleRecord& trail = g.trails[j];
        const D3DXVECTOR3 v = ProcessAt<PKinetic>(trail, 2).velocity;
        EXPECT_NEAR(D3DXVec3Length(&v), 10 * u[j], 1e-4f) << "trail " << j << ": u drawn first";
        // The two trails divide the path of the last step evenly: 40 px/s x 0.2 s = 8 px, so they
        // lie 2.67 and 5.33 px from where the star was, not at either end.
        EXPECT_NEAR(trail.position.x, drawn[0].x / 327.67f + 8.0f * float(j + 1) / 3.0f, 1e-3f) << "trail " << j;
    }
    // The five new stars are appended behind the old ones, so index 5 is the first star of this
    // frame.
    ASSERT_EQ(g.sources.size(), 10u);
    EXPECT_NEAR(g.sources[5].position.y, 32662 / 327.67f, 1e-3f) << "draw 52";
    EXPECT_NEAR(g.sources[5].position.x, 32757 / 327.67f, 1e-3f) << "draw 53";
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 21 + 30 + 1 + 4 * 5));
    // Batches 0 and 2 hold the cores and halos of the stars, 1 and 3 those of the trails. Both
    // partners of a pair must have the same count, since each particle writes one quad into each.
    EXPECT_EQ(object.BatchCount(0), 10);
    EXPECT_EQ(object.BatchCount(2), 10);
    EXPECT_EQ(object.BatchCount(1), 10);
    EXPECT_EQ(object.BatchCount(3), 10);
}

TEST(FallingStarsTest, OneStarASecondGivesNoneOverHalfASecondAndZeroToTwoOverOne)
{
    DS_FallingStars doc;
    // 50 x 0.02 = 1 star a second.
    doc.starRate.value = 50;
    const auto clone = doc.Clone();
    auto& g = dynamic_cast<DS_FallingStars&>(*clone);
    SceneRandom::Seed(1);
    // Truncation comes before the doubling. Doubling first would give 1 and let a star through now
    // and then.
    g.SpawnStars(0.5);  // n = 2 x trunc(0.5) = 0
    EXPECT_TRUE(g.sources.empty());
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 1)) << "the counter draws even for none";
    g.SpawnStars(1.0);  // n = 2: 18467 mod 3 = 2
    EXPECT_EQ(g.sources.size(), 2u);
    // Two counter draws so far, one for each call, and four draws for each of the two stars.
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 2 + 4 * 2));

    int seen[3] = {};
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        // A fresh clone for each seed, so the size of the list is the result of this one spawn.
        const auto fresh = doc.Clone();
        auto& f = dynamic_cast<DS_FallingStars&>(*fresh);
        SceneRandom::Seed(seed);
        f.SpawnStars(1.0);
        // The bound is asserted before the size is used as an index into the three counters.
        ASSERT_LE(f.sources.size(), 2u);
        ++seen[f.sources.size()];
    }
    // A count drawn evenly from 0, 1 and 2 puts about 1000 of the 3000 seeds in each slot. The
    // seeds are fixed, so the outcome is the same on each run.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], 1000, 100) << k << " stars: one chance in three";
}

TEST(FallingStarsTest, ASteadyNightReusesDeadStarsAndTrailsWithoutAllocating)
{
    // The numbers are chosen so that stars die and are replaced while the allocations are counted:
    // 0.2 + 0.5 + 0.3 s make a life of 1 s, and the trails live 0.5 s.
    DS_FallingStars doc = PinnedSky();
    doc.starRate.value = 1250;  // 25 a second, each living 1 s
    doc.fadeInTime.SetValue(20, nullptr);
    doc.holdTime.SetValue(50, nullptr);
    doc.fadeOutTime.SetValue(30, nullptr);
    doc.trailRate.value = 50;
    doc.life.SetValue(50, nullptr);
    SceneRandom::Seed(1);
    DS_ParticlesObj object(doc.Clone());
    auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
    int i = 1;
    // Growing lists allocate, so 20 s of play comes first. Counting from the start would measure
    // the warm-up and not the steady state.
    for (; i <= 1200; ++i) object.Update(i / 60.0);  // twenty lives: lists, pools and batches at their steady sizes
    ASSERT_GT(g.sources.size(), 5u);
    ASSERT_GT(g.sourcePool.SpareCount(), 0u) << "dead stars are kept";
    // The 120 frames that follow cover 2 s, twice a star's life, so the stars alive now are gone
    // by the end and spare records must have been taken back into use.
    const uint64_t before = AllocationCount();
    for (; i <= 1320; ++i) object.Update(i / 60.0);
    EXPECT_EQ(AllocationCount() - before, 0u);
    // A record taken from the pool still carries its old processes. Adding a second chain to it
    // would give more than five and run the star's motion and fades twice.
    EXPECT_EQ(g.sources.back().Processes().size(), 5u) << "a reused star has the star's chain";
}

TEST(FallingStarsTest, AStarFadesInHoldsFadesOutAndDiesOnTime)
{
    DS_FallingStars g;
    g.fadeInTime.SetValue(50, nullptr);
    g.holdTime.SetValue(100, nullptr);
    g.fadeOutTime.SetValue(50, nullptr);
    // The times went through SetValue, so their results are derived already and the star can be
    // made without a clone.
    ParticleRecord star = g.MakeStar();
    const struct {
        // With 0.5 s in, 1 s held and 0.5 s out, the fade-out starts at 1.5 and ends at 2.0. At
        // 1.75 half of it remains, so alpha is 0.5; at 2.0 the star is both dark and reported
        // dead.
        float age, alpha;
        bool alive;
    } steps[] = {{0.25f, 0.5f, true}, {0.5f, 1.0f, true},  {1.0f, 1.0f, true},
                 {1.5f, 1.0f, true},  {1.75f, 0.5f, true}, {2.0f, 0.0f, false}};
    float age = 0.0f;
    for (const auto& s : steps) {
        bool alive = true;
        // The age carries over from row to row, so one star is followed through its whole life.
        // Steps of 0.125 are exact in binary, so the age meets each checkpoint without rounding
        // error.
        while (age < s.age) {
            alive = star.Step(0.125f);
            age += 0.125f;
        }
        EXPECT_NEAR(star.channels[ParticleRecord::kAlpha], s.alpha, 1e-6f) << "at " << s.age << " s";
        EXPECT_EQ(alive, s.alive) << "at " << s.age << " s";
    }

    // Zero times: the fades are complete and the star done at its first step, even a step of 0.
    for (float dt : {0.0f, 1.0f / 60}) {
        // The three times are left at their defaults, which are zero.
        DS_FallingStars instant;
        ParticleRecord flash = instant.MakeStar();
        EXPECT_FALSE(flash.Step(dt)) << "step " << dt;
        // Comparing with 0 also catches NaN, which a division by a zero fade time could leave in
        // the alpha.
        EXPECT_EQ(flash.channels[ParticleRecord::kAlpha], 0.0f) << "step " << dt;
    }
}

TEST(FallingStarsTest, TheDirectionGlidesStarsAcrossTheScreen)
{
    // Speed 10 gives 80 px/s. The velocity is (cos, -sin) x 80 on a screen whose y grows
    // downwards: at 270 degrees the sine is -1, so y is +80 and the star falls.
    const struct {
        unsigned int degrees;
        D3DXVECTOR3 velocity;
        const char* what;
    } cases[] = {{270, {0, 80, 0}, "down"}, {0, {80, 0, 0}, "right"}, {90, {0, -80, 0}, "up"}, {180, {-80, 0, 0}, "left"}};
    for (const auto& c : cases) {
        DS_FallingStars doc;
        doc.starSpeed.SetValue(10, nullptr);
        doc.direction.value = c.degrees;  // read straight: the clone derives the axes
        const auto clone = doc.Clone();
        ParticleRecord star = dynamic_cast<DS_FallingStars&>(*clone).MakeStar();
        // The star appears at a random place, so the start is copied before the step and just the
        // difference is compared: half of the velocity after 0.5 s.
        const D3DXVECTOR3 from = star.position;
        star.Step(0.5f);
        EXPECT_NEAR(star.position.x - from.x, c.velocity.x / 2, 1e-4f) << c.what;
        EXPECT_NEAR(star.position.y - from.y, c.velocity.y / 2, 1e-4f) << c.what;
    }
}

TEST(FallingStarsTest, InvisibleStarsDrawAtAlphaZeroAndKeepSpawning)
{
    // 100 stars a second at full brightness from their first step, with trails.
    DS_FallingStars doc;
    // 5000 x 0.02 = 100 stars a second. They hold for 10 s, so none dies within the 0.6 s played
    // here.
    doc.starRate.value = 5000;
    doc.holdTime.SetValue(1000, nullptr);
    doc.starSize.value = 8;
    doc.trailSwitch.value = 1;
    doc.trailRate.value = 30;
    doc.trailSize.SetValue(50, nullptr);
    doc.life.SetValue(100, nullptr);
    for (int mode : {0, 1}) {
        // Both modes start from the same seed, so the timeline's mode is the one setting that
        // differs between the two runs.
        SceneRandom::Seed(1);
        DS_ParticlesObj object(doc.Clone());
        auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
        g.TimeLine().mode.value = mode;  // a cycle starts invisible
        for (int frame = 1; frame <= 6; ++frame) object.Update(0.1 * frame);
        ASSERT_GT(g.sources.size(), 10u) << "mode " << mode;
        ASSERT_GT(g.trails.size(), 10u) << "mode " << mode;
        int lit = 0;
        for (int32_t b = 0; b < 4; ++b) {
            // An empty batch would pass the invisible case without a look at a single quad, so
            // each batch must hold something first.
            ASSERT_GT(object.BatchCount(b), 0) << "batch " << b;
            for (int32_t q = 0; q < object.BatchCount(b); ++q)
                if (AlphaOf(object.BatchVertices(b)[static_cast<size_t>(q) * 4]) != 0) ++lit;
        }
        // The visible case asks for some lit quads and not for all of them, because stars spawned
        // in the last step still have alpha 0.
        if (mode == 0)
            EXPECT_GT(lit, 0) << "visible: stars past their first step shine";
        else
            EXPECT_EQ(lit, 0) << "invisible: every core and halo at alpha 0";
    }
}

TEST(FallingStarsTest, HalosAreTheHaloFactorTimesTheCoreSize)
{
    const struct {
        unsigned int stored;
        float factor;
    } cases[] = {{0, 1.0f}, {25, 2.0f}, {100, 5.0f}};
    for (const auto& c : cases) {
        DS_FallingStars doc;
        // Worked through for stored 25: the star core is 16 px and its halo 16 x 2 = 32; the trail
        // core is 0.5 x 16 = 8 px and its halo 16.
        doc.starSize.value = 16;
        doc.haloFactor.SetValue(c.stored, nullptr);
        doc.trailSize.SetValue(50, nullptr);
        DS_ParticlesObj object(doc.Clone());
        auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
        // The particles are placed by hand and WriteStarQuads is called without an Update, so
        // nothing spawns and quad 0 of each batch is the one put here.
        g.sources.emplace_back(40.0f, 40.0f, 0.0f);
        // A turn that is no multiple of a right angle, so the measured side holds for a rotated
        // quad and not just for an upright one.
        g.sources.back().channels[ParticleRecord::kAngle] = 0.7f;
        g.trails.emplace_back(20.0f, 20.0f, 0.0f);
        g.WriteStarQuads(object);
        EXPECT_NEAR(Side(object, 0, 0), 16.0f, 1e-4f) << "the core, turned";
        EXPECT_NEAR(Side(object, 2, 0), 16.0f * c.factor, 1e-4f) << "stored " << c.stored;
        EXPECT_NEAR(Side(object, 1, 0), 8.0f, 1e-4f) << "the trail core: trail size x star size";
        EXPECT_NEAR(Side(object, 3, 0), 8.0f * c.factor, 1e-4f) << "stored " << c.stored;
    }
}

TEST(FallingStarsTest, APairWhoseSecondBatchCannotLockIsLeftUnwrittenAndClosed)
{
    const struct {
        // With three batches, halo batch 3 is missing and the trails' pair (1, 3) fails while the
        // stars' pair (0, 2) still works. With two, batch 2 is missing as well and both pairs
        // fail.
        int32_t batches;
        bool starsWritten;
    } cases[] = {{3, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batches);
        DS_ParticlesObj object(PinnedSky().Clone());
        object.ResizeBatches(c.batches);  // batch 3 (and 2) missing: those pairs cannot lock
        auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
        g.sources.emplace_back(40.0f, 40.0f, 0.0f);
        g.trails.emplace_back(20.0f, 20.0f, 0.0f);
        g.WriteStarQuads(object);
        // Vertices that were never written have x = 0, so a non-zero x in the first vertex marks a
        // batch that took a quad.
        const auto written = [&](int32_t b) { return object.BatchVertices(b)[0].x != 0.0f; };
        EXPECT_EQ(written(0), c.starsWritten) << "star cores";
        EXPECT_FALSE(written(1)) << "trail cores without their halos";
        ParticleQuad quad;
        // A quad around x = 5 would leave a non-zero x in a batch that was still open. A batch
        // that stays at zero after these writes was closed again when its partner could not be
        // locked.
        BuildCentredQuad(quad, 5, 5, 0, 2, 2);
        object.WriteQuad(quad, 1, 0);
        object.WriteQuad(quad, 0, 0);
        EXPECT_FALSE(written(1)) << "the trail cores were unlocked again";
        EXPECT_EQ(written(0), c.starsWritten) << "the star cores were unlocked again";
    }
}

TEST(FallingStarsTest, TheSpawnLoopStopsAtTheStarCapWithoutFurtherDraws)
{
    DS_FallingStars doc;
    doc.starRate.value = 0xFFFFFFFFu;
    const auto clone = doc.Clone();
    auto& g = dynamic_cast<DS_FallingStars&>(*clone);
    // Filled by hand to three short of the cap, so a single spawn reaches it.
    g.sources.resize(kMaxLiveElements - 3);
    SceneRandom::Seed(1);
    g.SpawnStars(1.0);  // k = 41: three fit
    EXPECT_EQ(g.sources.size(), kMaxLiveElements);
    // The rate is so large that the remainder leaves the drawn 41 as it is, so 41 stars are
    // wanted. Three fit, and just those three use their four draws: 1 + 12 = 13.
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 1 + 4 * 3));
    g.SpawnStars(2.0);
    EXPECT_EQ(g.sources.size(), kMaxLiveElements);
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(1, 1 + 4 * 3 + 1)) << "the counter alone";
}

// Looks at the quads in use, four vertices for each one counted. What lies in the buffer behind
// them is not drawn and may hold anything.
bool AllFinite(const DS_ParticlesObj& object)
{
    for (int32_t b = 0; b < 4; ++b) {
        const std::vector<DX_V::PCT>& vertices = object.BatchVertices(b);
        const size_t n = static_cast<size_t>(object.BatchCount(b)) * 4;
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].u))
                return false;
    }
    return true;
}

TEST(FallingStarsTest, HostileValuesPlayInBoundedWork)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint32_t huge = 0xFFFFFFFFu;
    const struct {
        // Each row changes a document object and states what must hold after play; the checks
        // common to the rows stand in the loop below.
        const char* what;
        std::function<void(DS_FallingStars&)> set;
        std::function<void(const DS_FallingStars&)> expect;
    } rows[] = {
        {"star rate and trail rate 4294967295, everything living on",
         [huge](DS_FallingStars& g) {
             g.starRate.value = huge;
             g.holdTime.value = huge;
             g.trailSwitch.value = 1;
             g.trailRate.value = huge;
             g.life.value = huge;
         },
         [](const DS_FallingStars& g) {
             // Nothing dies during the 8 s played, so both lists fill up to their caps and stay
             // there instead of growing with the rate.
             EXPECT_EQ(g.sources.size(), kMaxLiveElements) << "the star cap";
             EXPECT_EQ(g.trails.size(), kMaxLiveElements) << "the trail cap";
         }},
        {"every speed, size and factor 4294967295",
         [huge](DS_FallingStars& g) {
             g.starRate.value = 5000;
             g.holdTime.value = 1000;
             g.starSpeed.value = g.starSize.value = g.haloFactor.value = huge;
             g.trailSwitch.value = 1;
             g.trailRate.value = 30;
             g.trailSize.value = g.speed.value = huge;
             g.life.value = 100;
         },
         [](const DS_FallingStars& g) { EXPECT_FALSE(g.sources.empty()); }},
        {"zero fade and hold times",
         [](DS_FallingStars& g) {
             g.starRate.value = 5000;
             g.trailSwitch.value = 1;
             g.trailRate.value = 30;
             g.life.value = 0;
         },
         [](const DS_FallingStars& g) {
             // With zero times a star is done at its first step, so the survivors are those
             // spawned after this frame's stepping, and their age is still 0.
             for (const ParticleRecord& star : g.sources)
                 ASSERT_EQ(star.channels[ParticleRecord::kAge], 0.0f) << "only this step's stars are left";
         }},
        {"NaN region, through the reader",
         [nan](DS_FallingStars& g) {
             g.starRate.value = 5000;
             g.region.corners[0].value = D3DXVECTOR3(nan, nan, nan);
             g.region.corners[3].value = D3DXVECTOR3(nan, 1, 0);
         },
         [](const DS_FallingStars& g) {
             // A region with NaN corners must put its stars exactly at the origin. NaN compares
             // unequal to everything, so this also fails for a position that kept one.
             for (const ParticleRecord& star : g.sources) ASSERT_EQ(star.position, D3DXVECTOR3(0, 0, 0));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DS_FallingStars doc;
        row.set(doc);
        // The values travel the way a document's do: written, read back, then cloned below. Limits
        // applied on reading and those applied when values are derived both get their turn.
        const auto read = ReadBack(Written(doc));
        ASSERT_TRUE(read);
        SceneRandom::Seed(1);
        DS_ParticlesObj object(read->Clone());
        auto& g = dynamic_cast<DS_FallingStars&>(object.Generator());
        for (int frame = 1; frame <= 40; ++frame) object.Update(0.2 * frame);
        row.expect(g);
        // The number of quads follows the lists up to the cap, and a halo batch matches its core
        // batch even under these values.
        EXPECT_EQ(object.BatchCount(0), int32_t(std::min<size_t>(g.sources.size(), kMaxLiveElements)));
        EXPECT_EQ(object.BatchCount(2), object.BatchCount(0));
        EXPECT_EQ(object.BatchCount(1), int32_t(std::min<size_t>(g.trails.size(), kMaxLiveElements)));
        EXPECT_EQ(object.BatchCount(3), object.BatchCount(1));
        EXPECT_TRUE(AllFinite(object));
    }
}

// [device] -----------------------------------------------------------------------
const FileLinkKey kWhiteCore = ParticlePictureLink(21), kQuadrantHalo = ParticlePictureLink(22),
                  kTrailDot = ParticlePictureLink(23);
const Rgba kYellow{255, 255, 0};

// Opaque black: unlike the grey of the lettering's tests, it adds nothing where a blend mode adds
// to the background, so the halo's colours stay recognisable.
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }

class FallingStarsDrawTest : public ParticleSceneFixture {
protected:
    // Stars that stay where they appear, at (128, 96), 24 pixels: green cores of a white
    // image; halos four times as large of the quadrant image in white; over black, with
    // a blue rectangle listed below.
    PixelProbe PlayStars(const std::function<void(DS_FallingStars&)>& set = {})
    {
        EffectSlideRecipe recipe = PlainRecipe(BlackTexel, {ParticlePicture(kWhiteCore, WhiteTexel),
                                                            ParticlePicture(kQuadrantHalo, QuadrantTexel),
                                                            ParticlePicture(kTrailDot, DotTexel)});
        recipe.embeddedEffects = {kGlowLink};
        auto g = std::make_unique<DS_FallingStars>();
        // The pictures stand in batch order: star core, trail core, star halo, trail halo. Trails
        // are not switched on here, so the dot merely fills their two places.
        for (const FileLinkKey& image : {kWhiteCore, kTrailDot, kQuadrantHalo, kTrailDot})
            g->textures.emplace_back(DS_FileLink3(image));
        g->effectLink = ContentEffectLink(kGlowLink);
        // A region without extent puts each star on the same point, so the probes can be fixed
        // although the positions are still drawn at random.
        g->region.SetCentred(D3DXVECTOR3(128, 96, 0), 0, 0);
        g->starRate.value = 5000;
        g->holdTime.value = 100000;
        g->starSize.value = 24;
        // 1 + 75 / 25 = 4, so the halo is 96 px wide and covers x 80 to 176 and y 48 to 144.
        g->haloFactor.value = 75;
        g->colour1.colour.value = 0x0000FF00;
        // Runs before the object is handed to Play, so a test's settings are in place when it is
        // built.
        if (set) set(*g);
        Play(recipe, List(std::move(g), std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 176, 48, 208))),
             0.25);
        return ProbeBackBuffer();
    }

    static void ExpectStar(const PixelProbe& probe, const char* what)
    {
        // The probes for the quadrants lie 28 px from the centre on each axis. A 24 px core
        // reaches at most 17 px from there however it is turned, so they see the halo alone. They
        // also rely on the halo staying upright while the core turns.
        EXPECT_TRUE(probe.Near(128, 96, kGreen, 8)) << what << ": the core";
        EXPECT_TRUE(probe.Near(100, 68, kRed, 8)) << what << ": the halo's red quadrant";
        EXPECT_TRUE(probe.Near(156, 68, kGreen, 8)) << what << ": the halo's green quadrant";
        EXPECT_TRUE(probe.Near(100, 124, kBlue, 8)) << what << ": the halo's blue quadrant";
        EXPECT_TRUE(probe.Near(156, 124, kYellow, 8)) << what << ": the halo's yellow quadrant";
        // Height 30 is above the halo's upper edge at 48, so black here shows that the effect did
        // not spill outside its quads.
        EXPECT_TRUE(probe.Near(128, 30, kBlack, 2)) << what << ": far pixels untouched";
        EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << what << ": the rectangle below";
    }
};

TEST_F(FallingStarsDrawTest, CoresAndHalosShowInEveryBlendModeAndPlainly)
{
    for (const GlowDrawCase& c : kGlowDrawCases) {
        const PixelProbe probe = PlayStars([&](DS_FallingStars& g) { c.ApplyTo(g); });
        // Both answers must follow the same flag: a star field that goes through the effect asks
        // for the scene behind it, and one drawn plainly must not ask for it.
        EXPECT_EQ(Particles(0).NeedsBackground(), c.effect) << c.what << ": the composite reads the scene";
        EXPECT_EQ(Generator<DS_FallingStars>(0).MaskDrawn(), c.effect) << c.what;
        // At least two stars lie on top of each other, so the probes also cover a quad composed
        // over an earlier one.
        EXPECT_GT(Generator<DS_FallingStars>(0).sources.size(), 1u) << c.what;
        ExpectStar(probe, c.what);
    }
}

TEST_F(FallingStarsDrawTest, StarsDrawOnAfterADeviceReset)
{
    PlayStars();
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    // The stars hold for 1000 s, so at 1.0 those from before the reset are still alive and the
    // same probes apply.
    Frame(1.0);
    EXPECT_TRUE(Generator<DS_FallingStars>(0).MaskRouteReady());
    ExpectStar(ProbeBackBuffer(), "after the reset");
}

}  // namespace
