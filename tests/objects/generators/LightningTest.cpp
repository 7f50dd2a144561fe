// The lightning generator: its bolt on a pinned random sequence (point by point where
// jaggedness 0 makes the positions exact), its draws, its regeneration through a cycle
// time line, its stored forms, hostile values in bounded time; and on the device, the
// bolt's core and halo over a black picture through the glow effect and plainly.
#include "ParticleSceneFixture.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/generators/Lightning.h"
#include "params/SceneRandom.h"
#include "slides/SlideTestSupport.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

// One key serves twice in PlayBolt: the recipe stores the white picture under it and the bolt's
// texture list asks for it, so the two uses must stay the same.
const FileLinkKey kWhiteStrip = ParticlePictureLink(3);

// A bolt from (0, 0) to (300, 0), seed 7, new shape 0, widths 8 and 48, all else 0.
DS_LightningGN Bolt(unsigned int detail, const std::function<void(DS_LightningGN&)>& set = {})
{
    // The defaults come first and the caller's set runs last, so a test can replace any of them,
    // the seed and both ends included.
    DS_LightningGN g;
    g.start.value = D3DXVECTOR3(0, 0, 0);
    g.end.value = D3DXVECTOR3(300, 0, 0);
    g.seed.value = 7;
    g.detail.value = detail;
    g.coreWidth.value = 8;
    g.glowWidth.value = 48;
    if (set) set(g);
    return g;
}

// Counts the points of a branch and of everything hanging from it. An empty branch gives 0, which
// ends the recursion. A branch's first point lies on the point that carries it, and both are
// counted.
size_t TreePoints(const std::vector<BoltPoint>& branch)
{
    size_t n = branch.size();
    for (const BoltPoint& p : branch) n += TreePoints(p.branch);
    return n;
}

// With exact positions the test can pin the corner cutting itself, and the state of the random
// sequence shows that the draws are made even where jaggedness 0 leaves them without effect.
TEST(LightningTest, AStraightBoltIsCutAtItsCornersWithTaperedWeightsAndFades)
{
    // Jaggedness 0: every midpoint lies on the line whatever is drawn.
    const struct {
        unsigned int detail;
        // Two passes halve 300 into four segments of 75. Each inner corner gives way to points at
        // 0.67 of the segment before it and 0.33 of the one after: corner 75 becomes 50.25 and
        // 99.75. The start stays, and the last point is 225 + 50.25 = 275.25, short of the end.
        // Without a pass the one segment gives 0 and 201.
        std::vector<float> x;
        uint64_t draws;  // 2 per segment per pass
    } cases[] = {
        {0, {0, 201}, 0},
        {2, {0, 50.25f, 99.75f, 125.25f, 174.75f, 200.25f, 249.75f, 275.25f}, 6},
    };
    for (const auto& c : cases) {
        DS_LightningGN g = Bolt(c.detail, [](DS_LightningGN& b) { b.taper.SetValue(50, nullptr); });  // t = 0.5
        g.Regenerate();
        // Equal states prove two things at once: Regenerate seeded with 7, and it drew exactly
        // this many numbers. For detail 2 that is 2 for the one segment of the first pass and 4
        // for the two of the second.
        EXPECT_EQ(SceneRandom::State(), StateAfterSeed(7, c.draws)) << "detail " << c.detail;
        // An assertion, not an expectation, because the loop below indexes the bolt by the
        // expected size.
        ASSERT_EQ(g.bolt.size(), c.x.size()) << "detail " << c.detail;
        const size_t n = c.x.size();
        for (size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(g.bolt[k].position.x, c.x[k], 1e-3f) << "detail " << c.detail << " point " << k;
            EXPECT_EQ(g.bolt[k].position.y, 0.0f);
            // The weight climbs from t at the end by (1 - t) / n a point towards the start.
            const float weight = k == 0 ? 1.0f : 0.5f + 0.5f / float(n) * float(n - 1 - k);
            // With 8 points and t = 0.5 the step is 0.0625: point 1 weighs 0.875 and point 7
            // weighs 0.5. Point 0 is a case of its own, as the formula would give it 0.9375
            // instead of 1.
            EXPECT_NEAR(g.bolt[k].weight, weight, 1e-6f) << "detail " << c.detail << " point " << k;
            // The fade falls evenly from 1 at the first point to 0 at the last, whatever the
            // taper.
            EXPECT_NEAR(g.bolt[k].fade, float(n - 1 - k) / float(n - 1), 1e-6f);
        }
        // Eight points have 7 segments, so the core takes 9 quads with its two end pieces, while
        // the glow takes only the 7.
        EXPECT_EQ(DS_LightningGN::CoreQuads(g.bolt), int32_t(n + 1)) << "start piece, segments, end piece";
        EXPECT_EQ(DS_LightningGN::GlowQuads(g.bolt), int32_t(n - 1));
    }
}

TEST(LightningTest, ASmallTreeAttachesABranchASubBranchAndATwigAtTheirParentsPoints)
{
    // Detail 2, one plan of each level (the bolt's branch carries the sub-branch, that the twig); branch angle 0 lays every branch along the line to
    // its parent's end, length factor 1.
    DS_LightningGN g = Bolt(2, [](DS_LightningGN& b) {
        // The end lies on the diagonal, so a point that leaves the line shows at once as a
        // difference between its x and y.
        b.end.value = D3DXVECTOR3(300, 300, 0);
        b.branches.value = 1;
        b.subBranches.value = 1;
        b.twigs.value = 1;
        b.branchLength.SetValue(100, nullptr);
    });
    g.Regenerate();
    // Plans 2 (twig, sub-branch); main 6 + 1 index; branch 2 + 2 + 1 index; sub-branch
    // 2 + 1 index; twig 2.
    EXPECT_EQ(SceneRandom::State(), StateAfterSeed(7, 19));
    // Walks down the tree one level a turn. The pointer refers into g.bolt, so nothing may
    // regenerate the bolt during the walk.
    const std::vector<BoltPoint>* parent = &g.bolt;
    const D3DXVECTOR3 end(300, 300, 0);
    // A branch has twice as many points as segments: 2 passes give 4 segments and 8 points, 1 pass
    // gives 4 points and 0 passes give 2. The twig's -1 passes must act like 0 and still leave one
    // segment.
    const size_t sizes[] = {8, 4, 2, 2};  // passes 2, 1, 0, -1
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(parent->size(), sizes[level]);
        const BoltPoint* attached = nullptr;
        // The whole level is searched even after a hit, so that a second branch on the same level
        // fails the test.
        for (const BoltPoint& p : *parent) {
            if (p.branch.empty()) continue;
            EXPECT_EQ(attached, nullptr) << "one plan per level";
            attached = &p;
        }
        // The last level has to leave here, before the assertion that a branch was found.
        if (level == 3) {
            EXPECT_EQ(attached, nullptr) << "a twig has no plans";
            break;
        }
        ASSERT_NE(attached, nullptr) << "seed 7 attaches away from the first point";
        const BoltPoint& first = attached->branch.front();
        EXPECT_EQ(first.position, attached->position);
        // The branch takes over its parent's weight and fade at the joint, so neither width nor
        // brightness jumps there.
        EXPECT_EQ(first.weight, attached->weight);
        EXPECT_EQ(first.fade, attached->fade);
        for (const BoltPoint& p : attached->branch) {
            // On the diagonal towards the end, no further than it.
            EXPECT_NEAR(p.position.x, p.position.y, 1e-2f);
            EXPECT_LE(p.position.x, end.x + 1e-3f);
            EXPECT_LE(p.fade, attached->fade + 1e-6f);
        }
        parent = &attached->branch;
    }
    // Each of the four branches has two end pieces besides its segments, and the recursive count
    // must reach them all: 9 + 5 + 3 + 3 = 20.
    EXPECT_EQ(DS_LightningGN::CoreQuads(g.bolt), (2 + 7) + (2 + 3) + (2 + 1) + (2 + 1));
}

// New shape 0 seeds from the stored seed at each build, so the bolt and the numbers drawn after it
// repeat. New shape 1 carries on with the running sequence, so both differ.
TEST(LightningTest, KeptSeedGivesTheSameBoltAndSequenceANewShapeAnotherBolt)
{
    const auto set = [](DS_LightningGN& b) {
        b.jaggedness.SetValue(50, nullptr);
        b.branches.value = 3;
        b.subBranches.value = 4;
        b.twigs.value = 5;
        b.branchLength.SetValue(50, nullptr);
        b.branchAngle.SetValue(30, nullptr);
    };
    for (int newShape : {0, 1}) {
        DS_LightningGN g = Bolt(6, set);
        g.newShapeEachTime.value = newShape;
        // Gives the new shape case a fixed starting point, so that its two bolts are the same pair
        // in each run of the test.
        SceneRandom::Seed(1);
        g.Regenerate();
        // A copy, because the second Regenerate overwrites g.bolt.
        std::vector<BoltPoint> first = g.bolt;
        // The elements of a braced list are evaluated from left to right, so the three draws land
        // in a fixed order and the arrays can be compared.
        const int next1[3] = {SceneRandom::Next(), SceneRandom::Next(), SceneRandom::Next()};
        g.Regenerate();
        const int next2[3] = {SceneRandom::Next(), SceneRandom::Next(), SceneRandom::Next()};
        ASSERT_GT(TreePoints(first), 0u);
        // Compares the size of the whole tree, but positions only along the main path.
        bool same = TreePoints(first) == TreePoints(g.bolt);
        for (size_t k = 0; same && k < first.size(); ++k) same = first[k].position == g.bolt[k].position;
        EXPECT_EQ(same, newShape == 0) << "new shape " << newShape;
        EXPECT_EQ(std::equal(next1, next1 + 3, next2), newShape == 0) << "new shape " << newShape;
    }
}

// The flicker noise has no period: its input, the object time, stays in double, so a
// week into a one-slide show the flicker still changes with every 60 Hz frame (a float
// of a week's seconds moves only every fourth frame), as it does in the first minute.
TEST(LightningTest, AWeekLaterTheFlickerStillChangesEveryFrame)
{
    // The object runs on a clone, so the generator to look at has to be fetched back from the
    // object.
    DS_ParticlesObj object(Bolt(2, [](DS_LightningGN& b) { b.flicker.SetValue(60, nullptr); }).Clone());
    auto& g = dynamic_cast<DS_LightningGN&>(object.Generator());
    // A week is 604,800 seconds, where neighbouring floats lie 0.0625 s apart, while a frame takes
    // only about 0.0167 s.
    for (const double start : {1.0, 7 * 24 * 3600.0}) {
        SCOPED_TRACE(start);
        float previous = -1.0f;
        for (int frame = 0; frame <= 12; ++frame) {
            object.Update(start + frame / 60.0);
            // Only state 0 mixes the noise into the brightness. In another state the comparison
            // below would say nothing about the flicker.
            ASSERT_EQ(g.TimeLine().GetStateCode(), 0) << "always visible";
            const float brightness = g.GetBrightness(0.5f);
            if (frame > 0) {
                EXPECT_NE(brightness, previous) << "frame " << frame;
            }
            previous = brightness;
        }
    }
}

// Steps the cycle by hand for four seconds and checks three things in each frame: the generated
// flag follows the state, the shape changes only on leaving the invisible phase, and the
// brightness follows the formula of the state.
TEST(LightningTest, ACycleRegeneratesAfterAnInvisiblePhaseAndBrightensByState)
{
    DS_LightningGN doc = Bolt(3, [](DS_LightningGN& b) {
        b.jaggedness.SetValue(40, nullptr);
        b.newShapeEachTime.value = 1;
        b.flicker.SetValue(60, nullptr);
    });
    DS_TimeLineControl& docLine = doc.TimeLine();
    docLine.mode.value = 1;
    // Equal minimum and maximum fix both phases at 50 hundredths, half a second each, like the two
    // fades set below.
    for (auto* range : {&docLine.visibleRange, &docLine.invisibleRange}) {
        range->minimum.SetValue(50, nullptr);
        range->maximum.SetValue(50, nullptr);
    }
    docLine.fadeIn.SetValue(50, nullptr);
    docLine.fadeOut.SetValue(50, nullptr);
    DS_ParticlesObj object(doc.Clone());
    auto& g = dynamic_cast<DS_LightningGN&>(object.Generator());
    EXPECT_TRUE(g.generated) << "generated in the device step";
    DS_TimeLineControl& line = g.TimeLine();
    std::vector<BoltPoint> shown = g.bolt;
    int regenerations = 0, previousState = -1;
    std::set<int> states;
    for (int frame = 1; frame <= 240; ++frame) {
        const double t = frame / 60.0;
        // The time line has to advance before the object updates, because the checks below expect
        // the flag and the brightness to match the state of this same frame.
        line.Cycle().Accumulate(t, line);
        object.Update(t);
        const int state = line.GetStateCode();
        states.insert(state);
        // The size and the last point are enough to tell a new bolt: with jaggedness the last
        // midpoint moves, and the last point with it.
        const bool changed = g.bolt.size() != shown.size() || g.bolt.back().position != shown.back().position;
        // State 1 is the invisible phase. It clears the flag, and the first frame after it builds
        // the next bolt and sets the flag again.
        EXPECT_EQ(g.generated, state != 1) << "frame " << frame;
        if (changed) {
            ++regenerations;
            EXPECT_EQ(previousState, 1) << "frame " << frame << ": only after an invisible frame";
            shown = g.bolt;
        }
        const float v = line.GetVisibility(), x = 0.4f;
        const float noise = float(FractalNoise1D(double{float(t)} * 1000.0, 75.0, 0.5, 4));
        const float expected[4] = {1.0f - (noise + 1.0f) * 0.6f * 0.5f, v, v > 1.0f - x ? 1.0f : (v + (x - 0.666f)) * 3.0f,
                                   v * v};
        // The table is indexed by the state. State 0 with flicker 60 gives 0.7 for noise 0. For v
        // = 0.5 state 1 gives 0.5 and state 3 gives 0.25; state 2 gives (0.5 - 0.266) * 3 = 0.702,
        // and jumps to 1 once v exceeds 0.6.
        EXPECT_NEAR(g.GetBrightness(x), expected[state], 1e-4f) << "frame " << frame << " state " << state;
        previousState = state;
    }
    EXPECT_EQ(states.size(), 4u) << "every state was seen";
    EXPECT_GE(regenerations, 1);
    // Cleared by hand first, so that a restart which built a bolt or set the flag would show.
    g.generated = false;
    g.Restart();
    EXPECT_FALSE(g.generated) << "a restart leaves the flag";
    EXPECT_EQ(g.lastTime, 0.0);
}

// The class name at the head of the bytes picks the reader, so they must start with it. Callers
// check the result for null before using it.
std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    return ReadByName(GetObjectReaders(), reader.archive);
}

std::vector<uint8_t> Written(const DS_ABObj_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

TEST(LightningTest, StoresItsFieldsThenTheStringPartAndReadsOldMillisecondTimings)
{
    DS_LightningGN g = Bolt(5, [](DS_LightningGN& b) {
        b.start.value = D3DXVECTOR3(1, 2, 3);
        b.jaggedness.SetValue(30, nullptr);
        b.branchLength.SetValue(40, nullptr);
        b.branchAngle.SetValue(100, nullptr);
        b.taper.SetValue(25, nullptr);
        b.branches.value = 2;
        b.subBranches.value = 3;
        b.twigs.value = 4;
        b.flicker.SetValue(20, nullptr);
        b.newShapeEachTime.value = -1;
    });
    // The qualified call writes just the textured part, which the expected bytes then embed whole.
    // This test therefore pins the order around that part, not its contents.
    const std::vector<uint8_t> textured =
        WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); });
    // Both stored versions end alike: flicker, glow width, new shape, then the string part with
    // its own name and version, the two ends and the textured part.
    const auto tail = [&](ByteBuilder& b) {
        b.U32(20).U32(48).I32(-1).Str(L"DS_StringGenerator").I32(1);
        for (float v : {1.0f, 2.0f, 3.0f, 300.0f, 0.0f, 0.0f}) b.F32(v);
        b.Bytes(textured);
    };
    ByteBuilder expected;
    // The 2 is the version. The ten numbers after it run from the core width to the twigs, in the
    // order of the loop below.
    expected.Str(L"DS_LightningGN").I32(2);
    for (uint32_t v : {8u, 5u, 30u, 7u, 40u, 100u, 25u, 2u, 3u, 4u}) expected.U32(v);
    tail(expected);
    const std::vector<uint8_t> written = Written(g);
    EXPECT_EQ(written, expected.bytes);
    const auto read = ReadBack(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(Written(*read), written) << "read back and written again";
    const auto& lightning = dynamic_cast<const DS_LightningGN&>(*read);
    EXPECT_FLOAT_EQ(lightning.branchAngle.Result(), 1.5707964f) << "notified: 100 is a right angle";
    // The stored taper is the percentage taken away: 25 leaves a factor of 0.75 at the far end.
    EXPECT_FLOAT_EQ(lightning.taper.Result(), 0.75f);
    EXPECT_FLOAT_EQ(lightning.flicker.Result(), 0.2f);

    ByteBuilder old;
    old.Str(L"DS_LightningGN").I32(1);
    for (uint32_t v : {8u, 5u, 30u, 7u, 40u, 100u, 25u, 2u, 3u, 4u}) old.U32(v);
    // Version 1 keeps seven more numbers here, ahead of the common tail. Dividing by 10 turns
    // milliseconds into hundredths: 2000 becomes 200 for both ends of the visible range, while
    // 1000 and 4000 become the invisible range from 100 to 400. The two nines must be passed over
    // to reach the tail.
    for (uint32_t ms : {500u, 300u, 2000u, 1000u, 4000u, 9u, 9u}) old.U32(ms);
    tail(old);
    const auto converted = ReadBack(old.bytes);
    ASSERT_TRUE(converted);
    const DS_TimeLineControl& line = converted->TimeLine();
    EXPECT_EQ(line.mode.value, 1) << "the cycle";
    EXPECT_EQ(line.fadeIn.value, 50u) << "500 ms: 50 hundredths";
    EXPECT_FLOAT_EQ(line.fadeIn.Result(), 0.5f) << "notified";
    EXPECT_EQ(line.fadeOut.value, 30u);
    EXPECT_EQ(line.visibleRange.minimum.value, 200u);
    EXPECT_EQ(line.visibleRange.maximum.value, 200u);
    EXPECT_EQ(line.invisibleRange.minimum.value, 100u);
    EXPECT_EQ(line.invisibleRange.maximum.value, 400u);
    EXPECT_FLOAT_EQ(dynamic_cast<const DS_LightningGN&>(*converted).taper.Result(), 0.75f);
}

TEST(LightningTest, HostileCountsAndCoincidingPointsGenerateInBoundedWork)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(DS_LightningGN&)> set;
    } rows[] = {
        {"detail 40", [](DS_LightningGN& b) { b.detail.value = 40; }},
        {"detail 0 with branches (sub-branches get -1 passes)",
         [](DS_LightningGN& b) {
             b.detail.value = 0;
             b.branches.value = 5;
             b.subBranches.value = 5;
         }},
        {"every count 4294967295",
         [](DS_LightningGN& b) {
             b.detail.value = 12;
             // The product of such counts does not fit into 32 bits, so the work has to be bounded
             // before anything is sized or looped by them.
             b.branches.value = b.subBranches.value = b.twigs.value = 4294967295u;
             b.branchLength.SetValue(100, nullptr);
         }},
        {"coinciding ends, core width 0",
         [](DS_LightningGN& b) {
             // Coinciding ends leave a segment of length zero, which has no direction to lay a
             // width across.
             b.end.value = b.start.value;
             b.coreWidth.value = 0;
             b.branches.value = 2;
             b.subBranches.value = 2;
         }},
        {"NaN ends, through the reader", [nan](DS_LightningGN& b) { b.start.value = D3DXVECTOR3(nan, 0, nan); }},
    };
    for (const auto& row : rows) {
        // Each row is written and read back first, so the values arrive the way a stored slide
        // would bring them.
        const auto read = ReadBack(Written(Bolt(4, row.set)));
        ASSERT_TRUE(read) << row.what;
        const auto& doc = dynamic_cast<const DS_LightningGN&>(*read);
        EXPECT_TRUE(std::isfinite(doc.start.value.x)) << row.what << ": a stored NaN keeps the default";
        DS_ParticlesObj object(doc.Clone());
        object.Update(0.5);
        auto& g = dynamic_cast<DS_LightningGN&>(object.Generator());
        EXPECT_LE(TreePoints(g.bolt), size_t{3} * kMaxLiveElements) << row.what;
        EXPECT_LE(object.BatchCount(0), int32_t(kMaxLiveElements)) << row.what;
        // Too many glow quads are cut off at the limit; the batch is not dropped. The core batch
        // above is held to the same limit.
        EXPECT_EQ(object.BatchCount(1), std::min<int32_t>(DS_LightningGN::GlowQuads(g.bolt), kMaxLiveElements))
            << row.what;
    }
}

// [device] -----------------------------------------------------------------------
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
// Opaque white leaves the two bolt colours unchanged, so the probes can compare with pure green
// and red.
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }

class LightningDrawTest : public ParticleSceneFixture {
protected:
    // A straight bolt from (32, 128) towards (224, 128) (detail 2 ends it at 216): green
    // cores 8 wide, red halos 48 wide, over black; a blue rectangle listed below.
    PixelProbe PlayBolt(const std::function<void(DS_LightningGN&)>& set = {})
    {
        EffectSlideRecipe recipe = PlainRecipe(BlackTexel, {ParticlePicture(kWhiteStrip, WhiteTexel)});
        recipe.embeddedEffects = {kGlowLink};
        // Bolt supplies detail 2 and the widths; the ends are replaced below to fit the picture.
        auto g = std::make_unique<DS_LightningGN>(Bolt(2));
        g->start.value = D3DXVECTOR3(32, 128, 0);
        g->end.value = D3DXVECTOR3(224, 128, 0);
        g->textures.emplace_back(DS_FileLink3(kWhiteStrip));
        g->effectLink = ContentEffectLink(kGlowLink);
        g->colour1.colour.value = 0x0000FF00;
        // The lowest byte of these colours is red, so 0x000000FF shows as red. The rectangle's
        // 0xFF0000FF is a D3DCOLOR, where the same byte is blue.
        g->colour2.colour.value = 0x000000FF;
        if (set) set(*g);
        // The bolt comes first in the list, which makes it index 0 for Particles and Generator.
        // The rectangle starts at y 176, clear of the halo, which reaches 24 pixels from the path,
        // to y 152.
        Play(recipe, List(std::move(g), std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 176, 48, 208))));
        return ProbeBackBuffer();
    }
};

TEST_F(LightningDrawTest, TheBoltShowsItsCoreAndHaloInEveryBlendModeAndPlainly)
{
    for (const GlowDrawCase& c : kGlowDrawCases) {
        const PixelProbe probe = PlayBolt([&](DS_LightningGN& g) { c.ApplyTo(g); });
        EXPECT_EQ(Particles(0).NeedsBackground(), c.effect) << c.what << ": the composite reads the scene";
        EXPECT_EQ(Generator<DS_LightningGN>(0).MaskDrawn(), c.effect) << c.what;
        for (int x : {64, 128, 192}) {
            EXPECT_TRUE(probe.Near(x, 128, kGreen, 8)) << c.what << ": colour 1 on the path at " << x;
            // y 140 is 12 pixels off the path: outside the core's half width of 4 and inside the
            // halo's 24.
            EXPECT_TRUE(probe.Near(x, 140, kRed, 8)) << c.what << ": colour 2 beside it at " << x;
        }
        EXPECT_TRUE(probe.Near(128, 40, kBlack, 2)) << c.what << ": far pixels untouched";
        EXPECT_TRUE(probe.Near(240, 128, kBlack, 2)) << c.what << ": past the end piece";
        EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << c.what << ": the rectangle below";
    }
}

TEST_F(LightningDrawTest, TheBoltDrawsOnAfterADeviceReset)
{
    PlayBolt();
    // Direct3D 9 refuses a reset while a default-pool resource is alive, so success shows that the
    // bolt released its own.
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    // The reset discards the back buffer, so a new frame has to be drawn before the probe.
    Frame(1.0);
    EXPECT_TRUE(Generator<DS_LightningGN>(0).MaskRouteReady());
    const PixelProbe after = ProbeBackBuffer();
    EXPECT_TRUE(after.Near(128, 128, kGreen, 8));
    EXPECT_TRUE(after.Near(128, 140, kRed, 8));
    EXPECT_TRUE(after.Near(32, 192, kBlue, 2));
}

TEST_F(LightningDrawTest, TwoLoadsAfterSeed1DrawTheSameFrames)
{
    // A new bolt each phase of a fast cycle and a regular fan drawing one number a build:
    // everything they show comes from the one sequence.
    std::vector<PixelProbe> probes;
    for (int run = 0; run < 2; ++run) {
        // Seeded before the load, since loading may already draw numbers and both runs must start
        // from the same place.
        SceneRandom::Seed(1);
        PlayBolt([](DS_LightningGN& g) {
            g.jaggedness.SetValue(60, nullptr);
            // With new shape 0 each build would go back to seed 7, and the bolts would no longer
            // depend on the sequence seeded above.
            g.newShapeEachTime.value = 1;
            g.branches.value = 2;
            g.subBranches.value = 2;
            g.branchLength.SetValue(60, nullptr);
            g.branchAngle.SetValue(40, nullptr);
            DS_TimeLineControl& line = g.TimeLine();
            line.mode.value = 1;
            line.invisibleRange.minimum.value = 5;
            line.invisibleRange.maximum.value = 30;
            line.visibleRange.minimum.value = 10;
            line.visibleRange.maximum.value = 40;
            line.fadeIn.SetValue(5, nullptr);
            line.fadeOut.SetValue(5, nullptr);
        });
        for (int frame = 1; frame <= 150; ++frame) {
            Frame(frame / 60.0);
            if (frame % 10 == 0) probes.push_back(ProbeBackBuffer());
        }
    }
    // Each run adds 15 probes, one for every tenth of its 150 frames, so probe i of the first run
    // pairs with probe 15 + i.
    const size_t half = probes.size() / 2;
    int shown = 0;
    for (size_t i = 0; i < half; ++i) {
        EXPECT_EQ(Differing(probes[i], probes[half + i], 0), 0) << "probe " << i;
        // A probe taken in an invisible phase is black at both points. At least one must not be,
        // or two runs that drew nothing would pass as equal.
        if (!probes[i].Near(128, 140, kBlack, 8) || !probes[i].Near(100, 100, kBlack, 8)) ++shown;
    }
    EXPECT_GT(shown, 0) << "the bolt showed in some probes";
}

}  // namespace
