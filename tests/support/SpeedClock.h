// Long-run clocks for tests: a speed clock brought to a chosen value (a week, say) in a
// few updates instead of a week of frames.
#pragma once

#include "params/ScaledParam.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Brings `speed`'s clock to `clock` within double rounding. One update advances the
// clock by at most 0.2 s times the factor, so the factor carries the distance; each
// update takes a float factor, so a few corrections follow. `t` is the object time the
// updates use (advanced by 0.2 s each); value, scale and offset are restored after, so
// the next frame (at an earlier object time) restarts the step from there and leaves
// the clock where it is.
inline void SetSpeedClock(MediaSpeedParam& speed, double& t, double clock)
{
    const float scale = speed.Scale(), offset = speed.Offset();
    t = std::max(t, speed.LastTime());
    for (int i = 0; i < 8 && speed.AccumulatedTime() != clock; ++i) {
        const double remaining = clock - speed.AccumulatedTime();
        speed.SetScale(0.0f, static_cast<float>(remaining / 0.2));
        t += 0.2;
        const double before = speed.AccumulatedTime();
        speed.Update(t);
        if (speed.AccumulatedTime() == before) break;  // the factor no longer moves it
    }
    speed.SetScale(scale, offset);
}

// What `read` gives with `speed`'s clock at `early` and at early + k periods, k the
// whole periods that pass a week: the long-run comparison of the clock tables. `redraw`
// draws a frame at an object time no later than `t`, which leaves the clock where it
// was set.
template <class Value>
struct AWeekApart {
    Value early, late;
    double periods;
};

template <class Redraw, class Read>
auto ValuesAWeekApart(MediaSpeedParam& speed, double t, double early, double period, Redraw redraw, Read read)
    -> AWeekApart<decltype(read())>
{
    const double periods = std::ceil(7 * 24 * 3600.0 / period);
    const auto at = [&](double clock) {
        SetSpeedClock(speed, t, clock);
        redraw();
        return read();
    };
    auto first = at(early);
    auto late = at(early + periods * period);
    return {std::move(first), std::move(late), periods};
}
