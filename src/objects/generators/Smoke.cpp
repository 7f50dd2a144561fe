/*
 * Simulates puffs of smoke as emitters and draws each as one rotated sprite. SpawnOrigin gives a
 * puff its behaviours, SpawnByRate creates, ages and removes puffs, Update copies the survivors
 * into batch 0, and Render only draws that batch. The device step runs the simulation ahead, so
 * the smoke is already developed when first seen.
 */
#include "objects/generators/Smoke.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/generators/TexturedSprites.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

LUMEN_REGISTER_OBJECT(DS_Smoke, L"DS_Smoke");

namespace {

constexpr int32_t kVersion = 1;
// Stored 50 means no wind (50 x 2 - 100 = 0); 0 gives -100 and 75 gives +50.
constexpr float kWindScale = 2.0f, kWindOffset = -100.0f;
constexpr float kStartSize = 0.5f;
constexpr float kFadeInRate = 5.0f, kFadeInPart = 0.8f, kFadeOutRate = 1.0f;
constexpr float kMaxSpinDegrees = 50.0f;
constexpr int kPreWarmSteps = 100;
constexpr float kPreWarmStep = 0.05f;
constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

D3DXVECTOR3 Turned(const D3DXVECTOR3& axis, const D3DXMATRIX& turn)
{
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &axis, &turn);
    return turned;
}

}  // namespace

DS_Smoke::DS_Smoke() { wind.SetScale(kWindScale, kWindOffset); }

void DS_Smoke::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_Smoke");
    archive.WriteInt(kVersion);
    archive.WriteUInt(wind.value);
    WriteOriginPart(archive);
}

void DS_Smoke::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, wind);
    DS_ParticleOriginGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_Smoke::Clone() const { return std::make_unique<DS_Smoke>(*this); }

void DS_Smoke::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (context && object) DrawTexturedSprites(*this, *context, *object);
}

void DS_Smoke::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(1);
    // 100 steps of 0.05 s make 5 s of smoke, without moving the origin clock.
    for (int i = 0; i < kPreWarmSteps; ++i) SpawnByRate(kPreWarmStep);
}

void DS_Smoke::Update(double objectTime, DS_ParticlesObj* object)
{
    originTimeSpeed.Update(objectTime);
    SpawnByRate(originTimeSpeed.Step());
    // Counted after spawning, because SpawnByRate both adds and removes puffs.
    const auto count = static_cast<int32_t>(origins.size());
    object->ReserveBatch(0, count);
    if (count == 0 || !object->LockBatch(0)) return;
    const auto side = static_cast<float>(spriteSize.value);
    for (int32_t i = 0; i < count; ++i) {
        const MovingOrigin& puff = origins[static_cast<size_t>(i)];
        ParticleQuad quad;
        BuildRotatedQuad(quad, puff.position, puff.axisA, puff.axisB, side * puff.size);
        SetSpriteColour(quad, colour1, puff.alpha);
        object->WriteQuad(quad, 0, i);
    }
    object->UnlockBatch(0);
}

MovingOrigin DS_Smoke::SpawnOrigin()
{
    MovingOrigin puff = DS_ParticleOriginGenerator::SpawnOrigin();
    const float life = puff.life;
    // Wind is an acceleration along x, so a puff drifts faster the longer it lives.
    puff.acceleration.x = wind.Result();
    // A life of 0 grows never: 1 / 0 would give inf x 0 = NaN on a zero step.
    const auto growth = static_cast<float>(SafeDiv(1.0, life, 0.0));
    const float visibility = TimeLine().GetVisibility();
    puff.callbacks.push_back({OriginKinematics, {}});
    // Adds 1 over the whole life, so size runs from 0.5 to about 1.5.
    puff.callbacks.push_back({OriginGrow, {growth}});
    puff.size = kStartSize;
    puff.callbacks.push_back({OriginFadeIn, {kFadeInRate * visibility, kFadeInPart * life}});
    puff.alpha = 0.0f;
    // The threshold is the full life, so this acts from the first step, alongside the fade-in.
    // With life 1 and visibility 1, alpha climbs at 5 - 1 = 4 per second for 0.2 s to 0.8, then
    // falls to 0 in the remaining 0.8 s.
    puff.callbacks.push_back({OriginFadeOut, {kFadeOutRate, life}});
    puff.callbacks.push_back({OriginSpin, {RandomRange(-kMaxSpinDegrees, kMaxSpinDegrees)}});
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, static_cast<float>(RandomUnit()) * 360.0f * kRadiansPerDegree);
    // Both axes use the same turn and so stay perpendicular.
    puff.axisA = Turned(D3DXVECTOR3(1.0f, 0.0f, 0.0f), turn);
    puff.axisB = Turned(D3DXVECTOR3(0.0f, 1.0f, 0.0f), turn);
    return puff;
}
