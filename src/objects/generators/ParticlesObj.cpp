#include "objects/generators/ParticlesObj.h"

#include "objects/generators/ParticleGenerator.h"
#include "render/BufferLock.h"
#include "render/Light2D.h"
#include "render/View2D.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

const std::vector<DX_V::PCT> kNoVertices;
const std::vector<ScreenRegion> kNoRectangles;
const std::vector<IndexedMesh> kNoChunks;

ScreenRegion Bounds(const ParticleQuad& quad)
{
    float left = quad.v[0].x, right = left, top = quad.v[0].y, bottom = top;
    for (const DX_V::PCT& v : quad.v) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    return {left, top, right - left, bottom - top};
}

uint32_t ChunksFor(uint32_t quads) { return (quads + kMaxQuadsPerBuffer - 1) / kMaxQuadsPerBuffer; }

}  // namespace

DS_ParticlesObj::DS_ParticlesObj(std::unique_ptr<DS_ParticleGenerator> clone)
    : DS_ABObj(std::move(clone)), generator_(static_cast<DS_ParticleGenerator&>(Constructor()))
{
    generator_.HoldLists();
    generator_.CreateDeviceResources(this);
}

DS_ParticlesObj::~DS_ParticlesObj() = default;

void DS_ParticlesObj::Render(DS_2D_Light* context) { generator_.Render(context, this); }

void DS_ParticlesObj::Notify(int message) { generator_.Notify(message); }

bool DS_ParticlesObj::NeedsBackground() { return enabled_ && generator_.NeedsBackground(); }

bool DS_ParticlesObj::HitTest(int x, int y)
{
    return generator_.HitTest(static_cast<float>(x), static_cast<float>(y));
}

bool DS_ParticlesObj::AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion*)
{
    for (const Batch& batch : batches_) regions.insert(regions.end(), batch.rectangles.begin(), batch.rectangles.end());
    return false;
}

void DS_ParticlesObj::Update(double objectTime) { generator_.Update(objectTime, this); }

// [batches] -----------------------------------------------------------------------

DS_ParticlesObj::Batch* DS_ParticlesObj::BatchAt(int32_t b)
{
    if (b < 0 || static_cast<size_t>(b) >= batches_.size()) return nullptr;
    return &batches_[static_cast<size_t>(b)];
}

void DS_ParticlesObj::ResizeBatches(int32_t n)
{
    batches_.resize(static_cast<size_t>(std::max(n, 0)));
}

int32_t DS_ParticlesObj::BatchCount(int32_t b) const
{
    return (b >= 0 && static_cast<size_t>(b) < batches_.size()) ? batches_[static_cast<size_t>(b)].count : 0;
}

void DS_ParticlesObj::ReserveBatch(int32_t b, int32_t n)
{
    Batch* batch = BatchAt(b);
    if (!batch) return;
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(kMaxLiveElements));
    const size_t vertices = static_cast<size_t>(n) * 4;
    if (batch->vertices.size() < vertices) batch->vertices.resize(vertices, DX_V::PCT{});
    batch->rectangles.resize(static_cast<size_t>(n));
    batch->count = n;
}

bool DS_ParticlesObj::LockBatch(int32_t b)
{
    Batch* batch = BatchAt(b);
    if (!batch) return false;
    batch->open = true;
    return true;
}

void DS_ParticlesObj::UnlockBatch(int32_t b)
{
    if (Batch* batch = BatchAt(b)) batch->open = false;
}

void DS_ParticlesObj::WriteQuad(const ParticleQuad& quad, int32_t b, int32_t index)
{
    Batch* batch = BatchAt(b);
    if (!batch || !batch->open || index < 0 || index >= batch->count) return;
    const auto q = static_cast<size_t>(index);
    std::memcpy(&batch->vertices[q * 4], quad.v, sizeof(quad.v));
    batch->rectangles[q] = Bounds(quad);
    const uint32_t chunk = static_cast<uint32_t>(q / kMaxQuadsPerBuffer);
    if (batch->chunkWritten.size() <= chunk) batch->chunkWritten.resize(chunk + 1, 1);
    batch->chunkWritten[chunk] = 1;
}

void DS_ParticlesObj::WriteParticleQuad(const ColorAlphaPair& colour, const ParticleRecord& particle, int32_t b,
                                        int32_t index, float a, float b2)
{
    const float side = particle.channels[ParticleRecord::kSize] * a;
    ParticleQuad quad;
    BuildCentredQuad(quad, particle.position.x, particle.position.y, particle.position.z, side, side);
    const float alpha = particle.channels[ParticleRecord::kAlpha] * b2 * static_cast<float>(colour.AlphaByte()) / 255.0f;
    SetQuadColour(quad, ParticleQuadColour(colour, alpha));
    WriteQuad(quad, b, index);
}

void DS_ParticlesObj::WriteRotatedParticleQuad(const ColorAlphaPair& colour, const ParticleRecord& particle,
                                               int32_t index, float a, float b, float c)
{
    const float size = particle.channels[ParticleRecord::kSize];
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, particle.channels[ParticleRecord::kAngle]);
    D3DXVECTOR3 axisA(size * a, 0.0f, 0.0f), axisB(0.0f, size * b, 0.0f);
    D3DXVec3TransformCoord(&axisA, &axisA, &turn);
    D3DXVec3TransformCoord(&axisB, &axisB, &turn);
    ParticleQuad quad;
    BuildRotatedQuad(quad, particle.position, axisA, axisB, 1.0f);
    const float alpha = particle.channels[ParticleRecord::kAlpha] * c * static_cast<float>(colour.AlphaByte()) / 255.0f;
    SetQuadColour(quad, ParticleQuadColour(colour, alpha));
    WriteQuad(quad, 0, index);
}

void DS_ParticlesObj::SetBatchWorld(int32_t b, const D3DXMATRIX& matrix)
{
    Batch* batch = BatchAt(b);
    if (!batch) return;
    batch->world = matrix;
    for (IndexedMesh& chunk : batch->chunks) chunk.local = chunk.world = matrix;
}

bool DS_ParticlesObj::ChunkReady(Batch& batch, uint32_t chunk)
{
    // Every chunk but the last of the count holds a whole buffer; the last what it draws.
    const uint32_t count = static_cast<uint32_t>(batch.count);
    const uint32_t firstQuad = chunk * kMaxQuadsPerBuffer;
    const uint32_t wanted = std::min(count - firstQuad, kMaxQuadsPerBuffer);
    if (batch.chunks.size() <= chunk) batch.chunks.resize(chunk + 1);
    if (batch.chunkWritten.size() <= chunk) batch.chunkWritten.resize(chunk + 1, 1);
    IndexedMesh& mesh = batch.chunks[chunk];
    if (mesh.triangleCount < 2 * wanted) {
        // Made for the next power of two of what it draws (a whole buffer at most): a
        // count that climbs frame by frame, as a burst does, makes its buffers a few
        // times instead of at every frame.
        const uint32_t capacity = std::min(std::bit_ceil(wanted), kMaxQuadsPerBuffer);
        mesh.vertexBuffer.Reset();
        if (!IndexedMesh::CreateQuadBuffers(g_device, mesh, capacity)) {
            mesh.vertexBuffer.Reset();
            mesh.indexBuffer.Reset();
            mesh.triangleCount = 0;  // made again at the next draw
            return false;
        }
        mesh.local = mesh.world = batch.world;
        batch.chunkWritten[chunk] = 1;
    }
    if (!batch.chunkWritten[chunk]) return true;
    const size_t available = batch.vertices.size() / 4 - firstQuad;
    const size_t quads = std::min<size_t>(wanted, available);
    {
        ScopedVertexLock lock(mesh.vertexBuffer.Get(), &mesh.lockedVertices);
        if (!lock.Data()) return false;
        std::memcpy(lock.Data(), &batch.vertices[static_cast<size_t>(firstQuad) * 4], quads * 4 * sizeof(DX_V::PCT));
    }
    batch.chunkWritten[chunk] = 0;
    return true;
}

void DS_ParticlesObj::DrawBatch(DS_2D_Light& context, int32_t b, ID3DXEffect* effect, int32_t first, int32_t count)
{
    Batch* batch = BatchAt(b);
    if (!batch || batch->count <= 0 || first < 0 || first >= batch->count) return;
    const int32_t available = batch->count - first;
    const auto end = static_cast<uint32_t>(first + (count < 0 ? available : std::min(count, available)));
    for (uint32_t chunk = static_cast<uint32_t>(first) / kMaxQuadsPerBuffer; chunk < ChunksFor(end); ++chunk) {
        if (!ChunkReady(*batch, chunk)) continue;
        const uint32_t chunkFirst = chunk * kMaxQuadsPerBuffer;
        const uint32_t from = std::max(static_cast<uint32_t>(first), chunkFirst) - chunkFirst;
        const uint32_t to = std::min(end, chunkFirst + kMaxQuadsPerBuffer) - chunkFirst;
        context.DrawSpriteRange(batch->chunks[chunk], effect, from, to - from);
    }
}

const std::vector<DX_V::PCT>& DS_ParticlesObj::BatchVertices(int32_t b) const
{
    return (b >= 0 && static_cast<size_t>(b) < batches_.size()) ? batches_[static_cast<size_t>(b)].vertices : kNoVertices;
}

const std::vector<ScreenRegion>& DS_ParticlesObj::BatchRectangles(int32_t b) const
{
    return (b >= 0 && static_cast<size_t>(b) < batches_.size()) ? batches_[static_cast<size_t>(b)].rectangles
                                                                  : kNoRectangles;
}

const std::vector<IndexedMesh>& DS_ParticlesObj::BatchChunks(int32_t b) const
{
    return (b >= 0 && static_cast<size_t>(b) < batches_.size()) ? batches_[static_cast<size_t>(b)].chunks : kNoChunks;
}
