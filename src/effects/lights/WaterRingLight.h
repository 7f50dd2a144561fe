// DS_WaterRingLight: a picture light that lays the picture on water seen from straight
// above. A lit height field (WaterRipple) takes random drops whose rings spread, bend
// the picture by refraction and glint with the specular highlight of one directional
// light; an orthographic camera looks down on it, so that calm water covers exactly
// the picture's place (its Fit rectangle, scaled as the view places the picture in
// Stretch, Fit or Fill).
//
// Modes: in mode 1 the whole composed slide (picture and objects) lies under the water,
// drawn through it in the post pass; in any other mode the picture pass draws the
// picture through the water and the objects stay above it, undistorted.
//
// Frame: the ripple advances once per Update, that is once per drawn frame (not per
// second). A timed drop falls at the first update more than 1 / drop rate seconds after
// the last one (a rate of 0: never); an earlier time (the slide started again) only
// moves the last drop back. Each drop draws two numbers of the scene random sequence
// (column, then row: WaterRipple::AddDrop); so does the one drop of every ResetRipple.
//
// Resources: the ripple's buffers are default-pool; the losing step
// (ReleaseDeviceResources) frees them and the ready step (RestoreDeviceResources, at
// every slide start) sizes the ripple again, calm with one fresh drop, and makes them.
// The restore replaces the base's and does not reset the resource manager (the host
// does that itself). The light draws lit: every object draw it serves runs with
// LIGHTING FALSE and switches it on again after.
//
// Unsafe input met here: a picture of zero sides counts its sides as 1 in the water's
// placement; without the ripple's strip or the picture's texture the picture pass of
// modes other than 1 draws the plain picture instead of leaving the frame uncleared;
// mode 1 asks for composition only while the pair has textures and the ripple its
// buffers, and its post pass acts only while a composition is active. A composition
// in a mode other than 1 lays the picture out in Stretch while it runs and ends on the
// user's placement.
//
// Stored form: "DS_WaterRingLight", int32 version 2 (compared unsigned); when the
// version is above 1, nine uint32 values: height gain, row factor, column factor, drop
// strength, damping, refraction depth (stored directly), drop rate, specular level,
// specular power (through their setters); then always the int32 mode and the
// DS_2D_Light part.
#pragma once

#include "effects/lights/WaterRipple.h"
#include "params/ScaledParam.h"
#include "render/Light2D.h"

#include <d3dx9math.h>

// The water's material: black diffuse (alpha 1), no ambient or emission, specular
// (level, level, level, 0) at `power`.
D3DMATERIAL9 WaterMaterial(float specularLevel, float specularPower);
// Lights the water from its material alone (diffuse, ambient, specular and emissive
// sources D3DMCS_MATERIAL): the water vertex carries a diffuse colour and no specular
// one, and a device may take a vertex's missing colour instead of the material's.
void UseWaterMaterialSources(IDirect3DDevice9* device);
// The water's one light: directional along `direction`, `colour` diffuse, white
// specular, no ambient; every other member 0.
D3DLIGHT9 WaterSunLight(const D3DVECTOR& direction, const D3DCOLORVALUE& colour);
// The orthographic projection that shows water of the picture's proportions (aspect =
// height / width) over the Fit rectangle of a width x height viewport: it fills the
// viewport's height when the picture is relatively taller, else its width, moved half a
// back-buffer pixel up and left as the 2D view is (PixelCentreShift). A height of 0
// counts as 1.
D3DXMATRIX WaterProjection(float pictureAspect, int32_t width, int32_t height);
// Ripple damping of damping setting v: 0.9 .. 0.99 up to 50, then 0.00018 a step
// (105 gives 0.9999, 106 above 1: the waves grow).
float WaterDamping(unsigned int setting);

class DS_WaterRingLight final : public DS_2D_Light {
public:
    DS_WaterRingLight();
    ~DS_WaterRingLight() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // Overrides in the base's slot order.
    // The object draws: LIGHTING FALSE, the base draw, LIGHTING TRUE.
    void DrawSpriteRange(const DX_V::PCT* vertices, uint32_t quads, const D3DXMATRIX& world,
                         ID3DXEffect* effect) override;
    void DrawSpriteArray(const SpriteArrayDraw& draw) override;
    // The base's resources, the refraction table, the camera looking down from
    // (0, 120, 0), the ripple's tuning from the settings, ResetRipple, ApplyMaterial.
    void CreateDeviceResources() override;
    // The light's states, light 0 and the material, the ripple sized again with one drop
    // and its buffers, the projection, and the composition pair at the back buffer's size.
    void RestoreDeviceResources() override;
    // The base's objects, then the ripple's buffers.
    void ReleaseDeviceResources() override;
    // Mode 1 while composing: ends the composition (cleared back buffer) and draws the
    // composed slide through the water. Then, in every mode, the borders unless `keepTarget`.
    void RenderPost(bool keepTarget) override;
    // Mode 1: the base picture pass (clear and picture). Other modes: the picture through
    // the water, nothing cleared; the base picture pass when the water cannot draw.
    void RenderPicture(bool keepTarget) override;
    // The camera moves, a timed drop may fall, the ripple advances one frame.
    void Update(double slideTime) override;
    // The stored viewport size (also while a target size is pushed); unless a side is 0,
    // the base layout and the water's projection (set on the device).
    void SetViewportSize(int32_t width, int32_t height) override;
    // The base operation, then SetViewportSize with the stored size.
    void SetPlacementMode(int32_t placement) override;
    void DrawMeshNodes(const TexturedMesh& mesh, const std::vector<DS_Frame*>& nodes) override;
    void DrawNodeArray(const TexturedMesh& geometry) override;
    // The base operation, then blending off.
    void DrawColourQuad(const SimpleMesh* quad) override;
    // Stage 0 SELECTARG1, the base operation, then depth test and blending off.
    void DrawTexturedQuad(const TexturedQuad& quad) override;
    // The base operation; when it began and the mode is not 1, the picture is laid out
    // in Stretch while the composition runs.
    bool BeginComposition() override;
    // The base operation, which lays the picture out with the user's placement again;
    // in a mode other than 1, then the projection for the stored size. Acts only while
    // composing.
    RenderTargetPair& EndComposition(bool clear) override;
    // Mode 1 while the composition pair has textures and the ripple its buffers.
    bool NeedsComposition() override;

    // The ripple's damping from setting v (WaterDamping).
    void DampingFromSetting(unsigned int setting);
    // The ripple sized for the picture (30 / aspect wide, 30 deep) with the row and
    // column factors, calm, then one drop. Its buffers are released.
    void ResetRipple();
    // The material from the specular level and power.
    void ApplyMaterial();
    // The ripple's strip with `texture`, lit, over the picture's place; false (nothing
    // drawn) without a device, view, texture or a written strip, or when a matrix is
    // not finite.
    bool DrawWater(IDirect3DTexture9* texture);

    const WaterRipple& Ripple() const { return ripple_; }
    WaterRipple& Ripple() { return ripple_; }
    const D3DXMATRIX& Projection() const { return projection_; }
    double LastDropTime() const { return lastDropTime_; }
    // The eye: the translation of the camera matrix.
    D3DVECTOR Eye() const { return {camera_._41, camera_._42, camera_._43}; }

    MediaParamT<int> mode;
    MediaParamT<unsigned int> heightGain;
    MediaParamT<unsigned int> rowFactor;
    MediaParamT<unsigned int> columnFactor;
    MediaParamT<unsigned int> dropStrength;
    MediaParamT<unsigned int> damping;
    MediaParamT<unsigned int> refractionDepth;
    UINTSclaleTo<float> dropRate;       // drops per second
    UINTSclaleTo<float> specularLevel;  // red, green and blue of the specular colour
    UINTSclaleTo<float> specularPower;

private:
    // VIEW for the water: centred, scaled by the view camera's fill scale, row 0 at the top.
    D3DXMATRIX WaterView() const;
    void ApplyRestoredStates();

    WaterRipple ripple_;
    D3DVECTOR lightDirection_;
    D3DCOLORVALUE lightColour_;
    D3DXMATRIX world_;
    D3DXMATRIX view_;
    D3DXMATRIX camera_;
    D3DXMATRIX projection_;
    double lastDropTime_ = 0.0;
};
