// DS_FlameLight: a picture light under which the slide burns. It draws the picture,
// then a band of flames across the lower part of the picture (a DS_FireFX held by value
// and drawn with "AsEffect" on the light's flame band), and, with its distortion on,
// passes the whole composed slide (picture, flames and every scene object) through a
// heat shimmer (FlameDistortion) on its way to the back buffer.
//
// Composition: asked for only while the distortion flag is non-zero, the shimmer's
// effect exists and the composition pair has textures. The post pass tests the one
// composition flag (IsComposing): without an active composition it leaves the frame as
// drawn, and in any case it sets the cull mode, draws the borders (unless keepTarget)
// and enables alpha blending. A missing shimmer effect turns the distortion flag to 0
// when the resources are created.
//
// Resources: the band and the shimmer quad are managed; the composition pair is made by
// this light's restore, which replaces the base's (the host resets the resource manager
// itself).
//
// Stored form: "DS_FlameLight", int32 version 2 (compared unsigned): int32 fire flag,
// int32 distortion flag, uint32 flame height (read directly); below version 2 uint32
// the fire's speed (through its setter); bump image link, effect link (string path,
// int64 stamp each); uint32 shimmer speed, strength, bump scale (through their setters);
// from version 2 the fire as a whole object (a class name that is not compared, int32
// version, its body), read into a fresh DS_FireFX and taken over with its operator=;
// below version 2 two links read and dropped; then the DS_2D_Light part. Written as
// version 2 with the fire as version 3.
#pragma once

#include "effects/fullscreen/FireEffect.h"
#include "render/Light2D.h"

// [distortion] ------------------------------------------------------------------
// The heat shimmer: the composed slide drawn over the picture through effect 63's
// "BumpmapDistortLow2", displaced by a scrolling bump map. No base, no virtual operations.
class FlameDistortion {
public:
    FlameDistortion();

    // The quad at 800 x 600, the bump texture (the current frame of the bump image's
    // set, null without one) and the effect; true when the effect exists.
    bool Load();
    // The quad over a picture of width x height; aspect := height / width (1 for a
    // missing picture).
    void Resize(uint32_t width, uint32_t height);
    // With an effect: the speed clock advances to `seconds`, and the values the next
    // Render hands the effect follow it.
    void Update(double seconds);
    // "SceneTex" = `composed`, "Bumpmap", "stenght", "Offset", "bump_scale", then the
    // quad through `context`'s DrawMeshFX. Nothing without an effect.
    void Render(DS_2D_Light& context, IDirect3DTexture9* composed);

    ID3DXEffect* Effect() const { return effect_.Get(); }
    IDirect3DTexture9* BumpTexture() const { return bumpTexture_.Get(); }
    const SimpleMesh& Quad() const { return quad_; }
    float Aspect() const { return aspect_; }
    double Clock() const { return speed.AccumulatedTime(); }

    DS_ImageFileLink bumpImage;
    DS_HLSLEffectFile effectLink;
    MediaSpeedParam speed;
    UINTSclaleTo<float> strength;
    UINTSclaleTo<float> bumpScale;

private:
    SimpleMesh quad_;
    ComHolder<ID3DXEffect> effect_;
    ComHolder<IDirect3DTexture9> bumpTexture_;
    float aspect_ = 1.0f;
};

// [light] -----------------------------------------------------------------------
class DS_FlameLight final : public DS_2D_Light {
public:
    DS_FlameLight();

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // The base's resources, the flame band, the shimmer (its flag to 0 without its
    // effect), the picture and geometry, then the fire's resources (no mask).
    void CreateDeviceResources() override;
    // The light's states, the stored viewport size and the composition pair at the back
    // buffer's size; the base restore is not called.
    void RestoreDeviceResources() override;
    // Ends an active composition and draws it through the shimmer with parallax
    // identity (the view comes back after); then the cull mode, the borders unless
    // `keepTarget`, and alpha blending.
    void RenderPost(bool keepTarget) override;
    // The base picture pass (cleared, whatever `keepTarget`), then the flames when the
    // fire flag is non-zero and the fire has an effect.
    void RenderPicture(bool keepTarget) override;
    // The fire's clock, the camera, the shimmer's clock.
    void Update(double slideTime) override;
    // The camera's, the fire's and the shimmer's clocks.
    void PresetClocks(double shownSeconds, double showTime) override;
    // The distortion flag is non-zero, the shimmer's effect exists and the pair has textures.
    bool NeedsComposition() override;
    // The base reload, then the shimmer quad and the flame band over the new picture.
    void ReloadImage() override;

    const SimpleMesh& FlameBand() const { return band_; }

    MediaParamT<int> fireFlag;
    MediaParamT<int> distortionFlag;
    MediaParamT<unsigned int> flameHeight;
    DS_FireFX fire;
    FlameDistortion distortion;

private:
    // The band's positions for the current picture and flame height.
    void PlaceFlameBand();

    SimpleMesh band_;
};
