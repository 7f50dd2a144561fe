/*
 * Turns effect descriptions, packed bytes or embedded resources into live D3DX effects, and draws
 * them over a quad that covers the back buffer. Text is packed in memory first; that path and the
 * resource path both end in the same D3DX creation call. Failures are recorded as test failures
 * and leave an empty holder, which the draw calls refuse, so a test that uses the effect directly
 * must check it first. Textures are filled texel by texel from a callback.
 */
#include "EffectFixture.h"

#include "EffectPacker.h"

#include <d3dx9math.h>

namespace {

// Must match D3DFVF_XYZ | D3DFVF_TEX1: position first, then one coordinate pair, 20 bytes with no
// padding.
struct QuadVertex {
    float x, y, z, u, v;
};

}  // namespace

ComHolder<ID3DXEffect> EffectFixture::CreateEffect(const std::vector<uint8_t>& bytes)
{
    ComHolder<ID3DXEffect> effect;
    ComHolder<ID3DXBuffer> messages;
    const HRESULT hr = D3DXCreateEffect(device_.Get(), bytes.data(), UINT(bytes.size()), nullptr, nullptr, 0, nullptr,
                                        effect.Receive(), messages.Receive());
    EXPECT_EQ(hr, S_OK) << "D3DXCreateEffect failed";
    return effect;
}

ComHolder<ID3DXEffect> EffectFixture::PackAndCreate(const std::string& text)
{
    MemorySourceProvider files;
    files.Add("test.fxd", text);
    const PackResult packed = PackEffect("test.fxd", files);
    EXPECT_TRUE(packed.Ok()) << packed.errors.Text();
    if (!packed.Ok()) return {};
    return CreateEffect(packed.bytes);
}

ComHolder<ID3DXEffect> EffectFixture::LoadPacked(EffectLinkId id)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    EXPECT_NE(found, nullptr) << "packed effect " << id << " is not embedded";
    if (!found) return {};
    // Resource memory belongs to the module and needs no release; the vector takes its own copy.
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    return CreateEffect(std::vector<uint8_t>(data, data + SizeofResource(nullptr, found)));
}

void EffectFixture::Draw(ID3DXEffect* effect, const char* technique, D3DCOLOR clear)
{
    // ASSERT returns from this helper only, so the calling test carries on after a failure here.
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->SetTechnique(technique), S_OK) << technique;
    Draw(effect, clear);
}

void EffectFixture::Draw(ID3DXEffect* effect, D3DCOLOR clear)
{
    ASSERT_NE(effect, nullptr);
    IDirect3DDevice9* d = device_.Get();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
    ASSERT_EQ(d->BeginScene(), S_OK);
    // Cleared before the effect begins, so a pass that sets its own shaders still overrides this;
    // otherwise the transforms below apply.
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    // Bottom is kHeight and top is 0, so y grows downwards as in pixel coordinates.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, float(kWidth), float(kHeight), 0.0f, 0.0f, 1.0f);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    // Half a pixel up and left: pixel centres then sample at (x + 0.5) / 256.
    const float l = -0.5f, t = -0.5f, r = kWidth - 0.5f, b = kHeight - 0.5f;
    const QuadVertex quad[4] = {{l, t, 0.5f, 0, 0}, {r, t, 0.5f, 1, 0}, {l, b, 0.5f, 0, 1}, {r, b, 0.5f, 1, 1}};
    UINT passes = 0;
    // An ASSERT here would return with the scene still open; EXPECT goes on to EndScene.
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    for (UINT p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
        effect->EndPass();
    }
    effect->End();
    d->EndScene();
}

ComHolder<IDirect3DTexture9> EffectFixture::MakeTexture(UINT width, UINT height,
                                                        const std::function<D3DCOLOR(UINT, UINT)>& texel)
{
    ComHolder<IDirect3DTexture9> texture;
    if (FAILED(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr)))
        return texture;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < height; ++y) {
            // Pitch is in bytes and may exceed width * 4, so the row offset is added before the
            // cast.
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) row[x] = texel(x, y);
        }
        texture->UnlockRect(0);
    }
    return texture;
}

ComHolder<IDirect3DTexture9> EffectFixture::Solid(D3DCOLOR colour)
{
    return MakeTexture(4, 4, [&](UINT, UINT) { return colour; });
}

ComHolder<IDirect3DTexture9> EffectFixture::BindSolid(ID3DXEffect* effect, const char* name, D3DCOLOR colour)
{
    ComHolder<IDirect3DTexture9> texture = colour ? Solid(colour) : ComHolder<IDirect3DTexture9>();
    EXPECT_EQ(effect->SetTexture(name, texture.Get()), S_OK) << name;
    return texture;
}

ComHolder<IDirect3DTexture9> EffectFixture::Bands(bool vertical, uint8_t alpha)
{
    return MakeTexture(256, 256, [&](UINT x, UINT y) {
        // For x = 130 in vertical bands, 130 / 64 = 2 picks blue; alpha 0x80 then gives
        // 0x800000FF. Coordinates stay below 256, so the index stays within 0 to 3.
        return (kBandColours[(vertical ? x : y) / 64] & 0x00FFFFFF) | (D3DCOLOR(alpha) << 24);
    });
}
