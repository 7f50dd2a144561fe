// What the slide and effect benchmarks share: the bench size, the reference frame (the
// slide's picture as one bare full-screen textured quad) and a player frame.
#pragma once

#include "render/QuadHelpers.h"
#include "slides/SlideShow.h"
#include "support/BenchTable.h"

#include <d3d9.h>

#include <functional>

inline constexpr UINT kBenchWidth = 1024, kBenchHeight = 768;

// `picture` as one full-screen textured quad, fixed function, on a cleared target: the
// least any frame showing the picture costs. `bare` holds the quad for the frame's life.
inline BenchFrame BareQuadFrame(IDirect3DDevice9* device, IDirect3DTexture9* picture, TexturedQuad& bare)
{
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadToBackBuffer(device, whole);
    SetQuadRCTTexture(device, bare, picture, whole);
    return [device, &bare](int) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        DrawOpaqueQuadRCT(device, bare);
        device->EndScene();
    };
}

// One player frame of the show `current` answers, at frame i of 60 per second (for a
// show loaded after the frame is made, as the hostile documents are).
inline BenchFrame PlayerFrame(IDirect3DDevice9* device, std::function<DS_SlideShow_Light&()> current)
{
    return [device, current](int i) {
        DS_SlideShow_Light& show = current();
        show.Update(i / 60.0);
        device->BeginScene();
        show.Render(false);
        device->EndScene();
    };
}

// One player frame of `show` at frame i of 60 per second.
inline BenchFrame PlayerFrame(IDirect3DDevice9* device, DS_SlideShow_Light& show)
{
    return [device, &show](int i) {
        show.Update(i / 60.0);
        device->BeginScene();
        show.Render(false);
        device->EndScene();
    };
}
