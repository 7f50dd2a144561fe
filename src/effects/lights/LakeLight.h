// FakeLake2D: a picture light that turns the lower part of the picture into a lake.
// Below a horizon it draws the picture band above the horizon, flipped, displaced by
// an animated bump map through fixed-function environment bump mapping (V8U8 bump map
// on stage 0, a square copy of the picture, the mirror texture, on stage 1), then a
// tint over the water that strengthens towards the bottom and a thin tint fade just
// above the horizon.
//
// Resources: the mirror texture and the bump map are managed (they survive a reset);
// the composition pair is made by this light's restore, which replaces the base's (the
// host resets the resource manager itself). The bump map is the resource manager's
// texture under `bumpKey`: a played document shows the one it carries. A second
// resource creation also generates one from the program's picture ("DDS" 2), which the
// stored one then replaces, as it always has.
//
// No water: a horizon fraction of 0 or below (values 100 and up) or a picture of
// height 0 draws no mirror, tint or fade. No mirror texture: no mirror draw. No bump
// map: a still reflection.
//
// Stored form: "FakeLake2D", int32 version 2, then (version >= 2, compared unsigned)
// uint32 bump tiling, speed, horizon, bump flattening, tint alpha, tint falloff (each
// through its setter), uint32 bump amplitude, uint32 fade height, int32 mirror size,
// int32 tint colour (COLORREF) (stored directly); always the bump-map key and the
// DS_2D_Light part. The writer keeps the bump map under the key in the current
// manager, with its level 0 as a V8U8 DDS file to store in the document.
#pragma once

#include "params/ScaledParam.h"
#include "render/Light2D.h"
#include "resources/TextureKey.h"

#include <array>

// [layout] --------------------------------------------------------------------
// Where the water lies on a picture of `width` x `height` pixels with horizon fraction
// f (the water's height as a fraction of the picture's). Picture pixels, y down.
struct LakeLayout {
    bool water = false;  // false: no mirror, tint or fade
    float bandTop = 0.0f, bandBottom = 0.0f;       // y of the band's edges
    float bandRight = 0.0f;                         // the band spans x 0..bandRight
    float mirrorTopV = 0.0f, mirrorBottomV = 0.0f;  // mirror v at the band's edges
    float fadeTop = 0.0f;                           // the fade quad spans fadeTop..bandTop
};
LakeLayout LayoutLake(uint32_t width, uint32_t height, float horizon, unsigned int fadeHeight);

// Tint alpha at the band's bottom (a) and at the horizon (a x (1 - falloff)).
struct LakeTintAlphas {
    float bottom = 0.0f, horizon = 0.0f;
};
LakeTintAlphas LakeTints(float tintAlpha, float tintFalloff);

// The bump-environment matrix {m00, m01, m10, m11} at speed clock `clock`: a turn
// every 2 pi / 4.5 clock seconds, the clock reduced to that period in double first.
std::array<float, 4> LakeBumpMatrix(double clock);

// The bump-map coordinates of the band's six vertices at tiling t: from 0.01 to t.
std::array<std::array<float, 2>, 6> LakeBumpCoords(float tiling);

// [light] ---------------------------------------------------------------------
class FakeLake2D final : public DS_2D_Light {
public:
    FakeLake2D();
    ~FakeLake2D() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // Sampler 0 wraps for the base's draw, then clamps again.
    void DrawTexturedMesh(const TexturedMesh& mesh) override;
    // Base resources, mirror mesh, tint quads, picture, mirror texture, water layout;
    // then the bump map under the key (an empty slot is made when there is none).
    void CreateDeviceResources() override;
    // The light's states and the composition pair at the back buffer's size.
    void RestoreDeviceResources() override;
    // The picture, then the mirrored band and the two tints over it.
    void RenderPicture(bool keepTarget) override;
    // The camera moves; the ripple clock runs and turns the bump matrix.
    void Update(double slideTime) override;
    // The camera's and the water's clocks.
    void PresetClocks(double shownSeconds, double showTime) override;
    // The base reload, then the mirror texture and the water layout.
    void ReloadImage() override;

    // The bump map drawn from now on (null: a still reflection); the writer stores it.
    void SetBumpTexture(IDirect3DTexture9* bump) { bumpTexture_.Share(bump); }
    IDirect3DTexture9* BumpTexture() const { return bumpTexture_.Get(); }
    IDirect3DTexture9* MirrorTexture() const { return mirrorTexture_.Get(); }
    const std::array<float, 4>& BumpMatrix() const { return bumpMatrix_; }
    const LakeLayout& Layout() const { return layout_; }
    double Clock() const { return speed.AccumulatedTime(); }

    MediaSpeedParam speed;
    UINTSclaleTo<float> bumpTiling;
    UINTSclaleTo<float> horizon;
    UINTSclaleTo<float> bumpFlattening;
    UINTSclaleTo<float> tintAlpha;
    UINTSclaleTo<float> tintFalloff;
    MediaParamT<unsigned int> bumpAmplitude;
    MediaParamT<unsigned int> fadeHeight;
    MediaParamT<int> mirrorSize;
    SmartCOLORREF tintColour;
    TextureKey bumpKey;

private:
    void CreateMirrorMesh();
    void CreateTintQuads();
    // The water band, tints and fade for the current picture and horizon.
    void LayoutWater();
    void WriteMirrorGeometry();
    void WriteBumpCoords(float tiling);
    void ApplyTintAlpha();
    void ApplyTintColour();
    void MakeMirrorTexture();
    void SetupBumpStages();
    void DrawMirrorBand();
    // A bump map from the program's picture; the bump map stays as it was when a step
    // fails (Wine's D3DXComputeNormalMap writes nothing).
    void BuildBumpMap();
    // The writer's part: the bump map under the key, with its DDS file to save.
    void KeepBumpMapForSave() const;

    SimpleMesh mirrorMesh_;
    SimpleMesh waterTint_;
    SimpleMesh fadeTint_;
    ComHolder<IDirect3DTexture9> mirrorTexture_;
    ComHolder<IDirect3DTexture9> bumpTexture_;
    std::array<float, 4> bumpMatrix_;
    LakeLayout layout_;
    bool firstCreation_ = true;
};
