// The ripple simulation without a device: grid sizes and their bounds, the ring
// spiral, the refraction table, drops against the pinned random sequence (41, 18467
// after seed 1), calm and mirrored water, the refraction mapping and long runs of
// growing waves, whose vertices must stay finite (the finite handler fails the test);
// then the strip on a real device, drawn only from a fill into live buffers.
#include "effects/lights/WaterRipple.h"
#include "params/SceneRandom.h"
#include "support/DeviceFixture.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Straight above the middle of the water: x and z must both stay 0, because the mirrored-picture
// test relies on the eye favouring no side.
const D3DVECTOR kEyeAbove = {0.0f, 120.0f, 0.0f};

// Goes through the same FillVertices call that real drawing would use, but into plain memory, so
// no device is needed. Each vertex it returns is one cell, in the row-major order of Cells().
std::vector<WaterVertex> Vertices(const WaterRipple& ripple, const D3DVECTOR& eye = kEyeAbove)
{
    std::vector<WaterVertex> vertices(ripple.VertexCount());
    ripple.FillVertices(vertices.data(), static_cast<uint32_t>(vertices.size()), eye);
    return vertices;
}

float HeightAt(const WaterRipple& ripple, uint32_t row, uint32_t column)
{
    // Cells are stored row by row: on a 128-column grid, row 44, column 42 is cell 44 * 128 + 42 =
    // 5674.
    return ripple.Cells()[size_t{row} * ripple.Columns() + column].height;
}

struct GridCase {
    float width, height, rowFactor, columnFactor;
    uint32_t columns, rows;
};

TEST(WaterRippleTest, GridSizesFollowTheFactorsWithinBounds)
{
    const GridCase cases[] = {
        {40, 30, 1, 1, 128, 96},
        {30, 30, 2, 3, 84, 768},       // 384 x 768 cut to the cell cap
        {1200, 30, 1, 1, 128, 4},      // 3.2 rows: raised to the least grid
        {0.15f, 30, 1, 1, 4, 16384},   // 25600 rows: capped, then 4 columns fit
        {40, 30, 1, 4e9f, 4, 16384},   // factor near 2^32 saturates
        {40, 30, 1, kNaN, 4, 4},
        {40, 30, kInf, 1, 4, 16384},
        {40, 30, -5, -5, 4, 2400},      // negative raw count; rows from the signed product
        {0, 30, 1, 1, 128, 128},        // no width: aspect 1
        {40, 0, 1, 1, 128, 4},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " p " << c.rowFactor << " q " << c.columnFactor);
        WaterRipple ripple;
        ripple.SetSize(c.width, c.height, c.rowFactor, c.columnFactor);
        EXPECT_EQ(ripple.Columns(), c.columns);
        EXPECT_EQ(ripple.Rows(), c.rows);
        EXPECT_EQ(ripple.CellCount(), c.columns * c.rows);
        // 65536 cells is the most a 16-bit index can address, the last one being 65535; a higher
        // cap would need wider indices in WaterRingSpiral.
        EXPECT_LE(ripple.CellCount(), 65536u);
        EXPECT_EQ(ripple.IndexCount(), 2 * ripple.CellCount());
        // The indices form one triangle strip, where each index after the first two adds a
        // triangle, degenerate ones included.
        EXPECT_EQ(ripple.TriangleCount(), ripple.IndexCount() - 2);
        // Every grid simulates, drops and fills without leaving the cells or the numbers.
        ripple.AddDrop();
        ripple.Simulate();
        for (const WaterVertex& v : Vertices(ripple)) ASSERT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
    }
    WaterRipple ripple;
    ripple.SetSize(40, 30, 1, 1);
    EXPECT_EQ(ripple.IndexCount(), 24576u);
    EXPECT_EQ(ripple.TriangleCount(), 24574u);
}

TEST(WaterRippleTest, RingSpiralCoversTheGridWithinItsCells)
{
    // The strip walks the outer ring and then the inner one: along the top (0 4 1 5 2 6 3 7), down
    // the right side, back along the bottom, up the left side to 4 5, then round the middle quad 5
    // 6 10 9. Where it turns, an index is repeated, as in 7 7 or 14 14, which makes triangles of
    // no area that draw nothing.
    const std::vector<uint16_t> small = {0, 4, 1,  5,  2,  6,  3,  7,  7, 6, 11, 10, 15, 14, 14, 10,
                                         13, 9, 12, 8, 8, 9, 4, 5, 5, 9, 6,  10, 10, 9,  9,  5};
    EXPECT_EQ(WaterRingSpiral(4, 4), small);
    // The last two grids hold exactly 65536 cells, one very tall and one very wide, so they use
    // the full index range and have only a narrow inside to wind into.
    const uint32_t grids[][2] = {{128, 96}, {84, 768}, {4, 16384}, {16384, 4}};
    for (const auto& grid : grids) {
        const uint32_t cells = grid[0] * grid[1];
        const std::vector<uint16_t> indices = WaterRingSpiral(grid[0], grid[1]);
        EXPECT_EQ(indices.size(), 2u * cells) << grid[0] << " x " << grid[1];
        EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < cells; }));
    }
}

TEST(WaterRippleTest, RefractionTableEntries)
{
    struct Entry {
        int index;
        float a;
        D3DCOLOR colour;
    };
    const RefractionEntry* table = WaterRefractionTable();
    // First, middle and last entry. The colours are integers and must match exactly; only their
    // alpha byte is set, falling from 253 through 31 to 0.
    for (const Entry& e : {Entry{0, 0.88141f, 0xFD000000u}, Entry{128, 0.51336f, 0x1F000000u}, Entry{255, 0.33398f, 0u}}) {
        EXPECT_NEAR(table[e.index].a, e.a, 1e-5) << e.index;
        EXPECT_EQ(table[e.index].colour, e.colour) << e.index;
    }
    EXPECT_NEAR(table[0].b, -0.75019f, 1e-5);
}

TEST(WaterRippleTest, RoundToIntHalvesToEvenAndSaturates)
{
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. Converting NaN or an
    // out-of-range float to int is undefined in C++, so those inputs need fixed answers: 0 for
    // NaN, the nearest end of the range for the rest. 2147483520 is 2^31 - 128, the largest float
    // below 2^31, and must still convert exactly, while 2^31 itself saturates.
    const std::pair<float, int32_t> cases[] = {{0.5f, 0},  {1.5f, 2},       {2.5f, 2},       {-0.5f, 0},
                                               {-1.5f, -2}, {254.6f, 255},   {kNaN, 0},       {1e20f, INT_MAX},
                                               {-1e20f, INT_MIN}, {kInf, INT_MAX},
                                               // the floats nearest the int range's ends
                                               {2147483392.0f, 2147483392}, {2147483520.0f, 2147483520},
                                               {2147483648.0f, INT_MAX}, {-2147483520.0f, -2147483520}, {-2147483648.0f, INT_MIN}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundToInt(value), rounded) << value;
}

// A 128 x 96 water with the pinned drop at column 42, row 44.
void DropOnto(WaterRipple& ripple, float strength)
{
    ripple.SetSize(40, 30, 1, 1);
    ripple.tuning.dropStrength = strength;
    // Seeding comes directly before the drop so that it takes the first numbers of the sequence.
    // Another random draw in between would move the drop away from row 44, column 42, which the
    // tests below hard-code.
    SceneRandom::Seed(1);
    ripple.AddDrop();
}

TEST(WaterRippleTest, DropLowersTheVelocityOfAPatch)
{
    WaterRipple ripple;
    DropOnto(ripple, 0.45f);
    for (uint32_t r = 0; r < ripple.Rows(); ++r) {
        for (uint32_t c = 0; c < ripple.Columns(); ++c) {
            const WaterCell& cell = ripple.Cells()[r * ripple.Columns() + c];
            // Counts the directions in which the cell is off centre: 0 for the centre, 1 for an
            // edge neighbour, 2 for a corner, and -1 outside the 3 x 3 patch.
            const int away = (r == 44 || r == 43 || r == 45) && (c == 42 || c == 41 || c == 43)
                                 ? (r != 44) + (c != 42)
                                 : -1;
            // The shares of the strength are 1/4, 1/8 and 1/16, so 0.45 gives 0.1125, 0.05625 and
            // 0.028125. One centre, four edges and four corners add up to the whole 0.45.
            const float expected = away == 0 ? -0.1125f : away == 1 ? -0.05625f : away == 2 ? -0.028125f : 0.0f;
            ASSERT_FLOAT_EQ(cell.velocity, expected) << r << ", " << c;
            // A drop changes velocity alone; heights move only once the simulation runs.
            ASSERT_EQ(cell.height, 0.0f);
        }
    }
}

TEST(WaterRippleTest, CalmWaterStaysExactlyCalm)
{
    WaterRipple ripple;
    ripple.SetSize(40, 30, 1, 1);
    // A null device makes Update simulate without filling buffers, which is how the tests here run
    // without hardware.
    for (int frame = 0; frame < 50; ++frame) ripple.Update(nullptr, kEyeAbove);
    // Compared with zero exactly, not within a tolerance: even a tiny drift per frame would set
    // untouched water moving by itself.
    for (const WaterCell& cell : ripple.Cells()) ASSERT_TRUE(cell.height == 0.0f && cell.velocity == 0.0f);
    for (const WaterVertex& v : Vertices(ripple)) ASSERT_TRUE(v.nx == 0.0f && v.ny == 1.0f && v.nz == 0.0f && v.y == 0.0f);
}

TEST(WaterRippleTest, RingsSpreadSymmetricallyAboutTheDrop)
{
    WaterRipple ripple;
    DropOnto(ripple, 0.45f);
    for (int frame = 1; frame <= 5; ++frame) {
        ripple.Update(nullptr, kEyeAbove);
        // Offsets up to 20 stay on the grid, rows 24 to 64 and columns 22 to 62, so the mirrored
        // cells are read directly and no index wraps.
        for (int dr = 0; dr <= 20; ++dr) {
            for (int dc = 0; dc <= 20; ++dc) {
                const float h = HeightAt(ripple, 44 + dr, 42 + dc);
                ASSERT_NEAR(h, HeightAt(ripple, 44 - dr, 42 + dc), 1e-6) << frame << ": " << dr << ", " << dc;
                ASSERT_NEAR(h, HeightAt(ripple, 44 + dr, 42 - dc), 1e-6) << frame << ": " << dr << ", " << dc;
            }
        }
    }
    EXPECT_LT(HeightAt(ripple, 44, 42), 0.0f);  // the drop has moved the water
}

TEST(WaterRippleTest, CalmWaterMapsThePictureSymmetrically)
{
    // 4:3 and a 3:1 strip, whose corners lie outside the refraction sphere.
    const float sides[][2] = {{40, 30}, {90, 30}};
    for (const auto& side : sides) {
        WaterRipple ripple;
        ripple.SetSize(side[0], side[1], 1, 1);
        const std::vector<WaterVertex> bent = Vertices(ripple);
        const uint32_t nc = ripple.Columns();
        const uint32_t nr = ripple.Rows();
        for (uint32_t r = 0; r < nr; ++r) {
            for (uint32_t c = 0; c < nc; ++c) {
                const WaterVertex& v = bent[r * nc + c];
                // Mirrored cells must look up points equally far from the middle of the picture,
                // so their coordinates add up to 1: 0.3 on one side needs 0.7 on the other.
                ASSERT_NEAR(v.u + bent[r * nc + nc - 1 - c].u, 1.0f, 5e-5) << r << ", " << c;
                ASSERT_NEAR(v.v + bent[(nr - 1 - r) * nc + c].v, 1.0f, 5e-5) << r << ", " << c;
            }
        }
        // The tuning is read at fill time, so the new depth takes effect on the next fill without
        // another SetSize. With no depth nothing bends, and the picture lies flat over the water:
        // on a width of 40, x = 0 gives u = 0.5 and x = 20 gives u = 1.
        ripple.tuning.refractionDepth = 0.0f;
        for (const WaterVertex& v : Vertices(ripple)) {
            ASSERT_NEAR(v.u, v.x / side[0] + 0.5f, 1e-6);
            ASSERT_NEAR(v.v, v.z / side[1] + 0.5f, 1e-6);
        }
    }
}

// Every vertex stands at its cell's height, its normal leaning away from the higher
// side of the 3 x 3 block around it (rows and columns wrap at the border).
TEST(WaterRippleTest, NormalsFollowTheBlockOfHeightsAroundEachCell)
{
    WaterRipple ripple;
    DropOnto(ripple, 0.45f);
    for (int frame = 0; frame < 12; ++frame) ripple.Update(nullptr, kEyeAbove);
    const std::vector<WaterVertex> vertices = Vertices(ripple);
    const int64_t nc = ripple.Columns();
    const int64_t nr = ripple.Rows();
    const auto h = [&](int64_t r, int64_t c) {
        // Adding the size before the modulo wraps the border: row -1 of 96 becomes 95, whereas -1
        // % 96 is -1 in C++. The indices are signed so that r - 1 can go below zero at all.
        return double{HeightAt(ripple, static_cast<uint32_t>((r + nr) % nr), static_cast<uint32_t>((c + nc) % nc))};
    };
    int leaning = 0;
    for (int64_t r = 0; r < nr; ++r) {
        for (int64_t c = 0; c < nc; ++c) {
            // Left column minus right column, and below it upper row minus lower row; the upward
            // part is always 1 before normalising. If only the left neighbour is raised, by 0.3,
            // then sx = 0.3, the length is 1.044 and nx is 0.287, pointing away from the raised
            // side.
            const double sx = (h(r - 1, c - 1) + h(r, c - 1) + h(r + 1, c - 1)) - (h(r - 1, c + 1) + h(r, c + 1) + h(r + 1, c + 1));
            const double sz = (h(r - 1, c - 1) + h(r - 1, c) + h(r - 1, c + 1)) - (h(r + 1, c - 1) + h(r + 1, c) + h(r + 1, c + 1));
            const double length = std::sqrt(sx * sx + 1.0 + sz * sz);
            const WaterVertex& v = vertices[static_cast<size_t>(r * nc + c)];
            ASSERT_EQ(v.y, HeightAt(ripple, static_cast<uint32_t>(r), static_cast<uint32_t>(c))) << r << ", " << c;
            ASSERT_NEAR(v.nx, sx / length, 1e-5) << r << ", " << c;
            ASSERT_NEAR(v.ny, 1.0 / length, 1e-5) << r << ", " << c;
            ASSERT_NEAR(v.nz, sz / length, 1e-5) << r << ", " << c;
            // Flat water would pass the checks above without testing much, so the slanted normals
            // are counted and a minimum is required at the end.
            leaning += std::fabs(v.nx) > 1e-3f;
        }
    }
    EXPECT_GT(leaning, 100) << "the rings have slopes to check";
}

TEST(WaterRippleTest, GrowingWavesStayFiniteOverLongRuns)
{
    struct Run {
        float damping, heightGain;
        // When false, growth is simply not checked; the run must still stay finite.
        bool grows;  // past 1e6 within the run
    };
    // Damping above 1 (setting 106) and a gain of 12: both grow without bound.
    for (const Run& run : {Run{1.00008f, 1.0f, false}, Run{0.99f, 12.0f, true}, Run{2.0f, 1.0f, true}}) {
        WaterRipple ripple;
        // 128 * 0.125 = 16 columns, and the square shape gives as many rows. The small grid keeps
        // 3000 frames with a check of every cell quick.
        ripple.SetSize(16, 16, 1, 0.125f);  // a 16 x 16 grid
        ASSERT_EQ(ripple.Columns(), 16u);
        ripple.tuning.damping = run.damping;
        ripple.tuning.heightGain = run.heightGain;
        SceneRandom::Seed(1);
        bool grew = false;
        for (int frame = 0; frame < 3000; ++frame) {
            if (frame % 100 == 0) ripple.AddDrop();
            ripple.Update(nullptr, kEyeAbove);
            for (const WaterCell& cell : ripple.Cells()) ASSERT_TRUE(std::isfinite(cell.height) && std::isfinite(cell.velocity));
            // Remembers growth seen in an earlier frame, so a wave that later shrinks again still
            // counts; once set, the scan is skipped.
            grew = grew || std::any_of(ripple.Cells().begin(), ripple.Cells().end(),
                                       [](const WaterCell& cell) { return std::fabs(cell.height) > 1e6f; });
            if (frame % 50 == 0) Vertices(ripple);  // the finite handler fails on a non-finite vertex
        }
        if (run.grows) {
            EXPECT_TRUE(grew) << run.damping << " " << run.heightGain;
        }
    }
}

TEST(WaterRippleTest, NothingHappensBeforeASize)
{
    WaterRipple ripple;
    // The bits of 0.99f, compared as an integer so that a neighbouring float would not pass.
    EXPECT_EQ(std::bit_cast<uint32_t>(ripple.tuning.damping), 0x3F7D70A4u);
    EXPECT_EQ(ripple.tuning.dropStrength, 0.5f);
    EXPECT_EQ(ripple.tuning.heightGain, 1.0f);
    EXPECT_EQ(ripple.tuning.refractionDepth, 0.2f);
    ripple.AddDrop();
    ripple.Update(nullptr, kEyeAbove);
    EXPECT_EQ(ripple.CellCount(), 0u);
    EXPECT_FALSE(ripple.CreateBuffers(nullptr));
    // The 7 is a marker: with no grid, FillVertices must leave the caller's memory alone even
    // though there is room for one vertex.
    WaterVertex untouched{};
    untouched.u = 7.0f;
    ripple.FillVertices(&untouched, 1, kEyeAbove);
    EXPECT_EQ(untouched.u, 7.0f);
}

}  // namespace

// On the device: a 40 x 30 water seen straight from above fills the 256 x 256 target,
// textured in one colour, unlit.
class WaterRippleDeviceTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since device_ is used from here on. If an assertion
        // fails in here, GoogleTest skips the test body.
        DeviceFixture::SetUp();
        texture_ = SolidTexture(D3DCOLOR_XRGB(200, 40, 20));
        ASSERT_TRUE(texture_);
        D3DXMATRIX world, view, projection;
        D3DXMatrixIdentity(&world);
        // The view looks straight down, so up has to be z: an up vector along y would be parallel
        // to the view direction and leave the view matrix undefined.
        const D3DXVECTOR3 eye(0.0f, 50.0f, 0.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The view volume is exactly as large as the water, so the grid reaches the edges of the
        // target, and the surface at distance 50 lies well between the planes at 1 and 100.
        D3DXMatrixOrthoLH(&projection, 40.0f, 30.0f, 1.0f, 100.0f);
        IDirect3DDevice9* d = device_.Get();
        d->SetTransform(D3DTS_WORLD, &world);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTexture(0, texture_.Get());
        // The texture alone decides the colour, leaving out the vertex colour; since it is one
        // solid colour, bent coordinates cannot change a pixel either.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        ripple_.SetSize(40, 30, 1, 1);
    }

    // Clears to black, draws the water and answers whether the centre shows the texture.
    bool DrawsWater()
    {
        IDirect3DDevice9* d = device_.Get();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d->BeginScene();
        ripple_.Draw(d);
        d->EndScene();
        const PixelProbe probe = ProbeBackBuffer();
        const bool centre = probe.Near(kWidth / 2, kHeight / 2, Rgba{200, 40, 20, 255}, 4);
        // A second pixel near the corner, at about x = -18.4, z = 11.5, must agree with the
        // centre. The strip starts at the rim and ends in the middle, so the two together show
        // that both ends were drawn, or neither.
        EXPECT_EQ(centre, bool(probe.Near(10, 30, Rgba{200, 40, 20, 255}, 4)));
        return centre;
    }

    ComHolder<IDirect3DTexture9> texture_;
    WaterRipple ripple_;
};

// Draw needs buffers and a fill since they were made. Releasing them drops that fill, so the
// sequence runs twice: create, then Update, then draw.
TEST_F(WaterRippleDeviceTest, DrawsOnlyAfterAFillIntoLiveBuffers)
{
    IDirect3DDevice9* d = device_.Get();
    EXPECT_FALSE(DrawsWater());  // no buffers yet
    ASSERT_TRUE(ripple_.CreateBuffers(d));
    EXPECT_FALSE(DrawsWater());  // buffers made, vertices undefined until a fill
    ripple_.AddDrop();
    ripple_.Update(d, kEyeAbove);
    EXPECT_TRUE(DrawsWater());

    ripple_.ReleaseBuffers();
    ripple_.Update(d, kEyeAbove);  // simulates only: no buffer is made outside the ready step
    EXPECT_FALSE(ripple_.HasBuffers());
    EXPECT_FALSE(DrawsWater());

    // The grid outlives its buffers, so no new SetSize is needed, but the fresh buffers hold
    // nothing until the next Update fills them.
    ASSERT_TRUE(ripple_.CreateBuffers(d));
    ripple_.Update(d, kEyeAbove);
    EXPECT_TRUE(DrawsWater());
}
