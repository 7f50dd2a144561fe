// DS_ParticlesObj: the run-time object of every particle generator. It owns the
// generator clone and the sprite batches the generator writes its quads into, and hands
// the slide's per-frame calls to the generator's family operations.
//
// Batches. A batch keeps its quads in memory (the written vertices, and per quad the
// screen rectangle of its last write); memory only grows, the count follows each
// reserve. DrawBatch hands the range to the context's DrawSpriteRange straight from
// that memory, at most kMaxQuadsPerBuffer quads a draw (16-bit indices reach no
// further), with the batch's world matrix. No device buffer is kept: quads rewritten
// every frame would otherwise lock a buffer the device may still be drawing from, and
// nothing here needs a reset step.
//
// A steady frame allocates nothing here: the memory is reused.
#pragma once

#include "common/NumericGuards.h"
#include "document/SceneObject.h"
#include "objects/generators/ParticleQuads.h"
#include "objects/generators/ParticleRecord.h"
#include "render/Mesh.h"

#include <d3dx9effect.h>

#include <cstdint>
#include <memory>
#include <vector>

class DS_ParticleGenerator;

class DS_ParticlesObj final : public DS_ABObj {
public:
    // Takes the clone (never null) and calls its CreateDeviceResources with this object
    // at once, so it sizes its batches and loads its images before the first frame.
    explicit DS_ParticlesObj(std::unique_ptr<DS_ParticleGenerator> clone);
    ~DS_ParticlesObj() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int message) override;
    void RecomputeLayout() override {}
    // False when disabled, else the generator's answer.
    bool NeedsBackground() override;
    bool HitTest(int x, int y) override;
    // Every rectangle of every batch, batch by batch in index order; answers false.
    bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView) override;
    void Update(double objectTime) override;

    DS_ParticleGenerator& Generator() const { return generator_; }

    // [batches]
    // The batch list becomes n batches long (new batches are empty; n < 0 counts as 0).
    void ResizeBatches(int32_t n);
    int32_t BatchListSize() const { return static_cast<int32_t>(batches_.size()); }
    // The quad count of the batch's last reserve (0 for a batch outside the list).
    int32_t BatchCount(int32_t b) const;
    // n quads (n < 0 as 0, above kMaxLiveElements as that): count and rectangles take
    // n, memory grows to hold them. Nothing for a batch outside the list.
    void ReserveBatch(int32_t b, int32_t n);
    // Opens the batch for writing: false (nothing written) for a batch outside the list.
    bool LockBatch(int32_t b);
    void UnlockBatch(int32_t b);
    // Opens batches a and b and runs `write` only when both opened (half a pair would
    // show cores without halos), then closes whichever opened.
    template <class Write>
    void WriteBatchPair(int32_t a, int32_t b, Write write)
    {
        const bool first = LockBatch(a), second = LockBatch(b);
        if (first && second) write();
        if (first) UnlockBatch(a);
        if (second) UnlockBatch(b);
    }
    // Quad `index` of an open batch and its rectangle; ignored for a batch outside the
    // list or not open, or an index outside the count.
    void WriteQuad(const ParticleQuad& quad, int32_t b, int32_t index);
    // A centred quad of side size x a on the particle, coloured by the pair with alpha
    // (particle alpha x b) x alpha byte / 255.
    void WriteParticleQuad(const ColorAlphaPair& colour, const ParticleRecord& particle, int32_t b, int32_t index,
                           float a, float b2);
    // A quad turned by the particle's angle, axes (size x a, 0, 0) and (0, size x b, 0),
    // alpha (particle alpha x c) x alpha byte / 255; into batch 0.
    void WriteRotatedParticleQuad(const ColorAlphaPair& colour, const ParticleRecord& particle, int32_t index,
                                  float a, float b, float c);
    // The world matrix the batch is drawn with.
    void SetBatchWorld(int32_t b, const D3DXMATRIX& matrix);
    // Quads first .. first + count - 1 (count < 0: to the batch count; clamped to it)
    // through the context, with `effect` or the fixed-function sprite draw.
    void DrawBatch(DS_2D_Light& context, int32_t b, ID3DXEffect* effect, int32_t first = 0, int32_t count = -1);

    // What a batch holds, for tests: its written vertices and rectangles.
    const std::vector<DX_V::PCT>& BatchVertices(int32_t b) const;
    const std::vector<ScreenRegion>& BatchRectangles(int32_t b) const;

private:
    struct Batch {
        std::vector<DX_V::PCT> vertices;  // 4 per quad, only grows
        std::vector<ScreenRegion> rectangles;
        int32_t count = 0;
        bool open = false;
        D3DXMATRIX world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // identity until set
    };

    Batch* BatchAt(int32_t b);

    DS_ParticleGenerator& generator_;  // the clone the base owns
    std::vector<Batch> batches_;
};
