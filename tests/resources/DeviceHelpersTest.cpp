// The core's small Direct3D helpers on a real device.
#include "ResourceTestSupport.h"

#include "resources/DeviceHelpers.h"
#include "resources/TextureLoading.h"

#include <vector>

namespace {

// Checks the helpers that make grid index buffers, render-target textures, texture copies and
// back-buffer descriptions, by asking Direct3D to describe what was made and by reading indices or
// pixels back. The tests are independent of each other and share only the fixture's device. Beside
// the normal result they pin down what a caller finds after a refusal: a null buffer with a count
// of 0, an emptied slot, a null copy or a zero width.
class DeviceHelpers : public DeviceFixture {};

// Copies the first `count` indices out of the buffer. The caller must not ask for more than the
// buffer holds, as the length is not checked here; a failed lock gives an empty vector, which then
// fails the caller's comparison.
std::vector<WORD> ReadIndices(IDirect3DIndexBuffer9* buffer, uint32_t count)
{
    std::vector<WORD> indices;
    void* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return indices;
    indices.assign(static_cast<const WORD*>(data), static_cast<const WORD*>(data) + count);
    buffer->Unlock();
    return indices;
}

TEST_F(DeviceHelpers, GridIndicesRunRowByRowTwoTrianglesPerCell)
{
    GridIndices grid;
    CreateGridIndexBuffer(device_.Get(), grid, 3, 2);
    ASSERT_TRUE(grid.buffer);
    EXPECT_EQ(grid.triangleCount, 4u);
    // Three columns and two rows number the vertices 0 1 2 above 3 4 5. The left cell gives 0 1 3
    // and 3 1 4, the right one 1 2 4 and 4 2 5, so both triangles of a cell share its diagonal and
    // turn the same way.
    const std::vector<WORD> expected = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
    EXPECT_EQ(ReadIndices(grid.buffer.Get(), 12), expected);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(grid.buffer->GetDesc(&desc)));
    // 12 indices of 2 bytes.
    EXPECT_EQ(desc.Size, 24u);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
}

TEST_F(DeviceHelpers, GridsBeyondSixteenBitIndicesOrWithoutCellsGetNoBuffer)
{
    struct Case {
        uint32_t columns, rows, triangles;
    };
    // The limit is on vertices, not on sides: 256 x 257 is 65792 and too many. 0x80000000 squared
    // is 2^62, which wraps to 0 in 32 bits, so a product taken in 32 bits would hide the excess. A
    // single row or column has no cells.
    const Case cases[] = {
        {256, 256, 2 * 255 * 255},  // 65536 vertices: the last index is 65535
        {256, 257, 0},
        {65537, 2, 0},
        {0x80000000u, 0x80000000u, 0},
        {1, 5, 0},
        {5, 1, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        GridIndices grid;
        // A stale count shows whether a refused grid really sets it to 0.
        grid.triangleCount = 99;
        CreateGridIndexBuffer(device_.Get(), grid, c.columns, c.rows);
        EXPECT_EQ(grid.triangleCount, c.triangles) << c.columns << " x " << c.rows;
        EXPECT_EQ(bool(grid.buffer), c.triangles > 0) << c.columns << " x " << c.rows;
    }
    // The largest grid has 130050 triangles, so 390150 indices, and its last one must reach 65535
    // without wrapping.
    GridIndices big;
    CreateGridIndexBuffer(device_.Get(), big, 256, 256);
    const std::vector<WORD> all = ReadIndices(big.buffer.Get(), big.triangleCount * 3);
    ASSERT_EQ(all.size(), size_t(big.triangleCount) * 3);
    EXPECT_EQ(all.back(), 65535);
}

TEST_F(DeviceHelpers, RenderTargetTexturesLiveInTheDefaultPoolAndReplaceTheSlot)
{
    ComHolder<IDirect3DTexture9> slot;
    ASSERT_TRUE(SUCCEEDED(CreateRenderTargetTexture(device_.Get(), slot, 64, 32)));
    ASSERT_TRUE(slot);
    D3DSURFACE_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(slot->GetLevelDesc(0, &desc)));
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(slot->GetLevelCount(), 1u);

    // The old texture is released when the slot is filled again.
    IDirect3DTexture9* old = slot.Get();
    // This extra reference keeps the old texture alive after the slot lets go. If the Release
    // below returns 0, the slot's own reference was gone.
    old->AddRef();
    ASSERT_TRUE(SUCCEEDED(CreateRenderTargetTexture(device_.Get(), slot, 16, 16)));
    EXPECT_EQ(old->Release(), 0u);

    // It takes rendering.
    ComHolder<IDirect3DSurface9> surface;
    ASSERT_TRUE(SUCCEEDED(slot->GetSurfaceLevel(0, surface.Receive())));
    ASSERT_TRUE(SUCCEEDED(device_->ColorFill(surface.Get(), nullptr, D3DCOLOR_ARGB(255, 0, 255, 0))));
    EXPECT_TRUE(ProbeSurface(surface.Get()).Near(8, 8, kGreen));

    EXPECT_TRUE(FAILED(CreateRenderTargetTexture(nullptr, slot, 16, 16)));
    // A failed creation empties the slot, so the caller cannot go on drawing into the previous
    // texture.
    EXPECT_FALSE(slot);
}

TEST_F(DeviceHelpers, TextureCopiesResampleLevelZeroAtTheAskedSize)
{
    const std::vector<uint8_t> bytes = ReadDataFile(L"quadrants.png");
    const TextureLoad source = CreateTextureFromMemory(device_.Get(), bytes.data(), bytes.size());
    ASSERT_TRUE(source.Succeeded());

    IDirect3DTexture9* picture = source.texture.Get();
    const ComHolder<IDirect3DTexture9> copy = CreateTextureCopy(device_.Get(), 32, 64, D3DFMT_A8R8G8B8, picture);
    ASSERT_TRUE(copy);
    D3DSURFACE_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(copy->GetLevelDesc(0, &desc)));
    EXPECT_EQ(desc.Width, 64u);   // width and height are taken in that order: height first
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // 64, 32, 16, 8, 4, 2 and 1 make seven levels.
    EXPECT_EQ(copy->GetLevelCount(), 7u) << "a full mipmap chain";

    DrawFullScreen(device_.Get(), copy.Get(), kWidth, kHeight);
    const PixelProbe probe = ProbeBackBuffer();
    // The four probes sit at the centres of the quadrants, away from the edges that resampling
    // blurs.
    EXPECT_TRUE(probe.Near(64, 64, kRed, 3));
    EXPECT_TRUE(probe.Near(192, 64, kGreen, 3));
    EXPECT_TRUE(probe.Near(64, 192, kBlue, 3));
    EXPECT_TRUE(probe.Near(192, 192, kWhite, 3));

    EXPECT_TRUE(CreateTextureCopy(device_.Get(), 16, 16, D3DFMT_UNKNOWN, picture)) << "the source's format";
    EXPECT_FALSE(CreateTextureCopy(device_.Get(), 16, 16, D3DFMT_A8R8G8B8, nullptr)) << "no source, no copy";
}

TEST_F(DeviceHelpers, BackBufferDescription)
{
    const D3DSURFACE_DESC desc = GetBackBufferDesc(device_.Get());
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // Without a device the description still comes back, with a width of 0, so callers can test
    // for it.
    EXPECT_EQ(GetBackBufferDesc(nullptr).Width, 0u);
}

}  // namespace
