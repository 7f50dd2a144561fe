/*
 * Alternates off-screen drawing between two textures by pointing render target 0 at level 0 of one
 * of them. The index picks the current texture, and it outlives Release, so a later Create resumes
 * on the same slot. Begin must succeed before Swap does anything, because the surfaces it saves
 * are both what End puts back and the sign that a composition is running.
 */
#include "resources/RenderTargetPair.h"

#include "resources/DeviceHelpers.h"

#include <d3dx9tex.h>

namespace {

constexpr D3DCOLOR kSwapClear = 0xFF000000;

// Gives an empty holder for a null texture or a failed fetch, so callers test the result instead
// of an HRESULT. The holder owns the surface reference and drops it when it goes out of scope.
ComHolder<IDirect3DSurface9> LevelZero(IDirect3DTexture9* texture)
{
    ComHolder<IDirect3DSurface9> surface;
    if (texture && FAILED(texture->GetSurfaceLevel(0, surface.Receive()))) surface.Reset();
    return surface;
}

}  // namespace

// [saved targets] ---------------------------------------------------------------
bool SavedRenderTargets::Save(IDirect3DDevice9* device)
{
    target_.Reset();
    depth_.Reset();
    if (!device || FAILED(device->GetRenderTarget(0, target_.Receive()))) {
        target_.Reset();
        return false;
    }
    if (FAILED(device->GetDepthStencilSurface(depth_.Receive()))) depth_.Reset();  // a device may have none
    return true;
}

void SavedRenderTargets::Restore(IDirect3DDevice9* device)
{
    if (device && target_) {
        device->SetRenderTarget(0, target_.Get());
        // An empty depth holder passes null here, which unbinds depth just as it was when saved.
        device->SetDepthStencilSurface(depth_.Get());
    }
    target_.Reset();
    depth_.Reset();
}

// [pair] ------------------------------------------------------------------------
bool RenderTargetPair::Create(IDirect3DDevice9* device, uint32_t newWidth, uint32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    Release();
    if (!device || width == 0 || height == 0) return false;

    for (auto& texture : textures) CreateRenderTargetTexture(device, texture, width, height);
    // Both creations are tried before this test, so one success beside one failure is released
    // too.
    if (!HasTextures()) {
        Release();
        return false;
    }
    current = textures[index & 1];
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(current->GetLevelDesc(0, &desc))) {
        width = desc.Width;
        height = desc.Height;
    }
    return true;
}

bool RenderTargetPair::CreateFrom(IDirect3DDevice9* device, IDirect3DTexture9* source, uint32_t newWidth,
                                  uint32_t newHeight)
{
    if (!Create(device, newWidth, newHeight)) return false;
    if (!source) return true;
    // Replaces the actual size Create read back with the requested one; without a source the
    // actual size stays.
    width = newWidth;
    height = newHeight;
    ComHolder<IDirect3DSurface9> from = LevelZero(source);
    ComHolder<IDirect3DSurface9> to = LevelZero(current.Get());
    if (from && to)
        D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0);
    return true;
}

void RenderTargetPair::Release()
{
    current.Reset();
    for (auto& texture : textures) texture.Reset();
}

bool RenderTargetPair::TargetCurrent(IDirect3DDevice9* device)
{
    ComHolder<IDirect3DSurface9> level = LevelZero(current.Get());
    return level && SUCCEEDED(device->SetRenderTarget(0, level.Get()));
}

bool RenderTargetPair::Begin(IDirect3DDevice9* device)
{
    if (!device || !HasTextures() || !current) return false;
    SavedRenderTargets previous;
    // Saving into a local first keeps an earlier save intact if either step fails.
    if (!previous.Save(device) || !TargetCurrent(device)) return false;
    saved = std::move(previous);
    device->SetDepthStencilSurface(nullptr);
    return true;
}

IDirect3DTexture9* RenderTargetPair::Swap(IDirect3DDevice9* device)
{
    // Without Begin there is nothing saved to return to: the frame would stay off screen.
    if (!device || !HasTextures() || !saved.Holds()) return nullptr;
    // With index 0, this selects texture 1 as the new target, and the return below gives (1 + 1) %
    // 2 = 0, the texture just drawn.
    index = (index + 1) % 2;
    current = textures[index];
    if (!TargetCurrent(device)) {
        // The device refused the other texture: the clear would wipe the result just
        // drawn, which is still the target. Keep drawing there and report the failure.
        index = (index + 1) % 2;
        current = textures[index];
        return nullptr;
    }
    // Clear without rectangles covers the viewport, which SetRenderTarget has just reset to the
    // whole texture. Only the colour flag is passed because Begin unbound the depth surface.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kSwapClear, 1.0f, 0);
    return textures[(index + 1) % 2].Get();
}

void RenderTargetPair::End(IDirect3DDevice9* device)
{
    saved.Restore(device);
}
