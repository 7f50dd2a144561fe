// Rotations of the parameter helpers, computed as D3DXMatrixRotationZ/Y followed by
// D3DXVec3TransformCoord compute them (row vectors, w = 1), in float, so the params
// need no D3DX library at run time. Angles are converted with pi = 3.1415927f.
#pragma once

#include <d3dx9math.h>

#include <cmath>

inline constexpr float kPiFloat = 3.1415927f;

// degrees x pi / 180, each step in float.
inline float DegreesToRadians(float degrees)
{
    return degrees * kPiFloat / 180.0f;
}

// v x RotationZ(radians): (x cos - y sin, x sin + y cos, z).
inline D3DXVECTOR3 RotateAboutZ(const D3DXVECTOR3& v, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return D3DXVECTOR3(v.x * c + v.y * -s, v.x * s + v.y * c, v.z);
}

// v x RotationY(radians): (x cos + z sin, y, -x sin + z cos).
inline D3DXVECTOR3 RotateAboutY(const D3DXVECTOR3& v, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return D3DXVECTOR3(v.x * c + v.z * s, v.y, v.x * -s + v.z * c);
}
