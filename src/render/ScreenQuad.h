// ScreenQuad: a rectangle in pixels as four DX_V::PT records in triangle-strip order
// (0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right; screen y grows downwards,
// so "bottom" has the larger y), and the functions that place a picture in a viewport.
//
// Placement is computed in single-precision floats. A side of 0 (a missing picture has
// size 0, a viewport may be empty) counts as 1 wherever it divides, so every result is
// finite: a zero-size picture is placed with aspect 1.
#pragma once

#include "render/VertexRecords.h"

#include <d3d9.h>

#include <cstdint>

struct ScreenQuad {
    DX_V::PT v[4];
};

// All positions 0, z = 1.0, texture coordinates (0,1), (0,0), (1,1), (1,0).
void InitScreenQuad(ScreenQuad& quad);

// Corners (x0, y0 + height), (x0, y0), (x0 + width, y0 + height), (x0 + width, y0);
// z and texture coordinates untouched.
void SetScreenQuadCorners(ScreenQuad& quad, float x0, float y0, float width, float height);

// The whole back buffer of `device`: (0,H), (0,0), (W,H), (W,0). Leaves the quad as it
// was when the back buffer cannot be queried.
void SetScreenQuadToBackBuffer(IDirect3DDevice9* device, ScreenQuad& quad);

// "Fit": the largest rectangle of the picture's aspect inside the viewport, centred.
void FitQuadLetterbox(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t viewportWidth,
                      int32_t viewportHeight);

// "Fill": the smallest rectangle of the picture's aspect covering the viewport, centred;
// the overhang lies outside the viewport.
void FitQuadCrop(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t viewportWidth,
                 int32_t viewportHeight);

// Every x times back-buffer width / viewport width, every y times back-buffer height /
// viewport height. Leaves the quad as it was when the back buffer cannot be queried.
void ScaleQuadToBackBuffer(IDirect3DDevice9* device, ScreenQuad& quad, int32_t viewportWidth, int32_t viewportHeight);
