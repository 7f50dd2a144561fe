/*
 * Advances a grid of heights and velocities as water and turns it into a lit, refracted triangle
 * strip. SetSize comes first: it fixes the grid, calms the cells and hands the mesh its spiral
 * index list, and CreateBuffers must follow before anything can be drawn. Each Update then runs
 * the simulation passes, which change only the cells, and after them rebuilds the vertices from
 * the finished heights, with normals from neighbouring cells and texture coordinates from the
 * refraction table. Until SetSize has run the cell vector is empty, although the side counts
 * already read 4, so the code tests the vector and not the sides.
 */
#include "effects/lights/WaterRipple.h"

#include "common/FiniteCheck.h"
#include "common/NumericGuards.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A ring reaches its neighbouring cells once per pass, so it spreads at most four cells per frame.
constexpr int kPasses = 4;
// Four edge and four diagonal neighbours weigh 4/6 + 4/12 = 1 together, so level water is its own
// target and gets no push.
constexpr float kEdgeWeight = 0.16666667f;
constexpr float kDiagonalWeight = 0.083333336f;
constexpr float kRefractiveIndex = 1.333f;
// The refraction sphere: radius 35 (squared) around (0, 20, 0).
constexpr float kSphereLift = 20.0f;
constexpr float kSphereRadiusSquared = 1225.0f;

const D3DVECTOR kUp = {0.0f, 1.0f, 0.0f};

float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Even and within the grid's side bounds.
uint32_t EvenSide(int64_t cells)
{
    // Dropping the remainder turns 129 into 128. Both bounds are even themselves, so the clamp
    // keeps the result even.
    const int64_t even = cells - (cells % 2);
    return static_cast<uint32_t>(std::clamp<int64_t>(even, WaterRipple::kMinSide, WaterRipple::kMaxSide));
}

// One row of Snell's law for the view cosine i / 256. With i at most 255 the cosine stays below 1,
// so neither sine is 0 and both divisions hold. For i = 0: sinI = 1, sinT = 0.750, cosT = 0.661,
// which gives a = 0.881 and b = -0.750. SurfaceVertex combines them as b * (a * normal + eye
// direction), the refracted ray pointing down into the water.
RefractionEntry RefractionStep(int i)
{
    // Each angle and sine rounded to single precision, as the table was first formed.
    const float cosI = static_cast<float>(i) * 0.00390625f;
    const float angleI = static_cast<float>(std::acos(double{cosI}));
    const float sinI = static_cast<float>(std::sin(double{angleI}));
    const float sinT = static_cast<float>(double{sinI} / kRefractiveIndex);
    const float angleT = static_cast<float>(std::asin(double{sinT}));
    const float cosT = static_cast<float>(std::cos(double{angleT}));
    RefractionEntry entry;
    entry.a = static_cast<float>((double{sinI} / sinT) * cosT - cosI);
    entry.b = static_cast<float>(-double{sinT} / sinI);
    const uint32_t fade = static_cast<uint32_t>(255 - i);
    // Keeps the top byte of the 24-bit cube and moves it into alpha: i = 0 gives 253, i = 128
    // gives 31 and i = 255 gives 0, so the colour fades quickly as the view steepens.
    entry.colour = ((fade * fade * fade) & 0xFFFF0000u) << 8;
    return entry;
}

}  // namespace

int32_t RoundToInt(float value)
{
    // lrintf rounds in the current mode as nearbyint does, but without the x87 control
    // word changes of the runtime's nearbyint, which took most of a ripple fill's time.
    if (std::fabs(value) < 2147483520.0f) return static_cast<int32_t>(std::lrintf(value));
    // NaN fails the comparison above and lands here too. The limit there is the largest float
    // below 2^31, so the quick branch cannot overflow its cast.
    return SaturatingCast<int32_t>(std::nearbyint(double{value}));
}

const RefractionEntry* WaterRefractionTable()
{
    static const std::array<RefractionEntry, 256> table = [] {
        std::array<RefractionEntry, 256> entries{};
        for (int i = 0; i < 256; ++i) entries[i] = RefractionStep(i);
        return entries;
    }();
    return table.data();
}

// Walks each ring clockwise from its top left cell, pairing a ring cell with its inward neighbour.
// On a 4 x 4 grid the outer ring starts (0,4) (1,5) (2,6) (3,7), turns down with (7,6) and closes
// with (4,5) after 12 pairs; the inner 2 x 2 ring adds 4, making 32 indices. Each side skips the
// corner that the side before it has already emitted.
std::vector<uint16_t> WaterRingSpiral(uint32_t columns, uint32_t rows)
{
    const int64_t nc = columns;
    const int64_t nr = rows;
    const size_t total = static_cast<size_t>(2 * nc * nr);
    std::vector<uint16_t> indices;
    indices.reserve(total);
    const auto cells = nc * nr;
    const auto add = [&](int64_t first, int64_t second) {
        indices.push_back(static_cast<uint16_t>(first < cells ? first : 0));
        indices.push_back(static_cast<uint16_t>(second < cells ? second : 0));
    };
    for (int64_t k = 0; indices.size() < total && 2 * k < std::min(nc, nr); ++k) {
        const int64_t w = nc - 2 * k;
        const int64_t h = nr - 2 * k;
        if (w != 0)
            for (int64_t c = k; c <= k + w - 1; ++c) add(k * nc + c, (k + 1) * nc + c);
        if (h > 1)
            for (int64_t r = k + 1; r <= k + h - 1; ++r) add(r * nc + k + w - 1, r * nc + k + w - 2);
        if (w > 1)
            for (int64_t c = k + w - 2; c >= k; --c) add((k + h - 1) * nc + c, (k + h - 2) * nc + c);
        if (h > 2)
            for (int64_t r = k + h - 2; r >= k + 1; --r) add(r * nc + k, r * nc + k + 1);
    }
    // Pins the list to two indices per cell, the length IndexCount and TriangleCount assume,
    // whatever the loop produced.
    indices.resize(total, 0);
    return indices;
}

WaterRipple::WaterRipple() : mesh_(sizeof(WaterVertex), kWaterVertexFvf)
{
    // Fills the shared table now, so that the first vertex fill does not pay for it.
    WaterRefractionTable();
}

void WaterRipple::SetSize(float width, float height, float rowFactor, float columnFactor)
{
    const int64_t raw = SaturatingCast<int64_t>(columnFactor * 128.0f);
    uint32_t columns = EvenSide(raw);
    // The rows derive from the unclamped column count. A water 40 x 30 with both factors 1 has raw
    // = 128 and aspect 0.75, hence 128 columns and 96 rows.
    const float aspect = static_cast<float>(SafeDiv(height, width, 1.0));
    const uint32_t rows = EvenSide(SaturatingCast<int64_t>(static_cast<float>(raw) * aspect * rowFactor));
    // Only the columns give way to the limit, so the cells get wider along x while the row spacing
    // stays.
    if (uint64_t{columns} * rows > kMaxIndexedVertices) columns = EvenSide(kMaxIndexedVertices / rows);
    columns_ = columns;
    rows_ = rows;
    width_ = width;
    height_ = height;
    inverseWidth_ = static_cast<float>(1.0 / SafeSide(width));
    inverseHeight_ = static_cast<float>(1.0 / SafeSide(height));
    meanLevel_ = 0.0f;
    cells_.assign(size_t{columns_} * rows_, WaterCell{0.0f, 0.0f});
    // The old buffers belong to the previous grid, so they go before the mesh learns its new
    // vertex count and indices.
    mesh_.Release();
    mesh_.SetGeometry(CellCount(), WaterRingSpiral(columns_, rows_));
}

bool WaterRipple::CreateBuffers(IDirect3DDevice9* device)
{
    return device && !cells_.empty() && mesh_.Create(device);
}

void WaterRipple::ReleaseBuffers() { mesh_.Release(); }

void WaterRipple::AddDrop()
{
    if (cells_.empty()) return;
    // Column before row: swapping the draws would change where drops fall for the same random
    // sequence. With 128 columns the result is 1 to 126, so the 3 x 3 block below stays inside the
    // grid.
    const int64_t column = SceneRandom::Next() % static_cast<int64_t>(columns_ - 2) + 1;
    const int64_t row = SceneRandom::Next() % static_cast<int64_t>(rows_ - 2) + 1;
    const float strength = tuning.dropStrength;
    for (int64_t dr = -1; dr <= 1; ++dr) {
        for (int64_t dc = -1; dc <= 1; ++dc) {
            const int away = (dr != 0) + (dc != 0);
            // The nine shares add up to 1 (0.25 + 4 * 0.125 + 4 * 0.0625). A strength of 0.5 takes
            // 0.125 from the centre. A share that falls on a border cell is lost, because the next
            // pass clears that cell.
            const float share = away == 0 ? 0.25f : away == 1 ? 0.125f : 0.0625f;
            cells_[static_cast<size_t>((row + dr) * columns_ + column + dc)].velocity -= strength * share;
        }
    }
}

void WaterRipple::Update(IDirect3DDevice9* device, const D3DVECTOR& eye)
{
    Simulate();
    // Only into buffers made in the ready step: a buffer made here while the device is
    // being lost would make its reset fail.
    if (!device || !mesh_.HasBuffers()) return;
    mesh_.WriteVertices<WaterVertex>(device, [&](WaterVertex* records, uint32_t count) {
        FillVertices(records, count, eye);
    });
}

void WaterRipple::Simulate()
{
    // The emptiness test also protects the pass itself, which would index the vector by the
    // default 4 x 4 sides.
    for (int pass = 0; pass < kPasses && !cells_.empty(); ++pass) SimulationPass();
}

float WaterRipple::HeightAt(int64_t row, int64_t column) const
{
    // Adding the side first keeps the remainder from going negative: row -1 becomes the last row.
    const int64_t r = (row + rows_) % rows_;
    const int64_t c = (column + columns_) % columns_;
    return cells_[static_cast<size_t>(r * columns_ + c)].height;
}

// Works in two sweeps: the first sets velocities from the neighbours' heights, the second moves
// the heights. Moving interior heights in the first sweep would let later cells see water already
// advanced. A lone cell of height 1 at rest gets velocity -0.25, and each edge neighbour about
// +0.042.
void WaterRipple::SimulationPass()
{
    const float damping = tuning.damping;
    float sum = 0.0f;
    for (int64_t r = 0; r < rows_; ++r) {
        for (int64_t c = 0; c < columns_; ++c) {
            WaterCell& cell = cells_[static_cast<size_t>(r * columns_ + c)];
            const bool outer = r == 0 || c == 0 || r == rows_ - 1 || c == columns_ - 1;
            float target = 0.0f;
            if (outer) {
                cell.height = 0.0f;
                cell.velocity = 0.0f;
            } else {
                // Interior cells: every neighbour lies inside the grid, no wrap needed.
                const WaterCell* above = &cell - columns_;
                const WaterCell* below = &cell + columns_;
                const float edges = (&cell)[-1].height + (&cell)[1].height + above->height + below->height;
                const float diagonals = above[-1].height + above[1].height + below[-1].height + below[1].height;
                target = edges * kEdgeWeight + diagonals * kDiagonalWeight;
            }
            cell.velocity = (target - cell.height) * 0.25f + cell.velocity * damping;
            sum = sum + cell.velocity + cell.height;
        }
    }
    // At a height gain of 1 this is the mean of the advanced heights, so subtracting it below
    // keeps the water centred on level 0.
    meanLevel_ = sum / static_cast<float>(cells_.size());
    // An infinite or NaN cell carries through the sum, so this one test covers the whole grid.
    if (!std::isfinite(meanLevel_)) {
        // Grown past the float range (a damping above 1 or a high gain): calm water again.
        std::fill(cells_.begin(), cells_.end(), WaterCell{0.0f, 0.0f});
        meanLevel_ = 0.0f;
        return;
    }
    for (WaterCell& cell : cells_) cell.height = cell.height + cell.velocity * tuning.heightGain - meanLevel_;
}

WaterVertex WaterRipple::VertexAt(uint32_t row, uint32_t column, float x, float z, const D3DVECTOR& eye) const
{
    if (row > 0 && column > 0 && row + 1 < rows_ && column + 1 < columns_) {
        // Inside the border the 3 x 3 block needs no wrapping: read in place, the same
        // sums in the same order as below.
        const WaterCell* centre = &cells_[size_t{row} * columns_ + column];
        const WaterCell* above = centre - columns_;
        const WaterCell* below = centre + columns_;
        const auto column3 = [&](ptrdiff_t at) { return above[at].height + centre[at].height + below[at].height; };
        const auto row3 = [](const WaterCell* line) { return line[-1].height + line[0].height + line[1].height; };
        // The slope leans away from higher water: a left column of three heights 0.1 beside a flat
        // right one gives (0.3, 1, 0), or about (0.287, 0.958, 0) normalized.
        const D3DVECTOR slope = {column3(-1) - column3(1), 1.0f, row3(above) - row3(below)};
        return SurfaceVertex({x, centre->height, z}, NormalizeOr(slope, kUp), eye);
    }
    const int64_t r = row;
    const int64_t c = column;
    // Border vertices take missing neighbours from the opposite side of the grid.
    const auto column3 = [&](int64_t at) { return HeightAt(r - 1, at) + HeightAt(r, at) + HeightAt(r + 1, at); };
    const auto row3 = [&](int64_t at) { return HeightAt(at, c - 1) + HeightAt(at, c) + HeightAt(at, c + 1); };
    const D3DVECTOR slope = {column3(c - 1) - column3(c + 1), 1.0f, row3(r - 1) - row3(r + 1)};
    return SurfaceVertex({x, HeightAt(r, c), z}, NormalizeOr(slope, kUp), eye);
}

WaterVertex WaterRipple::SurfaceVertex(const D3DVECTOR& p, const D3DVECTOR& n, const D3DVECTOR& eye) const
{
    const D3DVECTOR toEye = {eye.x - p.x, eye.y - p.y, eye.z - p.z};
    const D3DVECTOR e = NormalizeOr(toEye, kUp);
    // Slopes facing away from the eye (and NaN, which rounds to 0) stay inside the table.
    const int32_t k = std::clamp(RoundToInt(255.0f * Dot(e, n)), 0, 255);
    const RefractionEntry& entry = WaterRefractionTable()[k];

    const D3DVECTOR ray = {entry.b * (entry.a * n.x + e.x), entry.b * (entry.a * n.y + e.y),
                           entry.b * (entry.a * n.z + e.z)};
    const D3DVECTOR lifted = {p.x, p.y - kSphereLift, p.z};
    // Solves for where the ray leaves the sphere. At the centre of calm water seen from straight
    // above, b2 is 40 and the discriminant 1600 + 3300 = 4900, so the full distance is (70 - 40) /
    // 2 = 15; a depth of 0.2 uses 3 of it.
    const float b2 = 2.0f * Dot(lifted, ray);
    // Far outside the sphere (the corners of wide pictures) the root has no value: 0
    // keeps the coordinates continuous.
    float discriminant = b2 * b2 - 4.0f * (Dot(lifted, lifted) - kSphereRadiusSquared);
    // The negated test turns a NaN into 0 as well.
    if (!(discriminant > 0.0f)) discriminant = 0.0f;
    const float depth = tuning.refractionDepth;
    const float t = depth * (std::sqrt(discriminant) - b2) * 0.5f;
    // Draws the coordinates towards the middle: at depth 0.2 the factor is 0.99, so before the
    // ray's offset they run from 0.005 to 0.995.
    const float m = 1.0f - 0.05f * depth;
    return WaterVertex{p.x, p.y, p.z, n.x, n.y, n.z, entry.colour,
                       m * (p.x + t * ray.x) * inverseWidth_ + 0.5f, m * (p.z + t * ray.z) * inverseHeight_ + 0.5f};
}

namespace {

// The vertex's numbers (all but the colour).
std::array<float, 8> VertexNumbers(const WaterVertex& vertex)
{
    return {vertex.x, vertex.y, vertex.z, vertex.nx, vertex.ny, vertex.nz, vertex.u, vertex.v};
}

bool VertexFinite(const WaterVertex& vertex)
{
    const std::array<float, 8> numbers = VertexNumbers(vertex);
    return std::all_of(numbers.begin(), numbers.end(), [](float n) { return std::isfinite(n); });
}

}  // namespace

void WaterRipple::FillVertices(WaterVertex* out, uint32_t count, const D3DVECTOR& eye) const
{
    if (!out || cells_.empty()) return;
    const uint32_t written = std::min(count, VertexCount());
    // Dividing by one less than the side puts the last column on the far edge; sides of at least 4
    // keep the divisor above 0.
    const float stepX = width_ / static_cast<float>(columns_ - 1);
    const float stepZ = height_ / static_cast<float>(rows_ - 1);
    float z = -height_ / 2.0f;
    for (uint32_t r = 0; r < rows_; ++r, z += stepZ) {
        float x = -width_ / 2.0f;
        for (uint32_t c = 0; c < columns_; ++c, x += stepX) {
            const uint32_t i = r * columns_ + c;
            if (i >= written) return;
            WaterVertex vertex = VertexAt(r, c, x, z, eye);
            // Waves grown near the float range: this vertex as on calm water. Never
            // skipped: after a discarding lock an unwritten vertex is undefined.
            if (!VertexFinite(vertex)) vertex = SurfaceVertex({x, 0.0f, z}, kUp, eye);
            // The calm vertex can still fail if the eye, the size or the depth is not finite; a
            // fixed vertex at the origin then stands in.
            if (!AllFinite(VertexNumbers(vertex).data(), 8, "WaterRipple::FillVertices"))
                vertex = WaterVertex{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0.5f, 0.5f};
            out[i] = vertex;
        }
    }
}

void WaterRipple::Draw(IDirect3DDevice9* device) const
{
    if (device) mesh_.Draw(device, D3DPT_TRIANGLESTRIP);
}
