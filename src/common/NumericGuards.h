// Numeric guards shared by every layer: saturating conversions, safe divisions and
// normalisation, wrap-arounds for long runs and the hostile-input limits. Stored values
// are kept as read; these guards apply where a value is used.
//
// Index: [limits] [conversions] [divisions] [wraps] [text]
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <type_traits>

// [limits] ------------------------------------------------------------------
// Vertices a 16-bit index reaches: the most one indexed buffer or grid may hold.
inline constexpr uint32_t kMaxIndexedVertices = 65536;
// One vertex buffer draws at most this many quads (all that 16-bit indices reach);
// particle batches that need more chunk over several buffers.
inline constexpr uint32_t kMaxQuadsPerBuffer = kMaxIndexedVertices / 4;
// Live lists of sprites, particles, trails and points stop growing here; far above
// anything a real document uses, it only cuts hostile counts.
inline constexpr uint32_t kMaxLiveElements = 262144;
// What all live lists of one loaded show together may hold (every object of every
// slide, since all exist from load), in elements and in the bytes behind them. A list
// past it stops growing as at kMaxLiveElements. Sized so that a show holding all of it
// on one slide still loads and plays a frame in bounded time (every live element is
// stepped and drawn each frame); real shows stay far inside (the embedded demo's
// peak is about 40,000 elements and 29 MB, its fireworks at their fullest).
inline constexpr uint64_t kShowBudgetElements = 262144;
inline constexpr uint64_t kShowBudgetBytes = uint64_t{128} << 20;
// Bytes a drawn quad costs beyond its record: four 24-byte vertices and six 16-bit
// indices, once in the object's own copy and once in the device's buffer.
inline constexpr uint64_t kBudgetQuadBytes = 2 * (4 * 24 + 6 * 2);

// [conversions] -------------------------------------------------------------
inline bool IsFinite(double x) { return std::isfinite(x); }

// Float to integer, truncating toward zero, saturating at T's range; NaN gives 0.
template <class T>
T SaturatingCast(double x)
{
    static_assert(std::is_integral_v<T>);
    if (std::isnan(x)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (x <= lo) return std::numeric_limits<T>::min();
    if (x >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(x);
}

// Truncation toward zero to int32 as the x86 conversion does it: a value outside the
// int32 range, or NaN, gives INT_MIN (the "integer indefinite"). Only value noise
// relies on this; everything else saturates.
inline int32_t TruncToInt32OrIndefinite(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// A unit value (0..1) as a byte: trunc(clamp(x, 0, 1) * 255); NaN gives 0.
inline uint8_t UnitToByte(double x)
{
    if (!(x > 0.0)) return 0;  // also catches NaN
    if (x >= 1.0) return 255;
    return static_cast<uint8_t>(x * 255.0);
}

// Where a class defines a wrap: the low 8 bits of the saturated 64-bit value.
inline uint8_t WrapToByte(double x)
{
    return static_cast<uint8_t>(static_cast<uint64_t>(SaturatingCast<int64_t>(x)) & 0xFFu);
}

// Difference of stored unsigned values (a - b) as a signed number, by unsigned
// subtraction reinterpreted: defined for every input, exact wherever it fits.
inline int32_t UnsignedDifference(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

// [divisions] ---------------------------------------------------------------
// num / den, or `limit` when den is zero or not finite (or the result is not finite).
inline double SafeDiv(double num, double den, double limit)
{
    if (den == 0.0 || !std::isfinite(den)) return limit;
    const double q = num / den;
    return std::isfinite(q) ? q : limit;
}

// `vector` divided by its length, or `fallback` when it has no direction. V is any
// vector of float members x, y and, for three components, z (D3DXVECTOR2, D3DXVECTOR3
// and the like; other members are copied from `vector`), so this header needs no
// Direct3D include.
// - Finite components whose float sum of squares x*x + y*y + z*z is a normal float:
//   each component divided by the float length sqrtf of that sum, as D3DXVec3Normalize
//   forms it, so results match it.
// - Finite components, not all zero, whose sum overflows (components beyond about
//   1.8e19) or falls below the normal range (all below about 1e-19), where D3DX gives
//   zeros or a bent direction: the true direction, from the components scaled exactly
//   by a power of two (the largest into [1, 2)), then normalised as above.
// - A zero vector, or any NaN or infinite component: `fallback` (as given).
template <class V>
V NormalizeOr(const V& vector, const V& fallback)
{
    constexpr bool kHasZ = requires(const V& v) { v.z; };
    float c[3] = {vector.x, vector.y, 0.0f};
    if constexpr (kHasZ) c[2] = vector.z;
    // + 0*0 leaves a two-component sum exactly as x*x + y*y.
    const auto squares = [&c] { return c[0] * c[0] + c[1] * c[1] + c[2] * c[2]; };

    float largest = 0.0f;
    for (float component : c) {
        if (!std::isfinite(component)) return fallback;
        largest = std::fmax(largest, std::fabs(component));
    }
    if (largest == 0.0f) return fallback;
    float sum = squares();
    if (!(sum >= std::numeric_limits<float>::min() && sum <= std::numeric_limits<float>::max())) {
        const int exponent = std::ilogb(largest);
        for (float& component : c) component = static_cast<float>(std::ldexp(double{component}, -exponent));
        sum = squares();
    }
    const float length = std::sqrt(sum);
    V out = vector;
    out.x = c[0] / length;
    out.y = c[1] / length;
    if constexpr (kHasZ) out.z = c[2] / length;
    return out;
}

// Integer modulo by a stored count: a count below 1 counts as 1.
template <class T>
T SafeMod(T value, T count)
{
    static_assert(std::is_integral_v<T>);
    if (count < 1) count = 1;
    return value % count;
}

// A picture, frame, viewport or strip side, or an object's depth, as a divisor: 0 (or
// less, or not finite) counts as 1.
inline double SafeSide(double side)
{
    return (side > 0.0 && std::isfinite(side)) ? side : 1.0;
}

// Aspect (height / width) of a picture; a zero side gives aspect 1.
inline double SafeAspect(double width, double height)
{
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) return 1.0;
    return height / width;
}

// [wraps] -------------------------------------------------------------------
// An angle in degrees reduced into [0, 360); non-finite angles become 0.
inline double WrapDegrees(double degrees)
{
    if (!std::isfinite(degrees)) return 0.0;
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    return r >= 360.0 ? 0.0 : r;
}

// A scroll offset or phase with its whole part dropped (keeps the sign of the fraction).
inline double DropWholePart(double value)
{
    if (!std::isfinite(value)) return 0.0;
    double whole;
    return std::modf(value, &whole);
}

// One turn in radians, in double: the period of a phase fed to a sine.
inline constexpr double kTurnRadians = 6.283185307179586;

// A phase that repeats every `period` reduced into [0, period), in double, before it
// becomes a float: a float clock of days no longer resolves a frame. A non-finite phase
// gives 0; a period that is not positive and finite leaves the phase as it is.
inline double WrapToPeriod(double phase, double period)
{
    if (!std::isfinite(phase)) return 0.0;
    if (!(period > 0.0) || !std::isfinite(period)) return phase;
    double r = std::fmod(phase, period);
    if (r < 0.0) r += period;
    return r >= period ? 0.0 : r;
}

// [text] --------------------------------------------------------------------
// Copies at most capacity - 1 units of `source` and terminates; returns the units copied.
inline size_t CopyTruncated(wchar_t* destination, size_t capacity, const wchar_t* source)
{
    if (capacity == 0) return 0;
    size_t n = 0;
    if (source) {
        while (n + 1 < capacity && source[n] != L'\0') {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = L'\0';
    return n;
}
