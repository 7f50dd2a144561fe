// The mesh chain: DS_SimpleMesh (a frame with a vertex buffer), DS_IndexedMesh (adds a
// 16-bit index buffer) and TexturedMesh (adds a texture and a draw flag), plus the
// buffer creation every mesh and quad goes through.
//
// Plain records without virtual functions. The template argument names the sprite
// vertex, but picture quads, 3D meshes and pre-transformed quads keep other vertex
// records in the same layout. Copies share the device buffers by reference count;
// a copy never takes its source's locked pointers (it holds no lock).
//
// Buffers are created write-only in the managed pool (they survive a device reset)
// and zero-filled before anything can draw them. A failed creation leaves no buffer
// and counts of 0: draws skip a mesh without a buffer. Geometry rewritten every frame
// (the water rings) uses the default-pool creators below through DynamicMesh, the one
// owner those buffers need across a reset.
#pragma once

#include "common/ComHolder.h"
#include "common/NumericGuards.h"
#include "render/Frame.h"
#include "render/VertexRecords.h"

#include <d3d9.h>

#include <cstdint>

// The index list of kMaxQuadsPerBuffer quads, quad i indexed 4i, 4i+1, 4i+2, 4i+2,
// 4i+1, 4i+3 (two triangles of one winding); made once, for every quad buffer and for
// quads drawn from memory.
const uint16_t* QuadListIndices();

// A new zero-filled, write-only, managed vertex buffer of `count` records of `stride`
// bytes, or null when the size is 0, above 65,536 vertices or 4 GB, or the device refuses.
ComHolder<IDirect3DVertexBuffer9> CreateZeroedVertexBuffer(IDirect3DDevice9* device, uint64_t count, uint32_t stride,
                                                           DWORD fvf);
// The same for `count` 16-bit indices (at most 6 per quad of the quad limit).
ComHolder<IDirect3DIndexBuffer9> CreateZeroedIndexBuffer(IDirect3DDevice9* device, uint64_t count);

// Default-pool buffers follow 16-bit indices, not the quad limit: every vertex is
// reachable by an index, and a strip may pass each vertex twice (the ripple's two
// indices per cell).
inline constexpr uint32_t kMaxDefaultPoolVertices = kMaxIndexedVertices;
inline constexpr uint32_t kMaxDefaultPoolIndices = 2 * kMaxDefaultPoolVertices;

// A new zero-filled dynamic vertex buffer (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
// D3DPOOL_DEFAULT, filled through a D3DLOCK_DISCARD lock) of `count` records of
// `stride` bytes, or null when the size is 0, above kMaxDefaultPoolVertices or 4 GB,
// or the device refuses. The caller owns it across a reset (Reset fails while it lives).
ComHolder<IDirect3DVertexBuffer9> CreateZeroedDynamicVertexBuffer(IDirect3DDevice9* device, uint64_t count,
                                                                  uint32_t stride, DWORD fvf);
// A new zero-filled, write-only default-pool buffer of `count` 16-bit indices (at most
// kMaxDefaultPoolIndices), for indices written once per geometry; null as above.
ComHolder<IDirect3DIndexBuffer9> CreateZeroedDefaultIndexBuffer(IDirect3DDevice9* device, uint64_t count);

template <class V>
class DS_SimpleMesh : public DS_Frame {
public:
    DS_SimpleMesh() = default;
    DS_SimpleMesh(const DS_SimpleMesh& other)
        : DS_Frame(other),
          vertexBuffer(other.vertexBuffer),
          vertexCount(other.vertexCount),
          primitiveType(other.primitiveType),
          primitiveCount(other.primitiveCount)
    {
    }
    DS_SimpleMesh& operator=(const DS_SimpleMesh& other)
    {
        DS_Frame::operator=(other);
        vertexBuffer = other.vertexBuffer;  // takes the new reference before releasing the old
        lockedVertices = nullptr;
        vertexCount = other.vertexCount;
        primitiveType = other.primitiveType;
        primitiveCount = other.primitiveCount;
        return *this;
    }

    ComHolder<IDirect3DVertexBuffer9> vertexBuffer;
    void* lockedVertices = nullptr;  // set only while a ScopedVertexLock holds the buffer
    uint32_t vertexCount = 0;
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLESTRIP;
    uint32_t primitiveCount = 0;
};

template <class V>
class DS_IndexedMesh : public DS_SimpleMesh<V> {
public:
    DS_IndexedMesh() = default;
    DS_IndexedMesh(const DS_IndexedMesh& other)
        : DS_SimpleMesh<V>(other), indexBuffer(other.indexBuffer), triangleCount(other.triangleCount)
    {
    }
    DS_IndexedMesh& operator=(const DS_IndexedMesh& other)
    {
        DS_SimpleMesh<V>::operator=(other);
        indexBuffer = other.indexBuffer;
        triangleCount = other.triangleCount;
        lockedIndices = nullptr;
        return *this;
    }

    // New buffers for `vertices` V records and `indices` 16-bit indices (both zero-filled);
    // primitive type triangle list, primitive count 0, triangleCount = indices / 3.
    // Refuses (leaving the mesh without buffers, counts 0) more than 65,536 vertices or
    // 6 x 16,384 indices, and answers false then or when the device fails.
    static bool CreateBuffers(IDirect3DDevice9* device, DS_IndexedMesh& mesh, uint32_t vertices, uint32_t indices);

    // Buffers for n quads (4n vertices, 6n indices) with quad i indexed 4i, 4i+1, 4i+2,
    // 4i+2, 4i+1, 4i+3. Refuses n above kMaxQuadsPerBuffer (16-bit indices reach no further).
    static bool CreateQuadBuffers(IDirect3DDevice9* device, DS_IndexedMesh& mesh, uint32_t quads);

    ComHolder<IDirect3DIndexBuffer9> indexBuffer;
    uint32_t triangleCount = 0;     // primitive count of indexed draws
    void* lockedIndices = nullptr;  // set only while a ScopedIndexLock holds the buffer
};

extern template class DS_IndexedMesh<DX_V::PCT>;

using SimpleMesh = DS_SimpleMesh<DX_V::PCT>;
using IndexedMesh = DS_IndexedMesh<DX_V::PCT>;

// An indexed mesh with a texture and a draw flag: 3D mesh parts (where the flag marks a
// translucent part), the 3D-in-2D array's geometry and glyph batches. The texture is a
// counted reference released before the buffers.
class TexturedMesh : public IndexedMesh {
public:
    ComHolder<IDirect3DTexture9> texture;
    unsigned char drawFlag = 0;
};
