/*
 * Spreads a run of quads over chunks that each own a vertex and an index buffer, so one batch can
 * outgrow what 16-bit indices reach. Resize rebuilds all chunks and carries the texture over. A
 * frame then locks the buffers, writes corners, colours and texture coordinates straight into them
 * through QuadVertices, unlocks and draws. Draw passes over chunks that are still locked, so
 * UnlockAll has to come first.
 */
#include "effects/lights/QuadBatch.h"

#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "render/QuadHelpers.h"

#include <algorithm>

QuadBatch::QuadBatch() : chunks_(1) {}

QuadBatch::~QuadBatch() { UnlockAll(); }

void QuadBatch::Resize(IDirect3DDevice9* device, uint32_t count)
{
    // The lock flags live in the chunk records, so buffers must be unlocked before clear() drops
    // those records.
    UnlockAll();
    ComHolder<IDirect3DTexture9> texture = chunks_.front().mesh.texture;
    chunks_.clear();
    // A count of 20000 gives two chunks of 16383 and 3617 quads; 16383 gives a full one and an
    // empty one. Even 0 leaves one chunk, so front() above is valid.
    chunks_.resize(count / kQuadsPerChunk + 1);
    for (size_t k = 0; k < chunks_.size(); ++k) {
        ChunkRecord& chunk = chunks_[k];
        const uint32_t first = static_cast<uint32_t>(k) * kQuadsPerChunk;
        const uint32_t quads = std::min(count - first, kQuadsPerChunk);
        BuildChunk(device, chunk.mesh, quads);
        // Without buffers the chunk counts no quads, which makes the setters, LockAll and Draw
        // skip it, while QuadCount() still reports the full count.
        chunk.quads = chunk.mesh.vertexBuffer ? quads : 0;
        chunk.mesh.texture = texture;
    }
    quadCount_ = count;
}

void QuadBatch::BuildChunk(IDirect3DDevice9* device, TexturedMesh& chunk, uint32_t quads)
{
    if (!device || quads == 0 || !IndexedMesh::CreateQuadBuffers(device, chunk, quads)) {
        chunk.vertexBuffer.Reset();
        chunk.indexBuffer.Reset();
        chunk.vertexCount = chunk.triangleCount = 0;
        return;
    }
    // The buffers come zero-filled: positions at the origin, colour 0.
    ScopedVertexLock lock(chunk.vertexBuffer.Get(), &chunk.lockedVertices);
    DX_V::PCT* v = lock.Records<DX_V::PCT>(size_t{quads} * 4);
    for (uint32_t i = 0; v && i < quads; ++i, v += 4) {
        v[0].u = 0, v[0].v = 1;
        v[1].u = 0, v[1].v = 0;
        v[2].u = 1, v[2].v = 1;
        v[3].u = 1, v[3].v = 0;
    }
}

DX_V::PCT* QuadBatch::QuadVertices(uint32_t quad) const
{
    const size_t k = quad / kQuadsPerChunk;
    if (k >= chunks_.size()) return nullptr;
    const ChunkRecord& chunk = chunks_[k];
    const uint32_t position = quad % kQuadsPerChunk;
    return chunk.vertices && position < chunk.quads ? chunk.vertices + size_t{position} * 4 : nullptr;
}

void QuadBatch::SetQuadCorners(uint32_t quad, const D3DXVECTOR3& c, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    DX_V::PCT* v = QuadVertices(quad);
    if (!v) return;
    // Centre (10, 10), a = (2, 0) and b = (0, 3) give (8, 13), (8, 7), (12, 13), (12, 7).
    const D3DXVECTOR3 corners[4] = {c - a + b, c - a - b, c + a + b, c + a - b};
    WriteQuadCornersPCT(v, corners);
}

void QuadBatch::SetQuadColour(uint32_t quad, D3DCOLOR colour)
{
    DX_V::PCT* v = QuadVertices(quad);
    if (!v) return;
    for (int i = 0; i < 4; ++i) v[i].colour = colour;
}

void QuadBatch::SetQuadUV(uint32_t quad, float uLeft, float uRight, float vTop, float vBottom)
{
    DX_V::PCT* v = QuadVertices(quad);
    if (!v) return;
    const float uv[4][2] = {{uLeft, vBottom}, {uLeft, vTop}, {uRight, vBottom}, {uRight, vTop}};
    WriteQuadUVPCT(v, uv);
}

void QuadBatch::SetTexture(IDirect3DTexture9* texture)
{
    for (ChunkRecord& chunk : chunks_) chunk.mesh.texture.Share(texture);
}

void QuadBatch::LockAll()
{
    for (ChunkRecord& chunk : chunks_) {
        // A chunk that is already locked is passed over, so a second LockAll does not nest locks
        // that UnlockAll would release only once.
        if (chunk.locked || chunk.quads == 0 || !chunk.mesh.vertexBuffer) continue;
        D3DVERTEXBUFFER_DESC desc{};
        void* data = nullptr;
        if (FAILED(chunk.mesh.vertexBuffer->GetDesc(&desc)) || FAILED(chunk.mesh.vertexBuffer->Lock(0, 0, &data, 0)))
            continue;
        // Set before the size check, so UnlockAll also releases a buffer that was locked but gets
        // no write pointer.
        chunk.locked = true;
        // A buffer smaller than its quads (never made so) is unlocked unwritten.
        if (data && uint64_t{desc.Size} >= uint64_t{chunk.quads} * 4 * sizeof(DX_V::PCT))
            chunk.vertices = static_cast<DX_V::PCT*>(data);
        chunk.mesh.lockedVertices = chunk.vertices;
    }
}

void QuadBatch::UnlockAll()
{
    for (ChunkRecord& chunk : chunks_) {
        if (!chunk.locked) continue;
        chunk.mesh.vertexBuffer->Unlock();
        chunk.locked = false;
        chunk.vertices = nullptr;
        chunk.mesh.lockedVertices = nullptr;
    }
}

void QuadBatch::Draw(IDirect3DDevice9* device) const
{
    if (!device) return;
    ApplyFixedFunctionLook(device, kModulatedSpriteLook);
    for (const ChunkRecord& chunk : chunks_) {
        const TexturedMesh& mesh = chunk.mesh;
        if (chunk.locked || chunk.quads == 0 || !mesh.vertexBuffer || !mesh.indexBuffer || !mesh.texture) continue;
        device->SetTexture(0, mesh.texture.Get());
        device->SetIndices(mesh.indexBuffer.Get());
        SetStreamPCT(device, mesh);
        // Four vertices and two triangles per quad; a full chunk has 65532 vertices, within 16-bit
        // indices.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, chunk.quads * 4, 0, chunk.quads * 2);
    }
}
