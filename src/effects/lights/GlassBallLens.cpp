#include "effects/lights/GlassBallLens.h"

#include "common/NumericGuards.h"
#include "params/ProcessWideState.h"

#include <cmath>

namespace {

// Slope angles (at most pi/2) scaled to nearly the full signed 16-bit range.
constexpr double kSlopeScale = 16297.4658203125;
constexpr int kSphereRadius = 128;
constexpr double kClockPerSecond = 0.0625;

GlassBallMotionClock g_sharedClock;
const ProcessWideStateReset g_sharedClockReset([] { g_sharedClock.Reset(); });

// v - floor(v): in [0, 1) for every finite v.
double Frac(double v) { return v - std::floor(v); }

}  // namespace

GlassBallLens ComputeGlassBallLens(uint32_t sizePercent, uint32_t refractionPercent, double sx, double ky)
{
    const double s = sizePercent, r = refractionPercent;
    GlassBallLens lens;
    lens.eyeDistance = (-600.0 / (s * 0.75 / 100.0 + 0.25)) / SafeSide(sx * ky);
    lens.depthFactor = ((s * ky * sx / 100.0 * 1.105 + 0.385) * 1.05) * (r * 0.5 / 100.0 + 1.0);
    lens.swayAmplitude = r * 0.5 * 0.125 / 100.0 + 0.125;
    return lens;
}

double GlassBallMotionGain(uint32_t refractionPercent) { return 1.5 - 0.01 * double(refractionPercent / 2); }

double SphereHeight(int x, int y)
{
    const int dx = x - kSphereRadius, dy = y - kSphereRadius;
    const int r2 = dx * dx + dy * dy;
    constexpr int kRadius2 = kSphereRadius * kSphereRadius;
    return r2 <= kRadius2 ? std::sqrt(double(kRadius2 - r2)) : 0.0;
}

std::pair<int16_t, int16_t> SphereSlopeTexel(int x, int y)
{
    const bool lastColumn = x == kSphereMapSide - 1;
    const int x1 = lastColumn ? x : x + 1, y1 = lastColumn ? y : y + 1;
    const double h = SphereHeight(x, y);
    return {SaturatingCast<int16_t>(std::atan(h - SphereHeight(x1, y)) * kSlopeScale),
            SaturatingCast<int16_t>(std::atan(h - SphereHeight(x, y1)) * kSlopeScale)};
}

double GlassBallMotionClock::Advance(double seconds, double speedFactor)
{
    const double from = started_ ? lastSeconds_ : seconds;
    const double next = clock_ + (seconds - from) * speedFactor * kClockPerSecond;
    if (!IsFinite(seconds) || !IsFinite(next)) return clock_;
    clock_ = next;
    lastSeconds_ = seconds;
    started_ = true;
    return clock_;
}

GlassBallMotionClock& SharedGlassBallClock() { return g_sharedClock; }

double GlassBallSway(double clock) { return std::fabs(Frac(clock * 0.5) * 2.0 - 1.0) * 2.0 - 1.0; }

double GlassBallScrollFraction(double clock, int motionMode)
{
    return motionMode == 1 ? Frac(-clock * 0.5) : Frac(clock * 0.5);
}
