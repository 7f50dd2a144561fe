// DS_FireFX: animated flames over the effect's quad. Two scrolling images, "Noise" at
// three scales and speeds and "Pattern" (the flames' shape), are combined by the shader
// and coloured from the second colour (the flames' edges) towards the first (their
// core). Drawn on the class's own 8 x 8 grid over the quad with "Main", in either mode.
// A registered scene object; the flame light also holds one by value, reads it with its
// own header and draws it on its flame band with "AsEffect" (SetFireParams alone).
//
// Composition: a non-zero mode asks for it (with an effect and a grid); since the grid
// covers only the quad, the draw first copies the composed scene over the target.
//
// Stored form: "DS_FireFX", int32 version 3 (compared unsigned), then
//   version 2 only: twelve floats of the base quad;
//   version >= 2:   int32 first colour, int32 second colour, int32 spare value (read
//                   directly), pattern image link, noise image link (string path, int64
//                   stamp each, assigned);
//   version 2 only: int32 spare value of the base part;
//   version >= 2:   uint32 density, brightness, texture span (through their setters);
// always the DS_FX_Constructor part. Written as version 3.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"

class DS_FireFX final : public DS_FX_Constructor {
public:
    DS_FireFX();
    // Every setting, both links and new references to both textures.
    DS_FireFX(const DS_FireFX& other);
    // The DS_FX_Constructor copy, then the same set as the copy (the flame light takes a
    // freshly read fire over with it).
    DS_FireFX& operator=(const DS_FireFX& other);

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The base operation, both textures (the current frame of each image's set, null
    // without one) and the 8 x 8 grid.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // The grid over the quad, u from 0 to 1 / span and v from 0 to 1.
    void BuildGrid() override;
    // "WorldViewProj" (the mesh's world composed by the current view, times its
    // placement and projection), "ViewProj", "Noise", "Pattern", and "c11" to "c13" =
    // (0, 1.3 c), (0, 2.1 c), (0, 2.3 c) for the clock c. Nothing without an effect or a
    // current view.
    void SetFireParams(const SimpleMesh& mesh);
    // While composing, the scene copied over the target first; then SetFireParams on the
    // grid, "bg_scale_factor", "ColorK1" (second colour), "ColorK2" (first - second),
    // "Mask", "Background", "Brightness" = brightness x visibility^2, "Density" =
    // (density + 1) x visibility - 1, and the grid drawn with "Main".
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;
    // The base's answer, and a grid to draw.
    bool WantsComposition() const override;

    // The span result, taken as 0.01 below that (a stored 0 would make u infinite); the
    // stored value is kept.
    float TextureSpan() const;
    IDirect3DTexture9* PatternTexture() const { return patternTexture_.Get(); }
    IDirect3DTexture9* NoiseTexture() const { return noiseTexture_.Get(); }

    SmartCOLORREF firstColour;
    SmartCOLORREF secondColour;
    MediaParamT<int> fireSpare;
    DS_ImageFileLink patternImage;
    DS_ImageFileLink noiseImage;
    UINTSclaleTo<float> density;
    UINTSclaleTo<float> brightness;
    UINTSclaleTo<float> textureSpan;

private:
    void CopyOwnFields(const DS_FireFX& other);

    ComHolder<IDirect3DTexture9> patternTexture_;
    ComHolder<IDirect3DTexture9> noiseTexture_;
};
