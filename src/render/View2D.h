// The 2D view of a render unit: where the current picture lies on the screen.
//
// An orthographic projection in viewport pixels (y down), moved half a surface pixel up
// and left so that a quad on pixel edges lands texel for texel, a placement transform that
// maps camera-frame pixels onto the Stretch, Fit or Fill rectangle, a centre offset the
// camera moves to pan, a parallax translation per object depth, and four border quads
// around the frame. Its ViewCamera keeps what maps screen points back to the picture.
//
// Globals read by every drawing object (set by the host when it selects a unit):
// g_device, g_currentView, and g_picturePlacement (where the picture's Fit rectangle
// lies on the back buffer).
//
// A missing picture has size 0: every division by a picture, frame or viewport side
// counts a zero side as 1, so the matrices stay finite.
#pragma once

#include "document/ScreenRegion.h"
#include "params/MediaGeometry.h"
#include "render/QuadHelpers.h"
#include "render/ScreenQuad.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <memory>

class View2D;

enum PlacementMode : int32_t {
    kPlacementStretch = 0,
    kPlacementFit = 1,
    kPlacementFill = 2,
    kPlacementWholeTarget = 3,  // while composing into a target
};

// Where the current picture lies on the back buffer.
struct PicturePlacement {
    PicturePlacement() { InitScreenQuad(fitQuad); }

    float scaleX = 1.0f;  // back-buffer width / viewport width
    float scaleY = 1.0f;  // back-buffer height / viewport height
    ScreenQuad fitQuad;   // the whole picture's Fit rectangle, in back-buffer pixels
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
};

extern IDirect3DDevice9* g_device;
extern View2D* g_currentView;
extern PicturePlacement g_picturePlacement;

// Fills g_picturePlacement; the scales come from g_device's back buffer.
void PublishPicturePlacement(uint32_t pictureHeight, const ScreenQuad& quad, int32_t viewportWidth,
                             int32_t viewportHeight, uint32_t pictureWidth);

// The published placement record, for objects that read it through a call.
PicturePlacement& GetPicturePlacementRecord();

// A clip-space translation (to follow an orthographic projection) that moves a draw
// half a pixel up and left on its surface: a w x h target (targetFlag), else g_device's
// back buffer (w x h without a device). Direct3D 9 puts pixel centres on whole
// coordinates, so without it a quad laid on pixel edges samples every texel half a texel
// aside, and bilinear filtering blurs each draw, and each composed copy of the scene,
// by half a pixel. A zero side counts as 1.
D3DXMATRIX PixelCentreShift(int32_t w, int32_t h, bool targetFlag);

// A back-buffer point (x, y) in picture pixels through the picture's Fit rectangle and
// the current view's camera (fill scale and translation, zoom and zoom offset); z is
// kept. A zero side of the rectangle counts as 1 and a zoom of 0 or less as 1; without
// a current view the camera's identity values apply.
D3DXVECTOR3 ScreenToScene(float x, float y, float z);

// Whether the window point (x, y) falls on `rectangle` (picture pixels, bounds
// inclusive): the point is scaled to back-buffer pixels by the placement's factors,
// then mapped by ScreenToScene. An empty or inverted rectangle hits nothing.
bool RectangleHitTest(const MediaRectangle& rectangle, float x, float y);

// The transforms that map screen points back into the picture and place 3D objects.
class ViewCamera {
public:
    ViewCamera();

    // Fit rectangle, units per pixel, fill scale and translation for a picture of
    // pictureWidth x pictureHeight in a w x h viewport; then Apply. Without the target
    // flag the rectangle is scaled to g_device's back buffer.
    void Setup(uint32_t pictureWidth, uint32_t pictureHeight, int32_t w, int32_t h, int32_t mode, bool targetFlag);
    // WORLD := identity, VIEW := look-at, PROJECTION := projection, on g_device.
    void Apply() const;
    // The fill matrix with the x and y of its translation row set to 0.
    D3DXMATRIX GetObjectMatrix() const;

    D3DXMATRIX objectMatrix;
    D3DXMATRIX fillMatrix;
    D3DXMATRIX identity;
    D3DXMATRIX lookAt;
    D3DXMATRIX projection;
    float inverseFillScale[2] = {1.0f, 1.0f};
    float fillTranslation[2] = {0.0f, 0.0f};
    float zoom = 1.0f;
    float zoomOffset[2] = {0.0f, 0.0f};
    D3DXMATRIX identity2;
    D3DXMATRIX identity3;
    int32_t placementMode = kPlacementFit;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float unitsPerPixel = 0.0f;
    RECT fitRect = {};
};

class View2D {
public:
    View2D();
    View2D(const View2D&) = delete;
    View2D& operator=(const View2D&) = delete;

    // Lays the view out for a camera frame of frameWidth x frameHeight picture pixels in
    // a w x h viewport, with the picture's size, the placement mode and the target flag.
    void Setup(float frameWidth, float frameHeight, int32_t w, int32_t h, uint32_t pictureWidth,
               uint32_t pictureHeight, int32_t mode, bool targetFlag);
    // Brings the camera centre (x, y) to the frame's centre while `active`.
    void SetCentreOffset(bool active, float x, float y, uint32_t pictureWidth, uint32_t pictureHeight);
    // Parallax := translation by (factor - 1) x the centre offset.
    void SetZoom(float factor);
    // World matrix of an object: placement-relative, with centre offset and parallax.
    D3DXMATRIX ComposeWorld(const D3DXMATRIX& object) const;
    // Gives every border quad a fresh buffer and `frame` (the picture's current frame;
    // may be null, and a band without a texture is not drawn).
    void TextureBorders(IDirect3DTexture9* frame);
    // {0, 0, render width, render height}: the region of an object that covers the view.
    ScreenRegion WholeView() const;
    // VIEW, PROJECTION and WORLD for the picture, then the four bands, opaque; nothing
    // when a matrix is not finite.
    void DrawBorders() const;

    D3DXMATRIX projection;
    D3DXMATRIX placement;
    D3DXMATRIX baseWorld;
    D3DXMATRIX centreOffset;
    D3DXMATRIX parallax;
    float offset[3] = {0, 0, 0};
    float sourceWidth = 0, sourceHeight = 0;
    float targetWidth = 0, targetHeight = 0;
    int32_t renderWidth = 0, renderHeight = 0;
    bool offsetActive = false;
    TexturedQuad borders[4];
    int32_t placementMode = kPlacementStretch;
    std::unique_ptr<ViewCamera> camera;

private:
    // The bands' positions (frame pixels) and one uniform texture coordinate, unless
    // they hold this frame size already.
    void WriteBorderPositions();

    bool bordersWritten_ = false;           // every band's buffer holds writtenSize_
    float writtenSize_[2] = {0.0f, 0.0f};  // the frame size the bands were written for
};
