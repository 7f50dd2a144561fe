#include "render/Mesh.h"

#include "common/NumericGuards.h"
#include "render/BufferLock.h"

#include <cstring>

namespace {

constexpr uint64_t kMaxVertices = uint64_t{kMaxQuadsPerBuffer} * 4;
constexpr uint64_t kMaxIndices = uint64_t{kMaxQuadsPerBuffer} * 6;

template <class Buffer>
bool ZeroFill(Buffer* buffer)
{
    ScopedBufferLock<Buffer> lock(buffer);
    if (!lock.Data()) return false;
    std::memset(lock.Data(), 0, lock.Bytes());
    return true;
}

}  // namespace

ComHolder<IDirect3DVertexBuffer9> CreateZeroedVertexBuffer(IDirect3DDevice9* device, uint64_t count, uint32_t stride,
                                                           DWORD fvf)
{
    ComHolder<IDirect3DVertexBuffer9> buffer;
    if (!device || count == 0 || count > kMaxVertices || stride == 0) return buffer;
    const uint64_t bytes = count * stride;  // at most 65,536 x a record: far below 32 bits
    if (FAILED(device->CreateVertexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED,
                                          buffer.Receive(), nullptr)))
        buffer.Reset();
    // A buffer that cannot be written can never be drawn.
    if (buffer && !ZeroFill(buffer.Get())) buffer.Reset();
    return buffer;
}

ComHolder<IDirect3DIndexBuffer9> CreateZeroedIndexBuffer(IDirect3DDevice9* device, uint64_t count)
{
    ComHolder<IDirect3DIndexBuffer9> buffer;
    if (!device || count == 0 || count > kMaxIndices) return buffer;
    const uint64_t bytes = count * sizeof(uint16_t);
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, buffer.Receive(), nullptr)))
        buffer.Reset();
    if (buffer && !ZeroFill(buffer.Get())) buffer.Reset();
    return buffer;
}

template <class V>
bool DS_IndexedMesh<V>::CreateBuffers(IDirect3DDevice9* device, DS_IndexedMesh& mesh, uint32_t vertices,
                                      uint32_t indices)
{
    // Both or neither: a refused size drops the old buffers and makes no new ones.
    const bool allowed = vertices <= kMaxVertices && indices <= kMaxIndices;
    mesh.vertexBuffer = allowed ? CreateZeroedVertexBuffer(device, vertices, sizeof(V), V::kFVF)
                                : ComHolder<IDirect3DVertexBuffer9>();
    mesh.vertexCount = mesh.vertexBuffer ? vertices : 0;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
    mesh.primitiveCount = 0;
    mesh.indexBuffer = allowed ? CreateZeroedIndexBuffer(device, indices) : ComHolder<IDirect3DIndexBuffer9>();
    mesh.triangleCount = mesh.indexBuffer ? indices / 3 : 0;
    return mesh.vertexBuffer && mesh.indexBuffer;
}

template <class V>
bool DS_IndexedMesh<V>::CreateQuadBuffers(IDirect3DDevice9* device, DS_IndexedMesh& mesh, uint32_t quads)
{
    // Above the limit 4n and 6n would pass 16-bit indices (and for a hostile n, 32 bits):
    // the mesh is left without buffers.
    if (quads > kMaxQuadsPerBuffer) {
        CreateBuffers(device, mesh, 0, 0);
        return false;
    }
    const uint32_t n = quads;
    if (!CreateBuffers(device, mesh, n * 4, n * 6)) return false;

    ScopedIndexLock lock(mesh.indexBuffer.Get(), &mesh.lockedIndices);
    uint16_t* index = lock.template Records<uint16_t>(size_t{n} * 6);
    if (!index) return false;
    for (uint32_t i = 0; i < n; ++i, index += 6) {
        const uint32_t base = i * 4;  // at most 65,532: fits 16 bits
        index[0] = static_cast<uint16_t>(base);
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = static_cast<uint16_t>(base + 2);
        index[4] = static_cast<uint16_t>(base + 1);
        index[5] = static_cast<uint16_t>(base + 3);
    }
    return true;
}

template class DS_IndexedMesh<DX_V::PCT>;
