// The device fixture with what render tests share: a scene begun over a cleared back
// buffer with fixed-function states for untextured or textured quads and a pixel
// projection (x right, y down, one unit per pixel) for untransformed vertices; solid
// textures (DeviceFixture::SolidTexture); read-back of managed vertex and index buffers;
// and a device reset.
#pragma once

#include "render/BufferLock.h"
#include "render/Mesh.h"
#include "render/QuadHelpers.h"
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

    // Draws a DX_V::RCT quad with its own texture over `background` (textured states).
    void DrawTexturedRCT(const TexturedQuad& quad, D3DCOLOR background)
    {
        BeginDraw(background, true);
        device_->SetTexture(0, quad.texture.Get());
        SetStreamRCT(device_.Get(), quad);
        device_->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
        device_->SetTexture(0, nullptr);
        EndDraw();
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

    // Resets the device with the fixture's presentation; fails (D3DERR_INVALIDCALL under
    // Wine) while any default-pool object lives.
    HRESULT ResetDevice()
    {
        D3DPRESENT_PARAMETERS pp = PresentParameters(kWidth, kHeight);
        return device_->Reset(&pp);
    }

    // References held on a COM object, measured without changing them.
    static ULONG RefCount(IUnknown* object)
    {
        object->AddRef();
        return object->Release();
    }
};
