/*
 * Turns frame, picture and viewport sizes into the matrices and quads that place a picture on
 * screen, and maps screen points back to picture pixels. View2D::Setup computes the projection and
 * placement, refreshes the border bands, then runs ViewCamera::Setup, whose fill values
 * ScreenToScene reads through g_currentView. The Fit rectangle ScreenToScene also needs comes from
 * PublishPicturePlacement. SetCentreOffset uses the frame size stored by Setup, and SetZoom the
 * offsets stored by SetCentreOffset, so ComposeWorld has current values only when they run in that
 * order.
 */
#include "render/View2D.h"

#include "common/FiniteCheck.h"
#include "common/NumericGuards.h"
#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "render/Transforms.h"
#include "resources/DeviceHelpers.h"

#include <cmath>

namespace {

// Bands reach this far beyond the frame, in frame pixels.
constexpr float kBorderReach = 1000.0f;
// The bands show one texel of the picture: its centre, the same at all four corners.
constexpr float kBorderTexCoord = 0.5f;
constexpr float kNearPlane = -5000.0f;
constexpr float kFarPlane = 5000.0f;

struct Rect {
    float left, top, right, bottom;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

// The rectangle of a strip-ordered quad: vertex 1 is top-left, vertex 2 bottom-right.
Rect RectOf(const ScreenQuad& quad) { return {quad.v[1].x, quad.v[1].y, quad.v[2].x, quad.v[2].y}; }

float Side(float side) { return static_cast<float>(SafeSide(side)); }

// D3DX transforms row vectors, so the left factor of a product acts first: Scaling(...) *
// Translation(...) scales about the origin and then moves by unscaled amounts.
D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX Scaling(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The back buffer's size, or the viewport's when there is no device to ask.
void BackBufferSize(int32_t w, int32_t h, float& width, float& height)
{
    const D3DSURFACE_DESC desc = g_device ? GetBackBufferDesc(g_device) : D3DSURFACE_DESC{};
    if (desc.Width != 0 && desc.Height != 0) {
        width = static_cast<float>(desc.Width);
        height = static_cast<float>(desc.Height);
    } else {
        width = static_cast<float>(w);
        height = static_cast<float>(h);
    }
}

// Viewport pixels, y down, moved half a pixel up and left (PixelCentreShift); an empty
// viewport counts as one pixel.
D3DXMATRIX PixelCentredOrtho(int32_t w, int32_t h, bool targetFlag)
{
    // Passing the height as bottom and 0 as top turns y downwards: in an 800 x 600 viewport (0, 0)
    // goes to clip (-1, 1) and (800, 600) to (1, -1). The shift multiplies on the right because it
    // is in clip units.
    D3DXMATRIX m;
    D3DXMatrixOrthoOffCenterLH(&m, 0.0f, Side(static_cast<float>(w)), Side(static_cast<float>(h)), 0.0f, kNearPlane,
                               kFarPlane);
    return m * PixelCentreShift(w, h, targetFlag);
}

}  // namespace

IDirect3DDevice9* g_device = nullptr;
View2D* g_currentView = nullptr;
PicturePlacement g_picturePlacement;

PicturePlacement& GetPicturePlacementRecord() { return g_picturePlacement; }

D3DXMATRIX PixelCentreShift(int32_t w, int32_t h, bool targetFlag)
{
    float surfaceWidth = static_cast<float>(w), surfaceHeight = static_cast<float>(h);
    // The shift has to match the surface's pixels, not the viewport's: an 800-wide viewport on a
    // 1600-wide back buffer moves by 1/1600, half of one pixel's 2/1600.
    if (!targetFlag) BackBufferSize(w, h, surfaceWidth, surfaceHeight);
    // A surface pixel spans 2 / side of clip space; clip y points up.
    return Translation(-1.0f / Side(surfaceWidth), 1.0f / Side(surfaceHeight), 0.0f);
}

D3DXVECTOR3 ScreenToScene(float x, float y, float z)
{
    const PicturePlacement& placement = g_picturePlacement;
    const float left = placement.fitQuad.v[1].x, top = placement.fitQuad.v[1].y;
    const float right = placement.fitQuad.v[2].x, bottom = placement.fitQuad.v[2].y;
    const ViewCamera identity;
    const ViewCamera& camera = (g_currentView && g_currentView->camera) ? *g_currentView->camera : identity;
    const float zoom = camera.zoom > 0.0f ? camera.zoom : 1.0f;
    const auto w = static_cast<float>(placement.pictureWidth), h = static_cast<float>(placement.pictureHeight);
    const float u = static_cast<float>((x - left) / SafeSide(right - left));
    const float v = static_cast<float>((y - top) / SafeSide(bottom - top));
    // Undoes the fill transform, (p + translation) * scale. For an 800-wide picture with fill
    // scale 2, translation -200 and no zoom, u = 0.5 gives 800 * 0.5 * 0.5 + 200 = 400, the
    // picture's centre. zoomOffset is indexed the other way round from the fill arrays: element 1
    // goes with x, element 0 with y.
    const float sceneX = w * u * (camera.inverseFillScale[0] / zoom) -
                         (camera.fillTranslation[0] / zoom + camera.zoomOffset[1]);
    const float sceneY = h * v * (camera.inverseFillScale[1] / zoom) -
                         (camera.fillTranslation[1] / zoom + camera.zoomOffset[0]);
    return {sceneX, sceneY, z};
}

bool RectangleHitTest(const MediaRectangle& rectangle, float x, float y)
{
    const D3DXVECTOR3 p = ScreenToScene(x * g_picturePlacement.scaleX, y * g_picturePlacement.scaleY, 0.0f);
    return static_cast<float>(rectangle.left.value) <= p.x && p.x <= static_cast<float>(rectangle.right.value) &&
           static_cast<float>(rectangle.top.value) <= p.y && p.y <= static_cast<float>(rectangle.bottom.value);
}

void PublishPicturePlacement(uint32_t pictureHeight, const ScreenQuad& quad, int32_t viewportWidth,
                             int32_t viewportHeight, uint32_t pictureWidth)
{
    float backWidth, backHeight;
    BackBufferSize(viewportWidth, viewportHeight, backWidth, backHeight);
    // An 800-wide viewport on a 1600-wide back buffer gives scaleX 2, the factor RectangleHitTest
    // applies before ScreenToScene. The quad is stored unscaled, so the caller must pass it in
    // back-buffer pixels already.
    g_picturePlacement.scaleX = backWidth / Side(static_cast<float>(viewportWidth));
    g_picturePlacement.scaleY = backHeight / Side(static_cast<float>(viewportHeight));
    g_picturePlacement.fitQuad = quad;
    g_picturePlacement.pictureWidth = pictureWidth;
    g_picturePlacement.pictureHeight = pictureHeight;
}

// [camera] -------------------------------------------------------------------
ViewCamera::ViewCamera()
    : objectMatrix(Identity()),
      fillMatrix(Identity()),
      identity(Identity()),
      projection(Identity()),
      identity2(Identity()),
      identity3(Identity())
{
    const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
}

void ViewCamera::Setup(uint32_t width, uint32_t height, int32_t w, int32_t h, int32_t mode, bool targetFlag)
{
    placementMode = mode;
    pictureWidth = width;
    pictureHeight = height;

    ScreenQuad fit;
    InitScreenQuad(fit);
    FitQuadLetterbox(fit, width, height, w, h);
    Rect r = RectOf(fit);
    // fitRect and unitsPerPixel are in viewport pixels, so both are taken before the quad is
    // scaled to the back buffer and r is read again.
    fitRect = {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
               static_cast<LONG>(r.bottom)};
    // The axis the rectangle fills decides the scale. A 1600 x 900 picture in an 800 x 600
    // viewport fits as 800 x 450, so the widths match and one pixel covers 1600 / 800 = 2 picture
    // units.
    unitsPerPixel = r.Width() == static_cast<float>(w) ? static_cast<float>(width) / Side(static_cast<float>(w))
                                                        : static_cast<float>(height) / Side(static_cast<float>(h));
    if (!targetFlag && g_device) {
        ScaleQuadToBackBuffer(g_device, fit, w, h);
        r = RectOf(fit);
    }
    projection = PixelCentredOrtho(w, h, targetFlag);

    float outWidth = static_cast<float>(w), outHeight = static_cast<float>(h);
    if (!targetFlag) BackBufferSize(w, h, outWidth, outHeight);
    scaleX = outWidth / Side(r.Width());
    scaleY = outHeight / Side(r.Height());
    const float perUnit = 1.0f / Side(unitsPerPixel);
    // r may be in back-buffer pixels while the projection counts viewport pixels, so its corner is
    // divided by the ratio of the two: a top of 150 on a 1200-high back buffer returns to 75 in a
    // 600-high viewport.
    objectMatrix = Scaling(perUnit, perUnit, 1.0f) *
                   Translation(r.left / Side(outWidth / Side(static_cast<float>(w))),
                               r.top / Side(outHeight / Side(static_cast<float>(h))), 0.0f);
    // Apply reads only identity, lookAt and projection, so it can run before the fill values
    // exist, but not before projection is set.
    Apply();

    float sx = 1.0f, sy = 1.0f;
    const float width1 = Side(r.Width()), height1 = Side(r.Height());
    if (mode == kPlacementStretch || mode == kPlacementWholeTarget) {
        // With the rectangle centred, twice its margin plus its size is the full output: top 150
        // and height 900 give (300 + 900) / 900 = 4/3, which stretches 900 to 1200. Fill uses the
        // factor of the axis with margins for both axes; Fit keeps 1.
        sx = (2.0f * r.left + r.Width()) / width1;
        sy = (2.0f * r.top + r.Height()) / height1;
    } else if (mode == kPlacementFill) {
        sx = sy = r.left == 0.0f ? (2.0f * r.top + r.Height()) / height1 : (2.0f * r.left + r.Width()) / width1;
    }
    sx = Side(sx);
    sy = Side(sy);
    // The translation acts before the scale and holds the picture's centre still: at height 900
    // and factor 4/3, ty is -112.5 and (450 - 112.5) * 4/3 is 450 again.
    const float tx = (1.0f - sx) * 0.5f * static_cast<float>(pictureWidth) / sx;
    const float ty = (1.0f - sy) * 0.5f * static_cast<float>(pictureHeight) / sy;
    inverseFillScale[0] = 1.0f / sx;
    inverseFillScale[1] = 1.0f / sy;
    fillTranslation[0] = tx;
    fillTranslation[1] = ty;
    fillMatrix = Translation(tx, ty, 0.0f) * Scaling(sx, sy, 1.0f);
}

void ViewCamera::Apply() const
{
    SetFiniteTransform(g_device, D3DTS_WORLD, identity);
    SetFiniteTransform(g_device, D3DTS_VIEW, lookAt);
    SetFiniteTransform(g_device, D3DTS_PROJECTION, projection);
}

D3DXMATRIX ViewCamera::GetObjectMatrix() const
{
    D3DXMATRIX m = (identity3 * identity2) * fillMatrix;
    // Clearing the translation keeps the fill scale, so an object is sized with the picture
    // without taking on the centring shift.
    m._41 = 0.0f;
    m._42 = 0.0f;
    return m;
}

// [view] ---------------------------------------------------------------------
View2D::View2D()
    : projection(Identity()),
      placement(Identity()),
      baseWorld(Identity()),
      centreOffset(Identity()),
      parallax(Identity()),
      camera(std::make_unique<ViewCamera>())
{
}

void View2D::Setup(float frameWidth, float frameHeight, int32_t w, int32_t h, uint32_t pictureWidth,
                   uint32_t pictureHeight, int32_t mode, bool targetFlag)
{
    sourceWidth = frameWidth;
    sourceHeight = frameHeight;
    targetWidth = static_cast<float>(pictureWidth);
    targetHeight = static_cast<float>(pictureHeight);
    renderWidth = w;
    renderHeight = h;
    placementMode = mode;
    projection = PixelCentredOrtho(w, h, targetFlag);

    // The frame's size in whole pixels is what the placement functions take.
    const uint32_t frameW = SaturatingCast<uint32_t>(frameWidth), frameH = SaturatingCast<uint32_t>(frameHeight);
    ScreenQuad quad;
    InitScreenQuad(quad);
    if (mode == kPlacementFit)
        FitQuadLetterbox(quad, frameW, frameH, w, h);
    else if (mode == kPlacementFill)
        FitQuadCrop(quad, frameW, frameH, w, h);
    else
        SetScreenQuadCorners(quad, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    const Rect r = RectOf(quad);
    // An 800 x 600 frame fitted into 1600 x 900 covers 1200 x 900 from left 200, so the scale is
    // 1.5 and the frame's middle, 400, goes to 400 * 1.5 + 200 = 800.
    placement = Scaling(r.Width() / Side(frameWidth), r.Height() / Side(frameHeight), 1.0f) *
                Translation(r.left, r.top, 0.0f);
    WriteBorderPositions();
    camera->Setup(pictureWidth, pictureHeight, w, h, mode, targetFlag);
}

void View2D::SetCentreOffset(bool active, float x, float y, uint32_t pictureWidth, uint32_t pictureHeight)
{
    offsetActive = active;
    // With an 800-wide frame, a centre x of 300 moves objects right by 100. offset measures from
    // the picture's centre instead and feeds SetZoom, which has to run afterwards for parallax to
    // follow.
    centreOffset = Translation(0.5f * sourceWidth - x, 0.5f * sourceHeight - y, 0.0f);
    offset[0] = 0.5f * static_cast<float>(pictureWidth) - x;
    offset[1] = 0.5f * static_cast<float>(pictureHeight) - y;
}

void View2D::SetZoom(float factor)
{
    const float k = factor - 1.0f;
    parallax = Translation(k * offset[0], k * offset[1], k * offset[2]);
}

D3DXMATRIX View2D::ComposeWorld(const D3DXMATRIX& object) const
{
    D3DXMATRIX world = object;
    if (placementMode != kPlacementWholeTarget) world = object * (offsetActive ? centreOffset : baseWorld);
    // Parallax depends on offsetActive alone, so it applies in whole-target mode too, where the
    // centre offset is left out.
    if (offsetActive) world = world * parallax;
    return world;
}

void View2D::TextureBorders(IDirect3DTexture9* frame)
{
    for (TexturedQuad& band : borders) {
        if (g_device) AttachQuadBufferPT(g_device, band);
        band.texture.Share(frame);
    }
    // Without this reset an unchanged frame size would make WriteBorderPositions return early and
    // leave the new buffers unfilled.
    bordersWritten_ = false;  // fresh buffers
    WriteBorderPositions();
}

void View2D::WriteBorderPositions()
{
    // Every camera layout comes here, several times a frame, and locking a band the
    // device has drawn this frame waits for the device to finish it: the bands are
    // written only when the frame's size differs from what they hold.
    if (bordersWritten_ && writtenSize_[0] == sourceWidth && writtenSize_[1] == sourceHeight) return;
    const float W = sourceWidth, H = sourceHeight, R = kBorderReach;
    bool written = true;
    // For an 800 x 600 frame the top band spans x -1000 to 1800 and y -1000 to 0. Bands overlap
    // beyond the frame's corners, where they show the same texel. The first three corners of each
    // band run clockwise on screen, so all four face the same way under culling; keep that when
    // reordering them.
    const float corners[4][4][2] = {
        {{W + R, -R}, {W + R, 0}, {-R, -R}, {-R, 0}},              // top
        {{-R, -R}, {0, -R}, {-R, H + R}, {0, H + R}},              // left
        {{-R, H + R}, {-R, H}, {W + R, H + R}, {W + R, H}},        // bottom
        {{W + R, H + R}, {W, H + R}, {W + R, -R}, {W, -R}},        // right
    };
    for (int b = 0; b < 4; ++b) {
        float xy[8];
        for (int i = 0; i < 4; ++i) {
            xy[2 * i] = corners[b][i][0];
            xy[2 * i + 1] = corners[b][i][1];
        }
        if (!AllFinite(xy, 8, "View2D::WriteBorderPositions")) continue;
        ScopedVertexLock lock(borders[b].vertexBuffer.Get(), &borders[b].lockedVertices);
        DX_V::PT* v = lock.Records<DX_V::PT>(4);
        if (!v) {
            written = false;  // tried again at the next layout
            continue;
        }
        for (int i = 0; i < 4; ++i) v[i] = {xy[2 * i], xy[2 * i + 1], 0.0f, kBorderTexCoord, kBorderTexCoord};
    }
    // One failed lock keeps the flag false, so the next call rewrites all four bands, the finished
    // ones included.
    bordersWritten_ = written;
    writtenSize_[0] = W;
    writtenSize_[1] = H;
}

ScreenRegion View2D::WholeView() const
{
    return {0.0f, 0.0f, static_cast<float>(renderWidth), static_cast<float>(renderHeight)};
}

void View2D::DrawBorders() const
{
    // placement takes the VIEW slot, so a band's frame pixels pass through baseWorld, placement
    // and projection in turn. A null g_device fails the first call, so the code below runs only
    // with a device.
    if (!SetFiniteTransform(g_device, D3DTS_VIEW, placement) ||
        !SetFiniteTransform(g_device, D3DTS_PROJECTION, projection) ||
        !SetFiniteTransform(g_device, D3DTS_WORLD, baseWorld))
        return;
    ApplyFixedFunctionLook(g_device, kOpaqueTextureLook);
    for (const TexturedQuad& band : borders) {
        // A band without a picture would paint the vertex colour over the screen.
        if (!band.texture || !band.vertexBuffer || band.primitiveCount == 0) continue;
        g_device->SetTexture(0, band.texture.Get());
        SetStreamPT(g_device, band);
        g_device->DrawPrimitive(band.primitiveType, 0, band.primitiveCount);
    }
}
