/*
 * Distorts the whole picture with a sine wobble that runs on the object's clock. The constructor
 * sets the scales that turn two stored numbers into an amplitude and a wave length, and Render
 * makes shader values of them just before the full-screen draw. ReadFields starts after the name
 * and version that Write puts first, and must take the fields in the order in which Write stores
 * them.
 */
#include "effects/fullscreen/UnderwaterEffect.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

namespace {

constexpr DS_FX_Constructor::Defaults kDefaults{88, 25, 1.0f};
constexpr int32_t kWrittenVersion = 1;
constexpr unsigned int kDefaultAmplitude = 50;
constexpr float kAmplitudeScale = 0.000125f;  // 0.00625 of the picture
constexpr unsigned int kDefaultWaveLength = 50;
constexpr float kWaveLengthScale = 0.002f, kWaveLengthOffset = 0.001f;  // 0.101: never 0
constexpr double kTimeScale = 0.08;

}  // namespace

DS_UnderwaterFX::DS_UnderwaterFX() : DS_FX_Constructor(kDefaults)
{
    amplitude.SetScale(kAmplitudeScale, 0.0f);
    amplitude.SetValue(kDefaultAmplitude, nullptr);
    waveLength.SetScale(kWaveLengthScale, kWaveLengthOffset);
    waveLength.SetValue(kDefaultWaveLength, nullptr);
}

DS_UnderwaterFX& DS_UnderwaterFX::operator=(const DS_UnderwaterFX& other)
{
    DS_FX_Constructor::operator=(other);
    amplitude = other.amplitude;
    waveLength = other.waveLength;
    return *this;
}

void DS_UnderwaterFX::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_UnderwaterFX");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, amplitude);
    WriteParam(archive, waveLength);
    WriteFields(archive);
}

void DS_UnderwaterFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, amplitude);
    ReadParamChanged(archive, waveLength);
    DS_FX_Constructor::ReadFields(archive);
}

void DS_UnderwaterFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    // The scale's offset keeps this divisor above 0: a stored 0 still gives 0.001, so f is then
    // 1000. The default gives 50 x 0.002 + 0.001 = 0.101 and f of about 9.9; an aspect of 1.5
    // makes the x frequency about 14.85.
    const float f = 1.0f / waveLength.Result();
    const float frequency[2] = {f * Aspect(context), f};
    SetEffectFloats(effect, "frequency", frequency, 2);
    SetEffectFloat(effect, "amplitude", amplitude.Result());
    // The shader feeds "time" to a sine: one turn taken off in double keeps a week's clock exact.
    SetEffectFloat(effect, "time", static_cast<float>(WrapToPeriod(Clock() * kTimeScale, kTurnRadians)));
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_UnderwaterFX::Clone() const
{
    return std::make_unique<DS_UnderwaterFX>(*this);
}
