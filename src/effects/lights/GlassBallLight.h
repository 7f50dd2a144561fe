// DS_GlassBallLight: a picture light that shows the slide inside a glass ball. The
// slide (picture and every object) is always composed off-screen; the post pass fills
// the screen with a background (a vertical gradient, or a background image placed with
// the user's placement and black bars in Fit), then draws the ball: the composed slide
// magnified and bent towards the rim through fixed-function environment bump mapping
// (a V16U16 sphere slope map on stage 0, the composed slide on stage 1 through
// camera-space texture coordinates), up to two overlays over it, a disc mask that cuts
// the background back in around the glass, and an optional stand. The picture inside
// can sway or scroll endlessly on the process's one motion clock (GlassBallLens.h).
//
// The layout runs on every update: it lays the view out for the background image (not
// the picture) and reads the view's fill from it, so even over a gradient the ball
// follows the background image's aspect and fill scale. The view is laid out for the
// picture again before the layout returns, so the user's placement stays as it was.
//
// Fixed-function hygiene: stage 1 is set up right before the ball and mask draws and
// returned to COLOROP DISABLE, coordinate set 1 untransformed and no texture after
// each. A draw whose texture is missing is skipped (the mask needs both of its), and in
// background mode 1 without a background image the gradient stands in, laid out as an
// image of the viewport's size.
//
// Resources: the sphere map, mask, gradient and buffers are managed (they survive a
// reset); the scroll quads hold the composed texture only while the post pass runs.
//
// Stored form: "DS_GlassBallLight", int32 version 1 (no version tests): overlay 1,
// overlay 2, stand and background image links (path, int64 stamp each, registered for
// saving first); uint32 speed value (through its setter: factor value x 0.02 + 1); the
// ball position (two int32), uint32 size, uint32 refraction, int32 overlay flags 1 and
// 2, stand flag, background mode and motion mode, top and bottom colours (COLORREF as
// int32), read directly; then the DS_2D_Light part.
#pragma once

#include "effects/lights/GlassBallLens.h"
#include "params/ScaledParam.h"
#include "render/Light2D.h"

#include <array>
#include <utility>

class DS_GlassBallLight final : public DS_2D_Light {
public:
    DS_GlassBallLight();
    ~DS_GlassBallLight() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // Saves the background placement and the viewport size; unless `placementMode` is 3
    // the background follows `placementMode` (background mode 1) or Fills (a gradient)
    // and is laid out at the stored size and the pair's; then the base push.
    void PushTargetSize(const RenderTargetPair& pair, int32_t placementMode) override;
    // Back to the saved background placement and the stored size the push found, laid
    // out again after the base pop.
    void PopTargetSize() override;
    // The base's resources, the overlays, sphere map, gradient, mask, quads, buffers
    // and first transforms, then the background (gradient or image) and its layout.
    void CreateDeviceResources() override;
    // The base restore, then the samplers and the bump matrix.
    void RestoreDeviceResources() override;
    // The base release, then the scroll quads' textures.
    void ReleaseDeviceResources() override;
    // While composing: scroll, background, ball, overlays, mask, stand and bars. Without
    // an active composition the base post pass (a plain picture with its objects).
    void RenderPost(bool keepTarget) override;
    // The base picture pass, always cleared.
    void RenderPicture(bool keepTarget) override;
    // The camera moves, the layout runs at the stored size, and the shared motion clock
    // advances and sways or scrolls the picture.
    void Update(double slideTime) override;
    // The camera's clock and, while the picture moves, the shared motion clock.
    void PresetClocks(double shownSeconds, double showTime) override;
    // The base layout, then the background, its bars and the lens (see the file head).
    void SetViewportSize(int32_t width, int32_t height) override;
    // The background follows `mode` in background mode 1 (else Fills) and is laid out
    // again; the base is not called, so the picture in the ball keeps its own layout.
    void SetPlacementMode(int32_t mode) override;
    // True while the composition pair has textures and the ball buffer exists.
    bool NeedsComposition() override;

    // The named steps of resource creation and drawing.
    void BuildSphereMap();
    void BuildMask();
    void BuildGradient();
    void UseGradient();
    void SelectBackground();
    void LoadBackgroundImage();
    void UpdateLensParams();
    // WORLD, VIEW and PROJECTION of the ball and the stage-1 texture matrix; with motion
    // the picture follows the ball and the sway. False when a matrix is not finite.
    bool SetBallTransforms(bool withMotion);

    const GlassBallLens& Lens() const { return lens_; }
    const GlassBallLayout& Layout() const { return layout_; }
    const D3DXMATRIX& TextureMatrix() const { return textureMatrix_; }
    double SwayOffset() const { return swayOffset_; }
    int32_t BackgroundPlacementMode() const { return backgroundPlacement_; }
    IDirect3DTexture9* SphereMap() const { return sphereMap_.Get(); }
    IDirect3DTexture9* Mask() const { return mask_.Get(); }
    IDirect3DTexture9* BackgroundTexture() const { return backgroundTexture_.Get(); }
    // The loaded background image (no texture, size 0 without one).
    const ImageTexture& LoadedBackground() const { return background_; }
    // Overlay 1, overlay 2 and the stand (index 0, 1, 2); null when missing.
    IDirect3DTexture9* OverlayTexture(size_t index) const { return index < 3 ? overlays_[index].Get() : nullptr; }
    const TexturedQuad& ScrollQuad(int index) const { return scrollQuads_[index & 1]; }
    const SimpleMesh& Bar(int index) const { return bars_[index & 3]; }

    DS_ImageFileLink overlayImage1;
    DS_ImageFileLink overlayImage2;
    DS_ImageFileLink standImage;
    DS_ImageFileLink backgroundImage;
    UINTSclaleTo<float> speed;
    MediaParamTB<POINT> ballPosition;
    MediaParamT<unsigned int> size;
    MediaParamT<unsigned int> refraction;
    MediaParamT<int> overlayFlag1;
    MediaParamT<int> overlayFlag2;
    MediaParamT<int> standFlag;
    MediaParamT<int> backgroundMode;
    MediaParamT<int> motionMode;
    SmartCOLORREF topColour;
    SmartCOLORREF bottomColour;

private:
    // The back buffer's size, or the stored viewport size while drawing to a target;
    // each at least 1.
    std::pair<double, double> PassSize() const;
    // The background image's size; without one (a missing image has size 0) the
    // viewport's, so the background covers the screen in every placement.
    std::pair<uint32_t, uint32_t> BackgroundSize(int32_t width, int32_t height) const;
    void CreateQuads();
    void CreateBuffers();
    void SetInitialTransforms();
    // One layout step: the background image in `mode` at the stored size.
    void LayoutBackground(int32_t mode);
    void WriteBackgroundQuad();
    void WriteBars();
    void MoveScrollQuads(double fraction);
    void AdvanceMotion(double slideTime);

    void DrawScrolledScene();
    void DrawBackground();
    void DrawBall(IDirect3DTexture9* composed);
    void DrawOverlays();
    void DrawMask();
    void DrawStand();
    void DrawBars();
    // Stage 1 samples `texture` at camera-space texgen coordinates through the texture
    // matrix, with `address` on both axes (the picture wraps as it sways and scrolls).
    void UseCameraSpaceStage1(IDirect3DTexture9* texture, D3DTEXTUREADDRESS address);
    // Stage 1 back at rest: disabled, coordinate set 1 untransformed, no texture.
    void RestStage1();
    // A strip of two triangles from `buffer` with texture 0 := `texture`.
    void DrawBallQuad(IDirect3DVertexBuffer9* buffer, IDirect3DTexture9* texture);

    ComHolder<IDirect3DTexture9> sphereMap_;
    ComHolder<IDirect3DTexture9> mask_;
    ComHolder<IDirect3DTexture9> gradient_;
    ComHolder<IDirect3DTexture9> backgroundTexture_;
    ImageTexture background_;
    std::array<ComHolder<IDirect3DTexture9>, 3> overlays_;  // overlay 1, overlay 2, stand
    ComHolder<IDirect3DVertexBuffer9> ballBuffer_;
    ComHolder<IDirect3DVertexBuffer9> standBuffer_;
    std::array<SimpleMesh, 4> bars_;
    TexturedQuad backgroundQuad_;
    std::array<TexturedQuad, 2> scrollQuads_;
    GlassBallLens lens_;
    GlassBallLayout layout_;
    int32_t backgroundPlacement_ = 1;
    int32_t savedBackgroundPlacement_ = 1;
    bool toTarget_ = false;
    int32_t savedWidth_ = 0, savedHeight_ = 0;
    bool quadsPlaced_ = false;  // the background quad and bars hold layout_
    double scrollFraction_ = -1;  // where the scroll quads lie, -1 before they are placed
    std::pair<double, double> scrollSize_{0, 0};
    D3DXMATRIX textureMatrix_;
    double swayOffset_ = 0;
};
