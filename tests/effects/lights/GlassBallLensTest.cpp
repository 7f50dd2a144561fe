// The glass ball without a device: lens values from size, refraction and the
// background's fit, the sphere slope map's texels, and the shared motion clock with the
// sway and scroll it drives.
#include "effects/lights/GlassBallLens.h"
#include "params/ProcessWideState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The rows vary one input at a time from the defaults. The expected values fit an eye distance of
// -600 / ((0.25 + 0.75 x size / 100) x sx x ky), so size 200 divides by 1.75. The same size and
// fit, as size / 100 x sx x ky, scale the 1.105 term of the depth factor.
TEST(GlassBallLens, SizeRefractionAndFitMakeTheLens)
{
    const struct {
        const char* what;
        uint32_t size, refraction;
        double sx, ky;
        double d, m, a, k;
    } cases[] = {
        {"defaults", 100, 0, 1, 1, -600, 1.5645, 0.125, 1.5},
        {"size 0: the eye four times as far", 0, 0, 1, 1, -2400, 0.385 * 1.05, 0.125, 1.5},
        {"size 200", 200, 0, 1, 1, -600 / 1.75, (2 * 1.105 + 0.385) * 1.05, 0.125, 1.5},
        {"refraction 100", 100, 100, 1, 1, -600, 2.34675, 0.1875, 1.0},
        {"refraction 3: the gain steps by whole pairs", 100, 3, 1, 1, -600, 1.5645 * 1.015, 0.126875, 1.49},
        {"a background twice as wide brings the eye closer", 100, 0, 2, 1, -300, (2 * 1.105 + 0.385) * 1.05, 0.125, 1.5},
        {"a fit factor below 1 moves it away", 100, 0, 1, 0.5, -1200, (0.5 * 1.105 + 0.385) * 1.05, 0.125, 1.5},
        {"no background area: divides by 1", 100, 0, 0, 1, -600, 0.385 * 1.05, 0.125, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlassBallLens lens = ComputeGlassBallLens(c.size, c.refraction, c.sx, c.ky);
        EXPECT_NEAR(lens.eyeDistance, c.d, 1e-9);
        EXPECT_NEAR(lens.depthFactor, c.m, 1e-9);
        EXPECT_NEAR(lens.swayAmplitude, c.a, 1e-12);
        // The gain takes refraction alone and drops 0.01 for each whole pair, so 3 gives 1.49. The
        // depth factor and the sway amplitude grow smoothly instead, by 0.5% a step: at 3 both are
        // 1.015 times their value at 0.
        EXPECT_NEAR(GlassBallMotionGain(c.refraction), c.k, 1e-12);
    }
    // Only the eye distance is checked here, with both integers at their maximum; nothing is
    // promised about the other lens values for a NaN fit.
    const GlassBallLens hostile = ComputeGlassBallLens(UINT32_MAX, UINT32_MAX, std::nan(""), 1);
    EXPECT_TRUE(std::isfinite(hostile.eyeDistance)) << "a non-finite fit divides by 1";
}

// The expected slopes come from the height here minus the height one texel right (u) or one row
// down (v). That forward step makes the halves uneven: from 64 texels off centre the right side
// steps to 65 and gives 8607, the left steps to 63 and gives -8460. The stored value grows more
// slowly than the drop, so the fall of about 15.97 in the bottom row still fits an int16_t.
TEST(GlassBallLens, SlopeTexelsFollowTheHemisphere)
{
    const struct {
        const char* what;
        int x, y;
        int16_t u, v;
    } cases[] = {
        {"the top: nearly flat", 128, 128, 63, 63},
        {"half way right: falling toward +x", 192, 128, 8607, 73},
        {"half way left: rising toward +x", 64, 128, -8460, 73},
        {"the bottom row reads row 256, which is 0", 128, 255, 510, 24580},
        {"the last column has no neighbour", 255, 128, 0, 0},
        {"a corner outside the rim", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SphereSlopeTexel(c.x, c.y), (std::pair<int16_t, int16_t>{c.u, c.v}));
    }
    // The height is sqrt(128² - dx² - dy²) around (128, 128), and 0 on or beyond the rim. Row 255
    // has dy = 127, so 16384 - 16129 leaves sqrt(255). Index 256 is a valid argument because the
    // last row's slope needs it.
    const struct {
        int x, y;
        double h;
    } heights[] = {{128, 128, 128}, {128, 0, 0}, {128, 256, 0}, {256, 128, 0}, {0, 0, 0}, {128, 255, std::sqrt(255.0)}};
    for (const auto& h : heights) EXPECT_DOUBLE_EQ(SphereHeight(h.x, h.y), h.h) << h.x << ", " << h.y;
}

// The sway goes from 1 to -1 and back over a clock range of 2.
TEST(GlassBallMotion, TheClockDrivesATriangleSwayAndTwoScrolls)
{
    GlassBallMotionClock clock;
    // Speed factor 1: 0.0625 per second, so the sway repeats every 32 s.
    const struct {
        double seconds, sway;
    } steps[] = {{0, 1}, {8, 0}, {16, -1}, {24, 0}, {32, 1}};
    // The steps share one clock and must stay in ascending order, since each advance adds only the
    // time since the previous one. The step at 0 just sets the starting time.
    for (const auto& s : steps) {
        clock.Advance(s.seconds, 1.0);
        EXPECT_DOUBLE_EQ(GlassBallSway(clock.Value()), s.sway) << "at " << s.seconds << " s";
        if (s.seconds == 8) {
            // After 8 s the clock is 8 x 0.0625 = 0.5. Mode 1 scrolls backwards, 1 - 0.5 / 2, and
            // mode 2 forwards, 0.5 / 2.
            EXPECT_DOUBLE_EQ(GlassBallScrollFraction(clock.Value(), 1), 0.75);
            EXPECT_DOUBLE_EQ(GlassBallScrollFraction(clock.Value(), 2), 0.25);
        }
    }

    GlassBallMotionClock fast;
    fast.Advance(100, 2.0);
    EXPECT_DOUBLE_EQ(fast.Value(), 0) << "the first advance only takes the time";
    fast.Advance(108, 2.0);
    EXPECT_DOUBLE_EQ(GlassBallSway(fast.Value()), -1) << "speed factor 2 halves the period";
    // The infinite time must not replace the stored 108, or the next gap would be unusable. The
    // advance to 112 then adds 4 x 0.0625 x 1 = 0.25 to the 1.0 already there.
    fast.Advance(std::numeric_limits<double>::infinity(), 2.0);
    fast.Advance(112, 1.0);
    EXPECT_DOUBLE_EQ(fast.Value(), 1.25) << "a non-finite time is skipped; the gap counts at the new factor";
}

TEST(GlassBallMotion, OneClockForTheProcessRunsOnUntilReset)
{
    // The shared clock outlives a single test, so it is cleared first; otherwise an earlier test's
    // time would count as part of the gap.
    ResetProcessWideState();
    SharedGlassBallClock().Advance(10, 1.0);
    SharedGlassBallClock().Advance(18, 1.0);
    // A second ball at speed factor 2 starting 4 s later: the gap counts at its speed.
    EXPECT_DOUBLE_EQ(SharedGlassBallClock().Advance(22, 2.0), 0.5 + 0.0625 * 4 * 2);
    ResetProcessWideState();
    EXPECT_DOUBLE_EQ(SharedGlassBallClock().Value(), 0);
    EXPECT_DOUBLE_EQ(SharedGlassBallClock().Advance(50, 1.0), 0) << "a reset clock starts afresh";
}

// Rectangles as left, top, right, bottom, within a hundredth of a pixel.
::testing::AssertionResult SameRect(const GlassBallRect& a, const GlassBallRect& b)
{
    const double worst = std::max({std::fabs(a.left - b.left), std::fabs(a.top - b.top), std::fabs(a.right - b.right),
                                   std::fabs(a.bottom - b.bottom)});
    if (worst <= 0.01) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom
                                         << ") is not (" << b.left << ", " << b.top << ", " << b.right << ", "
                                         << b.bottom << ")";
}

// In these rows each bar is one pixel thicker than the gap it covers, so a picture that fills the
// screen still gets bars of 1. The factors follow from that: 16:9 leaves 96 above and below, and
// ky = 576 / (576 + 2 x 97). The bars start at 0 along the picture's edge, not at its placed
// corner, so the side bars of the letterboxed case run from 0 to 576.
TEST(GlassBallLayout, AFitBackgroundGetsItsBarsAndTheBallItsMargins)
{
    // 1024 x 768 in an unzoomed Fit view: the placed rectangle is the Fit rectangle.
    const struct {
        const char* what;
        uint32_t width, height;
        GlassBallRect placed;
        double kx, ky;
        GlassBallRect left, right, top, bottom;
    } cases[] = {
        {"4:3 fills the screen", 800, 600, {0, 0, 1024, 768}, 1024.0 / 1026, 768.0 / 770,
         {0, 0, 1, 768}, {1024, 0, 1025, 768}, {0, 0, 1024, 1}, {0, 768, 1024, 769}},
        {"16:9 is letterboxed", 1600, 900, {0, 96, 1024, 672}, 1024.0 / 1026, 576.0 / (576 + 2 * 97),
         {0, 0, 1, 576}, {1024, 0, 1025, 576}, {0, 0, 1024, 97}, {0, 672, 1024, 769}},
        {"a square is pillarboxed", 512, 512, {128, 0, 896, 768}, 768.0 / (768 + 2 * 129), 768.0 / 770,
         {0, 0, 129, 768}, {896, 0, 1025, 768}, {0, 0, 768, 1}, {0, 768, 768, 769}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlassBallLayout l = LayoutGlassBall(c.placed, c.width, c.height, GlassBallViewFit{});
        EXPECT_DOUBLE_EQ(l.sx, 1);
        EXPECT_DOUBLE_EQ(l.ox, 0);
        EXPECT_DOUBLE_EQ(l.oy, 0);
        EXPECT_NEAR(l.kx, c.kx, 1e-12);
        EXPECT_NEAR(l.ky, c.ky, 1e-12);
        EXPECT_TRUE(SameRect(l.background, c.placed));
        EXPECT_TRUE(SameRect(l.bars[0], c.left));
        EXPECT_TRUE(SameRect(l.bars[1], c.right));
        EXPECT_TRUE(SameRect(l.bars[2], c.top));
        EXPECT_TRUE(SameRect(l.bars[3], c.bottom));
    }

    // A Fill view of the 16:9 background: scale 4/3 about the centre.
    GlassBallViewFit fill;
    // With s = 4/3 the translation is (1 - s) / 2 / s = -0.125 of the width, which is where the
    // -0.125 x 1600 below comes from.
    fill.m11 = fill.m22 = 4.0 / 3;
    fill.m41 = -0.125 * 1600 * 4.0 / 3;  // the fill translation (1 - s) / 2 x width / s, times s
    fill.inverseFillX = fill.inverseFillY = 0.75;
    fill.fillTranslationX = -0.125 * 1600;
    const GlassBallLayout l = LayoutGlassBall({0, 96, 1024, 672}, 1600, 900, fill);
    // The view's offset is in background pixels, so it shrinks by 1024 / 1600: -266.67 becomes
    // -170.67. No vertical translation is set, so the top stays at 96 while the height grows from
    // 576 to 768.
    EXPECT_NEAR(l.ox, -0.125 * 1024 * 4.0 / 3, 1e-9) << "the offset in pixels of the placed width";
    EXPECT_TRUE(SameRect(l.background, {l.ox, 96, l.ox + 1024 * 4.0 / 3, 96 + 576 * 4.0 / 3}));

    const GlassBallLayout none = LayoutGlassBall({0, 0, 0, 0}, 0, 0, GlassBallViewFit{});
    EXPECT_DOUBLE_EQ(none.kx, 0) << "no area: a factor of 0, which later divisions count as 1";
    for (double v : {none.ox, none.oy, none.ky, none.bars[1].right}) EXPECT_TRUE(std::isfinite(v));
}

// The whole aspect is an integer quotient raised to at least 1, so 300 / 600 gives 1 where the
// exact aspect keeps 0.5. A height of 0 counts as 1, which makes 640 x 0 come out as 640, and 0 x
// 0 gives 1 for both.
TEST(GlassBallLayout, WholeAspectsNeverDivideByZero)
{
    const struct {
        uint32_t w, h, q;
        double aspect;
    } cases[] = {{1024, 768, 1, 4.0 / 3}, {1600, 400, 4, 4}, {300, 600, 1, 0.5}, {640, 0, 640, 1}, {0, 0, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GlassBallWholeAspect(c.w, c.h), c.q) << c.w << " x " << c.h;
        EXPECT_DOUBLE_EQ(GlassBallAspect(c.w, c.h), c.aspect) << c.w << " x " << c.h;
    }
}

}  // namespace
