// ImageTexture: a texture with the size of the picture it was made from, the unit in
// which the texture cache and the resource manager hand out textures.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>
#include <d3dx9tex.h>

#include <cstdint>

struct ImageTexture {
    ComHolder<IDirect3DTexture9> texture;  // one reference held; copies take their own
    uint32_t width = 0;                    // of the source picture, not of the texture
    uint32_t height = 0;
    float aspect = 1.0f;                   // height / width; 1 for a zero side

    // Holds `newTexture` (a reference is taken, the old one released) and takes the
    // size from the picture's own information: D3DX may round the texture itself to
    // powers of two, so its level size is never used.
    void Set(const D3DXIMAGE_INFO& info, IDirect3DTexture9* newTexture);
    // The picture size and aspect alone, for entries that keep no texture.
    void SetSize(uint32_t newWidth, uint32_t newHeight);
};
