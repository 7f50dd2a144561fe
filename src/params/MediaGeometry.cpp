/*
 * Geometry settings: a direction with two axes derived from its angle, a sector that yields random
 * directions, and a rectangle and a quad that store their values in a fixed order. The random
 * helpers take their numbers from RandomUnit, so the number and order of draws are part of their
 * behaviour.
 */
#include "params/MediaGeometry.h"

#include "params/ParamArchive.h"
#include "params/Rotation.h"
#include "params/SceneRandom.h"

#include <initializer_list>

// [direction] ----------------------------------------------------------------
MediaDirection::MediaDirection(unsigned int angle) : MediaParamT<unsigned int>(angle)
{
    UpdateVectors();
}

MediaDirection::MediaDirection(const MediaDirection& other) : MediaParamT<unsigned int>(other)
{
    UpdateVectors();
}

MediaDirection& MediaDirection::operator=(const MediaDirection& other)
{
    MediaParamT<unsigned int>::operator=(other);
    UpdateVectors();
    return *this;
}

// The constructors and the assignment end here, which keeps both axes in step with the angle in
// degrees.
void MediaDirection::UpdateVectors()
{
    const float radians = DegreesToRadians(static_cast<float>(value));
    const D3DXVECTOR3 x = RotateAboutZ(D3DXVECTOR3(1.0f, 0.0f, 0.0f), radians);
    const D3DXVECTOR3 y = RotateAboutZ(D3DXVECTOR3(0.0f, 1.0f, 0.0f), radians);
    xAxis_ = D3DXVECTOR4(x.x, x.y, 0.0f, 0.0f);
    yAxis_ = D3DXVECTOR4(y.x, y.y, 0.0f, 0.0f);
}

// [sector] -------------------------------------------------------------------
D3DXVECTOR3 MediaSector::RandomDirection() const
{
    const float s = static_cast<float>(spread.value);
    // One draw picks an offset within the spread on either side of the angle. With angle 90 and
    // spread 30 the sum lies between 60 and 120, and 360 minus it turns the vector by 300 to 240
    // degrees, the opposite sense.
    float angle = LerpByDraw(-s, s, RandomUnit());
    angle = angle + static_cast<float>(value);
    const float radians = (360.0f - angle) * kPiFloat / 180.0f;
    return RotateAboutZ(D3DXVECTOR3(1.0f, 0.0f, 0.0f), radians);
}

// [rectangle] ----------------------------------------------------------------
void MediaRectangle::Write(DS_IOF_Virtual& archive) const
{
    for (const MediaParamTB<int>* p : std::initializer_list<const MediaParamTB<int>*>{&left, &right, &top, &bottom, &extra1, &extra2}) WriteParam(archive, *p);
}

bool MediaRectangle::Read(DS_IOF_Virtual& archive)
{
    bool all = true;
    // The read comes before && so that one failure does not skip the remaining values.
    for (MediaParamTB<int>* p : std::initializer_list<MediaParamTB<int>*>{&left, &right, &top, &bottom, &extra1, &extra2}) all = ReadParamDirect(archive, *p) && all;
    return all;
}

// [quad] ---------------------------------------------------------------------
void MediaQuad::SetCentred(const D3DXVECTOR3& centre, float width, float height)
{
    // Corner 0 has the low x and y, corner 3 the high ones, which RandomPoint relies on. Centre
    // (100, 50) with size 40 by 20 gives (80, 40) and (120, 60).
    const float halfW = width / 2.0f;
    const float halfH = height / 2.0f;
    corners[0].value = D3DXVECTOR3(centre.x - halfW, centre.y - halfH, centre.z);
    corners[1].value = D3DXVECTOR3(centre.x - halfW, centre.y + halfH, centre.z);
    corners[2].value = D3DXVECTOR3(centre.x + halfW, centre.y - halfH, centre.z);
    corners[3].value = D3DXVECTOR3(centre.x + halfW, centre.y + halfH, centre.z);
}

D3DXVECTOR3 MediaQuad::RandomPoint() const
{
    const D3DXVECTOR3& low = corners[0].value;
    const D3DXVECTOR3& high = corners[3].value;
    // y is drawn before x; swapping the lines would give other points for the same random
    // sequence. The corners' z is ignored.
    const float y = LerpByDraw(low.y, high.y, RandomUnit());
    const float x = LerpByDraw(low.x, high.x, RandomUnit());
    return D3DXVECTOR3(x, y, 0.0f);
}

void MediaQuad::Write(DS_IOF_Virtual& archive) const
{
    for (const MediaParamTB<D3DXVECTOR3>& corner : corners) WriteParam(archive, corner);
}

bool MediaQuad::Read(DS_IOF_Virtual& archive)
{
    bool all = true;
    for (MediaParamTB<D3DXVECTOR3>& corner : corners) all = ReadParamDirect(archive, corner) && all;
    return all;
}
