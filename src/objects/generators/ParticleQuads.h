// The quad record every particle generator writes into its sprite batches, the
// builders that place one, its texture-coordinate helpers and the colour rule of
// particle quads.
//
// Vertex order is the sprite order: 0 bottom-left, 1 top-left, 2 bottom-right, 3
// top-right (screen y grows downward), drawn as triangles 0-1-2 and 2-1-3. Builders set
// opaque white and, except BuildSegmentQuad, the standard coordinates (0, 1), (0, 0),
// (1, 1), (1, 0); their corners go through WriteQuadCornersPCT, so a non-finite corner
// gives a quad that draws nothing. Nothing here draws a random number.
#pragma once

#include "params/MediaGeometry.h"
#include "params/ScaledParam.h"
#include "render/VertexRecords.h"

#include <d3dx9math.h>

struct ParticleQuad {
    DX_V::PCT v[4];
};

// Centre (x, y, z), width w, height h.
void BuildCentredQuad(ParticleQuad& quad, float x, float y, float z, float w, float h);
// Top-left (x, y, z), width w, height h.
void BuildCornerQuad(ParticleQuad& quad, float x, float y, float z, float w, float h);
// With r = s / 2: p - rA + rB, p - rA - rB, p + rA + rB, p + rA - rB.
void BuildRotatedQuad(ParticleQuad& quad, const D3DXVECTOR3& p, const D3DXVECTOR3& axisA, const D3DXVECTOR3& axisB,
                      float s);
// From p along d (length L), widths w0 at the start and w1 at the end: with
// n = (-d.y / 2L, d.x / 2L, 0), p + w0 n, p - w0 n, p + d + w1 n, p + d - w1 n. A length
// of 0 or not finite gives n = 0 (a quad of no width). Texture coordinates are left as
// they were.
void BuildSegmentQuad(ParticleQuad& quad, const D3DXVECTOR3& p, const D3DXVECTOR3& d, float length, float w0,
                      float w1);
// Corners 1, 0, 3, 2 of `corners` as vertices 0 to 3.
void BuildQuadFromCorners(ParticleQuad& quad, const MediaQuad& corners);

// Vertex 0 (uLeft, vBottom), 1 (uLeft, vTop), 2 (uRight, vBottom), 3 (uRight, vTop),
// through the choke point WriteQuadUVPCT (after the corners: a non-finite one folds the quad).
void SetQuadUV(ParticleQuad& quad, float uLeft, float uRight, float vTop, float vBottom);
// flipU swaps u of vertices 1 and 3 and of 0 and 2; flipV swaps v of 0 and 3 and of 1 and 2.
void FlipQuadUV(ParticleQuad& quad, bool flipU, bool flipV);
// Next's vertex 0 and previous's vertex 2 meet at their midpoint, as do next's 1 and
// previous's 3 (positions only).
void JoinSegmentQuads(ParticleQuad& next, ParticleQuad& previous);

// 0xAARRGGBB of the pair's colour 0x00BBGGRR with `alpha` (0..1): each channel >= 1
// gives 255, <= 0 gives 0, otherwise trunc(c x 255 + 0.5); NaN gives 0.
D3DCOLOR ParticleQuadColour(const ColorAlphaPair& pair, float alpha);
// The same colour on all four vertices.
void SetQuadColour(ParticleQuad& quad, D3DCOLOR colour);
