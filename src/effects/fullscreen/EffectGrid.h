// EffectGrid: the mesh of the full-screen effects that draw over their own area rather
// than the whole picture: (a + 1) x (b + 1) DX_V::PT vertices over a x b cells, two
// triangles per cell, in a managed vertex buffer and a 16-bit index buffer. Copies share
// the buffers by reference count.
#pragma once

#include "render/Mesh.h"

#include <d3d9.h>

#include <cstdint>

class EffectGrid : public IndexedMesh {
public:
    // New buffers for `across` x `down` cells (the old ones released): (a + 1) x (b + 1)
    // zero-filled vertices, 6 indices per cell, triangle list, primitive count 2ab.
    // A grid the 16-bit indices cannot address, a zero cell count, no device or a
    // refused buffer leave it without buffers (the grid steps then do nothing) and
    // answer false; true when both buffers were made.
    bool Create(IDirect3DDevice9* device, uint32_t across, uint32_t down);

    int32_t cellsAcross = 0;
    int32_t cellsDown = 0;
};
