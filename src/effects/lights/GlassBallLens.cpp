/*
 * Turns a glass ball's settings, placement and running time into plain numbers for its camera,
 * slope map, motion and quads. The layout yields the fill scale and fit factor that the lens
 * calculation takes as sx and ky. The clock adds up time weighted by speed, and its value goes
 * into the sway or scroll function, which keeps no state. The one object shared here is the
 * process-wide clock; the free calculations depend on their arguments alone.
 */
#include "effects/lights/GlassBallLens.h"

#include "common/NumericGuards.h"
#include "params/ProcessWideState.h"

#include <cmath>

namespace {

// Slope angles (at most pi/2) scaled to nearly the full signed 16-bit range.
constexpr double kSlopeScale = 16297.4658203125;
constexpr int kSphereRadius = 128;
constexpr double kClockPerSecond = 0.0625;

// Declared before the reset hook that refers to it, since objects in one file are constructed in
// order.
GlassBallMotionClock g_sharedClock;
const ProcessWideStateReset g_sharedClockReset([] { g_sharedClock.Reset(); });

// v - floor(v): in [0, 1) for every finite v.
double Frac(double v) { return v - std::floor(v); }

}  // namespace

// Size 100 and refraction 0 at sx x ky = 1 give eye distance -600, depth factor 1.5645 and sway
// 0.125. The 0.25 in the divisor keeps size 0 finite, at -2400.
GlassBallLens ComputeGlassBallLens(uint32_t sizePercent, uint32_t refractionPercent, double sx, double ky)
{
    const double s = sizePercent, r = refractionPercent;
    GlassBallLens lens;
    lens.eyeDistance = (-600.0 / (s * 0.75 / 100.0 + 0.25)) / SafeSide(sx * ky);
    lens.depthFactor = ((s * ky * sx / 100.0 * 1.105 + 0.385) * 1.05) * (r * 0.5 / 100.0 + 1.0);
    lens.swayAmplitude = r * 0.5 * 0.125 / 100.0 + 0.125;
    return lens;
}

// The halving is in whole numbers, so 50 and 51 both give 1.25.
double GlassBallMotionGain(uint32_t refractionPercent) { return 1.5 - 0.01 * double(refractionPercent / 2); }

double SphereHeight(int x, int y)
{
    const int dx = x - kSphereRadius, dy = y - kSphereRadius;
    const int r2 = dx * dx + dy * dy;
    constexpr int kRadius2 = kSphereRadius * kSphereRadius;
    // The test keeps the root's argument from going negative: the centre gives 128, the rim 0.
    return r2 <= kRadius2 ? std::sqrt(double(kRadius2 - r2)) : 0.0;
}

std::pair<int16_t, int16_t> SphereSlopeTexel(int x, int y)
{
    // In the last column both neighbours become the texel itself, so both drops are 0.
    const bool lastColumn = x == kSphereMapSide - 1;
    const int x1 = lastColumn ? x : x + 1, y1 = lastColumn ? y : y + 1;
    const double h = SphereHeight(x, y);
    // Positive where the surface falls toward the neighbour. The arctangent stays below pi/2, so
    // magnitudes stay within about 25600 and fit 16 bits.
    return {SaturatingCast<int16_t>(std::atan(h - SphereHeight(x1, y)) * kSlopeScale),
            SaturatingCast<int16_t>(std::atan(h - SphereHeight(x, y1)) * kSlopeScale)};
}

double GlassBallMotionClock::Advance(double seconds, double speedFactor)
{
    // Speed applies only to the time since the last call, so changing it never makes the clock
    // jump: 8 seconds at factor 2 add 1.
    const double from = started_ ? lastSeconds_ : seconds;
    const double next = clock_ + (seconds - from) * speedFactor * kClockPerSecond;
    // Checked before anything is stored, as one non-finite sum would spoil every later one.
    if (!IsFinite(seconds) || !IsFinite(next)) return clock_;
    clock_ = next;
    lastSeconds_ = seconds;
    started_ = true;
    return clock_;
}

void GlassBallMotionClock::Preset(double shownSeconds, double speedFactor, double now)
{
    const double clock = shownSeconds * speedFactor * kClockPerSecond;
    if (!IsFinite(clock) || !IsFinite(now)) return;
    clock_ = clock;
    lastSeconds_ = now;
    // Makes the next Advance count from `now` instead of merely taking the time.
    started_ = true;
}

GlassBallMotionClock& SharedGlassBallClock() { return g_sharedClock; }

// Clock 0 gives 1, 0.5 gives 0, 1 gives -1, and 2 is back at 1.
double GlassBallSway(double clock) { return std::fabs(Frac(clock * 0.5) * 2.0 - 1.0) * 2.0 - 1.0; }

double GlassBallScrollFraction(double clock, int motionMode)
{
    // At clock 0.5 mode 1 gives 0.75 and the others 0.25.
    return motionMode == 1 ? Frac(-clock * 0.5) : Frac(clock * 0.5);
}

GlassBallLayout LayoutGlassBall(const GlassBallRect& placed, uint32_t backgroundWidth, uint32_t backgroundHeight,
                                const GlassBallViewFit& view)
{
    const double L = placed.left, T = placed.top, R = placed.right, B = placed.bottom;
    const double bw = SafeSide(backgroundWidth), bh = SafeSide(backgroundHeight);
    GlassBallLayout out;
    out.sx = view.m11;
    out.sy = view.m22;
    // The fill scale divides as a side: a scale of 0 counts as 1.
    out.ox = (view.m41 / SafeSide(view.m11)) * out.sx * (R - L) / bw;
    // For a non-zero scale the division and sy cancel, leaving the translation converted from
    // background pixels to placed ones.
    out.oy = (view.m42 / SafeSide(view.m22)) * out.sy * (B - T) / bh;
    out.background = {L + out.ox, T + out.oy, L + (R - L) * out.sx + out.ox, T + (B - T) * out.sy + out.oy};

    const double wd = (R - L) * out.sx, hd = (B - T) * out.sy;
    // With L = 100, R = 700 and scale 1 this is 600 / 802, about 0.75.
    out.kx = wd / (wd + 2.0 * (std::trunc(L * out.sx) + 1.0));
    out.ky = hd / (hd + 2.0 * (std::trunc(T * out.sy) + 1.0));

    const double left = L + view.fillTranslationX * view.inverseFillX * wd / bw;
    const double top = T + view.fillTranslationY * view.inverseFillY * hd / bh;
    const double right = left + (R - L) * view.inverseFillX;
    const double bottom = top + (B - T) * view.inverseFillY;
    const double wi = std::trunc(right - left), hi = std::trunc(bottom - top);
    // One pixel past the whole part, so a bar also covers a fractional edge: 99.5 gives 100.
    const double barWidth = std::trunc(left) + 1.0, barHeight = std::trunc(top) + 1.0;
    out.bars[0] = {0, 0, barWidth, hi};
    out.bars[1] = {right, 0, right + barWidth, hi};
    out.bars[2] = {0, 0, wi, barHeight};
    out.bars[3] = {0, bottom, wi, bottom + barHeight};
    return out;
}

uint32_t GlassBallWholeAspect(uint32_t width, uint32_t height)
{
    // Whole division: 3000 x 1000 gives 3, while 600 x 800 gives 0 and is raised to 1.
    const uint32_t q = width / (height > 0 ? height : 1u);
    return q > 0 ? q : 1u;
}

// Inverted because SafeAspect answers height over width.
double GlassBallAspect(uint32_t width, uint32_t height) { return 1.0 / SafeAspect(width, height); }
