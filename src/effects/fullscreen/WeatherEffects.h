// The weather effects: falling water, drifting clouds, a picture graded from day to
// night, and rain on glass (which draws nothing). None presets an effect link. Each
// builds a 2 x 2 grid over its quad when its resources are made.
//
// Stored forms (each reader reads its class name and version without testing them):
//   "DS_WaterfallFX", 1: uint32 wave fade, uint32 wave count (direct), uint32 noise
//       amplitude, uint32 spare value, uint32 threshold (setters), noise image link
//       (string path, int64 stamp), int32 base colour 0x00BBGGRR, int32 off flag
//       (direct), then the "DS_DirectionBased" part.
//   "DS_CloudFX", 1: int32 first colour, int32 second colour (direct), cloud image
//       link, second image link, uint32 threshold, uint32 density (setters), the six
//       shape values with no header of their own (CloudShapeParams), then the
//       "DS_DirectionBased" part.
//   "DS_DayToNight", 1: int32 multiply colour (direct), the soft-light colour (uint32
//       H, S, B, float R, G, B, A, read directly), uint32 desaturation (setter), then
//       the DS_FX_Constructor part.
//   "DS_RainOnGlass", 1: the DS_FX_Constructor part alone.
//
// Objects that draw only part of the target (the waterfall's grid, the clouds, rain on
// glass) copy the composed scene over the target first when the slide handed them one,
// so a composing slide never loses what lies below them.
#pragma once

#include "effects/fullscreen/EffectBases.h"
#include "params/SmartColorHSB.h"
#include "resources/ImageSet.h"

#include <vector>

// Falling water over the quad: an optional noise pass scrolling a noise image along the
// direction, then one colour-wave layer per wave record, each with its own shift and
// translucency, their phases spread evenly over one period. Draws only its grid, with
// its own techniques "Noise" and "ColorWaves", in every mode.
class DS_WaterfallFX final : public DS_DirectionBased {
public:
    // The most layers a waterfall plays; a larger stored count is kept as read.
    static constexpr unsigned int kMaxWaves = 256;

    struct Wave {
        float shiftX = 0.0f, shiftY = 0.0f;
        float translucency = 0.0f;
    };

    DS_WaterfallFX();
    // Every parameter, the link, the wave records, the noise texture (a new reference)
    // and the noise shift; the direction follows the copy's angle.
    DS_WaterfallFX(const DS_WaterfallFX& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // ResizeWaves, noise texture := the current frame of the noise image's set (null
    // without one), then the base operation and the grid.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // Exactly min(wave count, kMaxWaves) records: new ones zero, existing ones kept.
    // The number of layers is fixed here until resources are made again.
    void ResizeWaves();
    // The clock; record i at phase f = frac(frac(clock) + i / n) (n records) becomes
    // (-U dx f, -U dy f, P (1 - |2f - 1|)); noise shift := -(clock x 0.1 / s) x (dx, dy)
    // with s the scale factor, whole parts dropped (the noise image wraps).
    void Update(double seconds) override;
    // The scene copy; "Mask", "Background" (the scene); unless the off flag is set, the
    // noise pass (when the stored noise amplitude is not 0), then the layers.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    // "Noise": "NoiseMap", "noise_shift", "bump_scale" = (aspect / s, 1 / s),
    // "noise_amplitude"; one draw of the grid.
    void DrawNoise(DS_2D_Light& context);
    // "ColorWaves": "base_color", "treshold"; then per record in order "shift" and
    // "transluency" and one draw of the grid.
    void DrawColorWaves(DS_2D_Light& context);

    IDirect3DTexture9* NoiseTexture() const { return noiseTexture_.Get(); }

    UINTSclaleTo<float> waveFade;         // P
    MediaParamT<unsigned int> waveCount;
    UINTSclaleTo<float> noiseAmplitude;   // a stored 0 switches the noise pass off
    UINTSclaleTo<float> spareScaled;
    UINTSclaleTo<float> threshold;
    DS_ImageFileLink noiseImage;
    SmartCOLORREF baseColour{0};
    MediaParamT<int> offFlag;
    std::vector<Wave> waves;
    D3DXVECTOR2 noiseShift{0, 0};

private:
    ComHolder<IDirect3DTexture9> noiseTexture_;
};

// The six values that give the clouds a perspective-like stretch; stored without a
// header of their own.
class CloudShapeParams {
public:
    CloudShapeParams();

    // uint32 stretch, height, shift, int32 flip flag, uint32 fifth and sixth values;
    // the scaled values read through their setters, the flag directly.
    void Write(DS_IOF_Virtual& archive) const;
    void Read(DS_IOF_Virtual& archive);
    // "PX_Transform" = (s - 1) / s, "PY_TransformH" = h / s + 1, "PY_TransformZ" = h,
    // "tex_shift" = (1, -1, -d, 1) flipped, else (1, 1, -d, 0); s, h, d the stretch,
    // height and shift results.
    void SetShaderParams(ID3DXEffect* effect) const;

    UINTSclaleTo<float> stretch;
    UINTSclaleTo<float> height;
    UINTSclaleTo<float> shift;
    MediaParamT<int> flipFlag;
    UINTSclaleTo<float> fifthValue;
    UINTSclaleTo<float> sixthValue;
};

// Drifting clouds: the cloud image (bound as "Background") scrolled along the direction
// by the clock, thresholded and coloured between two colours, stretched by its shape.
// Its grid's texture coordinates run 0..1 over the quad; "mask_tex_shift" takes them to
// picture fractions for the mask.
class DS_CloudFX final : public DS_DirectionBased {
public:
    DS_CloudFX();
    DS_CloudFX(const DS_CloudFX& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // Cloud frames := a copy of the cloud image's set (never stepped), then the base
    // operation and the grid.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // Mask shift := ((c2.x - c0.x) / W, c0.x / W, (c3.y - c2.y) / H, c0.y / H) for the
    // placement's picture W x H (a zero side counts as 1), with or without a grid; the
    // grid's corners take texture coordinates (0,0), (0,1), (1,0), (1,1).
    void BuildGrid() override;
    // The scene copy; with a cloud frame: "Mask", "Background" (the frame), "Scale",
    // "Threshold", "Density", "ColorK1", "ColorK2", "Velocity" = -clock x (dx, dy) with
    // whole parts dropped (the image wraps), "mask_tex_shift", the shape; then DrawByMode.
    // Without a frame nothing is drawn: "Background" would keep another object's texture.
    void Render(DS_2D_Light& context) override;
    // Composing also needs a cloud frame.
    bool WantsComposition() const override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    SmartCOLORREF firstColour{0};
    SmartCOLORREF secondColour{0};
    DS_ImageFileLink cloudImage;
    DS_ImageFileLink secondImage;
    UINTSclaleTo<float> threshold;
    UINTSclaleTo<float> density;
    CloudShapeParams shape;
    ImageSet cloudFrames;
    ImageSet spareFrames;
    D3DXVECTOR4 maskShift{0, 0, 0, 0};
};

// The picture graded towards night: desaturated, multiplied and soft-lit, faded in with
// the object's visibility ("Fade" = sin(visibility x pi / 2)).
class DS_DayToNight final : public DS_FX_Constructor {
public:
    DS_DayToNight();
    // The soft-light colour of the copy is recomputed from its H, S and B.
    DS_DayToNight(const DS_DayToNight& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    void CreateDeviceResources(IDirect3DTexture9* mask) override { CreateWithSmallGrid(mask); }
    // SetCommonParams; "mul_color", "soft_light_color", "Fade", "Disaturate"; DrawByMode.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    SmartCOLORREF multiplyColour{0};
    SmartColorHSB softLight;
    UINTSclaleTo<float> desaturation;
};

// Carries the effect base alone: it loads, copies and makes its resources like every
// effect, and draws nothing.
class DS_RainOnGlass final : public DS_FX_Constructor {
public:
    DS_RainOnGlass();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    void CreateDeviceResources(IDirect3DTexture9* mask) override { CreateWithSmallGrid(mask); }
    // Only the scene copy, so that a composing slide keeps what lies below.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;
};
