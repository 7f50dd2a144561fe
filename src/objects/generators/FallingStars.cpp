/*
 * Spawns stars at random points of a rectangle; each fades in, drifts in a straight line while
 * spinning, and fades out, with trail particles as a second list. Update lets the base step what
 * exists, then emits trails, spawns stars and rewrites four batches from both lists. Render passes
 * those batches to the mask drawing as a core group and a halo group. Emission and spawning both
 * count on the accelerated time, so the base step must run first.
 */
#include "objects/generators/FallingStars.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <algorithm>

namespace {

constexpr int32_t kVersion = 1;
constexpr float kStarSpeedScale = 8.0f;
constexpr float kStarRateScale = 0.02f;
// The offset keeps a halo from being smaller than its core: a setting of 0 gives 1, and 25 gives
// 2.
constexpr float kHaloScale = 0.04f, kHaloOffset = 1.0f;
constexpr float kLifeScale = 0.01f, kTrailRateScale = 2.0f, kTrailSizeScale = 0.01f;
constexpr float kSpinPerSpeed = 0.002f;  // radians per second per pixel per second
constexpr float kFullTurn = 6.2831855f;
// Each number serves as both batch and image index in the two tables below, so renumbering a batch
// also changes the image it uses.
constexpr int32_t kStarCores = 0, kTrailCores = 1, kStarHalos = 2, kTrailHalos = 3, kBatches = 4;

const DS_TexParticleGenerator::BatchImage kCoreBatches[]{{kStarCores, kStarCores}, {kTrailCores, kTrailCores}};
const DS_TexParticleGenerator::BatchImage kHaloBatches[]{{kTrailHalos, kTrailHalos}, {kStarHalos, kStarHalos}};

int32_t QuadCount(const std::vector<ParticleRecord>& list)
{
    return static_cast<int32_t>(std::min<size_t>(list.size(), kMaxLiveElements));
}

}  // namespace

LUMEN_REGISTER_OBJECT(DS_FallingStars, L"DS_FallingStars");

DS_FallingStars::DS_FallingStars()
{
    starSpeed.SetScale(kStarSpeedScale, 0.0f);
    starRate.SetScale(kStarRateScale, 0.0f);
    haloFactor.SetScale(kHaloScale, kHaloOffset);
    life.SetScale(kLifeScale, 0.0f);
    trailRate.SetScale(kTrailRateScale, 0.0f);
    trailSize.SetScale(kTrailSizeScale, 0.0f);
}

void DS_FallingStars::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FallingStars");
    archive.WriteInt(kVersion);
    for (const auto* param : {&starSpeed.value, &starRate.value, &direction.value, &starSize.value, &haloFactor.value,
                              &holdTime.value, &fadeInTime.value, &fadeOutTime.value})
        archive.WriteUInt(*param);
    // The region is stored bare, followed directly by the textured part; ReadFields takes the same
    // path, and the two must change together.
    region.Write(archive);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_FallingStars::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, starSpeed);
    ReadParamDirect(archive, starRate);
    ReadParamDirect(archive, direction);
    ReadParamDirect(archive, starSize);
    ReadParamChanged(archive, haloFactor);
    for (TimeParam* time : {&holdTime, &fadeInTime, &fadeOutTime}) {
        ReadParamChanged(archive, *time);
        time->NotifyControls(nullptr);  // once more, changed or not
    }
    region.Read(archive);
    DS_TexParticleGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_FallingStars::Clone() const { return std::make_unique<DS_FallingStars>(*this); }

void DS_FallingStars::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    CreateMaskTarget();
    sources.clear();  // stars come only from spawning
    if (object) object->ResizeBatches(kBatches);
}

void DS_FallingStars::PresetClocks(double shownSeconds)
{
    // The base call comes first because it presets the time speed, whose accumulated time both
    // rates then take as their starting point.
    DS_ParticleRctRgnGenerator::PresetClocks(shownSeconds);
    trailRate.Preset(timeSpeed.AccumulatedTime());
    starRate.Preset(timeSpeed.AccumulatedTime());
}

void DS_FallingStars::Update(double objectTime, DS_ParticlesObj* object)
{
    DS_ParticleGenerator::Update(objectTime, object);
    const double t = timeSpeed.AccumulatedTime();
    // Trails come before spawning, so a star born in this update is not yet in the list when they
    // are emitted.
    EmitTrails(t);
    SpawnStars(t);
    if (object) WriteStarQuads(*object);
}

void DS_FallingStars::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    DrawTwoBatchMask(*context, *object, kCoreBatches, kHaloBatches);
}

bool DS_FallingStars::NeedsBackground() { return MaskRouteReady(); }

void DS_FallingStars::SpawnStars(double acceleratedTime)
{
    const int k = starRate.Count(acceleratedTime);
    // Stars that find no room are dropped, since k is not carried over to the next update.
    for (int i = 0; i < k && SourceRoom(); ++i) sources.push_back(MakeStar());
}

ParticleRecord DS_FallingStars::MakeStar()
{
    const D3DXVECTOR3 at = region.RandomPoint();
    ParticleRecord star = sourcePool.Take(at.x, at.y, at.z);
    // The two fades below change alpha by +1 and -1 rather than setting it, so it must start at 0
    // to end there.
    star.channels[ParticleRecord::kAlpha] = 0.0f;
    star.channels[ParticleRecord::kAngle] = static_cast<float>(SceneRandom::Next()) / 32767.0f * kFullTurn;
    // These values are read once at birth, so a changed setting affects only stars spawned later.
    // Times of 0.5, 2 and 1 seconds give a life of 3.5.
    const float fadeIn = fadeInTime.Result(), hold = holdTime.Result(), fadeOut = fadeOutTime.Result();
    const float speed = starSpeed.Result();
    const D3DXVECTOR4& axis = direction.XAxis();
    // A zero-length fade or life completes at the first step (PFade, PAgeConst).
    star.EmplaceProcess<PAgeConst>(fadeIn + hold + fadeOut);
    // The axis's y is negated: axis (0, 1, 0) at speed 80 gives a velocity of (0, -80, 0).
    star.EmplaceProcess<PKinetic>(speed * D3DXVECTOR3(axis.x, -axis.y, axis.z), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    star.EmplaceProcess<PFade>(ParticleRecord::kAlpha, 0.0f, fadeIn, 1.0f);
    const float sign = (SceneRandom::Next() & 1) != 0 ? -1.0f : 1.0f;
    // The spin grows with the speed: a setting of 10 is 80 pixels per second, hence 0.16 radians
    // per second, either way round.
    star.EmplaceProcess<PSpin>(speed * kSpinPerSpeed * sign);
    // Starts when the hold ends and finishes exactly with the life; with the times above, from 2.5
    // to 3.5 seconds.
    star.EmplaceProcess<PFade>(ParticleRecord::kAlpha, fadeIn + hold, fadeIn + hold + fadeOut, -1.0f);
    return star;
}

void DS_FallingStars::WriteStarQuads(DS_ParticlesObj& object)
{
    // The counts are taken once, after emission and spawning, so the reservations and the loops
    // below agree.
    const int32_t stars = QuadCount(sources), trailCount = QuadCount(trails);
    object.ReserveBatch(kStarCores, stars);
    object.ReserveBatch(kStarHalos, stars);
    object.ReserveBatch(kTrailCores, trailCount);
    object.ReserveBatch(kTrailHalos, trailCount);
    const float visibility = TimeLine().GetVisibility();
    const auto side = static_cast<float>(starSize.value);
    const float halo = haloFactor.Result(), trail = trailSize.Result();
    // Core and halo are written in one pass, so quad i in both batches belongs to the same star.
    object.WriteBatchPair(kStarCores, kStarHalos, [&] {
        for (int32_t i = 0; i < stars; ++i) {
            const ParticleRecord& star = sources[static_cast<size_t>(i)];
            object.WriteRotatedParticleQuad(colour1, star, i, side, side, visibility);
            object.WriteParticleQuad(colour2, star, kStarHalos, i, halo * side, visibility);
        }
    });
    object.WriteBatchPair(kTrailCores, kTrailHalos, [&] {
        for (int32_t i = 0; i < trailCount; ++i) {
            const ParticleRecord& particle = trails[static_cast<size_t>(i)];
            // With a star size of 40, a trail factor of 0.5 and a halo factor of 2, the core gets
            // 20 and the halo 40.
            object.WriteParticleQuad(colour1, particle, kTrailCores, i, trail * side, visibility);
            object.WriteParticleQuad(colour2, particle, kTrailHalos, i, halo * trail * side, visibility);
        }
    });
}
