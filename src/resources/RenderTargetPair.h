// RenderTargetPair: two render-target textures used in turn for off-screen composition.
// Begin makes the current texture render target 0 (no depth surface); each Swap starts a
// fresh cleared target and hands back the texture drawn so far; End returns to the
// saved target, and the current texture then holds the last result.
//
// The textures live in the default pool and this pair is their one owner: its owner
// calls Release in the device-losing step and Create again in the ready step (Reset
// fails while they are alive). Not copyable.
//
// A pair without textures (never created, created at a zero size, a failed creation, or
// released) starts no composition: Begin and Swap do nothing and answer failure, and the
// caller draws straight to the back buffer instead.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>

#include <cstdint>

// Render target 0 and the depth-stencil surface of a device as they were when saved.
class SavedRenderTargets {
public:
    // Saves both, dropping any earlier save. False (and nothing held) when render target
    // 0 cannot be fetched; a device without a depth surface saves none.
    bool Save(IDirect3DDevice9* device);
    // Sets back what was saved and drops the references. Nothing is set when nothing was
    // saved or there is no device: a null render target is never set.
    void Restore(IDirect3DDevice9* device);
    bool Holds() const { return static_cast<bool>(target_); }

private:
    ComHolder<IDirect3DSurface9> target_;
    ComHolder<IDirect3DSurface9> depth_;
};

class RenderTargetPair {
public:
    RenderTargetPair() = default;
    RenderTargetPair(const RenderTargetPair&) = delete;
    RenderTargetPair& operator=(const RenderTargetPair&) = delete;

    // Stores the size and makes both targets (one level, A8R8G8B8) at it, the current one
    // chosen by the index; width and height then become the current texture's actual
    // size. A zero size, or either creation failing, leaves the pair without textures and
    // answers false.
    bool Create(IDirect3DDevice9* device, uint32_t width, uint32_t height);

    // Create, then, when `source` is set, width and height := the given size and the
    // source's level 0 is copied (triangle filter) into the current texture's level 0.
    // Answers Create's result.
    bool CreateFrom(IDirect3DDevice9* device, IDirect3DTexture9* source, uint32_t width, uint32_t height);

    // Releases both textures (the saved surfaces stay for End).
    void Release();

    // Saves render target 0 and the depth surface, then renders into the current
    // texture with no depth surface. False (and nothing changed) without textures.
    bool Begin(IDirect3DDevice9* device);

    // Makes the other texture current and render target 0, cleared to opaque black, and
    // returns the texture drawn into before (owned by the pair). Null (and nothing
    // changed) without textures, outside Begin .. End, or when the device refuses the
    // other texture as its target.
    IDirect3DTexture9* Swap(IDirect3DDevice9* device);

    // Restores the saved render target 0 and depth surface and drops them; does nothing
    // when Begin saved nothing.
    void End(IDirect3DDevice9* device);

    bool HasTextures() const { return textures[0] && textures[1]; }
    IDirect3DTexture9* Current() const { return current.Get(); }
    IDirect3DTexture9* Texture(int slot) const { return textures[slot & 1].Get(); }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    int32_t Index() const { return index; }

private:
    bool TargetCurrent(IDirect3DDevice9* device);

    ComHolder<IDirect3DTexture9> current;
    ComHolder<IDirect3DTexture9> textures[2];
    SavedRenderTargets saved;
    uint32_t width = 0, height = 0;
    int32_t index = 0;
};
