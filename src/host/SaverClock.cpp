/*
 * Turns counter readings into seconds since the start and the step between advances. Each advance
 * measures from the fixed start count rather than summing steps, so rounding does not build up.
 */
#include "host/SaverClock.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;

}  // namespace

void SaverClock::Start()
{
    LARGE_INTEGER frequency{};
    usesPerformanceCounter_ = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    usesMillisecondTimer_ = !usesPerformanceCounter_;
    countsPerSecond_ = usesPerformanceCounter_ ? frequency.QuadPart : kMillisecondsPerSecond;
    // The flags must be set by now, since they choose which counter is read.
    startCount_ = CurrentCount();
    seconds_ = step_ = 0.0;
}

void SaverClock::StartAt(int64_t countsPerSecond, int64_t startCount)
{
    usesPerformanceCounter_ = usesMillisecondTimer_ = false;
    countsPerSecond_ = countsPerSecond > 0 ? countsPerSecond : kMillisecondsPerSecond;
    startCount_ = startCount;
    seconds_ = step_ = 0.0;
}

int64_t SaverClock::CurrentCount() const
{
    if (usesPerformanceCounter_) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    // After StartAt neither flag is set, so Advance would measure zero elapsed time.
    return usesMillisecondTimer_ ? timeGetTime() : startCount_;
}

void SaverClock::Advance() { AdvanceTo(CurrentCount()); }

void SaverClock::AdvanceTo(int64_t count)
{
    // A millisecond start of 4294967000 and a reading of 704 give -4294966296, which the cast
    // turns into 1000.
    int64_t elapsed = count - startCount_;
    // timeGetTime wraps after 49.7 days; its difference stays right modulo 2^32.
    if (usesMillisecondTimer_) elapsed = static_cast<uint32_t>(elapsed);
    const double now = static_cast<double>(elapsed) / static_cast<double>(countsPerSecond_);
    step_ = now - seconds_;
    seconds_ = now;
}
