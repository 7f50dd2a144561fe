/*
 * Turns integer settings into scaled results, and drives clocks and event counts from them. A
 * change made through the setter notifies the parameter's own control part, which recomputes the
 * cached result. The clock and counter methods then multiply that result by the time elapsed since
 * a stored last time, so successive calls must pass times from the same clock.
 */
#include "params/ScaledParam.h"

#include "common/NumericGuards.h"
#include "params/SceneRandom.h"

#include <cmath>

namespace {

// Defaults of the classes here.
constexpr float kTimeScale = 0.01f;           // hundredths of a second -> seconds
constexpr float kMaxSpeedStep = 0.2f;         // seconds a speed clock advances per call at most
constexpr float kTransparencyScale = -2.55f;  // percent -> alpha byte
constexpr float kTransparencyOffset = 255.0f;

double ScaledSum(unsigned int value, float scale, float offset)
{
    return static_cast<double>(value) * static_cast<double>(scale) + static_cast<double>(offset);
}

// The unnamed pointer carries no data; it selects the overload by result type.
float ScaledResult(unsigned int value, float scale, float offset, float*)
{
    return static_cast<float>(ScaledSum(value, scale, offset));
}

unsigned char ScaledResult(unsigned int value, float scale, float offset, unsigned char*)
{
    return WrapToByte(ScaledSum(value, scale, offset));
}

}  // namespace

// [scaled] -------------------------------------------------------------------
template <class T>
UINTSclaleTo<T>::UINTSclaleTo() : result_(0)
{
    Observe(this);
    OnChange(nullptr);
}

template <class T>
UINTSclaleTo<T>::UINTSclaleTo(const UINTSclaleTo& other)
    : MediaParamT<unsigned int>(), MediaControlT<MediaParamT<unsigned int>>(), result_(0), scale_(other.scale_),
      offset_(other.offset_)
{
    Observe(this);
    OnChange(nullptr);
    // A direct write notifies nobody, so the call below brings the undo cache and the result up to
    // date.
    value = other.value;
    NotifyControls(nullptr);
}

template <class T>
UINTSclaleTo<T>& UINTSclaleTo<T>::operator=(const UINTSclaleTo& other)
{
    AssignValue(other.value);
    scale_ = other.scale_;
    offset_ = other.offset_;
    value = other.value;
    // Runs even for an equal value, because scale or offset may have changed the result.
    NotifyControls(nullptr);
    return *this;
}

template <class T>
UINTSclaleTo<T>::~UINTSclaleTo()
{
    // The control part is listed in this very parameter: detach while both halves live.
    DetachAll();
}

template <class T>
void UINTSclaleTo<T>::OnChange(MediaControl*)
{
    result_ = ScaledResult(value, scale_, offset_, static_cast<T*>(nullptr));
}

template <class T>
void UINTSclaleTo<T>::SetScale(float scale, float offset)
{
    scale_ = scale;
    offset_ = offset;
    OnChange(nullptr);
}

template class UINTSclaleTo<float>;
template class UINTSclaleTo<unsigned char>;

// [time] ---------------------------------------------------------------------
TimeParam::TimeParam()
{
    SetScale(kTimeScale, 0.0f);
}

// [speed] --------------------------------------------------------------------
void MediaSpeedParam::Update(double t)
{
    if (!std::isfinite(t)) return;
    if (lastTime_ > t) lastTime_ = t;
    float step = static_cast<float>(t - lastTime_);
    if (step > kMaxSpeedStep) step = kMaxSpeedStep;
    step_ = Result() * step;
    accumulated_ += step_;
    // Takes the full t even after a capped step, so a long pause is dropped, not caught up: 1.5 s
    // at factor 2 advances the clock by 0.4.
    lastTime_ = t;
}

void MediaSpeedParam::Preset(double shownSeconds, double now)
{
    if (!std::isfinite(shownSeconds) || !std::isfinite(now)) return;
    accumulated_ = shownSeconds * static_cast<double>(Result());
    lastTime_ = now;
}

// [counters] -----------------------------------------------------------------
int32_t PerSecondCounter::WholeEventsDue(double t, bool roundDifference) const
{
    const double difference = t - lastEmission_;
    const double span = roundDifference ? static_cast<double>(static_cast<float>(difference)) : difference;
    return SaturatingCast<int32_t>(static_cast<double>(Result()) * span);
}

void PerSecondCounter::EmittedIfAny(int64_t count, double t)
{
    // A zero count keeps the old time, so short frames add up: at 10 events per second and 0.016 s
    // frames, the seventh frame yields 1.
    if (count != 0) lastEmission_ = t;
}

int PerSecondCounter::Count(double t)
{
    const int32_t n = WholeEventsDue(t, true);
    EmittedIfAny(n, t);
    return n;
}

int PerSecondCounterRnd::Count(double t)
{
    // Widened before doubling, since a saturated count would overflow 32 bits.
    const int64_t n = 2 * static_cast<int64_t>(WholeEventsDue(t, false));
    EmittedIfAny(n, t);
    // n is even, so n + 1 is odd and the divisor cannot be zero, even for negative n.
    return static_cast<int>(SceneRandom::Next() % (n + 1));
}

// [colour] -------------------------------------------------------------------
ColorAlphaPair::ColorAlphaPair() : colour(0xFFFFFFul)
{
    alpha.SetValue(0, nullptr);
    // Recomputes the result at once, so a new pair starts opaque at 255.
    alpha.SetScale(kTransparencyScale, kTransparencyOffset);
}
