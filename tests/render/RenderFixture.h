// The device fixture with what render tests share: a scene begun over a cleared back
// buffer with fixed-function states for untextured or textured quads and a pixel
// projection (x right, y down, one unit per pixel) for untransformed vertices; solid
// textures; and read-back of managed vertex and index buffers.
#pragma once

#include "render/BufferLock.h"
#include "render/Mesh.h"
#include "render/ScreenQuad.h"
#include "support/DeviceFixture.h"

#include <d3dx9math.h>

#include <vector>

class RenderFixture : public DeviceFixture {
protected:
    static constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

    // Clears to `background` and begins a scene. Colour and alpha come from the vertex
    // colour (untextured) unless `textured`, which takes colour from the texture and
    // multiplies alpha; alpha blending SRCALPHA / INVSRCALPHA.
    void BeginDraw(D3DCOLOR background, bool textured = false)
    {
        IDirect3DDevice9* d = device_.Get();
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        ASSERT_TRUE(SUCCEEDED(d->BeginScene()));
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, float(kWidth), float(kHeight), 0.0f, 0.0f, 2.0f);
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &projection);
    }

    void EndDraw() { device_->EndScene(); }

    // A managed 4 x 4 texture of one colour.
    ComHolder<IDirect3DTexture9> SolidTexture(D3DCOLOR colour)
    {
        ComHolder<IDirect3DTexture9> texture;
        if (FAILED(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr)))
            return texture;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            for (int y = 0; y < 4; ++y) {
                auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                for (int x = 0; x < 4; ++x) row[x] = colour;
            }
            texture->UnlockRect(0);
        }
        return texture;
    }

    // A pixel rectangle as a ScreenQuad (z 1, standard texture coordinates).
    static ScreenQuad PixelQuad(float left, float top, float right, float bottom)
    {
        ScreenQuad quad;
        InitScreenQuad(quad);
        SetScreenQuadCorners(quad, left, top, right - left, bottom - top);
        return quad;
    }

    // The first `count` records of a mesh's vertex buffer (managed buffers keep a copy).
    template <class V>
    static std::vector<V> ReadVertices(const SimpleMesh& mesh, size_t count)
    {
        ScopedVertexLock lock(mesh.vertexBuffer.Get());
        const V* v = lock.Records<V>(count);
        return v ? std::vector<V>(v, v + count) : std::vector<V>();
    }

    static std::vector<uint16_t> ReadIndices(const IndexedMesh& mesh, size_t count)
    {
        ScopedIndexLock lock(mesh.indexBuffer.Get());
        const uint16_t* i = lock.Records<uint16_t>(count);
        return i ? std::vector<uint16_t>(i, i + count) : std::vector<uint16_t>();
    }

    // References held on a COM object, measured without changing them.
    static ULONG RefCount(IUnknown* object)
    {
        object->AddRef();
        return object->Release();
    }
};
