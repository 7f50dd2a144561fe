// The firework generator: its stored form and fixed visible phase, its first frames on a
// pinned random sequence, the fountain's and the burst's timing, the alpha of sparks and
// trails, one batch of the pair failing, hostile values in bounded time; on the device,
// the glow over the scene, a real-size burst whose trails take two draws, an
// empty firework and a device reset.
#include "ParticleSceneFixture.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/generators/Firework.h"
#include "params/SceneRandom.h"
#include "slides/SlideTestSupport.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

const D3DXVECTOR3 kOrigin(100, 50, 0);
constexpr double kFrameStep = 1.0 / 60.0;

// A fountain at (100, 50): 2 sparks per half second at 100 px/s, 8 pixels with halos of
// 16; trails on, 11 a second, living 1 s, growing to double size, drifting at up to
// 40 px/s.
DS_FireworkSimple Fountain(const std::function<void(DS_FireworkSimple&)>& set = {})
{
    // The setters turn stored numbers into playing ones: speed 25 x 4 = 100 px/s, halo 25 x 0.04 +
    // 1 = 2 times the spark size, trail rate 5 x 2 + 1 = 11 a second, life 100 hundredths = 1 s,
    // trail size 10 x 0.1 = 1.
    DS_FireworkSimple g;
    g.position.value = kOrigin;
    g.sparksPerBurst.value = 2;
    g.sparkSize.value = 8;
    g.burstSpeed.SetValue(25, nullptr);
    g.haloFactor.SetValue(25, nullptr);
    g.trailSwitch.value = 1;
    g.trailRate.SetValue(5, nullptr);
    g.life.SetValue(100, nullptr);
    g.trailSize.SetValue(10, nullptr);
    g.speed.SetValue(40, nullptr);
    // The caller's changes come last and so win over every value above. The test matters because
    // calling an empty std::function throws.
    if (set) set(g);
    return g;
}

// A cycle: invisible `invisible`, fades `fade`, visible `visible` (hundredths).
void SetCycle(DS_Firework& g, unsigned int invisible, unsigned int fade, unsigned int visible)
{
    // SetCycle(g, 100, 50, 200) gives 1 s invisible, 0.5 s fade-in, 2 s visible and 0.5 s
    // fade-out: a cycle of 4 s, and sparks that live 0.5 + 2 + 0.5 = 3 s.
    DS_TimeLineControl& line = g.TimeLine();
    line.mode.value = 1;
    // The invisible phase is still drawn at random between its two ends, so equal ends are what
    // give it a fixed length.
    line.invisibleRange.minimum.value = line.invisibleRange.maximum.value = invisible;
    line.visibleRange.minimum.value = visible;
    line.visibleRange.maximum.value = visible + 700;  // never drawn: the phase lasts its minimum
    line.fadeIn.SetValue(fade, nullptr);
    line.fadeOut.SetValue(fade, nullptr);
}

// The generator that plays is the object's own copy, not the document it was made from, so a test
// that changes or inspects a running firework has to go through this reference. A generator of
// another type throws std::bad_cast.
DS_FireworkSimple& Clone(DS_ParticlesObj& object) { return dynamic_cast<DS_FireworkSimple&>(object.Generator()); }

// The slide's step at time t; answers the draws of the object's own update.
uint64_t Step(DS_ParticlesObj& object, double t)
{
    // The time line moves first, because the update takes its time from the cycle's clock. Two
    // calls with the same t make a step of 0, which the hostile values test uses.
    DS_TimeLineControl& line = object.Constructor().TimeLine();
    line.SetLocalTime(t);
    line.Cycle().Accumulate(t, line);
    // Taken after the time line has moved, so that a random phase length drawn there is not
    // counted among the update's draws.
    const uint32_t before = SceneRandom::State();
    object.Update(line.Cycle().ObjectClock());
    const uint32_t after = SceneRandom::State();
    // Counts by replay: the sequence goes back to where the update began and is drawn again until
    // it reaches the state the update left. It therefore ends where it was, and counting does not
    // disturb a pinned sequence. This relies on Seed taking back exactly what State gave.
    SceneRandom::Seed(before);
    uint64_t draws = 0;
    // The bound ends the replay if the later state is never met; the answer is then the bound
    // itself, which matches no expected count.
    while (SceneRandom::State() != after && draws < 4 * uint64_t{kMaxLiveElements} + 16) {
        SceneRandom::Next();
        ++draws;
    }
    return draws;
}

// The process at place i of a particle, or null when the list is shorter or the process there has
// another type, so callers assert the pointer before they read it. In these tests a spark has its
// life at 0 and its motion at 1, and a trail has its motion at 3.
template <class T>
const T* ProcessAt(const ParticleRecord& particle, size_t i)
{
    return i < particle.Processes().size() ? dynamic_cast<const T*>(particle.Processes()[i].get()) : nullptr;
}

::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance)
{
    // Each axis is compared by itself and the limit is included, so a tolerance of 0 asks for
    // exact equality. A coordinate that is not a number fails, since every comparison with it is
    // false.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Reads the first of a quad's four vertices, so quad 2 is vertex 8, and takes the top byte of its
// colour. In the draw order checked below, sparks come first and trails after them; batch 0 holds
// the cores and batch 1 the halos.
uint8_t VertexAlpha(const DS_ParticlesObj& object, int32_t b, int32_t quad)
{
    return static_cast<uint8_t>(object.BatchVertices(b)[static_cast<size_t>(quad) * 4].colour >> 24);
}

bool AllVerticesFinite(const DS_ParticlesObj& object)
{
    for (int32_t b = 0; b < 2; ++b) {
        const auto& vertices = object.BatchVertices(b);
        // Only the quads in use count, four vertices each; what lies behind them in the buffer may
        // be left from earlier frames. The second bound keeps the index inside the buffer whatever
        // the count says.
        for (size_t v = 0; v < static_cast<size_t>(object.BatchCount(b)) * 4 && v < vertices.size(); ++v)
            if (!std::isfinite(vertices[v].x) || !std::isfinite(vertices[v].y) || !std::isfinite(vertices[v].z))
                return false;
    }
    return true;
}

// Finds the class by the name at the head of the bytes, as Written puts it there. Callers assert
// the result before using it.
std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    return ReadByName(GetObjectReaders(), reader.archive);
}

std::vector<uint8_t> Written(const DS_ABObj_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

TEST(FireworkTest, StoresFourValuesThenTheOriginPartWithoutHeader)
{
    // The values differ from Fountain's, so a field that is left out or read from the wrong place
    // shows up in the bytes.
    DS_FireworkSimple g = Fountain([](DS_FireworkSimple& f) {
        f.sparksPerBurst.value = 300;
        f.sparkSize.value = 12;
        f.originLife.SetValue(7, nullptr);
        f.originsPerSecond.value = 3;
        f.spriteSize.value = 9;
        f.direction.value = 45;
        f.originTimeSpeed.SetValue(60, nullptr);
        f.gravity.SetValue(30, nullptr);  // not stored
    });
    // The qualified call writes the generator part alone. The test takes those bytes as given and
    // pins only what the firework puts before them.
    const std::vector<uint8_t> textured =
        WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); });
    ByteBuilder expected;
    expected.Str(L"DS_FireworkSimple").I32(1);
    // The firework's own four come first (sparks, spark size, speed, halo), then the origin part:
    // life 7, rate 3, sprite size 9, direction 45, time speed 60. The position follows as three
    // floats.
    for (uint32_t v : {300u, 12u, 25u, 25u, 7u, 3u, 9u, 45u, 60u}) expected.U32(v);
    expected.F32(100).F32(50).F32(0).Bytes(textured);
    const std::vector<uint8_t> written = Written(g);
    EXPECT_EQ(written, expected.bytes);

    const auto read = ReadBack(written);
    ASSERT_TRUE(read);
    // Writing the read object again catches a field that is read but dropped, or read into the
    // wrong member, even where no check below looks at it.
    EXPECT_EQ(Written(*read), written) << "read back and written again";
    const auto& firework = dynamic_cast<const DS_FireworkSimple&>(*read);
    // Only the plain number 25 is stored. The playing value must be worked out again on reading,
    // otherwise a loaded firework would play with the defaults.
    EXPECT_FLOAT_EQ(firework.burstSpeed.Result(), 100.0f) << "notified: x 4";
    EXPECT_FLOAT_EQ(firework.haloFactor.Result(), 2.0f) << "notified: x 0.04 + 1";
    EXPECT_FLOAT_EQ(firework.originTimeSpeed.Result(), 1.2f);
    EXPECT_EQ(firework.gravity.Result(), 0.0f) << "gravity is not stored";
    // The generator part reads the trail rate straight: its copy, which plays, follows it.
    const std::unique_ptr<DS_ParticleGenerator> played = firework.Clone();
    EXPECT_FLOAT_EQ(played->life.Result(), 1.0f) << "hundredths";
    EXPECT_FLOAT_EQ(played->trailRate.Result(), 11.0f) << "x 2 + 1";
    EXPECT_FLOAT_EQ(played->trailSize.Result(), 1.0f) << "x 0.1";
}

// The stored visible range runs from 2 s to 9 s here. A copy that lost the fixed phase would draw
// a length between them, and so shift every later random number as well.
TEST(FireworkTest, TheVisiblePhaseLastsItsMinimumInTheDocumentEveryCopyAndAReadObject)
{
    DS_FireworkSimple doc = Fountain();
    SetCycle(doc, 100, 50, 200);
    const auto read = ReadBack(Written(doc));
    ASSERT_TRUE(read);
    DS_ParticlesObj object(doc.Clone());
    // The outer call is the helper above, which gives the running generator; the inner one is the
    // generator's own method, which copies it. A copy of a copy must keep the fixed phase too.
    const std::unique_ptr<DS_ParticleGenerator> copy = Clone(object).Clone();
    const struct {
        const char* what;
        const DS_ABObj_Constructor& object;
    } cases[] = {{"document", doc}, {"run-time clone", Clone(object)}, {"copy of the clone", *copy}, {"read", *read}};
    // The table holds references, so the document, the object, the copy and the read object all
    // have to outlive this loop.
    for (const auto& c : cases) {
        const DS_TimeLineControl& line = c.object.TimeLine();
        EXPECT_FALSE(line.visibleRange.random) << c.what;
        EXPECT_TRUE(line.invisibleRange.random) << c.what << ": the invisible phase still varies";
        const uint32_t before = SceneRandom::State();
        EXPECT_FLOAT_EQ(line.visibleRange.GetSeconds(), 2.0f) << c.what;
        EXPECT_EQ(SceneRandom::State(), before) << c.what << ": no draw for the visible phase";
        // The duration is 0.5 + 2 + 0.5 = 3 s: both fades and the visible phase, without the
        // invisible second.
        EXPECT_FLOAT_EQ(line.GetDuration(), 3.0f) << c.what;
    }
}

TEST(FireworkTest, FirstFramesOnAPinnedSequenceDrawTrailsThenTwoPerNewSpark)
{
    // Frames every 0.1 s: one trail per spark a frame; sparks at 0.1 and 0.4 (0.25 apart).
    // Expected directions computed by hand from the sequence after seed 1 (41, 18467,
    // 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281): a
    // direction is (L cos a cos b, L sin a, -L cos a sin b), a then b in degrees of
    // 360 x r / 32767; a trail first draws u = r / 32767 for L = 40 u.
    SceneRandom::Seed(1);
    // Nothing between the seed and the first step may draw a random number, or every direction
    // worked out by hand below would shift.
    DS_FireworkSimple doc = Fountain();
    DS_ParticlesObj object(doc.Clone());
    DS_FireworkSimple& g = Clone(object);
    // Frame 1 makes spark A (2 draws). Frames 2 and 3 each make one trail for it (3 draws). Frame
    // 4 makes A's third trail and only then spark B, which was due at 0.1 + 0.25 = 0.35 s.
    // Together these are the 13 numbers listed above. Making sparks before trails would hand the
    // last five numbers to the wrong particles.
    const uint64_t draws[] = {2, 3, 3, 3 + 2};
    for (int frame = 1; frame <= 4; ++frame) EXPECT_EQ(Step(object, frame * 0.1), draws[frame - 1]) << frame;

    const D3DXVECTOR3 sparkA(-92.12199f, 0.78618f, 38.89629f), sparkB(-15.53149f, -77.47279f, 61.29225f);
    const D3DXVECTOR3 trails[] = {{-2.40089f, -7.21149f, 1.42007f}, {-8.97913f, 15.50833f, -6.87836f},
                                  {-0.32223f, -32.90611f, 0.62375f}};
    ASSERT_EQ(g.sources.size(), 2u);
    // At 11 a second a frame of 0.1 s is worth 1.1 trails, of which one is made. B was born after
    // the trails of frame 4 and has none yet.
    ASSERT_EQ(g.trails.size(), 3u);
    const auto* kineticA = ProcessAt<PKinetic>(g.sources[0], 1);
    const auto* kineticB = ProcessAt<PKinetic>(g.sources[1], 1);
    ASSERT_TRUE(kineticA && kineticB);
    EXPECT_TRUE(VectorNear(kineticA->velocity, sparkA, 1e-3f));
    EXPECT_TRUE(VectorNear(kineticB->velocity, sparkB, 1e-3f));
    // Trails are kept in order of birth, oldest first, so the index matches the order of the
    // draws.
    for (size_t i = 0; i < 3; ++i) {
        const auto* kinetic = ProcessAt<PKinetic>(g.trails[i], 3);
        ASSERT_TRUE(kinetic) << i;
        EXPECT_TRUE(VectorNear(kinetic->velocity, trails[i], 1e-3f)) << "trail " << i;
    }
    // Gravity 0: spark A flew a straight line for its three steps.
    EXPECT_TRUE(VectorNear(g.sources[0].position, kOrigin + sparkA * 0.3f, 1e-3f));
    // Living sparks are moved before new ones are added, so B still lies exactly on the origin,
    // hence the tolerance of 0.
    EXPECT_TRUE(VectorNear(g.sources[1].position, kOrigin, 0.0f)) << "spark B is not stepped yet";
    // The first trail: born halfway along A's first step, stepped twice since.
    const ParticleRecord& first = g.trails[0];
    // A's first step lasts 0.1 s, so halfway along it is 0.05 s of flight. The trail was born in
    // frame 2 and moved in frames 3 and 4, which makes 0.2 s of its own drift. With a life of 1 s,
    // that also gives the age 0.2, the alpha 1 - 0.2 and the size 1 + 0.2 below.
    EXPECT_TRUE(VectorNear(first.position, kOrigin + sparkA * 0.05f + trails[0] * 0.2f, 1e-3f));
    EXPECT_NEAR(first.channels[ParticleRecord::kLife], 0.2f, 1e-5f);
    EXPECT_NEAR(first.channels[ParticleRecord::kAlpha], 0.8f, 1e-5f) << "fading by 1 / life'";
    EXPECT_NEAR(first.channels[ParticleRecord::kSize], 1.2f, 1e-5f) << "growing by trail size' / life'";
    // Quads: the sparks, then the trails; cores 8, halos 16.
    ASSERT_EQ(object.BatchCount(0), 5);
    ASSERT_EQ(object.BatchCount(1), 5);
    // Quads 0 and 1 are the two sparks, so quad 2 is the oldest trail in both batches.
    const ScreenRegion core = object.BatchRectangles(0)[2], halo = object.BatchRectangles(1)[2];
    EXPECT_NEAR(core.width, 8.0f * 1.2f, 1e-3f);
    EXPECT_NEAR(halo.width, 16.0f * 1.2f, 1e-3f);
    EXPECT_NEAR(core.x + core.width / 2, first.position.x, 1e-3f);
    EXPECT_EQ(VertexAlpha(object, 0, 0), 255);
    EXPECT_EQ(VertexAlpha(object, 1, 2), 204) << "0.8 of opaque";
}

TEST(FireworkTest, TheFountainSpacesItsSparksByHalfASecondOverTheirCount)
{
    const struct {
        unsigned int sparks;
        size_t spawns;  // in 2 s of 0.01 s frames
    } rows[] = {
        {10, 34},  // every 0.05 s, on the first frame after it: 0.06 s apart
        {0, 1},    // the first comes at once; 0.5 / 0 is never
    };
    // Both rows run without a cycle, so sparks come one by one and each lives 0.5 s whatever their
    // count.
    for (const auto& row : rows) {
        DS_FireworkSimple doc = Fountain([&](DS_FireworkSimple& f) {
            f.sparksPerBurst.value = row.sparks;
            f.trailSwitch.value = 0;
        });
        DS_ParticlesObj object(doc.Clone());
        DS_FireworkSimple& g = Clone(object);
        std::vector<double> spawns;
        size_t most = 0;
        for (int frame = 1; frame <= 200; ++frame) {
            // Read before the step: a spark is recognised by the due time moving on, which still
            // works in a frame where an old spark dies and the number of sparks stays the same.
            const double next = g.nextSparkTime;
            Step(object, frame * 0.01);
            // Due times are kept on the generator's own clock, so they are compared with that and
            // not with the frame's time.
            const double clock = g.originTimeSpeed.AccumulatedTime();
            if (g.nextSparkTime != next) {
                spawns.push_back(clock);
                EXPECT_LT(next, clock) << row.sparks << ": due";
                // The next spark is counted from the frame that made this one, not from the time
                // it was due, so lateness adds up: 0.05 s apart becomes 0.06 s in frames of 0.01
                // s. For 0 sparks the due time is infinite and is never reached.
                EXPECT_EQ(g.nextSparkTime, clock + (row.sparks ? 0.5 / row.sparks : INFINITY)) << row.sparks;
                const auto* life = ProcessAt<PLifeConst>(g.sources.back(), 0);
                ASSERT_TRUE(life);
                EXPECT_EQ(life->rate, 2.0f) << row.sparks << ": each lives 0.5 s";
            }
            most = std::max(most, g.sources.size());
        }
        ASSERT_EQ(spawns.size(), row.spawns) << row.sparks;
        EXPECT_NEAR(spawns.front(), 0.01, 1e-6) << row.sparks << ": the first frame";
        for (size_t i = 1; i < spawns.size(); ++i) EXPECT_NEAR(spawns[i] - spawns[i - 1], 0.06, 1e-4) << i;
        // Sparks 0.06 s apart that live 0.5 s overlap by 0.5 / 0.06 = 8.3, so at most 9 are alive
        // at once.
        EXPECT_EQ(most, row.sparks ? 9u : 1u) << row.sparks << ": sparks living 0.5 s";
        if (row.sparks == 0) {
            EXPECT_TRUE(g.sources.empty()) << "the one spark died";
        }
    }
}

TEST(FireworkTest, ACycleBurstsOncePerVisiblePhaseAndItsSparksLiveFadesAndVisibleTime)
{
    // Invisible 1 s, fades 0.5 s, visible 2 s (maximum 9 s, never drawn): a 4 s cycle.
    DS_FireworkSimple doc = Fountain([](DS_FireworkSimple& f) {
        f.sparksPerBurst.value = 5;
        f.trailSwitch.value = 0;
    });
    SetCycle(doc, 100, 50, 200);
    DS_ParticlesObj object(doc.Clone());
    DS_FireworkSimple& g = Clone(object);
    DS_TimeLineControl& line = g.TimeLine();
    std::vector<double> bursts, deaths;
    // -1 stands for no frame yet, which lets the first burst come without an invisible frame
    // before it.
    int previousState = -1;
    size_t previousSparks = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        const double t = frame / 60.0;
        const uint64_t draws = Step(object, t);
        const int state = line.GetStateCode();
        // A rise in the number of sparks marks a burst. This works because sparks live 3 s of a 4
        // s cycle, so the last burst is gone before the next one comes.
        if (g.sources.size() > previousSparks) {
            bursts.push_back(t);
            EXPECT_EQ(g.sources.size(), 5u) << t;
            EXPECT_EQ(state, 2) << t << ": at the start of the fade-in";
            EXPECT_TRUE(previousState == 1 || previousState == -1) << t << ": the first frame or after an invisible one";
            // Five sparks at two draws each. With the trails off nothing else draws, so a second
            // burst in the same frame would show here.
            EXPECT_EQ(draws, 10u) << t;
            const auto* life = ProcessAt<PLifeConst>(g.sources[0], 0);
            ASSERT_TRUE(life);
            EXPECT_FLOAT_EQ(life->rate, 1.0f / 3.0f) << "0.5 + 2 + 0.5 s";
        }
        if (g.sources.empty() && previousSparks > 0) deaths.push_back(t);
        // Only an invisible frame arms the next burst, and the burst disarms it; that is what
        // limits each visible phase to one.
        EXPECT_EQ(g.armed, state == 1) << t;
        previousState = state;
        previousSparks = g.sources.size();
    }
    ASSERT_EQ(bursts.size(), 3u) << "a 4 s cycle in 10 s";
    // The third burst starts 8 s after the first at the earliest and lives 3 s, so it is still
    // alive when the 10 s end.
    ASSERT_EQ(deaths.size(), 2u);
    for (size_t i = 0; i < deaths.size(); ++i) {
        EXPECT_NEAR(deaths[i] - bursts[i], 3.0, 1.5 / 60.0) << "burst " << i;
        // Each of the four states can run over by up to one frame, which makes four frames, and
        // half a frame is added for rounding.
        EXPECT_NEAR(bursts[i + 1] - bursts[i], 4.0, 4.5 / 60.0) << "burst " << i << ": each state ends on a frame";
    }
}

TEST(FireworkTest, TrailsKeepTheVisibilityOfTheirBirthAndSparksFollowItsChanges)
{
    DS_FireworkSimple doc = Fountain([](DS_FireworkSimple& f) {
        f.sparksPerBurst.value = 3;
        f.burstSpeed.SetValue(0, nullptr);
        f.speed.SetValue(0, nullptr);
        f.trailRate.SetValue(30, nullptr);  // 61 a second: one a frame
    });
    // The sparks live 1 + 0.5 + 1 = 2.5 s, to the end of the fade-out, so sparks and newborn
    // trails are both there while the visibility falls.
    SetCycle(doc, 10, 100, 50);
    DS_ParticlesObj object(doc.Clone());
    DS_FireworkSimple& g = Clone(object);
    DS_TimeLineControl& line = g.TimeLine();
    bool halfway = false;
    int fadingOut = 0;
    for (int frame = 1; frame <= 180 && !halfway; ++frame) {
        Step(object, frame / 60.0);
        // State 3 is the fade-out. Frames without a spark or a trail have nothing to compare and
        // are passed over.
        if (line.GetStateCode() != 3 || g.sources.empty() || g.trails.empty()) continue;
        ++fadingOut;
        const float visibility = line.GetVisibility();
        const ParticleRecord& newest = g.trails.back();
        // Exact equality holds because the newest trail was born in this frame and has not been
        // aged yet.
        EXPECT_EQ(newest.channels[ParticleRecord::kAlpha], visibility) << frame << ": born now";
        const int32_t sparks = static_cast<int32_t>(g.sources.size());
        const int32_t last = object.BatchCount(0) - 1;
        EXPECT_EQ(VertexAlpha(object, 0, 0), ParticleQuadColour(g.colour1, visibility) >> 24)
            << frame << ": a spark's alpha times the visibility now";
        // The last quad is the newest trail. Multiplying by the visibility again would give 0.5 x
        // 0.5 = 0.25 in the middle of the fade.
        EXPECT_EQ(VertexAlpha(object, 0, last), ParticleQuadColour(g.colour1, newest.channels[ParticleRecord::kAlpha]) >> 24)
            << frame << ": a trail's own alpha alone";
        // Makes sure that the last quad really is a trail and not the last spark.
        EXPECT_GT(last, sparks - 1);
        // Over a fade of 1 s the visibility falls by 1/60 = 0.0167 a frame. The window is 0.02
        // wide, so one frame must land in it.
        halfway = std::fabs(visibility - 0.5f) < 0.01f;
        if (halfway) {
            EXPECT_NEAR(newest.channels[ParticleRecord::kAlpha], 0.5f, 0.01f);
        }
    }
    EXPECT_GT(fadingOut, 10);
    EXPECT_TRUE(halfway) << "a frame met the middle of the fade-out";
}

TEST(FireworkTest, WhenOnlyOneBatchOpensNothingIsWrittenAndItIsClosedAgain)
{
    DS_FireworkSimple doc = Fountain();
    DS_ParticlesObj object(doc.Clone());
    Step(object, 0.1);
    ASSERT_EQ(object.BatchCount(0), 1);
    // A copy of the vertex, not a reference, so later writes to the batch can be compared with it.
    const DX_V::PCT written = object.BatchVertices(0)[0];
    object.ResizeBatches(1);  // batch 1 is gone: it cannot be locked
    DS_FireworkSimple& g = Clone(object);
    // The living spark flies on and new ones start at the moved origin, so anything written to
    // quad 0 would change its x.
    g.position.value = D3DXVECTOR3(7, 7, 0);
    Step(object, 0.2);
    Step(object, 0.3);
    Step(object, 0.4);
    // The particles went on living although nothing was written: a failed batch stops the drawing,
    // not the simulation.
    ASSERT_GT(g.sources.size() + g.trails.size(), 1u);
    EXPECT_EQ(object.BatchVertices(0)[0].x, written.x) << "nothing written";
    ParticleQuad probe;
    BuildCentredQuad(probe, 30, 30, 0, 4, 4);
    // A quad reaches the buffer only while its batch is open. Had the failed frames left batch 0
    // open, this one would land there and move x.
    object.WriteQuad(probe, 0, 0);
    EXPECT_EQ(object.BatchVertices(0)[0].x, written.x) << "batch 0 was closed again";
}

TEST(FireworkTest, HostileValuesPlayInBoundedTimeWithinTheCapsAndStayFinite)
{
    const float kCap = static_cast<float>(kMaxLiveElements);
    const struct {
        const char* what;
        std::function<void(DS_FireworkSimple&)> set;
        // After the frames: sparks, trails and the draws of the first frame's update.
        std::function<void(const DS_FireworkSimple&, const DS_ParticlesObj&, uint64_t)> check;
    } rows[] = {
        {"sparks per burst 4294967295: the burst stops at the cap, no draw beyond",
         [](DS_FireworkSimple& f) {
             f.sparksPerBurst.value = 4294967295u;
             SetCycle(f, 0, 50, 100);
         },
         [kCap](const DS_FireworkSimple& g, const DS_ParticlesObj& object, uint64_t first) {
             EXPECT_EQ(float(g.sources.size()), kCap);
             // Two draws for each spark that was made. A loop that ran on to the full count
             // without adding sparks would draw billions of times.
             EXPECT_EQ(first, 2 * uint64_t{kMaxLiveElements});
             EXPECT_EQ(float(g.trails.size()), kCap) << "and the trails at theirs";
             // Sparks and trails are both at the cap, yet the batch takes only as many quads as
             // one of them, not the sum.
             EXPECT_EQ(float(object.BatchCount(0)), kCap);
         }},
        {"trail rate 4294967295: trails stop at the cap",
         [](DS_FireworkSimple& f) { f.trailRate.value = 4294967295u; },
         [kCap](const DS_FireworkSimple& g, const DS_ParticlesObj&, uint64_t) {
             EXPECT_EQ(float(g.trails.size()), kCap);
         }},
        {"a burst of no length dies at its first step, a step of 0",
         [](DS_FireworkSimple& f) {
             f.sparksPerBurst.value = 50;
             // The sparks' life is the sum of three zeros. They are born with it, 50 x 2 = 100
             // draws, and must be gone after the next step, although no time passes in it.
             SetCycle(f, 0, 0, 0);
         },
         [](const DS_FireworkSimple& g, const DS_ParticlesObj&, uint64_t first) {
             EXPECT_EQ(first, 100u) << "the burst came";
             EXPECT_TRUE(g.sources.empty());
         }},
        {"a trail life of 0 dies at its first step, a step of 0",
         [](DS_FireworkSimple& f) {
             f.life.value = 0;
             // 200 x 2 + 1 = 401 a second, so the step from 0.05 to 0.1 s makes many trails; the
             // repeated 0.1 then has to remove them.
             f.trailRate.SetValue(200, nullptr);
         },
         [](const DS_FireworkSimple& g, const DS_ParticlesObj&, uint64_t) { EXPECT_TRUE(g.trails.empty()); }},
        {"every speed and size 4294967295",
         [](DS_FireworkSimple& f) {
             f.burstSpeed.value = f.sparkSize.value = f.haloFactor.value = 4294967295u;
             // A life of 4294967295 hundredths is about 43 million seconds, so no trail may die
             // within these few steps.
             f.trailSize.value = f.speed.value = f.life.value = 4294967295u;
         },
         [](const DS_FireworkSimple& g, const DS_ParticlesObj&, uint64_t) { EXPECT_FALSE(g.trails.empty()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DS_FireworkSimple doc = Fountain(row.set);
        // Several rows set the plain value without notifying anyone. Writing, reading and cloning
        // works out the playing values, as for a stored slide.
        const auto read = ReadBack(Written(doc));
        ASSERT_TRUE(read);
        DS_ParticlesObj object(dynamic_cast<const DS_FireworkSimple&>(*read).Clone());
        const DS_FireworkSimple& g = Clone(object);
        // Steps of 0 right after the burst and right after the first trails.
        const uint64_t first = Step(object, 0.05);
        // The time line gets each time twice, so an update with no time passed follows both the
        // births of sparks and those of trails.
        for (double t : {0.05, 0.1, 0.1}) Step(object, t);
        EXPECT_LE(g.sources.size(), size_t{kMaxLiveElements});
        EXPECT_LE(g.trails.size(), size_t{kMaxLiveElements});
        EXPECT_LE(object.BatchCount(0), int32_t(kMaxLiveElements));
        EXPECT_TRUE(AllVerticesFinite(object));
        row.check(g, object, first);
    }
}

// [device] -----------------------------------------------------------------------
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }

const FileLinkKey kDot = ParticlePictureLink(1);

class FireworkDrawTest : public ParticleSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe = PlainRecipe(BlackTexel, {ParticlePicture(kDot, DotTexel)});
        // The effect travels inside the slide, so the firework's link to it finds it on loading.
        recipe.embeddedEffects = {kGlowLink};
        return recipe;
    }

    // A firework with the dot and the glow effect; green cores, red halos.
    static std::unique_ptr<DS_FireworkSimple> Firework(const std::function<void(DS_FireworkSimple&)>& set)
    {
        // Unlike Fountain, this helper calls its argument untested, so it needs a real function.
        auto g = std::make_unique<DS_FireworkSimple>();
        g->textures.emplace_back(DS_FileLink3(kDot));
        g->effectLink = ContentEffectLink(kGlowLink);
        // These colours have red in the lowest byte, so 0x0000FF00 is green and 0x000000FF is red.
        // Texels and the rectangle's colour have blue there: 0xFF0000FF is blue.
        g->colour1.colour.value = 0x0000FF00;
        g->colour2.colour.value = 0x000000FF;
        set(*g);
        return g;
    }

    // The blue rectangle at (16, 176) - (48, 208), listed below the firework.
    static std::unique_ptr<TestObjectDoc> Rectangle()
    {
        return std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 176, 48, 208));
    }

    // A real-size burst at (128, 128) on a cycle: 300 sparks at 100 px/s living 1 s,
    // trails at the rate value 50 living 1 s (1 a frame at 60 frames a second, 3 at 30),
    // 10 pixels, halos of 20, no drift; one burst in the first 30 s.
    static std::unique_ptr<DS_FireworkSimple> RealSize()
    {
        return Firework([](DS_FireworkSimple& g) {
            g.position.value = D3DXVECTOR3(128, 128, 0);
            g.sparksPerBurst.value = 300;
            g.sparkSize.value = 10;
            g.burstSpeed.SetValue(25, nullptr);
            g.haloFactor.SetValue(25, nullptr);
            g.trailSwitch.value = 1;
            // 50 x 2 + 1 = 101 a second: 1.68 a frame at 60 frames a second makes 1, and 3.37 at
            // 30 makes 3, since the fraction is dropped.
            g.trailRate.SetValue(50, nullptr);
            g.life.SetValue(100, nullptr);
            g.blendMode.value = 1;
            SetCycle(g, 1, 0, 100);
            // This has to follow SetCycle, which sets both ends of the range. 3000 hundredths keep
            // the next burst 30 s away.
            g.TimeLine().invisibleRange.maximum.value = 3000;
            g.TimeLine().invisibleRange.minimum.value = 3000;
        });
    }
};

TEST_F(FireworkDrawTest, InBlendMode0TheGlowLiesOverTheSceneAndTheRectangleBelowStillShows)
{
    // Sparks without speed stay on the point (80, 128): core 16, halo 80.
    Play(Recipe(),
         List(Firework([](DS_FireworkSimple& g) {
                  g.position.value = D3DXVECTOR3(80, 128, 0);
                  g.sparksPerBurst.value = 4;
                  g.sparkSize.value = 16;
                  // 100 x 0.04 + 1 = 5 times the core of 16 gives the halo of 80.
                  g.haloFactor.SetValue(100, nullptr);
                  g.blendMode.value = 0;
              }),
              Rectangle()),
         0.5);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(Particles(0).NeedsBackground()) << "the composite reads the scene, whatever the blend mode";
    EXPECT_TRUE(Generator<DS_FireworkSimple>(0).MaskDrawn());
    EXPECT_TRUE(probe.Near(80, 128, kGreen, 8)) << "the core";
    // 12 pixels above the centre is outside the core, which reaches 8, and inside the halo, which
    // reaches 40. The halo ends at y = 168, above the rectangle's top at 176.
    EXPECT_TRUE(probe.Near(80, 116, kRed, 8)) << "the halo round it";
    EXPECT_TRUE(probe.Near(160, 60, kBlack, 2)) << "the picture away from it";
    EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << "the rectangle below";
}

TEST_F(FireworkDrawTest, ARealSizeBurstDrawsItsNewestTrailsInTheSecondDraw)
{
    Play(Recipe(), List(RealSize()), 0.0);
    DS_FireworkSimple& g = Generator<DS_FireworkSimple>(0);
    DS_ParticlesObj& object = Particles(0);
    // At 30 frames a second the trail counter gives 3 trails a frame (101 a second, the
    // fraction dropped each frame). Just past the sparks' life their last trails lie at
    // the tips, drawn by no earlier quad.
    constexpr double kStep = 1.0 / 30.0;
    double t = 0.0;
    while (t < 3.0 && (g.sources.empty() || object.BatchCount(0) < int32_t(kMaxQuadsPerBuffer))) Frame(t += kStep);
    while (t < 4.0 && !g.sources.empty()) Frame(t += kStep);
    ASSERT_TRUE(g.sources.empty());
    const int32_t count = object.BatchCount(0);
    // 300 sparks with 3 trails a frame at 30 frames a second make 27,000 trails in the second that
    // a trail lives.
    EXPECT_GT(count, 25000) << "about 30,000 quads";
    EXPECT_GT(count, int32_t(kMaxQuadsPerBuffer)) << "past the quads of one draw";
    const PixelProbe probe = ProbeBackBuffer();
    // Tells whether any of the first `end` quads of batch b comes within 2 pixels of the point.
    // The margin keeps smoothed edges from counting as a hit.
    const auto covered = [&](int32_t b, int32_t end, float x, float y) {
        const auto& rectangles = object.BatchRectangles(b);
        for (int32_t q = 0; q < end; ++q) {
            const ScreenRegion& r = rectangles[static_cast<size_t>(q)];
            if (x + 2 >= r.x && x - 2 <= r.x + r.width && y + 2 >= r.y && y - 2 <= r.y + r.height) return true;
        }
        return false;
    };
    int probed = 0, shown = 0;
    const int32_t chunk = static_cast<int32_t>(kMaxQuadsPerBuffer);  // the quads of the first draw
    // Starts at the newest trail and goes back in strides of 97. A frame adds up to 900 trails, so
    // 20 probes spread over about two frames instead of lying side by side.
    for (int32_t q = count - 1; q >= chunk && probed < 20; q -= 97) {
        const ScreenRegion& r = object.BatchRectangles(0)[static_cast<size_t>(q)];
        const float x = r.x + r.width / 2, y = r.y + r.height / 2;
        // Leaves out points at the edge of the 256 pixel picture, and points under any core or
        // halo of the first draw, whose light could hide a missing second draw.
        if (x < 2 || y < 2 || x > 253 || y > 253 || covered(0, chunk, x, y) || covered(1, chunk, x, y)) continue;
        ++probed;
        const Rgba p = probe.At(static_cast<int>(x), static_cast<int>(y));
        if (p.g > 96) ++shown;
    }
    // Without this the equality below would also hold for 0 of 0 probes.
    EXPECT_GT(probed, 5) << "tips that only the second draw shows";
    EXPECT_EQ(shown, probed) << "each shows its trail's core";
}

TEST_F(FireworkDrawTest, AnEmptyFireworkLeavesTheFrameUnchanged)
{
    // A smooth picture: the composite's copy of the scene keeps it texel for texel
    // (within rounding), and a composite without its masks would blacken it.
    EffectSlideRecipe recipe = Recipe();
    // x and y stay below 256, so each fills one byte: the texel at (16, 32) is 0xFF102080. Every
    // position has its own colour, so a shifted copy would show as well.
    recipe.texel = [](UINT x, UINT y) -> D3DCOLOR { return 0xFF000080u | (x << 16) | (y << 8); };
    Play(recipe, {}, 0.5);
    // Has to be read before the second Play, which replaces the scene.
    const PixelProbe without = ProbeBackBuffer();
    Play(recipe, List(Firework([](DS_FireworkSimple& g) {
             g.position.value = D3DXVECTOR3(128, 128, 0);
             g.sparksPerBurst.value = 0;
             g.trailSwitch.value = 1;
             // The cycle is what keeps this firework empty: 0 sparks make an empty burst, while
             // without a cycle the first spark would still come.
             SetCycle(g, 0, 10, 100);
         })),
         0.5);
    EXPECT_EQ(Particles(0).BatchCount(0), 0);
    EXPECT_TRUE(Generator<DS_FireworkSimple>(0).MaskDrawn()) << "the composite ran";
    EXPECT_EQ(Differing(without, ProbeBackBuffer(), 1), 0);
}

TEST_F(FireworkDrawTest, TheCelebrationFireworksPlayOnAcrossADeviceReset)
{
    // The demo's pair: a real-size burst and a fountain in blend mode 0.
    auto fountain = Firework([](DS_FireworkSimple& g) {
        g.position.value = D3DXVECTOR3(220, 40, 0);
        g.sparksPerBurst.value = 20;
        g.sparkSize.value = 8;
        g.burstSpeed.SetValue(10, nullptr);
        g.trailSwitch.value = 1;
        g.trailRate.SetValue(20, nullptr);
        g.life.SetValue(60, nullptr);
    });
    Play(Recipe(), List(RealSize(), std::move(fountain)), 0.5);
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    // Stops at 0.9 s because the burst's sparks live 1 s and are checked below; playing past their
    // end would find none.
    for (double t = 0.5; t <= 0.9; t += kFrameStep) Frame(t);
    EXPECT_TRUE(Generator<DS_FireworkSimple>(0).MaskRouteReady());
    EXPECT_FALSE(Generator<DS_FireworkSimple>(0).sources.empty());
    EXPECT_FALSE(Generator<DS_FireworkSimple>(1).sources.empty()) << "the fountain flows on";
    const PixelProbe after = ProbeBackBuffer();
    int lit = 0;
    // A grid of 31 x 31 = 961 points; the 20 asked for only show that something is drawn, not how
    // much.
    for (int y = 8; y < 256; y += 8)
        for (int x = 8; x < 256; x += 8)
            if (!after.Near(x, y, kBlack, 8)) ++lit;
    EXPECT_GT(lit, 20) << "sparks and trails over the picture";
    // New sparks keep starting at this point, so it stays green while the trails drift away from
    // it.
    EXPECT_TRUE(after.Near(220, 40, kGreen, 24)) << "the fountain's source";
}

}  // namespace
