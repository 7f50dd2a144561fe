// Device fixture for effect tests: packs descriptions in-process or loads the effects
// the build packed (embedded as RCDATA under their link ids), and draws a full-screen
// FVF XYZ|TEX1 quad through an effect with no vertex shader, as the render context
// draws the picture quad. Pixel (x, y) of the 256 x 256 back buffer sees
// t0 = ((x + 0.5) / 256, (y + 0.5) / 256).
#pragma once

#include "common/ComHolder.h"
#include "support/ContentEffectIds.h"
#include "support/DeviceFixture.h"

#include <d3dx9effect.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EffectFixture : public DeviceFixture {
protected:
    // Four bands of 64 pixels: red, green, blue, white (left to right, or top to bottom).
    static constexpr std::array<D3DCOLOR, 4> kBandColours{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

    ComHolder<ID3DXEffect> CreateEffect(const std::vector<uint8_t>& bytes);
    // Packs `text` as "test.fxd" (with `extra` files beside it); fails the test on errors.
    ComHolder<ID3DXEffect> PackAndCreate(const std::string& text);
    ComHolder<ID3DXEffect> LoadPacked(EffectLinkId id);

    // Clears the back buffer to `clear` and draws every pass of the current technique.
    void Draw(ID3DXEffect* effect, D3DCOLOR clear = 0xFF000000);
    void Draw(ID3DXEffect* effect, const char* technique, D3DCOLOR clear = 0xFF000000);

    ComHolder<IDirect3DTexture9> MakeTexture(UINT width, UINT height, const std::function<D3DCOLOR(UINT, UINT)>& texel);
    ComHolder<IDirect3DTexture9> Solid(D3DCOLOR colour);
    // Sets texture parameter `name` to a Solid(colour), or to NULL when colour is 0;
    // the holder keeps the texture alive while the effect uses it.
    ComHolder<IDirect3DTexture9> BindSolid(ID3DXEffect* effect, const char* name, D3DCOLOR colour);
    // kBandColours across x (`vertical` bands) or down y; alpha replaced by `alpha`.
    ComHolder<IDirect3DTexture9> Bands(bool vertical, uint8_t alpha = 255);

    static Rgba ToRgba(D3DCOLOR c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)}; }
};
