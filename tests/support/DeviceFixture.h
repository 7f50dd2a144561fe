// A real Direct3D 9 device for tests: a hidden window and a windowed HAL device
// (software vertex processing), and a probe that reads pixels back from the back
// buffer or any render target and compares each channel within a tolerance.
#pragma once

#include "common/ComHolder.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "#rrggbbaa" for messages.
std::string ToString(const Rgba& c);

class PixelProbe {
public:
    // Copies `surface` (a render target) into system memory once; reads come from the copy.
    PixelProbe(IDirect3DDevice9* device, IDirect3DSurface9* surface);

    bool Valid() const { return valid_; }
    // The pixel at (x, y). A read outside the surface, or from a probe that is not
    // valid, fails the running test (and answers transparent black).
    Rgba At(int x, int y) const;

    // Checks every channel (alpha too when `checkAlpha`) within `tolerance`.
    ::testing::AssertionResult Near(int x, int y, Rgba expected, int tolerance = 2, bool checkAlpha = false) const;

private:
    ComHolder<IDirect3DSurface9> copy_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    UINT width_ = 0, height_ = 0;
    bool valid_ = false;
};

class DeviceFixture : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 256;
    static constexpr UINT kHeight = 256;

    void SetUp() override;
    void TearDown() override;

    // Reads the current back buffer (call after drawing, before Present).
    PixelProbe ProbeBackBuffer();
    PixelProbe ProbeSurface(IDirect3DSurface9* surface) { return PixelProbe(device_.Get(), surface); }

    // The fixture's windowed presentation (immediate, D24S8 depth) at width x height;
    // tests that reset the device pass these.
    D3DPRESENT_PARAMETERS PresentParameters(UINT width, UINT height) const;

    // A managed 4 x 4 A8R8G8B8 texture of one colour (empty when it cannot be made).
    ComHolder<IDirect3DTexture9> SolidTexture(D3DCOLOR colour);

    HWND window_ = nullptr;
    ComHolder<IDirect3D9> d3d_;
    ComHolder<IDirect3DDevice9> device_;
};
