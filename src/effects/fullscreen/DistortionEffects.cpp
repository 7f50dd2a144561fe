/*
 * Bends, shifts, turns and ripples the picture through full-screen effects driven by a clock and
 * by the time line's visibility. Most classes turn the clock into a motion value in Update, and
 * Render hands it to the effect and draws; the radial wave and the perspective work everything out
 * in Render. Where a motion has two limits, they are the ends of one oscillation, so they may
 * differ. Each Write stores the class name and version, then its own fields, then the base part,
 * and ReadFields follows the same order after the header. Without an effect, Render does nothing.
 */
#include "effects/fullscreen/DistortionEffects.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/Rotation.h"
#include "params/SceneRandom.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"

#include <d3dx9math.h>

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

void WriteHeader(DS_IOF_Virtual& archive, const wchar_t* className, int32_t version)
{
    archive.WriteString(className);
    archive.WriteInt(version);
}

// Versions compared unsigned, as the base part compares its own.
bool HasVersion(int32_t stored, uint32_t wanted) { return static_cast<uint32_t>(stored) >= wanted; }

}  // namespace

// The names registered here are the same strings the Write methods store first, so the two have to
// change together.
LUMEN_REGISTER_OBJECT(DS_MoveFX, L"DS_MoveFX");
LUMEN_REGISTER_OBJECT(DS_ExpandFX, L"DS_ExpandFX");
LUMEN_REGISTER_OBJECT(DS_RadialWaveFX, L"DS_RadialWaveFX");

// [move] ---------------------------------------------------------------------------
namespace {
constexpr int32_t kMoveVersion = 2;
constexpr float kAmplitudeScale = 0.0002f;  // value 50: 0.01 of the picture
}  // namespace

DS_MoveFX::DS_MoveFX() : DS_DirectionBased({91, 50, 0.02f})
{
    PresetScaled(amount, 50, kAmplitudeScale);
    PresetScaled(backward, 0, kAmplitudeScale);
}

void DS_MoveFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_MoveFX", kMoveVersion);
    WriteParam(archive, motionMode);
    WriteParam(archive, backward);
    WriteDirectionPart(archive);
}

void DS_MoveFX::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamDirect(archive, motionMode);
    const bool ownBackward = HasVersion(version, 2);
    // Version 1 has no such field at this place; reading it regardless would shift everything
    // after it.
    if (ownBackward) ReadParamChanged(archive, backward);
    ReadDirectionPart(archive);
    if (!ownBackward) {  // older documents swing as far back as forward
        // Comes after ReadDirectionPart because amount has not been read before that. Scale and
        // offset are copied with the value so that both limits give the same result.
        backward.SetScale(amount.Scale(), amount.Offset());
        backward.SetValue(amount.value, nullptr);
    }
}

void DS_MoveFX::Update(double seconds)
{
    DS_FX_Constructor::Update(seconds);
    const double forward = amount.Result(), back = backward.Result();
    // Maps an oscillation c from -1 to 1 onto the range from -back to forward: c = 1 gives mid +
    // half = forward, c = -1 gives half - mid = -back. With 0.01 and 0 the swing stays between 0
    // and 0.01; with equal limits half is 0.
    const double mid = (forward + back) * 0.5, half = (forward - back) * 0.5;
    const double c = motionMode.value == 1 ? FractalNoise1D(Clock() * 50.0, 75.0, 0.5, 1) : std::sin(Clock());
    // The sign turns the displacement against the direction while the forward limit is in force.
    // Visibility scales the whole swing, so at 0 the picture rests in place.
    const double s = -(c * mid + half) * TimeLine().GetVisibility();
    displacement = D3DXVECTOR2(static_cast<float>(direction.x * s), static_cast<float>(direction.y * s));
}

void DS_MoveFX::Render(DS_2D_Light& context)
{
    if (!Effect()) return;
    SetEffectFloats(Effect(), "Direction", displacement, 2);
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_MoveFX::Clone() const { return std::make_unique<DS_MoveFX>(*this); }

// [expand] -------------------------------------------------------------------------
namespace {
constexpr int32_t kExpandVersion = 1;
constexpr float kExpansionScale = 0.005f;  // value 50: a quarter
constexpr double kTrianglePeriod = 6.2831855;
}  // namespace

DS_ExpandFX::DS_ExpandFX() : DS_CentralBased({102, 50, 0.02f})
{
    PresetScaled(expansion, 50, kExpansionScale);
    PresetScaled(contraction, 0, kExpansionScale);
}

void DS_ExpandFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_ExpandFX", kExpandVersion);
    WriteParam(archive, expansion);
    WriteParam(archive, contraction);
    WriteParam(archive, waveform);
    WriteCentralPart(archive);
}

void DS_ExpandFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, expansion);
    ReadParamChanged(archive, contraction);
    ReadParamDirect(archive, waveform);
    ReadCentralPart(archive);
}

void DS_ExpandFX::Update(double seconds)
{
    DS_FX_Constructor::Update(seconds);
    const double e = expansion.Result(), c = contraction.Result();
    double d = std::sin(Clock());
    if (waveform.value == 0) {
        const double u = Clock() / kTrianglePeriod;
        // Floor, unlike truncation, keeps f from 0 up to 1 for negative clocks as well.
        const double f = u - std::floor(u);
        // A triangle wave: f = 0 gives -1, 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0 again. It
        // starts at its low end, whereas the sine used for other waveforms starts at 0.
        d = ((f <= 0.5 ? f : 1.0 - f) - 0.25) * 4.0;
    }
    // d = 1 yields the expansion and d = -1 the negated contraction. With 0.25 and 0 the amount
    // runs from 0 to 0.25 and never shrinks the picture.
    amount = static_cast<float>((d * (e + c) * 0.5 + (e - c) * 0.5) * TimeLine().GetVisibility());
}

void DS_ExpandFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    // The sign is split into two non-negative numbers, of which at least one is 0: an amount of
    // -0.1 is passed as 0 and 0.1.
    const float growth[2] = {amount > 0.0f ? amount : 0.0f, amount > 0.0f ? 0.0f : std::fabs(amount)};
    SetEffectFloats(effect, "amplitude", growth, 2);
    SetEffectFloats(effect, "center", CentreInPlacement(), 2);
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_ExpandFX::Clone() const { return std::make_unique<DS_ExpandFX>(*this); }

// [radial wave] --------------------------------------------------------------------
namespace {
constexpr int32_t kRadialVersion = 2;
constexpr double kRadialTimeScale = 0.08;
constexpr float kReferenceBackgroundScale = 75.0f;
}  // namespace

DS_RadialWaveFX::DS_RadialWaveFX() : DS_CentralBased({103, 50, 1.0f})
{
    PresetScaled(amplitude, 50, 0.00025f);           // 0.0125 of the picture
    PresetScaled(waveLength, 50, 0.0001f, 0.001f);   // 0.006, never below 0.001
    PresetScaled(backgroundScale, 50, 1.0f, 25.0f);  // 75, never below 25
}

void DS_RadialWaveFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_RadialWaveFX", kRadialVersion);
    WriteParam(archive, amplitude);
    WriteParam(archive, waveLength);
    WriteParam(archive, backgroundScale);
    WriteParam(archive, timeDirection);
    WriteCentralPart(archive);
}

void DS_RadialWaveFX::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // Version 1 holds only the central part, so these four fields keep the values they already
    // had.
    if (HasVersion(version, 2)) {
        ReadParamChanged(archive, amplitude);
        ReadParamChanged(archive, waveLength);
        ReadParamChanged(archive, backgroundScale);
        ReadParamDirect(archive, timeDirection);
    }
    ReadCentralPart(archive);
}

void DS_RadialWaveFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    const double heightPerWidth = SafeSide(context.GetImageHeight()) / SafeSide(context.GetImageWidth());
    // At the default scale of 75 the quotient is 1 and only the aspect ratio is left, 0.5625 for a
    // picture of 1920 by 1080. A scale of 25 makes the factor three times as large.
    const float scaleFactor[2] = {1.0f, static_cast<float>(kReferenceBackgroundScale / backgroundScale.Result() *
                                                           heightPerWidth)};
    const double time = Clock() * (timeDirection.value != 0 ? kRadialTimeScale : -kRadialTimeScale);
    SetEffectFloats(effect, "bg_scale_factor", scaleFactor, 2);
    SetEffectFloats(effect, "center", CentreInPlacement(), 2);
    // The offset of 0.001 given in the constructor keeps this divisor away from 0; the default of
    // 0.006 gives about 167.
    SetEffectFloat(effect, "frequency", 1.0f / waveLength.Result());
    SetEffectFloat(effect, "amplitude", amplitude.Result() * TimeLine().GetVisibility());
    // Reduced while still a double, so that the float passed on keeps its precision however long
    // the clock has run.
    SetEffectFloat(effect, "time", static_cast<float>(std::fmod(time, kTwoPi)));
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_RadialWaveFX::Clone() const { return std::make_unique<DS_RadialWaveFX>(*this); }

// [rotation] -----------------------------------------------------------------------
namespace {
constexpr int32_t kRotationVersion = 1;
constexpr int kClockCoupling = 2;  // the visibility slows the clock instead of fading
}  // namespace

LUMEN_REGISTER_OBJECT(DS_RotationFX, L"DS_RotationFX");

DS_RotationFX::DS_RotationFX() : DS_CentralBased({0, 0, 0.005f})
{
    PresetScaled(ellipseRatio, 0, 0.001f);
    // Visibility acts through the time line's object clock, which at 0.5 advances at half speed.
    // Render therefore does not multiply by the visibility itself.
    TimeLine().coupling.value = kClockCoupling;
}

void DS_RotationFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_RotationFX", kRotationVersion);
    WriteParam(archive, ellipseRatio);
    WriteParam(archive, ellipseAngle);
    WriteParam(archive, reverse);
    WriteCentralPart(archive);
}

void DS_RotationFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, ellipseRatio);
    ReadParamDirect(archive, ellipseAngle);
    ReadParamDirect(archive, reverse);
    ReadCentralPart(archive);
}

float DS_RotationFX::EllipseRatio() const
{
    const float k = ellipseRatio.Result();
    // The ratio is used as a divisor in Render. The preset of 0 thus means 1, a plain circle, and
    // so does a result that is not finite.
    return k != 0.0f && std::isfinite(k) ? k : 1.0f;
}

void DS_RotationFX::Update(double seconds)
{
    DS_FX_Constructor::Update(seconds);
    const double turned = std::fmod(Clock(), kTwoPi);
    turn = reverse.value != 0 ? -turned : turned;
}

void DS_RotationFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    const float k = EllipseRatio();
    D3DXMATRIX turning, axes, back, r;
    D3DXMatrixRotationZ(&turning, static_cast<float>(turn));
    // Scaling one sine by k and dividing the other by it makes points travel along ellipses
    // instead of circles, while the determinant stays 1 and areas are kept. With k = 0.5 a quarter
    // turn takes (1, 0) to (0, 0.5).
    turning._12 *= k;
    turning._21 /= k;
    const float e = DegreesToRadians(static_cast<float>(WrapDegrees(ellipseAngle.value)));
    D3DXMatrixRotationZ(&back, -e);
    D3DXMatrixRotationZ(&axes, e);
    // D3DX multiplies row vectors from the left, so a point is first turned by -e into the
    // ellipse's axes, then moved along the ellipse, then turned back by e. With k = 1 the two
    // outer rotations cancel out.
    D3DXMatrixMultiply(&r, &back, &turning);
    D3DXMatrixMultiply(&r, &r, &axes);
    const float transform[4] = {r._11, r._12, r._21, r._22};
    const D3DXVECTOR2 centreFraction = CentreInPlacement();
    const float offset[2] = {-centreFraction.x, -centreFraction.y};
    SetEffectFloats(effect, "coord_transf", transform, 4);
    SetEffectFloats(effect, "offset", offset, 2);
    SetMixColour();
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_RotationFX::Clone() const { return std::make_unique<DS_RotationFX>(*this); }

// [bend] ---------------------------------------------------------------------------
namespace {
constexpr int32_t kBendVersion = 1;
constexpr float kSwingScale = 0.002f;
}  // namespace

LUMEN_REGISTER_OBJECT(DS_BendFX, L"DS_BendFX");

DS_BendFX::DS_BendFX() : DS_CentralBased({0, 0, 0.02f})
{
    PresetScaled(swing1, 0, kSwingScale);
    PresetScaled(swing2, 0, kSwingScale);
    PresetScaled(bend, 0, 0.02f);
}

void DS_BendFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_BendFX", kBendVersion);
    WriteParam(archive, swing1);
    WriteParam(archive, swing2);
    WriteParam(archive, bend);
    WriteParam(archive, noiseMode);
    WriteCentralPart(archive);
}

void DS_BendFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, swing1);
    ReadParamChanged(archive, swing2);
    ReadParamChanged(archive, bend);
    ReadParamDirect(archive, noiseMode);
    ReadCentralPart(archive);
}

void DS_BendFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    DS_CentralBased::CreateDeviceResources(mask);
    CreateGrid(2, 2);
    BuildGrid();
}

void DS_BendFX::Update(double seconds)
{
    DS_FX_Constructor::Update(seconds);
    const double s1 = swing1.Result(), s2 = swing2.Result();
    // The sine's peaks give s1 and -s2, so each swing sets the limit on its own side.
    double swung = std::sin(Clock()) * (s1 + s2) * 0.5 + (s1 - s2) * 0.5;
    // Multiplies the swing by 1 + sin(noise), a factor between 0 and 2. The noise can thus carry
    // the angle past the set limits, but leaves a swing of 0 at 0.
    if (noiseMode.value == 1) swung += swung * std::sin(FractalNoise1D(Clock() * 50.0, 75.0, 0.5, 3));
    angle = static_cast<float>(swung);
}

void DS_BendFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    SetCentreParams(context);
    // Visibility fades only the angle; the bend is passed at full strength.
    SetEffectFloat(effect, "Angle", angle * TimeLine().GetVisibility());
    SetEffectFloat(effect, "Bend", bend.Result());
    DrawByMode(context);
}

std::unique_ptr<DS_FX_Constructor> DS_BendFX::Clone() const { return std::make_unique<DS_BendFX>(*this); }

// [perspective] --------------------------------------------------------------------
namespace {
constexpr int32_t kPerspectiveVersion = 1;
}  // namespace

LUMEN_REGISTER_OBJECT(DS_PerspectiveFX, L"DS_PerspectiveFX");

DS_PerspectiveFX::DS_PerspectiveFX() : DS_LineBased({0, 0, 0.02f})
{
    PresetScaled(depth, 0, 0.002f, 1.0f);  // 1.0: no squeeze; never below 1
    PresetScaled(squeeze, 0, 10.0f);
}

void DS_PerspectiveFX::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"DS_PerspectiveFX", kPerspectiveVersion);
    WriteParam(archive, depth);
    WriteParam(archive, squeeze);
    WriteParam(archive, squeezeMode);
    WriteLinePart(archive);
}

void DS_PerspectiveFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, depth);
    ReadParamChanged(archive, squeeze);
    ReadParamDirect(archive, squeezeMode);
    ReadLinePart(archive);
}

void DS_PerspectiveFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    DS_LineBased::CreateDeviceResources(mask);
    CreateGrid(2, 2);
    BuildGrid();
}

void DS_PerspectiveFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    SetLineParams(context);
    const double visibility = TimeLine().GetVisibility();
    // Depth is never below 1, so f lies above 0 and at most at 1.
    const double f = 1.0 / depth.Result();
    const double e = visibility * std::sin(Clock());
    const double lean = squeeze.Result() * visibility;
    // Mode 2 follows the sign of the sine and leans both ways; the square keeps the others on one
    // side, and mode 1 flips that side. With a squeeze result of 10, visibility 0.5 and sine 1,
    // lean is 5 and e is 0.5: mode 2 gives 2.5, mode 1 gives -1.25 and mode 0 gives 1.25.
    double perspective = squeezeMode.value == 2 ? lean * e : lean * e * e;
    if (squeezeMode.value == 1) perspective = -perspective;
    // Reduces to -e * e * (1 - f): 0 when the sine crosses 0 and f - 1 at full swing. A depth of
    // 1.25 gives f = 0.8 and at most -0.2. As e contains the visibility, half visibility leaves a
    // quarter of the effect.
    SetEffectFloat(effect, "amplitude", static_cast<float>(f + (1.0 - e * e) * (1.0 - f) - 1.0));
    SetEffectFloat(effect, "p_amplitude", static_cast<float>(perspective));
    DrawByMode(context);
}

std::unique_ptr<DS_FX_Constructor> DS_PerspectiveFX::Clone() const { return std::make_unique<DS_PerspectiveFX>(*this); }
