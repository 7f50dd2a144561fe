/*
 * Runs the two reference measurements. PlayBareQuad builds one textured quad, then times a loop of
 * clearing, drawing and presenting it, frame by frame. DecodePictures runs the document load with
 * phase timing but never initialises the slides, then reads the number of decoded pictures from
 * the device's table of owners.
 */
#include "ReferenceModes.h"

#include "LoadProfile.h"
#include "ProcessMemory.h"
#include "Ticks.h"

#include "render/QuadHelpers.h"
#include "render/ScreenQuad.h"
#include "resources/DocResManager.h"

#include <windows.h>

#include <cstdio>

namespace {

// The demo's pictures are about this wide; a texture of this side samples as they do.
constexpr UINT kPictureSide = 1024;

// A managed picture of smooth colour ramps.
ComHolder<IDirect3DTexture9> RampPicture(IDirect3DDevice9* device)
{
    ComHolder<IDirect3DTexture9> texture;
    // On failure the holder is returned empty; a failed lock below also gives an empty one.
    if (FAILED(device->CreateTexture(kPictureSide, kPictureSide, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                     texture.Receive(), nullptr)))
        return texture;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return {};
    for (UINT y = 0; y < kPictureSide; ++y) {
        // Rows are stepped by Pitch, in bytes, because the driver may pad them beyond the 4096
        // bytes of 1024 pixels.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
        // The divisors keep each channel within a byte: 1023 / 4 = 255 and (1023 + 1023) / 8 =
        // 255.
        for (UINT x = 0; x < kPictureSide; ++x) row[x] = D3DCOLOR_XRGB(x / 4, y / 4, (x + y) / 8);
    }
    texture->UnlockRect(0);
    return texture;
}

}  // namespace

std::vector<double> PlayBareQuad(IDirect3DDevice9* device, size_t frames, double& setUpMs)
{
    const int64_t start = Ticks();
    TexturedQuad bare;
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadToBackBuffer(device, whole);
    SetQuadRCTTexture(device, bare, RampPicture(device).Get(), whole);
    setUpMs = TicksToMs(Ticks() - start);

    std::vector<double> times;
    times.reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
        const int64_t frameStart = Ticks();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        if (SUCCEEDED(device->BeginScene())) {
            DrawOpaqueQuadRCT(device, bare);
            device->EndScene();
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // A time is recorded even when BeginScene failed, so the result has exactly `frames`
        // entries.
        times.push_back(TicksToMs(Ticks() - frameStart));
    }
    return times;
}

bool DecodePictures(const void* data, size_t size, TimingDevice& device)
{
    ReadPhases phases;
    LoadedScene scene = ReadDocumentInPhases(data, size, &device, phases);
    if (!scene.show) return false;
    const auto decoded = device.Created().find(kDecodedPicturesOwner);
    // A document without pictures may leave no entry for the label, which counts as 0.
    const unsigned long long pictures = decoded != device.Created().end() ? decoded->second.objects : 0;
    std::printf("pictures=%llu read_ms=%.2f decode_ms=%.2f peak_mb=%.1f\n", pictures, phases.readMs, phases.decodeMs,
                Megabytes(CurrentProcessMemory().peakWorkingSet));
    // The show is released while its manager still exists, and the global is cleared before the
    // manager goes.
    scene.show.reset();
    g_docResManager = nullptr;
    scene.manager.reset();
    return true;
}
