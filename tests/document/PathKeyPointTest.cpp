// Path key points and point handles: sharing, stored forms, bounded counts, cut and
// non-finite input, and the leg duration a camera may divide by.
#include "params/ParamTestSupport.h"
#include "support/ByteBuilder.h"

#include "document/PathKeyPoint.h"

#include <limits>

namespace {

// Appends one key point of 20 bytes: the leading int32, three position floats and the duration. It
// returns the builder it was given, so calls can nest or chain; a count in front is the caller's
// job.
ByteBuilder& StoredKeyPoint(ByteBuilder& b, int32_t lead, float x, float y, float z, float duration)
{
    return b.I32(lead).F32(x).F32(y).F32(z).F32(duration);
}

TEST(PointHandle, CopiesShareOnePoint)
{
    const PointHandle empty;
    EXPECT_EQ(empty.Position(), nullptr);
    EXPECT_EQ(empty.UseCount(), 1) << "a block without an object";

    PointHandle a = PointHandle::Make(1.0f, 2.0f, 3.0f);
    PointHandle b = a;
    PointHandle c;
    c.Assign(b);
    EXPECT_EQ(a.UseCount(), 3);
    // The write goes through b alone, so the new values seen through a and c show that all three
    // refer to one point and hold no copies.
    b.Position()->SetValue(D3DXVECTOR3(7.0f, 8.0f, 9.0f), nullptr);
    EXPECT_FLOAT_EQ(a.Value().x, 7.0f);
    EXPECT_FLOAT_EQ(c.Value().z, 9.0f);
    c.Assign(c);
    EXPECT_EQ(a.UseCount(), 3) << "assigning a handle to itself changes nothing";
    c.Release();
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_EQ(c.Position(), nullptr);
    EXPECT_FLOAT_EQ(c.Value().y, 0.0f) << "a released handle reads as the origin";
}

TEST(PathKeyPoint, StoredFormRoundTrips)
{
    ByteBuilder stored;
    // The count of 2 is appended while the argument is evaluated, so it lands before the first key
    // point. The second call adds only its 20 bytes, which makes 4 + 2 * 20 = 44 bytes.
    StoredKeyPoint(stored.I32(2), 0, 10.0f, 20.0f, 0.0f, 1.5f);
    StoredKeyPoint(stored, 0, -4.0f, 8.0f, 2.0f, 0.25f);
    PathKeyPoints path;
    StoredReader reader(stored.bytes);
    ReadPathKeyPoints(reader.archive, path);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_FLOAT_EQ(path[0]->position.Value().y, 20.0f);
    EXPECT_FLOAT_EQ(path[1]->duration.value, 0.25f);
    // Both stored key points lead with 0, so equal bytes also pin the leading int32 that the
    // writer puts out.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { WritePathKeyPoints(a, path); }), stored.bytes);

    // The leading int32 is ignored: any value reads the same.
    PathKeyPoints other;
    StoredReader odd(StoredKeyPoint(ByteBuilder().I32(1), -12345, 10.0f, 20.0f, 0.0f, 1.5f).bytes);
    ReadPathKeyPoints(odd.archive, other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FLOAT_EQ(other[0]->position.Value().x, 10.0f);
    EXPECT_FLOAT_EQ(other[0]->duration.value, 1.5f);
}

TEST(PathKeyPoint, CountsAndCutsAreBoundedByTheData)
{
    ByteBuilder oneAndAHalf;
    // After the count of 2 come one whole key point and 8 bytes of another: 28 bytes where two
    // need 40. The table expects 0 read, so even the whole first one is not kept.
    StoredKeyPoint(oneAndAHalf.I32(2), 0, 1.0f, 2.0f, 3.0f, 4.0f).I32(0).F32(5.0f);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t read;
    };
    const Case cases[] = {
        {"an empty path", ByteBuilder().I32(0).bytes, 0},
        {"a negative count", ByteBuilder().I32(-3).bytes, 0},
        {"a count beyond the data", StoredKeyPoint(ByteBuilder().I32(0x7FFFFFFF), 0, 1, 2, 3, 4).bytes, 0},
        {"cut in the second key point: the count passes the end", oneAndAHalf.bytes, 0},
    };
    for (const Case& c : cases) {
        PathKeyPoints path;
        StoredReader reader(c.bytes);
        ReadPathKeyPoints(reader.archive, path);
        EXPECT_EQ(path.size(), c.read) << c.what;
    }
}

TEST(PathKeyPoint, NonFiniteValuesReadAsZeroAndLegsNeverDivideByThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    PathKeyPoints path;
    // Only x, z and the duration are non-finite. The finite y must survive, which shows that each
    // value is replaced on its own and the key point is not thrown away.
    StoredReader reader(StoredKeyPoint(ByteBuilder().I32(1), 0, nan, 5.0f, inf, nan).bytes);
    ReadPathKeyPoints(reader.archive, path);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_FLOAT_EQ(path[0]->position.Value().x, 0.0f);
    EXPECT_FLOAT_EQ(path[0]->position.Value().y, 5.0f);
    EXPECT_FLOAT_EQ(path[0]->position.Value().z, 0.0f);
    EXPECT_FLOAT_EQ(path[0]->duration.value, 0.0f);

    struct Case {
        float stored, leg;
    };
    const Case cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {nan, 0.0f}, {inf, 0.0f}};
    for (const Case& c : cases) {
        PathKeyPoint keyPoint;
        // Set directly on the field, because reading from an archive would already have turned NaN
        // and infinity into 0 before LegDuration saw them.
        keyPoint.duration.value = c.stored;
        EXPECT_FLOAT_EQ(keyPoint.LegDuration(), c.leg) << c.stored;
        // NaN never equals itself, so that case is let through by the first test. For the others
        // LegDuration must not write back: a stored -1 gives a leg of 0 but stays -1.
        EXPECT_TRUE(std::isnan(c.stored) || keyPoint.duration.value == c.stored) << "the stored value is kept";
    }
}

TEST(PathKeyPoint, AKeyPointReadIntoAHeldHandleReplacesTheOldOne)
{
    std::vector<std::string> log;
    RecordingControl watcher("first", &log);
    RefPtr<PathKeyPoint> handle;
    ByteBuilder two;
    // There is no count here, since ReadPathKeyPoint reads a single key point per call and the
    // archive moves on to the next.
    StoredKeyPoint(StoredKeyPoint(two, 0, 1, 1, 1, 1), 0, 2, 2, 2, 2);
    StoredReader reader(two.bytes);
    ReadPathKeyPoint(reader.archive, handle);
    // The watcher hangs on the first key point's duration, so its detach entry in the log is the
    // sign that this key point was destroyed by the second read.
    handle->duration.AttachControl(&watcher);
    ReadPathKeyPoint(reader.archive, handle);
    EXPECT_EQ(log, (std::vector<std::string>{"first:detach"})) << "the first key point was destroyed";
    EXPECT_FLOAT_EQ(handle->position.Value().x, 2.0f);
    EXPECT_EQ(handle.UseCount(), 1);
}

TEST(PointHandle, PointVectors)
{
    ByteBuilder stored;
    // Points in a vector have neither leading int32 nor duration: a count, then 12 bytes each.
    stored.I32(2).F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f).F32(5.0f).F32(6.0f);
    std::vector<PointHandle> points;
    StoredReader reader(stored.bytes);
    ReadPointHandleVector(reader.archive, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].Value().z, 6.0f);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { WritePointHandleVector(a, points); }), stored.bytes);

    std::vector<PointHandle> cut;
    // Leaves 20 bytes after the count where two points need 24, so the complete first point is
    // refused along with the cut one.
    stored.bytes.resize(stored.bytes.size() - 4);
    StoredReader cutReader(stored.bytes);
    ReadPointHandleVector(cutReader.archive, cut);
    EXPECT_EQ(cut.size(), 0u) << "a count whose points pass the end reads nothing";
}

}  // namespace
