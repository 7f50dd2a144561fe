// Geometric settings shared by scene objects: a direction, a direction with a random
// spread, a pixel rectangle and a four-corner quad. Angles in degrees, positions in
// picture pixels (y downward). Each is a by-value member of its owner; copies copy the
// values (never observers) and recompute what is derived from them.
//
// Index: [direction] [sector] [rectangle] [quad]
#pragma once

#include "params/MediaParam.h"
#include "stream/Archive.h"

#include <d3dx9math.h>

// [direction] ----------------------------------------------------------------
// An angle (the parameter's value) with its two axes: (1, 0, 0, 0) and (0, 1, 0, 0)
// rotated about z by the angle, that is (cos a, sin a, 0, 0) and (-sin a, cos a, 0, 0).
// The axes are computed when the object is built, copied or assigned, never on a
// later change of the angle (owners that read the angle directly rely on copies to
// bring the axes up to date). The owner stores the angle as uint32.
class MediaDirection : public MediaParamT<unsigned int> {
public:
    explicit MediaDirection(unsigned int angle = 0);
    MediaDirection(const MediaDirection& other);
    MediaDirection& operator=(const MediaDirection& other);

    // Recomputes both axes from the current angle.
    void UpdateVectors();

    const D3DXVECTOR4& XAxis() const { return xAxis_; }
    const D3DXVECTOR4& YAxis() const { return yAxis_; }

private:
    D3DXVECTOR4 xAxis_;
    D3DXVECTOR4 yAxis_;
};

// [sector] -------------------------------------------------------------------
// A direction (the parameter's value, degrees) with a spread on either side. The owner
// stores both values.
class MediaSector : public MediaParamT<unsigned int> {
public:
    MediaSector() = default;

    // A unit vector (cos a, -sin a, 0) for a = direction + uniform(-spread, spread):
    // the angle grows clockwise on a screen whose y points down. Draws 1, also for
    // spread 0.
    D3DXVECTOR3 RandomDirection() const;

    MediaParamT<unsigned int> spread;
};

// [rectangle] ----------------------------------------------------------------
// Inclusive pixel edges and two integers whose meaning belongs to the owner (several
// keep a centre point there). Stored as six int32: left, right, top, bottom, extra 1,
// extra 2; read directly into the values (no control is called).
class MediaRectangle : public MediaParam {
public:
    MediaRectangle() = default;

    void Write(DS_IOF_Virtual& archive) const;
    // Answers whether all six values were read; values read before a cut are kept.
    bool Read(DS_IOF_Virtual& archive);

    MediaParamT<int> left, right, top, bottom;
    MediaParamTB<int> extra1, extra2;
};

// [quad] ---------------------------------------------------------------------
// Four corners in pixels; by SetCentred's convention corner 0 is top-left, 1
// bottom-left, 2 top-right, 3 bottom-right. Stored as twelve floats (corner 0 x, y, z,
// corner 1 ...), read directly; a corner with a cut or non-finite component keeps its
// value.
class MediaQuad : public MediaParam {
public:
    MediaQuad() = default;

    // Corners around `centre` (stored directly, no notification).
    void SetCentred(const D3DXVECTOR3& centre, float width, float height);
    // A point between corner 0 (minimum) and corner 3 (maximum), z = 0. Draws 2: the
    // first for y, the second for x.
    D3DXVECTOR3 RandomPoint() const;

    void Write(DS_IOF_Virtual& archive) const;
    // Answers whether all four corners were read.
    bool Read(DS_IOF_Virtual& archive);

    MediaParamTB<D3DXVECTOR3> corners[4];
};
