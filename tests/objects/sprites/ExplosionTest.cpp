// The explosion: its seeded offsets and their draws, its stored forms, the parameters
// it hands the effect at set clocks and time-line states, and the fireball drawn on a
// real device with its gradient and noise embedded.
#include "objects/sprites/Explosion.h"

#include "common/NumericGuards.h"
#include "params/SceneRandom.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpriteSceneFixture.h"

#include <cmath>
#include <functional>

namespace {

// Pairs count from 1: index 1 skips nothing, index 3 skips four draws and returns the fifth and
// sixth. The call reseeds the shared sequence, so a draw still to be checked must be taken before
// it.
D3DXVECTOR2 PairAfterSeed(uint32_t seed, uint64_t index)
{
    SceneRandom::Seed(seed);
    SceneRandom::Skip(2 * (index - 1));
    // Drawn in its own statement so that x takes the first number of the pair and y the second.
    const float x = RandomRange(0.0f, 1.0f);
    return {x, RandomRange(0.0f, 1.0f)};
}

TEST(Explosion, TheSameSeedGivesTheSameOffsetsAndLeavesTheSequenceReseeded)
{
    DS_ExplosionConstructor a, b;
    a.seed.value = b.seed.value = 42;
    for (uint64_t k = 1; k <= 3; ++k) {
        // A different state in each round: the offsets must come from the controller's own seed,
        // whatever the shared sequence held before the call.
        SceneRandom::Seed(1000 + uint32_t(k));
        a.NextNoiseOffset();
        // Read before the reseeding below, which would wipe out the position that NextNoiseOffset
        // left.
        const int next = SceneRandom::Next();
        SceneRandom::Seed(42);
        SceneRandom::Skip(2 * k);
        EXPECT_EQ(next, SceneRandom::Next()) << "draw 2k + 1 after srand(seed), k = " << k;
        b.NextNoiseOffset();
        EXPECT_EQ(a.NextOffset(), b.NextOffset());
        EXPECT_EQ(a.NextOffset(), PairAfterSeed(42, k));
    }
    // Three calls took pairs 1 to 3, so the index names the pair to come.
    EXPECT_EQ(a.SequenceIndex(), 4u);
}

TEST(Explosion, RandomModeDrawsTwoFromTheRunningStream)
{
    DS_ExplosionConstructor e;
    e.seed.value = 42;
    e.randomMode.value = 1;
    // Three draws in, the stream is not at a fresh seed, so a controller that went back to its
    // stored 42, or to the start of the stream, would give other numbers.
    SceneRandom::Seed(5);
    SceneRandom::Skip(3);
    e.NextNoiseOffset();
    const int next = SceneRandom::Next();
    SceneRandom::Seed(5);
    SceneRandom::Skip(3);
    // Replays the two draws in order; the comparison after them then takes the sixth number, which
    // has to match the one read right after the controller's call.
    const float x = RandomRange(0.0f, 1.0f);
    EXPECT_EQ(e.NextOffset(), D3DXVECTOR2(x, RandomRange(0.0f, 1.0f))) << "draws 4 and 5 after srand(5)";
    EXPECT_EQ(next, SceneRandom::Next());
    EXPECT_EQ(e.SequenceIndex(), 1u);
}

// The bytes come from the object under test, so the stored-form test pins the explosion's own
// fields and only the place of this part after them, not its layout.
std::vector<uint8_t> StatPart(const DS_ExplosionConstructor& e)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { e.WritePart(w); });
}

TEST(Explosion, StoredFormByteForByteAndVersionOneTimingsOverTheTimeLine)
{
    DS_ExplosionConstructor e;
    e.noise1.SetValue(30, nullptr);
    e.driftDirection.value = 90;
    e.seed.value = 1234;
    e.randomMode.value = 1;
    e.secondColour.value = 0x102030;
    ByteBuilder expected;
    // 15, 42 and 50 are values the test never sets: they pin what a new explosion stores.
    expected.Str(L"DS_ExplosionConstructor").I32(2).U32(30).U32(15).U32(42).U32(90).U32(50);
    expected.U32(1234).I32(1).I32(0x102030).Bytes(StatPart(e));
    const auto written = WrittenBytes([&](DS_IOF_Virtual& w) { e.Write(w); });
    EXPECT_EQ(written, expected.bytes);
    StoredReader reader(written);
    auto read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { read->Write(w); }), written);

    DS_ExplosionConstructor base;  // its stored time line: always visible, no fades
    base.TimeLine().mode.value = 0;
    ByteBuilder v1;
    v1.Str(L"DS_ExplosionConstructor").I32(1).U32(21).U32(15).U32(42).U32(0).U32(50);
    // The reader divides these times by ten for the time line: 500 becomes a fade-in of 50. The
    // last two join in the invisible range, where 1000 and 1005 give 200, the remainder dropped.
    for (uint32_t t : {500u, 3000u, 700u, 1000u, 1005u}) v1.U32(t);
    v1.U32(7).I32(0).I32(0).Bytes(StatPart(base));
    StoredReader old(v1.bytes);
    auto oldRead = ReadByName(GetObjectReaders(), old.archive);
    ASSERT_TRUE(oldRead);
    const DS_TimeLineControl& timeLine = oldRead->TimeLine();
    EXPECT_EQ(timeLine.fadeIn.value, 50u);
    EXPECT_EQ(timeLine.visibleRange.minimum.value, 300u);
    EXPECT_EQ(timeLine.visibleRange.maximum.value, 300u);
    EXPECT_EQ(timeLine.fadeOut.value, 70u);
    EXPECT_EQ(timeLine.invisibleRange.minimum.value, 200u);
    EXPECT_EQ(timeLine.invisibleRange.maximum.value, 200u);
    EXPECT_EQ(timeLine.mode.value, 1) << "over the stored time line's mode 0";
    EXPECT_EQ(dynamic_cast<DS_ExplosionConstructor&>(*oldRead).seed.value, 7u);
}

// [device] -------------------------------------------------------------------
const FileLinkKey kGradient = SpritePictureLink(4), kNoise = SpritePictureLink(5);

// Clear dark red to opaque white.
D3DCOLOR GradientTexel(UINT x, UINT)
{
    // Holds for x from 0 to 255, hence the picture 256 wide: x = 0 gives alpha 0 and red 128, x =
    // 255 gives 255 in all four channels. A larger x would spill from one channel into the next.
    const uint32_t a = x, r = 128 + x / 2, gb = x;
    return D3DCOLOR(a << 24 | r << 16 | gb << 8 | gb);
}

// A grey noise of hashed texels (wraps, as the effect samples it).
D3DCOLOR NoiseTexel(UINT x, UINT y)
{
    // The unsigned products wrap, and the shift keeps the top eight bits, so h stays within 0 to
    // 255 and each run gets the same picture.
    const uint32_t h = (x * 73856093u ^ y * 19349663u) * 2654435761u >> 24;
    return D3DCOLOR(0xFF000000u | h << 16 | h << 8 | h);
}

// 0x40 is 64, the grey the probes expect wherever the explosion leaves the picture alone.
D3DCOLOR DarkGreyTexel(UINT, UINT) { return 0xFF404040; }

// Doc builds the controller that goes into the slide; after Play, Clone reaches the controller of
// the playing object and Param reads what its effect was given, so the tests see the values in
// use, not the stored ones.
class ExplosionDrawTest : public SpriteSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe(256, 256, DarkGreyTexel);
        recipe.embeddedEffects = {kExplosionLink};
        recipe.images = {SpritePicture(kGradient, GradientTexel, 256, 1), SpritePicture(kNoise, NoiseTexel)};
        return recipe;
    }
    // At the picture's centre, 128 wide, the clock at object time (speed 50), seed 42.
    static std::unique_ptr<DS_ExplosionConstructor> Doc(const std::function<void(DS_ExplosionConstructor&)>& set = {})
    {
        auto e = std::make_unique<DS_ExplosionConstructor>();
        e->effectLink = ContentEffectLink(kExplosionLink);
        e->firstImage.SetKey(kGradient);
        e->secondImage.SetKey(kNoise);
        e->position.value = D3DXVECTOR3(128, 128, 0);
        e->spriteSize.value = 128;
        e->speed.value = 50;
        e->seed.value = 42;
        // Red sits in the low byte, so this is pure red.
        e->colour.value = 0x0000FF;
        e->TimeLine().mode.value = 0;
        // Runs last, so a test can override any setting above, even take away the effect or a
        // picture.
        if (set) set(*e);
        return e;
    }
    // A cycle of one second per state.
    static void SecondCycle(DS_ExplosionConstructor& e)
    {
        DS_TimeLineControl& t = e.TimeLine();
        t.mode.value = 1;
        t.SetCycleMilliseconds(1000, 1000, 1000, 1000);
        // Gives the full half width of 125 on which the expected sizes are based.
        e.spriteSize.value = 250;
    }
    DS_FXObj& Fx() { return dynamic_cast<DS_FXObj&>(Object(0)); }
    DS_ExplosionConstructor& Clone() { return Controller<DS_ExplosionConstructor>(0); }
    std::vector<float> Param(const char* name, UINT count) { return Floats(Clone().Effect(), name, count); }
};

TEST_F(ExplosionDrawTest, OffsetsMoveAtWholeSecondsAndTheDriftJoinsThem)
{
    Play(Recipe(), List(Doc([](auto& e) {
             e.colour.value = 0x000080FF;
             e.driftDirection.value = 90;
             e.driftSpeed.SetValue(200, nullptr);  // 1.0 per second
         })),
         2.2);
    Frame(2.25);
    EXPECT_TRUE(AllNear(Param("time", 2), {0.25f, 0.75f}, 2e-3f));
    EXPECT_TRUE(AllNear(Param("color1", 3), {1.0f, 128.0f / 255.0f, 0.0f}, 1e-5f));
    // The slide's start set the sequence back to its first pair: the offsets of
    // seconds 1 and 2 are the first two pairs after srand(42).
    const D3DXVECTOR2 current = PairAfterSeed(42, 1), next = PairAfterSeed(42, 2);
    const D3DXVECTOR4 axis = MediaDirection(90).XAxis();
    // The drift is 1.0 per second for 2.25 s against the axis, less its whole tiles; both offsets
    // get the same shift.
    const auto drift = [&](float component) { return float(DropWholePart(-component * 2.25)); };
    EXPECT_TRUE(AllNear(Param("noise_shift", 4),
                        {current.x + drift(axis.x), current.y + drift(axis.y), next.x + drift(axis.x),
                         next.y + drift(axis.y)},
                        3e-3f));
    EXPECT_TRUE(AllNear(Param("noise_params", 3), {0.79f, 0.15f, 0.42f}, 1e-6f));
}

TEST_F(ExplosionDrawTest, TheTimeLineShapesSizeAlphaAndPhases)
{
    struct Case {
        double t;
        float half, alpha, phase1st;
        std::vector<float> phase3rd;
        // 0 means not compared.
        uint64_t index;
        const char* what;
    };
    // The cycle leaves its first (empty) invisible state at the first frame, 1/60 s.
    const double start = 1.0 / 60;
    // Fading in at visibility v, the half width is 125 x (0.25 + 0.75 v), so 0.1 gives 40.625, and
    // the first phase is 2 (1 - v), so 1.8. Fading out, the size stays full and the third phase is
    // {1 - v, v}: {0.75, 0.25} at 0.25.
    const Case cases[] = {{start + 0.1, 40.625f, 0.5f, 1.8f, {0.0f, 1.0f}, 0, "fading in at 0.1"},
                          {start + 0.25, 125.0f * 0.4375f, 1.0f, 1.5f, {0.0f, 1.0f}, 0, "fading in at 0.25"},
                          {start + 2.75, 125.0f, 1.0f, 0.0f, {0.75f, 0.25f}, 0, "fading out at 0.25"},
                          {3.5, 0.0f, 1.0f, 0.0f, {0.0f, 1.0f}, 1, "invisible: size 0, the sequence anew"}};
    for (const Case& c : cases) {
        Play(Recipe(), List(Doc(&ExplosionDrawTest::SecondCycle)), c.t);
        const SpriteState& sprite = *Fx().Geometry().Sprites()[0];
        EXPECT_NEAR(sprite.halfWidth, c.half, 0.05f) << c.what;
        EXPECT_NEAR(sprite.alpha, c.alpha, 0.01f) << c.what;
        if (c.index) {
            EXPECT_EQ(Clone().SequenceIndex(), c.index) << c.what;
        }
        // With no size the phases are not compared; those in the last row are never read.
        if (c.half == 0.0f) continue;
        EXPECT_TRUE(AllNear(Param("phase_1st", 1), {c.phase1st}, 0.02f)) << c.what;
        EXPECT_TRUE(AllNear(Param("phase_3rd", 2), c.phase3rd, 0.02f)) << c.what;
    }
}

TEST_F(ExplosionDrawTest, AFireballAtTheCentreClearCornersAndNothingWhenInvisible)
{
    // Drift at 45 degrees, 3.5 per second: shifts beyond the noise's first tile.
    Play(Recipe(), List(Doc([](auto& e) {
             e.driftDirection.value = 45;
             e.driftSpeed.SetValue(700, nullptr);
         })),
         1.5);
    PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, {255, 0, 0}, 8)) << "the hot centre in color1";
    // Each point lies 58 pixels from the centre on both axes: inside the sprite's square, which
    // reaches 64, but about 82 away on the diagonal, so it tests the clear part of the sprite
    // itself.
    for (auto [x, y] : {std::pair{70, 70}, {186, 70}, {70, 186}, {186, 186}})
        EXPECT_TRUE(probe.Near(x, y, {64, 64, 64}, 3)) << "a clear corner at " << x << ", " << y;

    // Mode 2 shows the object only in its windows, and none is added here.
    Play(Recipe(), List(Doc([](auto& e) { e.TimeLine().mode.value = 2; })), 1.5);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {64, 64, 64}, 3)) << "never visible";
}

TEST_F(ExplosionDrawTest, WithoutEffectOrPicturesItStepsAndDrawsItsNumbersAllTheSame)
{
    struct Case {
        std::function<void(DS_ExplosionConstructor&)> set;
        bool drawn;
        const char* what;
    };
    // The complete explosion must stay first: its final state is what the other rows are measured
    // against.
    const Case cases[] = {{[](auto&) {}, true, "complete"},
                          {[](auto& e) { e.effectLink = DS_HLSLEffectFile(); }, false, "no effect"},
                          {[](auto& e) { e.firstImage.SetKey({}); }, false, "no gradient"},
                          {[](auto& e) { e.secondImage.SetKey({}); }, false, "no noise"}};
    uint32_t stateAfter = 0;
    for (const Case& c : cases) {
        SceneRandom::Seed(1);
        Play(Recipe(), List(Doc([&](auto& e) {
                 // In random mode the numbers come from the running stream, so the final state
                 // tells how many were drawn; with a stored seed, each call would reseed and hide
                 // a missed step.
                 e.randomMode.value = 1;
                 c.set(e);
             })),
             3.0);
        // Compares addresses, so the loop must take its rows by reference; a copy would never
        // match.
        if (&c == &cases[0]) stateAfter = SceneRandom::State();
        EXPECT_EQ(SceneRandom::State(), stateAfter) << c.what;
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, c.drawn ? Rgba{255, 0, 0} : Rgba{64, 64, 64}, 8)) << c.what;
    }
}

}  // namespace
