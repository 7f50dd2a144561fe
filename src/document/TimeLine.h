// DS_TimeLineControl: when and how visibly a scene object shows.
//
//   mode 0  always visible;
//   mode 1  an endless cycle invisible -> fading in -> visible -> fading out, whose
//           invisible and visible phases last a random time within a range;
//   mode 2  windows of a schedule repeating with the period.
//
// Once per frame the slide steps every object (StepObjectTime); the step yields the
// object's own clock and leaves the time line able to answer the visibility (0..1) and
// the state code (0 visible, 1 invisible, 2 fading in, 3 fading out).
//
// Random draws: entering the invisible or the visible state draws one number from the
// scene sequence when its range is random (every read time line is). Nothing else here
// draws.
//
// Index: [ranges] [windows] [cycle] [time line]
#pragma once

#include "params/MediaParam.h"
#include "params/ScaledParam.h"
#include "stream/IOF_Item.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class DS_TimeLineControl;

// [ranges] -------------------------------------------------------------------
// A duration between a minimum and a maximum in hundredths of a second.
struct DurationRange {
    DurationRange();

    // Minimum x 0.01 s, or with `random` set (minimum + rand() mod (maximum - minimum
    // + 1)) x 0.01 s. Always one draw when random, also when maximum < minimum, which
    // yields the minimum.
    float GetSeconds() const;

    MediaParamT<unsigned int> minimum;
    MediaParamT<unsigned int> maximum;
    bool random = true;  // not stored: every read range is random
};

// [windows] ------------------------------------------------------------------
// One window of the schedule, in seconds of local time.
struct ScheduleWindow {
    float start = 0, end = 0, fadeInEnd = 0, fadeOutStart = 0;

    // Visibility at t: 0 outside, rising until fadeInEnd, 1, falling from fadeOutStart.
    float Envelope(float t) const;
    // 1 outside, 2 fading in, 0 visible, 3 fading out.
    int State(float t) const;
    // A window the set can hold: finite and start <= end.
    bool IsValid() const;
};

// Windows never overlap or touch: a comes before b when a ends before b starts, and a
// window equivalent to one already present is not inserted.
struct WindowOrder {
    bool operator()(const ScheduleWindow& a, const ScheduleWindow& b) const { return a.end < b.start; }
};
using Schedule = std::set<ScheduleWindow, WindowOrder>;

// [cycle] --------------------------------------------------------------------
// One state of the visibility cycle (the visible state itself).
class AnimationState {
public:
    virtual ~AnimationState() = default;
    virtual float GetValue(double t) const;
    // Entered at t: fixes the state's end time.
    virtual void Enter(double t, const DS_TimeLineControl& timeLine);
    virtual int GetKind() const;

    double endTime = 0;
};

class AnimationState_Invisible final : public AnimationState {
public:
    float GetValue(double t) const override;
    void Enter(double t, const DS_TimeLineControl& timeLine) override;
    int GetKind() const override;
};

class AnimationState_FadeIn final : public AnimationState {
public:
    // (t - start) / (end - start); a fade of length 0 is complete (1).
    float GetValue(double t) const override;
    void Enter(double t, const DS_TimeLineControl& timeLine) override;
    int GetKind() const override;

    double startTime = 0;
};

class AnimationState_FadeOut final : public AnimationState {
public:
    // 1 - (t - start) / (end - start); a fade of length 0 is complete (0).
    float GetValue(double t) const override;
    void Enter(double t, const DS_TimeLineControl& timeLine) override;
    int GetKind() const override;

    double startTime = 0;
};

// The cycle's clocks are doubles: the slide-show time grows all night.
class VisibilityCycle {
public:
    VisibilityCycle();
    VisibilityCycle(const VisibilityCycle&) : VisibilityCycle() {}  // a copy starts afresh
    VisibilityCycle& operator=(const VisibilityCycle&) = delete;

    // Clock 0, last time 0, every end time 0, back to the invisible state.
    void Reset();
    // The object clock := `objectClock`, last seen at slide-show time `t`, so that a
    // step at t adds nothing; the states are left as they are.
    void Preset(double objectClock, double t);
    // One frame at slide-show time t: advances the cycle in mode 1 (at most one state
    // per step) and the object clock by the elapsed time, scaled by the visibility
    // under coupling 2.
    void Accumulate(double t, const DS_TimeLineControl& timeLine);
    // Leaves the current state when t is past its end, entering the next one at t.
    void Advance(double t, const DS_TimeLineControl& timeLine);

    const AnimationState& Current() const { return *states_[cursor_]; }
    double LastTime() const { return lastTime_; }
    double ObjectClock() const { return objectClock_; }

private:
    std::vector<std::unique_ptr<AnimationState>> states_;  // invisible, fade-in, visible, fade-out
    size_t cursor_ = 0;
    double lastTime_ = 0;
    double objectClock_ = 0;
};

// [time line] ----------------------------------------------------------------
class DS_TimeLineControl : public DS_IOF_Item {
public:
    DS_TimeLineControl();
    // All settings and the schedule; local time 0 and a fresh cycle.
    DS_TimeLineControl(const DS_TimeLineControl& other);
    DS_TimeLineControl& operator=(const DS_TimeLineControl&) = delete;

    void Write(DS_IOF_Virtual& archive) const override;
    void WriteFields(DS_IOF_Virtual& archive) const;
    // The class name and version, read and not tested.
    void ReadHeader(DS_IOF_Virtual& archive);
    // Mode, coupling and the ranges go straight into their values; the fades through
    // their setters (their seconds follow); windows one by one (ReadSchedule).
    void ReadFields(DS_IOF_Virtual& archive);
    // Inserts stored windows in order: overlapping, touching, reversed or non-finite
    // windows are dropped.
    void ReadSchedule(DS_IOF_Virtual& archive);
    // Adds a window unless it is invalid or overlaps or touches one already present.
    bool AddWindow(const ScheduleWindow& window);

    // Sets the local time for slide-show time t (t modulo the period); a period of 0
    // leaves no local time: no window is current.
    void SetLocalTime(double t);

    // Times of older documents, in milliseconds, as the cycle's settings in hundredths
    // (integer divisions, saturated): both ends of each range, and the fades. Each
    // changed value notifies; the mode is left to the caller.
    void SetCycleMilliseconds(uint64_t fadeInMs, uint64_t visibleMs, uint64_t fadeOutMs, uint64_t invisibleMs);

    float GetVisibility() const;
    int GetStateCode() const;
    float GetDuration() const;

    float LocalTime() const { return localTime_; }
    VisibilityCycle& Cycle() { return cycle_; }
    const VisibilityCycle& Cycle() const { return cycle_; }
    const Schedule& Windows() const { return schedule_; }

    MediaParamT<int> mode;      // 0 always, 1 cycle, 2 schedule
    MediaParamT<int> coupling;  // 0 none, 1 effects multiply alpha, 2 clock at visibility rate
    DurationRange invisibleRange;
    DurationRange visibleRange;
    TimeParam fadeIn;
    TimeParam fadeOut;
    TimeParam period;  // not stored; older slides set it

private:
    // The window current at the local time, or null (also when there is no local time).
    const ScheduleWindow* WindowAtLocalTime() const;

    Schedule schedule_;
    float localTime_ = 0;
    bool hasLocalTime_ = true;
    VisibilityCycle cycle_;
};
