// Index: [load] the D3DX load and the working mesh; [optional] normals and
// optimisation; [copy] the device buffers and the bounding sphere; [entry] the three
// sources.
#include "resources/MeshLoading.h"

#include "stream/LocalPath.h"
#include "stream/ModuleResources.h"

#include <d3dx9mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// [load] ---------------------------------------------------------------------
// What D3DX hands back from an X load; only the mesh and the adjacency are used.
struct LoadedX {
    ComHolder<ID3DXMesh> mesh;
    ComHolder<ID3DXBuffer> adjacency;
    ComHolder<ID3DXBuffer> materials;
    ComHolder<ID3DXBuffer> effects;
    DWORD materialCount = 0;
};

// The working mesh in the record's layout, or null when the clone fails or the mesh
// needs 32-bit indices (the record's index buffer is 16-bit).
ComHolder<ID3DXMesh> CloneToLayout(IDirect3DDevice9* device, ID3DXMesh* loaded)
{
    ComHolder<ID3DXMesh> working;
    if ((loaded->GetOptions() & D3DXMESH_32BIT) != 0 || loaded->GetNumVertices() > 0xFFFFu) return working;
    if (FAILED(loaded->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kMeshFVF, device, working.Receive()))) working.Reset();
    if (working && (working->GetOptions() & D3DXMESH_32BIT) != 0) working.Reset();
    return working;
}

// [optional] ---------------------------------------------------------------------
// The adjacency D3DX gave for the loaded mesh, when it covers every face (the clone
// keeps the face order, so it applies to the working mesh too).
const DWORD* AdjacencyFor(const LoadedX& x, ID3DXMesh* working)
{
    if (!x.adjacency) return nullptr;
    const uint64_t needed = uint64_t(working->GetNumFaces()) * 3 * sizeof(DWORD);
    if (x.adjacency->GetBufferSize() < needed) return nullptr;
    return static_cast<const DWORD*>(x.adjacency->GetBufferPointer());
}

// Optimisation is optional: Wine answers E_NOTIMPL to the vertex-cache flag, so the
// mesh is optimised without it or, failing that, kept unoptimised.
void Optimise(ID3DXMesh* working, const DWORD* adjacency)
{
    if (!adjacency) return;
    constexpr DWORD kBase = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;
    if (SUCCEEDED(working->OptimizeInplace(kBase | D3DXMESHOPT_VERTEXCACHE, adjacency, nullptr, nullptr, nullptr)))
        return;
    working->OptimizeInplace(kBase, adjacency, nullptr, nullptr, nullptr);
}

// [copy] ---------------------------------------------------------------------------
// Copies the working mesh's indices into a new managed, write-only 16-bit buffer.
bool CopyMeshIndexBuffer(IDirect3DDevice9* device, ID3DXMesh* working, MeshRecord& record)
{
    const uint64_t bytes = uint64_t(record.faceCount) * 3 * sizeof(WORD);
    if (bytes == 0 || bytes > std::numeric_limits<UINT>::max()) return false;
    ComHolder<IDirect3DIndexBuffer9> source;
    D3DINDEXBUFFER_DESC desc{};
    if (FAILED(working->GetIndexBuffer(source.Receive())) || FAILED(source->GetDesc(&desc))) return false;
    if (desc.Format != D3DFMT_INDEX16 || desc.Size < bytes) return false;
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, record.indexBuffer.Receive(), nullptr)))
        return false;
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(working->LockIndexBuffer(D3DLOCK_READONLY, &from))) return false;
    const bool locked = SUCCEEDED(record.indexBuffer->Lock(0, 0, &to, 0));
    if (locked) {
        std::memcpy(to, from, static_cast<size_t>(bytes));
        record.indexBuffer->Unlock();
    }
    working->UnlockIndexBuffer();
    return locked;
}

// True when every float of `count` vertices of the record's layout (position, normal,
// texture coordinates) is finite. The data is the document's, not a missing guard's, so
// nothing is reported: a mesh that fails is refused.
bool VerticesFinite(const void* vertices, uint32_t count)
{
    constexpr size_t kFloatsPerVertex = kMeshVertexSize / sizeof(float);
    static_assert(kFloatsPerVertex * sizeof(float) == kMeshVertexSize, "the layout is floats only");
    const auto* values = static_cast<const float*>(vertices);
    return std::all_of(values, values + size_t{count} * kFloatsPerVertex, [](float x) { return std::isfinite(x); });
}

// Copies the working mesh's vertices into a new managed, write-only buffer, and takes
// the bounding sphere from them while they are locked. A mesh with a non-finite vertex
// is refused: its positions would poison the sphere and every matrix drawn from it.
bool CopyMeshVertexBuffer(IDirect3DDevice9* device, ID3DXMesh* working, MeshRecord& record)
{
    const uint64_t bytes = uint64_t(record.vertexCount) * kMeshVertexSize;
    if (bytes == 0 || bytes > std::numeric_limits<UINT>::max()) return false;
    if (working->GetNumBytesPerVertex() != kMeshVertexSize) return false;
    if (FAILED(device->CreateVertexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                          record.vertexBuffer.Receive(), nullptr)))
        return false;
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(working->LockVertexBuffer(D3DLOCK_READONLY, &from))) return false;
    bool copied = VerticesFinite(from, record.vertexCount) && SUCCEEDED(record.vertexBuffer->Lock(0, 0, &to, 0));
    if (copied) {
        std::memcpy(to, from, static_cast<size_t>(bytes));
        record.vertexBuffer->Unlock();
        D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
        FLOAT radius = 0.0f;
        copied = SUCCEEDED(D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(from), record.vertexCount,
                                                     D3DXGetFVFVertexSize(kMeshFVF), &centre, &radius));
        record.radius = radius;
        record.centreX = centre.x;
        record.centreY = centre.y;
        record.centreZ = centre.z;
        // Finite vertices far apart can still overflow the sphere.
        copied = copied && std::isfinite(radius) && std::isfinite(centre.x) && std::isfinite(centre.y) &&
                 std::isfinite(centre.z);
    }
    working->UnlockVertexBuffer();
    return copied;
}

// The steps after the load: the record holds buffers and counts only when every
// required step worked.
MeshRecord BuildRecord(IDirect3DDevice9* device, const LoadedX& x)
{
    ComHolder<ID3DXMesh> working = CloneToLayout(device, x.mesh.Get());
    if (!working) return {};
    D3DXComputeNormals(working.Get(), nullptr);  // optional: a failure keeps the loaded normals
    Optimise(working.Get(), AdjacencyFor(x, working.Get()));

    MeshRecord record;
    record.vertexCount = working->GetNumVertices();
    record.faceCount = working->GetNumFaces();
    if (!CopyMeshIndexBuffer(device, working.Get(), record) || !CopyMeshVertexBuffer(device, working.Get(), record))
        return {};
    return record;
}

}  // namespace

// [entry] ---------------------------------------------------------------------------
MeshRecord LoadMeshFromMemory(IDirect3DDevice9* device, const void* bytes, size_t size, uint32_t vertexSize)
{
    if (!device || !bytes || size == 0 || size > std::numeric_limits<DWORD>::max()) return {};
    if (vertexSize != kMeshVertexSize) return {};
    LoadedX x;
    if (FAILED(D3DXLoadMeshFromXInMemory(bytes, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM, device,
                                         x.adjacency.Receive(), x.materials.Receive(), x.effects.Receive(),
                                         &x.materialCount, x.mesh.Receive())) ||
        !x.mesh)
        return {};
    return BuildRecord(device, x);
}

MeshRecord LoadMeshFromModule(IDirect3DDevice9* device, HMODULE module, uint32_t id, uint32_t vertexSize)
{
    const ResourceBytes found = FindModuleResource(module, L"DDS", id);
    if (!found) return {};
    return LoadMeshFromMemory(device, found.data, found.size, vertexSize);
}

MeshRecord LoadMeshFromFile(IDirect3DDevice9* device, const std::wstring& path, uint32_t vertexSize)
{
    const std::wstring local = ResolveDocumentPath(path);
    if (!device || vertexSize != kMeshVertexSize || local.empty()) return {};
    LoadedX x;
    if (FAILED(D3DXLoadMeshFromXW(local.c_str(), D3DXMESH_SYSTEMMEM, device, x.adjacency.Receive(),
                                  x.materials.Receive(), x.effects.Receive(), &x.materialCount, x.mesh.Receive())) ||
        !x.mesh)
        return {};
    return BuildRecord(device, x);
}
