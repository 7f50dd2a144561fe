// The fixed vertex records every drawn piece of geometry is made of. All fields are
// 32-bit and packed in order; D3DCOLOR is 0xAARRGGBB. Each record carries its FVF and
// stride so stream set-up and buffer sizing come from one place.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

namespace DX_V {

// Picture quad, view borders, ScreenQuad, effect grids.
struct PT {
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_TEX1;  // 0x102
    float x, y, z;
    float u, v;
};

// Sprites and sprite batches.
struct PCT {
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// 3D meshes.
struct PNT {
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// The slide show's fade overlay (pre-transformed).
struct RC {
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;  // 0x44
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// Coloured quads of the mirrored-lake light.
struct PC {
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42
    float x, y, z;
    D3DCOLOR colour;
};

// Loading splash and other pre-transformed textured quads.
struct RCT {
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

}  // namespace DX_V

static_assert(sizeof(DX_V::PT) == 20 && sizeof(DX_V::PCT) == 24 && sizeof(DX_V::PNT) == 32);
static_assert(sizeof(DX_V::RC) == 20 && sizeof(DX_V::PC) == 16 && sizeof(DX_V::RCT) == 28);
