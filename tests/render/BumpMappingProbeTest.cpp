// What fixed-function environment bump mapping does on this platform, as the lake light
// uses it: a V8U8 bump map on stage 0 (BUMPENVMAP), a picture on stage 1 (coordinate
// set 1, SELECTARG1), FVF 0x202 through the transforms. Signed texels 0x40 and 0xC0 give
// du = +0.504 and -0.504; the offsets are u' = u + M00 du + M10 dv, v' = v + M01 du +
// M11 dv; the result is opaque with blending on or off; no bump map, no offset.
// The glass-ball light adds three more: a V16U16 slope map (signed 16-bit texels,
// 32767 standing for 1), camera-space texture generation on stage 1 through a texture
// matrix whose fourth row translates (the bump offset comes after the matrix), and an
// A8 mask's alpha carried past a second stage that only selects its colour.
#include "render/RenderFixture.h"
#include "support/BumpTextures.h"

#include <algorithm>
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
    // The ramp's point-sampled colour at (u, v).
    static Rgba RampColour(float u, float v) { return Rgba{uint8_t(std::floor(u * 256)), uint8_t(std::floor(v * 256)), 0}; }

    ComHolder<IDirect3DTexture9> Bump(uint8_t du, uint8_t dv)
    {
        return MakeBumpTexture(device_.Get(), 4, [=](UINT, UINT) { return std::pair{du, dv}; });
    }

    ComHolder<IDirect3DTexture9> WideBump(int16_t du, int16_t dv)
    {
        return MakeWideBumpTexture(device_.Get(), 4, [=](UINT, UINT) { return std::pair{du, dv}; });
    }

    // Stage 0 offsets stage 1's coordinates by `bump` through matrix m (M00, M01, M10, M11).
    void SetBumpStage(IDirect3DTexture9* bump, const float (&m)[4])
    {
        IDirect3DDevice9* d = device_.Get();
        d->SetTexture(0, bump);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        const D3DTEXTURESTAGESTATETYPE entries[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                     D3DTSS_BUMPENVMAT11};
        for (int i = 0; i < 4; ++i) d->SetTextureStageState(0, entries[i], std::bit_cast<DWORD>(m[i]));
    }

    // Stage 1 shows `picture` (point sampled, clamped) from coordinate set 1.
    void SetPictureStage(IDirect3DTexture9* picture)
    {
        IDirect3DDevice9* d = device_.Get();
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
    }

    // Stage 1 back to off: no texture, its own coordinate set, no transform.
    void ClearPictureStage()
    {
        IDirect3DDevice9* d = device_.Get();
        d->SetTexture(1, nullptr);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }

    // The quad with `bump` on stage 0 and `picture` on stage 1, matrix m.
    void Draw(IDirect3DTexture9* bump, IDirect3DTexture9* picture, const float (&m)[4], BOOL blend)
    {
        BeginDraw(0xFF0000FF);
        IDirect3DDevice9* d = device_.Get();
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        SetBumpStage(bump, m);
        SetPictureStage(picture);
        const float l = kLeft, r = kLeft + kSize;
        const BumpVertex quad[6] = {{l, l, 0, 0, 0, kLow, kLow},   {l, r, 0, 0, 1, kLow, kHigh},
                                    {r, r, 0, 1, 1, kHigh, kHigh}, {l, l, 0, 0, 0, kLow, kLow},
                                    {r, r, 0, 1, 1, kHigh, kHigh}, {r, l, 0, 1, 0, kHigh, kLow}};
        d->SetVertexShader(nullptr);
        d->SetFVF(kBumpFVF);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(BumpVertex));
        ClearPictureStage();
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
        EXPECT_TRUE(ProbeBackBuffer().Near(kLeft + kSize / 2, kLeft + kSize / 2,
                                           RampColour(centre + c.offsetU, centre + c.offsetV), 3));
    }

    // No bump map: the stage samples (0, 0, 0, 1), no offset.
    const float m[4] = {1, 1, 1, 1};
    Draw(nullptr, ramp.Get(), m, TRUE);
    EXPECT_TRUE(ProbeBackBuffer().Near(kLeft + kSize / 2, kLeft + kSize / 2, RampColour(centre, centre), 3));
}

TEST_F(BumpMappingProbe, WideSlopeTexelsOffsetThePictureWithTheirSign)
{
    const ComHolder<IDirect3DTexture9> ramp = Ramp();
    ASSERT_TRUE(ramp);
    const float m[4] = {0.2f, 0, 0, 0.25f};  // the glass ball's matrix
    const struct {
        const char* what;
        int16_t du, dv;
        float offsetU, offsetV;
    } cases[] = {
        {"du +16384: u + 0.1", 16384, 0, 0.1f, 0},
        {"du -16384: u - 0.1", -16384, 0, -0.1f, 0},
        {"dv +16384: v + 0.125", 0, 16384, 0, 0.125f},
        {"no slope: no offset", 0, 0, 0, 0},
    };
    const float centre = kLow + (kSize / 2 + 0.5f) / kSize * (kHigh - kLow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ComHolder<IDirect3DTexture9> bump = WideBump(c.du, c.dv);
        ASSERT_TRUE(bump) << "a managed V16U16 texture";
        Draw(bump.Get(), ramp.Get(), m, FALSE);
        EXPECT_TRUE(ProbeBackBuffer().Near(kLeft + kSize / 2, kLeft + kSize / 2,
                                           RampColour(centre + c.offsetU, centre + c.offsetV), 3));
    }
}

// The glass ball's view of the z = 0 plane: eye 600 units in front, a square 45-degree
// perspective; stage 1 takes its coordinates from the camera-space position.
class CameraSpaceTexgenProbe : public BumpMappingProbe {
protected:
    static constexpr float kEyeDistance = 600;

    // The camera-space (x, y) that pixel (px, py) sees on the plane (a pixel's centre lies
    // at its whole coordinates).
    static D3DXVECTOR2 CameraSpaceAt(int px, int py)
    {
        const float halfSide = kEyeDistance * std::tan(D3DX_PI / 8);
        return {(2.0f * px / kWidth - 1) * halfSide, (1 - 2.0f * py / kHeight) * halfSide};
    }

    // A plane quad over the whole view; stage 0 bumps through `bump` (or passes the
    // diffuse colour when there is none), stage 1 shows `picture` through `texture`.
    void Draw(IDirect3DTexture9* bump, IDirect3DTexture9* picture, const D3DXMATRIX& texture)
    {
        BeginDraw(0xFF0000FF);
        IDirect3DDevice9* d = device_.Get();
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -kEyeDistance), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 3000.0f);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const float m[4] = {0.2f, 0, 0, 0.25f};
        SetBumpStage(bump, m);
        if (!bump) {
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        }
        SetPictureStage(picture);
        d->SetTransform(D3DTS_TEXTURE1, &texture);
        d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
        constexpr float e = 300;
        const BumpVertex strip[4] = {{-e, -e, 0, 0, 1, 0, 0}, {-e, e, 0, 0, 0, 0, 0}, {e, -e, 0, 1, 1, 0, 0}, {e, e, 0, 1, 0, 0, 0}};
        d->SetVertexShader(nullptr);
        d->SetFVF(kBumpFVF);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(BumpVertex));
        ClearPictureStage();
        EndDraw();
    }
};

TEST_F(CameraSpaceTexgenProbe, TheMatrixScalesAndItsFourthRowTranslatesBeforeTheBumpOffset)
{
    const ComHolder<IDirect3DTexture9> ramp = Ramp();
    ASSERT_TRUE(ramp);
    // Only _11, _22, _41 and _42 set, each distinct, so a swapped row or a dropped
    // translation shows.
    D3DXMATRIX texture;
    std::fill(&texture._11, &texture._11 + 16, 0.0f);
    texture._11 = 1.0f / 640;
    texture._22 = -1.0f / 512;
    texture._41 = 0.45f;
    texture._42 = 0.55f;
    const struct {
        const char* what;
        bool bumped;
        int16_t du, dv;
        float offsetU, offsetV;
    } cases[] = {
        {"texgen alone", false, 0, 0, 0, 0},
        {"du +16384 adds 0.1 after the matrix", true, 16384, 0, 0.1f, 0},
        {"du -16384 takes 0.1 after the matrix", true, -16384, 0, -0.1f, 0},
        {"dv +16384 adds 0.125 after the matrix", true, 0, 16384, 0, 0.125f},
    };
    const int pixels[3][2] = {{40, 200}, {128, 128}, {220, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ComHolder<IDirect3DTexture9> bump = c.bumped ? WideBump(c.du, c.dv) : ComHolder<IDirect3DTexture9>();
        ASSERT_EQ(bool(bump), c.bumped);
        Draw(bump.Get(), ramp.Get(), texture);
        const PixelProbe probe = ProbeBackBuffer();
        for (const auto& [px, py] : pixels) {
            const D3DXVECTOR2 p = CameraSpaceAt(px, py);
            const float u = texture._11 * p.x + texture._41 + c.offsetU;
            const float v = texture._22 * p.y + texture._42 + c.offsetV;
            EXPECT_TRUE(probe.Near(px, py, RampColour(u, v), 3)) << "pixel " << px << ", " << py;
        }
    }
}

// A8 side x side: alpha 0 inside the centred disc of radius 3/8 side, 255 outside.
ComHolder<IDirect3DTexture9> MaskDisc(IDirect3DDevice9* device, UINT side)
{
    ComHolder<IDirect3DTexture9> mask;
    D3DLOCKED_RECT locked{};
    if (FAILED(device->CreateTexture(side, side, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, mask.Receive(), nullptr)) ||
        FAILED(mask->LockRect(0, &locked, nullptr, 0)))
        return {};
    const float centre = side / 2.0f, radius = side * 3.0f / 8;
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) {
            const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
            static_cast<uint8_t*>(locked.pBits)[size_t{y} * locked.Pitch + x] =
                dx * dx + dy * dy <= radius * radius ? 0 : 255;
        }
    mask->UnlockRect(0);
    return mask;
}

TEST_F(BumpMappingProbe, AnA8MaskCarriesItsAlphaPastAStageThatSelectsColour)
{
    const ComHolder<IDirect3DTexture9> mask = MaskDisc(device_.Get(), 64);
    // Green with alpha 0, as the ball's gradient background: its alpha must not count.
    const ComHolder<IDirect3DTexture9> colour = SolidTexture(0x0000FF00);
    ASSERT_TRUE(mask) << "a managed A8 texture";
    ASSERT_TRUE(colour);
    const struct {
        const char* what;
        DWORD alphaOp, alphaArg;
    } cases[] = {
        {"stage 1 ALPHAOP DISABLE", D3DTOP_DISABLE, D3DTA_CURRENT},
        {"stage 1 ALPHAOP SELECTARG1 CURRENT", D3DTOP_SELECTARG1, D3DTA_CURRENT},
    };
    const Rgba target{0, 0, 255}, painted{0, 255, 0};
    const struct {
        int x, y;
        Rgba expected;
    } pixels[] = {{128, 128, target}, {128, 72, target}, {128, 16, painted}, {20, 20, painted}, {232, 128, painted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BeginDraw(0xFF0000FF);
        IDirect3DDevice9* d = device_.Get();
        d->SetTexture(0, mask.Get());
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetPictureStage(colour.Get());
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, c.alphaOp);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG1, c.alphaArg);
        const float side = kWidth;
        const BumpVertex strip[4] = {{0, 0, 0, 0, 0, 0, 0},
                                     {0, side, 0, 0, 1, 0, 1},
                                     {side, 0, 0, 1, 0, 1, 0},
                                     {side, side, 0, 1, 1, 1, 1}};
        d->SetVertexShader(nullptr);
        d->SetFVF(kBumpFVF);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(BumpVertex));
        ClearPictureStage();
        EndDraw();
        const PixelProbe probe = ProbeBackBuffer();
        for (const auto& p : pixels) EXPECT_TRUE(probe.Near(p.x, p.y, p.expected)) << "pixel " << p.x << ", " << p.y;
    }
}

}  // namespace
