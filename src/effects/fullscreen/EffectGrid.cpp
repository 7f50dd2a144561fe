/*
 * Builds the vertex and index buffers of a cell grid, leaving the vertices zeroed for a later
 * fill.
 */
#include "effects/fullscreen/EffectGrid.h"

#include "common/NumericGuards.h"
#include "resources/DeviceHelpers.h"

bool EffectGrid::Create(IDirect3DDevice9* device, uint32_t across, uint32_t down)
{
    vertexBuffer = ComHolder<IDirect3DVertexBuffer9>();
    indexBuffer = ComHolder<IDirect3DIndexBuffer9>();
    vertexCount = primitiveCount = triangleCount = 0;
    primitiveType = D3DPT_TRIANGLELIST;
    cellsAcross = static_cast<int32_t>(across);
    cellsDown = static_cast<int32_t>(down);

    // Counted in 64 bits so that huge cell counts cannot wrap past the limit test; 8 x 8 cells
    // need 81 vertices.
    const uint64_t vertices = (uint64_t{across} + 1) * (uint64_t{down} + 1);
    if (!device || across == 0 || down == 0 || vertices > kMaxIndexedVertices) return false;

    GridIndices indices;
    CreateGridIndexBuffer(device, indices, across + 1, down + 1);
    ComHolder<IDirect3DVertexBuffer9> buffer =
        CreateZeroedVertexBuffer(device, vertices, sizeof(DX_V::PT), DX_V::PT::kFVF);
    // Both buffers stay in locals until this test, so a half-made grid is not kept.
    if (!indices.buffer || !buffer) return false;

    vertexBuffer = buffer;
    indexBuffer = indices.buffer;
    vertexCount = static_cast<uint32_t>(vertices);
    triangleCount = indices.triangleCount;
    primitiveCount = 2 * across * down;
    return true;
}
