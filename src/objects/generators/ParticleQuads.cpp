/*
 * Turns particle positions, sizes and axes into four-vertex quads and packs their colours. Most
 * builders pass through PlaceStandard, which resets colour and texture coordinates, so
 * SetQuadColour, SetQuadUV and FlipQuadUV have to come after the builder. BuildSegmentQuad resets
 * the colour but leaves the coordinates to its caller, and JoinSegmentQuads then closes the seam
 * between two neighbouring segments.
 */
#include "objects/generators/ParticleQuads.h"

#include "common/NumericGuards.h"
#include "render/QuadHelpers.h"

#include <cmath>
#include <utility>

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;

// Opaque white, the standard coordinates, then the corners.
void PlaceStandard(ParticleQuad& quad, const D3DXVECTOR3 corners[4])
{
    SetQuadColour(quad, kOpaqueWhite);
    SetQuadUV(quad, 0.0f, 1.0f, 0.0f, 1.0f);
    WriteQuadCornersPCT(quad.v, corners);
}

uint32_t ChannelByte(float c)
{
    if (c >= 1.0f) return 255;
    if (c <= 0.0f) return 0;
    // 0.5 gives 127.5 + 0.5 = 128; values just below 1 stay under 256, so the result fits its
    // byte.
    return SaturatingCast<uint32_t>(c * 255.0f + 0.5f);  // NaN passes both tests: 0
}

void Midpoint(DX_V::PCT& a, DX_V::PCT& b)
{
    const float x = (a.x + b.x) / 2.0f, y = (a.y + b.y) / 2.0f, z = (a.z + b.z) / 2.0f;
    a.x = b.x = x;
    a.y = b.y = y;
    a.z = b.z = z;
}

}  // namespace

void BuildCentredQuad(ParticleQuad& quad, float x, float y, float z, float w, float h)
{
    const D3DXVECTOR3 corners[4] = {{x - w / 2, y + h / 2, z},
                                    {x - w / 2, y - h / 2, z},
                                    {x + w / 2, y + h / 2, z},
                                    {x + w / 2, y - h / 2, z}};
    PlaceStandard(quad, corners);
}

void BuildCornerQuad(ParticleQuad& quad, float x, float y, float z, float w, float h)
{
    const D3DXVECTOR3 corners[4] = {{x, y + h, z}, {x, y, z}, {x + w, y + h, z}, {x + w, y, z}};
    PlaceStandard(quad, corners);
}

void BuildRotatedQuad(ParticleQuad& quad, const D3DXVECTOR3& p, const D3DXVECTOR3& axisA, const D3DXVECTOR3& axisB,
                      float s)
{
    const float r = s / 2;
    const D3DXVECTOR3 a = r * axisA, b = r * axisB;
    // With axes (1, 0, 0) and (0, 1, 0) this equals BuildCentredQuad with w = h = s; longer axes
    // stretch the quad.
    const D3DXVECTOR3 corners[4] = {p - a + b, p - a - b, p + a + b, p + a - b};
    PlaceStandard(quad, corners);
}

void BuildSegmentQuad(ParticleQuad& quad, const D3DXVECTOR3& p, const D3DXVECTOR3& d, float length, float w0,
                      float w1)
{
    D3DXVECTOR3 n(0.0f, 0.0f, 0.0f);
    // n is perpendicular to d in the screen plane and half a unit long, so offsets to both sides
    // add up to the full width: d = (3, 4), length 5 gives (-0.4, 0.3).
    if (length != 0.0f && std::isfinite(length)) n = D3DXVECTOR3(-d.y / (2 * length), d.x / (2 * length), 0.0f);
    const D3DXVECTOR3 corners[4] = {p + w0 * n, p - w0 * n, p + d + w1 * n, p + d - w1 * n};
    SetQuadColour(quad, kOpaqueWhite);
    WriteQuadCornersPCT(quad.v, corners);
}

void BuildQuadFromCorners(ParticleQuad& quad, const MediaQuad& from)
{
    // MediaQuad runs top-left, bottom-left, top-right, bottom-right, so each pair is swapped to
    // reach the vertex order.
    const D3DXVECTOR3 corners[4] = {from.corners[1].value, from.corners[0].value, from.corners[3].value,
                                    from.corners[2].value};
    PlaceStandard(quad, corners);
}

void SetQuadUV(ParticleQuad& quad, float uLeft, float uRight, float vTop, float vBottom)
{
    const float uv[4][2] = {{uLeft, vBottom}, {uLeft, vTop}, {uRight, vBottom}, {uRight, vTop}};
    WriteQuadUVPCT(quad.v, uv);
}

void FlipQuadUV(ParticleQuad& quad, bool flipU, bool flipV)
{
    if (flipU) {
        std::swap(quad.v[1].u, quad.v[3].u);
        std::swap(quad.v[0].u, quad.v[2].u);
    }
    if (flipV) {
        // The diagonal swap works because SetQuadUV gives both vertices of a horizontal edge the
        // same v.
        std::swap(quad.v[0].v, quad.v[3].v);
        std::swap(quad.v[1].v, quad.v[2].v);
    }
}

void JoinSegmentQuads(ParticleQuad& next, ParticleQuad& previous)
{
    // A segment ends at vertices 2 and 3 and the next starts at 0 and 1, so the arguments cannot
    // be exchanged.
    Midpoint(next.v[0], previous.v[2]);
    Midpoint(next.v[1], previous.v[3]);
}

D3DCOLOR ParticleQuadColour(const ColorAlphaPair& pair, float alpha)
{
    // Red sits in the low byte here but in bits 16 to 23 of the result: 0x000000FF with alpha 1
    // becomes 0xFFFF0000.
    const auto rgb = static_cast<uint32_t>(pair.colour.value);
    const float red = static_cast<float>(rgb & 0xFFu) / 255.0f;
    const float green = static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f;
    const float blue = static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f;
    return (ChannelByte(alpha) << 24) | (ChannelByte(red) << 16) | (ChannelByte(green) << 8) | ChannelByte(blue);
}

void SetQuadColour(ParticleQuad& quad, D3DCOLOR colour)
{
    for (DX_V::PCT& vertex : quad.v) vertex.colour = colour;
}
