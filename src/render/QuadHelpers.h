// Four-vertex quads of every vertex kind: stream set-up per vertex record, the quad
// builders that attach a fresh 4-vertex buffer to a mesh, the rewrites and alpha
// setters, the coloured-quad draw, and the effect-grid filler.
//
// Every call that touches the device takes it as its first argument. Buffers are
// managed and write-only (they survive a device reset). A rewrite locks, writes and
// unlocks, and writes nothing when the mesh has no buffer, the lock yields no data or
// the buffer is too small for four records of the kind. The builders are a choke point
// for finiteness: a quad with a non-finite coordinate is reported (AllFinite) and
// written as a degenerate quad at the origin, which draws nothing.
//
// Index: [records] [streams] [PT quads] [RC quads] [PC quads] [RCT quads] [PCT quads]
//        [program quads] [grid]
#pragma once

#include "common/ComHolder.h"
#include "render/Mesh.h"
#include "render/ScreenQuad.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>

// [records] -----------------------------------------------------------------
// A quad mesh with a texture: view borders and the picture (DX_V::PT vertices), the
// loading splash and other pre-transformed quads (DX_V::RCT vertices). The texture is
// a counted reference released before the mesh part.
class TexturedQuad : public SimpleMesh {
public:
    ComHolder<IDirect3DTexture9> texture;
    unsigned char flag = 0;
};

// The vertex part of a mesh record.
struct VertexBufferRecord {
    ComHolder<IDirect3DVertexBuffer9> buffer;
    void* locked = nullptr;
    uint32_t vertexCount = 0;
};

// [streams] -----------------------------------------------------------------
// No vertex shader, the record's FVF, the mesh's vertex buffer on stream 0 with the
// record's stride.
void SetStreamPT(IDirect3DDevice9* device, const SimpleMesh& mesh);
void SetStreamPCT(IDirect3DDevice9* device, const SimpleMesh& mesh);
void SetStreamPNT(IDirect3DDevice9* device, const SimpleMesh& mesh);
void SetStreamRC(IDirect3DDevice9* device, const SimpleMesh& mesh);
void SetStreamRCT(IDirect3DDevice9* device, const SimpleMesh& mesh);

// [PT quads] ----------------------------------------------------------------
// Releases the record's buffer, then makes a zero-filled buffer of `count` DX_V::PT
// vertices; the count is stored only when the buffer exists (0 otherwise, and above
// 65,536 vertices nothing is made).
void CreateQuadVertexBuffer(IDirect3DDevice9* device, uint32_t count, VertexBufferRecord& record);

// A fresh 4-vertex DX_V::PT buffer on the mesh (the old one released): vertex count 4,
// triangle strip, 2 primitives; without a buffer the counts are 0.
void AttachQuadBufferPT(IDirect3DDevice9* device, SimpleMesh& mesh);

// Rewrites x, y, z of the four vertices from `xyz` (12 floats); texture coordinates kept.
void WriteQuadPositions(SimpleMesh& mesh, const float xyz[12]);

// AttachQuadBufferPT, then all four vertices (positions and texture coordinates) from
// `vertices`; a record that is not finite leaves the buffer zero-filled (reported).
void BuildQuadPT(IDirect3DDevice9* device, SimpleMesh& mesh, const DX_V::PT vertices[4]);

// [RC quads] ----------------------------------------------------------------
// A new DX_V::RC quad: corners (x, y) of `quad`, z 0, rhw := the quad's z, `colour` on all four.
void CreateQuadRC(IDirect3DDevice9* device, SimpleMesh& mesh, D3DCOLOR colour, const ScreenQuad& quad);
// Rewrites the corners; colours kept.
void SetQuadRCRect(SimpleMesh& mesh, const ScreenQuad& quad);
// Alpha byte of each corner := trunc(clamp(value, 0, 1) x 255), NaN giving 0; RGB kept.
// a bottom-left, b bottom-right, c top-left, d top-right.
void SetQuadRCAlpha(SimpleMesh& mesh, float a, float b, float c, float d);

// [PC quads] ----------------------------------------------------------------
// A new DX_V::PC quad: corners (x, y, 0), `colour` on all four.
void CreateQuadPC(IDirect3DDevice9* device, SimpleMesh& mesh, D3DCOLOR colour, const ScreenQuad& quad);
void SetQuadPCRect(SimpleMesh& mesh, const ScreenQuad& quad);
// RGB of all four corners := the colour's low 24 bits; alpha kept.
void SetQuadPCColour(SimpleMesh& mesh, D3DCOLOR colour);
void SetQuadPCAlpha(SimpleMesh& mesh, float a, float b, float c, float d);
// Alpha blending on, colour and alpha from the vertex colour (every fixed-function state
// it relies on set here), the DX_V::PC stream, one draw; stage 0 arguments back to
// TEXTURE. Draws nothing without a buffer or primitives.
void DrawColourQuadPC(IDirect3DDevice9* device, const SimpleMesh& mesh);

// [RCT quads] ---------------------------------------------------------------
// The quad's texture := `texture` (its own reference; the old one released); a new
// DX_V::RCT buffer with the corners and texture coordinates of `quad`, colour 0xFFFFFFFF.
// The corners are written half a pixel up and left of `quad`'s, so that a quad on pixel
// edges shows its texture texel for texel.
void SetQuadRCTTexture(IDirect3DDevice9* device, TexturedQuad& mesh, IDirect3DTexture9* texture,
                       const ScreenQuad& quad);
// Rewrites corners and texture coordinates; colours kept.
void SetQuadRCTRect(SimpleMesh& mesh, const ScreenQuad& quad);
// The quad's texture drawn alone and opaque (no blending, stage 0 := the texture), the
// DX_V::RCT stream, one draw, between the caller's BeginScene and EndScene: the bare
// full-screen picture that frame benchmarks measure against. States are left so.
void DrawOpaqueQuadRCT(IDirect3DDevice9* device, const TexturedQuad& mesh);
// Alpha byte of all four corners := trunc(clamp(a, 0, 1) x 255), NaN giving 0.
void SetQuadRCTAlpha(SimpleMesh& mesh, float a);

// [PCT quads] ---------------------------------------------------------------
// The finiteness choke point of coloured, textured quads (sprites, glyphs, particles),
// written in memory before they reach a buffer: x, y, z of the four records := the four
// corners in order; colours and texture coordinates kept. A non-finite corner is
// reported (AllFinite) and all four positions go to the origin, a quad that draws nothing.
void WriteQuadCornersPCT(DX_V::PCT quad[4], const D3DXVECTOR3 corners[4]);
// The same choke point for their texture coordinates: (u, v) of the four records :=
// uv[0..3] in order; positions and colours kept. A non-finite coordinate is reported
// (AllFinite) and the quad folds away: all eight coordinates 0 and all four positions
// at the origin. Write the corners first, so that a fold is not undone.
void WriteQuadUVPCT(DX_V::PCT quad[4], const float uv[4][2]);

// [program quads] -------------------------------------------------------------
// The loading splash: the program's "DDS" resource 5 (one level) as the texture, the old
// one released; a new DX_V::RCT buffer with a square of side s = 2/3 of the back-buffer
// height centred on the back buffer (z 0, rhw 1), colour 0xFFFFFFFF, standard texture
// coordinates. A missing picture leaves the texture null (the quad draws untextured).
void CreateSplashQuad(IDirect3DDevice9* device, TexturedQuad& splash);

// An untextured DX_V::RCT quad: the texture is released and the program's "DDS"
// resource 0 asked for, which no program carries (resource id 0 names nothing), so it
// stays null; then as SetQuadRCTTexture.
void SetQuadRCTResource(IDirect3DDevice9* device, TexturedQuad& mesh, const ScreenQuad& quad);

// The largest level CreateSquareTexture makes: 128 << 5 = 4096 texels a side. Stored
// levels above it are clamped, negative ones count as 0.
inline constexpr int32_t kMaxSquareTextureLevel = 5;

// owner := a managed copy of `source` resampled to (128 << level) texels square, in the
// source's format, with a full mipmap chain of which level 0 is filled (the old owner
// texture released). Null without a source or when the copy fails.
void CreateSquareTexture(IDirect3DDevice9* device, int32_t level, IDirect3DTexture9* source,
                         ComHolder<IDirect3DTexture9>& owner);

// [grid] --------------------------------------------------------------------
// Fills the (columns + 1) x (rows + 1) DX_V::PT vertices of an effect grid by bilinear
// interpolation between corners P0 (bottom-left), P1 (top-left), P2 (bottom-right) and
// P3 (top-right): vertex[i + (columns + 1) j] = left + (i / columns)(right - left) with
// left = P0 + (j / rows)(P2 - P0), right = P1 + (j / rows)(P3 - P1). A count of 0
// divides as 1. Writes nothing when the grid's buffer holds fewer vertices.
void BuildGridMesh(const DX_V::PT corners[4], SimpleMesh& grid, uint32_t columns, uint32_t rows);

// All five floats of `vertex` times `factor`.
void ScaleVertexPT(DX_V::PT& out, float factor, const DX_V::PT& vertex);
