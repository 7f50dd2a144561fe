/*
 * Holds four weather-like picture effects: coloured waves with drifting noise, moving clouds, a
 * day to night tint, and a pass that hands the scene on unchanged. The first two share a
 * direction, a scale and a small grid from their base; their images are fetched in
 * CreateDeviceResources, and their motion comes from the clock. The waterfall works out its motion
 * in Update and only draws it in Render, while the clouds derive theirs during Render. Stored
 * fields are read back in the order in which they were written, after a common header of class
 * name and version.
 */
#include "effects/fullscreen/WeatherEffects.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kWrittenVersion = 1;
constexpr DS_FX_Constructor::Defaults kWaterfallDefaults{0, 0, 0.02f};
constexpr DS_FX_Constructor::Defaults kCloudDefaults{0, 0, 0.001f};
constexpr float kCloudScaleFactor = 0.008f;  // value 50 gives "Scale" 0.4
constexpr DS_FX_Constructor::Defaults kDayToNightDefaults{0, 0, 1.0f};
constexpr double kNoiseDrift = 0.1;          // noise image units per clock unit
constexpr float kQuarterTurn = 1.5707964f;

void WriteHeader(DS_IOF_Virtual& archive, const wchar_t* className)
{
    archive.WriteString(className);
    archive.WriteInt(kWrittenVersion);
}

// (aspect / s, 1 / s): picture fractions in the picture's own proportions, per scale.
void SetPictureScale(ID3DXEffect* effect, const char* name, float aspect, float s)
{
    // For an aspect of 1.5 and s = 0.4 this gives (3.75, 2.5): a smaller s repeats the image more
    // often, and the aspect factor keeps it from being stretched on a wide picture.
    const float values[2] = {aspect / s, 1.0f / s};
    SetEffectFloats(effect, name, values, 2);
}

}  // namespace

// [waterfall] -------------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_WaterfallFX, L"DS_WaterfallFX");

DS_WaterfallFX::DS_WaterfallFX() : DS_DirectionBased(kWaterfallDefaults)
{
    amount.SetScale(0.004f, 0.0f);
    // The negative factor makes this run downwards from 1: value 0 gives a peak of 1, 25 gives
    // 0.75 and 100 gives 0. The threshold below works the same way in finer steps, 100 giving 0.9.
    PresetScaled(waveFade, 0, -0.01f, 1.0f);
    PresetScaled(noiseAmplitude, 0, 0.0001f);
    PresetScaled(spareScaled, 0, 1.0f);
    PresetScaled(threshold, 0, -0.001f, 1.0f);
}

void DS_WaterfallFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_WaterfallFX");
    WriteParam(archive, waveFade);
    WriteParam(archive, waveCount);
    WriteParam(archive, noiseAmplitude);
    WriteParam(archive, spareScaled);
    WriteParam(archive, threshold);
    WriteImageLink(archive, noiseImage);
    WriteParam(archive, baseColour);
    WriteParam(archive, offFlag);
    WriteDirectionPart(archive);
}

// The wave count is read directly and the wave list is not resized here; that waits for
// CreateDeviceResources.
void DS_WaterfallFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, waveFade);
    ReadParamDirect(archive, waveCount);
    ReadParamChanged(archive, noiseAmplitude);
    ReadParamChanged(archive, spareScaled);
    ReadParamChanged(archive, threshold);
    noiseImage.Read(archive);
    ReadParamDirect(archive, baseColour);
    ReadParamDirect(archive, offFlag);
    ReadDirectionPart(archive);
}

void DS_WaterfallFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    // Update fills only the waves that exist, so the list has to be sized from the count that was
    // read before playback starts.
    ResizeWaves();
    noiseTexture_.Share(g_docResManager ? g_docResManager->GetImageSet(noiseImage).CurrentFrame() : nullptr);
    CreateWithSmallGrid(mask);
}

// The cap bounds the memory and the number of draws whatever count was stored. Added entries get
// their real shifts and strengths in the next Update.
void DS_WaterfallFX::ResizeWaves() { waves.resize(std::min(waveCount.value, kMaxWaves)); }

// Spreads the waves evenly over one cycle that lasts one clock unit. With 4 waves at clock 2.3 the
// start is 0.3 and f runs 0.3, 0.55, 0.8, 0.05.
void DS_WaterfallFX::Update(double seconds)
{
    DS_FX_Constructor::Update(seconds);
    const double clock = Clock();
    const float u = amount.Result(), peak = waveFade.Result();
    // Phases from the clock's fraction: exact however long the night has run.
    const double start = DropWholePart(clock);
    // An empty list would divide by zero here; the loop below then does nothing, and only the
    // noise moves.
    const double step = waves.empty() ? 0.0 : 1.0 / static_cast<double>(waves.size());
    for (size_t i = 0; i < waves.size(); ++i) {
        const float f = static_cast<float>(DropWholePart(start + step * static_cast<double>(i)));
        // The shift grows from 0 to the amount as f goes from 0 to 1, then jumps back. The third
        // value is a triangle over f, 0 at both ends and the full peak at 0.5, so it vanishes just
        // where the jump happens. With a peak of 1, f = 0.3 gives 0.6 and f = 0.8 gives 0.4.
        waves[i] = {-u * direction.x * f, -u * direction.y * f, peak * (1.0f - std::fabs(2.0f * f - 1.0f))};
    }
    // Divided by the same scale factor that DrawNoise puts into "bump_scale", so the shift is in
    // units of the scaled noise image. At clock 10 and scale 0.5 the drift is -2 before the
    // direction is applied.
    const double drift = -clock * kNoiseDrift / ScaleFactor();
    noiseShift = D3DXVECTOR2(static_cast<float>(DropWholePart(drift * direction.x)),
                             static_cast<float>(DropWholePart(drift * direction.y)));
}

void DS_WaterfallFX::Render(DS_2D_Light& context)
{
    // Comes before the early returns, so the picture still reaches the target without an effect,
    // with the off flag set, or with neither noise nor waves to draw.
    context.CopySceneToTarget();
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    effect->SetTexture("Mask", MaskTexture());
    effect->SetTexture("Background", context.GetSceneTexture());
    if (offFlag.value != 0) return;
    // The stored value is tested, not the scaled result: 0 skips the whole noise pass. The noise
    // is drawn before the waves.
    if (noiseAmplitude.value != 0) DrawNoise(context);
    if (!waves.empty()) DrawColorWaves(context);
}

void DS_WaterfallFX::DrawNoise(DS_2D_Light& context)
{
    // Render has already checked that the effect exists and has set "Mask" and "Background", which
    // both techniques rely on; this is not meant to be called on its own.
    ID3DXEffect* effect = Effect();
    effect->SetTexture("NoiseMap", noiseTexture_.Get());
    effect->SetTechnique("Noise");
    SetEffectFloats(effect, "noise_shift", noiseShift, 2);
    SetPictureScale(effect, "bump_scale", Aspect(context), ScaleFactor());
    SetEffectFloat(effect, "noise_amplitude", noiseAmplitude.Result());
    context.DrawMeshIndexedFX(Grid(), effect);
}

void DS_WaterfallFX::DrawColorWaves(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    effect->SetTechnique("ColorWaves");
    SetEffectFloats(effect, "base_color", baseColour.UnitColour(), 3);
    SetEffectFloat(effect, "treshold", threshold.Result());
    // Colour and threshold stay the same for the whole pass, so they are set once above. Each wave
    // changes only its shift and strength and costs one more draw of the grid.
    for (const Wave& wave : waves) {
        const float shift[2] = {wave.shiftX, wave.shiftY};
        SetEffectFloats(effect, "shift", shift, 2);
        SetEffectFloat(effect, "transluency", wave.translucency);
        context.DrawMeshIndexedFX(Grid(), effect);
    }
}

std::unique_ptr<DS_FX_Constructor> DS_WaterfallFX::Clone() const { return std::make_unique<DS_WaterfallFX>(*this); }

// [cloud shape] -----------------------------------------------------------------------
CloudShapeParams::CloudShapeParams()
{
    // An offset of 1 with value 0 makes the untouched stretch exactly 1, which together with zero
    // height and shift leaves the shape neutral in SetShaderParams.
    PresetScaled(stretch, 0, 0.02f, 1.0f);
    PresetScaled(height, 0, 0.25f);
    PresetScaled(shift, 0, 0.01f);
    PresetScaled(fifthValue, 0, 0.1f, 1.0f);
    PresetScaled(sixthValue, 0, 0.01f);
}

void CloudShapeParams::Write(DS_IOF_Virtual& archive) const
{
    WriteParam(archive, stretch);
    WriteParam(archive, height);
    WriteParam(archive, shift);
    WriteParam(archive, flipFlag);
    WriteParam(archive, fifthValue);
    WriteParam(archive, sixthValue);
}

// The field order mirrors Write. The flip flag is a plain number and is read directly, whereas the
// scaled values go through their setters.
void CloudShapeParams::Read(DS_IOF_Virtual& archive)
{
    ReadParamChanged(archive, stretch);
    ReadParamChanged(archive, height);
    ReadParamChanged(archive, shift);
    ReadParamDirect(archive, flipFlag);
    ReadParamChanged(archive, fifthValue);
    ReadParamChanged(archive, sixthValue);
}

void CloudShapeParams::SetShaderParams(ID3DXEffect* effect) const
{
    // The stretch's offset is 1: it is at least 1 for every stored value.
    const float s = stretch.Result(), h = height.Result(), d = shift.Result();
    SetEffectFloat(effect, "PX_Transform", (s - 1.0f) / s);
    SetEffectFloat(effect, "PY_TransformH", h / s + 1.0f);
    SetEffectFloat(effect, "PY_TransformZ", h);
    const bool flipped = flipFlag.value != 0;
    // Two factors followed by two offsets. The flip needs both -1 and 1: taken together they turn
    // a coordinate v into 1 - v, so 0.25 becomes 0.75 and the range 0 to 1 is kept.
    const float texShift[4] = {1.0f, flipped ? -1.0f : 1.0f, -d, flipped ? 1.0f : 0.0f};
    SetEffectFloats(effect, "tex_shift", texShift, 4);
}

// [clouds] ----------------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_CloudFX, L"DS_CloudFX");

DS_CloudFX::DS_CloudFX() : DS_DirectionBased(kCloudDefaults)
{
    scale.SetScale(kCloudScaleFactor, 0.0f);
    PresetScaled(threshold, 0, 0.02f, 1.0f);
    PresetScaled(density, 0, 0.02f);
}

// The shape writes its own fields between the density and the direction part; ReadFields has to
// call it at the same place.
void DS_CloudFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_CloudFX");
    WriteParam(archive, firstColour);
    WriteParam(archive, secondColour);
    WriteImageLink(archive, cloudImage);
    WriteImageLink(archive, secondImage);
    WriteParam(archive, threshold);
    WriteParam(archive, density);
    shape.Write(archive);
    WriteDirectionPart(archive);
}

void DS_CloudFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, firstColour);
    ReadParamDirect(archive, secondColour);
    cloudImage.Read(archive);
    secondImage.Read(archive);
    ReadParamChanged(archive, threshold);
    ReadParamChanged(archive, density);
    shape.Read(archive);
    ReadDirectionPart(archive);
}

void DS_CloudFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    // Without a resource manager the set is empty. WantsComposition then answers false and Render
    // stops after copying the scene.
    cloudFrames = g_docResManager ? g_docResManager->GetImageSet(cloudImage) : ImageSet();
    CreateWithSmallGrid(mask);
}

// Gives the grid texture coordinates from 0 to 1 across the quad, and keeps in maskShift what is
// needed to get from those to fractions of the whole picture.
void DS_CloudFX::BuildGrid()
{
    const float width = static_cast<float>(SafeSide(g_picturePlacement.pictureWidth));
    const float height = static_cast<float>(SafeSide(g_picturePlacement.pictureHeight));
    const D3DXVECTOR3 c[4] = {quad.corners[0].value, quad.corners[1].value, quad.corners[2].value, quad.corners[3].value};
    // Holds size and offset for x, then for y. In an 800 x 600 picture a quad from (200, 150) to
    // (600, 450) gives (0.5, 0.25, 0.5, 0.25), so u = 1 maps to 0.5 + 0.25 = 0.75, which is 600 /
    // 800. Just the c0 to c2 width and the c2 to c3 height are measured, which describes an
    // upright rectangle.
    maskShift = D3DXVECTOR4((c[2].x - c[0].x) / width, c[0].x / width, (c[3].y - c[2].y) / height, c[0].y / height);
    const DX_V::PT corners[4] = {{c[0].x, c[0].y, c[0].z, 0, 0},
                                 {c[1].x, c[1].y, c[1].z, 0, 1},
                                 {c[2].x, c[2].y, c[2].z, 1, 0},
                                 {c[3].x, c[3].y, c[3].z, 1, 1}};
    FillGrid(corners);
}

// A brush with no cloud frame draws nothing of its own, so it must not ask for composition on the
// strength of the base test alone.
bool DS_CloudFX::WantsComposition() const { return DS_FX_Constructor::WantsComposition() && cloudFrames.CurrentFrame(); }

void DS_CloudFX::Render(DS_2D_Light& context)
{
    // Copied before the checks, so a missing effect or frame leaves the picture as it was.
    context.CopySceneToTarget();
    ID3DXEffect* effect = Effect();
    IDirect3DTexture9* frame = cloudFrames.CurrentFrame();
    if (!effect || !frame) return;
    effect->SetTexture("Mask", MaskTexture());
    // Here "Background" receives the cloud frame, not the scene texture that the waterfall binds
    // under that name.
    effect->SetTexture("Background", frame);
    SetPictureScale(effect, "Scale", Aspect(context), ScaleFactor());
    SetEffectFloat(effect, "Threshold", threshold.Result());
    SetEffectFloat(effect, "Density", density.Result());
    SetEffectFloats(effect, "ColorK1", firstColour.UnitColour(), 3);
    SetEffectFloats(effect, "ColorK2", secondColour.UnitColour(), 3);
    const double clock = Clock();
    // Multiplied and reduced in double before the cast: at a large clock value a float would have
    // too few digits left for the fraction, and the clouds would move in jerks. At clock 7.25 with
    // direction (1, 0) the 7 whole units are dropped.
    const float velocity[2] = {static_cast<float>(DropWholePart(-direction.x * clock)),
                               static_cast<float>(DropWholePart(-direction.y * clock))};
    SetEffectFloats(effect, "Velocity", velocity, 2);
    SetEffectFloats(effect, "mask_tex_shift", maskShift, 4);
    shape.SetShaderParams(effect);
    DrawByMode(context);
}

std::unique_ptr<DS_FX_Constructor> DS_CloudFX::Clone() const { return std::make_unique<DS_CloudFX>(*this); }

// [day to night] ----------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_DayToNight, L"DS_DayToNight");

DS_DayToNight::DS_DayToNight() : DS_FX_Constructor(kDayToNightDefaults) { PresetScaled(desaturation, 0, 0.01f); }

void DS_DayToNight::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_DayToNight");
    WriteParam(archive, multiplyColour);
    softLight.Write(archive);
    WriteParam(archive, desaturation);
    WriteFields(archive);
}

// The soft light reads its own fields in the middle of the sequence, so it has to stay between the
// colour and the desaturation, as in Write.
void DS_DayToNight::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, multiplyColour);
    softLight.Read(archive);
    ReadParamChanged(archive, desaturation);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_DayToNight::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    SetCommonParams(context);
    SetEffectFloats(effect, "mul_color", multiplyColour.UnitColour(), 4);
    SetEffectFloats(effect, "soft_light_color", softLight.Colour(), 4);
    // A quarter sine turns the linear visibility into a fade that starts fast and settles gently:
    // 0 gives 0, 0.5 gives about 0.707 and 1 gives 1.
    SetEffectFloat(effect, "Fade", std::sin(TimeLine().GetVisibility() * kQuarterTurn));
    SetEffectFloat(effect, "Disaturate", desaturation.Result());
    DrawByMode(context);
}

std::unique_ptr<DS_FX_Constructor> DS_DayToNight::Clone() const { return std::make_unique<DS_DayToNight>(*this); }

// [rain on glass] ---------------------------------------------------------------------
LUMEN_REGISTER_OBJECT(DS_RainOnGlass, L"DS_RainOnGlass");

DS_RainOnGlass::DS_RainOnGlass() : DS_FX_Constructor(Defaults{}) {}

// There are no settings of its own to store, so the base part follows the header directly.
void DS_RainOnGlass::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_RainOnGlass");
    WriteFields(archive);
}

void DS_RainOnGlass::ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_FX_Constructor::ReadFields(archive); }

// Passes the scene on without touching the effect, the mask or the clock, so it does not depend on
// device resources having been created.
void DS_RainOnGlass::Render(DS_2D_Light& context) { context.CopySceneToTarget(); }

std::unique_ptr<DS_FX_Constructor> DS_RainOnGlass::Clone() const { return std::make_unique<DS_RainOnGlass>(*this); }
