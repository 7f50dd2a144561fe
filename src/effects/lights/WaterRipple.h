// WaterRipple: the rippling water surface of the water-ring light. A grid of cells over
// a W x H rectangle of the x-z plane (centred on the origin, y up), each with a height
// and a vertical velocity; damped neighbour averaging spreads waves, random drops start
// rings, and each update rewrites the grid as a lit triangle strip whose texture
// coordinates are bent by refraction, so the picture laid on the water moves with it.
//
// The simulation needs no device: without buffers Update still advances the water, and
// FillVertices writes the frame's vertices to any memory. The strip lives in a
// DynamicMesh (default pool); its owner calls ReleaseBuffers in the device-losing step
// and SetSize (or CreateBuffers) in the ready step.
//
// Hostile input is bounded here: the grid is 4..16384 cells a side (even) and at most
// kMaxIndexedVertices cells, the refraction index is clamped into the table, a negative
// discriminant counts as 0, a pass whose mean level is not finite calms the grid, and
// the vertex fill writes only finite numbers. Growth under a damping above 1 is kept
// until it stops being finite. Everything runs on the render thread.
#pragma once

#include "render/DynamicMesh.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

struct WaterCell {
    float height;
    float velocity;
};

// One step of the refraction table: weight of the normal, scale of the refracted
// direction and an alpha-only colour.
struct RefractionEntry {
    float a;
    float b;
    D3DCOLOR colour;
};
static_assert(sizeof(RefractionEntry) == 12);

// The water vertex: position, normal, colour, one texture coordinate pair.
struct WaterVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 36);
inline constexpr DWORD kWaterVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(kWaterVertexFvf == 0x152);

// Nearest integer, halves to even (the processor's default rounding); saturates at the
// int32 range, NaN gives 0.
int32_t RoundToInt(float value);

// The process-wide table of 256 entries, indexed by the view cosine in steps of 1/256;
// filled on first use and kept for the life of the process.
const RefractionEntry* WaterRefractionTable();

// The strip's index list for a columns x rows grid: rings spiralling inward from the
// outer edge, a pair of indices per step, 2 x cells indices; an index that would not be
// below the cell count becomes 0.
std::vector<uint16_t> WaterRingSpiral(uint32_t columns, uint32_t rows);

class WaterRipple {
public:
    // Side bounds of the grid, in cells.
    static constexpr uint32_t kMinSide = 4;
    static constexpr uint32_t kMaxSide = 16384;

    // The four values the owner tunes directly.
    struct Tuning {
        float heightGain = 1.0f;      // factor on the velocity when heights advance
        float dropStrength = 0.5f;    // depth of a drop
        float damping = 0.99f;        // factor on the old velocity
        float refractionDepth = 0.2f; // scale of the refraction offset
    };

    WaterRipple();
    WaterRipple(const WaterRipple&) = delete;
    WaterRipple& operator=(const WaterRipple&) = delete;

    Tuning tuning;

    // Sizes the grid for a width x height water: columns from the column factor (128 at
    // 1), rows from the columns, the aspect and the row factor, each even and clamped to
    // kMinSide..kMaxSide, then the columns cut so the cells fit kMaxIndexedVertices. All
    // cells calm; both buffers released (made again by CreateBuffers). A side of 0
    // counts as 1 wherever it divides.
    void SetSize(float width, float height, float rowFactor, float columnFactor);

    // Makes the missing buffers and writes the indices; false when the device refuses
    // or no size was set. Nothing is drawn until a vertex fill after creation succeeded.
    bool CreateBuffers(IDirect3DDevice9* device);
    void ReleaseBuffers();
    bool HasBuffers() const { return mesh_.HasBuffers(); }
    // The buffers hold the indices and a vertex fill since they were made: Draw draws.
    bool CanDraw() const { return mesh_.IsWritten(); }

    // One drop at a random interior cell: two SceneRandom::Next draws, the column first,
    // then the row. Lowers the velocities of the cell (strength / 4), its edge neighbours
    // (/ 8) and its diagonal neighbours (/ 16); heights stay. Nothing before SetSize.
    void AddDrop();

    // One drawn frame: four simulation passes, then the vertex buffer rewritten for the
    // eye (skipped, simulation done, when `device` is null, the buffers are released or
    // the lock fails).
    void Update(IDirect3DDevice9* device, const D3DVECTOR& eye);

    // The four simulation passes alone.
    void Simulate();

    // Writes the frame's vertices for the eye into `out`, `count` records (at most
    // VertexCount() are written; the rest are left as they are). Every number written is
    // finite.
    void FillVertices(WaterVertex* out, uint32_t count, const D3DVECTOR& eye) const;

    // Draws the strip (FVF, stream, indices set here; transforms, texture, material and
    // states by the caller). Nothing without buffers holding a vertex fill.
    void Draw(IDirect3DDevice9* device) const;

    // The water's extent along x and z, as last sized.
    float Width() const { return width_; }
    float Height() const { return height_; }
    uint32_t Columns() const { return columns_; }
    uint32_t Rows() const { return rows_; }
    uint32_t CellCount() const { return static_cast<uint32_t>(cells_.size()); }
    uint32_t VertexCount() const { return CellCount(); }
    uint32_t IndexCount() const { return 2 * CellCount(); }
    // Triangles of the strip: index count - 2.
    uint32_t TriangleCount() const { return IndexCount() >= 2 ? IndexCount() - 2 : 0; }
    const std::vector<WaterCell>& Cells() const { return cells_; }
    // Mean level of the last simulation pass.
    float MeanLevel() const { return meanLevel_; }

private:
    void SimulationPass();
    WaterVertex VertexAt(uint32_t row, uint32_t column, float x, float z, const D3DVECTOR& eye) const;
    // The vertex at position p with normal n, its refraction and texture coordinates.
    WaterVertex SurfaceVertex(const D3DVECTOR& p, const D3DVECTOR& n, const D3DVECTOR& eye) const;
    float HeightAt(int64_t row, int64_t column) const;

    float width_ = 1.0f;
    float height_ = 1.0f;
    float inverseWidth_ = 1.0f;
    float inverseHeight_ = 1.0f;
    float meanLevel_ = 0.0f;
    uint32_t columns_ = kMinSide;
    uint32_t rows_ = kMinSide;
    std::vector<WaterCell> cells_;
    DynamicMesh mesh_;
};
