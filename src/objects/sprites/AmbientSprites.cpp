/*
 * Places and animates five kinds of sprite: leaning light shafts, drifting sparkles, bouncing fog,
 * flashing lightning and swaying grass. InitParticle gives a sprite its start values, and
 * UpdateParticle then changes its place, axes or alpha and, except for grass, refreshes its colour
 * last. What they remember lies in SpriteState, whose motion and timer fields change meaning from
 * class to class, so a helper that suits one kind may not suit another. In the stream each class
 * writes its name, a version and its own fields before the base part, and ReadFields follows the
 * same order.
 */
#include "objects/sprites/AmbientSprites.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"

#include <algorithm>
#include <cmath>

// Each registered name is the same string that the class's Write puts at the head of its data, so
// the two must be changed together.
LUMEN_REGISTER_OBJECT(DS_GodRayConstructor, L"DS_GodRayConstructor");
LUMEN_REGISTER_OBJECT(DS_SparkleConstructor, L"DS_SparkleConstructor");
LUMEN_REGISTER_OBJECT(DS_FogConstructor, L"DS_FogConstructor");
LUMEN_REGISTER_OBJECT(DS_LightingConstructor, L"DS_LightingConstructor");
LUMEN_REGISTER_OBJECT(DS_GrassConstructor, L"DS_GrassConstructor");

namespace {

constexpr int32_t kAmbientVersion = 1;
constexpr double kPi = 3.1415927;

// [shaft defaults]
constexpr unsigned int kDefaultRayAngle = 80;
constexpr float kShaftDrift = 10.0f;       // pixels per second either way
constexpr double kDriftCheck = 0.25;       // seconds of clock between drift draws
// [sparkle defaults]
constexpr double kSparkleDrift = 25.0;     // pixels per second either way
// [fog defaults]
constexpr float kFogAlphaMin = 0.2f;
constexpr unsigned int kFogTransparency = 50;
constexpr int kFogCoupling = 1;
constexpr double kMaxFogTurn = 0.004;      // radians per update
// [lightning defaults]
constexpr int kLightningBlend = 1;
constexpr int kLightningMode = 1;
constexpr unsigned int kLightningWaitMin = 100;  // hundredths of a second
constexpr unsigned int kLightningWaitMax = 500;
constexpr double kHalfTilt = 0.3926991;    // 22.5 degrees either way
constexpr float kFlashFade = 6.0f;         // alpha per second of clock
constexpr double kFlickerCheck = 0.15;     // seconds of clock between flicker draws
// [grass defaults]
constexpr int kGrassCoupling = 2;
constexpr double kMaxPhase = 1.5707964;

float PictureHeight() { return static_cast<float>(g_picturePlacement.pictureHeight); }

bool OddDraw() { return SceneRandom::Next() % 2 == 1; }

// Motion (vx, vy, 0) with the direction multipliers cleared.
void SetDrift(SpriteState& sprite, float vx, float vy)
{
    sprite.motion[0] = vx;
    sprite.motion[1] = vy;
    sprite.motion[2] = 0.0f;
    for (float& d : sprite.direction) d = 0.0f;
}

void MoveByDrift(SpriteState& sprite, float frameStep)
{
    // Drift is a speed, so the step scales it: 10 pixels per second over a step of 0.02 s moves
    // the sprite 0.2 pixels.
    sprite.position.x += frameStep * sprite.motion[0];
    sprite.position.y += frameStep * sprite.motion[1];
}

float CappedDrift(float drift) { return std::clamp(drift, -kMaxDrift, kMaxDrift); }

}  // namespace

// [lean] ---------------------------------------------------------------------

float LeanOfAngle(double radians)
{
    // The lean is the cotangent of the angle, the sideways shift for each unit of height: 90
    // degrees gives about 0 and 45 degrees gives 1. An infinite angle has a NaN tangent and counts
    // as upright.
    const double tangent = std::tan(radians);
    if (std::isnan(tangent)) return 0.0f;
    // signbit also sees the sign of -0.0, so an almost flat axis keeps its side when it reaches
    // the limit.
    const double limit = std::signbit(tangent) ? -kMaxLean : kMaxLean;
    return static_cast<float>(std::clamp(SafeDiv(1.0, tangent, limit), -kMaxLean, kMaxLean));
}

float SwayLean(double sine, double amplitude)
{
    // The bracket comes to 90 - sine x amplitude degrees, so a sine of 0 stands upright. Sine 0.5
    // with amplitude 20 gives 80 degrees and a lean of about 0.18.
    return LeanOfAngle((180.0 - (sine * amplitude + 90.0)) * 2.0 * kPi / 360.0);
}

D3DCOLOR FadeWhenCoupled(DS_BaseSpriteProp& controller, D3DCOLOR colour)
{
    if (controller.TimeLine().coupling.value != 1) return colour;
    // The qualified name calls the base rule directly, so a controller's own GetParticleColour can
    // use this helper without calling itself again.
    return controller.DS_BaseSpriteProp::GetParticleColour(colour);
}

// [shaft] --------------------------------------------------------------------

DS_GodRayConstructor::DS_GodRayConstructor() : rayAngle(kDefaultRayAngle) {}

void DS_GodRayConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_GodRayConstructor");
    archive.WriteInt(kAmbientVersion);
    WriteParam(archive, rayAngle);
    WritePart(archive);
}

void DS_GodRayConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // The name and version that Write puts first are not read here; the version arrives as an
    // argument and changes nothing in what is read.
    ReadParamDirect(archive, rayAngle);
    DS_BaseSpriteProp::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_GodRayConstructor::Clone() const
{
    return std::make_unique<DS_GodRayConstructor>(*this);
}

float DS_GodRayConstructor::Lean() const
{
    const unsigned int angle = rayAngle.value;
    // Both branches give minus the cotangent of the angle, so opposite directions draw the same
    // line: 80 and 260 both become 100 degrees, a lean of about -0.18.
    const int32_t degrees = angle < 180 ? static_cast<int32_t>(180 - angle) : UnsignedDifference(360, angle);
    return LeanOfAngle(static_cast<float>(degrees) * 2.0f * static_cast<float>(kPi) / 360.0f);
}

void DS_GodRayConstructor::InitParticle(SpriteState& sprite)
{
    sprite.position.x = RandomRange(GetLeftPixel(), GetRightPixel());
    SetDrift(sprite, RandomRange(-kShaftDrift, kShaftDrift), 0.0f);
    sprite.position.y = (GetBottomPixel() - GetTopPixel()) * 0.5f;
    sprite.position.z = 0.0f;
    sprite.halfWidth = SaturateToSpriteExtent(static_cast<double>(spriteSize.value) * 0.5);
    // A shaft is as tall as the whole picture, half of it each way from its centre; the sprite
    // size sets only the width.
    sprite.halfHeight = PictureHeight() * 0.5f;
    sprite.upAxis = {Lean(), 1.0f, 0.0f};
    sprite.alpha = RandomRange(0.0f, 1.0f);
}

void DS_GodRayConstructor::UpdateParticle(SpriteState& sprite)
{
    if (Clock() - sprite.timerA > kDriftCheck) {
        // The timer restarts whether or not the draw changes the drift, so a shaft takes a new
        // speed at about every second check. One update makes at most one check, however long the
        // frame was.
        sprite.timerA = Clock();
        if (OddDraw()) SetDrift(sprite, RandomRange(-kShaftDrift, kShaftDrift), 0.0f);
    }
    MoveByDrift(sprite, FrameStep());
    sprite.StepAlphaPulse(*this, true);
    sprite.UpdateColour(*this);
}

// [sparkle] ------------------------------------------------------------------

void DS_SparkleConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_SparkleConstructor");
    archive.WriteInt(kAmbientVersion);
    WritePart(archive);
}

void DS_SparkleConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    flag = true;  // a read sparkle's default; the stored flag follows and wins
    DS_BaseSpriteProp::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_SparkleConstructor::Clone() const
{
    return std::make_unique<DS_SparkleConstructor>(*this);
}

void DS_SparkleConstructor::InitParticle(SpriteState& sprite)
{
    // The two speeds are drawn in separate statements because C++ leaves the order of evaluating
    // function arguments open, and this keeps x before y.
    const auto vx = static_cast<float>(RandomUnit() * 2.0 * kSparkleDrift - kSparkleDrift);
    const auto vy = static_cast<float>(RandomUnit() * 2.0 * kSparkleDrift - kSparkleDrift);
    SetDrift(sprite, vx, vy);
    sprite.position = RandomPoint();
    sprite.alpha = RandomRange(0.0f, 1.0f);
}

void DS_SparkleConstructor::UpdateParticle(SpriteState& sprite)
{
    MoveByDrift(sprite, FrameStep());
    sprite.StepAlphaPulse(*this, true);
    sprite.UpdateColour(*this);
    // Comes after StepAlphaPulse, so the size follows this update's alpha and not the last one's.
    SwellWithAlpha(sprite);
}

void DS_SparkleConstructor::SwellWithAlpha(SpriteState& sprite) const
{
    // Starts from a quarter of the scaled size and swells to a half at full alpha. With scale 1
    // and size 40, alpha 0 gives half sizes 10 and 10, alpha 0.5 gives 15 and 13.75, and alpha 1
    // gives 20 and 20.
    const double half = double{sprite.scale} * spriteSize.value * 0.5 * 0.5;
    const double halfWidth = half + half * sprite.alpha;
    sprite.halfWidth = SaturateToSpriteExtent(halfWidth);
    sprite.halfHeight = SaturateToSpriteExtent(sprite.alpha * (halfWidth * 0.5) + half);
}

// [fog] ----------------------------------------------------------------------

DS_FogConstructor::DS_FogConstructor()
{
    alphaMin = kFogAlphaMin;
    transparency.SetValue(kFogTransparency, nullptr);
    // 1 is the coupling value for which FadeWhenCoupled applies the base colour rule.
    TimeLine().coupling.value = kFogCoupling;
}

void DS_FogConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FogConstructor");
    archive.WriteInt(kAmbientVersion);
    archive.WriteFloat(maxDriftX);
    archive.WriteFloat(maxDriftY);
    WritePart(archive);
}

void DS_FogConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadFloat(maxDriftX);
    archive.ReadFloat(maxDriftY);
    DS_BaseSpriteProp::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_FogConstructor::Clone() const
{
    return std::make_unique<DS_FogConstructor>(*this);
}

void DS_FogConstructor::InitParticle(SpriteState& sprite)
{
    sprite.position = RandomPoint();
    // The limits are capped where they are used and not when read, so a large stored value is
    // written back unchanged.
    const float dx = CappedDrift(maxDriftX), dy = CappedDrift(maxDriftY);
    sprite.motion[0] = RandomRange(-dx, dx);
    sprite.motion[1] = RandomRange(-dy, dy);
    sprite.motion[2] = 0.0f;
    sprite.alpha = RandomRange(0.0f, 1.0f);
    // The angle is drawn once and kept as a matrix that Turn applies at every update, so the turn
    // adds up: 0.002 radians makes 0.2 after 100 updates.
    D3DXMatrixRotationZ(&sprite.matrix, static_cast<float>(RandomUnit() * 2.0 * kMaxFogTurn - kMaxFogTurn));
}

void DS_FogConstructor::UpdateParticle(SpriteState& sprite)
{
    MoveByDrift(sprite, FrameStep());
    sprite.StepAlphaPulse(*this, false);
    Bounce(sprite);
    Turn(sprite);
    sprite.UpdateColour(*this);
}

void DS_FogConstructor::Bounce(SpriteState& sprite) const
{
    float& vx = sprite.motion[0];
    float& vy = sprite.motion[1];
    const D3DXVECTOR3& p = sprite.position;
    // Sets the sign of the speed instead of flipping it. A sprite still outside at the next update
    // keeps heading inwards, where a flip would send it out again. The position is not clamped, so
    // a sprite may pass the edge before it returns.
    if (GetBottomPixel() < p.y) vy = -std::fabs(vy);
    if (GetTopPixel() > p.y) vy = std::fabs(vy);
    if (GetLeftPixel() > p.x) vx = std::fabs(vx);
    if (GetRightPixel() < p.x) vx = -std::fabs(vx);
}

void DS_FogConstructor::Turn(SpriteState& sprite)
{
    D3DXVECTOR3 right, up;
    D3DXVec3TransformCoord(&right, &sprite.rightAxis, &sprite.matrix);
    D3DXVec3TransformCoord(&up, &sprite.upAxis, &sprite.matrix);
    // Scaled back to length 1 each time, since the rounding of many small turns would otherwise
    // slowly change the sprite's size.
    sprite.rightAxis = NormalizeOr(right, sprite.rightAxis);
    sprite.upAxis = NormalizeOr(up, sprite.upAxis);
}

// [lightning] ----------------------------------------------------------------

DS_LightingConstructor::DS_LightingConstructor()
{
    blendMode.SetValue(kLightningBlend, nullptr);
    flag = true;
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.mode.SetValue(kLightningMode, nullptr);
    // The defaults make the dark wait between flashes 1 to 5 seconds.
    timeLine.invisibleRange.minimum.SetValue(kLightningWaitMin, nullptr);
    timeLine.invisibleRange.maximum.SetValue(kLightningWaitMax, nullptr);
}

void DS_LightingConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_LightingConstructor");
    archive.WriteInt(kAmbientVersion);
    WritePart(archive);
}

void DS_LightingConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_BaseSpriteProp::ReadFields(archive); }

std::unique_ptr<DS_ParticleSystemCtrl> DS_LightingConstructor::Clone() const
{
    return std::make_unique<DS_LightingConstructor>(*this);
}

void DS_LightingConstructor::InitParticle(SpriteState& sprite)
{
    // The size is set first because RandomInsetPoint is given the sprite to find a place for.
    sprite.UpdateHalfSize(spriteSize.value);
    sprite.position = RandomInsetPoint(sprite);
    const auto angle = static_cast<float>(RandomUnit() * 2.0 * kHalfTilt - kHalfTilt);
    // A side of -1 reverses the right axis and so mirrors the image. Both axes then go through the
    // same turn and stay perpendicular.
    const float side = OddDraw() ? -1.0f : 1.0f;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, angle);
    const D3DXVECTOR3 right(side, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformCoord(&sprite.rightAxis, &right, &turn);
    D3DXVec3TransformCoord(&sprite.upAxis, &up, &turn);
    sprite.alpha = 0.0f;
}

void DS_LightingConstructor::UpdateParticle(SpriteState& sprite)
{
    // Alpha doubles as the state: exactly 0 means waiting, anything else means a flash is running.
    // The exact comparison works because the dark state is always assigned as 0.
    if (sprite.alpha != 0.0f) StepFlash(sprite);
    else StepWait(sprite);
    if (sprite.alpha < 0.0f) {
        sprite.alpha = 0.0f;
        // The timers change meaning here. During a flash timerA holds the last flicker check on
        // Clock(); while dark it holds the start of the wait on LastTime(), and timerB holds the
        // length of the wait in seconds.
        sprite.timerA = LastTime();
        sprite.timerB = TimeLine().invisibleRange.GetSeconds();
    }
    sprite.UpdateColour(*this);
}

void DS_LightingConstructor::StepFlash(SpriteState& sprite)
{
    // At 6 per second a full flash is gone in about 0.17 s, so the first flicker check after 0.15
    // s finds about 0.1 left. An odd draw lights it fully again, even if alpha has just gone below
    // 0, because UpdateParticle tests for that afterwards.
    sprite.alpha -= FrameStep() * kFlashFade;
    if (Clock() - sprite.timerA <= kFlickerCheck) return;
    sprite.timerA = Clock();
    if (OddDraw()) sprite.alpha = 1.0f;
}

void DS_LightingConstructor::StepWait(SpriteState& sprite)
{
    if (!(sprite.timerB < LastTime() - sprite.timerA)) return;
    InitParticle(sprite);  // a new place
    // Must follow InitParticle, which leaves alpha at 0, the waiting state.
    sprite.alpha = 1.0f;
    sprite.timerA = Clock();
}

// [grass] --------------------------------------------------------------------

DS_GrassConstructor::DS_GrassConstructor() { TimeLine().coupling.value = kGrassCoupling; }

void DS_GrassConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_GrassConstructor");
    archive.WriteInt(kAmbientVersion);
    archive.WriteFloat(swayAmplitude);
    WritePart(archive);
}

void DS_GrassConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadFloat(swayAmplitude);
    DS_BaseSpriteProp::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_GrassConstructor::Clone() const
{
    return std::make_unique<DS_GrassConstructor>(*this);
}

void DS_GrassConstructor::InitParticle(SpriteState& sprite)
{
    sprite.position.x = RandomRange(GetLeftPixel(), GetRightPixel());
    // Puts the lower edge on the bottom of the area. halfHeight is read but not set here, so it
    // must already hold its value.
    sprite.position.y = GetBottomPixel() - sprite.halfHeight;
    sprite.motion[2] = sprite.position.x;  // the root
    // A phase of up to a quarter turn, so neighbouring blades do not sway in step. motion holds
    // the root and the phase here, not a speed, so MoveByDrift must not be used on grass.
    sprite.motion[1] = static_cast<float>(RandomUnit() * kMaxPhase);
    sprite.rightAxis = {OddDraw() ? -1.0f : 1.0f, 0.0f, 0.0f};
}

void DS_GrassConstructor::UpdateParticle(SpriteState& sprite)
{
    // A missing picture (width 0) counts as width 1, so x / W stays finite.
    const double across = sprite.position.x / SafeSide(g_picturePlacement.pictureWidth) * 2.0 * kPi;
    // The sine adds time, the blade's own phase and its place, with one full wave over the
    // picture's width: x = 480 of 1920 adds a quarter turn. That x is the swayed one left by the
    // previous update.
    const float lean = SwayLean(std::sin(Clock() + sprite.motion[1] + across), swayAmplitude);
    sprite.upAxis = {lean, 1.0f, 0.0f};
    // Shifts the centre against the lean so that the foot stays on the root: root 300, lean 0.2
    // and half height 50 put the centre at 290. Starting from the stored root each time keeps the
    // blade from wandering.
    sprite.position.x = sprite.motion[2] - lean * sprite.halfHeight;
}
