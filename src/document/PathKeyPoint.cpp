/*
 * Reads and writes key points and bare points as flat runs of 32-bit values, and implements the
 * point handles that carry them. Both list readers follow one pattern: the count is limited using
 * the size of an entry, each entry is read in full, and it is appended only if the data has not
 * run out, so elements already in the list stay. The writers mirror the same field order and still
 * write an entry for an empty handle, which keeps the entries in step with the count.
 */
#include "document/PathKeyPoint.h"

#include <cmath>

namespace {

// Stored bytes of one point (three floats) and one key point (int32, point, duration).
constexpr uint32_t kStoredPointSize = 3 * 4;
constexpr uint32_t kStoredKeyPointSize = 4 + kStoredPointSize + 4;

// Three floats; each one missing or non-finite is 0 (a point has no other default).
D3DXVECTOR3 ReadStoredPoint(DS_IOF_Virtual& archive)
{
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    archive.ReadFloat(point.x);
    archive.ReadFloat(point.y);
    archive.ReadFloat(point.z);
    return point;
}

void WriteStoredPoint(DS_IOF_Virtual& archive, const D3DXVECTOR3& point)
{
    archive.WriteFloat(point.x);
    archive.WriteFloat(point.y);
    archive.WriteFloat(point.z);
}

}  // namespace

PointHandle::PointHandle() : position_(nullptr), reserved_(nullptr) {}

PointHandle PointHandle::Make(float x, float y, float z)
{
    PointHandle handle;
    handle.position_ = RefPtr<PointParam>(new PointParam(D3DXVECTOR3(x, y, z)));
    return handle;
}

void PointHandle::Release()
{
    position_.Release();
    reserved_.Release();
}

D3DXVECTOR3 PointHandle::Value() const
{
    return position_ ? position_->value : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float PathKeyPoint::LegDuration() const
{
    const float stored = duration.value;
    // The finite test is needed for positive infinity, which would pass the comparison; NaN and
    // negative values such as -2.5 give 0.
    return std::isfinite(stored) && stored > 0.0f ? stored : 0.0f;
}

void PathKeyPoint::Read(DS_IOF_Virtual& archive)
{
    long ignored = 0;
    // The value is dropped, but it must be consumed to bring the archive to the x coordinate.
    archive.ReadLong(ignored);
    const D3DXVECTOR3 point = ReadStoredPoint(archive);
    // A new point object is made rather than the old one changed, so other handles that shared the
    // old point keep its value.
    position = PointHandle::Make(point.x, point.y, point.z);
    archive.ReadFloat(duration.value);
}

void PathKeyPoint::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteLong(0);
    WriteStoredPoint(archive, position.Value());
    archive.WriteFloat(duration.value);
}

void ReadPathKeyPoint(DS_IOF_Virtual& archive, RefPtr<PathKeyPoint>& handle)
{
    // The handle gets a new object before reading, so other holders of the previous key point do
    // not see it change.
    handle = RefPtr<PathKeyPoint>(new PathKeyPoint());
    handle->Read(archive);
}

void ReadPathKeyPoints(DS_IOF_Virtual& archive, PathKeyPoints& path)
{
    const int32_t count = archive.ReadCount(kStoredKeyPointSize);
    for (int32_t i = 0; i < count; ++i) {
        RefPtr<PathKeyPoint> keyPoint;
        ReadPathKeyPoint(archive, keyPoint);
        if (archive.Exhausted()) return;
        path.push_back(keyPoint);
    }
}

void WritePathKeyPoints(DS_IOF_Virtual& archive, const PathKeyPoints& path)
{
    archive.WriteInt(static_cast<int32_t>(path.size()));
    const PathKeyPoint empty;
    // A default key point stands in for an empty handle; skipping it would leave fewer entries
    // than the count just written.
    for (const RefPtr<PathKeyPoint>& keyPoint : path) (keyPoint ? *keyPoint : empty).Write(archive);
}

void ReadPointHandleVector(DS_IOF_Virtual& archive, std::vector<PointHandle>& points)
{
    const int32_t count = archive.ReadCount(kStoredPointSize);
    for (int32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 point = ReadStoredPoint(archive);
        if (archive.Exhausted()) return;
        points.push_back(PointHandle::Make(point.x, point.y, point.z));
    }
}

void WritePointHandleVector(DS_IOF_Virtual& archive, const std::vector<PointHandle>& points)
{
    archive.WriteInt(static_cast<int32_t>(points.size()));
    for (const PointHandle& point : points) WriteStoredPoint(archive, point.Value());
}
