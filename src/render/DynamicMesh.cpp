/*
 * Holds indexed geometry whose device buffers can be dropped and rebuilt. SetGeometry stores the
 * counts and indices and discards buffers that no longer fit; Create, also reached through
 * BufferForFrame, makes what is absent and uploads the indices. Release keeps the stored geometry,
 * so a later Create can restore the index data, but the vertices must be written again. Draw does
 * nothing until IsWritten answers true.
 */
#include "render/DynamicMesh.h"

#include "render/Mesh.h"

#include <cstring>
#include <utility>

namespace {

// Primitives `indices` indices form as `type`; 0 for a type indexed draws do not take.
UINT PrimitivesFromIndices(D3DPRIMITIVETYPE type, uint32_t indices)
{
    switch (type) {
    case D3DPT_TRIANGLELIST: return indices / 3;
    // The test prevents unsigned wrap-around: 1 - 2 would be 4294967295. Five indices give 3
    // triangles.
    case D3DPT_TRIANGLESTRIP: return indices >= 3 ? indices - 2 : 0;
    case D3DPT_LINELIST: return indices / 2;
    case D3DPT_LINESTRIP: return indices >= 2 ? indices - 1 : 0;
    default: return 0;
    }
}

}  // namespace

bool DynamicMesh::SetGeometry(uint32_t vertices, std::vector<uint16_t> indices)
{
    const bool allowed = vertices > 0 && vertices <= kMaxDefaultPoolVertices && !indices.empty() &&
                         indices.size() <= kMaxDefaultPoolIndices;
    // Refused geometry becomes an empty mesh, for which Create fails, instead of leaving the
    // previous one in place.
    if (!allowed) {
        vertices = 0;
        indices.clear();
    }
    // Keeps every index inside the vertex buffer: with 4 vertices, an index of 7 becomes 0.
    for (uint16_t& index : indices)
        if (index >= vertices) index = 0;

    if (vertices != vertexCount_) {
        vertexBuffer_.Reset();
        verticesWritten_ = false;
    }
    if (indices.size() != indices_.size()) indexBuffer_.Reset();
    // Must compare before the move below replaces the old list. An unchanged list with a live
    // buffer needs no new upload.
    if (!indexBuffer_ || indices != indices_) indicesWritten_ = false;
    vertexCount_ = vertices;
    indices_ = std::move(indices);
    return allowed;
}

bool DynamicMesh::Create(IDirect3DDevice9* device)
{
    if (!device || vertexCount_ == 0 || indices_.empty()) return false;
    if (!vertexBuffer_) {
        vertexBuffer_ = CreateZeroedDynamicVertexBuffer(device, vertexCount_, stride_, fvf_);
        verticesWritten_ = false;
    }
    if (!indexBuffer_) {
        indexBuffer_ = CreateZeroedDefaultIndexBuffer(device, indices_.size());
        indicesWritten_ = false;
    }
    // A failed upload leaves the flag false, so the next call tries again.
    if (indexBuffer_ && !indicesWritten_) indicesWritten_ = WriteIndices();
    return vertexBuffer_ && indicesWritten_;
}

void DynamicMesh::Release()
{
    vertexBuffer_.Reset();
    indexBuffer_.Reset();
    verticesWritten_ = false;
    indicesWritten_ = false;
}

IDirect3DVertexBuffer9* DynamicMesh::BufferForFrame(IDirect3DDevice9* device)
{
    return Create(device) ? vertexBuffer_.Get() : nullptr;
}

void DynamicMesh::Draw(IDirect3DDevice9* device, D3DPRIMITIVETYPE type) const
{
    const UINT primitives = PrimitivesFromIndices(type, IndexCount());
    if (!device || !IsWritten() || primitives == 0) return;
    device->SetVertexShader(nullptr);
    device->SetFVF(fvf_);
    device->SetStreamSource(0, vertexBuffer_.Get(), 0, stride_);
    device->SetIndices(indexBuffer_.Get());
    device->DrawIndexedPrimitive(type, 0, 0, vertexCount_, 0, primitives);
}

bool DynamicMesh::WriteIndices()
{
    ScopedIndexLock lock(indexBuffer_.Get());
    uint16_t* out = lock.Records<uint16_t>(indices_.size());
    if (!out) return false;
    std::memcpy(out, indices_.data(), indices_.size() * sizeof(uint16_t));
    return true;
}
