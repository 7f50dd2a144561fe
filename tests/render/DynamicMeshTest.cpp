// The default-pool mesh on the real device: vertices written each frame and drawn,
// the largest geometry 16-bit indices reach, index lists that change, hostile sizes,
// and the buffers released before a real Reset and made again after it.
#include "render/DynamicMesh.h"
#include "render/RenderFixture.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kQuadList[] = {0, 1, 2, 2, 1, 3};

class DynamicMeshTest : public RenderFixture {
protected:
    DynamicMesh mesh_{sizeof(DX_V::PCT), DX_V::PCT::kFVF};

    // Every vertex at the origin (degenerate, draws nothing) except the quad
    // `first`..`first + 3`: a pixel rectangle of one colour in the sprite order.
    bool WriteQuadAt(uint32_t first, float l, float t, float r, float b, D3DCOLOR colour)
    {
        return mesh_.WriteVertices<DX_V::PCT>(device_.Get(), [&](DX_V::PCT* v, uint32_t count) {
            std::fill(v, v + count, DX_V::PCT{});
            v[first + 0] = {l, b, 1, colour, 0, 1};
            v[first + 1] = {l, t, 1, colour, 0, 0};
            v[first + 2] = {r, b, 1, colour, 1, 1};
            v[first + 3] = {r, t, 1, colour, 1, 0};
        });
    }

    // One frame over blue: the mesh drawn as `type`; the back buffer read back.
    PixelProbe DrawFrame(D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
    {
        BeginDraw(kBlue);
        mesh_.Draw(device_.Get(), type);
        EndDraw();
        return ProbeBackBuffer();
    }
};

struct Probe {
    int x, y;
    Rgba expected;
};

void ExpectPixels(const PixelProbe& probe, std::initializer_list<Probe> cases, const char* what)
{
    for (const Probe& c : cases) EXPECT_TRUE(probe.Near(c.x, c.y, c.expected)) << what;
}

constexpr Rgba kRedPixel{255, 0, 0}, kGreenPixel{0, 255, 0}, kBluePixel{0, 0, 255};

TEST_F(DynamicMeshTest, EachFrameDrawsTheVerticesItWrote)
{
    ASSERT_TRUE(mesh_.SetGeometry(4, {std::begin(kQuadList), std::end(kQuadList)}));
    EXPECT_FALSE(mesh_.HasBuffers()) << "made at first use";
    ExpectPixels(DrawFrame(), {{128, 128, kBluePixel}}, "nothing written: nothing drawn");

    ASSERT_TRUE(WriteQuadAt(0, 16, 16, 112, 240, kRed));
    EXPECT_TRUE(mesh_.HasBuffers());
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(mesh_.VertexBuffer()->GetDesc(&desc)));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, DWORD{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY});
    ExpectPixels(DrawFrame(), {{64, 128, kRedPixel}, {192, 128, kBluePixel}}, "first frame");

    // The next frame discards the last one's vertices: only the new quad shows.
    IDirect3DIndexBuffer9* indices = mesh_.IndexBuffer();
    ASSERT_TRUE(WriteQuadAt(0, 144, 64, 240, 192, kGreen));
    EXPECT_EQ(mesh_.IndexBuffer(), indices) << "indices stay while the geometry stays";
    ExpectPixels(DrawFrame(), {{64, 128, kBluePixel}, {192, 128, kGreenPixel}, {192, 32, kBluePixel}},
                 "second frame");

    struct Case {
        D3DPRIMITIVETYPE type;
        Rgba inside;
    };
    // Six indices as a strip: triangles (0,1,2), (1,2,2), (2,2,1), (2,1,3) cover the quad too.
    const Case types[] = {{D3DPT_TRIANGLESTRIP, kGreenPixel}, {D3DPT_POINTLIST, kBluePixel}};
    for (const Case& c : types) EXPECT_TRUE(DrawFrame(c.type).Near(192, 128, c.inside)) << "type " << c.type;
    EXPECT_FALSE(mesh_.WriteVertices<DX_V::PT>(device_.Get(), [](DX_V::PT*, uint32_t) { FAIL(); }))
        << "records of another stride are refused";
}

TEST_F(DynamicMeshTest, TheLargestGeometryReachesTheLastVertexAndIndex)
{
    // 65,536 vertices and 131,072 indices drawn as one strip: every index 0 except the
    // last six, whose last two triangles draw the quad of vertices 65,532 .. 65,535 (the
    // repeated 65,532 keeps the joining triangles degenerate).
    std::vector<uint16_t> indices(kMaxDefaultPoolIndices, 0);
    const uint16_t lastSix[] = {65532, 65532, 65532, 65533, 65534, 65535};
    std::copy(std::begin(lastSix), std::end(lastSix), indices.end() - 6);
    ASSERT_TRUE(mesh_.SetGeometry(kMaxDefaultPoolVertices, indices));
    EXPECT_EQ(mesh_.IndexCount(), kMaxDefaultPoolIndices);
    ASSERT_TRUE(WriteQuadAt(65532, 64, 64, 192, 192, kRed));
    ExpectPixels(DrawFrame(D3DPT_TRIANGLESTRIP), {{128, 128, kRedPixel}, {32, 32, kBluePixel}}, "the last quad");

    struct Case {
        const char* what;
        uint32_t vertices;
        size_t indices;
    };
    const Case refused[] = {
        {"a vertex past 16-bit indices", kMaxDefaultPoolVertices + 1, 6},
        {"an index more than two per vertex", 4, size_t{kMaxDefaultPoolIndices} + 1},
        {"no vertices", 0, 6},
        {"no indices", 4, 0},
    };
    for (const Case& c : refused) {
        ASSERT_TRUE(mesh_.SetGeometry(4, {std::begin(kQuadList), std::end(kQuadList)}));
        ASSERT_TRUE(mesh_.Create(device_.Get()));
        EXPECT_FALSE(mesh_.SetGeometry(c.vertices, std::vector<uint16_t>(c.indices, 0))) << c.what;
        EXPECT_FALSE(mesh_.HasBuffers()) << c.what << ": the old buffers are gone";
        EXPECT_EQ(mesh_.VertexCount(), 0u) << c.what;
        EXPECT_EQ(mesh_.IndexCount(), 0u) << c.what;
        EXPECT_FALSE(mesh_.Create(device_.Get())) << c.what;
        EXPECT_FALSE(WriteQuadAt(0, 0, 0, 1, 1, kRed)) << c.what;
    }
}

TEST_F(DynamicMeshTest, ChangedIndicesAreWrittenAgain)
{
    // Eight vertices: a red quad on the left (0..3) and a green one on the right (4..7).
    const auto writeBoth = [&] {
        return mesh_.WriteVertices<DX_V::PCT>(device_.Get(), [](DX_V::PCT* v, uint32_t) {
            const D3DCOLOR colours[2] = {kRed, kGreen};
            for (int q = 0; q < 2; ++q) {
                const float l = 16.0f + 128.0f * q, r = l + 96.0f;
                v[4 * q + 0] = {l, 240, 1, colours[q], 0, 1};
                v[4 * q + 1] = {l, 16, 1, colours[q], 0, 0};
                v[4 * q + 2] = {r, 240, 1, colours[q], 1, 1};
                v[4 * q + 3] = {r, 16, 1, colours[q], 1, 0};
            }
        });
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> indices;
        Rgba left, right;
    };
    const Case cases[] = {
        {"the left quad", {0, 1, 2, 2, 1, 3}, kRedPixel, kBluePixel},
        {"the right quad, same size", {4, 5, 6, 6, 5, 7}, kBluePixel, kGreenPixel},
        {"both, a new size", {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}, kRedPixel, kGreenPixel},
        {"indices past the vertices become 0", {8, 1, 2, 2, 1, 3, 9, 65535, 0}, kRedPixel, kBluePixel},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mesh_.SetGeometry(8, c.indices)) << c.what;
        ASSERT_TRUE(writeBoth()) << c.what;
        // (32, 200) lies only in the left quad's first triangle (0, 1, 2).
        ExpectPixels(DrawFrame(), {{32, 200, c.left}, {192, 128, c.right}}, c.what);
    }
}

TEST_F(DynamicMeshTest, ReleasedBeforeAResetAndMadeAgainAfterIt)
{
    ASSERT_TRUE(mesh_.SetGeometry(4, {std::begin(kQuadList), std::end(kQuadList)}));
    ASSERT_TRUE(mesh_.Create(device_.Get()));
    ASSERT_TRUE(WriteQuadAt(0, 64, 64, 192, 192, kRed));
    ExpectPixels(DrawFrame(), {{128, 128, kRedPixel}}, "before the reset");

    EXPECT_EQ(ResetDevice(), D3DERR_INVALIDCALL) << "the default-pool buffers block a reset";
    mesh_.Release();
    EXPECT_FALSE(mesh_.HasBuffers());
    EXPECT_EQ(mesh_.VertexCount(), 4u) << "the geometry stays";
    ASSERT_EQ(ResetDevice(), D3D_OK);
    ExpectPixels(DrawFrame(), {{128, 128, kBluePixel}}, "released: nothing drawn");

    // First use after the reset: the vertex write makes both buffers and the indices.
    ASSERT_TRUE(WriteQuadAt(0, 64, 64, 192, 192, kGreen));
    EXPECT_TRUE(mesh_.HasBuffers());
    ExpectPixels(DrawFrame(), {{128, 128, kGreenPixel}, {32, 32, kBluePixel}}, "first use after the reset");

    // The ready step: Create makes them; a frame's vertices are still needed to draw.
    mesh_.Release();
    ASSERT_EQ(ResetDevice(), D3D_OK);
    ASSERT_TRUE(mesh_.Create(device_.Get()));
    ExpectPixels(DrawFrame(), {{128, 128, kBluePixel}}, "made, not yet written");
    ASSERT_TRUE(WriteQuadAt(0, 64, 64, 192, 192, kRed));
    ExpectPixels(DrawFrame(), {{128, 128, kRedPixel}}, "ready step, then a frame");
}

}  // namespace
