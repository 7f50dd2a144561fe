// The generator base without a device: trail emission and its draws, the stepping of
// the lists, the clock, and the stored form byte for byte (old versions from raw bytes).
#include "TestGenerators.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/SceneRandom.h"
#include "support/BenchTable.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One source that moved from `from` to `to`, trail switch on.
TestParticleGenerator Emitter(unsigned int rate, D3DXVECTOR3 from, D3DXVECTOR3 to, int trailSwitch = 1)
{
    TestParticleGenerator generator;
    // SetValue also updates the derived rate. A value stored directly leaves Result() as it was,
    // as the stored-form test shows with value 8 and Result() 30.
    generator.trailRate.SetValue(rate, nullptr);
    generator.trailSwitch.value = trailSwitch;
    generator.sources.emplace_back(from.x, from.y, from.z);
    // Only position is moved after construction; previous stays behind, which gives EmitTrails a
    // path to spread trails over.
    generator.sources[0].position = to;
    return generator;
}

// The value `draws` draws after seed 1 would be followed by.
int NextAfter(uint64_t draws)
{
    // This reseeds the shared random sequence, so a caller must take its own next value before
    // calling.
    SceneRandom::Seed(1);
    SceneRandom::Skip(draws);
    return SceneRandom::Next();
}

TEST(ParticleGeneratorTest, TrailsSpreadOverThePathSinceTheLastPassAndDrawThreeEach)
{
    const D3DXVECTOR3 origin(0, 0, 0), right(12, 0, 0);
    struct Case {
        const char* what;
        unsigned int rate;
        int trailSwitch;
        D3DXVECTOR3 to;
        double t;
        std::vector<float> trailX;
        double lastEmission;
        bool previousRefreshed;
    };
    // The count is rate x time cut to a whole number, and n trails divide the path into n + 1
    // parts. 30 x 0.05 = 1.5 gives one at 12 / 2 = 6; 30 x 0.1 = 3 gives 12 / 4 = 3, then 6 and 9.
    // At 0.02 s the 0.6 gives none, and the unchanged emission time lets the interval grow until
    // the next pass. With the switch off the emission time still moves on, so no backlog of trails
    // builds up.
    const Case cases[] = {
        {"rate 30 over 0.05 s: one at the middle, the rest of the interval dropped", 30, 1, right, 0.05, {6}, 0.05,
         true},
        {"rate 30 over 0.02 s: none, the last emission stays", 30, 1, right, 0.02, {}, 0.0, false},
        {"rate 30 over 0.1 s: three, neither end used", 30, 1, right, 0.1, {3, 6, 9}, 0.1, true},
        {"a source that did not move: all on it", 30, 1, origin, 0.1, {0, 0, 0}, 0.1, true},
        {"switch off: none, previous positions kept", 30, 0, right, 0.1, {}, 0.1, false},
    };
    for (const Case& c : cases) {
        TestParticleGenerator generator = Emitter(c.rate, origin, c.to, c.trailSwitch);
        generator.sources[0].channels[ParticleRecord::kAlpha] = 0.625f;
        SceneRandom::Seed(1);
        generator.EmitTrails(c.t);
        ASSERT_EQ(generator.trails.size(), c.trailX.size()) << c.what;
        for (size_t i = 0; i < c.trailX.size(); ++i) {
            EXPECT_FLOAT_EQ(generator.trails[i].position.x, c.trailX[i]) << c.what << ", trail " << i;
            EXPECT_EQ(generator.trails[i].previous, generator.trails[i].position) << c.what;
            EXPECT_EQ(generator.trails[i].channels[ParticleRecord::kAlpha], 0.625f) << "the source's alpha";
        }
        EXPECT_EQ(generator.trailRate.LastEmission(), c.lastEmission) << c.what;
        EXPECT_EQ(generator.sources[0].previous, c.previousRefreshed ? c.to : origin) << c.what;
        // Taken before NextAfter reseeds. Three trails must have used nine values and an empty
        // pass none, otherwise all later random values in a scene would shift.
        const int next = SceneRandom::Next();
        EXPECT_EQ(next, NextAfter(3 * c.trailX.size())) << c.what;
    }
}

TEST(ParticleGeneratorTest, ATrailParticleAgesFadesAndFliesAtARandomSpeedUpToTheGeneratorsSpeed)
{
    TestParticleGenerator generator;
    generator.life.SetValue(2, nullptr);
    generator.speed.SetValue(100, nullptr);
    ParticleRecord source, particle;
    // With seed 1 the first value is 41 and the fourth is 26500, so the last check below proves
    // that exactly three were used. The speed is 100 x 41 / 32767, about 0.125.
    SceneRandom::Seed(1);
    generator.AddDefaultProcesses(particle, source);
    const auto& processes = particle.Processes();
    ASSERT_EQ(processes.size(), 3u);
    // The casts go by position, so they fix the order of the chain as well as its types: age,
    // fade, then motion. A wrong type gives null and stops at the ASSERT before it is used.
    const auto* age = dynamic_cast<const PAgeConst*>(processes[0].get());
    const auto* fade = dynamic_cast<const PFade*>(processes[1].get());
    const auto* kinetic = dynamic_cast<const PKinetic*>(processes[2].get());
    ASSERT_TRUE(age && fade && kinetic);
    EXPECT_EQ(age->maxAge, 2.0f);
    EXPECT_EQ(fade->channel, ParticleRecord::kAlpha);
    EXPECT_EQ(fade->start, 0.0f);
    EXPECT_EQ(fade->end, 2.0f);
    EXPECT_EQ(fade->remaining, -1.0f);
    EXPECT_NEAR(D3DXVec3Length(&kinetic->velocity), 100.0f * (41 / 32767.0f), 1e-3f) << "u is the first draw";
    EXPECT_EQ(kinetic->acceleration, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(SceneRandom::Next(), 26500);
}

TEST(ParticleGeneratorTest, StepsEraseTheDeadMidWalkAndStepEveryParticleAfterThem)
{
    TestParticleGenerator generator;
    // The two that die are neighbours, so a walk that skips the element after an erased one would
    // leave the second alive. After three steps of 0.2 the ages are 0.6, past 0.5 but not past 1.
    // The x positions 0 to 3 tell which ones survive.
    const float maxAges[] = {1.0f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        generator.trails.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        generator.trails.back().AddProcess(std::make_unique<PAgeConst>(maxAges[i]));
    }
    // The qualified name runs the base class's Update, whatever the test class overrides.
    for (double t : {0.2, 0.4}) generator.DS_ParticleGenerator::Update(t, nullptr);  // steps of 0.2 x factor 1
    ASSERT_EQ(generator.trails.size(), 4u);
    generator.DS_ParticleGenerator::Update(0.6, nullptr);
    ASSERT_EQ(generator.trails.size(), 2u);
    EXPECT_EQ(generator.trails[0].position.x, 0.0f);
    EXPECT_EQ(generator.trails[1].position.x, 3.0f);
    EXPECT_FLOAT_EQ(generator.trails[1].channels[ParticleRecord::kAge], 0.6f) << "stepped after the erasures";
}

TEST(ParticleGeneratorTest, TheTimeSpeedCapsAStepAndRestartsWhenTheClockGoesBack)
{
    TestParticleGenerator generator;
    generator.sources.emplace_back();
    generator.sources[0].AddProcess(std::make_unique<PKinetic>(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(0, 0, 0)));
    // Each x follows from a speed of 10. The step to 0.1 adds 1; the jump of 4.9 s to 5.0 is cut
    // to 0.2 and adds 2; going back to 1.0 adds nothing but becomes the new reference, so 1.05
    // adds 0.05 x 10 = 0.5.
    const struct {
        double t;
        float x;
    } steps[] = {{0.1, 1.0f}, {5.0, 3.0f}, {1.0, 3.0f}, {1.05, 3.5f}};
    for (const auto& s : steps) {
        generator.DS_ParticleGenerator::Update(s.t, nullptr);
        EXPECT_FLOAT_EQ(generator.sources[0].position.x, s.x) << "t " << s.t;
    }
    const auto clone = generator.Clone();
    // The clone takes the clock along with the positions, so its next step is measured from 1.05
    // and not from zero.
    EXPECT_EQ(clone->timeSpeed.LastTime(), 1.05);
    EXPECT_FLOAT_EQ(clone->sources[0].position.x, 3.5f);
}

TEST(ParticleGeneratorTest, ASaturatedTrailCountStopsAtTheTrailCap)
{
    // The largest rate over a million seconds asks for about 4.3e15 trails, far more than 32 bits
    // can count, so the number has to saturate before it meets the cap.
    TestParticleGenerator generator = Emitter(0xFFFFFFFFu, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    generator.sources.push_back(generator.sources[0]);
    generator.EmitTrails(1.0e6);
    EXPECT_EQ(generator.trails.size(), kMaxLiveElements);
    // The first source alone fills the list. The second, a copy whose previous still lagged behind
    // its position, gets no trail but must be refreshed too, or its next path would start too far
    // back.
    EXPECT_EQ(generator.sources[1].previous, generator.sources[1].position) << "every source is refreshed";
    generator.EmitTrails(2.0e6);
    EXPECT_EQ(generator.trails.size(), kMaxLiveElements) << "no room: nothing more";
}

TEST(ParticleGeneratorTest, ASteadyFlowOfTrailsReusesTheDeadAndAllocatesNothing)
{
    TestParticleGenerator generator;
    generator.trailRate.SetValue(60, nullptr);
    generator.trailSwitch.value = 1;
    generator.life.SetValue(1, nullptr);
    generator.speed.SetValue(20, nullptr);
    for (int i = 0; i < 20; ++i) {
        generator.sources.emplace_back(float(10 * i), 0.0f, 0.0f);
        generator.sources.back().AddProcess(std::make_unique<PKinetic>(D3DXVECTOR3(30, 5, 0), D3DXVECTOR3(0, 0, 0)));
    }
    SceneRandom::Seed(1);
    auto frame = [&](int i) {
        const double t = i / 30.0;
        // Update runs before EmitTrails, so the dead are gone before new trails are born, and a
        // newborn is not stepped until the next frame. That is why the last trail has age 0 at the
        // end.
        generator.DS_ParticleGenerator::Update(t, nullptr);
        generator.EmitTrails(t);
    };
    // The counter is shared by both loops so that the clock runs on from frame 120; starting again
    // at 0 would turn it back.
    int i = 0;
    for (; i < 120; ++i) frame(i);  // four lives: the lists and the pool at their steady sizes
    const size_t steady = generator.trails.size();
    // The tolerance of 60 is one and a half frames of births, at 20 x 2 = 40 a frame.
    EXPECT_NEAR(double(steady), 1200.0, 60.0) << "20 sources x 2 a frame x 30 frames of life";
    const uint64_t before = AllocationCount();
    for (; i < 240; ++i) frame(i);
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_NEAR(double(generator.trails.size()), double(steady), 60.0);
    // A reused record that kept its old chain would have six processes here.
    EXPECT_EQ(generator.trails.back().Processes().size(), 3u) << "a reused trail has the default chain";
    EXPECT_EQ(generator.trails.back().channels[ParticleRecord::kAge], 0.0f) << "and starts as new";
}

// [stored form] ----------------------------------------------------------------

std::vector<uint8_t> BasePart()
{
    TestParticleGenerator generator;
    // Only the base's own fields are written, from an untouched object. The expected bytes match
    // as long as the tests leave those fields at their defaults.
    return WrittenBytes([&](DS_IOF_Virtual& a) { generator.DS_ABObj_Constructor::WriteFields(a); });
}

// The three floats are the values that the stored-form test gives to driftX, driftY and quadSide,
// so its header and its object must be changed together.
ByteBuilder TestHeader()
{
    ByteBuilder b;
    b.Str(L"LumenTestParticles").I32(1).F32(2.5f).F32(-1.0f).F32(8.0f);
    return b;
}

// The class name at the head of the bytes picks the reader. The result is null if no
// TestParticleGenerator came out, so callers assert it before use.
std::unique_ptr<TestParticleGenerator> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    EXPECT_FALSE(reader.archive.Exhausted());
    return std::unique_ptr<TestParticleGenerator>(dynamic_cast<TestParticleGenerator*>(object.release()));
}

TEST(ParticleGeneratorTest, TheStoredFormIsTheClassPartThenTheGeneratorPartThenTheBase)
{
    TestParticleGenerator generator;
    generator.driftX = 2.5f;
    generator.driftY = -1.0f;
    generator.quadSide = 8.0f;
    generator.sources.emplace_back(1.0f, 2.0f, 3.0f);
    generator.sources.emplace_back(4.0f, 5.0f, 6.0f);
    // A value unlike the position and unlike zero, so that a stored previous would show both in
    // the bytes and after reading.
    generator.sources[1].previous = D3DXVECTOR3(9, 9, 9);
    generator.life.value = 7;
    generator.trailRate.value = 8;
    generator.trailSize.value = 9;
    generator.speed.value = 10;
    generator.trailSwitch.value = 1;
    ByteBuilder expected = TestHeader();
    // After the name come version 3 and the source count, then three floats a source, the four
    // unsigned fields life, trailRate, trailSize and speed, and the switch as a signed integer.
    expected.Str(L"DS_ParticleGenerator").I32(3).I32(2);
    for (float v : {1, 2, 3, 4, 5, 6}) expected.F32(v);
    expected.U32(7).U32(8).U32(9).U32(10).I32(1).Bytes(BasePart());
    const auto written = WrittenBytes([&](DS_IOF_Virtual& a) { generator.Write(a); });
    EXPECT_EQ(written, expected.bytes);

    const auto read = ReadBack(written);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->sources.size(), 2u);
    EXPECT_EQ(read->sources[1].position, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(read->sources[1].previous, D3DXVECTOR3(0, 0, 0)) << "the previous position is not stored";
    EXPECT_EQ(read->life.Result(), 7.0f) << "notified";
    EXPECT_EQ(read->trailRate.value, 8u);
    EXPECT_EQ(read->trailRate.Result(), 30.0f) << "stored straight: the derived rate waits for a copy";
    EXPECT_EQ(read->Clone()->trailRate.Result(), 8.0f) << "the run-time clone recomputes it";
    EXPECT_EQ(read->speed.Result(), 10.0f);
    EXPECT_EQ(read->trailSwitch.value, 1);
    // Writing the object again must give the same bytes, which catches a field that is read but
    // not kept.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), written);
}

TEST(ParticleGeneratorTest, OldVersionsTakeTheirDefaultsAndVersionTwoItsSources)
{
    for (int32_t version : {1, 2}) {
        ByteBuilder bytes = TestHeader();
        bytes.Str(L"DS_ParticleGenerator").I32(version);
        // Version 1 goes from its number straight to the base part, and version 2 adds only the
        // source list. Reading a later field from either would eat into the base's bytes.
        if (version == 2) bytes.I32(1).F32(10).F32(20).F32(30);
        bytes.Bytes(BasePart());
        const auto read = ReadBack(bytes.bytes);
        ASSERT_TRUE(read) << version;
        EXPECT_EQ(read->sources.size(), version == 2 ? 1u : 0u);
        EXPECT_EQ(read->life.Result(), 20.0f) << version;
        EXPECT_EQ(read->trailRate.Result(), 30.0f) << version;
        EXPECT_EQ(read->trailSize.Result(), 0.0f) << version;
        EXPECT_EQ(read->speed.Result(), 0.0f) << version;
        EXPECT_EQ(read->trailSwitch.value, 0) << version;
    }
}

TEST(ParticleGeneratorTest, EveryStoredSourceIsReadAndTheFirstUpToTheCapKept)
{
    ByteBuilder bytes = TestHeader();
    // Two sources too many: their 24 bytes must still be consumed, or life would be read from the
    // first surplus position instead of the 7.
    const uint32_t stored = kMaxLiveElements + 2;
    bytes.Str(L"DS_ParticleGenerator").I32(3).I32(static_cast<int32_t>(stored));
    for (uint32_t i = 0; i < stored; ++i) bytes.F32(static_cast<float>(i)).F32(0).F32(0);
    bytes.U32(7).U32(8).U32(9).U32(10).I32(1).Bytes(BasePart());
    const auto read = ReadBack(bytes.bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->sources.size(), kMaxLiveElements);
    // Source i has x = i, so the last one kept shows that the surplus was dropped from the end of
    // the list and not from its start.
    EXPECT_EQ(read->sources.back().position.x, static_cast<float>(kMaxLiveElements - 1));
    EXPECT_EQ(read->life.Result(), 7.0f) << "the fields after the sources are found";
    EXPECT_EQ(read->trailSwitch.value, 1);
}

}  // namespace
