// The parameter core: notification order and filtering, copies, destruction in either
// order, the bounded undo history and the stored forms of bare values.
#include "params/ParamArchive.h"
#include "support/ByteBuilder.h"

#include "ParamTestSupport.h"

#include <limits>

namespace {

using Log = std::vector<std::string>;

TEST(ParamCore, NotifiesInListOrderUndoFirstAndSkipsTheSender)
{
    Log log;
    RecordingControl a("A", &log), b("B", &log);  // outlive the parameter
    MediaParamT<int> param(1);
    param.AttachControl(&a);
    param.AttachControl(&b);
    int undoSeenByA = 0;
    // Samples the undo control's cached value at the moment A is called. It could not be 5 yet if
    // A were told first.
    a.onChange = [&] { undoSeenByA = param.Undo().Cached(); };

    param.SetValue(5, nullptr);
    EXPECT_EQ(log, (Log{"A", "B"}));
    EXPECT_EQ(undoSeenByA, 5) << "the undo control is told first";

    log.clear();
    // With A as sender the log holds B alone, marked as having been given a sender. The undo
    // control still gets the new value.
    param.SetValue(6, &a);
    EXPECT_EQ(log, (Log{"B<sender"})) << "the sender is never called back";
    EXPECT_EQ(param.Undo().Cached(), 6);
    ASSERT_EQ(param.ControlCount(), 3u);
    EXPECT_EQ(param.ControlAt(0), &param.Undo());
}

TEST(ParamCore, AnEqualValueCallsNoControl)
{
    Log log;
    RecordingControl c("C", &log);
    MediaParamT<int> i(3);
    MediaParamT<float> f(0.5f);
    MediaParamT<D3DXVECTOR3> v(D3DXVECTOR3(1, 2, 3));
    MediaParamT<ds_string> s(L"name");
    // One control joins four lists, so a single log counts the calls from all four types.
    for (MediaParam* p : std::initializer_list<MediaParam*>{&i, &f, &v, &s}) p->AttachControl(&c);

    i.SetValue(3, nullptr);
    f.SetValue(0.5f, nullptr);
    v.SetValue(D3DXVECTOR3(1, 2, 3), nullptr);
    s.SetValue(L"name", nullptr);
    EXPECT_TRUE(log.empty());

    i.SetValue(4, nullptr);
    // Just the sign differs from the stored 0.5.
    f.SetValue(-0.5f, nullptr);
    v.SetValue(D3DXVECTOR3(1, 2, 4), nullptr);  // one component differs
    // Differs from the old text in case alone, so the comparison has to be case-sensitive.
    s.SetValue(L"Name", nullptr);
    EXPECT_EQ(log, (Log{"C", "C", "C", "C"}));
    EXPECT_EQ(s.value, L"Name");
}

TEST(ParamCore, DefaultValuesAreZero)
{
    EXPECT_EQ(MediaParamT<unsigned int>().value, 0u);
    EXPECT_EQ(MediaParamT<int>().value, 0);
    EXPECT_EQ(MediaParamT<float>().value, 0.0f);
    const D3DXVECTOR3 v = MediaParamT<D3DXVECTOR3>().value;
    EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
    EXPECT_TRUE(MediaParamT<ds_string>().value.empty());
    EXPECT_EQ(MediaParamTB<POINT>().value.x, 0);
}

TEST(ParamCore, CopiesCopyTheValueNeverTheObservers)
{
    Log log;
    RecordingControl a("A", &log), b("B", &log);
    MediaParamT<int> source(7);
    source.AttachControl(&a);

    MediaParamT<int> copy(source);
    EXPECT_EQ(copy.value, 7);
    ASSERT_EQ(copy.ControlCount(), 1u) << "only its own undo control";
    EXPECT_EQ(copy.ControlAt(0), &copy.Undo());
    // The copy's undo control starts from the copied value and not from zero.
    EXPECT_EQ(copy.Undo().Cached(), 7);
    copy.SetValue(8, nullptr);
    EXPECT_TRUE(log.empty()) << "a control of the source hears nothing of the copy";
    EXPECT_EQ(source.value, 7);

    // Assignment: the value and the target's own undo control only; its list stays.
    MediaParamT<int> target(1);
    target.AttachControl(&b);
    // Although the value goes from 1 to 7, the attached control is not told. Code that depends on
    // controls hearing a change must use SetValue instead of assignment.
    target = source;
    EXPECT_EQ(target.value, 7);
    EXPECT_EQ(target.Undo().Cached(), 7);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(target.ControlCount(), 2u);
    EXPECT_EQ(target.ControlAt(1), &b);
}

TEST(ParamCore, ADyingParameterDetachesEachControlInOrder)
{
    Log log;
    RecordingControl a("A", &log), b("B", &log);
    // Declared outside the block so that it outlives the parameter and can be asked afterwards
    // what it observes.
    MediaControlT<MediaParamT<int>> bound;
    {
        MediaParamT<int> param;
        param.AttachControl(&a);
        bound.Observe(&param);
        param.AttachControl(&b);
        ASSERT_EQ(bound.Observed(), &param);
    }
    // The bound control sits between A and B but writes nothing to this log; its detaching shows
    // in the null pointer below.
    EXPECT_EQ(log, (Log{"A:detach", "B:detach"}));
    EXPECT_EQ(bound.Observed(), nullptr) << "the bound control forgot its parameter";
}

TEST(ParamCore, BoundControlsUnlinkInEitherDestructionOrder)
{
    // Control first: it leaves the list (every occurrence).
    MediaParamT<int> param;
    {
        MediaControlT<MediaParamT<int>> bound;
        bound.Observe(&param);
        // Observe has already added the control, so this is a second entry: undo plus two makes
        // three. Removing one occurrence would leave a dangling pointer in the list.
        param.AttachControl(&bound);
        ASSERT_EQ(param.ControlCount(), 3u);
    }
    EXPECT_EQ(param.ControlCount(), 1u);
    // Would call the destroyed control if an entry had stayed behind.
    param.SetValue(2, nullptr);

    // Parameter first, its storage poisoned: the control must not touch it again.
    MediaControlT<MediaParamT<int>> survivor;
    ManualObject<MediaParamT<int>> dying;
    survivor.Observe(&*dying);
    dying.Kill();
    EXPECT_EQ(survivor.Observed(), nullptr);

    // Re-observing leaves the parameter observed before.
    MediaParamT<int> first, second;
    survivor.Observe(&first);
    survivor.Observe(&second);
    EXPECT_EQ(first.ControlCount(), 1u);
    EXPECT_EQ(second.ControlCount(), 2u);
}

TEST(ParamCore, ControlsAttachedDuringANotificationAreReached)
{
    Log log;
    RecordingControl late("late", &log);
    RecordingControl adder("adder", &log);
    MediaParamT<int> param;
    adder.onChange = [&] {
        // The count is 2, undo and adder, on the first call, so the late control is added once and
        // not again on later changes.
        if (param.ControlCount() == 2) param.AttachControl(&late);
    };
    param.AttachControl(&adder);
    param.SetValue(1, nullptr);
    // The late control hears the very change during which it joined. A loop that fixed its end
    // before starting would miss it.
    EXPECT_EQ(log, (Log{"adder", "late"}));
}

TEST(UndoHistory, PushCapsAtTwentyAndDropsEntriesNewerThanTheCursor)
{
    UndoHistory<int> history;
    // The 21st push goes over the cap and drops the oldest entry, 1, leaving 21 down to 2.
    for (int i = 1; i <= 21; ++i) history.Push(i);
    ASSERT_EQ(history.Size(), 20u);
    EXPECT_EQ(history.At(0), 21);
    EXPECT_EQ(history.At(19), 2) << "the oldest entry went";

    int v = 100;
    // A step swaps the live value with the entry at the cursor and moves the cursor on. After two
    // steps the entries begin 100, 21, 19, the live value is 20 and the cursor is 2.
    history.StepBack(v);  // 100 <-> 21
    history.StepBack(v);  // 21 <-> 20
    EXPECT_EQ(v, 20);
    EXPECT_EQ(history.Cursor(), 2u);
    // Entries 100 and 21 go, 18 remain (19 down to 2), and 50 is put in front, which makes 19.
    history.Push(50);
    EXPECT_EQ(history.Size(), 19u) << "the two entries newer than the cursor were dropped";
    EXPECT_EQ(history.At(0), 50);
    EXPECT_EQ(history.At(1), 19);
}

TEST(UndoHistory, StepsAtTheEndsChangeNothing)
{
    UndoHistory<int> history;
    int v = 5;
    history.StepBack(v);
    history.StepForward(v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(history.Size(), 0u);

    history.Push(1);
    history.StepForward(v);  // cursor already on the newest entry
    EXPECT_EQ(v, 5);
    // Swaps 5 into the history and 1 out of it, which is why the later step forward can bring 5
    // back.
    history.StepBack(v);
    EXPECT_EQ(v, 1);
    history.StepBack(v);  // at the end
    EXPECT_EQ(v, 1);
    history.StepForward(v);
    EXPECT_EQ(v, 5);
}

TEST(UndoCtrl, UndoAndRedoRestoreAndTellEveryOtherControl)
{
    Log log;
    RecordingControl a("A", &log);
    MediaParamT<int> param(10);
    param.AttachControl(&a);

    // Puts 10 into the history. Undo later swaps 20 into its place, and Redo takes it from there.
    param.Undo().SaveState();
    param.SetValue(20, nullptr);
    log.clear();

    param.Undo().Undo();
    EXPECT_EQ(param.value, 10);
    EXPECT_EQ(log, (Log{"A<sender"})) << "told by the undo control, which skips itself";
    param.Undo().Redo();
    EXPECT_EQ(param.value, 20);
    param.Undo().Redo();  // nothing newer
    EXPECT_EQ(param.value, 20);
    // One call for the undo and one for the first redo; the redo with nothing newer tells nobody.
    EXPECT_EQ(log.size(), 2u);
}

// [stored values] -----------------------------------------------------------

template <class T>
void ExpectRoundTrip(const T& stored, const T& start, const ByteBuilder& expected)
{
    MediaParamT<T> source(stored);
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { WriteParam(a, source); });
    EXPECT_EQ(bytes, expected.bytes);

    Log log;
    RecordingControl c("C", &log);
    MediaParamT<T> direct(start), changed(start);
    direct.AttachControl(&c);
    StoredReader r1(bytes);
    EXPECT_TRUE(ReadParamDirect(r1.archive, direct));
    EXPECT_TRUE(SameParamValue(direct.value, stored));
    EXPECT_TRUE(log.empty()) << "read directly: no control is called";
    // After a direct read the undo control still caches the start value, so value and cache differ
    // until something updates the cache.
    EXPECT_TRUE(SameParamValue(direct.Undo().Cached(), start)) << "nor the undo control";

    changed.AttachControl(&c);
    StoredReader r2(bytes);
    EXPECT_TRUE(ReadParamChanged(r2.archive, changed));
    EXPECT_TRUE(SameParamValue(changed.value, stored));
    EXPECT_EQ(log, (Log{"C"})) << "read through the setter: controls hear of the change";
    // Reading through the setter tells the controls but creates no undo step.
    EXPECT_EQ(changed.Undo().History().Size(), 0u);
}

TEST(ParamArchive, BareValuesRoundTripByteForByte)
{
    // The top bit is set and the four bytes differ, so a mistake in sign or byte order would show.
    ExpectRoundTrip<unsigned int>(0xFEDCBA98u, 1u, ByteBuilder().U32(0xFEDCBA98u));
    ExpectRoundTrip<int>(-5, 1, ByteBuilder().I32(-5));
    // An unsigned long is stored as a 32-bit integer with the same bits, even though this value is
    // negative when read as signed.
    ExpectRoundTrip<unsigned long>(0xFF804020ul, 1ul, ByteBuilder().I32(static_cast<int32_t>(0xFF804020u)));
    ExpectRoundTrip<float>(-2.5f, 1.0f, ByteBuilder().F32(-2.5f));
    ExpectRoundTrip<D3DXVECTOR3>(D3DXVECTOR3(1, -2, 3), D3DXVECTOR3(0, 0, 0),
                                 ByteBuilder().F32(1).F32(-2).F32(3));
    ExpectRoundTrip<ds_string>(L"Wolke", L"x", ByteBuilder().Str(L"Wolke"));
}

TEST(ParamArchive, ReadsThatFailLeaveTheValueAndNotifyNobody)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Log log;
    RecordingControl c("C", &log);

    MediaParamT<float> f(0.25f);
    f.AttachControl(&c);
    // One bad float for each of the two reads below: the setter path meets NaN and the direct path
    // infinity.
    StoredReader nan(ByteBuilder().F32(kNaN).F32(kInf).bytes);
    EXPECT_FALSE(ReadParamChanged(nan.archive, f));
    EXPECT_FALSE(ReadParamDirect(nan.archive, f));
    EXPECT_EQ(f.value, 0.25f);

    MediaParamT<D3DXVECTOR3> v(D3DXVECTOR3(4, 5, 6));
    v.AttachControl(&c);
    // The first component is good and the second is not, so a reader that assigned components one
    // at a time would already have changed x.
    StoredReader partly(ByteBuilder().F32(1).F32(kNaN).F32(3).bytes);
    EXPECT_FALSE(ReadParamChanged(partly.archive, v));
    EXPECT_TRUE(v.value == D3DXVECTOR3(4, 5, 6)) << "a point with a bad component keeps the whole point";

    MediaParamT<unsigned int> u(9);
    u.AttachControl(&c);
    // Two bytes cannot fill a four-byte integer. The read fails and the value stays 9, but the two
    // bytes are used up.
    StoredReader cut(ByteBuilder().U8(1).U8(2).bytes);
    EXPECT_FALSE(ReadParamChanged(cut.archive, u));
    EXPECT_EQ(u.value, 9u);
    EXPECT_TRUE(cut.buffer.Exhausted());
    EXPECT_TRUE(log.empty());
}

}  // namespace
