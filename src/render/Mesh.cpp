#include "render/Mesh.h"

#include "common/NumericGuards.h"
#include "render/BufferLock.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kMaxVertices = uint64_t{kMaxQuadsPerBuffer} * 4;
constexpr uint64_t kMaxIndices = uint64_t{kMaxQuadsPerBuffer} * 6;

// How a kind of buffer is made and first written.
struct BufferKind {
    DWORD usage;
    D3DPOOL pool;
    DWORD fillLockFlags;
    uint64_t maxCount;
};

constexpr BufferKind kManagedVertices{D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, 0, kMaxVertices};
constexpr BufferKind kManagedIndices{D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, 0, kMaxIndices};
constexpr BufferKind kDynamicVertices{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, D3DLOCK_DISCARD,
                                      kMaxDefaultPoolVertices};
constexpr BufferKind kDefaultPoolIndices{D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, 0, kMaxDefaultPoolIndices};

// The byte size of `count` records of `stride` bytes, or 0 when the kind refuses the
// count or the size does not fit the 32 bits Direct3D takes. The product is formed in
// 64 bits (count is at most 2^17 here, stride below 2^32).
UINT BufferBytes(uint64_t count, uint32_t stride, const BufferKind& kind)
{
    if (count == 0 || count > kind.maxCount || stride == 0) return 0;
    const uint64_t bytes = count * stride;
    return bytes <= UINT32_MAX ? static_cast<UINT>(bytes) : 0;
}

template <class Buffer>
bool ZeroFill(Buffer* buffer, DWORD lockFlags)
{
    ScopedBufferLock<Buffer> lock(buffer, nullptr, lockFlags);
    if (!lock.Data()) return false;
    std::memset(lock.Data(), 0, lock.Bytes());
    return true;
}

// A new buffer from `create` (which receives the slot), zero-filled; null when `bytes`
// is 0 or creation or the fill fails: a buffer that cannot be written can never be drawn.
template <class Buffer, class Create>
ComHolder<Buffer> CreateZeroed(IDirect3DDevice9* device, UINT bytes, const BufferKind& kind, Create&& create)
{
    ComHolder<Buffer> buffer;
    if (!device || bytes == 0) return buffer;
    if (FAILED(create(buffer.Receive()))) buffer.Reset();
    if (buffer && !ZeroFill(buffer.Get(), kind.fillLockFlags)) buffer.Reset();
    return buffer;
}

ComHolder<IDirect3DVertexBuffer9> CreateZeroedVertices(IDirect3DDevice9* device, uint64_t count, uint32_t stride,
                                                       DWORD fvf, const BufferKind& kind)
{
    const UINT bytes = BufferBytes(count, stride, kind);
    return CreateZeroed<IDirect3DVertexBuffer9>(device, bytes, kind, [&](IDirect3DVertexBuffer9** slot) {
        return device->CreateVertexBuffer(bytes, kind.usage, fvf, kind.pool, slot, nullptr);
    });
}

ComHolder<IDirect3DIndexBuffer9> CreateZeroedIndices(IDirect3DDevice9* device, uint64_t count,
                                                     const BufferKind& kind)
{
    const UINT bytes = BufferBytes(count, sizeof(uint16_t), kind);
    return CreateZeroed<IDirect3DIndexBuffer9>(device, bytes, kind, [&](IDirect3DIndexBuffer9** slot) {
        return device->CreateIndexBuffer(bytes, kind.usage, D3DFMT_INDEX16, kind.pool, slot, nullptr);
    });
}

}  // namespace

const uint16_t* QuadListIndices()
{
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> list(size_t{kMaxQuadsPerBuffer} * 6);
        for (uint32_t i = 0; i < kMaxQuadsPerBuffer; ++i) {
            const uint32_t base = i * 4;  // at most 65,532: fits 16 bits
            const uint32_t corners[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
            for (int k = 0; k < 6; ++k) list[size_t{i} * 6 + k] = static_cast<uint16_t>(corners[k]);
        }
        return list;
    }();
    return indices.data();
}

ComHolder<IDirect3DVertexBuffer9> CreateZeroedVertexBuffer(IDirect3DDevice9* device, uint64_t count, uint32_t stride,
                                                           DWORD fvf)
{
    return CreateZeroedVertices(device, count, stride, fvf, kManagedVertices);
}

ComHolder<IDirect3DIndexBuffer9> CreateZeroedIndexBuffer(IDirect3DDevice9* device, uint64_t count)
{
    return CreateZeroedIndices(device, count, kManagedIndices);
}

ComHolder<IDirect3DVertexBuffer9> CreateZeroedDynamicVertexBuffer(IDirect3DDevice9* device, uint64_t count,
                                                                  uint32_t stride, DWORD fvf)
{
    return CreateZeroedVertices(device, count, stride, fvf, kDynamicVertices);
}

ComHolder<IDirect3DIndexBuffer9> CreateZeroedDefaultIndexBuffer(IDirect3DDevice9* device, uint64_t count)
{
    return CreateZeroedIndices(device, count, kDefaultPoolIndices);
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
    std::memcpy(index, QuadListIndices(), size_t{n} * 6 * sizeof(uint16_t));
    return true;
}

template class DS_IndexedMesh<DX_V::PCT>;
