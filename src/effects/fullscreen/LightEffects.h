// The two light effects, which share one compiled effect (techniques "Main" and
// "MainFX" for the first, four blend techniques for the second).
//
// DS_LightFX: brightness that pulses or flickers. Stored form: "DS_LightFX", int32
// version 1, uint32 strength (read through its setter), int32 flicker mode (direct),
// then the DS_FX_Constructor part.
//
// DS_LightFX_II: a coloured light layer blended over the scene through the object's
// mask. Stored form: "DS_LightFX_II", int32 version 1, uint32 strength (through its
// setter), int32 flicker mode, int32 blend mode, int32 colour 0x00BBGGRR (direct), then
// the DS_FX_Constructor part. It sets only "BlendColor", "Texture1" and "Texture2" and
// draws the full-screen quad in either mode; a blend mode outside 0..3 selects no
// technique, so the effect's current one (whoever chose it last) draws. Without a mask
// it draws through the blend's "_Unmasked" twin where the effect has one.
#pragma once

#include "effects/fullscreen/FullScreenEffect.h"

#include <array>

class DS_LightFX final : public DS_FX_Constructor {
public:
    DS_LightFX();
    DS_LightFX(const DS_LightFX& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // "multiplier" = strength x flicker x visibility, then the full-screen draw. The
    // flicker: mode 1 on/off, 2 and above noise, any other a smooth pulse.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> strength;
    MediaParamT<int> flickerMode;
};

class DS_LightFX_II final : public DS_FX_Constructor {
public:
    DS_LightFX_II();
    DS_LightFX_II(const DS_LightFX_II& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The base resources, then a 2 x 2 grid filled from the quad (never drawn); the
    // blend techniques' handles.
    void CreateDeviceResources(IDirect3DTexture9* mask) override;
    // "BlendColor" = (R, G, B) / 255 with alpha strength x flicker x visibility,
    // "Texture2" = the mask, "Texture1" = the scene; technique by the blend mode; the
    // full-screen quad. Flicker: mode 1 smooth pulse, 2 on/off, 3 noise, else steady.
    void Render(DS_2D_Light& context) override;
    std::unique_ptr<DS_FX_Constructor> Clone() const override;

    UINTSclaleTo<float> strength;
    MediaParamT<int> flickerMode;
    MediaParamT<int> blendMode;
    SmartCOLORREF colour{0};

private:
    static constexpr int kBlendModes = 4;
    // Per blend mode, of Effect() only: with a mask, and without (null where missing).
    std::array<D3DXHANDLE, kBlendModes> blendTechniques_{}, unmaskedBlendTechniques_{};
};
