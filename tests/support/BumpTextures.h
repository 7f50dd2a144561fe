// Bump maps for tests: V8U8 and V16U16 textures filled texel by texel, and a V8U8
// texture's level 0 read back.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// (du, dv) of texel (x, y), as stored bytes.
using BumpTexel = std::function<std::pair<uint8_t, uint8_t>(UINT x, UINT y)>;
// (du, dv) of texel (x, y) of a V16U16 map, as signed values (32767 stands for +1).
using WideBumpTexel = std::function<std::pair<int16_t, int16_t>(UINT x, UINT y)>;

// A managed one-level bump texture of side x side in `format`, whose texels are two
// `Channel`s, du first; empty when it cannot be made.
template <class Channel, class Texel>
ComHolder<IDirect3DTexture9> FillBumpTexture(IDirect3DDevice9* device, UINT side, D3DFORMAT format, const Texel& texel)
{
    ComHolder<IDirect3DTexture9> bump;
    D3DLOCKED_RECT locked{};
    if (FAILED(device->CreateTexture(side, side, 1, 0, format, D3DPOOL_MANAGED, bump.Receive(), nullptr)) ||
        FAILED(bump->LockRect(0, &locked, nullptr, 0)))
        return {};
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) {
            auto* t = reinterpret_cast<Channel*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch) + 2 * x;
            std::tie(t[0], t[1]) = texel(x, y);
        }
    bump->UnlockRect(0);
    return bump;
}

// A managed one-level V8U8 texture of side x side; empty when it cannot be made.
inline ComHolder<IDirect3DTexture9> MakeBumpTexture(IDirect3DDevice9* device, UINT side, const BumpTexel& texel)
{
    return FillBumpTexture<uint8_t>(device, side, D3DFMT_V8U8, texel);
}

// A managed one-level V16U16 texture of side x side; empty when it cannot be made.
inline ComHolder<IDirect3DTexture9> MakeWideBumpTexture(IDirect3DDevice9* device, UINT side,
                                                        const WideBumpTexel& texel)
{
    return FillBumpTexture<int16_t>(device, side, D3DFMT_V16U16, texel);
}

// Level 0 of a V8U8 texture, row after row; empty for another format or no texture.
inline std::vector<uint8_t> BumpTexels(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_V8U8 ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    std::vector<uint8_t> texels;
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch;
        texels.insert(texels.end(), row, row + 2 * desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
}
