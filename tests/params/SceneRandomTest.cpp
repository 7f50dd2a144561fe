// The one random sequence and the helpers on it: values, draw counts, exact skips and
// the noise's behaviour on hostile inputs.
#include "common/NumericGuards.h"
#include "params/SceneRandom.h"

#include "ParamTestSupport.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The state advances as s x 214013 + 2531011 modulo 2^32, and a draw is bits 16 to 30 of the new
// state. From seed 1 the state becomes 2745024, and 2745024 / 65536 truncates to 41.
TEST(SceneRandom, TheRuntimeSequenceFromSeedOne)
{
    SceneRandom::Seed(1);
    EXPECT_EQ(SceneRandom::Next(), 41);
    EXPECT_EQ(SceneRandom::Next(), 18467);
    EXPECT_EQ(SceneRandom::Next(), 6334);
    SceneRandom::Seed(1);
    EXPECT_EQ(SceneRandom::Next(), 41) << "re-seeding repeats the sequence";
}

TEST(SceneRandom, SkipEqualsDrawingOneByOne)
{
    // The counts include zero, odd and even values, and one above 16 bits.
    for (uint64_t count : {0ull, 1ull, 2ull, 3ull, 1000ull, 65537ull}) {
        SceneRandom::Seed(12345);
        for (uint64_t i = 0; i < count; ++i) SceneRandom::Next();
        const uint32_t drawn = SceneRandom::State();
        SceneRandom::Seed(12345);
        SceneRandom::Skip(count);
        EXPECT_EQ(SceneRandom::State(), drawn) << count;
    }
    SceneRandom::Seed(99);
    SceneRandom::Skip(1ull << 32);
    EXPECT_EQ(SceneRandom::State(), 99u) << "the recurrence has period 2^32";
    SceneRandom::Skip((1ull << 40) + 3);
    SceneRandom::Seed(99);
    SceneRandom::Skip(3);
    const uint32_t three = SceneRandom::State();
    SceneRandom::Seed(99);
    // 2^40 is a multiple of the period 2^32, so this long skip must land where a skip of 3 does.
    SceneRandom::Skip((1ull << 40) + 3);
    EXPECT_EQ(SceneRandom::State(), three);
}

// The draw is scaled by 1/32767, so 0 gives exactly a and 32767 exactly b. With a = 7 and b = 5
// the largest draw therefore returns 5.
TEST(RandomRange, ReturnsBothEndsAndAcceptsReversedRangesOneDraw)
{
    struct Case {
        int draw;
        float a, b, expected;
    };
    const Case cases[] = {{0, 5.0f, 7.0f, 5.0f}, {32767, 5.0f, 7.0f, 7.0f}, {32767, 7.0f, 5.0f, 5.0f}};
    for (const Case& c : cases) {
        SeedForNextDraw(c.draw);
        const std::vector<int> next = SequenceFromSeed(SceneRandom::State(), 2);
        EXPECT_EQ(RandomRange(c.a, c.b), c.expected) << c.draw;
        EXPECT_EQ(SceneRandom::Next(), next[1]) << "exactly one draw";
    }
}

// Both limits are 90 degrees, so the draw cannot affect the vector (0, 1, 0). It is still
// consumed, which keeps later draws independent of the arc's width.
TEST(RandomVectorInArc, OneDrawEvenForAnEmptyArc)
{
    SceneRandom::Seed(5);
    const std::vector<int> sequence = SequenceFromSeed(5, 2);
    const D3DXVECTOR3 v = RandomVectorInArc(1.0f, 90.0f, 90.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(SceneRandom::Next(), sequence[1]);
}

// Only theta enters y, so taking the two draws in the other order would show there. The third
// value checks that no further draw was made.
TEST(RandomDirection3D, ThetaFirstThenPhiTwoDraws)
{
    SceneRandom::Seed(11);
    const std::vector<int> sequence = SequenceFromSeed(11, 3);
    const D3DXVECTOR3 v = RandomDirection3D(2.0f);
    const double theta = sequence[0] / 32767.0 * 360.0 * 3.14159265358979 / 180.0;
    const double phi = sequence[1] / 32767.0 * 360.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(v.x, 2.0 * std::cos(theta) * std::cos(phi), 1e-4);
    EXPECT_NEAR(v.y, 2.0 * std::sin(theta), 1e-4);
    EXPECT_NEAR(v.z, -2.0 * std::cos(theta) * std::sin(phi), 1e-4);
    EXPECT_EQ(SceneRandom::Next(), sequence[2]);
}

TEST(ValueNoise1D, LatticeValuesAndTruncationTowardZero)
{
    // At lattice point 0 the hash reduces to its additive constant, giving about -0.2818.
    EXPECT_DOUBLE_EQ(ValueNoise1D(0.0), 1.0 - 1376312589.0 / 1073741824.0);
    EXPECT_DOUBLE_EQ(ValueNoise1D(2.0), 0.29363288078457117);  // k = 2 hashed by hand
    EXPECT_DOUBLE_EQ(ValueNoise1D(-1.0), 0.9001262886449695);
    // -1.5 blends the lattice points -1 and 0 about halfway (pi is 3.1415927); floor
    // would take -2 and -1.
    EXPECT_NEAR(ValueNoise1D(-1.5), (ValueNoise1D(-1.0) + ValueNoise1D(0.0)) * 0.5, 1e-6);
    for (double x : {0.25, 7.5, -3.75}) {
        EXPECT_GE(ValueNoise1D(x), -1.0);
        EXPECT_LE(ValueNoise1D(x), 1.0);
    }
}

// NaN and the infinities have no int value; they must land on the same lattice point as
// -2147483648, the result of an out-of-range conversion on this platform.
TEST(ValueNoise1D, HostileInputsStayFiniteAndDeterministic)
{
    const double atIndefinite = ValueNoise1D(-2147483648.0);
    for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ValueNoise1D(x), atIndefinite) << x;
    // 2147483647.5 truncates to the largest int, so its upper lattice neighbour lies beyond the
    // int range.
    for (double x : {2147483648.0, 1e12, -1e300, 2147483647.5}) {
        const double n = ValueNoise1D(x);
        EXPECT_TRUE(std::isfinite(n)) << x;
        EXPECT_EQ(n, ValueNoise1D(x)) << x;
    }
    EXPECT_TRUE(std::isfinite(FractalNoise1D(1.0, 0.0, 0.5, 3))) << "b = 0";
}

// The first octave samples x / b = 0.75; the next doubles the position to 1.5 and halves the
// weight. The sum is not normalised, and a count of zero or less gives 0.
TEST(FractalNoise1D, SumsOctavesInOrder)
{
    EXPECT_EQ(FractalNoise1D(3.0, 4.0, 0.5, 1), ValueNoise1D(0.75));
    EXPECT_EQ(FractalNoise1D(3.0, 4.0, 0.5, 2), ValueNoise1D(0.75) + ValueNoise1D(1.5) * 0.5);
    EXPECT_EQ(FractalNoise1D(3.0, 4.0, 0.5, 0), 0.0);
    EXPECT_EQ(FractalNoise1D(3.0, 4.0, 0.5, -2), 0.0);
    // Unlike the noise's truncation toward zero, this rounds down: -1.5 becomes -2, not -1.
    EXPECT_EQ(FloorFloat(-1.5f), -2.0f);
    EXPECT_EQ(FloorFloat(2.0f), 2.0f);
}

}  // namespace
