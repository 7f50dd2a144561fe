// DynamicMesh: indexed geometry rewritten every frame (the water rings' ripple strip),
// kept in a default-pool pair of buffers: a dynamic, write-only vertex buffer locked
// with D3DLOCK_DISCARD each frame, and a 16-bit index buffer written once per geometry.
//
// This object is the one owner of both buffers. Its owner calls Release in the
// device-losing step (Reset fails while they are alive) and Create in the ready step;
// the first vertex write after a release creates them (first use). The geometry (vertex
// count and index list) is kept across a release, so every new index buffer is written
// from it without the owner's help; the index buffer is written again only when it is
// new or the index list changed. New buffers are zero-filled.
//
// Limits follow 16-bit indices: 1 to kMaxDefaultPoolVertices vertices and 1 to
// kMaxDefaultPoolIndices indices (Mesh.h). Not copyable. Everything runs on the render
// thread; nothing here allocates except SetGeometry.
#pragma once

#include "common/ComHolder.h"
#include "render/BufferLock.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

class DynamicMesh {
public:
    // Vertex records of `stride` bytes in the layout `fvf` names.
    DynamicMesh(uint32_t stride, DWORD fvf) : stride_(stride), fvf_(fvf) {}
    DynamicMesh(const DynamicMesh&) = delete;
    DynamicMesh& operator=(const DynamicMesh&) = delete;

    // The geometry: `vertices` records and the index list (taken over; an index not below
    // `vertices` becomes 0, as it would read past the vertex buffer). A buffer whose size
    // changes is released and made again at the next Create or WriteVertices; an index list
    // that differs is written again then. A count of 0 or above its limit leaves no
    // geometry (counts 0, both buffers released) and answers false.
    bool SetGeometry(uint32_t vertices, std::vector<uint16_t> indices);

    // Makes whichever buffer is missing and writes the index list when it is not written
    // yet. True when both buffers exist and hold the indices; false without geometry,
    // device or when Direct3D refuses (what was made is kept, the rest retried next call).
    bool Create(IDirect3DDevice9* device);

    // Releases both buffers (the geometry stays).
    void Release();

    // The frame's vertices: after Create, the whole vertex buffer is locked with
    // D3DLOCK_DISCARD and `write(V* records, uint32_t count)` is handed all VertexCount()
    // records; the old contents are gone, so it must write every one. False, and nothing
    // called, when the buffers cannot be made, the lock fails or V is not the stride.
    template <class V, class Write>
    bool WriteVertices(IDirect3DDevice9* device, Write&& write)
    {
        if (sizeof(V) != stride_) return false;
        ScopedVertexLock lock(BufferForFrame(device), nullptr, D3DLOCK_DISCARD);
        V* records = lock.Records<V>(vertexCount_);
        if (!records) return false;
        write(records, vertexCount_);
        verticesWritten_ = true;
        return true;
    }

    // Draws the whole index list as `type` (triangle or line, list or strip) from the
    // vertices last written: no vertex shader, the FVF, stream 0 and the indices set here;
    // the caller has set transforms, textures and states. Nothing when the buffers are
    // missing, the indices or vertices were not written since the buffers were made, or
    // the index list forms no primitive of the type.
    void Draw(IDirect3DDevice9* device, D3DPRIMITIVETYPE type) const;

    uint32_t VertexCount() const { return vertexCount_; }
    uint32_t IndexCount() const { return static_cast<uint32_t>(indices_.size()); }
    bool HasBuffers() const { return vertexBuffer_ && indexBuffer_; }
    // Both buffers exist and hold what was written since they were made: Draw would draw.
    bool IsWritten() const { return HasBuffers() && indicesWritten_ && verticesWritten_; }
    IDirect3DVertexBuffer9* VertexBuffer() const { return vertexBuffer_.Get(); }
    IDirect3DIndexBuffer9* IndexBuffer() const { return indexBuffer_.Get(); }

private:
    // The vertex buffer after Create, or null when the buffers cannot be made.
    IDirect3DVertexBuffer9* BufferForFrame(IDirect3DDevice9* device);
    bool WriteIndices();

    uint32_t stride_;
    DWORD fvf_;
    uint32_t vertexCount_ = 0;
    std::vector<uint16_t> indices_;  // what every new index buffer is written from
    ComHolder<IDirect3DVertexBuffer9> vertexBuffer_;
    ComHolder<IDirect3DIndexBuffer9> indexBuffer_;
    bool indicesWritten_ = false;   // the index buffer holds indices_
    bool verticesWritten_ = false;  // WriteVertices wrote them since the buffer was made
};
