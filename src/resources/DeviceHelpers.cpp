/*
 * Creates Direct3D 9 textures and grid index buffers and reads the back buffer's description,
 * turning failures into empty or zeroed results that callers can test. The creators reset their
 * holder when a step fails, so no half-made resource comes out; CreateRenderTargetTexture also
 * returns the failure code.
 */
#include "resources/DeviceHelpers.h"

#include "common/NumericGuards.h"

#include <d3dx9tex.h>

#include <limits>

namespace {

// Writes the six indices of every cell, row by row.
void WriteGridIndices(WORD* to, uint32_t columns, uint32_t rows)
{
    for (uint32_t j = 0; j + 1 < rows; ++j) {
        for (uint32_t k = 0; k + 1 < columns; ++k) {
            // In a grid 3 columns wide, row 0, column 1 has a = 1 and b = 4 and writes 1, 2, 4 and
            // 4, 2, 5: two triangles sharing the edge from 2 to 4.
            const WORD a = static_cast<WORD>(j * columns + k);
            const WORD b = static_cast<WORD>((j + 1) * columns + k);
            const WORD cell[6] = {a, WORD(a + 1), b, b, WORD(a + 1), WORD(b + 1)};
            for (WORD index : cell) *to++ = index;
        }
    }
}

}  // namespace

ComHolder<IDirect3DTexture9> CreateTextureCopy(IDirect3DDevice9* device, uint32_t height, uint32_t width,
                                               D3DFORMAT format, IDirect3DTexture9* source)
{
    ComHolder<IDirect3DTexture9> copy;
    if (!device || !source) return copy;
    if (FAILED(D3DXCreateTexture(device, width, height, 0, 0, format, D3DPOOL_MANAGED, copy.Receive()))) {
        copy.Reset();
        return copy;
    }
    ComHolder<IDirect3DSurface9> from;
    ComHolder<IDirect3DSurface9> to;
    // The triangle filter resizes the source's level 0 when the copy has another size.
    if (FAILED(source->GetSurfaceLevel(0, from.Receive())) || FAILED(copy->GetSurfaceLevel(0, to.Receive())) ||
        FAILED(D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                          D3DX_FILTER_TRIANGLE, 0)))
        copy.Reset();
    return copy;
}

HRESULT CreateRenderTargetTexture(IDirect3DDevice9* device, ComHolder<IDirect3DTexture9>& slot, uint32_t width,
                                  uint32_t height)
{
    // Released first, so the old and new targets never coexist through this slot and a failure
    // leaves it empty.
    slot.Reset();
    if (!device) return E_FAIL;
    const HRESULT hr = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                             D3DPOOL_DEFAULT, slot.Receive(), nullptr);
    if (FAILED(hr)) slot.Reset();
    return hr;
}

void CreateGridIndexBuffer(IDirect3DDevice9* device, GridIndices& grid, uint32_t columns, uint32_t rows)
{
    grid = GridIndices();
    // Vertex numbers are stored as WORDs, hence the limit; the product is 64-bit so that it cannot
    // wrap and pass the test. Sides below 2 have no cells.
    if (!device || columns < 2 || rows < 2 || uint64_t(columns) * rows > kMaxIndexedVertices) return;
    const uint64_t triangles = 2 * uint64_t(columns - 1) * (rows - 1);
    const uint64_t bytes = triangles * 3 * sizeof(WORD);
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, grid.buffer.Receive(), nullptr))) {
        grid.buffer.Reset();
        return;
    }
    void* locked = nullptr;
    if (FAILED(grid.buffer->Lock(0, 0, &locked, 0))) {
        grid.buffer.Reset();
        return;
    }
    WriteGridIndices(static_cast<WORD*>(locked), columns, rows);
    grid.buffer->Unlock();
    // Set last, so a nonzero count implies a filled buffer. A 3 x 3 grid has 2 * 2 * 2 = 8
    // triangles.
    grid.triangleCount = static_cast<uint32_t>(triangles);
}

D3DSURFACE_DESC GetBackBufferDesc(IDirect3DDevice9* device)
{
    D3DSURFACE_DESC desc{};
    ComHolder<IDirect3DSurface9> back;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive())) || !back) return desc;
    // Zeroed again so that a failed query reads as size 0, like a missing device.
    if (FAILED(back->GetDesc(&desc))) desc = D3DSURFACE_DESC{};
    return desc;
}
