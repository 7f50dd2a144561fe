// The glyph quad batch on a real device: its chunks of 16,383 quads, and quads with
// known centre, colour and texture coordinates read back in place and upright.
#include "effects/lights/QuadBatch.h"

#include "support/DeviceFixture.h"

#include <d3dx9math.h>

namespace {

using QuadBatchTest = DeviceFixture;

TEST_F(QuadBatchTest, QuadsFillChunksOf16383)
{
    const struct {
        uint32_t quads;
        std::vector<uint32_t> chunks;
    } cases[] = {
        {0, {0}},
        {3185, {3185}},  // 65 x 49 cells: 1024 x 768 at cell 16
        {16383, {16383, 0}},  // an exact multiple: a trailing chunk without quads or buffers
        {130351, {16383, 16383, 16383, 16383, 16383, 16383, 16383, 15670}},  // 1920 x 1080 at cell 4
    };
    QuadBatch batch;
    EXPECT_EQ(batch.ChunkCount(), 1u) << "one chunk, no quads";
    EXPECT_EQ(batch.QuadCount(), 0u);
    const ComHolder<IDirect3DTexture9> white = SolidTexture(0xFFFFFFFF);
    batch.SetTexture(white.Get());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quads << " quads");
        batch.Resize(device_.Get(), c.quads);
        EXPECT_EQ(batch.QuadCount(), c.quads);
        ASSERT_EQ(batch.ChunkCount(), c.chunks.size());
        for (size_t k = 0; k < c.chunks.size(); ++k) {
            const TexturedMesh& chunk = batch.Chunk(k);
            EXPECT_EQ(batch.ChunkQuads(k), c.chunks[k]) << "chunk " << k;
            EXPECT_EQ(bool(chunk.vertexBuffer), c.chunks[k] > 0) << "chunk " << k;
            EXPECT_EQ(chunk.vertexCount, 4 * c.chunks[k]) << "chunk " << k;
            EXPECT_EQ(chunk.texture.Get(), white.Get()) << "every chunk takes the texture";
        }
        // Writing every quad and one past the end touches only what exists.
        batch.LockAll();
        for (uint32_t i = 0; i <= c.quads; ++i) batch.SetQuadColour(i, 0xFFFFFFFF);
        batch.UnlockAll();
        ASSERT_EQ(device_->BeginScene(), S_OK);
        batch.Draw(device_.Get());
        device_->EndScene();
    }
}

// A 64 x 64 gradient (red grows to the right, green downwards) on 128-pixel quads in an
// orthographic view of the back buffer (y down).
TEST_F(QuadBatchTest, AQuadShowsItsTextureUprightInItsColour)
{
    ComHolder<IDirect3DTexture9> gradient;
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, gradient.Receive(), nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(gradient->LockRect(0, &locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                D3DCOLOR_ARGB(255, x * 4 + 2, y * 4 + 2, 0);
    gradient->UnlockRect(0);

    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoOffCenterLH(&projection, 0, float(kWidth), float(kHeight), 0, 0, 1);
    const struct {
        const char* what;
        D3DCOLOR colour;
        Rgba topLeft, bottomRight;  // a quarter in from the corners
    } cases[] = {
        {"white", 0xFFFFFFFF, {32, 32, 0}, {224, 224, 0}},
        {"red only", 0xFFFF0000, {32, 0, 0}, {224, 0, 0}},
        {"half alpha", 0x80FFFFFF, {16, 16, 0}, {112, 112, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuadBatch batch;
        batch.SetTexture(gradient.Get());
        batch.Resize(device_.Get(), 2);
        batch.LockAll();
        batch.SetQuadCorners(1, D3DXVECTOR3(128, 128, 0), D3DXVECTOR3(64, 0, 0), D3DXVECTOR3(0, 64, 0));
        batch.SetQuadColour(1, c.colour);
        batch.SetQuadUV(1, 0.0f, 1.0f, 0.0f, 1.0f);
        batch.UnlockAll();  // quad 0 stays at the origin, colour 0: nothing
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->SetTransform(D3DTS_WORLD, &identity);
        device_->SetTransform(D3DTS_VIEW, &identity);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);  // left by an earlier draw
        ASSERT_EQ(device_->BeginScene(), S_OK);
        batch.Draw(device_.Get());
        device_->EndScene();
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(80, 80, c.topLeft, 6)) << "texel (8, 8) at the top left";
        EXPECT_TRUE(probe.Near(176, 176, c.bottomRight, 6)) << "texel (56, 56) at the bottom right";
        EXPECT_TRUE(probe.Near(60, 128, Rgba{0, 0, 0}, 0)) << "outside the quad";
        EXPECT_TRUE(probe.Near(196, 128, Rgba{0, 0, 0}, 0)) << "outside the quad";
    }
}

}  // namespace
