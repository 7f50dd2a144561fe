/*
 * Builds, rewrites and draws four-vertex triangle strips in Direct3D 9 vertex buffers, and fills
 * textures and grids that go with them. A builder attaches a zero-filled buffer, replaces
 * non-finite input with harmless values, then locks the buffer and writes its records. Later
 * setters take the same lock path but change only some fields, so a builder has to run first. The
 * mesh does not store its vertex kind: setters, stream calls and draws must name the same DX_V
 * record the buffer was built with, or strides and offsets will not match.
 */
#include "render/QuadHelpers.h"

#include "common/FiniteCheck.h"
#include "common/NumericGuards.h"
#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "resources/DeviceHelpers.h"
#include "resources/TextureLoading.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Modulating a texture with white leaves its colours as they are, and the alpha byte of 255 means
// fully opaque until SetQuadRCTAlpha lowers it.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// FiniteQuad reads the quad as one float array starting at v[0].x, so padding or an extra field in
// DX_V::PT would make it check the wrong values.
static_assert(sizeof(ScreenQuad) == 4 * 5 * sizeof(float), "a ScreenQuad is 20 packed floats");

// The quad as given, or a degenerate one at the origin (z 1, so rhw stays 1) when any of
// its floats is not finite.
ScreenQuad FiniteQuad(const ScreenQuad& quad, const char* where)
{
    if (AllFinite(&quad.v[0].x, 20, where)) return quad;
    ScreenQuad degenerate;
    InitScreenQuad(degenerate);
    return degenerate;
}

// Twelve floats (x, y, z of four corners) as given, or the origin's when any is not
// finite (reported as `where`).
const float* FinitePositions(const float xyz[12], const char* where)
{
    // Static because the returned pointer is read after this function has returned, when
    // WritePositions copies from it.
    static constexpr float kOrigin[12] = {};
    return AllFinite(xyz, 12, where) ? xyz : kOrigin;
}

// x, y, z of four V records from twelve floats; the rest of each record kept.
template <class V>
void WritePositions(V* v, const float xyz[12])
{
    // Corner i starts at float 3 * i, so the last corner (i = 3) reads floats 9, 10 and 11.
    for (int i = 0; i < 4; ++i) {
        v[i].x = xyz[3 * i];
        v[i].y = xyz[3 * i + 1];
        v[i].z = xyz[3 * i + 2];
    }
}

// Clearing the vertex shader selects fixed-function vertex processing, which reads the layout
// given by the FVF. The stride is sizeof(V), so V has to be the kind the buffer was filled with. A
// null device is ignored.
template <class V>
void SetStream(IDirect3DDevice9* device, const SimpleMesh& mesh)
{
    if (!device) return;
    device->SetVertexShader(nullptr);
    device->SetFVF(V::kFVF);
    device->SetStreamSource(0, mesh.vertexBuffer.Get(), 0, sizeof(V));
}

// A fresh, zero-filled 4-vertex buffer of V on the mesh: triangle strip, 2 primitives.
template <class V>
void AttachQuadBuffer(IDirect3DDevice9* device, SimpleMesh& mesh)
{
    mesh.vertexBuffer = CreateZeroedVertexBuffer(device, 4, sizeof(V), V::kFVF);
    mesh.lockedVertices = nullptr;
    // Both counts follow the buffer, so after a failed creation they are 0 and DrawColourQuadPC
    // skips the mesh.
    mesh.vertexCount = mesh.vertexBuffer ? 4 : 0;
    mesh.primitiveType = D3DPT_TRIANGLESTRIP;
    mesh.primitiveCount = mesh.vertexBuffer ? 2 : 0;
}

// Locks the mesh's buffer and hands its first four V records to `write`; nothing happens
// when there is no buffer, no data or too small a buffer.
template <class V, class Write>
void RewriteQuad(SimpleMesh& mesh, Write&& write)
{
    // The lock lives until the end of this function, so `write` runs while the records are mapped.
    // It must not keep the pointer it is given.
    ScopedVertexLock lock(mesh.vertexBuffer.Get(), &mesh.lockedVertices);
    if (V* v = lock.Records<V>(4)) std::forward<Write>(write)(v);
}

// Corners of a quad per vertex kind. Pre-transformed records take z 0 and rhw := the
// quad's z; DX_V::RCT also takes the quad's texture coordinates.
template <class V>
void WriteTransformedCorners(V* v, const ScreenQuad& quad)
{
    // The quad's z travels as rhw: the z of 1 set by InitScreenQuad becomes rhw 1, which means no
    // perspective correction.
    for (int i = 0; i < 4; ++i) {
        v[i].x = quad.v[i].x;
        v[i].y = quad.v[i].y;
        v[i].z = 0.0f;
        v[i].rhw = quad.v[i].z;
    }
}

void WriteCorners(DX_V::RC* v, const ScreenQuad& quad) { WriteTransformedCorners(v, quad); }

// This kind is not pre-transformed, so the quad's z is dropped instead of becoming rhw, and no
// half-pixel shift is applied.
void WriteCorners(DX_V::PC* v, const ScreenQuad& quad)
{
    for (int i = 0; i < 4; ++i) {
        v[i].x = quad.v[i].x;
        v[i].y = quad.v[i].y;
        v[i].z = 0.0f;
    }
}

// Pixel centres lie on whole coordinates: a textured pre-transformed quad moves half a
// pixel up and left, so one laid on pixel edges samples every texel at its centre
// instead of blurring it with its neighbours.
constexpr float kTexelCentreShift = 0.5f;

// A quad from (0, 0) to (800, 600) is stored as (-0.5, -0.5) to (799.5, 599.5). Each rewrite
// starts from the caller's unshifted corners, so repeated SetQuadRCTRect calls do not add up the
// shift.
void WriteCorners(DX_V::RCT* v, const ScreenQuad& quad)
{
    WriteTransformedCorners(v, quad);
    for (int i = 0; i < 4; ++i) {
        v[i].x -= kTexelCentreShift;
        v[i].y -= kTexelCentreShift;
        v[i].u = quad.v[i].u;
        v[i].v = quad.v[i].v;
    }
}

template <class V>
void SetColours(V* v, D3DCOLOR colour)
{
    for (int i = 0; i < 4; ++i) v[i].colour = colour;
}

// A fresh V quad on the mesh: corners from `quad` (checked finite), `colour` on all four.
template <class V>
void BuildQuad(IDirect3DDevice9* device, SimpleMesh& mesh, D3DCOLOR colour, const ScreenQuad& quad,
               const char* where)
{
    // The buffer must be attached before RewriteQuad, which writes into it. If creation failed,
    // the rewrite finds no records and the mesh keeps its zero counts.
    AttachQuadBuffer<V>(device, mesh);
    const ScreenQuad q = FiniteQuad(quad, where);
    RewriteQuad<V>(mesh, [&](V* v) {
        WriteCorners(v, q);
        SetColours(v, colour);
    });
}

// Rewrites the corners of the mesh's V quad from `quad` (checked finite); colours kept.
template <class V>
void RewriteCorners(SimpleMesh& mesh, const ScreenQuad& quad, const char* where)
{
    const ScreenQuad q = FiniteQuad(quad, where);
    RewriteQuad<V>(mesh, [&](V* v) { WriteCorners(v, q); });
}

// Alpha bytes in vertex order (bottom-left, top-left, bottom-right, top-right); RGB kept.
template <class V>
void SetCornerAlphas(SimpleMesh& mesh, const float (&alphaByVertex)[4])
{
    // Alpha is the top byte: 0.5 becomes 127 (0x7F), turning 0xFF102030 into 0x7F102030. The byte
    // is widened to D3DCOLOR before the shift, since shifting a promoted int by 24 would reach its
    // sign bit for values from 128 up.
    RewriteQuad<V>(mesh, [&](V* v) {
        for (int i = 0; i < 4; ++i)
            v[i].colour = (v[i].colour & 0x00FFFFFFu) | (D3DCOLOR{UnitToByte(alphaByVertex[i])} << 24);
    });
}

// With t = 0 the result is `from`. The difference of two huge opposite values can overflow to
// infinity, which is why BuildGridMesh checks its output and not just its corners.
float Lerp(float from, float to, float t)
{
    return from + t * (to - from);
}

DX_V::PT LerpPT(const DX_V::PT& a, const DX_V::PT& b, float t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.u, b.u, t), Lerp(a.v, b.v, t)};
}

}  // namespace

// [streams] -----------------------------------------------------------------
void SetStreamPT(IDirect3DDevice9* device, const SimpleMesh& mesh) { SetStream<DX_V::PT>(device, mesh); }
void SetStreamPCT(IDirect3DDevice9* device, const SimpleMesh& mesh) { SetStream<DX_V::PCT>(device, mesh); }
void SetStreamPNT(IDirect3DDevice9* device, const SimpleMesh& mesh) { SetStream<DX_V::PNT>(device, mesh); }
void SetStreamRC(IDirect3DDevice9* device, const SimpleMesh& mesh) { SetStream<DX_V::RC>(device, mesh); }
void SetStreamRCT(IDirect3DDevice9* device, const SimpleMesh& mesh) { SetStream<DX_V::RCT>(device, mesh); }

// [PT quads] ----------------------------------------------------------------
void CreateQuadVertexBuffer(IDirect3DDevice9* device, uint32_t count, VertexBufferRecord& record)
{
    // The record is emptied before the creation, so a failure leaves it with no buffer, no lock
    // pointer and a count of 0.
    record.buffer.Reset();
    record.locked = nullptr;
    record.buffer = CreateZeroedVertexBuffer(device, count, sizeof(DX_V::PT), DX_V::PT::kFVF);
    record.vertexCount = record.buffer ? count : 0;
}

void AttachQuadBufferPT(IDirect3DDevice9* device, SimpleMesh& mesh)
{
    // This local record starts empty, so the mesh's old buffer stays attached until the move below
    // replaces it.
    VertexBufferRecord record;
    CreateQuadVertexBuffer(device, 4, record);
    mesh.vertexBuffer = std::move(record.buffer);
    mesh.lockedVertices = record.locked;
    mesh.vertexCount = record.vertexCount;
    mesh.primitiveType = D3DPT_TRIANGLESTRIP;
    // Tests the mesh's holder because record.buffer has just been moved from.
    mesh.primitiveCount = mesh.vertexBuffer ? 2 : 0;
}

void WriteQuadPositions(SimpleMesh& mesh, const float xyz[12])
{
    const float* source = FinitePositions(xyz, "WriteQuadPositions");
    RewriteQuad<DX_V::PT>(mesh, [&](DX_V::PT* v) { WritePositions(v, source); });
}

void BuildQuadPT(IDirect3DDevice9* device, SimpleMesh& mesh, const DX_V::PT vertices[4])
{
    AttachQuadBufferPT(device, mesh);
    // The check comes after the attach, so bad input still leaves a fresh buffer with counts 4 and
    // 2. Its four zero vertices coincide and cover no pixels.
    if (!AllFinite(&vertices[0].x, 4 * 5, "BuildQuadPT")) return;
    RewriteQuad<DX_V::PT>(mesh, [&](DX_V::PT* v) { std::copy(vertices, vertices + 4, v); });
}

// [RC quads] ----------------------------------------------------------------
void CreateQuadRC(IDirect3DDevice9* device, SimpleMesh& mesh, D3DCOLOR colour, const ScreenQuad& quad)
{
    BuildQuad<DX_V::RC>(device, mesh, colour, quad, "CreateQuadRC");
}

void SetQuadRCRect(SimpleMesh& mesh, const ScreenQuad& quad)
{
    RewriteCorners<DX_V::RC>(mesh, quad, "SetQuadRCRect");
}

void SetQuadRCAlpha(SimpleMesh& mesh, float a, float b, float c, float d)
{
    // The parameters go bottom-left, bottom-right, top-left, top-right, but the strip stores
    // top-left second, so b and c change places: (1, 0.5, 0, 0.25) is written as 1, 0, 0.5, 0.25.
    SetCornerAlphas<DX_V::RC>(mesh, {a, c, b, d});
}

// [PC quads] ----------------------------------------------------------------
void CreateQuadPC(IDirect3DDevice9* device, SimpleMesh& mesh, D3DCOLOR colour, const ScreenQuad& quad)
{
    BuildQuad<DX_V::PC>(device, mesh, colour, quad, "CreateQuadPC");
}

void SetQuadPCRect(SimpleMesh& mesh, const ScreenQuad& quad)
{
    RewriteCorners<DX_V::PC>(mesh, quad, "SetQuadPCRect");
}

void SetQuadPCColour(SimpleMesh& mesh, D3DCOLOR colour)
{
    // The two masks split alpha from RGB: a stored 0x80FF0000 given colour 0x1200FF00 becomes
    // 0x8000FF00, and the alpha passed in is ignored.
    RewriteQuad<DX_V::PC>(mesh, [&](DX_V::PC* v) {
        for (int i = 0; i < 4; ++i) v[i].colour = (v[i].colour & 0xFF000000u) | (colour & 0x00FFFFFFu);
    });
}

void SetQuadPCAlpha(SimpleMesh& mesh, float a, float b, float c, float d)
{
    // Swaps b and c into strip order, as SetQuadRCAlpha does.
    SetCornerAlphas<DX_V::PC>(mesh, {a, c, b, d});
}

void DrawColourQuadPC(IDirect3DDevice9* device, const SimpleMesh& mesh)
{
    // Returns before any device state is touched, so a skipped draw leaves the caller's states
    // alone.
    if (!device || !mesh.vertexBuffer || mesh.primitiveCount == 0) return;
    ApplyFixedFunctionLook(device, kVertexColourLook);
    SetStream<DX_V::PC>(device, mesh);
    device->DrawPrimitive(mesh.primitiveType, 0, mesh.primitiveCount);
    // The look above pointed both arguments at the vertex colour. Later textured draws that do not
    // set them would otherwise ignore their texture.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// [RCT quads] ---------------------------------------------------------------
void SetQuadRCTTexture(IDirect3DDevice9* device, TexturedQuad& mesh, IDirect3DTexture9* texture,
                       const ScreenQuad& quad)
{
    // The texture is replaced even if the buffer creation that follows fails.
    mesh.texture.Share(texture);
    BuildQuad<DX_V::RCT>(device, mesh, kWhite, quad, "SetQuadRCTTexture");
}

void DrawOpaqueQuadRCT(IDirect3DDevice9* device, const TexturedQuad& mesh)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // SELECTARG1 passes the texel colour through, so vertex colours have no effect. With blending
    // off, an alpha set by SetQuadRCTAlpha does not fade the picture either.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(0, mesh.texture.Get());
    SetStreamRCT(device, mesh);
    device->DrawPrimitive(mesh.primitiveType, 0, mesh.primitiveCount);
}

void SetQuadRCTRect(SimpleMesh& mesh, const ScreenQuad& quad)
{
    RewriteCorners<DX_V::RCT>(mesh, quad, "SetQuadRCTRect");
}

void SetQuadRCTAlpha(SimpleMesh& mesh, float a)
{
    SetCornerAlphas<DX_V::RCT>(mesh, {a, a, a, a});
}

// [PCT quads] ---------------------------------------------------------------
void WriteQuadCornersPCT(DX_V::PCT quad[4], const D3DXVECTOR3 corners[4])
{
    static_assert(sizeof(D3DXVECTOR3) == 3 * sizeof(float), "four corners are twelve packed floats");
    WritePositions(quad, FinitePositions(&corners[0].x, "WriteQuadCornersPCT"));
}

void WriteQuadUVPCT(DX_V::PCT quad[4], const float uv[4][2])
{
    static constexpr float kOrigin[12] = {};
    const bool finite = AllFinite(&uv[0][0], 8, "WriteQuadUVPCT");
    // Zeroing the coordinates alone would smear one corner of the texture over a visible quad, so
    // the positions collapse too. One bad value is enough to discard all eight.
    if (!finite) WritePositions(quad, kOrigin);
    for (int i = 0; i < 4; ++i) {
        quad[i].u = finite ? uv[i][0] : 0.0f;
        quad[i].v = finite ? uv[i][1] : 0.0f;
    }
}

// [program quads] -------------------------------------------------------------
namespace {

constexpr uint32_t kSplashResourceId = 5;
constexpr uint32_t kNoResourceId = 0;
constexpr uint32_t kSquareBaseSide = 128;

}  // namespace

void CreateSplashQuad(IDirect3DDevice9* device, TexturedQuad& splash)
{
    splash.texture.Reset();
    const TextureLoad picture = LoadProgramResourceTexture(device, kSplashResourceId, false);

    const D3DSURFACE_DESC backBuffer = GetBackBufferDesc(device);
    const float width = static_cast<float>(backBuffer.Width);
    const float height = static_cast<float>(backBuffer.Height);
    // The side depends on the height alone: a 1920 x 1080 back buffer gives side 720 with its
    // top-left corner at (600, 180).
    const float side = height * 2.0f / 3.0f;
    ScreenQuad quad;
    InitScreenQuad(quad);
    SetScreenQuadCorners(quad, (width - side) / 2.0f, (height - side) / 2.0f, side, side);
    // `picture` still holds its reference here; the quad takes its own before `picture` goes out
    // of scope.
    SetQuadRCTTexture(device, splash, picture.texture.Get(), quad);
}

void SetQuadRCTResource(IDirect3DDevice9* device, TexturedQuad& mesh, const ScreenQuad& quad)
{
    mesh.texture.Reset();
    const TextureLoad none = LoadProgramResourceTexture(device, kNoResourceId, false);
    SetQuadRCTTexture(device, mesh, none.texture.Get(), quad);
}

void CreateSquareTexture(IDirect3DDevice9* device, int32_t level, IDirect3DTexture9* source,
                         ComHolder<IDirect3DTexture9>& owner)
{
    // Keeps the shift count within 0 to 5: level 7 gives 4096 texels and level -2 gives 128. A
    // negative shift count would be undefined behaviour.
    const int32_t clamped = level < 0 ? 0 : (level > kMaxSquareTextureLevel ? kMaxSquareTextureLevel : level);
    const uint32_t side = kSquareBaseSide << clamped;
    owner = CreateTextureCopy(device, side, side, D3DFMT_UNKNOWN, source);
}

// [grid] --------------------------------------------------------------------
void BuildGridMesh(const DX_V::PT corners[4], SimpleMesh& grid, uint32_t columns, uint32_t rows)
{
    // Widened before adding 1, so 0xFFFFFFFF columns count as 2^32 instead of wrapping to 0 and
    // passing the size test. A 4 x 2 grid needs 5 * 3 = 15 vertices.
    const uint64_t count = (uint64_t{columns} + 1) * (uint64_t{rows} + 1);
    if (count > grid.vertexCount) return;
    ScopedVertexLock lock(grid.vertexBuffer.Get(), &grid.lockedVertices);
    DX_V::PT* out = lock.Records<DX_V::PT>(static_cast<size_t>(count));
    if (!out) return;

    // With 0 columns the inner loop runs once with i = 0, so dividing by 1 gives t = 0 and avoids
    // 0 / 0. Rows work the same way.
    const float n = static_cast<float>(columns > 0 ? columns : 1);
    const float m = static_cast<float>(rows > 0 ? rows : 1);
    // By the corner order, `left` moves along the bottom edge and `right` along the top edge as j
    // grows, while i climbs from bottom to top. In a 4 x 2 grid, j = 1 and i = 2 fill vertex 2 + 5
    // * 1 = 7, the average of the four corners.
    for (uint32_t j = 0; j <= rows; ++j) {
        const DX_V::PT left = LerpPT(corners[0], corners[2], static_cast<float>(j) / m);
        const DX_V::PT right = LerpPT(corners[1], corners[3], static_cast<float>(j) / m);
        for (uint32_t i = 0; i <= columns; ++i)
            out[i + (uint64_t{columns} + 1) * j] = LerpPT(left, right, static_cast<float>(i) / n);
    }
    // Non-finite corners (or an overflow between huge ones) leave a collapsed grid.
    if (!AllFinite(&out[0].x, static_cast<size_t>(count) * 5, "BuildGridMesh"))
        std::memset(out, 0, static_cast<size_t>(count) * sizeof(DX_V::PT));
}

// All five products are computed before the assignment, so `out` and `vertex` may be the same
// object.
void ScaleVertexPT(DX_V::PT& out, float factor, const DX_V::PT& vertex)
{
    out = {vertex.x * factor, vertex.y * factor, vertex.z * factor, vertex.u * factor, vertex.v * factor};
}
