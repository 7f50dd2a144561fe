/*
 * Runs straight sine waves across the picture in the direction of the angle setting. The angle and
 * the normal flag are the stored source of two derived vectors, which UpdateVectors rebuilds on
 * construction, after a read and when a listener reports a change. Render then passes the vectors
 * on with the wave length, the amplitude and the wrapped clock.
 */
#include "effects/fullscreen/WavesEffect.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/Rotation.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

namespace {

constexpr DS_FX_Constructor::Defaults kDefaults{77, 25, 1.0f};
constexpr int32_t kWrittenVersion = 1;
constexpr unsigned int kDefaultAmplitude = 50;
constexpr float kAmplitudeScale = 0.00025f;  // 0.0125 of the picture
constexpr unsigned int kDefaultWaveLength = 50;
constexpr float kWaveLengthScale = 0.0005f, kWaveLengthOffset = 0.001f;  // 0.026: never 0
constexpr double kTimeScale = 0.08;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_WavesFX, L"DS_WavesFX");

DS_WavesFX::DS_WavesFX() : DS_FX_Constructor(kDefaults)
{
    amplitude.SetScale(kAmplitudeScale, 0.0f);
    amplitude.SetValue(kDefaultAmplitude, nullptr);
    waveLength.SetScale(kWaveLengthScale, kWaveLengthOffset);
    waveLength.SetValue(kDefaultWaveLength, nullptr);
    BindVectors();
}

// The listeners are left out of the list on purpose: the source's would update the source.
// BindVectors makes new ones and recomputes both vectors, so neither needs copying.
DS_WavesFX::DS_WavesFX(const DS_WavesFX& other)
    : DS_FX_Constructor(other),
      amplitude(other.amplitude),
      waveLength(other.waveLength),
      angle(other.angle),
      normalFlag(other.normalFlag)
{
    BindVectors();
}

void DS_WavesFX::BindVectors()
{
    // Both settings share one handler, since a change of either affects the wave normal. The
    // closing call fills the vectors at once.
    bindings_.SetTarget(this, false);
    bindings_.Bind(angle, &DS_WavesFX::UpdateVectors);
    bindings_.Bind(normalFlag, &DS_WavesFX::UpdateVectors);
    UpdateVectors();
}

void DS_WavesFX::UpdateVectors()
{
    // Turning by (360 - angle) degrees: the angle runs the other way on the screen.
    const float radians = DegreesToRadians(static_cast<float>(WrapDegrees(360.0 - angle.value)));
    const D3DXVECTOR3 along = RotateAboutZ(D3DXVECTOR3(1, 0, 0), radians);
    // Without the flag the normal stands at right angles to the direction; with it, it points
    // exactly against it. For angle 90 the turn is 270 degrees: the direction is (0, -1), and the
    // normal is (1, 0) without the flag or (0, 1) with it.
    const D3DXVECTOR3 normal = RotateAboutZ(normalFlag.value != 0 ? D3DXVECTOR3(-1, 0, 0) : D3DXVECTOR3(0, 1, 0), radians);
    direction = D3DXVECTOR4(along.x, along.y, along.z, 0);
    waveNormal = D3DXVECTOR4(normal.x, normal.y, normal.z, 0);
}

void DS_WavesFX::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_WavesFX");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, amplitude);
    WriteParam(archive, waveLength);
    WriteParam(archive, angle);
    WriteParam(archive, normalFlag);
    WriteFields(archive);
}

void DS_WavesFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, amplitude);
    ReadParamChanged(archive, waveLength);
    ReadParamDirect(archive, angle);
    ReadParamDirect(archive, normalFlag);
    UpdateVectors();  // read directly: no listener heard them
    DS_FX_Constructor::ReadFields(archive);
}

void DS_WavesFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    // The direction is sent negated, so with the normal flag set "direction" and "direction_n" are
    // the same vector.
    const float along[2] = {-direction.x, -direction.y};
    const float normal[2] = {waveNormal.x, waveNormal.y};
    SetEffectFloats(effect, "direction", along, 2);
    SetEffectFloats(effect, "direction_n", normal, 2);
    // The offset of 0.001 keeps the wave length above 0. The default 50 x 0.0005 + 0.001 = 0.026
    // gives a frequency of about 38.5.
    SetEffectFloat(effect, "frequency", 1.0f / waveLength.Result());
    // A visibility of 0 flattens the waves completely, and 0.5 halves the default 0.0125 to
    // 0.00625, so the effect fades in and out by wave height.
    SetEffectFloat(effect, "amplitude", amplitude.Result() * TimeLine().GetVisibility());
    // The shader feeds "time" to a sine: one turn taken off in double keeps a week's clock exact.
    SetEffectFloat(effect, "time", static_cast<float>(WrapToPeriod(Clock() * kTimeScale, kTurnRadians)));
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_WavesFX::Clone() const { return std::make_unique<DS_WavesFX>(*this); }
