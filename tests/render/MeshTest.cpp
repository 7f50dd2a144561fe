// Indexed and textured meshes on the real device: quad buffers, hostile quad counts,
// shared buffers of copies, meshes drawn and read back, and the default-pool creators'
// limits, pools and zero fill.
#include "common/NumericGuards.h"
#include "render/BufferLock.h"
#include "render/Mesh.h"
#include "render/QuadHelpers.h"
#include "render/RenderFixture.h"

namespace {

using MeshTest = RenderFixture;

// Writes quad q of a PCT mesh as a pixel rectangle of one colour with the standard
// texture coordinates, in the sprite order (bottom-left, top-left, bottom-right, top-right).
void WriteSpriteQuad(IndexedMesh& mesh, uint32_t q, float l, float t, float r, float b, D3DCOLOR colour)
{
    // The lock lives until the function returns, so the four corner writes land in locked memory.
    // It also stores its pointer in mesh.lockedVertices, which the second assertion compares with
    // the records handed out.
    ScopedVertexLock lock(mesh.vertexBuffer.Get(), &mesh.lockedVertices);
    DX_V::PCT* v = lock.Records<DX_V::PCT>(mesh.vertexCount);
    // A fatal assertion leaves only this helper, not the test that called it: after a failed lock
    // nothing is written and the caller still goes on to draw.
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(mesh.lockedVertices, v) << "the lock publishes its pointer";
    // Quad q owns vertices 4q to 4q + 3, so q = 1 starts at vertex 4, the block that indices 4, 5,
    // 6, 6, 5, 7 refer to. q must stay below the quad count the buffers were made for.
    v += 4 * q;
    v[0] = {l, b, 1, colour, 0, 1};
    v[1] = {l, t, 1, colour, 0, 0};
    v[2] = {r, b, 1, colour, 1, 1};
    v[3] = {r, t, 1, colour, 1, 0};
}

// Draws the whole mesh from its first vertex and first index. The number of triangles comes from
// triangleCount, because primitiveCount stays 0 in a mesh made by CreateQuadBuffers.
void DrawIndexed(IDirect3DDevice9* device, const IndexedMesh& mesh)
{
    SetStreamPCT(device, mesh);
    device->SetIndices(mesh.indexBuffer.Get());
    device->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, mesh.triangleCount);
}

TEST_F(MeshTest, FreshMeshHasNoBuffers)
{
    TexturedMesh mesh;
    EXPECT_FALSE(mesh.vertexBuffer);
    EXPECT_FALSE(mesh.indexBuffer);
    EXPECT_FALSE(mesh.texture);
    EXPECT_EQ(mesh.vertexCount, 0u);
    // The strip is only the default: CreateQuadBuffers switches the mesh to a triangle list, which
    // the indexed quads need.
    EXPECT_EQ(mesh.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(mesh.primitiveCount, 0u);
    EXPECT_EQ(mesh.triangleCount, 0u);
    EXPECT_EQ(mesh.drawFlag, 0);
}

TEST_F(MeshTest, QuadBuffersIndexEachQuadAndStartZeroed)
{
    IndexedMesh mesh;
    // Two quads need 2 x 4 = 8 vertices, 2 x 2 = 4 triangles and 2 x 6 = 12 indices.
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, 2));
    EXPECT_EQ(mesh.vertexCount, 8u);
    EXPECT_EQ(mesh.triangleCount, 4u);
    EXPECT_EQ(mesh.primitiveType, D3DPT_TRIANGLELIST);
    EXPECT_EQ(mesh.primitiveCount, 0u);
    EXPECT_EQ(mesh.lockedIndices, nullptr) << "unlocked after filling";
    // Triangles 0, 1, 2 and 2, 1, 3 share the edge between vertices 1 and 2 and turn the same way,
    // so culling treats both halves of a quad alike. The second quad repeats the pattern with 4
    // added.
    EXPECT_EQ(ReadIndices(mesh, 12), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));

    // With zeroed vertices a quad that was never written has its corners on one point and covers
    // no pixels.
    for (const DX_V::PCT& v : ReadVertices<DX_V::PCT>(mesh, 8)) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.colour, 0u);
        EXPECT_EQ(v.u, 0.0f);
    }
}

TEST_F(MeshTest, HostileQuadCountsAreRefused)
{
    struct Case {
        uint32_t quads;
        bool made;
    };
    // The limit follows from the index type: 65,536 vertices divided by 4 per quad gives 16,384
    // quads. The two largest counts also check that the test is made before multiplying, since a
    // wrapped product could look small enough to accept.
    const Case cases[] = {
        {0, false},                       // nothing to draw: no buffers
        {kMaxQuadsPerBuffer, true},       // the last count 16-bit indices reach
        {kMaxQuadsPerBuffer + 1, false},  // index 65,536 would wrap
        {0x40000000, false},              // 4n wraps to 0 in 32 bits
        {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        IndexedMesh mesh;
        // The mesh starts with valid buffers for one quad, so a refused second call has something
        // to clear. Without this step the checks for empty buffers and zero counts would pass on a
        // call that did nothing.
        ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, 1));
        EXPECT_EQ(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, c.quads), c.made) << c.quads;
        EXPECT_EQ(bool(mesh.vertexBuffer), c.made) << c.quads << ": a refusal leaves no old buffer behind";
        EXPECT_EQ(bool(mesh.indexBuffer), c.made) << c.quads;
        // The product is formed only for accepted counts, so the expectation itself cannot wrap.
        EXPECT_EQ(mesh.vertexCount, c.made ? c.quads * 4 : 0u) << c.quads;
        EXPECT_EQ(mesh.triangleCount, c.made ? c.quads * 2 : 0u) << c.quads;
    }

    IndexedMesh last;
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), last, kMaxQuadsPerBuffer));
    const std::vector<uint16_t> indices = ReadIndices(last, size_t{kMaxQuadsPerBuffer} * 6);
    ASSERT_EQ(indices.size(), size_t{kMaxQuadsPerBuffer} * 6);
    // The last quad starts at vertex 4 x 16,383 = 65,532 and its final index is that plus 3, the
    // largest value 16 bits hold.
    EXPECT_EQ(indices.back(), 65535);

    IndexedMesh direct;
    // CreateBuffers takes a vertex count and an index count. Indices 0 to 65,535 reach 65,536
    // vertices, so 65,537 is the first count refused.
    EXPECT_FALSE(IndexedMesh::CreateBuffers(device_.Get(), direct, 65537, 6)) << "more vertices than 16 bits reach";
    EXPECT_FALSE(direct.vertexBuffer || direct.indexBuffer);
    // Seven indices make two whole triangles; the seventh is not counted.
    EXPECT_TRUE(IndexedMesh::CreateBuffers(device_.Get(), direct, 3, 7));
    EXPECT_EQ(direct.triangleCount, 2u) << "index count / 3";
}

TEST_F(MeshTest, CopiesShareBuffersByReference)
{
    TexturedMesh source;
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), source, 1));
    source.texture = SolidTexture(kRed);
    IDirect3DVertexBuffer9* vb = source.vertexBuffer.Get();
    IDirect3DIndexBuffer9* ib = source.indexBuffer.Get();
    // The raw pointers above take no reference, so these counts are the baseline and the later
    // checks need only the difference from it.
    const ULONG vbRefs = RefCount(vb), ibRefs = RefCount(ib);
    {
        // The inner scope destroys the copy before the counts are read again, which shows that its
        // destructor gives back exactly what its constructor took.
        TexturedMesh copy(source);
        EXPECT_EQ(copy.vertexBuffer.Get(), vb);
        EXPECT_EQ(copy.indexBuffer.Get(), ib);
        EXPECT_EQ(copy.vertexCount, 4u);
        EXPECT_EQ(copy.triangleCount, 2u);
        EXPECT_EQ(RefCount(vb), vbRefs + 1);
        EXPECT_EQ(RefCount(ib), ibRefs + 1);
    }
    EXPECT_EQ(RefCount(vb), vbRefs) << "the copy released its references";

    // Self-assignment keeps the buffers (the reference is taken before the release).
    IndexedMesh& self = source;
    // Going through an IndexedMesh reference selects the base type's assignment, so this exercises
    // the buffer handling alone. Releasing first could destroy a buffer whose only owner is the
    // mesh being assigned.
    self = self;
    ASSERT_EQ(source.vertexBuffer.Get(), vb);
    EXPECT_EQ(RefCount(vb), vbRefs);

    // A copy made while the source is locked does not take the locked pointer.
    ScopedVertexLock lock(source.vertexBuffer.Get(), &source.lockedVertices);
    // Only the IndexedMesh part of the textured source is copied. The lock above stays in scope to
    // the end of the test, so the source still has its pointer at the next check while the copy,
    // which did not make the lock, has none.
    IndexedMesh copy(source);
    EXPECT_NE(source.lockedVertices, nullptr);
    EXPECT_EQ(copy.lockedVertices, nullptr);
}

TEST_F(MeshTest, IndexedQuadsDrawnWhereWritten)
{
    IndexedMesh mesh;
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, 2));
    // The rectangles leave a strip from x = 112 to 144 uncovered, so a quad written to the wrong
    // vertices or drawn too wide shows up in the gap.
    WriteSpriteQuad(mesh, 0, 16, 16, 112, 240, kRed);
    WriteSpriteQuad(mesh, 1, 144, 64, 240, 192, kGreen);

    BeginDraw(kBlue);
    DrawIndexed(device_.Get(), mesh);
    EndDraw();

    const PixelProbe probe = ProbeBackBuffer();
    struct Case {
        int x, y;
        Rgba expected;
    };
    // The first three points lie inside the quads, one of them close to the red quad's bottom-left
    // corner. The blue ones lie above the green quad, in the gap between the two and below the
    // green quad.
    const Case cases[] = {{64, 128, {255, 0, 0}}, {20, 230, {255, 0, 0}},  {192, 128, {0, 255, 0}},
                          {192, 32, {0, 0, 255}}, {128, 128, {0, 0, 255}}, {192, 220, {0, 0, 255}}};
    for (const Case& c : cases) EXPECT_TRUE(probe.Near(c.x, c.y, c.expected));
}

TEST_F(MeshTest, TexturedMeshDrawsItsTexture)
{
    TexturedMesh mesh;
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, 1));
    mesh.texture = SolidTexture(0xFFFFFF00);
    // The vertices are white and the background is blue, so yellow in the middle can only come
    // from the texture.
    WriteSpriteQuad(mesh, 0, 64, 64, 192, 192, 0xFFFFFFFF);

    BeginDraw(kBlue, true);
    device_->SetTexture(0, mesh.texture.Get());
    DrawIndexed(device_.Get(), mesh);
    // The device holds a reference to a bound texture; unbinding it lets the texture go when the
    // mesh does.
    device_->SetTexture(0, nullptr);
    EndDraw();

    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, {255, 255, 0}));
    EXPECT_TRUE(probe.Near(32, 128, {0, 0, 255}));
}

TEST_F(MeshTest, ManagedBuffersSurviveADeviceReset)
{
    IndexedMesh mesh;
    ASSERT_TRUE(IndexedMesh::CreateQuadBuffers(device_.Get(), mesh, 1));
    WriteSpriteQuad(mesh, 0, 64, 64, 192, 192, kRed);

    // Nothing is written again after the reset. Direct3D keeps a system-memory copy of managed
    // resources and restores them from it, so the red quad must still be there.
    ASSERT_TRUE(SUCCEEDED(ResetDevice()));

    BeginDraw(kBlue);
    DrawIndexed(device_.Get(), mesh);
    EndDraw();
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 0}));
}

// Every byte of a buffer (locked with flags 0) is zero. Wine keeps the contents of
// write-only default-pool buffers readable, which is what lets this test see them.
template <class Buffer>
::testing::AssertionResult AllBytesZero(Buffer* buffer)
{
    ScopedBufferLock<Buffer> lock(buffer);
    const auto* bytes = static_cast<const unsigned char*>(lock.Data());
    // Returning a failure, rather than asserting here, lets the caller add the name of its case.
    // The check must come before the loop, which reads through the pointer.
    if (!bytes) return ::testing::AssertionFailure() << "cannot lock";
    // Stops at the first byte that is not zero and converts it to int, so that it prints as a
    // number and not as a character.
    for (size_t i = 0; i < lock.Bytes(); ++i)
        if (bytes[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " is " << int{bytes[i]};
    return ::testing::AssertionSuccess();
}

TEST_F(MeshTest, DefaultPoolBuffersFollowSixteenBitIndices)
{
    constexpr uint32_t kStride = sizeof(DX_V::PCT);
    // Adding 2^32 to a small count leaves its low 32 bits unchanged: a creator that narrowed the
    // count before checking it would see 4 or 6 and accept it.
    constexpr uint64_t kWraps32 = uint64_t{1} << 32;
    struct Case {
        const char* what;
        uint64_t count;
        uint32_t stride;
        bool made;
    };
    const Case vertexCases[] = {
        {"one vertex", 1, kStride, true},
        {"every 16-bit index", kMaxDefaultPoolVertices, kStride, true},
        {"one more", kMaxDefaultPoolVertices + 1, kStride, false},
        {"none", 0, kStride, false},
        {"a count that is 4 in 32 bits", kWraps32 + 4, kStride, false},
        {"bytes past 32 bits (65,536 x 65,537 is 65,536 in 32 bits)", kMaxDefaultPoolVertices, 65537, false},
        {"no stride", 4, 0, false},
    };
    for (const Case& c : vertexCases) {
        ComHolder<IDirect3DVertexBuffer9> vb =
            CreateZeroedDynamicVertexBuffer(device_.Get(), c.count, c.stride, DX_V::PCT::kFVF);
        // Fatal, because the descriptor checks below make sense only when the outcome is the
        // expected one; refused cases then skip them.
        ASSERT_EQ(bool(vb), c.made) << c.what;
        if (!vb) continue;
        D3DVERTEXBUFFER_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(vb->GetDesc(&desc)));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT) << c.what;
        EXPECT_EQ(desc.Usage, DWORD{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY}) << c.what;
        EXPECT_EQ(desc.Size, c.count * c.stride) << c.what;
        EXPECT_TRUE(AllBytesZero(vb.Get())) << c.what;
    }
    // The managed creator shares the 64-bit size check.
    EXPECT_FALSE(CreateZeroedVertexBuffer(device_.Get(), 65536, 65537, DX_V::PCT::kFVF));

    // The managed quad limit is 16,384 x 6 = 98,304 indices. One more is accepted here, while the
    // managed creator refuses the same count at the end of the test.
    const Case indexCases[] = {
        {"two per cell of the largest strip", kMaxDefaultPoolIndices, 2, true},
        {"beyond the managed quad limit", uint64_t{kMaxQuadsPerBuffer} * 6 + 1, 2, true},
        {"one more", kMaxDefaultPoolIndices + 1, 2, false},
        {"none", 0, 2, false},
        {"a count that is 6 in 32 bits", kWraps32 + 6, 2, false},
    };
    for (const Case& c : indexCases) {
        // The creator takes a count alone: its indices are 16 bits wide, so the size is the count
        // x 2.
        ComHolder<IDirect3DIndexBuffer9> ib = CreateZeroedDefaultIndexBuffer(device_.Get(), c.count);
        ASSERT_EQ(bool(ib), c.made) << c.what;
        if (!ib) continue;
        D3DINDEXBUFFER_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(ib->GetDesc(&desc)));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT) << c.what;
        EXPECT_EQ(desc.Format, D3DFMT_INDEX16) << c.what;
        EXPECT_EQ(desc.Size, c.count * 2) << c.what;
        EXPECT_TRUE(AllBytesZero(ib.Get())) << c.what;
    }
    EXPECT_FALSE(CreateZeroedIndexBuffer(device_.Get(), uint64_t{kMaxQuadsPerBuffer} * 6 + 1))
        << "managed index buffers keep the quad limit";
    EXPECT_FALSE(CreateZeroedDefaultIndexBuffer(nullptr, 6)) << "no device";
}

TEST_F(MeshTest, DefaultPoolBuffersBlockAResetUntilReleased)
{
    ComHolder<IDirect3DVertexBuffer9> vb = CreateZeroedDynamicVertexBuffer(device_.Get(), 4, 24, DX_V::PCT::kFVF);
    ComHolder<IDirect3DIndexBuffer9> ib = CreateZeroedDefaultIndexBuffer(device_.Get(), 6);
    // Both buffers must exist, or the refused resets below would prove nothing about them.
    ASSERT_TRUE(vb && ib);
    // Direct3D refuses a reset while default-pool resources exist. Releasing the buffers one at a
    // time shows that either kind is enough to block it, and the last reset has to succeed to make
    // the device usable again.
    EXPECT_EQ(ResetDevice(), D3DERR_INVALIDCALL) << "both buffers alive";
    vb.Reset();
    EXPECT_EQ(ResetDevice(), D3DERR_INVALIDCALL) << "the index buffer alive";
    ib.Reset();
    EXPECT_EQ(ResetDevice(), D3D_OK);
}

}  // namespace
