/*
 * Tops up a list of sprites to a stored count, lets the inherited update walk them about a
 * rectangle, and rewrites their quads in each update for Render to draw. The walks read their
 * settings from the wander record inside this object, so a sprite list is only valid together with
 * the record its walks refer to. That is why copying has its own constructor and assignment is
 * deleted.
 */
#include "objects/generators/BrownAnimation.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/generators/TexturedSprites.h"
#include "params/ParamArchive.h"

#include <algorithm>

LUMEN_REGISTER_OBJECT(DS_BrownAnimation, L"DS_BrownAnimation");

namespace {

constexpr int32_t kVersion = 2;
constexpr float kSizeScale = 0.01f, kWanderScale = 0.04f;
constexpr float kRetargetScale = 0.08f, kRetargetOffset = 0.25f;
constexpr float kSteeringScale = 0.02f, kSteeringOffset = 0.02f;
constexpr float kAnimationScale = 0.01f;
constexpr unsigned int kAnimationSpeed = 100;

}  // namespace

DS_BrownAnimation::DS_BrownAnimation()
{
    size.SetScale(kSizeScale, 0.0f);
    wander.speedFactor.SetScale(kWanderScale, 0.0f);
    wander.retargetPeriod.SetScale(kRetargetScale, kRetargetOffset);
    wander.steeringTime.SetScale(kSteeringScale, kSteeringOffset);
    animationSpeed.SetScale(kAnimationScale, 0.0f);
    animationSpeed.SetValue(kAnimationSpeed, nullptr);
}

DS_BrownAnimation::DS_BrownAnimation(const DS_BrownAnimation& other)
    : DS_ParticleRctRgnGenerator(other),
      spriteCount(other.spriteCount),
      size(other.size),
      animationSpeed(other.animationSpeed),
      wander(other.wander)
{
    // The copied walks must be turned to this object's record, which is possible only now that
    // wander is built; left alone, they would depend on the source object's settings and lifetime.
    RepointBrownian(sources, wander);
}

void DS_BrownAnimation::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BrownAnimation");
    archive.WriteInt(kVersion);
    for (const auto* param : {&spriteCount.value, &size.value, &wander.speedFactor.value,
                              &wander.retargetPeriod.value, &wander.steeringTime.value, &animationSpeed.value}) {
        archive.WriteUInt(*param);
    }
    WriteFields(archive);
}

void DS_BrownAnimation::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamDirect(archive, spriteCount);
    for (auto* param : {&size, &wander.speedFactor, &wander.retargetPeriod, &wander.steeringTime}) {
        ReadParamChanged(archive, *param);
    }
    // Through the unsigned cast a version of -1 becomes 4294967295 and counts as newer than 1. For
    // version 1 the constructor's 100 stays, a factor of 1.
    if (static_cast<uint32_t>(version) > 1) ReadParamChanged(archive, animationSpeed);
    DS_ParticleRctRgnGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_BrownAnimation::Clone() const
{
    return std::make_unique<DS_BrownAnimation>(*this);
}

void DS_BrownAnimation::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (context && object) DrawTexturedSprites(*this, *context, *object);
}

void DS_BrownAnimation::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    // Populate is what attaches a walk, so the list starts empty and each sprite comes from there.
    sources.clear();
    object->ResizeBatches(1);
}

void DS_BrownAnimation::PresetClocks(double shownSeconds)
{
    DS_ParticleRctRgnGenerator::PresetClocks(shownSeconds);
    animationSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_BrownAnimation::Update(double objectTime, DS_ParticlesObj* object)
{
    animationSpeed.Update(objectTime);
    StepImageZero(*this, animationSpeed);
    // Must precede both the base update and Populate: existing walks step by this record, and new
    // ones are built from it.
    wander.region = region;
    DS_ParticleGenerator::Update(objectTime, object);
    // Coming after the base update, a new sprite is first shown at its random point and takes its
    // first step in the next update.
    Populate();
    WriteSprites(*object);
}

void DS_BrownAnimation::Populate()
{
    const size_t count = std::min<size_t>(spriteCount.value, kMaxLiveElements);
    // With 30 sprites, a count of 50 adds 20 and a count of 10 adds none. If room runs out first,
    // the next update tries again.
    while (sources.size() < count && SourceRoom()) {
        const D3DXVECTOR3 p = region.RandomPoint();
        ParticleRecord sprite(p.x, p.y, p.z);
        sprite.AddProcess(std::make_unique<PBrownian>(wander));
        sources.push_back(std::move(sprite));
    }
}

void DS_BrownAnimation::WriteSprites(DS_ParticlesObj& object)
{
    const auto count = static_cast<int32_t>(sources.size());
    object.ReserveBatch(0, count);
    if (!object.LockBatch(0)) return;
    // One size serves the whole batch: a setting of 50 draws a 64-pixel-wide image 32 wide.
    const D3DXVECTOR2 side = ScaledImageZeroSize(*this, size.Result());
    for (int32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3& p = sources[static_cast<size_t>(i)].position;
        ParticleQuad quad;
        BuildCentredQuad(quad, p.x, p.y, p.z, side.x, side.y);
        SetSpriteColour(quad, colour1, 1.0f);
        object.WriteQuad(quad, 0, i);
    }
    object.UnlockBatch(0);
}
