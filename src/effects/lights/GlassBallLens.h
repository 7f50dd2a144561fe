// The glass ball's arithmetic that needs no device: the lens values from size and
// refraction, the texels of the sphere slope map, and the motion clock with the sway
// and scroll waves it drives. The light feeds these into its transforms and quads.
#pragma once

#include <cstdint>
#include <utility>

// [lens] --------------------------------------------------------------------
// What size and refraction make of the ball's camera and texture matrix.
struct GlassBallLens {
    double eyeDistance = -600;  // d: the eye's z; the ball quad lies in the z = 0 plane
    double depthFactor = 1.0;   // m: the texgen depth factor while the picture moves
    double swayAmplitude = 0;   // a: how far the sway reaches, in texture units
};

// The lens for a ball of `sizePercent` and `refractionPercent` on a background placed
// with horizontal fill scale `sx` and vertical fit factor `ky`. An sx x ky that is not
// positive and finite counts as 1 (it is 0 only for a background of no area).
GlassBallLens ComputeGlassBallLens(uint32_t sizePercent, uint32_t refractionPercent, double sx, double ky);

// k: how strongly the picture inside follows the ball's position; 1.5 at refraction 0,
// 1.0 at 100, falling by 0.01 per two whole percent.
double GlassBallMotionGain(uint32_t refractionPercent);

// [sphere map] --------------------------------------------------------------
inline constexpr int kSphereMapSide = 256;

// Height of the hemisphere of radius 128 over texel (128, 128): sqrt(16384 - r^2) inside
// it (the rim itself included), 0 outside, and so 0 in row or column 256.
double SphereHeight(int x, int y);

// The slope map's texel (x, y), both 0..255, as (U, V): trunc(atan(drop) x 16297.47...)
// of the height's drop toward x + 1 and toward y + 1. Column 255 has no neighbour and
// gives (0, 0); row 255 reads row 256, which is 0.
std::pair<int16_t, int16_t> SphereSlopeTexel(int x, int y);

// [motion] ------------------------------------------------------------------
// The clock that sways or scrolls the picture inside every glass ball. The light keeps
// one for the whole process (SharedGlassBallClock), so a later ball continues where an
// earlier one stopped, plus the time between at its own speed. Double precision keeps
// long shows smooth.
class GlassBallMotionClock {
public:
    // Moves to show time `seconds`: the clock gains (seconds - last time) x speedFactor
    // x 0.0625, uncapped; the first advance only takes the time. A non-finite time or
    // gain leaves the clock and the last time as they were. Answers the clock.
    double Advance(double seconds, double speedFactor);

    // As after `shownSeconds` of advances at `speedFactor`, last advanced at `now`. A
    // non-finite result leaves the clock as it was.
    void Preset(double shownSeconds, double speedFactor, double now);
    double Value() const { return clock_; }
    // Back to a clock of 0 that has never advanced.
    void Reset() { *this = GlassBallMotionClock(); }

private:
    double clock_ = 0;
    double lastSeconds_ = 0;
    bool started_ = false;
};

// The process's one clock; ResetProcessWideState resets it.
GlassBallMotionClock& SharedGlassBallClock();

// The sway offset at `clock`: a triangle wave between -1 and 1 with a period of 2,
// 1 at clock 0.
double GlassBallSway(double clock);

// The scroll fraction f (0 <= f < 1) at `clock`: frac(-clock / 2) when the picture
// scrolls one way (motion mode 1), frac(clock / 2) the other way (any other mode).
double GlassBallScrollFraction(double clock, int motionMode);

// [layout] ------------------------------------------------------------------
// An axis-aligned rectangle in pixels.
struct GlassBallRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// What the view's camera says about the background it has just laid out: its fill
// matrix (the first identity times the fill matrix: _11, _22, _41, _42), its inverse
// fill scale and its fill translation. An unzoomed Fit view is the default.
struct GlassBallViewFit {
    double m11 = 1, m22 = 1, m41 = 0, m42 = 0;
    double inverseFillX = 1, inverseFillY = 1;
    double fillTranslationX = 0, fillTranslationY = 0;
};

// Where the background lies and how the ball follows it.
struct GlassBallLayout {
    double sx = 1, sy = 1;  // the background's fill scale
    double ox = 0, oy = 0;  // its fill offset, in pixels
    double kx = 1, ky = 1;  // the placed background's share of itself and a pixel-wide margin
    GlassBallRect background;  // the background quad
    GlassBallRect bars[4];     // left, right, top, bottom: black in Fit
};

// The layout for a background of `backgroundWidth` x `backgroundHeight` placed at
// `placed` (its Fit rectangle) under `view`. A zero background side counts as 1 in
// every division by it; kx and ky are 0 only for a background of no area.
GlassBallLayout LayoutGlassBall(const GlassBallRect& placed, uint32_t backgroundWidth, uint32_t backgroundHeight,
                                const GlassBallViewFit& view);

// [texture matrix] ------------------------------------------------------------
// q: how many picture heights the picture's width holds, in whole numbers, at least 1
// (a missing or portrait picture divides by 1).
uint32_t GlassBallWholeAspect(uint32_t width, uint32_t height);

// Width over height, 1 for a zero side.
double GlassBallAspect(uint32_t width, uint32_t height);
