// MeshRecord: a loaded mesh ready to draw (position, normal, one texture-coordinate
// pair per vertex; 16-bit indices), with its bounding sphere.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>

#include <cstdint>

// The vertex layout of every loaded mesh: 32 bytes per vertex.
inline constexpr DWORD kMeshFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
inline constexpr uint32_t kMeshVertexSize = 32;

// Copies share the buffers (each copy holds its own references) and copy the values.
// An empty record has no buffers and all values 0; it is what every failed load leaves.
struct MeshRecord {
    ComHolder<IDirect3DVertexBuffer9> vertexBuffer;  // managed pool, write-only
    ComHolder<IDirect3DIndexBuffer9> indexBuffer;    // 16-bit indices, managed pool, write-only
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    float radius = 0.0f;
    float centreX = 0.0f, centreY = 0.0f, centreZ = 0.0f;

    // Releases both buffers and zeroes the values, so that a released record is never
    // drawn with counts that name buffers it no longer holds.
    void Release() { *this = MeshRecord(); }
    bool Empty() const { return !vertexBuffer || !indexBuffer || vertexCount == 0 || faceCount == 0; }
};
