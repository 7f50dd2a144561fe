/*
 * Builds a hidden window and a Direct3D 9 device around each test, and turns rendered surfaces
 * into pixels a test can compare. SetUp creates window, interface and device in that order, each
 * needing the one before, and TearDown undoes them in reverse. A PixelProbe copies its surface
 * when constructed, so later drawing does not change what At and Near report. At records a test
 * failure for a read it cannot answer, while Near returns a verdict for the caller to assert.
 */
#include "support/DeviceFixture.h"

#include <cstdio>
#include <cstdlib>

std::string ToString(const Rgba& c)
{
    // "#", eight hex digits and the terminator take 10 of the 16 bytes; a uint8_t never needs more
    // than two digits.
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

PixelProbe::PixelProbe(IDirect3DDevice9* device, IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    if (!device || !surface || FAILED(surface->GetDesc(&desc))) return;
    // At decodes a texel as one 32-bit word with blue lowest, so only these two layouts are
    // accepted.
    if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) return;
    // GetRenderTargetData needs a system-memory destination of the same size and format as the
    // source.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                  copy_.Receive(), nullptr)))
        return;
    if (FAILED(device->GetRenderTargetData(surface, copy_.Get()))) return;
    format_ = desc.Format;
    width_ = desc.Width;
    height_ = desc.Height;
    // Set last, so every early return above leaves a probe that At and Near refuse.
    valid_ = true;
}

Rgba PixelProbe::At(int x, int y) const
{
    Rgba c{};
    if (!valid_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") read from a surface that could not be read back";
        return c;
    }
    if (x < 0 || y < 0 || UINT(x) >= width_ || UINT(y) >= height_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside the " << width_ << " x " << height_ << " surface";
        return c;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(copy_->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        ADD_FAILURE() << "the probe's copy could not be locked";
        return c;
    }
    // Pitch counts bytes and may exceed width * 4, so the row is found before the cast to 32-bit
    // texels.
    const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
    const uint32_t texel = reinterpret_cast<const uint32_t*>(row)[x];
    copy_->UnlockRect();
    c.b = texel & 0xFF;
    c.g = (texel >> 8) & 0xFF;
    c.r = (texel >> 16) & 0xFF;
    // The top byte of X8R8G8B8 is undefined, so it reads as opaque. In A8R8G8B8, 0x800AC81E gives
    // r 10, g 200, b 30, a 128.
    c.a = format_ == D3DFMT_A8R8G8B8 ? (texel >> 24) & 0xFF : 255;
    return c;
}

::testing::AssertionResult PixelProbe::Near(int x, int y, Rgba expected, int tolerance, bool checkAlpha) const
{
    if (!valid_) return ::testing::AssertionFailure() << "surface could not be read back";
    // Outside the surface, At has already failed the test, even if the colour it returns happens
    // to match.
    const Rgba got = At(x, y);
    // The bytes promote to int before subtraction, so 10 against 12 gives -2 and passes a
    // tolerance of 2.
    const bool ok = std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
                    std::abs(got.b - expected.b) <= tolerance &&
                    (!checkAlpha || std::abs(got.a - expected.a) <= tolerance);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << ToString(got) << ", expected "
                                         << ToString(expected) << " within " << tolerance;
}

D3DPRESENT_PARAMETERS DeviceFixture::PresentParameters(UINT width, UINT height) const
{
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.hDeviceWindow = window_;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

void DeviceFixture::SetUp()
{
    window_ = CreateWindowExW(0, L"STATIC", L"device test", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    d3d_.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(d3d_) << "Direct3DCreate9 failed (no OpenGL under Wine?)";

    D3DPRESENT_PARAMETERS pp = PresentParameters(kWidth, kHeight);
    const HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp,
                                          device_.Receive());
    ASSERT_TRUE(SUCCEEDED(hr)) << "CreateDevice failed: 0x" << std::hex << hr;
}

void DeviceFixture::TearDown()
{
    // The device goes before the window it presents to. TearDown also runs after a failed SetUp,
    // hence the window check.
    device_.Reset();
    d3d_.Reset();
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

PixelProbe DeviceFixture::ProbeBackBuffer()
{
    ComHolder<IDirect3DSurface9> backBuffer;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Receive());
    return PixelProbe(device_.Get(), backBuffer.Get());
}

ComHolder<IDirect3DTexture9> DeviceFixture::SolidTexture(D3DCOLOR colour)
{
    ComHolder<IDirect3DTexture9> texture;
    if (FAILED(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr)))
        return texture;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < 4; ++y) {
            // Rows are stepped by Pitch in bytes, which may be more than the 16 bytes that four
            // texels fill.
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 4; ++x) row[x] = colour;
        }
        texture->UnlockRect(0);
    }
    return texture;
}
