// SaverClock: the application's time, in seconds since the loop started, and the step
// since the previous frame. Held in double from the counter reading on, so that one
// frame's step stays exact to the microsecond after days of running (a float second
// count is 3.9 ms coarse after ten hours). Only the host reads the clock; scene code is
// handed its time.
#pragma once

#include <cstdint>

class SaverClock {
public:
    // Starts at the current reading of the performance counter, or of timeGetTime
    // (milliseconds) where there is no performance counter.
    void Start();
    // Starts at `startCount` of a counter running at `countsPerSecond` (> 0; else
    // milliseconds) that the caller reads itself and passes to AdvanceTo.
    void StartAt(int64_t countsPerSecond, int64_t startCount);

    // Reads the counter Start chose and advances to it.
    void Advance();
    // Advances to `count` of the started counter: Seconds() becomes the time since the
    // start and Step() the time since the previous advance (the start at first).
    void AdvanceTo(int64_t count);

    double Seconds() const { return seconds_; }
    double Step() const { return step_; }

private:
    int64_t CurrentCount() const;

    int64_t countsPerSecond_ = 1000;
    int64_t startCount_ = 0;
    bool usesPerformanceCounter_ = false;
    bool usesMillisecondTimer_ = false;  // timeGetTime: 32 bits that wrap
    double seconds_ = 0.0;
    double step_ = 0.0;
};
