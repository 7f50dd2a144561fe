/*
 * Computes a light level from the effect clock and draws it over the full-screen quad, either as a
 * brightness multiplier or as a coloured blend. Both classes derive the level in Render, weight it
 * with strength and visibility, and set it on the effect just before drawing. The first leaves
 * technique and draw to the base's DrawFullScreen. The second picks among blend techniques looked
 * up in CreateDeviceResources, which must therefore run before its Render.
 */
#include "effects/fullscreen/LightEffects.h"

#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

#include <cmath>

namespace {

constexpr int32_t kWrittenVersion = 1;
constexpr float kStrengthScale = 0.01f;
constexpr DS_FX_Constructor::Defaults kLightDefaults{76, 40, 1.0f};
constexpr unsigned int kLightStrength = 40;  // 0.4: the brightening at full light
constexpr DS_FX_Constructor::Defaults kLayerDefaults{76, 0, 1.0f};
// Indexed by the stored blend mode, so the order is part of the file format. The unmasked list
// must keep the same order and length, as one index serves both.
const char* const kBlendTechniques[] = {"Blend_Normal", "Blend_Screen", "PS_ColorDodge", "Blend_Sum"};
const char* const kUnmaskedBlendTechniques[] = {"Blend_Normal_Unmasked", "Blend_Screen_Unmasked",
                                                "PS_ColorDodge_Unmasked", "Blend_Sum_Unmasked"};

// The flicker patterns of the lights, 0..1 from the effect clock.
float SmoothPulse(double clock) { return static_cast<float>((std::sin(clock * 0.2) + 1.0) * 0.5); }
// Fed with SmoothPulse it is on while the sine is positive, about 15.7 of every 31.4 clock units.
// At clock 0 the pulse is exactly 0.5, which counts as off.
float OnOff(float pulse) { return pulse > 0.5f ? 1.0f : 0.0f; }
float NoiseFlicker(double clock) { return static_cast<float>((FractalNoise1D(clock * 10.0, 75.0, 0.5, 2) + 1.0) * 0.5); }

}  // namespace

// [first light] ---------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_LightFX, L"DS_LightFX");

DS_LightFX::DS_LightFX() : DS_FX_Constructor(kLightDefaults)
{
    strength.SetScale(kStrengthScale, 0.0f);
    strength.SetValue(kLightStrength, nullptr);
}

void DS_LightFX::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_LightFX");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, strength);
    WriteParam(archive, flickerMode);
    WriteFields(archive);
}

// The version is not consulted, as there is one layout. The order must match Write, with the base
// part last.
void DS_LightFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, strength);
    ReadParamDirect(archive, flickerMode);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_LightFX::Render(DS_2D_Light& context)
{
    if (!Effect()) return;
    const int m = flickerMode.value;
    float light = m >= 2 ? NoiseFlicker(Clock()) : SmoothPulse(Clock());
    if (m == 1) light = OnOff(light);
    // Strength 0.4, light 0.5 and visibility 0.5 give 0.1. Visibility is applied here whatever the
    // time line's coupling is.
    SetEffectFloat(Effect(), "multiplier", strength.Result() * light * TimeLine().GetVisibility());
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_LightFX::Clone() const { return std::make_unique<DS_LightFX>(*this); }

// [coloured layer] ------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_LightFX_II, L"DS_LightFX_II");

DS_LightFX_II::DS_LightFX_II() : DS_FX_Constructor(kLayerDefaults) { strength.SetScale(kStrengthScale, 0.0f); }

void DS_LightFX_II::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_LightFX_II");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, strength);
    WriteParam(archive, flickerMode);
    WriteParam(archive, blendMode);
    WriteParam(archive, colour);
    WriteFields(archive);
}

void DS_LightFX_II::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, strength);
    ReadParamDirect(archive, flickerMode);
    ReadParamDirect(archive, blendMode);
    ReadParamDirect(archive, colour);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_LightFX_II::CreateDeviceResources(IDirect3DTexture9* mask)
{
    // Must come first: it fetches the effect in which the handles below are looked up.
    CreateWithSmallGrid(mask);
    ID3DXEffect* effect = Effect();
    for (int blend = 0; blend < kBlendModes; ++blend) {
        // Null is stored when there is no effect, so no handle of an earlier effect survives.
        blendTechniques_[blend] = effect ? effect->GetTechniqueByName(kBlendTechniques[blend]) : nullptr;
        unmaskedBlendTechniques_[blend] = effect ? effect->GetTechniqueByName(kUnmaskedBlendTechniques[blend]) : nullptr;
    }
}

void DS_LightFX_II::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    float light = 1.0f;
    // The numbering differs from DS_LightFX: 1 is the smooth pulse here but on/off there, and 0 is
    // steady here but pulses there.
    switch (flickerMode.value) {
    case 1: light = SmoothPulse(Clock()); break;
    case 2: light = OnOff(SmoothPulse(Clock())); break;
    case 3: light = NoiseFlicker(Clock()); break;
    default: break;
    }
    light *= TimeLine().GetVisibility();

    // Only alpha carries the light, so the colour itself does not darken: strength 0.4 at light
    // 0.5 gives alpha 0.2.
    SetEffectFloats(effect, "BlendColor", colour.UnitColour(strength.Result() * light), 4);
    effect->SetTexture("Texture2", MaskTexture());
    effect->SetTexture("Texture1", context.GetSceneTexture());
    const int blend = blendMode.value;
    // The range test guards the array accesses, because the mode comes unchecked from the stream.
    if (blend >= 0 && blend < kBlendModes) {
        // With a mask this stays null and the masked technique is used; without one, a missing
        // twin also falls back to the masked technique.
        const D3DXHANDLE unmasked = MaskTexture() ? nullptr : unmaskedBlendTechniques_[blend];
        if (const D3DXHANDLE technique = unmasked ? unmasked : blendTechniques_[blend]) effect->SetTechnique(technique);
    }
    // Drawn directly, because DrawFullScreen would select one of the base's techniques over the
    // blend chosen above.
    context.DrawMeshFX(context.GetScreenQuad(), effect);
}

std::unique_ptr<DS_FX_Constructor> DS_LightFX_II::Clone() const { return std::make_unique<DS_LightFX_II>(*this); }
