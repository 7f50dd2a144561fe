/*
 * Stores where textured particles come from, and runs the moving origins of the generator that
 * emits from a point. Its Update turns object time into a scaled step, ages the living origins by
 * it, removes the expired ones and then launches new ones at the visible rate as far as the budget
 * allows. What happens to an origin while it lives is decided by its callbacks, such as the
 * motion, growth, fade and spin functions here. The position and region classes add only their
 * stored fields to the textured part.
 */
#include "objects/generators/PlacementGenerators.h"

#include "common/NumericGuards.h"
#include "params/ParamArchive.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kStaticVersion = 1, kOriginVersion = 1, kRegionVersion = 1;
constexpr float kOriginLifeScale = 0.04f;
constexpr float kOriginTimeScale = 0.02f;
constexpr unsigned int kOriginTimeSpeed = 50;
constexpr float kLaunchSpeed = 100.0f;
constexpr float kPi = 3.1415927f;

D3DXVECTOR3 TurnedUnit(const D3DXVECTOR3& axis, const D3DXMATRIX& turn, const D3DXVECTOR3& fallback)
{
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &axis, &turn);
    // Normalising after every turn keeps rounding errors from slowly changing the axis length over
    // many steps; an axis without usable length becomes the fallback.
    return NormalizeOr(turned, fallback);
}

}  // namespace

// [static] ----------------------------------------------------------------------

void DS_StaticGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StaticGenerator");
    archive.WriteInt(kStaticVersion);
    WriteParam(archive, position);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_StaticGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadParamDirect(archive, position);
    DS_TexParticleGenerator::ReadFields(archive);
}

// [emitter] ---------------------------------------------------------------------

void MovingOrigin::Step(float dt)
{
    // Life drops before the callbacks run, so the fades compare their limit with the life left
    // after this step. Callbacks run in list order, and each sees the changes made by those before
    // it.
    life -= dt;
    for (const auto& callback : callbacks) callback.step(*this, dt, callback.arguments);
}

void OriginKinematics(MovingOrigin& origin, float dt, const OriginArguments&)
{
    // The position needs the velocity from the start of the step, so it is updated first. With
    // velocity 100, acceleration 10 and dt 0.5 the origin moves 50 + 1.25 = 51.25, and the
    // velocity then becomes 105.
    origin.position += origin.velocity * dt + origin.acceleration * (dt * (dt * 0.5f));
    origin.velocity += origin.acceleration * dt;
}

void OriginGrow(MovingOrigin& origin, float dt, const OriginArguments& arguments)
{
    origin.size += arguments[0] * dt;
}

void OriginFadeIn(MovingOrigin& origin, float dt, const OriginArguments& arguments)
{
    // The limit is remaining life, not age: with life 4 and a limit of 3, alpha rises only during
    // about the first unit of time.
    if (arguments[1] < origin.life) origin.alpha += arguments[0] * dt;
}

void OriginFadeOut(MovingOrigin& origin, float dt, const OriginArguments& arguments)
{
    // With a limit of 2 and a rate of 0.5, alpha loses about 1 in total over the last 2 units of
    // life.
    if (arguments[1] > origin.life) origin.alpha -= arguments[0] * dt;
}

void OriginSpin(MovingOrigin& origin, float dt, const OriginArguments& arguments)
{
    D3DXMATRIX turn;
    // The argument is in degrees per unit of time: 90 with dt 0.5 turns the axes by 45 degrees,
    // about 0.785 radians.
    D3DXMatrixRotationZ(&turn, dt * kPi * arguments[0] / 180.0f);
    origin.axisA = TurnedUnit(origin.axisA, turn, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    origin.axisB = TurnedUnit(origin.axisB, turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

// [origin] ----------------------------------------------------------------------

DS_ParticleOriginGenerator::DS_ParticleOriginGenerator()
{
    originLife.SetScale(kOriginLifeScale, 0.0f);
    originTimeSpeed.SetScale(kOriginTimeScale, 0.0f);
    originTimeSpeed.SetValue(kOriginTimeSpeed, nullptr);
}

void DS_ParticleOriginGenerator::PresetClocks(double shownSeconds)
{
    DS_StaticGenerator::PresetClocks(shownSeconds);
    originTimeSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_ParticleOriginGenerator::Update(double objectTime, DS_ParticlesObj*)
{
    originTimeSpeed.Update(objectTime);
    // The scaled step drives both ageing and spawning, so changing the time speed changes the two
    // together.
    SpawnByRate(originTimeSpeed.Step());
}

MovingOrigin DS_ParticleOriginGenerator::SpawnOrigin()
{
    MovingOrigin origin;
    origin.life = originLife.Result();
    // Each origin draws its own direction, and its speed follows from the launch constant times
    // that vector.
    origin.velocity = kLaunchSpeed * direction.RandomDirection();
    origin.position = position.value;
    return origin;
}

void DS_ParticleOriginGenerator::ExpireOrigins(float dt)
{
    size_t kept = 0;
    for (size_t i = 0; i < origins.size(); ++i) {
        origins[i].Step(dt);
        // Survivors move down over the gaps and keep their order: if the second of three expires,
        // the third takes slot 1 and the tail is erased. A life of exactly 0 survives until the
        // next step.
        if (origins[i].life < 0.0f) continue;
        if (kept != i) origins[kept] = std::move(origins[i]);
        ++kept;
    }
    origins.erase(origins.begin() + static_cast<std::ptrdiff_t>(kept), origins.end());
    // The share of the budget is brought in line with the shortened list before the spawn loop
    // asks for room.
    HoldList(originShare_, budget, origins);
}

void DS_ParticleOriginGenerator::HoldLists()
{
    DS_StaticGenerator::HoldLists();
    HoldList(originShare_, budget, origins);
}

void DS_ParticleOriginGenerator::SpawnByRate(float dt)
{
    // Expiring first frees room for this step's launches and means new origins are not aged in the
    // step that creates them.
    ExpireOrigins(dt);
    spawnAccumulator += dt;
    const double rate = double{TimeLine().GetVisibility()} * static_cast<float>(originsPerSecond.value);
    // At visibility 0.5 and 10 origins per second the period is 0.2, so an accumulated 0.5
    // launches two and leaves 0.1 for later. A rate of 0 gives an infinite period and launches
    // nothing.
    const double period = SafeDiv(1.0, rate, std::numeric_limits<double>::infinity());
    // When the budget is full the loop stops but the accumulated time stays, so launches resume
    // once there is room.
    while (spawnAccumulator > period && RoomForOne(originShare_, budget, origins)) {
        const double rest = spawnAccumulator - period;
        // Without this test the loop could go on without the accumulator shrinking, as happens
        // when the period is lost in rounding against a huge value.
        if (!(rest < spawnAccumulator)) {
            spawnAccumulator = 0.0;  // too large to count down: the backlog is dropped
            break;
        }
        spawnAccumulator = rest;
        origins.push_back(SpawnOrigin());
    }
}

void DS_ParticleOriginGenerator::WriteOriginPart(DS_IOF_Virtual& archive) const
{
    archive.WriteUInt(originLife.value);
    for (const auto* param : {&originsPerSecond, &spriteSize}) WriteParam(archive, *param);
    archive.WriteUInt(direction.value);
    archive.WriteUInt(originTimeSpeed.value);
    WriteParam(archive, position);
    // This goes straight to the textured part and skips the static one, so the position is stored
    // once, by the line above, without a DS_StaticGenerator header.
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_ParticleOriginGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ParticleOriginGenerator");
    archive.WriteInt(kOriginVersion);
    WriteOriginPart(archive);
}

void DS_ParticleOriginGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    // No class header is read here, so the name and version must already have been consumed; the
    // fields follow the order of WriteOriginPart.
    ReadParamChanged(archive, originLife);
    ReadParamDirect(archive, originsPerSecond);
    ReadParamDirect(archive, spriteSize);
    ReadParamDirect(archive, direction);
    ReadParamChanged(archive, originTimeSpeed);
    ReadParamDirect(archive, position);
    DS_TexParticleGenerator::ReadFields(archive);
}

// [region] ----------------------------------------------------------------------

void DS_ParticleRctRgnGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ParticleRctRgnGenerator");
    archive.WriteInt(kRegionVersion);
    region.Write(archive);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_ParticleRctRgnGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    // The region reads its own fields, which sit between this class's header and the textured
    // part.
    region.Read(archive);
    DS_TexParticleGenerator::ReadFields(archive);
}
