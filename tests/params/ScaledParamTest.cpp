// Scaled and counting parameters: derived results, copies, the speed clock, the
// emission counters and their draws, colours.
#include "params/ParamArchive.h"
#include "params/ScaledParam.h"
#include "support/ByteBuilder.h"

#include "ParamTestSupport.h"

#include <climits>
#include <cmath>

namespace {

using Log = std::vector<std::string>;

// The parameter recomputes its result through its own entry in the control list, so that entry
// must come before any control attached later. The list here is undo, the parameter itself, then
// the observer.
TEST(UINTSclaleTo, TheResultIsCurrentBeforeLaterControls)
{
    Log log;
    RecordingControl later("later", &log);
    UINTSclaleTo<float> speed;
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50, nullptr);
    EXPECT_FLOAT_EQ(speed.Result(), 1.0f);

    // Read from inside the notification: 100 x 0.02 gives 2, while an observer called before the
    // recomputation would still see the 1 left by 50.
    float seen = 0.0f;
    later.onChange = [&] { seen = speed.Result(); };
    speed.AttachControl(&later);
    ASSERT_EQ(speed.ControlCount(), 3u);
    EXPECT_EQ(speed.ControlAt(1), static_cast<MediaControl*>(&speed)) << "the control part is second";
    speed.SetValue(100, nullptr);
    EXPECT_FLOAT_EQ(seen, 2.0f);
}

TEST(UINTSclaleTo, CopiesRecomputeWhatADirectReadLeftStale)
{
    Log log;
    RecordingControl watcher("W", &log);
    UINTSclaleTo<float> read;
    // The value is still 0, so the result becomes 0 x 0.5 + 1 = 1; this is what goes stale below.
    read.SetScale(0.5f, 1.0f);
    read.AttachControl(&watcher);
    read.value = 10;  // stored directly: the result stays
    EXPECT_FLOAT_EQ(read.Result(), 1.0f);

    // The copy works out 10 x 0.5 + 1 = 6 from the copied value instead of taking over the stale
    // 1, and its undo starts from 10 too.
    UINTSclaleTo<float> copy(read);
    EXPECT_FLOAT_EQ(copy.Result(), 6.0f);
    EXPECT_EQ(copy.Scale(), 0.5f);
    EXPECT_EQ(copy.Undo().Cached(), 10u);
    EXPECT_EQ(copy.ControlCount(), 2u) << "undo and itself; the watcher stays with the source";

    // Assignment notifies the target's own controls (unlike a plain parameter's).
    UINTSclaleTo<float> target;
    target.AttachControl(&watcher);
    // The watcher listens to both objects, yet the log holds one entry: the direct store and the
    // copy construction were silent, and the assignment notifies once, with no sender. The
    // source's control list is not merged in, so the count stays at undo, itself and the watcher.
    target = read;
    EXPECT_FLOAT_EQ(target.Result(), 6.0f);
    EXPECT_EQ(log, (Log{"W"}));
    EXPECT_EQ(target.ControlCount(), 3u);

    MediaFloat<unsigned int> wobble;
    EXPECT_EQ(wobble.value, 0u);
    EXPECT_EQ(wobble.Result(), 0.0f);
    wobble.SetScale(3.0f, 0.0f);
    wobble.SetValue(2, nullptr);
    EXPECT_FLOAT_EQ(wobble.Result(), 6.0f);
}

// The table follows 255 - 2.55 x transparency, truncated toward zero and then cut to a byte. For
// 101 that is -2.55, then -2, which wraps to 254; rounding down would give 253.
TEST(UINTSclaleTo, ByteResultsWrapThroughTheLowEightBits)
{
    struct Case {
        unsigned int transparency;
        unsigned char alpha;
    };
    // 1e9 overflows int32 after scaling; it wraps through a 64-bit integer.
    const Case cases[] = {{0, 255},  {1, 252},   {50, 127},  {99, 2},
                          {100, 0},  {101, 254}, {150, 129}, {1000000000u, 175}};
    ColorAlphaPair pair;
    EXPECT_EQ(pair.colour.value, 0xFFFFFFul);
    for (const Case& c : cases) {
        pair.alpha.SetValue(c.transparency, nullptr);
        EXPECT_EQ(pair.AlphaByte(), c.alpha) << c.transparency << " %";
    }
    // The pair still holds the last case, 1000000000, so the copy has to wrap to the same 175.
    ColorAlphaPair copy(pair);
    EXPECT_EQ(copy.AlphaByte(), 175);

    TimeParam duration;
    duration.SetValue(150, nullptr);
    EXPECT_FLOAT_EQ(duration.Result(), 1.5f);
}

// Each advance is the elapsed time, limited to 0.2 s, times the factor 100 x 0.02 = 2.
TEST(MediaSpeedParam, StepsAreCappedAndAClockThatWentBackRestarts)
{
    MediaSpeedParam speed;
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(100, nullptr);  // factor 2
    struct Step {
        float t;
        double advance;
    };
    // Going back from 5.0 to 0.5 adds nothing but moves the reference time, so 0.6 then counts 0.1
    // s. Had the reference stayed at 5.0, the clock would stand still until the time passed it
    // again.
    const Step steps[] = {{1.0f, 0.4},  // first step capped at 0.2 s
                          {5.0f, 0.4},  // a long pause, capped again
                          {0.5f, 0.0},  // went back: restarts from 0.5
                          {0.6f, 2.0 * static_cast<double>(0.6f - 0.5f)},
                          {std::nanf(""), 0.0}};  // ignored
    double clock = 0.0;
    for (const Step& s : steps) {
        speed.Update(s.t);
        clock += s.advance;
        EXPECT_NEAR(speed.AccumulatedTime(), clock, 1e-6) << "t = " << s.t;
    }
    // The NaN step must not replace the reference time, since later differences against it would
    // be NaN as well.
    EXPECT_EQ(speed.LastTime(), 0.6f);

    MediaSpeedParam copy(speed);
    EXPECT_EQ(copy.AccumulatedTime(), speed.AccumulatedTime());
    EXPECT_FLOAT_EQ(copy.Result(), 2.0f);
}

// At 30 per second the frames have 0.3, 0.6, 0.9 and 1.2 events due. The fourth emits one and
// restarts from its own time, dropping the 0.2, so 100 frames give 25 events and not 30.
TEST(PerSecondCounter, DropsFractionsAndNeverMovesAtRateZero)
{
    PerSecondCounter counter;
    counter.SetValue(30, nullptr);
    std::vector<int> firstFour;
    int total = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        const int n = counter.Count(static_cast<float>(frame) * 0.01f);
        if (frame <= 4) firstFour.push_back(n);
        total += n;
    }
    EXPECT_EQ(firstFour, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(total, 25) << "the fraction of each period is lost";

    // At rate zero the last emission time stays at 0 even after ten seconds.
    PerSecondCounter idle;
    EXPECT_EQ(idle.Count(10.0f), 0);
    EXPECT_EQ(idle.LastEmission(), 0.0f);
}

TEST(PerSecondCounter, ExtremeRatesSaturate)
{
    PerSecondCounter flood;
    flood.SetValue(4000000000u, nullptr);
    EXPECT_EQ(flood.Count(1.0f), INT_MAX);
    EXPECT_EQ(flood.Count(-1.0f), INT_MIN) << "went far back";

    // 1e30 x 1e9 exceeds the float range, so the rate is infinite. Any positive time then
    // saturates, while zero time gives NaN, which has to be caught before the conversion to int.
    PerSecondCounter infinite;
    infinite.SetScale(1e30f, 0.0f);
    infinite.SetValue(1000000000u, nullptr);
    ASSERT_TRUE(std::isinf(infinite.Result()));
    EXPECT_EQ(infinite.Count(0.0f), 0) << "infinite rate x no time is not a number: nothing";
    EXPECT_EQ(infinite.Count(2.0f), INT_MAX);
}

// The count is one draw modulo n + 1, where n is twice the whole number of events due: 1.5 due
// truncates to 1, so n is 2.
TEST(PerSecondCounterRnd, DrawsOnceFromZeroToTwiceTheDue)
{
    struct Case {
        unsigned int rate;
        float t;
        int64_t spanPlusOne;  // n + 1
    };
    // In the last row n + 1 exceeds any draw, so the draw comes back unchanged; in 32-bit signed
    // arithmetic the divisor would wrap to -1 and the result would be 0.
    const Case cases[] = {{1, 1.5f, 3},                      // one event due: 0, 1 or 2
                          {0, 1.0f, 1},                      // none due, still one draw
                          {4000000000u, 1.0f, 4294967295LL}};  // saturated due, n + 1 in 64 bits
    for (const Case& c : cases) {
        SceneRandom::Seed(7);
        // This restores the state, so the counter itself consumes expected[0], and expected[1]
        // must follow.
        const std::vector<int> expected = SequenceFromSeed(7, 2);
        PerSecondCounterRnd counter;
        counter.SetValue(c.rate, nullptr);
        const int n = counter.Count(c.t);
        EXPECT_EQ(n, static_cast<int>(expected[0] % c.spanPlusOne)) << c.rate;
        EXPECT_EQ(SceneRandom::Next(), expected[1]) << "exactly one draw";
    }
}

// Twelve hours into a show, where a float time is 3.9 ms coarse: every clock that takes
// the object time still sees each 1/60 s frame step to within 1e-6 s.
constexpr double kTwelveHours = 43200.0;
constexpr double kFrameStep = 1.0 / 60.0;

TEST(NightLongClocks, TheSpeedClockStepsByEachFrame)
{
    MediaSpeedParam speed;
    speed.SetValue(1, nullptr);  // factor 1
    // Moves the reference time to twelve hours; the checks below compare differences, so this
    // capped first step does not matter.
    speed.Update(kTwelveHours);
    for (int frame = 1; frame <= 60; ++frame) {
        const double t = kTwelveHours + frame * kFrameStep;
        const double before = speed.AccumulatedTime();
        speed.Update(t);
        EXPECT_NEAR(speed.Step(), kFrameStep, 1e-6) << "frame " << frame;
        EXPECT_NEAR(speed.AccumulatedTime() - before, kFrameStep, 1e-6) << "frame " << frame;
        EXPECT_EQ(speed.LastTime(), t);
    }
}

TEST(NightLongClocks, TheCountersSeeEachFrame)
{
    // A million events per second count the step in microseconds.
    PerSecondCounter micro;
    micro.SetValue(1000000, nullptr);
    // Sets the starting point; the saturated count for the twelve hours is discarded. After it, a
    // frame has about 16666.7 events due, hence the tolerance of one.
    micro.Count(kTwelveHours);
    for (int frame = 1; frame <= 60; ++frame) {
        const double t = kTwelveHours + frame * kFrameStep;
        EXPECT_NEAR(micro.Count(t), kFrameStep * 1e6, 1.0) << "frame " << frame;
        EXPECT_EQ(micro.LastEmission(), t);
    }

    // 630 per second: 10.5 due per frame, so 2 x 10 and rand() mod 21. A step of
    // 15.6 or 19.5 ms would give mod 19 or mod 25.
    const std::vector<int> draws = SequenceFromSeed(1, 2);
    SceneRandom::Seed(1);
    PerSecondCounterRnd random;
    random.SetValue(630, nullptr);
    // Takes draws[0] and sets the last emission time, which leaves draws[1] for the frame under
    // test.
    random.Count(kTwelveHours);
    // With draws[1] = 18467 the result is 8; the coarser steps would give 18 (mod 19) or 17 (mod
    // 25), so a loss of time precision shows.
    EXPECT_EQ(random.Count(kTwelveHours + kFrameStep), draws[1] % 21);
    EXPECT_EQ(random.LastEmission(), kTwelveHours + kFrameStep);
}

TEST(SmartCOLORREF, StoredAsInt32)
{
    SmartCOLORREF colour;
    EXPECT_EQ(colour.value, 0xFFFFFFul);
    colour.value = 0x00204080ul;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { WriteParam(a, colour); });
    EXPECT_EQ(bytes, ByteBuilder().I32(0x00204080).bytes);
    // Starts from a value other than the stored one, so the final comparison proves that the read
    // took place.
    SmartCOLORREF read(0);
    StoredReader r(bytes);
    EXPECT_TRUE(ReadParamDirect(r.archive, read));
    EXPECT_EQ(read.value, 0x00204080ul);
}

}  // namespace
