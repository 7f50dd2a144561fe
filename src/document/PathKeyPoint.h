// Paths in picture pixels: PointHandle, a shared handle to one point (path points of
// path generators and animations), and PathKeyPoint, a point with the duration of the
// leg that starts at it (the picture camera's key-point motion).
//
// Stored forms:
// - key point: int32 0 (ignored on reading), float x, y, z, float duration;
// - key-point vector: int32 count, then that many key points in path order;
// - point-handle vector: int32 count, then x, y, z per point.
// Counts are bounded by the bytes that remain; a cut ends a list without appending the
// element it cut. A non-finite coordinate or duration reads as 0.
#pragma once

#include "document/RefPtr.h"
#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <d3dx9math.h>

#include <vector>

using PointParam = MediaParamT<D3DXVECTOR3>;

// Copies share the point object: a change made through one handle is seen through all.
class PointHandle {
public:
    // No point yet (Position() is null until Make or Assign gives one).
    PointHandle();

    // A new point (x, y, z) in a block of its own.
    static PointHandle Make(float x, float y, float z);

    // Shares `other`'s point (nothing when both already share it).
    void Assign(const PointHandle& other) { *this = other; }
    // Drops this handle's share; the last share destroys the point.
    void Release();

    PointParam* Position() const { return position_.Get(); }
    // The point's value; the origin when there is no point.
    D3DXVECTOR3 Value() const;
    int UseCount() const { return position_.UseCount(); }

private:
    RefPtr<PointParam> position_;
    // Carried by the stored class beside the position; it never holds an object.
    RefPtr<PointParam> reserved_;
};

struct PathKeyPoint {
    PointHandle position;
    MediaParamT<float> duration;  // seconds of the leg from this key point to the next

    // The duration as a leg may use it: the stored value when it is finite and above 0,
    // else 0, a leg that is complete at once (never a divisor). The stored value is kept.
    float LegDuration() const;

    // Reads the five stored values; the point replaces the position, the duration is
    // stored directly (no control is called).
    void Read(DS_IOF_Virtual& archive);
    void Write(DS_IOF_Virtual& archive) const;
};

using PathKeyPoints = std::vector<RefPtr<PathKeyPoint>>;

// A new key point read into `handle` (replacing what it held).
void ReadPathKeyPoint(DS_IOF_Virtual& archive, RefPtr<PathKeyPoint>& handle);
// Appends each complete key point read.
void ReadPathKeyPoints(DS_IOF_Virtual& archive, PathKeyPoints& path);
// An empty handle is written as a key point at the origin with duration 0.
void WritePathKeyPoints(DS_IOF_Virtual& archive, const PathKeyPoints& path);

// Appends a new PointHandle for each complete point read.
void ReadPointHandleVector(DS_IOF_Virtual& archive, std::vector<PointHandle>& points);
void WritePointHandleVector(DS_IOF_Virtual& archive, const std::vector<PointHandle>& points);
