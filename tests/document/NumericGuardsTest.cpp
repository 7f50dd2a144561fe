#include "common/NumericGuards.h"

#include <gtest/gtest.h>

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
    const Case cases[] = {{2.9, 2},          {-2.9, -2},        {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN},
                          {2147483648.0, INT32_MIN}, {-1e300, INT32_MIN}, {kNaN, INT32_MIN},        {kInf, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(TruncToInt32OrIndefinite(c.in), c.out) << c.in;
}

TEST(NumericGuards, BytesFromUnitsAndWraps)
{
    EXPECT_EQ(UnitToByte(0.5), 127);
    EXPECT_EQ(UnitToByte(1.0), 255);
    EXPECT_EQ(UnitToByte(7.0), 255);
    EXPECT_EQ(UnitToByte(-1.0), 0);
    EXPECT_EQ(UnitToByte(kNaN), 0);
    EXPECT_EQ(WrapToByte(256.0 + 3.7), 3);
    EXPECT_EQ(WrapToByte(-1.0), 255);
    EXPECT_EQ(WrapToByte(kNaN), 0);
    EXPECT_EQ(UnsignedDifference(3, 5), -2);
    EXPECT_EQ(UnsignedDifference(0x80000000u, 0), INT32_MIN);
}

TEST(NumericGuards, DivisionsTakeTheirLimit)
{
    EXPECT_EQ(SafeDiv(1.0, 4.0, 9.0), 0.25);
    EXPECT_EQ(SafeDiv(1.0, 0.0, 9.0), 9.0);
    EXPECT_EQ(SafeDiv(1.0, kNaN, 9.0), 9.0);
    EXPECT_EQ(SafeDiv(1e308, 1e-308, 9.0), 9.0);
    EXPECT_EQ(SafeMod(7, 0), 0);
    EXPECT_EQ(SafeMod(7, -3), 0);
    EXPECT_EQ(SafeMod(7, 4), 3);
    EXPECT_EQ(SafeSide(0.0), 1.0);
    EXPECT_EQ(SafeSide(kNaN), 1.0);
    EXPECT_EQ(SafeSide(640.0), 640.0);
    EXPECT_EQ(SafeAspect(0.0, 480.0), 1.0);
    EXPECT_EQ(SafeAspect(640.0, 480.0), 0.75);
}

TEST(NumericGuards, WrapsForLongRunsAndTruncatingCopies)
{
    EXPECT_EQ(WrapDegrees(370.0), 10.0);
    EXPECT_EQ(WrapDegrees(-90.0), 270.0);
    EXPECT_EQ(WrapDegrees(kInf), 0.0);
    EXPECT_LT(WrapDegrees(-1e-20), 360.0);
    EXPECT_DOUBLE_EQ(DropWholePart(12345.25), 0.25);
    EXPECT_EQ(DropWholePart(kNaN), 0.0);

    wchar_t face[6];
    EXPECT_EQ(CopyTruncated(face, 6, L"Arial Black"), 5u);
    EXPECT_STREQ(face, L"Arial");
    EXPECT_EQ(CopyTruncated(face, 6, nullptr), 0u);
    EXPECT_STREQ(face, L"");
}

}  // namespace
