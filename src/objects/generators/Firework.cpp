/*
 * Runs a particle firework: sparks leave one fixed point, drag trails behind them and are drawn as
 * cores and halos. Update drives it: the origin clock advances, Burst steps the live particles and
 * makes new ones, and WriteSparkQuads turns both lists into the quads that Render composites. The
 * derived class gives sparks and trail particles their behaviour through SpawnSpark and
 * AddDefaultProcesses. Random draws come from one shared sequence, so the order of the steps is
 * part of the picture.
 */
#include "objects/generators/Firework.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

LUMEN_REGISTER_OBJECT(DS_FireworkSimple, L"DS_FireworkSimple");

namespace {

constexpr int32_t kVersion = 1;
constexpr float kBurstSpeedScale = 4.0f;
constexpr float kHaloScale = 0.04f, kHaloOffset = 1.0f;
constexpr float kGravityScale = 4.0f;
constexpr float kLifeScale = 0.01f;
constexpr float kTrailRateScale = 2.0f, kTrailRateOffset = 1.0f;
constexpr float kTrailSizeScale = 0.1f;
constexpr float kFountainPeriod = 0.5f;  // seconds over which the fountain spends its sparks
constexpr float kFountainSparkLife = 0.5f;
constexpr int kInvisible = 1;
constexpr double kNever = std::numeric_limits<double>::infinity();

const DS_TexParticleGenerator::BatchImage kCoreBatches[]{{0, 0}};
const DS_TexParticleGenerator::BatchImage kHaloBatches[]{{1, 0}};

// The rate that runs a life of `seconds` out: infinite for a life of no length, which
// PLifeConst completes at once.
float LifeRate(float seconds) { return static_cast<float>(SafeDiv(1.0, seconds, kNever)); }

// rate x k where the life runs (a finite k); 0 where it ends at the first step, which
// no rate outlives (and 0 x infinity would be NaN).
float RatePerLife(float rate, float k) { return std::isfinite(k) ? rate * k : 0.0f; }

}  // namespace

// [firework] --------------------------------------------------------------------

DS_Firework::DS_Firework()
{
    burstSpeed.SetScale(kBurstSpeedScale, 0.0f);
    haloFactor.SetScale(kHaloScale, kHaloOffset);
    gravity.SetScale(kGravityScale, 0.0f);
    life.SetScale(kLifeScale, 0.0f);
    trailRate.SetScale(kTrailRateScale, kTrailRateOffset);
    trailSize.SetScale(kTrailSizeScale, 0.0f);
    TimeLine().visibleRange.random = false;
}

void DS_Firework::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (context && object) DrawTwoBatchMask(*context, *object, kCoreBatches, kHaloBatches);
}

bool DS_Firework::NeedsBackground() { return MaskRouteReady(); }

void DS_Firework::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    CreateMaskTarget();
    sources.clear();
    if (object) object->ResizeBatches(2);
}

void DS_Firework::PresetClocks(double shownSeconds)
{
    // The base call must come first, because it sets the origin clock that the next line reads.
    // The other way round, the trail counter would start from the old clock and meet the whole
    // jump at the next update.
    DS_ParticleOriginGenerator::PresetClocks(shownSeconds);
    trailRate.Preset(originTimeSpeed.AccumulatedTime());
}

void DS_Firework::Update(double objectTime, DS_ParticlesObj* object)
{
    originTimeSpeed.Update(objectTime);
    Burst(originTimeSpeed.Step(), originTimeSpeed.AccumulatedTime());
    if (object) WriteSparkQuads(*object);
}

void DS_Firework::Burst(float dt, double clock)
{
    // Stepping comes before any birth, so a particle made in this update keeps its starting state
    // until the next one, and a spark added below gets its first trail particles an update later
    // at the earliest.
    StepParticles(dt);
    EmitTrails(clock);
    const DS_TimeLineControl& line = TimeLine();
    if (line.mode.value != 0) {
        // One burst per visible phase: armed falls with the burst and rises again in an invisible
        // frame. A burst of 0 sparks, or one cut short by the cap, uses up the phase all the same.
        if (armed && line.GetStateCode() != kInvisible) {
            const float duration = line.GetDuration();
            for (uint32_t i = 0; i < sparksPerBurst.value && SourceRoom(); ++i) AddSpark(duration);
            armed = false;
        }
        if (line.GetStateCode() == kInvisible) armed = true;
        return;
    }
    // A test, not a loop, and the next time counts from the clock, so a late frame is not made up
    // for. With 10 sparks per burst the interval is 0.5 / 10 = 0.05 s; at updates 0.1 s apart one
    // spark leaves per update, 10 a second instead of 20.
    if (nextSparkTime < clock) {
        AddSpark(kFountainSparkLife);
        nextSparkTime = clock + SafeDiv(kFountainPeriod, static_cast<double>(sparksPerBurst.value), kNever);
    }
}

void DS_Firework::AddSpark(float life)
{
    // Tested before the pool and the random sequence are touched, so a refused spark costs no
    // draw. The fountain relies on this test; the burst loop has already made it.
    if (!SourceRoom()) return;
    const D3DXVECTOR3& at = position.value;
    ParticleRecord spark = sourcePool.Take(at.x, at.y, at.z);
    SpawnSpark(spark, life);
    sources.push_back(std::move(spark));
}

void DS_Firework::WriteSparkQuads(DS_ParticlesObj& object)
{
    // Sparks are written first, so when the two lists together exceed the cap it is trail
    // particles that go undrawn.
    const auto n = static_cast<int32_t>(std::min<size_t>(sources.size() + trails.size(), kMaxLiveElements));
    object.ReserveBatch(0, n);
    object.ReserveBatch(1, n);
    object.WriteBatchPair(0, 1, [&] {
        const float side = static_cast<float>(sparkSize.value);
        const float haloSide = haloFactor.Result() * side;
        const float visibility = TimeLine().GetVisibility();
        int32_t index = 0;
        const auto write = [&](const ParticleRecord& particle, float alphaFactor) {
            object.WriteParticleQuad(colour1, particle, 0, index, side, alphaFactor);
            object.WriteParticleQuad(colour2, particle, 1, index, haloSide, alphaFactor);
            ++index;
        };
        for (size_t i = 0; i < sources.size() && index < n; ++i) write(sources[i], visibility);
        for (size_t i = 0; i < trails.size() && index < n; ++i) write(trails[i], 1.0f);  // visibility kept from birth
    });
}

void DS_Firework::WriteFireworkFields(DS_IOF_Virtual& archive) const
{
    for (const auto* param : {&sparksPerBurst.value, &sparkSize.value, &burstSpeed.value, &haloFactor.value})
        archive.WriteUInt(*param);
    WriteOriginPart(archive);
}

void DS_Firework::ReadFireworkFields(DS_IOF_Virtual& archive)
{
    ReadParamDirect(archive, sparksPerBurst);
    ReadParamDirect(archive, sparkSize);
    ReadParamChanged(archive, burstSpeed);
    ReadParamChanged(archive, haloFactor);
    DS_ParticleOriginGenerator::ReadFields(archive);
}

// [simple] ----------------------------------------------------------------------

void DS_FireworkSimple::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FireworkSimple");
    archive.WriteInt(kVersion);
    WriteFireworkFields(archive);
}

void DS_FireworkSimple::ReadFields(DS_IOF_Virtual& archive, int32_t) { ReadFireworkFields(archive); }

std::unique_ptr<DS_ParticleGenerator> DS_FireworkSimple::Clone() const
{
    return std::make_unique<DS_FireworkSimple>(*this);
}

void DS_FireworkSimple::AddDefaultProcesses(ParticleRecord& particle, ParticleRecord&)
{
    particle.channels[ParticleRecord::kAlpha] = TimeLine().GetVisibility();
    // With a stored life of 50, life' is 0.5 s and k is 2 per second. Alpha loses 1 and size gains
    // trail size' over one life, whatever its length, so a particle born at visibility 0.5 has
    // spent its alpha after half its life.
    const float k = LifeRate(life.Result());
    particle.EmplaceProcess<PLifeConst>(k);
    particle.EmplaceProcess<PSteady>(ParticleRecord::kAlpha, 0.0f, 1.0f, RatePerLife(-1.0f, k));
    particle.EmplaceProcess<PSteady>(ParticleRecord::kSize, 0.0f, 1.0f, RatePerLife(trailSize.Result(), k));
    const auto u = static_cast<float>(RandomUnit());
    particle.EmplaceProcess<PKinetic>(RandomDirection3D(speed.Result() * u), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

void DS_FireworkSimple::SpawnSpark(ParticleRecord& spark, float life)
{
    spark.channels[ParticleRecord::kLife] = 0.0f;
    spark.channels[ParticleRecord::kSize] = 1.0f;
    spark.EmplaceProcess<PLifeConst>(LifeRate(life));
    spark.EmplaceProcess<PKinetic>(RandomDirection3D(burstSpeed.Result()), D3DXVECTOR3(0.0f, gravity.Result(), 0.0f));
}
