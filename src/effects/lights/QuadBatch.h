// QuadBatch: one textured, coloured DX_V::PCT quad per glyph cell, rewritten every
// frame, split into chunks of at most kQuadsPerChunk quads (16-bit indices). Quad i
// lives in chunk i / kQuadsPerChunk at position i mod kQuadsPerChunk; its vertices are
// bottom-left, top-left, bottom-right, top-right, its indices 4k, 4k+1, 4k+2, 4k+2,
// 4k+1, 4k+3.
//
// Chunks are TexturedMeshes with managed, write-only buffers (they survive a device
// reset) sharing one texture by counted reference. A chunk without buffers (no quads,
// a failed creation) is never locked, written or drawn; nor is one without texture,
// which would paint vertex-colour squares.
//
// Filling a frame: LockAll, then the quad setters for quads 0 .. QuadCount() - 1, then
// UnlockAll. The setters write into the locked memory and never read it (each field
// of each vertex once per frame); they write nothing for a quad whose chunk is not
// locked. Quad corners and texture coordinates pass through WriteQuadCornersPCT and
// WriteQuadUVPCT, the finiteness choke points (corners first).
#pragma once

#include "render/Mesh.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <vector>

class QuadBatch {
public:
    static constexpr uint32_t kQuadsPerChunk = 16383;

    // One chunk, no quads.
    QuadBatch();
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // count / kQuadsPerChunk + 1 chunks (the last one may hold no quads), each rebuilt
    // (BuildChunk) with its share of the quads and the first chunk's texture.
    void Resize(IDirect3DDevice9* device, uint32_t count);
    // New buffers for n quads: indices as above, every vertex at the origin with colour
    // 0 and the texture coordinates of the whole image. No buffers for n = 0 or when
    // the device refuses.
    static void BuildChunk(IDirect3DDevice9* device, TexturedMesh& chunk, uint32_t quads);

    // Corners c - a + b, c - a - b, c + a + b, c + a - b.
    void SetQuadCorners(uint32_t quad, const D3DXVECTOR3& centre, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
    void SetQuadColour(uint32_t quad, D3DCOLOR colour);
    // (uLeft, vBottom), (uLeft, vTop), (uRight, vBottom), (uRight, vTop).
    void SetQuadUV(uint32_t quad, float uLeft, float uRight, float vTop, float vBottom);
    // Every chunk holds `texture` (its own reference).
    void SetTexture(IDirect3DTexture9* texture);

    // Locks the vertex buffer of every chunk that has buffers and quads.
    void LockAll();
    // Unlocks exactly what LockAll locked.
    void UnlockAll();

    // Stage 0 texture x vertex colour (colour and alpha), SRCALPHA / INVSRCALPHA
    // blending, stage 1 off, no culling, NULL shaders; then every drawable chunk with
    // the transforms already set. Leaves blending on.
    void Draw(IDirect3DDevice9* device) const;

    uint32_t QuadCount() const { return quadCount_; }
    size_t ChunkCount() const { return chunks_.size(); }
    const TexturedMesh& Chunk(size_t k) const { return chunks_[k].mesh; }
    uint32_t ChunkQuads(size_t k) const { return chunks_[k].quads; }

private:
    struct ChunkRecord {
        TexturedMesh mesh;
        uint32_t quads = 0;
        bool locked = false;
        DX_V::PCT* vertices = nullptr;  // while locked with data
    };
    // The four locked vertices of `quad`, or null.
    DX_V::PCT* QuadVertices(uint32_t quad) const;

    std::vector<ChunkRecord> chunks_;
    uint32_t quadCount_ = 0;
};
