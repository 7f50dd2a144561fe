// Time lines stepped frame by frame: visibility and state over whole cycles with the
// scene's random phase lengths, schedules, couplings and the degenerate settings a
// document can hold.
#include "archive/ArchiveWriter.h"
#include "document/SceneObject.h"
#include "params/ParamTestSupport.h"
#include "params/SceneRandom.h"
#include "stream/ResourceBuffer.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// A run-time object that records the object clock it is handed.
class ClockProbe final : public DS_ABObj {
public:
    class Document final : public DS_ABObj_Constructor {
    public:
        DS_ABObj* CreateObject() override { return new ClockProbe(std::make_unique<Document>(*this)); }
    };
    using DS_ABObj::DS_ABObj;
    void Render(DS_2D_Light*) override {}
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double objectTime) override { clock = objectTime; }
    double clock = -1;
};

std::unique_ptr<ClockProbe> MakeProbe(int mode)
{
    auto document = std::make_unique<ClockProbe::Document>();
    document->TimeLine().mode.value = mode;
    return std::unique_ptr<ClockProbe>(static_cast<ClockProbe*>(document->CreateObject()));
}

struct Row {
    double t;
    float visibility;
    int state;
};

void ExpectRows(ClockProbe& probe, const std::vector<Row>& rows)
{
    const DS_TimeLineControl& timeLine = probe.Constructor().TimeLine();
    for (const Row& row : rows) {
        StepObjectTime(probe, row.t);
        EXPECT_NEAR(timeLine.GetVisibility(), row.visibility, 1e-4) << "t = " << row.t;
        EXPECT_EQ(timeLine.GetStateCode(), row.state) << "t = " << row.t;
    }
}

TEST(TimeLine, AlwaysVisibleAdvancesTheClockByTheWholeStep)
{
    auto probe = MakeProbe(0);
    probe->Restart();
    ExpectRows(*probe, {{7.5, 1, 0}, {8.0, 1, 0}});
    EXPECT_FLOAT_EQ(probe->clock, 8.0f) << "the first step after a reset adds the whole time";
}

// A slide held all night: the first step carries twelve hours, where a float is 3.9 ms
// coarse, and every 1/60 s frame after it still reaches the object whole.
TEST(TimeLine, TheObjectClockResolvesFrameStepsAfterTwelveHours)
{
    constexpr double kTwelveHours = 43200.0, kFrameStep = 1.0 / 60.0;
    auto probe = MakeProbe(0);
    probe->Restart();
    StepObjectTime(*probe, kTwelveHours);
    EXPECT_EQ(probe->clock, kTwelveHours);
    for (int frame = 1; frame <= 60; ++frame) {
        const double before = probe->clock;
        StepObjectTime(*probe, kTwelveHours + frame * kFrameStep);
        EXPECT_NEAR(probe->clock - before, kFrameStep, 1e-6) << "frame " << frame;
    }
}

TEST(TimeLine, CycleOverWholePhasesWithRandomLengths)
{
    auto probe = MakeProbe(1);
    DS_TimeLineControl& timeLine = probe->Constructor().TimeLine();
    timeLine.invisibleRange.minimum.value = 200;
    timeLine.invisibleRange.maximum.value = 400;
    timeLine.visibleRange.minimum.value = 100;
    timeLine.visibleRange.maximum.value = 300;
    probe->Restart();
    SceneRandom::Seed(1);  // draws 41, 18467, 6334 ...

    ExpectRows(*probe, {
                           {10.0, 0.0f, 2},   // the reset invisible state ends at 0: fading in at once
                           {10.25, 0.5f, 2},  // half of the 0.5 s fade
                           {10.6, 1.0f, 0},   // visible for (100 + 41 mod 201) hundredths: until 12.01
                           {12.0, 1.0f, 0},
                           {12.1, 1.0f, 3},   // fading out from 12.1
                           {12.35, 0.5f, 3},
                           {12.7, 0.0f, 1},   // invisible for (200 + 18467 mod 201) = 3.76 s: until 16.46
                           {16.4, 0.0f, 1},
                           {16.5, 0.0f, 2},
                       });
    EXPECT_EQ(SceneRandom::Next(), 6334) << "exactly one draw per random phase";
}

TEST(TimeLine, OneStateChangePerStepAndModesOutsideTheTable)
{
    auto probe = MakeProbe(1);
    probe->Restart();
    SceneRandom::Seed(1);
    // A long frame leaves the cycle behind: it catches up one state per step.
    ExpectRows(*probe, {{100.0, 0.0f, 2}, {200.0, 1.0f, 0}, {300.0, 1.0f, 3}, {400.0, 0.0f, 1}});

    auto stuck = MakeProbe(3);  // cycle visibility and state, but the cycle never advances
    stuck->Restart();
    ExpectRows(*stuck, {{5.0, 0.0f, 1}, {50.0, 0.0f, 1}});
}

TEST(TimeLine, CouplingTwoRunsTheClockAtTheVisibilityRate)
{
    auto probe = MakeProbe(1);
    DS_TimeLineControl& timeLine = probe->Constructor().TimeLine();
    timeLine.coupling.value = 2;
    timeLine.fadeIn.SetValue(200, nullptr);  // 2 s fade in
    probe->Restart();
    StepObjectTime(*probe, 10.0);  // enters the fade at 10: visibility 0, nothing added
    EXPECT_FLOAT_EQ(probe->clock, 0.0f);
    StepObjectTime(*probe, 11.0);  // visibility 0.5 over one second
    EXPECT_FLOAT_EQ(probe->clock, 0.5f);

    auto scheduled = MakeProbe(2);
    DS_TimeLineControl& schedule = scheduled->Constructor().TimeLine();
    schedule.coupling.value = 2;
    ASSERT_TRUE(schedule.AddWindow({2.0f, 4.0f, 2.0f, 4.0f}));
    scheduled->Restart();
    StepObjectTime(*scheduled, 1.0);  // outside the window
    StepObjectTime(*scheduled, 3.0);  // inside, visibility 1 over two seconds
    EXPECT_FLOAT_EQ(scheduled->clock, 2.0f);
    StepObjectTime(*scheduled, 5.0);
    EXPECT_FLOAT_EQ(scheduled->clock, 2.0f);
}

TEST(TimeLine, ScheduleWindowsRepeatWithThePeriod)
{
    auto probe = MakeProbe(2);
    DS_TimeLineControl& timeLine = probe->Constructor().TimeLine();
    ASSERT_TRUE(timeLine.AddWindow({2.0f, 4.0f, 2.5f, 3.5f}));
    ASSERT_TRUE(timeLine.AddWindow({5.0f, 9.0f, 6.0f, 8.0f}));
    ExpectRows(*probe, {{13.0, 1.0f, 0}, {12.25, 0.5f, 2}, {13.75, 0.5f, 3}, {14.75, 0.0f, 1}, {15.5, 0.5f, 2}, {17.0, 1.0f, 0}});
    StepObjectTime(*probe, 14.75);
    EXPECT_FLOAT_EQ(timeLine.GetDuration(), 4.0f) << "a window starting within 3 s already gives its length";
    StepObjectTime(*probe, 10.5);
    EXPECT_FLOAT_EQ(timeLine.GetDuration(), 0.5f + 0.5f + 1.0f) << "no window near: the cycle's duration";
}

TEST(TimeLine, DegenerateSettingsStayFinite)
{
    // A period of 0: no window is current, and no NaN local time.
    auto probe = MakeProbe(2);
    DS_TimeLineControl& timeLine = probe->Constructor().TimeLine();
    timeLine.AddWindow({0.0f, 100.0f, 0.0f, 100.0f});
    timeLine.period.SetValue(0, nullptr);
    ExpectRows(*probe, {{5.0, 0.0f, 1}});
    EXPECT_FALSE(std::isnan(timeLine.LocalTime()));

    // Zero-length fades are complete at once, and the coupled clock stays finite.
    auto cycle = MakeProbe(1);
    DS_TimeLineControl& fades = cycle->Constructor().TimeLine();
    fades.fadeIn.SetValue(0, nullptr);
    fades.fadeOut.SetValue(0, nullptr);
    fades.coupling.value = 2;
    cycle->Restart();
    SceneRandom::Seed(1);
    ExpectRows(*cycle, {{1.0, 1.0f, 2}, {1.5, 1.0f, 0}, {2.6, 0.0f, 3}});
    EXPECT_TRUE(std::isfinite(cycle->clock));

    // A window whose fade-out starts at its end.
    const ScheduleWindow sharp{0.0f, 2.0f, 0.0f, 2.0f};
    EXPECT_EQ(sharp.Envelope(2.0f), 0.0f);
    EXPECT_EQ(sharp.Envelope(1.0f), 1.0f);
}

TEST(TimeLine, RandomRangesDrawOnceWhateverTheirBounds)
{
    struct Case {
        unsigned int minimum, maximum;
        int draw;
        float seconds;
    };
    const Case cases[] = {
        {200, 400, 41, 2.41f},         // 41 mod 201
        {300, 299, 41, 3.0f},          // maximum below minimum: the minimum
        {0, 0xFFFFFFFFu, 41, 0.41f},   // the span wraps to 0 in 32 bits
        {5, 0x80000010u, 41, 0.46f},   // a span beyond the int32 range
        {0, 40000, 32767, 327.67f},    // spans above 32768 reach minimum + 327.67 s at most
    };
    for (const Case& c : cases) {
        DurationRange range;
        range.minimum.value = c.minimum;
        range.maximum.value = c.maximum;
        SeedForNextDraw(c.draw);
        EXPECT_NEAR(range.GetSeconds(), c.seconds, 1e-4) << c.minimum << ".." << c.maximum;
        SeedForNextDraw(c.draw);
        SceneRandom::Next();
        const int expectedNext = SceneRandom::Next();
        SeedForNextDraw(c.draw);
        range.GetSeconds();
        EXPECT_EQ(SceneRandom::Next(), expectedNext) << "exactly one draw";
    }
    DurationRange fixed;
    fixed.random = false;
    SceneRandom::Seed(1);
    EXPECT_FLOAT_EQ(fixed.GetSeconds(), 1.0f);
    EXPECT_EQ(SceneRandom::Next(), 41) << "a fixed range draws nothing";
}

std::vector<uint8_t> WindowsDocument(const std::vector<std::array<float, 4>>& windows)
{
    ByteBuilder b;
    b.Str(L"DS_TimeLineControl").I32(1).I32(2).I32(0);
    for (int i = 0; i < 6; ++i) b.U32(50);
    b.I32(static_cast<int32_t>(windows.size()));
    for (const auto& w : windows) b.F32(w[0]).F32(w[1]).F32(w[2]).F32(w[3]);
    return b.U32(0xDEAD).bytes;  // a marker after the time line
}

TEST(TimeLine, StoredWindowsThatBreakTheOrderAreDropped)
{
    const float nan = std::nanf("");
    struct Case {
        std::vector<std::array<float, 4>> stored;
        size_t kept;
    };
    const Case cases[] = {
        {{{0, 4, 1, 3}, {4, 8, 5, 7}}, 1},        // touching: the second is dropped
        {{{0, 4, 1, 3}, {4.5f, 8, 5, 7}}, 2},     // apart: both kept
        {{{5, 1, 2, 3}, {6, 8, 7, 7}}, 1},        // reversed window dropped
        {{{nan, 4, 1, 3}, {6, 8, 7, 7}}, 1},      // non-finite window dropped, the next still read
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = WindowsDocument(c.stored);
        ResourceBuffer buffer(bytes.data(), bytes.size());
        DS_IOF_R<ResourceBuffer> archive(&buffer);
        DS_TimeLineControl timeLine;
        timeLine.ReadHeader(archive);
        timeLine.ReadFields(archive);
        EXPECT_EQ(timeLine.Windows().size(), c.kept);
        EXPECT_EQ(timeLine.mode.value, 2);
        EXPECT_FLOAT_EQ(timeLine.fadeIn.Result(), 0.5f);
        uint32_t marker = 0;
        EXPECT_TRUE(archive.ReadUInt(marker));
        EXPECT_EQ(marker, 0xDEADu) << "every stored window was consumed";
    }
}

TEST(TimeLine, StoredFormRoundTripsAndCopiesAreDeep)
{
    DS_TimeLineControl source;
    source.mode.value = 2;
    source.coupling.value = 1;
    source.invisibleRange.maximum.value = 700;
    source.fadeOut.SetValue(125, nullptr);
    source.AddWindow({1, 2, 1.5f, 1.75f});
    source.AddWindow({3, 4, 3.5f, 3.75f});

    ByteSink sink;
    ArchiveWriter writer(&sink);
    source.Write(writer);
    const std::vector<uint8_t> bytes = sink.Take();
    const std::vector<uint8_t> expected = ByteBuilder()
                                              .Str(L"DS_TimeLineControl")
                                              .I32(1)
                                              .I32(2)
                                              .I32(1)
                                              .U32(100)
                                              .U32(700)
                                              .U32(100)
                                              .U32(100)
                                              .U32(50)
                                              .U32(125)
                                              .I32(2)
                                              .F32(1)
                                              .F32(2)
                                              .F32(1.5f)
                                              .F32(1.75f)
                                              .F32(3)
                                              .F32(4)
                                              .F32(3.5f)
                                              .F32(3.75f)
                                              .bytes;
    EXPECT_EQ(bytes, expected);

    ResourceBuffer buffer(bytes.data(), bytes.size());
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    DS_TimeLineControl read;
    read.ReadHeader(archive);
    read.ReadFields(archive);
    ByteSink again;
    ArchiveWriter rewriter(&again);
    read.Write(rewriter);
    EXPECT_EQ(again.Bytes(), bytes);

    DS_TimeLineControl copy(source);
    copy.AddWindow({10, 11, 10, 11});
    copy.fadeOut.SetValue(10, nullptr);
    EXPECT_EQ(source.Windows().size(), 2u);
    EXPECT_FLOAT_EQ(source.fadeOut.Result(), 1.25f);
    EXPECT_FLOAT_EQ(copy.fadeOut.Result(), 0.1f);
}

}  // namespace
