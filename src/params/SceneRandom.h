// The scene's one random sequence and the helpers built on it.
//
// Every random number of the scene comes from SceneRandom, a project-owned generator
// with the C runtime's `rand` recurrence: state s (initially 1), each draw sets
// s := s x 214013 + 2531011 (mod 2^32) and returns bits 16..30 of s (0..32767);
// `srand(seed)` sets s := seed. It is never seeded from a clock. Many objects share it,
// so how many numbers each operation draws, and in which order, is behaviour: each
// helper below states its draws. Single thread; not locked.
//
// Index: [generator] [draws] [noise]
#pragma once

#include <d3dx9math.h>

#include <cstdint>

// [generator] ----------------------------------------------------------------
class SceneRandom {
public:
    static constexpr int kMax = 32767;

    // rand(): one draw, 0..32767.
    static int Next();
    // srand(seed). Objects that keep a seed of their own re-seed with it; tests pin
    // the sequence with Seed(1) (the state at start). The other process-wide state has
    // its own reset, which leaves this one alone (params/ProcessWideState.h).
    static void Seed(uint32_t seed);
    // Advances exactly as `count` calls of Next() would, in O(log count): for draws
    // whose results are never used.
    static void Skip(uint64_t count);
    // The raw state; Seed(State()) restores it exactly.
    static uint32_t State();
};

// [draws] --------------------------------------------------------------------
// One uniform draw r = rand() / 32767.0, 0..1 inclusive. Draws 1.
double RandomUnit();

// a + float(r x float(b - a)) for a given draw r, each step rounded to float; the
// blend every range helper uses. Draws nothing.
float LerpByDraw(float a, float b, double r);

// A number between a and b (either may be returned; a > b is allowed). Draws 1.
float RandomRange(float a, float b);

// (length cos t, length sin t, 0) with t uniform between the two angles in degrees.
// Draws 1, even when the angles are equal.
D3DXVECTOR3 RandomVectorInArc(float length, float minDegrees, float maxDegrees);

// A direction of the given length: theta from RandomVectorInArc(length, 0, 360), then
// phi uniform in 0..360 degrees; (length cos theta cos phi, length sin theta,
// -length cos theta sin phi). Not uniform over the sphere (gathers towards y), as the
// particle generators expect. Draws 2, theta first.
D3DXVECTOR3 RandomDirection3D(float length);

// [noise] --------------------------------------------------------------------
// Smooth 1-D lattice noise in [-1, 1]; draws nothing. The lattice index is x truncated
// toward zero; an x outside the 32-bit range (or NaN) uses index INT_MIN, as the x86
// conversion does, and a non-finite x evaluates at that lattice point (blend weight 0),
// so the result is always finite and deterministic.
double ValueNoise1D(double x);

// Sum over i = 0 .. octaves - 1 of ValueNoise1D(2^i x a / b) x persistence^i, in
// increasing i; octaves <= 0 gives 0. Draws nothing. Callers pass b > 0; b = 0 makes
// the arguments non-finite, which ValueNoise1D keeps finite.
double FractalNoise1D(double a, double b, double persistence, int octaves);

// floor(x) in double precision, returned as float.
float FloorFloat(float x);
