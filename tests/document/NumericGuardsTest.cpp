/*
 * Checks helpers that give a defined result where plain casts, divisions and normalisations would
 * not: for NaN, infinities, zero divisors and values out of range. The tests are independent of
 * each other and share just the two constants for NaN and infinity. Most compare exactly, because
 * callers with ordinary values must get the same result as from the plain operation; a tolerance
 * is used where the expected value is itself rounded. For vectors, D3DX supplies the expected
 * values at ordinary lengths, and tables of worked cases cover the rest.
 */
#include "common/NumericGuards.h"

#include <d3dx9math.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumericGuards, FloatToIntegerSaturatesAndNaNIsZero)
{
    struct Case {
        double in;
        int32_t asInt;
        uint16_t asU16;
    };
    // In range the fraction is cut off towards zero, so -1.9 becomes -1, and 0 for the unsigned
    // type. Beyond the range the nearest limit is taken: 1e300 gives 65535 as a 16-bit value.
    const Case cases[] = {{1.9, 1, 1},         {-1.9, -1, 0},          {kNaN, 0, 0},
                          {1e300, INT32_MAX, 65535}, {-kInf, INT32_MIN, 0}, {65535.5, 65535, 65535}};
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingCast<int32_t>(c.in), c.asInt) << c.in;
        EXPECT_EQ(SaturatingCast<uint16_t>(c.in), c.asU16) << c.in;
    }
}

TEST(NumericGuards, TruncationWithTheX86IndefiniteValue)
{
    struct Case {
        double in;
        int32_t out;
    };
    // 2147483647.9 still truncates into range; 2147483648.0 is the first value above it and gives
    // INT32_MIN, as the x86 conversion does. INT32_MIN is therefore ambiguous: -2147483648.9
    // reaches it by ordinary truncation.
    const Case cases[] = {{2.9, 2},          {-2.9, -2},        {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN},
                          {2147483648.0, INT32_MIN}, {-1e300, INT32_MIN}, {kNaN, INT32_MIN},        {kInf, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(TruncToInt32OrIndefinite(c.in), c.out) << c.in;
}

TEST(NumericGuards, BytesFromUnitsAndWraps)
{
    // 0.5 * 255 is 127.5, and the fraction is dropped, not rounded.
    EXPECT_EQ(UnitToByte(0.5), 127);
    EXPECT_EQ(UnitToByte(1.0), 255);
    EXPECT_EQ(UnitToByte(7.0), 255);
    EXPECT_EQ(UnitToByte(-1.0), 0);
    EXPECT_EQ(UnitToByte(kNaN), 0);
    // 259.7 truncates to 259, and 259 - 256 = 3. Unlike UnitToByte, this wraps at both ends
    // instead of clamping.
    EXPECT_EQ(WrapToByte(256.0 + 3.7), 3);
    EXPECT_EQ(WrapToByte(-1.0), 255);
    EXPECT_EQ(WrapToByte(kNaN), 0);
    // 3 - 5 wraps to 0xFFFFFFFE, which read as signed is -2.
    EXPECT_EQ(UnsignedDifference(3, 5), -2);
    EXPECT_EQ(UnsignedDifference(0x80000000u, 0), INT32_MIN);
}

TEST(NumericGuards, DivisionsTakeTheirLimit)
{
    EXPECT_EQ(SafeDiv(1.0, 4.0, 9.0), 0.25);
    EXPECT_EQ(SafeDiv(1.0, 0.0, 9.0), 9.0);
    EXPECT_EQ(SafeDiv(1.0, kNaN, 9.0), 9.0);
    // The divisor is not zero, but the quotient of about 1e616 overflows to infinity. Testing the
    // divisor alone would miss this case.
    EXPECT_EQ(SafeDiv(1e308, 1e-308, 9.0), 9.0);
    EXPECT_EQ(SafeMod(7, 0), 0);
    // A negative divisor is treated like zero and gives 0, where the % operator would give 1.
    EXPECT_EQ(SafeMod(7, -3), 0);
    EXPECT_EQ(SafeMod(7, 4), 3);
    EXPECT_EQ(SafeSide(0.0), 1.0);
    EXPECT_EQ(SafeSide(kNaN), 1.0);
    EXPECT_EQ(SafeSide(640.0), 640.0);
    EXPECT_EQ(SafeAspect(0.0, 480.0), 1.0);
    // The aspect is height over width, 480 / 640. With a width of 0 the whole result is 1, not 480
    // / 1.
    EXPECT_EQ(SafeAspect(640.0, 480.0), 0.75);
}

// Vectors with an ordinary length normalise exactly as D3DX does.
TEST(NumericGuards, NormalizeOrMatchesD3DXForOrdinaryLengths)
{
    // The extremes here still have squares within float's normal range, about 1e-30 and 9e30, so
    // D3DX is a valid reference for them.
    const D3DXVECTOR3 vectors[] = {{3, 4, 0},     {1, 2, 3},          {-0.5f, 0.25f, 1e-3f}, {0, 0, -7},
                                   {1e-15f, 2e-15f, 0}, {1e15f, -3e15f, 2e14f}, {0.1f, 0.2f, 0.3f}};
    // Not of unit length, so a fallback returned by mistake cannot pass for a normalised vector.
    const D3DXVECTOR3 fallback(9, 9, 9);
    for (const D3DXVECTOR3& v : vectors) {
        D3DXVECTOR3 expected;
        D3DXVec3Normalize(&expected, &v);
        const D3DXVECTOR3 got = NormalizeOr(v, fallback);
        EXPECT_EQ(got.x, expected.x) << v.x << ", " << v.y << ", " << v.z;
        EXPECT_EQ(got.y, expected.y) << v.x << ", " << v.y << ", " << v.z;
        EXPECT_EQ(got.z, expected.z) << v.x << ", " << v.y << ", " << v.z;

        const D3DXVECTOR2 flat(v.x, v.y);
        D3DXVECTOR2 expected2;
        D3DXVec2Normalize(&expected2, &flat);
        const D3DXVECTOR2 got2 = NormalizeOr(flat, D3DXVECTOR2(9, 9));
        // Dropping z turns (0, 0, -7) into a zero vector. There the two differ on purpose: D3DX
        // gives zeros and NormalizeOr gives the fallback.
        if (flat.x == 0 && flat.y == 0) continue;
        EXPECT_EQ(got2.x, expected2.x) << v.x << ", " << v.y;
        EXPECT_EQ(got2.y, expected2.y) << v.x << ", " << v.y;
    }
    const D3DXVECTOR2 flat = NormalizeOr(D3DXVECTOR2(3, 4), D3DXVECTOR2(9, 9));
    EXPECT_EQ(flat.x, 0.6f);
    EXPECT_EQ(flat.y, 0.8f);
}

// Without a direction the fallback comes back; a length beyond float's normal range
// still gives the true direction, where D3DX gives zeros or a bent one.
TEST(NumericGuards, NormalizeOrWithoutADirectionOrBeyondFloatRange)
{
    constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kFloatInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kTiniest = std::numeric_limits<float>::denorm_min();
    const D3DXVECTOR3 fallback(0, 1, 0);
    struct Case {
        const char* what;
        D3DXVECTOR3 in, out;
    };
    const float half = std::sqrt(0.5f);
    const float third = 1.0f / std::sqrt(3.0f);
    // As floats, 1e30 squared overflows, 1e-30 squared becomes 0, and 3e-23 squared is 9e-46,
    // below the smallest float of about 1.4e-45. An infinite component has no usable direction,
    // since infinity divided by infinity is NaN.
    const Case cases[] = {
        {"zero", {0, 0, 0}, fallback},
        {"negative zero", {-0.0f, 0, -0.0f}, fallback},
        {"NaN", {1, kFloatNaN, 0}, fallback},
        {"infinite", {kFloatInf, 0, 0}, fallback},
        {"one infinite among finite", {1, 2, -kFloatInf}, fallback},
        {"squares overflow", {1e30f, -1e30f, 0}, {half, -half, 0}},
        {"the largest floats", {kMax, kMax, kMax}, {third, third, third}},
        {"squares underflow to zero", {1e-30f, 0, 0}, {1, 0, 0}},
        {"squares below the normal range", {3e-23f, 4e-23f, 0}, {0.6f, 0.8f, 0}},
        {"the smallest float", {0, -kTiniest, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 got = NormalizeOr(c.in, fallback);
        EXPECT_NEAR(got.x, c.out.x, 1e-6f) << c.what;
        EXPECT_NEAR(got.y, c.out.y, 1e-6f) << c.what;
        EXPECT_NEAR(got.z, c.out.z, 1e-6f) << c.what;
    }
    // The ratio of y to x is 1e-50, too small for a float, so y comes out as exactly 0.
    const D3DXVECTOR2 flat = NormalizeOr(D3DXVECTOR2(-1e25f, 1e-25f), D3DXVECTOR2(1, 0));
    EXPECT_EQ(flat.x, -1.0f) << "a huge x with a tiny y";
    EXPECT_EQ(flat.y, 0.0f);
    const D3DXVECTOR2 none = NormalizeOr(D3DXVECTOR2(kFloatNaN, 1), D3DXVECTOR2(1, 0));
    EXPECT_EQ(none.x, 1.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST(NumericGuards, WrapsForLongRunsAndTruncatingCopies)
{
    EXPECT_EQ(WrapDegrees(370.0), 10.0);
    EXPECT_EQ(WrapDegrees(-90.0), 270.0);
    EXPECT_EQ(WrapDegrees(kInf), 0.0);
    // -1e-20 + 360 rounds to exactly 360.0 in a double. The result must stay below 360, so adding
    // a turn is not enough by itself.
    EXPECT_LT(WrapDegrees(-1e-20), 360.0);
    EXPECT_DOUBLE_EQ(DropWholePart(12345.25), 0.25);
    EXPECT_EQ(DropWholePart(kNaN), 0.0);
    EXPECT_EQ(WrapToPeriod(2.5, kTurnRadians), 2.5) << "within a period: unchanged";
    // 96257 turns are about 604,800 radians, the number of seconds in a week. Doubles of that size
    // are about 1.2e-10 apart, hence the tolerance of 1e-9.
    EXPECT_NEAR(WrapToPeriod(2.5 + 96257 * kTurnRadians, kTurnRadians), 2.5, 1e-9) << "a week of radians";
    EXPECT_NEAR(WrapToPeriod(-1.0, 10.0), 9.0, 1e-15);
    EXPECT_LT(WrapToPeriod(-1e-20, 10.0), 10.0);
    EXPECT_EQ(WrapToPeriod(kNaN, 10.0), 0.0);
    EXPECT_EQ(WrapToPeriod(7.5, 0.0), 7.5) << "no period: as it is";
    EXPECT_EQ(WrapToPeriod(7.5, kInf), 7.5);

    wchar_t face[6];
    // Six places hold five characters and the terminating zero. The return value counts the
    // characters without the zero.
    EXPECT_EQ(CopyTruncated(face, 6, L"Arial Black"), 5u);
    EXPECT_STREQ(face, L"Arial");
    // A null source counts as an empty string: the old text is replaced by a terminator, so the
    // buffer is valid afterwards.
    EXPECT_EQ(CopyTruncated(face, 6, nullptr), 0u);
    EXPECT_STREQ(face, L"");
}

}  // namespace
