// Test data and small drawing helpers shared by the resource tests.
#pragma once

#include "resources/TextureCache.h"
#include "stream/Records.h"
#include "support/DeviceFixture.h"

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Colours of the quadrant pictures (quadrants.png/.jpg, progressive.jpg).
inline constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
// The single-colour pictures: module.png (texture_module.dll "DDS" 5), splash.png
// (the program's "DDS" 5), lake.png (the program's "DDS" 2).
inline constexpr Rgba kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kCyan{0, 255, 255};

// A file of tests/resources/data, copied next to the test program.
std::wstring DataPath(const std::wstring& name);
std::vector<uint8_t> ReadDataFile(const std::wstring& name);
// The resource-only module built beside the test program.
std::wstring TestModulePath();

// Records as a document stores them.
ResourceRecord NamedRecord(const std::wstring& name, const std::vector<uint8_t>& bytes);
ResourceRecord ModuleRecord(uint32_t id, const std::wstring& module, const std::vector<uint8_t>& bytes = {});

std::vector<uint8_t> TextBytes(const char* text);

// Clears the back buffer to black and draws `texture` over all of it (point
// sampling, no blending).
void DrawFullScreen(IDirect3DDevice9* device, IDirect3DTexture9* texture, UINT width, UINT height);

// A device with a texture cache on it (not made current: tests that need the global
// make it so themselves).
class CacheFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        cache_ = std::make_unique<TextureCache>(device_.Get());
    }
    void TearDown() override
    {
        cache_.reset();
        DeviceFixture::TearDown();
    }
    std::unique_ptr<TextureCache> cache_;
};
