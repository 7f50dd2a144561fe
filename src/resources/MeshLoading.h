// X meshes (text or binary .x data) turned into a MeshRecord: position, normal and one
// texture-coordinate pair per vertex, 16-bit indices, managed-pool buffers.
//
// A failed load, clone, buffer creation or lock leaves the record empty. Computing
// normals and optimising are optional steps: when they fail the mesh is kept as it is
// (Wine refuses the vertex-cache optimisation, so it is retried without it and then
// skipped). Meshes that need 32-bit indices are refused, and so are meshes with a
// non-finite position, normal or texture coordinate (after the normals are computed).
// Materials and textures named by the X data are not used.
#pragma once

#include "resources/MeshRecord.h"

#include <windows.h>
#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <string>

// `vertexSize` is the caller's vertex stride; every caller passes kMeshVertexSize, and
// any other size is refused (the buffer would not match the layout it is drawn with).
MeshRecord LoadMeshFromMemory(IDirect3DDevice9* device, const void* bytes, size_t size, uint32_t vertexSize);

// The "DDS" resource `id` of `module` (null: the program itself); a missing resource
// gives an empty record.
MeshRecord LoadMeshFromModule(IDirect3DDevice9* device, HMODULE module, uint32_t id, uint32_t vertexSize);

// An .x file. A path a document may not name is refused before anything is opened, and
// a relative one lies in the program's folder (see ResolveDocumentPath).
MeshRecord LoadMeshFromFile(IDirect3DDevice9* device, const std::wstring& path, uint32_t vertexSize);
