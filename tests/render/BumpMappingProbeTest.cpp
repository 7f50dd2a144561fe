// What fixed-function environment bump mapping does on this platform, as the lake light
// uses it: a V8U8 bump map on stage 0 (BUMPENVMAP), a picture on stage 1 (coordinate
// set 1, SELECTARG1), FVF 0x202 through the transforms. Signed texels 0x40 and 0xC0 give
// du = +0.504 and -0.504; the offsets are u' = u + M00 du + M10 dv, v' = v + M01 du +
// M11 dv; the result is opaque with blending on or off; no bump map, no offset.
#include "render/RenderFixture.h"
#include "support/BumpTextures.h"

#include <bit>
#include <cmath>

namespace {

struct BumpVertex {
    float x, y, z;
    float bumpU, bumpV;
    float u, v;
};
constexpr DWORD kBumpFVF = D3DFVF_XYZ | D3DFVF_TEX2;  // 0x202
static_assert(sizeof(BumpVertex) == 28);

constexpr float kLow = 0.5f, kHigh = 0.75f;  // the picture's coordinates over the quad
constexpr int kLeft = 64, kSize = 64;       // the quad in pixels

class BumpMappingProbe : public RenderFixture {
protected:
    // 256 x 256: red = x, green = y, opaque.
    ComHolder<IDirect3DTexture9> Ramp()
    {
        ComHolder<IDirect3DTexture9> ramp;
        D3DLOCKED_RECT locked{};
        if (FAILED(device_->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, ramp.Receive(), nullptr)) ||
            FAILED(ramp->LockRect(0, &locked, nullptr, 0)))
            return {};
        for (UINT y = 0; y < 256; ++y)
            for (UINT x = 0; x < 256; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xFF000000u | x << 16 | y << 8;
        ramp->UnlockRect(0);
        return ramp;
    }
    ComHolder<IDirect3DTexture9> Bump(uint8_t du, uint8_t dv)
    {
        return MakeBumpTexture(device_.Get(), 4, [=](UINT, UINT) { return std::pair{du, dv}; });
    }

    // The quad with `bump` on stage 0 and `picture` on stage 1, matrix m.
    void Draw(IDirect3DTexture9* bump, IDirect3DTexture9* picture, const float (&m)[4], BOOL blend)
    {
        BeginDraw(0xFF0000FF);
        IDirect3DDevice9* d = device_.Get();
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        d->SetTexture(0, bump);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        const D3DTEXTURESTAGESTATETYPE entries[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                     D3DTSS_BUMPENVMAT11};
        for (int i = 0; i < 4; ++i) d->SetTextureStageState(0, entries[i], std::bit_cast<DWORD>(m[i]));
        d->SetTexture(1, picture);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const float l = kLeft, r = kLeft + kSize;
        const BumpVertex quad[6] = {{l, l, 0, 0, 0, kLow, kLow},   {l, r, 0, 0, 1, kLow, kHigh},
                                    {r, r, 0, 1, 1, kHigh, kHigh}, {l, l, 0, 0, 0, kLow, kLow},
                                    {r, r, 0, 1, 1, kHigh, kHigh}, {r, l, 0, 1, 0, kHigh, kLow}};
        d->SetVertexShader(nullptr);
        d->SetFVF(kBumpFVF);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(BumpVertex));
        d->SetTexture(1, nullptr);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        EndDraw();
    }
};

TEST_F(BumpMappingProbe, SignedTexelsOffsetThePictureThroughTheMatrix)
{
    const ComHolder<IDirect3DTexture9> ramp = Ramp();
    ASSERT_TRUE(ramp);
    constexpr float kDu = 0.504f;  // texel 0x40; 0xC0 gives its negative
    const struct {
        const char* what;
        uint8_t du, dv;
        float m[4];  // M00, M01, M10, M11
        float offsetU, offsetV;
        BOOL blend;
    } cases[] = {
        {"du 0x40 through M00", 0x40, 0, {0.5f, 0, 0, 0.5f}, 0.5f * kDu, 0, FALSE},
        {"du 0xC0 through M00", 0xC0, 0, {0.5f, 0, 0, 0.5f}, -0.5f * kDu, 0, FALSE},
        {"dv 0x40 through M11", 0, 0x40, {0.5f, 0, 0, 0.5f}, 0, 0.5f * kDu, FALSE},
        {"du 0x40 through M01 moves v", 0x40, 0, {0, 0.5f, 0, 0}, 0, 0.5f * kDu, FALSE},
        {"dv 0x40 through M10 moves u", 0, 0x40, {0, 0, 0.5f, 0}, 0.5f * kDu, 0, FALSE},
        {"blending on: still opaque", 0x40, 0, {0.5f, 0, 0, 0.5f}, 0.5f * kDu, 0, TRUE},
    };
    // The quad's centre pixel reads the picture at (0.627, 0.627) before the offset.
    const float centre = kLow + (kSize / 2 + 0.5f) / kSize * (kHigh - kLow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ComHolder<IDirect3DTexture9> bump = Bump(c.du, c.dv);
        ASSERT_TRUE(bump);
        Draw(bump.Get(), ramp.Get(), c.m, c.blend);
        const Rgba expected{uint8_t(std::floor((centre + c.offsetU) * 256)), uint8_t(std::floor((centre + c.offsetV) * 256)),
                            0};
        EXPECT_TRUE(ProbeBackBuffer().Near(kLeft + kSize / 2, kLeft + kSize / 2, expected, 3));
    }

    // No bump map: the stage samples (0, 0, 0, 1), no offset.
    const float m[4] = {1, 1, 1, 1};
    Draw(nullptr, ramp.Get(), m, TRUE);
    const uint8_t still = uint8_t(std::floor(centre * 256));
    EXPECT_TRUE(ProbeBackBuffer().Near(kLeft + kSize / 2, kLeft + kSize / 2, Rgba{still, still, 0}, 3));
}

}  // namespace
