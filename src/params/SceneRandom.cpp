/*
 * Runs one linear congruential generator over a single file-level state and turns its draws into
 * fractions, ranged floats and vectors. The drawing helpers all end in Next, so adding, dropping
 * or reordering a draw shifts what later callers receive. The noise functions hash a lattice index
 * instead and leave the state alone.
 */
#include "params/SceneRandom.h"

#include "common/NumericGuards.h"
#include "params/Rotation.h"

#include <cmath>

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
// ValueNoise1D keeps the double pi of its original arithmetic.
constexpr double kNoisePi = 3.1415927;

// The generator's state: the one sequence of the program.
uint32_t g_randomState = 1u;

// Lattice value of k in [-1, 1], in wrapping 32-bit arithmetic.
double LatticeValue(uint32_t k)
{
    const uint32_t n = k ^ (k << 13);
    // The mask leaves v in 0..2147483647, so the result runs from 1 down to just above -1.
    const uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(v) / 1073741824.0;
}

// base^exponent by repeated squaring (exact for powers of two).
double PowerBySquaring(double base, int exponent)
{
    double result = 1.0;
    while (exponent > 0) {
        if (exponent & 1) result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

}  // namespace

int SceneRandom::Next()
{
    // Unsigned overflow supplies the modulus. From state 1 the new state is 2745024, whose bits
    // 16..30 give 41.
    g_randomState = g_randomState * kMultiplier + kIncrement;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

void SceneRandom::Seed(uint32_t seed)
{
    g_randomState = seed;
}

void SceneRandom::Skip(uint64_t count)
{
    // The n-step map s -> mul x s + add, built from the 2^k-step maps by squaring.
    uint32_t mul = 1u, add = 0u;
    uint32_t stepMul = kMultiplier, stepAdd = kIncrement;
    while (count != 0) {
        if (count & 1u) {
            mul *= stepMul;
            // Applies the step map after the map so far. With a and c the two constants, count 3
            // ends at mul = a^3 and add = c x a^2 + c x a + c.
            add = add * stepMul + stepAdd;
        }
        // Must precede the squaring of stepMul: composing the step with itself needs the old
        // factor.
        stepAdd = stepAdd * stepMul + stepAdd;
        stepMul *= stepMul;
        count >>= 1;
    }
    g_randomState = g_randomState * mul + add;
}

uint32_t SceneRandom::State()
{
    return g_randomState;
}

double RandomUnit()
{
    return SceneRandom::Next() / 32767.0;
}

float LerpByDraw(float a, float b, double r)
{
    const float span = b - a;
    const float offset = static_cast<float>(r * span);
    return a + offset;
}

float RandomRange(float a, float b)
{
    return LerpByDraw(a, b, RandomUnit());
}

D3DXVECTOR3 RandomVectorInArc(float length, float minDegrees, float maxDegrees)
{
    const float angle = LerpByDraw(minDegrees, maxDegrees, RandomUnit());
    return RotateAboutZ(D3DXVECTOR3(length, 0.0f, 0.0f), DegreesToRadians(angle));
}

D3DXVECTOR3 RandomDirection3D(float length)
{
    // A separate statement fixes the draw order, which would be unspecified between arguments of
    // one call.
    const D3DXVECTOR3 inPlane = RandomVectorInArc(length, 0.0f, 360.0f);
    const float phi = LerpByDraw(0.0f, 360.0f, RandomUnit());
    return RotateAboutY(inPlane, DegreesToRadians(phi));
}

double ValueNoise1D(double x)
{
    const int32_t i = TruncToInt32OrIndefinite(x);
    const double frac = std::isfinite(x) ? x - i : 0.0;
    // A fraction of 0.25 gives a weight of about 0.146 to the next lattice point.
    const double w = (1.0 - std::cos(frac * kNoisePi)) * 0.5;
    const uint32_t k = static_cast<uint32_t>(i);
    return LatticeValue(k) * (1.0 - w) + LatticeValue(k + 1u) * w;
}

double FractalNoise1D(double a, double b, double persistence, int octaves)
{
    double sum = 0.0;
    for (int i = 0; i < octaves; ++i)
        sum += ValueNoise1D(PowerBySquaring(2.0, i) * a / b) * PowerBySquaring(persistence, i);
    return sum;
}

float FloorFloat(float x)
{
    return static_cast<float>(std::floor(static_cast<double>(x)));
}
