/*
 * Shows one fixed quad through an effect. The device step writes the quad into batch 0 and nothing
 * later here rewrites it, so all motion comes from elsewhere: DS_Plant hands its wind clock to the
 * effect, and DS_StaticAnimation steps the frames of image 0. Both Render methods go through
 * DrawQuad, which picks the effect or the plain path and takes the per-class parameters as a
 * callable. Update has to run before Render for a frame to show the current time.
 */
#include "objects/generators/SingleRectGenerators.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

namespace {

constexpr int32_t kRectVersion = 2, kPlantVersion = 1, kAnimationVersion = 1;
constexpr float kWindSpeedScale = 0.02f;
constexpr float kFrequencyScale = 0.1f;
constexpr float kMagnitudeScale = 0.002f;
constexpr float kAnimationSpeedScale = 0.01f;
constexpr int32_t kAnimationEffectId = 116;
const wchar_t kCommonModule[] = L"common_res.dll";

// Pairs batch 0 with image 0 for the plain path, matching the texture that DrawQuad gives the
// effect.
const DS_TexParticleGenerator::BatchImage kQuadBatch[]{{0, 0}};

}  // namespace

LUMEN_REGISTER_OBJECT(DS_Plant, L"DS_Plant");
LUMEN_REGISTER_OBJECT(DS_StaticAnimation, L"DS_StaticAnimation");

// [rectangle] -------------------------------------------------------------------

void DS_SingleRectGN::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    if (!object) return;
    object->ResizeBatches(1);
    object->ReserveBatch(0, 1);
    // A failed lock leaves the batch unwritten until the next device step, since neither Update
    // nor Render fills it.
    if (!object->LockBatch(0)) return;
    ParticleQuad quad;
    BuildQuadFromCorners(quad, rectangle);
    FlipQuadUV(quad, horizontalFlip.value != 0, verticalFlip.value != 0);
    // Flips and colour are fixed into the vertices here, so a later change to them reaches the
    // batch only with another device step.
    SetQuadColour(quad, ParticleQuadColour(colour1, static_cast<float>(colour1.AlphaByte()) / 255.0f));
    object->WriteQuad(quad, 0, 0);
    object->UnlockBatch(0);
}

// Defined in this source file and not in the header, so only callers in this file can instantiate
// it. `set` runs at once, after the technique and texture and before the draw, so a lambda may
// capture its caller's locals by reference. It is not called when there is no effect.
template <class SetParameters>
void DS_SingleRectGN::DrawQuad(DS_2D_Light* context, DS_ParticlesObj* object, const char* technique,
                               SetParameters set)
{
    if (!context || !object) return;
    ID3DXEffect* effect = Effect();
    if (!effect) {
        DrawPlainBatches(*context, *object, kQuadBatch);
        return;
    }
    effect->SetTechnique(technique);
    effect->SetTexture("Texture", CurrentFrameTexture(0));
    set(effect);
    object->DrawBatch(*context, 0, effect);
}

void DS_SingleRectGN::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_SingleRectGN");
    archive.WriteInt(kRectVersion);
    rectangle.Write(archive);
    DS_StaticGenerator::WriteFields(archive);
}

void DS_SingleRectGN::ReadFields(DS_IOF_Virtual& archive)
{
    // The cast makes a negative version count as a new one: -1 becomes 4294967295 and skips the
    // branch below.
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    rectangle.Read(archive);
    // The two floats lie between the rectangle and the static part. They must be consumed, or the
    // position would be read from them.
    if (version < 2) {
        float dropped = 0.0f;
        archive.ReadFloat(dropped);
        archive.ReadFloat(dropped);
    }
    DS_StaticGenerator::ReadFields(archive);
}

// [plant] -----------------------------------------------------------------------

DS_Plant::DS_Plant()
{
    // With these scales a stored wind speed of 50 gives 1, a frequency of 25 gives 2.5 and a
    // magnitude of 50 gives 0.1.
    windSpeed.SetScale(kWindSpeedScale, 0.0f);
    frequency.SetScale(kFrequencyScale, 0.0f);
    waveMagnitude.SetScale(kMagnitudeScale, 0.0f);
    bendMagnitude.SetScale(kMagnitudeScale, 0.0f);
}

void DS_Plant::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_Plant");
    archive.WriteInt(kPlantVersion);
    archive.WriteUInt(windSpeed.value);
    for (const auto* param : {&frequency, &waveMagnitude, &bendMagnitude}) WriteParam(archive, *param);
    WriteFields(archive);
}

void DS_Plant::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // Wind speed comes first, then the three scaled values in the order Write uses, then the
    // rectangle part with its own header.
    ReadParamChanged(archive, windSpeed);
    for (auto* param : {&frequency, &waveMagnitude, &bendMagnitude}) ReadParamChanged(archive, *param);
    DS_SingleRectGN::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_Plant::Clone() const { return std::make_unique<DS_Plant>(*this); }

void DS_Plant::PresetClocks(double shownSeconds)
{
    DS_SingleRectGN::PresetClocks(shownSeconds);
    windSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_Plant::Update(double objectTime, DS_ParticlesObj*) { windSpeed.Update(objectTime); }

void DS_Plant::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    const DS_TimeLineControl& timeLine = TimeLine();
    // Visibility fades the plant only under coupling 1; under any other coupling it stays opaque
    // here.
    const float alpha = timeLine.coupling.value == 1 ? timeLine.GetVisibility() : 1.0f;
    DrawQuad(context, object, "Main", [&](ID3DXEffect* effect) {
        // "Time" only enters sines: one turn taken off in double keeps a week's wind smooth.
        SetEffectFloat(effect, "Time", static_cast<float>(WrapToPeriod(windSpeed.AccumulatedTime(), kTurnRadians)));
        SetEffectFloat(effect, "Frequency", frequency.Result());
        SetEffectFloat(effect, "WMagnitude", waveMagnitude.Result());
        SetEffectFloat(effect, "BMagnitude", bendMagnitude.Result());
        // White, so colour 1 does not pass through this parameter. The parameter is spelled
        // "color" here but "Color" in DS_StaticAnimation, and the two are not interchangeable.
        const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
        SetEffectFloats(effect, "color", colour, 4);
    });
}

// [animation] -------------------------------------------------------------------

DS_StaticAnimation::DS_StaticAnimation()
{
    animationSpeed.SetScale(kAnimationSpeedScale, 0.0f);
    effectLink = DS_HLSLEffectFile(kAnimationEffectId, kCommonModule);
}

void DS_StaticAnimation::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StaticAnimation");
    archive.WriteInt(kAnimationVersion);
    archive.WriteUInt(animationSpeed.value);
    WriteParam(archive, backwards);
    WriteFields(archive);
}

void DS_StaticAnimation::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, animationSpeed);
    ReadParamDirect(archive, backwards);
    DS_SingleRectGN::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_StaticAnimation::Clone() const
{
    return std::make_unique<DS_StaticAnimation>(*this);
}

void DS_StaticAnimation::PresetClocks(double shownSeconds)
{
    // Only clocks are set here; image 0 catches up at the next Update, which passes it the
    // accumulated time.
    DS_SingleRectGN::PresetClocks(shownSeconds);
    animationSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_StaticAnimation::Update(double objectTime, DS_ParticlesObj*)
{
    animationSpeed.Update(objectTime);
    // Looked up after the clock has moved, so time keeps running while the image set is absent.
    ImageSet* set = ImageSetAt(0);
    if (!set) return;
    const double a = animationSpeed.AccumulatedTime();
    // Both calls receive the total accumulated time, not the step since the last frame.
    if (backwards.value != 0) set->StepBackward(a);
    else set->StepForward(a);
}

void DS_StaticAnimation::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    // Red sits in the lowest byte: 0x0080FF gives red 1, green 128 / 255 = 0.502 and blue 0. Alpha
    // byte 128 at visibility 0.5 gives 0.251. Unlike in DS_Plant, visibility counts here whatever
    // the coupling.
    const auto rgb = static_cast<uint32_t>(colour1.colour.value);
    const float colour[4] = {static_cast<float>(rgb & 0xFFu) / 255.0f, static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
                             static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f,
                             static_cast<float>(colour1.AlphaByte()) * TimeLine().GetVisibility() / 255.0f};
    DrawQuad(context, object, "Blend_Normal",
             [&](ID3DXEffect* effect) { SetEffectFloats(effect, "Color", colour, 4); });
}
