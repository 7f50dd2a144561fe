/*
 * Tiles an image, possibly an animated one, over the picture with scaling, mirroring, rotation and
 * offset. CreateDeviceResources loads the frames, Update steps them with the effect clock, and
 * Render turns the settings into a 2 x 2 coordinate transform before the base draws the
 * full-screen quad. CanDrawPattern guards both Render and WantsComposition, so an object without a
 * usable frame neither draws nor asks for composition. The C variant differs in its stored form,
 * which wraps the plain brush's record in a header of its own.
 */
#include "effects/fullscreen/PatternBrush.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/Rotation.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "resources/DocResManager.h"

#include <cmath>

namespace {

constexpr DS_FX_Constructor::Defaults kDefaults{78, 50, 0.02f};
constexpr int32_t kWrittenVersion = 1;
// The coupling value SetMixColour tests for: with it the visibility becomes the alpha of
// "mix_color".
constexpr int kAlphaCoupling = 1;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_PatternBrush, L"DS_PatternBrush");
LUMEN_REGISTER_OBJECT(DS_PatternBrushC, L"DS_PatternBrushC");

DS_PatternBrush::DS_PatternBrush() : DS_FX_Constructor(kDefaults)
{
    PresetScaled(patternScale, 100, 0.01f);  // 1.0: tiles of the pattern's own size
    // The factor is negative for x only: a stored 25 gives -0.25 here but 0.25 for y.
    PresetScaled(xOffset, 0, -0.01f);
    PresetScaled(yOffset, 0, 0.01f);
    TimeLine().coupling.value = kAlphaCoupling;
}

// [stored form] --------------------------------------------------------------------
void DS_PatternBrush::Write(DS_IOF_Virtual& archive) const { WriteBrushPart(archive); }

// Writes a complete record, header included, so that DS_PatternBrushC can nest it behind its own
// header.
void DS_PatternBrush::WriteBrushPart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_PatternBrush");
    archive.WriteInt(kWrittenVersion);
    WriteImageLink(archive, pattern);
    WriteParam(archive, yMirror);
    WriteParam(archive, xMirror);
    WriteParam(archive, angle);
    WriteParam(archive, patternScale);
    WriteParam(archive, xOffset);
    WriteParam(archive, yOffset);
    WriteFields(archive);
}

void DS_PatternBrush::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    pattern.Read(archive);
    ReadParamDirect(archive, yMirror);
    ReadParamDirect(archive, xMirror);
    ReadParamDirect(archive, angle);
    ReadParamChanged(archive, patternScale);
    ReadParamChanged(archive, xOffset);
    ReadParamChanged(archive, yOffset);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_PatternBrushC::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_PatternBrushC");
    archive.WriteInt(kWrittenVersion);
    WriteBrushPart(archive);
}

void DS_PatternBrushC::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // The nested brush record starts with its own header, which must be consumed before the fields
    // can be read.
    const int32_t innerVersion = ReadClassHeader(archive);
    DS_PatternBrush::ReadFields(archive, innerVersion);
}

// [playback] -----------------------------------------------------------------------
void DS_PatternBrush::CreateDeviceResources(IDirect3DTexture9* mask)
{
    DS_FX_Constructor::CreateDeviceResources(mask);
    LoadPattern();
}

void DS_PatternBrush::LoadPattern()
{
    // Emptied first, so that without a manager no frame of an earlier link remains.
    frames = ImageSet();
    if (!g_docResManager) return;
    frames = pattern.IsModuleLink() ? g_docResManager->GetModuleImageSet(pattern) : g_docResManager->GetImageSet(pattern);
    frames.current = 0;
    frames.lastSwitch = 0.0;
}

void DS_PatternBrush::Update(double seconds)
{
    // The base advances the clock first; the frames follow that clock, so the speed setting also
    // paces the animation.
    DS_FX_Constructor::Update(seconds);
    frames.StepForward(Clock());
}

bool DS_PatternBrush::CanDrawPattern() const
{
    const float s = patternScale.Result();
    // The scale is a divisor in Render, so zero, negative and NaN results fail the comparison and
    // infinity fails the last test.
    return frames.CurrentFrame() && frames.height > 0 && s > 0.0f && std::isfinite(s);
}

bool DS_PatternBrush::WantsComposition() const { return DS_FX_Constructor::WantsComposition() && CanDrawPattern(); }

void DS_PatternBrush::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    // Must precede DrawFullScreen, whose technique choice depends on the alpha recorded here.
    SetMixColour();
    if (!CanDrawPattern()) return;  // "Pattern" would keep another brush's texture
    const double w = SafeSide(frames.width), h = SafeSide(frames.height), s = patternScale.Result();
    // Repeats of the tile across and down: a 1000 x 600 picture with a 200 x 100 pattern at scale
    // 0.5 gives 10 and 12.
    double sx = SafeSide(context.GetImageWidth()) / (w * s), sy = SafeSide(context.GetImageHeight()) / (h * s);
    if (xMirror.value != 0) sx = -sx;
    if (yMirror.value != 0) sy = -sy;
    // The angle is stored unsigned and meant signed; wrapped, it stays exact for any value.
    const double a = DegreesToRadians(static_cast<float>(WrapDegrees(static_cast<int32_t>(angle.value))));
    // With repeats 10 and 12 and an angle of 90 degrees this is (0, 10, -12, 0), apart from
    // rounding. A mirrored axis only changes the sign of its pair.
    const float transform[4] = {static_cast<float>(sx * std::cos(a)), static_cast<float>(sx * std::sin(a)),
                                static_cast<float>(-sy * std::sin(a)), static_cast<float>(sy * std::cos(a))};
    const float tileShape[2] = {static_cast<float>(w / h), 1.0f};
    const float offset[2] = {xOffset.Result(), yOffset.Result()};
    effect->SetTexture("Pattern", frames.CurrentFrame());
    // Not the base's "Scale", which DrawFullScreen sets: names are case-sensitive. A 200 x 100
    // pattern gives (2, 1).
    SetEffectFloats(effect, "scale", tileShape, 2);
    SetEffectFloats(effect, "offset", offset, 2);
    SetEffectFloats(effect, "coord_transf", transform, 4);
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_PatternBrush::Clone() const { return std::make_unique<DS_PatternBrush>(*this); }
