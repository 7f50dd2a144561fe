// Small Direct3D helpers of the core: a texture copy at another size, a render-target
// texture, a grid index buffer and the back-buffer description.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>

#include <cstdint>

// A managed texture of `width` x `height` in `format` (D3DFMT_UNKNOWN: the source's)
// with a full mipmap chain, whose level 0 is `source`'s level 0 resampled (triangle
// filter); the other levels are not filled. Null without a source, and null when the
// copy fails (a texture of undefined texels would draw garbage).
ComHolder<IDirect3DTexture9> CreateTextureCopy(IDirect3DDevice9* device, uint32_t height, uint32_t width,
                                               D3DFORMAT format, IDirect3DTexture9* source);

// Releases what `slot` holds, then creates a one-level A8R8G8B8 render-target texture
// in the default pool into it. The caller owns it alone and must release it before a
// device reset (Reset fails while any default-pool object lives).
HRESULT CreateRenderTargetTexture(IDirect3DDevice9* device, ComHolder<IDirect3DTexture9>& slot, uint32_t width,
                                  uint32_t height);

// The indices of a grid of `columns` x `rows` vertices (row by row): two triangles per
// cell, (a, a + 1, b) and (b, a + 1, b + 1) with a = j * columns + k and
// b = (j + 1) * columns + k, in a managed, write-only 16-bit buffer.
struct GridIndices {
    ComHolder<IDirect3DIndexBuffer9> buffer;
    uint32_t triangleCount = 0;
};

// Fills `grid`. A grid of fewer than 2 x 2 vertices, or of more vertices than 16-bit
// indices reach, and any failed creation or lock leave it without buffer and with
// triangle count 0.
void CreateGridIndexBuffer(IDirect3DDevice9* device, GridIndices& grid, uint32_t columns, uint32_t rows);

// The description of back buffer 0 of swap chain 0; all zero when it cannot be had.
D3DSURFACE_DESC GetBackBufferDesc(IDirect3DDevice9* device);
