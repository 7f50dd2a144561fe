/*
 * Steps two lists of particles, lays trails along the path sources have covered, and stores the
 * sources' positions with the shared settings. Update turns object time into a scaled step for
 * StepParticles, which moves sources, then trails, passes the dead to their pools and settles both
 * lists with the budget. Update emits nothing itself: trails come from separate EmitTrails calls,
 * which span the distance moved since the last emission.
 */
#include "objects/generators/ParticleGenerator.h"

#include "common/NumericGuards.h"
#include "objects/generators/ParticlesObj.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>

namespace {

constexpr int32_t kVersion = 3;
// Used by the constructor and by the reading of versions below 3, so a change here alters both.
constexpr unsigned int kOldLife = 20, kOldTrailRate = 30;
constexpr unsigned int kTimeSpeed = 50;
constexpr float kTimeSpeedScale = 0.02f;
constexpr uint32_t kStoredSourceBytes = 12;

}  // namespace

DS_ParticleGenerator::DS_ParticleGenerator()
{
    timeSpeed.SetScale(kTimeSpeedScale, 0.0f);
    timeSpeed.SetValue(kTimeSpeed, nullptr);
    life.SetValue(kOldLife, nullptr);
    trailRate.SetValue(kOldTrailRate, nullptr);
}

// Cloned PBrownian processes still point at the original's BrownianOwner; a generator that uses
// them must call RepointBrownian on its copy.
DS_ParticleGenerator::DS_ParticleGenerator(const DS_ParticleGenerator& other) = default;

DS_ParticleGenerator::~DS_ParticleGenerator()
{
    trails.clear();
    sources.clear();
}

DS_ABObj* DS_ParticleGenerator::CreateObject() { return new DS_ParticlesObj(Clone()); }

void DS_ParticleGenerator::PresetClocks(double shownSeconds)
{
    timeSpeed.Preset(shownSeconds, shownSeconds);
    trailRate.Preset(shownSeconds);
}

void DS_ParticleGenerator::Update(double objectTime, DS_ParticlesObj*)
{
    timeSpeed.Update(objectTime);
    StepParticles(timeSpeed.Step());
}

bool DS_ParticleGenerator::HitTest(float, float) { return false; }

bool DS_ParticleGenerator::NeedsBackground() { return false; }

void DS_ParticleGenerator::AddDefaultProcesses(ParticleRecord& particle, ParticleRecord& source)
{
    particle.channels[ParticleRecord::kAlpha] = source.channels[ParticleRecord::kAlpha];
    const float lifetime = life.Result();
    // PAgeConst goes in before PFade, which reads the age it advances; in reverse order the fade
    // would run one step behind.
    particle.EmplaceProcess<PAgeConst>(lifetime);
    // The change is -1 whatever alpha the source had: from 0.5, alpha reaches 0 at half the
    // lifetime and goes on below it, which ParticleQuadColour clamps to 0.
    particle.EmplaceProcess<PFade>(ParticleRecord::kAlpha, 0.0f, lifetime, -1.0f);
    const auto u = static_cast<float>(RandomUnit());
    const D3DXVECTOR3 velocity = RandomDirection3D(speed.Result() * u);
    particle.EmplaceProcess<PKinetic>(velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

void DS_ParticleGenerator::EmitTrails(double objectTime)
{
    const int32_t n = trailRate.Count(objectTime);
    // Leaving here keeps the previous positions, so the next emission covers the whole path since
    // the last one.
    if (trailSwitch.value == 0 || n <= 0) return;
    // For n = 3 the fractions are 0.25, 0.5 and 0.75. The sum is 64-bit because n + 1 could
    // overflow int32.
    const auto parts = static_cast<float>(int64_t{n} + 1);
    for (ParticleRecord& source : sources) {
        const D3DXVECTOR3 d = source.position - source.previous;
        for (int64_t i = 1; i <= n && TrailRoom(); ++i) {
            const D3DXVECTOR3 p = source.previous + d * (static_cast<float>(i) / parts);
            ParticleRecord particle = trailPool.Take(p.x, p.y, p.z);
            AddDefaultProcesses(particle, source);
            trails.push_back(std::move(particle));
        }
    }
    // Sources that got no trails because of the cap are included, or their next segment would
    // start too far back.
    for (ParticleRecord& source : sources) source.StorePrevious();
}

void DS_ParticleGenerator::StepParticles(float dt)
{
    // Processes draw from the shared SceneRandom, so stepping the lists in another order would
    // change the numbers they get.
    sourcePool.StepAndCollect(sources, dt);
    trailPool.StepAndCollect(trails, dt);
    HoldLists();
}

void DS_ParticleGenerator::HoldLists()
{
    HoldList(sourceShare_, budget, sources);
    HoldList(trailShare_, budget, trails);
}

void DS_ParticleGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ParticleGenerator");
    archive.WriteInt(kVersion);
    archive.WriteInt(static_cast<int32_t>(sources.size()));
    for (const ParticleRecord& source : sources) WriteStoredValue(archive, source.position);
    for (const auto* param : {&life.value, &trailRate.value, &trailSize.value, &speed.value}) archive.WriteUInt(*param);
    WriteParam(archive, trailSwitch);
    DS_ABObj_Constructor::WriteFields(archive);
}

void DS_ParticleGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    if (version > 1) {
        const int32_t count = archive.ReadCount(kStoredSourceBytes);
        for (int32_t i = 0; i < count && !archive.Exhausted(); ++i) {
            D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
            ReadStoredValue(archive, position);
            // Positions past the cap are still read, which keeps the archive aligned for the
            // fields that follow.
            if (sources.size() < kMaxLiveElements) {
                sources.emplace_back();
                sources.back().position = position;
            }
        }
    }
    if (version < 3) {
        life.SetValue(kOldLife, nullptr);
        trailRate.SetValue(kOldTrailRate, nullptr);
        trailSize.SetValue(0, nullptr);
        speed.SetValue(0, nullptr);
        trailSwitch.SetValue(0, nullptr);
    } else {
        ReadParamChanged(archive, life);
        ReadParamDirect(archive, trailRate);
        ReadParamChanged(archive, trailSize);
        ReadParamChanged(archive, speed);
        ReadParamDirect(archive, trailSwitch);
    }
    DS_ABObj_Constructor::ReadFields(archive);
}
