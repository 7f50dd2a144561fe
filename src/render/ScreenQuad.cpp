/*
 * Computes where a picture's rectangle goes in a viewport or back buffer, as four corners in strip
 * order. The two fits compare height-over-width aspects to decide which side spans the viewport,
 * then centre the other. Corner writes leave z and texture coordinates alone, so a new quad needs
 * InitScreenQuad first. Scaling to the back buffer multiplies in place, so it should follow each
 * fit once.
 */
#include "render/ScreenQuad.h"

#include "common/NumericGuards.h"
#include "resources/DeviceHelpers.h"

namespace {

// Standard texture coordinates of the strip order.
constexpr float kQuadU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// v is 1 at the bottom corners because texture coordinates grow downwards from the top row.
constexpr float kQuadV[4] = {1.0f, 0.0f, 1.0f, 0.0f};

// A width of 0 counts as a failed query; the outputs are then left unwritten.
bool BackBufferSize(IDirect3DDevice9* device, float& width, float& height)
{
    const D3DSURFACE_DESC desc = GetBackBufferDesc(device);
    if (desc.Width == 0) return false;
    width = static_cast<float>(desc.Width);
    height = static_cast<float>(desc.Height);
    return true;
}

// The picture's aspect (height / width) and the viewport's, zero sides counting as 1.
struct Aspects {
    float picture;
    float viewport;
};

// Only the viewport's width divides, so a viewport height of 0 gives aspect 0. A 1600 x 900
// viewport gives 0.5625.
Aspects AspectsOf(uint32_t pictureWidth, uint32_t pictureHeight, float viewportWidth, float viewportHeight)
{
    return {static_cast<float>(SafeAspect(pictureWidth, pictureHeight)),
            viewportHeight / static_cast<float>(SafeSide(viewportWidth))};
}

}  // namespace

void InitScreenQuad(ScreenQuad& quad)
{
    for (int i = 0; i < 4; ++i) quad.v[i] = {0.0f, 0.0f, 1.0f, kQuadU[i], kQuadV[i]};
}

void SetScreenQuadCorners(ScreenQuad& quad, float x0, float y0, float width, float height)
{
    const float left = x0, right = x0 + width, top = y0, bottom = y0 + height;
    const float xs[4] = {left, left, right, right};
    const float ys[4] = {bottom, top, bottom, top};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = xs[i];
        quad.v[i].y = ys[i];
    }
}

void SetScreenQuadToBackBuffer(IDirect3DDevice9* device, ScreenQuad& quad)
{
    float width = 0.0f, height = 0.0f;
    if (BackBufferSize(device, width, height)) SetScreenQuadCorners(quad, 0.0f, 0.0f, width, height);
}

void FitQuadLetterbox(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t viewportWidth,
                      int32_t viewportHeight)
{
    const float W = static_cast<float>(viewportWidth), H = static_cast<float>(viewportHeight);
    const Aspects a = AspectsOf(pictureWidth, pictureHeight, W, H);
    // A square picture in a 1600 x 900 viewport has 0.5625 < 1, so the height limits it: w = 900,
    // starting at x = 350.
    if (a.viewport < a.picture) {
        const float w = H / a.picture;  // the picture aspect is never 0 or non-finite
        SetScreenQuadCorners(quad, (W - w) / 2.0f, 0.0f, w, H);
    } else {
        const float h = W * a.picture;
        SetScreenQuadCorners(quad, 0.0f, (H - h) / 2.0f, W, h);
    }
}

void FitQuadCrop(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t viewportWidth,
                 int32_t viewportHeight)
{
    const float W = static_cast<float>(viewportWidth), H = static_cast<float>(viewportHeight);
    const Aspects a = AspectsOf(pictureWidth, pictureHeight, W, H);
    // Same test as FitQuadLetterbox with the branches swapped: the square picture in 1600 x 900
    // now gets h = 1600 and starts at y = -350.
    if (a.viewport < a.picture) {
        const float h = W * a.picture;
        SetScreenQuadCorners(quad, 0.0f, (H - h) / 2.0f, W, h);
    } else {
        const float w = H / a.picture;
        SetScreenQuadCorners(quad, (W - w) / 2.0f, 0.0f, w, H);
    }
}

void ScaleQuadToBackBuffer(IDirect3DDevice9* device, ScreenQuad& quad, int32_t viewportWidth, int32_t viewportHeight)
{
    float width = 0.0f, height = 0.0f;
    if (!BackBufferSize(device, width, height)) return;
    // An 800 x 600 viewport on a 1600 x 1200 back buffer doubles both coordinates. The axes scale
    // separately, so differing aspects stretch the picture.
    const float sx = width / static_cast<float>(SafeSide(viewportWidth));
    const float sy = height / static_cast<float>(SafeSide(viewportHeight));
    for (DX_V::PT& v : quad.v) {
        v.x *= sx;
        v.y *= sy;
    }
}
