/*
 * Draws the picture as a lit, moving water surface. Update advances the clock and turns the bump
 * transform with it; Render derives the shape vectors, the two scroll directions and the half
 * vector from the settings and hands them to the shader. The unit direction is derived state: a
 * listener on the angle refreshes it, and both constructors bind that listener to their own
 * object. CreateDeviceResources must have fetched the bump texture before a draw can use it.
 */
#include "effects/fullscreen/WaterEffect.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "resources/DocResManager.h"

#include <cmath>

namespace {

constexpr DS_FX_Constructor::Defaults kDefaults{90, 50, 0.02f};
constexpr int32_t kWrittenVersion = 1;
constexpr unsigned int kWaterScaleValue = 30;  // "Scale" 0.6
constexpr unsigned int kDefaultAngle = 40;
constexpr int32_t kBumpResource = 89;
constexpr double kTurnRate = 0.5 * 9.0;  // radians of the bump transform per clock unit
constexpr double kTwoPi = 6.283185307179586;
// The first scroll is "Direction1" x "Time" x this: Direction1 is large at its defaults
// (about 45), so its drift stays slow.
constexpr double kFirstScrollScale = 0.0005;
// Where the shape's vectors stop being finite: A = 0 (u infinite), A = 1 (u = 1), A > 2
// (u negative). The nearest stored values that work.
constexpr float kSmallestShape = 0.0001f, kShapeBelowOne = 0.9999f, kLargestShape = 2.0f;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_WaterFX, L"DS_WaterFX");

DS_WaterFX::DS_WaterFX()
    : DS_FX_Constructor(kDefaults), angle(kDefaultAngle), bumpImage(DS_FileLink3(FileLinkKey{L"common_res.dll", kBumpResource}))
{
    scale.SetValue(kWaterScaleValue, nullptr);
    // The presets give a shape of 20 x 0.0001 = 0.002, a turn radius of 0.02, a second step of
    // 0.005 and a first period of 20 x 0.0005 + 0.001 = 0.011.
    PresetScaled(surfaceShape, 20, 0.0001f);
    PresetScaled(turnRadius, 20, 0.001f);
    PresetScaled(secondStep, 20, 0.00025f);
    PresetScaled(firstPeriod, 20, 0.0005f, 0.001f);  // never below 0.001
    PresetScaled(shadows, 0, 0.01f);
    PresetScaled(lightHeight, 0, 0.1f);
    // Needs the turn radius preset above. At clock 0 the transform is (r, 0, 0, r), so it is
    // usable before the first Update.
    TurnBump(0.0);
    BindDirection();
}

// Written out by hand because the listener must point at the new object, not at the source. Clone
// goes through here, so a new setting has to be added to this list or clones lose it.
DS_WaterFX::DS_WaterFX(const DS_WaterFX& other)
    : DS_FX_Constructor(other),
      surfaceShape(other.surfaceShape),
      turnRadius(other.turnRadius),
      secondStep(other.secondStep),
      firstPeriod(other.firstPeriod),
      angle(other.angle),
      shadows(other.shadows),
      lightHeight(other.lightHeight),
      colour(other.colour),
      bumpImage(other.bumpImage),
      bumpTransform(other.bumpTransform),
      bumpTexture_(other.bumpTexture_)
{
    BindDirection();
}

void DS_WaterFX::BindDirection()
{
    // The target is set before the binding, and the direct call at the end gives a valid direction
    // without waiting for the angle to change.
    bindings_.SetTarget(this, false);
    bindings_.Bind(angle, &DS_WaterFX::UpdateDirection);
    UpdateDirection();
}

void DS_WaterFX::UpdateDirection()
{
    direction = UnitVectorAt(angle.value);
}

// [stored form] --------------------------------------------------------------------
void DS_WaterFX::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_WaterFX");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, surfaceShape);
    WriteParam(archive, turnRadius);
    WriteParam(archive, secondStep);
    WriteParam(archive, firstPeriod);
    WriteParam(archive, angle);
    WriteParam(archive, shadows);
    WriteParam(archive, lightHeight);
    WriteParam(archive, colour);
    WriteImageLink(archive, bumpImage);
    WriteFields(archive);
}

void DS_WaterFX::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, surfaceShape);
    ReadParamChanged(archive, turnRadius);
    ReadParamChanged(archive, secondStep);
    ReadParamChanged(archive, firstPeriod);
    ReadParamDirect(archive, angle);  // copies recompute the direction
    ReadParamChanged(archive, shadows);
    ReadParamChanged(archive, lightHeight);
    ReadParamDirect(archive, colour);
    bumpImage.Read(archive);
    DS_FX_Constructor::ReadFields(archive);
    TurnBump(0.0);  // the read radius at clock 0
}

// [playback] -----------------------------------------------------------------------
void DS_WaterFX::CreateDeviceResources(IDirect3DTexture9* mask)
{
    bumpTexture_.Share(g_docResManager ? g_docResManager->GetImageSet(bumpImage).CurrentFrame() : nullptr);
    DS_FX_Constructor::CreateDeviceResources(mask);
}

void DS_WaterFX::TurnBump(double clock)
{
    const double r = turnRadius.Result();
    // A full turn takes 2 pi / 4.5, about 1.4 clock units. Reducing the angle in double before the
    // cosine and sine keeps the turn smooth at large clock values.
    const double phi = std::fmod(clock * kTurnRate, kTwoPi);
    bumpTransform = D3DXVECTOR4(static_cast<float>(r * std::cos(phi)), static_cast<float>(-r * std::sin(phi)),
                                static_cast<float>(r * std::sin(phi)), static_cast<float>(r * std::cos(phi)));
}

void DS_WaterFX::Update(double seconds)
{
    // The base call moves the clock that the next line reads; in the other order the transform
    // would lag one update behind.
    DS_FX_Constructor::Update(seconds);
    TurnBump(Clock());
}

float DS_WaterFX::SurfaceShape() const
{
    const float a = surfaceShape.Result();
    // Written as a negated test so that a NaN also ends up at the smallest shape.
    if (!(a > 0.0f)) return kSmallestShape;
    if (a == 1.0f) return kShapeBelowOne;
    return a > kLargestShape ? kLargestShape : a;
}

void DS_WaterFX::ShapeVectors(float p1[3], float p2[3]) const
{
    const float a = SurfaceShape();
    const float u = 2.0f / a - 1.0f;
    // Equals sqrt(u) / (sqrt(u) - 1), hence infinite at u = 1. The default shape 0.002 gives u =
    // 999 and h of about 1.033; 0.9999 gives h near 10000; the upper limit 2 gives u = 0 and h =
    // 0.
    const float h = (std::sqrt(u) + u) / (u - 1.0f);
    p1[0] = a - 1.0f, p1[1] = -1.0f, p1[2] = a - 1.0f;
    p2[0] = 1.0f, p2[1] = h, p2[2] = 1.0f;
}

void DS_WaterFX::Render(DS_2D_Light& context)
{
    ID3DXEffect* effect = Effect();
    if (!effect) return;
    float p1[3], p2[3];
    ShapeVectors(p1, p2);
    const double time = Clock() + Clock();
    const float period = firstPeriod.Result(), step = secondStep.Result();
    // The first period divides while the second step multiplies, so raising the one slows its
    // scroll and raising the other speeds it up. The period's offset of 0.001 keeps the division
    // finite. With the defaults the lengths are 0.5 / 0.011, about 45.5, and 0.5 x 0.005 = 0.0025.
    const float direction1[2] = {-direction.x * 0.5f / period, -direction.y * 0.5f / period};
    const float direction2[2] = {-direction.x * 0.5f * step, -direction.y * 0.5f * step};
    // The vector is at least sqrt(5) long because of its fixed 1 and 2. A light height of 0 gives
    // about (0.447, 0.894, 0), and larger heights tilt it towards z.
    const D3DXVECTOR3 half = NormalizeOr(D3DXVECTOR3(1.0f, 2.0f, lightHeight.Result()), D3DXVECTOR3(0, 0, 1));
    effect->SetTexture("BumpMap", bumpTexture_.Get());
    SetEffectFloats(effect, "BampTrans", bumpTransform, 4);
    SetEffectFloats(effect, "P1", p1, 3);
    SetEffectFloats(effect, "P2", p2, 3);
    SetEffectFloat(effect, "Time", static_cast<float>(time));
    SetEffectFloats(effect, "Direction1", direction1, 2);
    SetEffectFloats(effect, "Direction2", direction2, 2);
    // The scrolls the shader adds, formed in double with their whole parts dropped: the
    // bump map wraps, and a float "Time" of a week moves only every few frames.
    float scroll1[2], scroll2[2];
    for (int i = 0; i < 2; ++i) {
        scroll1[i] = static_cast<float>(DropWholePart(time * direction1[i] * kFirstScrollScale));
        scroll2[i] = static_cast<float>(DropWholePart(time * direction2[i]));
    }
    SetEffectFloats(effect, "Scroll1", scroll1, 2);
    SetEffectFloats(effect, "Scroll2", scroll2, 2);
    SetEffectFloat(effect, "Shadows", shadows.Result());
    SetEffectFloats(effect, "Vhalf", half, 3);
    SetEffectFloats(effect, "Color", colour.UnitColour(), 3);
    DrawFullScreen(context);
}

std::unique_ptr<DS_FX_Constructor> DS_WaterFX::Clone() const { return std::make_unique<DS_WaterFX>(*this); }
