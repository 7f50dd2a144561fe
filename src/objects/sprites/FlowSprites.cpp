/*
 * Carries sprites along one common flow direction, with a random sideways wobble for each, and
 * builds rain on top of that. SetDirection turns the flow and its perpendicular into vectors;
 * Velocity mixes them per sprite, and UpdateParticle moves the sprite, lets the four edges act,
 * then updates facing, wobble and colour. Rain reuses this step but lends the sprite a separate
 * edge opacity as its alpha while the step runs. The motion slots hold no velocity here: slot 2 is
 * the wobble, and rain keeps the edge opacity in slot 0.
 */
#include "objects/sprites/FlowSprites.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

LUMEN_REGISTER_OBJECT(DS_FlowConstructor, L"DS_FlowConstructor");
LUMEN_REGISTER_OBJECT(DS_RainConstructor, L"DS_RainConstructor");

namespace {

// [flow defaults]
constexpr uint32_t kFlowVersion = 4;
constexpr float kWobbleAmplitudeScale = 3.0f;
constexpr float kWobbleRateScale = 0.25f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kFullTurn = 360;

// [rain defaults]
constexpr int32_t kRainVersion = 1;
constexpr unsigned int kRainDirection = 270;
constexpr float kRainSpeed = 2000.0f;
constexpr float kRainScaleMin = 0.5f;
constexpr float kRainScaleMax = 1.0f;
constexpr float kStreakTurn = 4.712389f;  // 270 degrees

// Where a drop keeps its edge opacity, and where every sprite keeps its wobble.
constexpr int kEdgeOpacity = 0;
constexpr int kWobble = 2;

D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& rotation)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &rotation);
    return out;
}

}  // namespace

// [flow] ---------------------------------------------------------------------

DS_FlowConstructor::DS_FlowConstructor()
{
    wobbleAmplitude.SetScale(kWobbleAmplitudeScale, 0.0f);
    wobbleRate.SetScale(kWobbleRateScale, 0.0f);
    D3DXMatrixIdentity(&flowRotation_);
    GiveSidesTo(*this);
    BindDirection();
}

// Written by hand because the edges and the direction binding refer to their owner: the copy must
// hand out itself, or they would keep pointing at the source. bindings_ is left out of the list
// and bound anew. A new field has to be added here too, or a clone starts with its default.
DS_FlowConstructor::DS_FlowConstructor(const DS_FlowConstructor& other)
    : DS_ParticleSystemCtrl(other),
      direction(other.direction),
      wobbleAmplitude(other.wobbleAmplitude),
      wobbleRate(other.wobbleRate),
      flowSpeed(other.flowSpeed),
      orientation(other.orientation),
      edges{other.edges[0], other.edges[1], other.edges[2], other.edges[3]},
      speedVector_(other.speedVector_),
      crossVector_(other.crossVector_),
      flowRotation_(other.flowRotation_)
{
    GiveSidesTo(*this);
    BindDirection();
}

void DS_FlowConstructor::GiveSidesTo(const DS_ViewObjCtrl& owner)
{
    for (int32_t side = 0; side < 4; ++side) edges[side].SetSide(side, owner);
}

void DS_FlowConstructor::BindDirection()
{
    bindings_.SetTarget(this, false);
    bindings_.Bind(direction, &DS_FlowConstructor::SetDirection);
}

void DS_FlowConstructor::SetDirection(unsigned int degrees)
{
    // Degrees run against the matrix angle: 270 turns by 90 degrees, so a flow speed of 2000
    // becomes about (0, 2000), straight down, and the cross vector about (-1, 0). Since flowSpeed
    // is baked in here, a later change of it needs another call.
    const float angle = static_cast<float>(UnsignedDifference(kFullTurn, degrees)) * kPi / 180.0f;
    D3DXMatrixRotationZ(&flowRotation_, angle);
    const D3DXVECTOR4 along(flowSpeed, 0.0f, 0.0f, 0.0f), across(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXVec4Transform(&speedVector_, &along, &flowRotation_);
    D3DXVec4Transform(&crossVector_, &across, &flowRotation_);
}

void DS_FlowConstructor::Write(DS_IOF_Virtual& archive) const { WriteFields(archive); }

void DS_FlowConstructor::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FlowConstructor");
    archive.WriteInt(static_cast<int32_t>(kFlowVersion));
    WriteParam(archive, direction);
    WriteParam(archive, wobbleAmplitude);
    WriteParam(archive, wobbleRate);
    archive.WriteFloat(flowSpeed);
    WriteParam(archive, orientation);
    for (const DS_BoundControl& edge : edges) edge.Write(archive);
    WritePart(archive);
}

void DS_FlowConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion)
{
    const auto version = static_cast<uint32_t>(storedVersion);
    ReadParamDirect(archive, direction);
    ReadParamDirect(archive, wobbleAmplitude);
    ReadParamDirect(archive, wobbleRate);
    archive.ReadFloat(flowSpeed);
    // Version 2 stored the orientation as a plain flag, later versions as a parameter. Older ones
    // had none and keep the present value, as do the edges below version 4.
    if (version == 2) {
        int32_t stored = 0;
        if (archive.ReadInt(stored)) orientation.SetValue(stored != 0 ? kAlongFlow : kUpright, nullptr);
    } else if (version > 2) {
        ReadParamDirect(archive, orientation);
    }
    if (version > 3)
        for (DS_BoundControl& edge : edges) edge.ReadFields(archive);
    DS_BaseSpriteProp::ReadFields(archive);
}

void DS_FlowConstructor::ReadFields(DS_IOF_Virtual& archive)
{
    const int32_t version = ReadClassHeader(archive);
    ReadFields(archive, version);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_FlowConstructor::Clone() const
{
    return std::make_unique<DS_FlowConstructor>(*this);
}

void DS_FlowConstructor::InitParticle(SpriteState& sprite)
{
    sprite.motion[kWobble] = static_cast<float>(RandomUnit() * 2.0 - 1.0);
    sprite.direction[0] = sprite.direction[1] = 1.0f;
    sprite.direction[2] = 0.0f;
    sprite.motion[0] = sprite.motion[1] = 0.0f;
    sprite.position = RandomPoint();
    SetupSprite(sprite);
}

void DS_FlowConstructor::SetupSprite(SpriteState& sprite)
{
    sprite.UpdateHalfSize(spriteSize.value);
    sprite.UpdateColour(*this);
    // These two orientations are set at the start of a sprite and left alone by FaceMotion, which
    // handles the other two on each update.
    if (orientation.value == kAlongFlow) {
        sprite.rightAxis = Turned({1.0f, 0.0f, 0.0f}, flowRotation_);
        sprite.upAxis = Turned({0.0f, 1.0f, 0.0f}, flowRotation_);
    } else if (orientation.value == kUpright) {
        sprite.rightAxis = {1.0f, 0.0f, 0.0f};
        sprite.upAxis = {0.0f, 1.0f, 0.0f};
    }
}

D3DXVECTOR2 DS_FlowConstructor::Velocity(const SpriteState& sprite) const
{
    const float w = sprite.motion[kWobble], a = wobbleAmplitude.Result(), s = sprite.scale;
    // Scale slows the small sprites down. With flow (0, 2000), cross vector (-1, 0), wobble 0.5,
    // amplitude 3, direction 1 and scale 0.5, the velocity before saturation is (-0.75, 1000).
    const float vx = (crossVector_.x * w * a + speedVector_.x * sprite.direction[0]) * s;
    const float vy = (speedVector_.y * sprite.direction[1] + crossVector_.y * w * a) * s;
    return {SaturateToSpriteSpeed(vx), SaturateToSpriteSpeed(vy)};
}

void DS_FlowConstructor::UpdateParticle(SpriteState& sprite)
{
    const D3DXVECTOR2 velocity = Velocity(sprite);
    if (!sprite.holding) {
        sprite.position.x += FrameStep() * velocity.x;
        sprite.position.y += FrameStep() * velocity.y;
    }
    // The first edge that answers true ends the loop, so a sprite in a corner is handled by the
    // lower side number. Held sprites are checked too, though they do not move.
    for (DS_BoundControl& edge : edges)
        if (edge.Check(*this, sprite)) break;
    FaceMotion(sprite, velocity);
    StepWobble(sprite);
    sprite.UpdateColour(*this);
}

void DS_FlowConstructor::FaceMotion(SpriteState& sprite, const D3DXVECTOR2& velocity) const
{
    if (orientation.value == kFaceHorizontal) {
        // copysign gives 1 or -1 even for a velocity of zero, so the axis never shrinks to
        // nothing.
        sprite.rightAxis = {std::copysign(1.0f, velocity.x), 0.0f, 0.0f};
        sprite.upAxis = {0.0f, 1.0f, 0.0f};
    } else if (orientation.value == kFaceVertical) {
        sprite.rightAxis = {1.0f, 0.0f, 0.0f};
        sprite.upAxis = {0.0f, std::copysign(1.0f, velocity.y), 0.0f};
    }
}

void DS_FlowConstructor::StepWobble(SpriteState& sprite) const
{
    // A rate of 0 means never.
    const double interval = SafeDiv(1.0, wobbleRate.Result(), std::numeric_limits<double>::infinity());
    // A rate of 0.5 gives an interval of 2 s. The timer restarts before the parity draw, so an
    // even number keeps the old wobble for another interval.
    if (!(interval < Clock() - sprite.timerA)) return;
    sprite.timerA = Clock();
    if (SceneRandom::Next() % 2 != 0) sprite.motion[kWobble] = RandomRange(-1.0f, 1.0f);
}

unsigned int DS_FlowConstructor::GetActiveCount()
{
    const unsigned int count = spriteCount.value;
    // A single sprite stays active whatever the visibility; from two on, the count follows it, so
    // 100 sprites at visibility 0.5 give 50.
    if (count <= 1) return count;
    const double visible = double{TimeLine().GetVisibility()} * count;
    return std::min({SaturatingCast<uint32_t>(visible), count, kMaxQuadsPerBuffer});
}

// [rain] ---------------------------------------------------------------------

DS_RainConstructor::DS_RainConstructor()
{
    // Must precede the direction, because SetDirection builds the speed vector from flowSpeed.
    flowSpeed = kRainSpeed;
    scaleMin = kRainScaleMin;
    scaleMax = kRainScaleMax;
    orientation.value = kAlongFlow;
    direction.SetValue(kRainDirection, nullptr);  // the listener turns V and P
    D3DXMatrixRotationZ(&streakRotation_, kStreakTurn);
}

void DS_RainConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_RainConstructor");
    archive.WriteInt(kRainVersion);
    WriteFields(archive);
}

void DS_RainConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_FlowConstructor::ReadFields(archive); }

std::unique_ptr<DS_ParticleSystemCtrl> DS_RainConstructor::Clone() const
{
    return std::make_unique<DS_RainConstructor>(*this);
}

void DS_RainConstructor::InitParticle(SpriteState& sprite)
{
    DS_FlowConstructor::InitParticle(sprite);
    sprite.alpha = static_cast<float>(RandomUnit());
    // The base start has already done this, but the colour has to follow the new alpha. It also
    // sets the axes afresh, so the streak turn below is applied just once; at direction 270 the
    // two turns add up to 360 degrees and the image stands upright.
    SetupSprite(sprite);
    if (orientation.value == kAlongFlow) {
        sprite.rightAxis = Turned(sprite.rightAxis, streakRotation_);
        sprite.upAxis = Turned(sprite.upAxis, streakRotation_);
    }
    // Comes after the base start, which leaves 0 in this slot.
    sprite.motion[kEdgeOpacity] = 1.0f;
    if (KeepsEdgeOpacity()) {
        sprite.edgeState = -1;
        sprite.reentered = 0;
        sprite.holding = false;
    }
}

void DS_RainConstructor::UpdateParticle(SpriteState& sprite)
{
    const float own = sprite.alpha;
    const bool keep = KeepsEdgeOpacity();
    // The edges act on sprite.alpha, so the drop's own alpha is set aside and the edge opacity
    // takes its place during the base step. Afterwards the result goes back to its slot if it is
    // kept; otherwise it is dropped and the next update begins at 1 again.
    sprite.alpha = keep ? sprite.motion[kEdgeOpacity] : 1.0f;
    DS_FlowConstructor::UpdateParticle(sprite);
    if (keep) sprite.motion[kEdgeOpacity] = sprite.alpha;
    sprite.alpha = own;
    sprite.StepAlphaPulse(*this, true);
    // Needed a second time, because the base step coloured the sprite with the borrowed alpha.
    sprite.UpdateColour(*this);
}
