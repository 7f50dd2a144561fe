/*
 * Decides for each moment how visible a scene object is, from a constant, a four-state cycle or a
 * repeating schedule of windows. A frame goes through the cycle's Accumulate, which moves the
 * states on and adds to the object's own clock; the schedule depends on SetLocalTime instead, so
 * that must be up to date before the visibility is asked for. GetVisibility and GetStateCode then
 * only read what those calls left behind and can be repeated within a frame. Reading and writing
 * share one fixed field order, and stored windows pass the same test as windows added by hand.
 */
#include "document/TimeLine.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Stored defaults, in hundredths of a second.
constexpr unsigned int kDefaultRange = 100;
constexpr unsigned int kDefaultFade = 50;
constexpr unsigned int kDefaultPeriod = 1000;

constexpr int32_t kTimeLineVersion = 1;
constexpr uint32_t kStoredWindowBytes = 4 * sizeof(float);
// A window starting this many seconds after the local time is already "the" window
// for the duration.
constexpr float kWindowLookAhead = 3.0f;

// These codes are not positions in the cycle: visible is code 0 but the third entry of states_. A
// code therefore comes from GetKind, not from cursor_.
constexpr int kStateVisible = 0;
constexpr int kStateInvisible = 1;
constexpr int kStateFadingIn = 2;
constexpr int kStateFadingOut = 3;

}  // namespace

// [ranges] -------------------------------------------------------------------
DurationRange::DurationRange() : minimum(kDefaultRange), maximum(kDefaultRange) {}

float DurationRange::GetSeconds() const
{
    const int64_t lo = minimum.value;
    if (!random) return static_cast<float>(static_cast<double>(lo) * 0.01);
    // The draw happens whatever the range: every later object depends on the sequence.
    const int64_t r = SceneRandom::Next();
    // Both ends count: 100 to 300 gives a span of 201, so extra runs from 0 to 200 and the result
    // from 1.00 to 3.00 s. A maximum just below the minimum gives span 0, which must not reach the
    // modulo.
    const int64_t span = static_cast<int64_t>(maximum.value) - lo + 1;  // 64 bits: never wraps to 0
    const int64_t extra = span > 0 ? r % span : 0;
    return static_cast<float>(static_cast<double>(lo + extra) * 0.01);
}

// [windows] ------------------------------------------------------------------
float ScheduleWindow::Envelope(float t) const
{
    if (t < start || t > end) return 0.0f;
    if (t < fadeInEnd) return static_cast<float>(SafeDiv(t - start, fadeInEnd - start, 1.0));
    if (t < fadeOutStart) return 1.0f;
    // For a window from 2 to 10 with fade points 4 and 8, t = 3 gives 0.5, t = 6 gives 1 and t = 9
    // gives 0.5 again. Without a fade-out, t = end divides 0 by 0 and the fallback of 1 makes the
    // result 0.
    return static_cast<float>(1.0 - SafeDiv(t - fadeOutStart, end - fadeOutStart, 1.0));
}

int ScheduleWindow::State(float t) const
{
    if (t < start || t > end) return kStateInvisible;
    if (t < fadeInEnd) return kStateFadingIn;
    if (t < fadeOutStart) return kStateVisible;
    return kStateFadingOut;
}

bool ScheduleWindow::IsValid() const
{
    // WindowOrder needs this: a NaN edge makes its comparison false both ways, so such a window
    // would seem equivalent to its neighbours and break the set's order.
    return std::isfinite(start) && std::isfinite(end) && std::isfinite(fadeInEnd) && std::isfinite(fadeOutStart) &&
           start <= end;
}

// [cycle] --------------------------------------------------------------------
float AnimationState::GetValue(double) const { return 1.0f; }
void AnimationState::Enter(double t, const DS_TimeLineControl& timeLine)
{
    endTime = t + timeLine.visibleRange.GetSeconds();
}
int AnimationState::GetKind() const { return kStateVisible; }

float AnimationState_Invisible::GetValue(double) const { return 0.0f; }
void AnimationState_Invisible::Enter(double t, const DS_TimeLineControl& timeLine)
{
    endTime = t + timeLine.invisibleRange.GetSeconds();
}
int AnimationState_Invisible::GetKind() const { return kStateInvisible; }

float AnimationState_FadeIn::GetValue(double t) const
{
    // Accumulate leaves a state once t is past endTime, before the value is read, so with time
    // running forward the fraction stays within 0 and 1.
    return static_cast<float>(SafeDiv(t - startTime, endTime - startTime, 1.0));
}
void AnimationState_FadeIn::Enter(double t, const DS_TimeLineControl& timeLine)
{
    startTime = t;
    endTime = t + timeLine.fadeIn.Result();
}
int AnimationState_FadeIn::GetKind() const { return kStateFadingIn; }

float AnimationState_FadeOut::GetValue(double t) const
{
    return static_cast<float>(1.0 - SafeDiv(t - startTime, endTime - startTime, 1.0));
}
void AnimationState_FadeOut::Enter(double t, const DS_TimeLineControl& timeLine)
{
    startTime = t;
    endTime = t + timeLine.fadeOut.Result();
}
int AnimationState_FadeOut::GetKind() const { return kStateFadingOut; }

VisibilityCycle::VisibilityCycle()
{
    // The order is the cycle itself: Advance walks the positions and wraps from the last to the
    // first, and position 0 is where a new or reset cycle starts.
    states_.push_back(std::make_unique<AnimationState_Invisible>());
    states_.push_back(std::make_unique<AnimationState_FadeIn>());
    states_.push_back(std::make_unique<AnimationState>());
    states_.push_back(std::make_unique<AnimationState_FadeOut>());
}

void VisibilityCycle::Reset()
{
    objectClock_ = 0;
    lastTime_ = 0;
    // With end time 0 the first step at a positive time leaves the invisible state at once. That
    // first invisible phase is never entered through Enter, so it has no length and costs no
    // random draw.
    for (auto& state : states_) state->endTime = 0;
    cursor_ = 0;
}

void VisibilityCycle::Preset(double objectClock, double t)
{
    objectClock_ = objectClock;
    lastTime_ = t;
}

void VisibilityCycle::Advance(double t, const DS_TimeLineControl& timeLine)
{
    // Written as a negation so that a NaN time stays in the current state. A time exactly at the
    // end stays too.
    if (!(t > Current().endTime)) return;
    cursor_ = (cursor_ + 1) % states_.size();
    // The next state starts at t, not at the old end: a state ending at 1.00 and left at 1.04
    // hands over at 1.04, so phases stretch to whole frames.
    states_[cursor_]->Enter(t, timeLine);
}

void VisibilityCycle::Accumulate(double t, const DS_TimeLineControl& timeLine)
{
    double dt = t - lastTime_;
    // Must be set before GetVisibility below, which evaluates the current state at LastTime.
    lastTime_ = t;
    if (timeLine.mode.value == 1) Advance(t, timeLine);
    // Follows Advance so that the rate is that of the state just entered. A step of 0.04 s at
    // visibility 0.5 adds 0.02 s to the object clock.
    if (timeLine.coupling.value == 2) dt *= timeLine.GetVisibility();
    objectClock_ += dt;
}

// [time line] ----------------------------------------------------------------
DS_TimeLineControl::DS_TimeLineControl() : mode(0), coupling(0)
{
    fadeIn.SetValue(kDefaultFade, nullptr);
    fadeOut.SetValue(kDefaultFade, nullptr);
    period.SetValue(kDefaultPeriod, nullptr);
}

// The members are listed by hand, so a new setting has to be added here or copies silently fall
// back to its default.
DS_TimeLineControl::DS_TimeLineControl(const DS_TimeLineControl& other)
    : DS_IOF_Item(other),
      mode(other.mode),
      coupling(other.coupling),
      invisibleRange(other.invisibleRange),
      visibleRange(other.visibleRange),
      fadeIn(other.fadeIn),
      fadeOut(other.fadeOut),
      period(other.period),
      schedule_(other.schedule_)
{
}

void DS_TimeLineControl::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_TimeLineControl");
    archive.WriteInt(kTimeLineVersion);
    WriteFields(archive);
}

void DS_TimeLineControl::WriteFields(DS_IOF_Virtual& archive) const
{
    // ReadFields takes the fields back in exactly this order. The period and the ranges' random
    // flags are not written.
    archive.WriteLong(mode.value);
    archive.WriteLong(coupling.value);
    WriteParam(archive, invisibleRange.minimum);
    WriteParam(archive, invisibleRange.maximum);
    WriteParam(archive, visibleRange.minimum);
    WriteParam(archive, visibleRange.maximum);
    WriteParam(archive, fadeIn);
    WriteParam(archive, fadeOut);
    archive.WriteInt(static_cast<int32_t>(schedule_.size()));
    for (const ScheduleWindow& w : schedule_) {
        archive.WriteFloat(w.start);
        archive.WriteFloat(w.end);
        archive.WriteFloat(w.fadeInEnd);
        archive.WriteFloat(w.fadeOutStart);
    }
}

void DS_TimeLineControl::ReadHeader(DS_IOF_Virtual& archive) { ReadClassHeader(archive); }

void DS_TimeLineControl::ReadFields(DS_IOF_Virtual& archive)
{
    long stored = 0;
    // When the read reports failure, the mode keeps the value it had.
    if (archive.ReadLong(stored)) mode.value = stored;
    if (archive.ReadLong(stored)) coupling.value = stored;
    ReadParamDirect(archive, invisibleRange.minimum);
    ReadParamDirect(archive, invisibleRange.maximum);
    ReadParamDirect(archive, visibleRange.minimum);
    ReadParamDirect(archive, visibleRange.maximum);
    ReadParamChanged(archive, fadeIn);
    ReadParamChanged(archive, fadeOut);
    ReadSchedule(archive);
}

void DS_TimeLineControl::ReadSchedule(DS_IOF_Virtual& archive)
{
    const int32_t count = archive.ReadCount(kStoredWindowBytes);
    // Windows already in the schedule stay and take part in the overlap test. The loop also ends
    // when the archive runs out, whatever the count says.
    for (int32_t i = 0; i < count && !archive.Exhausted(); ++i) {
        ScheduleWindow w;
        // All four floats are consumed; a window with a non-finite value is dropped.
        bool finite = archive.ReadFloat(w.start);
        // Uses &= rather than &&, which would skip the remaining reads after a bad value and leave
        // the next window starting in the middle of this one.
        finite &= archive.ReadFloat(w.end);
        finite &= archive.ReadFloat(w.fadeInEnd);
        finite &= archive.ReadFloat(w.fadeOutStart);
        if (finite && !archive.Exhausted()) AddWindow(w);
    }
}

bool DS_TimeLineControl::AddWindow(const ScheduleWindow& window)
{
    // The earlier window wins. With 2 to 5 present, 4 to 7 is refused and so is 5 to 8, since the
    // order asks for a strict gap; 5.1 to 8 goes in.
    return window.IsValid() && schedule_.insert(window).second;
}

void DS_TimeLineControl::SetLocalTime(double t)
{
    const double seconds = period.Result();
    hasLocalTime_ = seconds > 0.0 && std::isfinite(seconds) && std::isfinite(t);
    // With a period of 10 s, t = 23.5 becomes 3.5. The remainder keeps the sign of t, so a
    // negative time gives a negative or zero local time.
    localTime_ = hasLocalTime_ ? static_cast<float>(std::fmod(t, seconds)) : 0.0f;
}

const ScheduleWindow* DS_TimeLineControl::WindowAtLocalTime() const
{
    if (!hasLocalTime_) return nullptr;
    const float t = localTime_;
    // The search compares only the probe's start with the windows' ends; its other fields do not
    // affect the result.
    const ScheduleWindow probe{t, t + kWindowLookAhead, t + 1.0f, t + 2.0f};
    const auto found = schedule_.lower_bound(probe);  // the first window with end >= t
    // At local time 10 a window from 12 to 15 is found, at 8 it is not. A window found early still
    // gives visibility 0 and the invisible code, but GetDuration already uses its length.
    if (found == schedule_.end() || found->start > t + kWindowLookAhead) return nullptr;
    return &*found;
}

void DS_TimeLineControl::SetCycleMilliseconds(uint64_t fadeInMs, uint64_t visibleMs, uint64_t fadeOutMs,
                                              uint64_t invisibleMs)
{
    const auto hundredths = [](uint64_t ms) {
        return static_cast<unsigned int>(std::min<uint64_t>(ms / 10, UINT32_MAX));
    };
    // Minimum and maximum are set alike, so the span is 1 and the duration is fixed, though a
    // random range still makes its draw. 255 ms becomes 25 hundredths.
    invisibleRange.minimum.SetValue(hundredths(invisibleMs), nullptr);
    invisibleRange.maximum.SetValue(hundredths(invisibleMs), nullptr);
    visibleRange.minimum.SetValue(hundredths(visibleMs), nullptr);
    visibleRange.maximum.SetValue(hundredths(visibleMs), nullptr);
    fadeIn.SetValue(hundredths(fadeInMs), nullptr);
    fadeOut.SetValue(hundredths(fadeOutMs), nullptr);
}

float DS_TimeLineControl::GetVisibility() const
{
    if (mode.value == 2) {
        const ScheduleWindow* window = WindowAtLocalTime();
        return window ? window->Envelope(localTime_) : 0.0f;
    }
    if (mode.value == 0) return 1.0f;
    return cycle_.Current().GetValue(cycle_.LastTime());
}

int DS_TimeLineControl::GetStateCode() const
{
    if (mode.value == 2) {
        const ScheduleWindow* window = WindowAtLocalTime();
        return window ? window->State(localTime_) : kStateInvisible;
    }
    if (mode.value == 0) return kStateVisible;
    return cycle_.Current().GetKind();
}

float DS_TimeLineControl::GetDuration() const
{
    if (mode.value == 2) {
        if (const ScheduleWindow* window = WindowAtLocalTime()) return window->end - window->start;
    }
    // Takes the visible minimum instead of calling GetSeconds, which would draw from the scene
    // sequence. The defaults give 0.5 + 0.5 + 1.0 = 2 s; the invisible phase is not counted. Mode
    // 2 also ends up here when no window is current.
    return static_cast<float>(static_cast<double>(fadeIn.Result()) + fadeOut.Result() +
                              static_cast<double>(visibleRange.minimum.value) * 0.01);
}
