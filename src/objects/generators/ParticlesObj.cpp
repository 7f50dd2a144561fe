/*
 * Holds the quads a particle generator produces, from the moment they are written until they are
 * drawn. The constructor lets the generator size the batches. In a frame, Update passes to the
 * generator, which reserves a batch, opens it, writes quads by index and closes it; Render passes
 * to it as well, and DrawBatch then sends the stored vertices to the context. Each write also
 * stores the quad's bounding rectangle, which AddScreenRegions reports. Everything shares
 * batches_, and a batch number outside that list is ignored or answered with an empty result.
 */
#include "objects/generators/ParticlesObj.h"

#include "objects/generators/ParticleGenerator.h"
#include "render/Light2D.h"
#include "render/View2D.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared empty lists that BatchVertices and BatchRectangles can return by reference for a batch
// outside the list; a local vector would leave the caller with a dangling reference.
const std::vector<DX_V::PCT> kNoVertices;
const std::vector<ScreenRegion> kNoRectangles;

ScreenRegion Bounds(const ParticleQuad& quad)
{
    // Starting from corner 0 rather than from zero keeps the origin out of the box. Corners with x
    // from 10 to 30 and y from 5 to 9 give {10, 5, 20, 4}, and a turned quad gets its enclosing
    // upright rectangle.
    float left = quad.v[0].x, right = left, top = quad.v[0].y, bottom = top;
    for (const DX_V::PCT& v : quad.v) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace

// The base must take the clone first: generator_ is bound to what Constructor() returns, because
// the clone parameter is empty after the move.
DS_ParticlesObj::DS_ParticlesObj(std::unique_ptr<DS_ParticleGenerator> clone)
    : DS_ABObj(std::move(clone)), generator_(static_cast<DS_ParticleGenerator&>(Constructor()))
{
    generator_.HoldLists();
    // The generator calls back into this object, for example ResizeBatches, so this has to run in
    // the body, once batches_ has been constructed.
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
    // The pointer returned stays usable only until the next ResizeBatches, which may move the
    // batches in memory.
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
    // Vertices never shrink, while the count does: going from 10 quads to 3 keeps 40 vertices but
    // a count of 3. Old quads past the count are neither drawn nor reported, and a reserved quad
    // that is not rewritten keeps its earlier vertices.
    if (batch->vertices.size() < vertices) batch->vertices.resize(vertices, DX_V::PCT{});
    batch->rectangles.resize(static_cast<size_t>(n));
    batch->count = n;
}

bool DS_ParticlesObj::LockBatch(int32_t b)
{
    Batch* batch = BatchAt(b);
    if (!batch) return false;
    // Open is a plain flag, not a counter, so one UnlockBatch closes the batch however often it
    // was locked.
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
    // The index test is enough to keep both writes in bounds: ReserveBatch leaves at least count x
    // 4 vertices and exactly count rectangles.
    if (!batch || !batch->open || index < 0 || index >= batch->count) return;
    const auto q = static_cast<size_t>(index);
    std::memcpy(&batch->vertices[q * 4], quad.v, sizeof(quad.v));
    batch->rectangles[q] = Bounds(quad);
}

void DS_ParticlesObj::WriteParticleQuad(const ColorAlphaPair& colour, const ParticleRecord& particle, int32_t b,
                                        int32_t index, float a, float b2)
{
    const float side = particle.channels[ParticleRecord::kSize] * a;
    ParticleQuad quad;
    BuildCentredQuad(quad, particle.position.x, particle.position.y, particle.position.z, side, side);
    // The factors multiply: particle alpha 0.5, b2 of 1 and an alpha byte of 51 give 0.5 x 51 /
    // 255 = 0.1.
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
    // The axes are turned about the origin and the position is added only when the quad is built,
    // so the angle spins the particle in place instead of moving it round the picture.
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
}

void DS_ParticlesObj::DrawBatch(DS_2D_Light& context, int32_t b, ID3DXEffect* effect, int32_t first, int32_t count)
{
    Batch* batch = BatchAt(b);
    if (!batch || batch->count <= 0 || first < 0 || first >= batch->count) return;
    const int32_t available = batch->count - first;
    const size_t inMemory = batch->vertices.size() / 4;
    // With a batch count of 10 and first 4, a count of -1 ends at 10, a count of 3 at 7 and a
    // count of 50 at 10. Clamping to what is available also keeps the sum from overflowing.
    const size_t end = std::min<size_t>(first + (count < 0 ? available : std::min(count, available)), inMemory);
    for (size_t from = static_cast<size_t>(first); from < end; from += kMaxQuadsPerBuffer) {
        // The last pass takes whatever remains, so a range that is no multiple of
        // kMaxQuadsPerBuffer is still drawn whole and in order.
        const auto quads = static_cast<uint32_t>(std::min<size_t>(end - from, kMaxQuadsPerBuffer));
        context.DrawSpriteRange(&batch->vertices[from * 4], quads, batch->world, effect);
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
