/*
 * Moves sprites by a random velocity kept in motion[0] and motion[1], turns them at the
 * rectangle's sides and now and then draws a new velocity. InitParticle starts a sprite;
 * UpdateParticle then moves it, handles the sides and redraws, in that order. The bird and the
 * ghost run the fish step first and then adjust its result: the bird raises speeds that are too
 * low, the ghost restarts hidden sprites and takes its alpha from the time line. In storage both
 * wrap a whole fish form.
 */
#include "objects/sprites/FishSprites.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/sprites/SpriteState.h"
#include "params/SceneRandom.h"

#include <cmath>

LUMEN_REGISTER_OBJECT(DS_FishConstructor, L"DS_FishConstructor");
LUMEN_REGISTER_OBJECT(DS_BirdConstructor, L"DS_BirdConstructor");
LUMEN_REGISTER_OBJECT(DS_GhostConstructor, L"DS_GhostConstructor");

namespace {

// [defaults]
constexpr int32_t kFishVersion = 1;
constexpr int32_t kBirdVersion = 1;
constexpr uint32_t kGhostVersion = 2;
constexpr float kGhostSpeed = 50.0f;
constexpr float kGhostPulseSpeed = 0.66f;
constexpr unsigned int kGhostTransparency = 50;
constexpr int kGhostCoupling = 1;
constexpr int kLegacyGhostMode = 1;           // a cycle
constexpr unsigned int kLegacyGhostFade = 150;  // hundredths of a second
// The fish redraw its velocity at most once per this much object time.
constexpr double kRedrawInterval = 1.0;
// Birds keep at least this share of the maximum speeds.
constexpr double kBirdMinimumShare = 0.7;
constexpr double kBirdPushShare = 0.3;

constexpr int kInvisible = 1;

bool IsOdd(int draw) { return draw % 2 != 0; }

}  // namespace

// [fish] ---------------------------------------------------------------------

void DS_FishConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FishConstructor");
    archive.WriteInt(kFishVersion);
    archive.WriteFloat(maxSpeedX);
    archive.WriteFloat(maxSpeedY);
    WritePart(archive);
}

void DS_FishConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadFloat(maxSpeedX);
    archive.ReadFloat(maxSpeedY);
    DS_BaseSpriteProp::ReadFields(archive);
}

void DS_FishConstructor::ReadFields(DS_IOF_Virtual& archive)
{
    // A bird or ghost arrives here with only its own header read, so the nested fish header must
    // be consumed before the fields.
    const int32_t version = ReadClassHeader(archive);
    ReadFields(archive, version);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_FishConstructor::Clone() const
{
    return std::make_unique<DS_FishConstructor>(*this);
}

float DS_FishConstructor::MaxSpeedX() const { return SaturateToSpriteSpeed(maxSpeedX); }
float DS_FishConstructor::MaxSpeedY() const { return SaturateToSpriteSpeed(maxSpeedY); }

float DS_FishConstructor::RedrawSpeedX(const SpriteState& sprite, float low, float high) const
{
    // The sign of the drawn number is thrown away: with vx = -20, a draw of 35 or of -35 gives
    // -35. A redraw therefore cannot turn a sprite around, and its mirrored width stays right.
    return std::copysign(RandomRange(low, high), sprite.motion[0]);
}

void DS_FishConstructor::InitParticle(SpriteState& sprite)
{
    const float mx = MaxSpeedX(), my = MaxSpeedY();
    sprite.motion[0] = RandomRange(-mx, mx);
    sprite.motion[1] = RandomRange(-my, my);
    sprite.motion[2] = 0.0f;
    for (float& d : sprite.direction) d = 0.0f;
    sprite.position = RandomPoint();
    sprite.UpdateHalfSize(spriteSize.value);
    sprite.UpdateColour(*this);
    if (sprite.motion[0] < 0.0f) sprite.halfWidth = -sprite.halfWidth;
}

void DS_FishConstructor::UpdateParticle(SpriteState& sprite)
{
    float& vx = sprite.motion[0];
    float& vy = sprite.motion[1];
    const float f = FrameStep();
    sprite.position.x += vx * f;
    sprite.position.y += vy * f;
    if (sprite.IsOutLeft(*this)) {
        // Sets the sign rather than flipping it, so a fish still outside on the next frame keeps
        // heading inward instead of turning back out.
        vx = std::fabs(vx);
        sprite.halfWidth = std::fabs(sprite.halfWidth);
    } else if (sprite.IsOutRight(*this)) {
        vx = -std::fabs(vx);
        sprite.halfWidth = -std::fabs(sprite.halfWidth);
    }
    if (sprite.TouchesTop(*this)) vy = std::fabs(vy);
    else if (sprite.TouchesBottom(*this)) vy = -std::fabs(vy);

    const double t = LastTime();
    if (!(t - sprite.timerA > kRedrawInterval)) return;
    // The timer restarts before the parity draw, so an even number makes the sprite wait another
    // full interval with its old velocity.
    sprite.timerA = t;
    if (!IsOdd(SceneRandom::Next())) return;
    const float mx = MaxSpeedX(), my = MaxSpeedY();
    vx = RedrawSpeedX(sprite, -mx, mx);
    vy = RandomRange(-my, my);
    sprite.motion[2] = 0.0f;
}

// [bird] ---------------------------------------------------------------------

void DS_BirdConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BirdConstructor");
    archive.WriteInt(kBirdVersion);
    DS_FishConstructor::Write(archive);
}

void DS_BirdConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_FishConstructor::ReadFields(archive); }

std::unique_ptr<DS_ParticleSystemCtrl> DS_BirdConstructor::Clone() const
{
    return std::make_unique<DS_BirdConstructor>(*this);
}

void DS_BirdConstructor::UpdateParticle(SpriteState& sprite)
{
    DS_FishConstructor::UpdateParticle(sprite);
    float& vx = sprite.motion[0];
    float& vy = sprite.motion[1];
    const double minY = kBirdMinimumShare * MaxSpeedY();
    // With a maximum of 50 the minimum is 35: vy = 0 becomes 35, and -21 becomes 35 - 9 = 26. That
    // is still below 35, so the next update raises it again, to about 46, unless a side or a
    // redraw changes it first.
    if (minY > std::fabs(vy)) vy = static_cast<float>(minY + vy * kBirdPushShare / kBirdMinimumShare);
    const float minX = static_cast<float>(kBirdMinimumShare * MaxSpeedX());
    // Also catches a slow vx the fish step has just drawn. With a maximum of 80 the new speed lies
    // between 56 and 80; with a maximum of 0 the strict test fails and nothing is drawn.
    if (std::fabs(vx) < minX) vx = RedrawSpeedX(sprite, minX, MaxSpeedX());
}

// [ghost] --------------------------------------------------------------------

DS_GhostConstructor::DS_GhostConstructor()
{
    maxSpeedX = maxSpeedY = kGhostSpeed;
    alphaPulseSpeed = kGhostPulseSpeed;
    scaleMin = scaleMax = 1.0f;
    transparency.SetValue(kGhostTransparency, nullptr);
    TimeLine().coupling.value = kGhostCoupling;
}

void DS_GhostConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_GhostConstructor");
    archive.WriteInt(static_cast<int32_t>(kGhostVersion));
    DS_FishConstructor::Write(archive);
}

void DS_GhostConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    DS_FishConstructor::ReadFields(archive);
    // Tests the ghost's own version, not that of the nested fish form, and runs last so that
    // nothing read from the archive replaces the converted values.
    if (static_cast<uint32_t>(version) < kGhostVersion) ConvertLegacyTimeLine();
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_GhostConstructor::Clone() const
{
    return std::make_unique<DS_GhostConstructor>(*this);
}

void DS_GhostConstructor::InitParticle(SpriteState& sprite)
{
    DS_FishConstructor::InitParticle(sprite);
    sprite.alpha = static_cast<float>(RandomUnit());
}

void DS_GhostConstructor::UpdateParticle(SpriteState& sprite)
{
    DS_FishConstructor::UpdateParticle(sprite);
    // Each hidden update moves the sprite to a new random point, and it reappears from the last
    // one. The random alpha of the restart is replaced at once, but its draw still counts in the
    // shared sequence.
    if (TimeLine().GetStateCode() == kInvisible) InitParticle(sprite);
    sprite.alpha = TimeLine().GetVisibility();
    sprite.UpdateColour(*this);
}

void DS_GhostConstructor::ConvertLegacyTimeLine()
{
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.mode.SetValue(kLegacyGhostMode, nullptr);
    // With both ends of both ranges at zero, only the two fades fill the cycle: 1.5 s each, 3 s in
    // all.
    for (DurationRange* range : {&timeLine.invisibleRange, &timeLine.visibleRange}) {
        range->minimum.SetValue(0, nullptr);
        range->maximum.SetValue(0, nullptr);
    }
    timeLine.fadeIn.SetValue(kLegacyGhostFade, nullptr);
    timeLine.fadeOut.SetValue(kLegacyGhostFade, nullptr);
}
