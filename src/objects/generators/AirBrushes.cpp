/*
 * Keeps lists of placed points and draws them as textured quads: still, with animated image
 * frames, twinkling, glinting, or as a waving curtain. Points come from AddPoint or from the
 * archive, and CreateDeviceResources sizes the batches they are written to. Update advances the
 * clocks and rewrites quads where something changed; Render draws what was last written. The
 * derived classes store their own fields first and then the nested brush block, so each reader
 * must follow its writer's order exactly.
 */
#include "objects/generators/AirBrushes.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/Light2D.h"
#include "resources/DocResManager.h"

#include <cmath>
#include <limits>

namespace {

// These are the versions written today. The readers still branch on older ones: brush points
// gained channels after version 1 and paired channels after version 2, and the glint class gained
// two parameters after version 1.
constexpr int32_t kBrushVersion = 3, kCustomVersion = 1, kTwinkleVersion = 1, kBlingVersion = 2, kAuroraVersion = 1;
// Pair i holds channels i and i + 5, so five pairs cover channels 0 to 9.
constexpr uint32_t kStoredPairs = 5;
// Least stored bytes of a point: x, y, z and its pair count (v > 1); x, y, z before.
constexpr uint32_t kStoredPointBytes = 16, kOldStoredPointBytes = 12;
constexpr uint32_t kPairBytes = 8, kOldChannelBytes = 4;
constexpr float kFrameSpeedScale = 0.01f;
constexpr float kTwinkleScale = 0.01f, kTwinkleOffset = 1.0f;
constexpr float kGlintScale = 0.02f, kSpinScale = 0.02f, kMinimumSizeScale = 0.01f;
constexpr float kWaveSpeedScale = 0.03f, kRelativeAmplitudeScale = 0.01f, kSwayAmplitudeScale = 1.0f;
constexpr float kWaveLengthScale = 1.0f, kWaveLengthOffset = 1.0f;
constexpr int kPhaseSteps = 10;
constexpr float kPhaseStepShare = 0.1f;
// Both are channel indexes in the upper half, stored as the second value of a pair: channel 6 with
// pair 1, channel 9 with pair 4.
constexpr int kGlintFactor = 6, kGlintStartAngle = 9;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr double kTwoPiDouble = 6.283185307179586;

// The quad alpha of a batch written in `colour` with particle alpha `alpha`.
D3DCOLOR GlintColour(const ColorAlphaPair& colour, float alpha)
{
    // The particle's alpha is scaled by the colour's own: 0.5 with an alpha byte of 128 passes
    // about 0.251.
    return ParticleQuadColour(colour, alpha * static_cast<float>(colour.AlphaByte()) / 255.0f);
}

// The wave's sine at phase coordinate p: sin(p / length' + clock), the clock taken
// whole in double so that it keeps resolving through a night.
float WaveAt(const DS_Aurora::Wave& wave, float p)
{
    return static_cast<float>(std::sin(double{p / wave.length.Result()} + wave.speed.AccumulatedTime()));
}

}  // namespace

// The plain brush is not registered here; its name heads the block nested inside the records of
// these four classes.
LUMEN_REGISTER_OBJECT(DS_CustomAirBrush, L"DS_CustomAirBrush");
LUMEN_REGISTER_OBJECT(DS_TwinklingStars, L"DS_TwinklingStars");
LUMEN_REGISTER_OBJECT(DS_Bling, L"DS_Bling");
LUMEN_REGISTER_OBJECT(DS_Aurora, L"DS_Aurora");

// [brush] -----------------------------------------------------------------------

std::unique_ptr<DS_ParticleGenerator> DS_AirBrush::Clone() const { return std::make_unique<DS_AirBrush>(*this); }

void DS_AirBrush::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    DrawBlendMaskSprites(*context, CurrentFrameTexture(0), *object);
}

void DS_AirBrush::Update(double, DS_ParticlesObj*)
{
    // The points stand still, so their quads go stale only through a visibility change here;
    // AddPoint and CreateDeviceResources rebuild on their own.
    if (TimeLine().GetVisibility() != writtenVisibility_) RebuildQuads();
}

void DS_AirBrush::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    // The batch must exist before RebuildQuads locks it. `object` is used without a test, so
    // callers must pass a valid one.
    object->ResizeBatches(1);
    RebuildQuads();
}

void DS_AirBrush::HoldLists()
{
    DS_TexParticleGenerator::HoldLists();
    HoldList(pointShare_, budget, points);
}

// The plain brush has no use for the four weights. The new point is written at once, because
// Update would not rebuild for it.
void DS_AirBrush::AddPoint(const D3DXVECTOR3& position, float, float, float, float)
{
    if (!RoomForPoint()) return;
    points.emplace_back(position.x, position.y, position.z);
    RebuildQuads();
}

void DS_AirBrush::RebuildQuads()
{
    DS_ParticlesObj* object = ParticlesObject();
    // Without a particles object the points simply wait in the list until CreateDeviceResources
    // rebuilds the quads.
    if (!object) return;
    object->ReserveBatch(0, static_cast<int32_t>(std::min<size_t>(points.size(), kMaxLiveElements)));
    // A failed lock leaves writtenVisibility_ as it was, so if the visibility still differs from
    // it, the next Update tries again.
    if (!object->LockBatch(0)) return;
    const float visibility = TimeLine().GetVisibility();
    // `side` is the quad's first extent and `aspect * side` the second: side 40 with aspect 0.5
    // gives 40 by 20.
    const auto side = static_cast<float>(pointSize.value);
    for (size_t i = 0; i < points.size(); ++i)
        object->WriteRotatedParticleQuad(colour1, points[i], static_cast<int32_t>(i), side, aspect * side, visibility);
    object->UnlockBatch(0);
    writtenVisibility_ = visibility;
}

void DS_AirBrush::WritePoints(DS_IOF_Virtual& archive) const
{
    archive.WriteUInt(static_cast<uint32_t>(points.size()));
    for (const ParticleRecord& point : points) {
        WriteStoredValue(archive, point.position);
        // The pair count is stored with each point so that a reader can step over pairs it has no
        // room for. A point takes 12 bytes of position, 4 of count and 40 of channels, 56 in all.
        archive.WriteUInt(kStoredPairs);
        for (uint32_t i = 0; i < kStoredPairs; ++i) {
            // Channels are interleaved, 0, 5, 1, 6 and so on up to 4, 9, and not written in index
            // order.
            archive.WriteFloat(point.channels[i]);
            archive.WriteFloat(point.channels[i + kStoredPairs]);
        }
    }
}

void DS_AirBrush::ReadPoints(DS_IOF_Virtual& archive, uint32_t version)
{
    const int32_t count = archive.ReadCount(version > 1 ? kStoredPointBytes : kOldStoredPointBytes);
    // Running out of data ends the loop early and keeps the points read so far. Version 1 points
    // have a position only, so their channels keep the values the record was constructed with.
    for (int32_t k = 0; k < count && !archive.Exhausted(); ++k) {
        ParticleRecord point;
        for (float* coordinate : {&point.position.x, &point.position.y, &point.position.z}) archive.ReadFloat(*coordinate);
        point.previous = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (version > 1) {
            // A point has room for five stored pairs: values stored past the fifth are read
            // and dropped, so they cannot overwrite channels 5 to 9.
            const int32_t n = archive.ReadCount(version > 2 ? kPairBytes : kOldChannelBytes);
            for (int32_t i = 0; i < n && !archive.Exhausted(); ++i) {
                float skipped = 0.0f;
                const bool kept = i < static_cast<int32_t>(kStoredPairs);
                // Dropped values must still be consumed, or the next point would start at the
                // wrong byte. With seven pairs in version 3, the last two send four floats to
                // `skipped`.
                archive.ReadFloat(kept ? point.channels[i] : skipped);
                if (version > 2) archive.ReadFloat(kept ? point.channels[i + kStoredPairs] : skipped);
            }
            // Version 2 stored single channels 0 to 4, so it has no start angle; 0 leaves the
            // glint unturned.
            if (version <= 2) point.channels[kGlintStartAngle] = 0.0f;
        }
        // Points beyond the limit are read in full and then discarded, which keeps the archive in
        // place for the fields that follow.
        if (points.size() < kMaxLiveElements) points.push_back(std::move(point));
    }
}

void DS_AirBrush::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_AirBrush");
    archive.WriteInt(kBrushVersion);
    WriteParam(archive, pointSize);
    WritePoints(archive);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_AirBrush::ReadFields(DS_IOF_Virtual& archive)
{
    // As an unsigned number, a negative version compares as a very high one and is read in the
    // newest layout.
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    ReadParamDirect(archive, pointSize);
    ReadPoints(archive, version);
    DS_TexParticleGenerator::ReadFields(archive);
}

// [custom] ----------------------------------------------------------------------

DS_CustomAirBrush::DS_CustomAirBrush() { frameSpeed.SetScale(kFrameSpeedScale, 0.0f); }

std::unique_ptr<DS_ParticleGenerator> DS_CustomAirBrush::Clone() const
{
    return std::make_unique<DS_CustomAirBrush>(*this);
}

void DS_CustomAirBrush::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    DrawBlendMaskSprites(*context, brushSet.CurrentFrame(), *object);
}

void DS_CustomAirBrush::PresetClocks(double shownSeconds)
{
    DS_AirBrush::PresetClocks(shownSeconds);
    frameSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_CustomAirBrush::Update(double objectTime, DS_ParticlesObj* object)
{
    // The clock moves first, because the image set is stepped to its accumulated total. A new
    // frame changes the texture that Render picks and not the quads, so the base Update may still
    // skip the rewrite.
    frameSpeed.Update(objectTime);
    brushSet.StepForward(frameSpeed.AccumulatedTime());
    DS_AirBrush::Update(objectTime, object);
}

void DS_CustomAirBrush::CreateDeviceResources(DS_ParticlesObj* object)
{
    // The brush's own version of this method is bypassed: LoadBrushImage ends with the rebuild,
    // once the image's aspect is known.
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(1);
    LoadBrushImage();
}

void DS_CustomAirBrush::LoadBrushImage()
{
    // Without a manager the set is empty and the quads take that empty set's aspect.
    brushSet = g_docResManager ? g_docResManager->GetImageSet(brushImage) : ImageSet();
    aspect = brushSet.aspect;
    RebuildQuads();
}

void DS_CustomAirBrush::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_CustomAirBrush");
    archive.WriteInt(kCustomVersion);
    WriteImageLink(archive, brushImage);
    WriteParam(archive, frameSpeed);
    WriteFields(archive);
}

// The version is ignored because there is a single layout. The nested brush block carries its own
// version, which DS_AirBrush::ReadFields reads.
void DS_CustomAirBrush::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    brushImage.Read(archive);
    ReadParamChanged(archive, frameSpeed);
    DS_AirBrush::ReadFields(archive);
}

// [twinkle] ---------------------------------------------------------------------

DS_TwinklingStars::DS_TwinklingStars() { twinkleSpeed.SetScale(kTwinkleScale, kTwinkleOffset); }

std::unique_ptr<DS_ParticleGenerator> DS_TwinklingStars::Clone() const
{
    return std::make_unique<DS_TwinklingStars>(*this);
}

void DS_TwinklingStars::PresetClocks(double shownSeconds)
{
    DS_AirBrush::PresetClocks(shownSeconds);
    twinkleSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_TwinklingStars::Update(double objectTime, DS_ParticlesObj*)
{
    twinkleSpeed.Update(objectTime);
    // The step is taken after the clock's update, so the twinkle speed scales the time the points
    // see. Sizes change with it, hence the unconditional rebuild.
    const float dt = twinkleSpeed.Step();
    for (ParticleRecord& point : points) point.Step(dt);  // twinkles never end a point
    RebuildQuads();
}

void DS_TwinklingStars::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(1);
    // ReadPoints fills channels but no processes, so points from an archive get their twinkle
    // here.
    for (ParticleRecord& point : points) AddTwinkle(point);
}

void DS_TwinklingStars::AddPoint(const D3DXVECTOR3& position, float w1, float, float, float)
{
    if (!RoomForPoint()) return;
    ParticleRecord point(position.x, position.y, position.z);
    point.channels[ParticleRecord::kSize] = w1;
    // The random part spreads the stars' alpha over the upper half: a draw of 0.4 gives 0.7.
    point.channels[ParticleRecord::kAlpha] = 0.5f + 0.5f * static_cast<float>(RandomUnit());
    AddTwinkle(point);
    points.push_back(std::move(point));
}

void DS_TwinklingStars::AddTwinkle(ParticleRecord& point)
{
    // The process is handed the size the point has now, so the size channel must be filled before
    // this call, as AddPoint does.
    point.AddProcess(std::make_unique<PTwinkle>(ParticleRecord::kSize, point.channels[ParticleRecord::kSize]));
}

void DS_TwinklingStars::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_TwinklingStars");
    archive.WriteInt(kTwinkleVersion);
    WriteParam(archive, twinkleSpeed);
    WriteFields(archive);
}

void DS_TwinklingStars::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamChanged(archive, twinkleSpeed);
    DS_AirBrush::ReadFields(archive);
}

// [bling] -----------------------------------------------------------------------

DS_Bling::DS_Bling()
{
    glintSpeed.SetScale(kGlintScale, 0.0f);
    spinSpeed.SetScale(kSpinScale, 0.0f);
    minimumSize.SetScale(kMinimumSizeScale, 0.0f);
}

std::unique_ptr<DS_ParticleGenerator> DS_Bling::Clone() const { return std::make_unique<DS_Bling>(*this); }

void DS_Bling::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    // The mask is composed only if the sprite pass returns true.
    if (DrawJoinMaskSprites(*object, 1, *context)) ComposeMask(*context);
}

void DS_Bling::PresetClocks(double shownSeconds)
{
    DS_AirBrush::PresetClocks(shownSeconds);
    glintSpeed.Preset(shownSeconds, shownSeconds);
    spinSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_Bling::Update(double objectTime, DS_ParticlesObj* object)
{
    glintSpeed.Update(objectTime);
    spinSpeed.Update(objectTime);
    // Glint progress runs on the glint clock's step, while the spin has a clock of its own;
    // changing one speed leaves the other motion alone.
    const float dt = glintSpeed.Step();
    for (ParticleRecord& point : points) {
        if (point.Step(dt)) continue;
        // ArmGlint adds three processes each time, so the finished ones must go first or they
        // would pile up. The restart begins at the start of the rise; the random phase applies
        // only when a point is first armed.
        point.ClearProcesses();
        ArmGlint(point);  // glints never disappear: a finished one starts again
    }
    if (object) WriteGlints(*object);
}

void DS_Bling::WriteGlints(DS_ParticlesObj& object)
{
    const auto n = static_cast<int32_t>(std::min<size_t>(points.size(), kMaxLiveElements));
    object.ReserveBatch(0, n);
    object.ReserveBatch(1, n);
    object.WriteBatchPair(0, 1, [&] {
        // The spin clock runs all night: its whole turns are dropped in double.
        const double spin = std::fmod(spinSpeed.AccumulatedTime(), kTwoPiDouble);
        const float m = minimumSize.Result();
        const float visibility = TimeLine().GetVisibility();
        const auto side = static_cast<float>(pointSize.value);
        for (int32_t i = 0; i < n; ++i) {
            const ParticleRecord& point = points[static_cast<size_t>(i)];
            D3DXMATRIX turn;
            D3DXMatrixRotationZ(&turn, static_cast<float>(point.channels[kGlintStartAngle] + spin));
            D3DXVECTOR3 axisA(1.0f, 0.0f, 0.0f), axisB(0.0f, 1.0f, 0.0f);
            D3DXVec3TransformCoord(&axisA, &axisA, &turn);
            D3DXVec3TransformCoord(&axisB, &axisB, &turn);
            const float size = point.channels[ParticleRecord::kSize];
            // The minimum size lifts the low end and leaves the peak alone. With m = 0.2 and size
            // 0.5 the share is 0.8 * 0.5 + 0.2 = 0.6; side 40 and factor 1.5 make it 36.
            const float scale = ((1.0f - m) * size + m) * side * point.channels[kGlintFactor];
            const float alpha = point.channels[ParticleRecord::kAlpha] * visibility;
            ParticleQuad quad;
            // One quad serves both batches: the geometry is built once, then recoloured with
            // colour2 for batch 0 and colour1 for batch 1 at the same index.
            BuildRotatedQuad(quad, point.position, axisA, axisB, scale);
            SetQuadColour(quad, GlintColour(colour2, alpha));
            object.WriteQuad(quad, 0, i);
            SetQuadColour(quad, GlintColour(colour1, alpha));
            object.WriteQuad(quad, 1, i);
        }
    });
}

void DS_Bling::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(2);
    CreateMaskTarget();
    // Random phases keep the points from all glinting in step.
    for (ParticleRecord& point : points) ArmAtRandomPhase(point);
}

void DS_Bling::AddPoint(const D3DXVECTOR3& position, float w1, float, float w3, float)
{
    if (!RoomForPoint()) return;
    ParticleRecord point(position.x, position.y, position.z);
    point.channels[kGlintFactor] = w1;
    // The weight is a share of a full turn: 0.25 becomes about 1.57 radians. The second and fourth
    // weights are unused.
    point.channels[kGlintStartAngle] = w3 * kTwoPi;
    ArmAtRandomPhase(point);
    points.push_back(std::move(point));
}

// Arms one rise and fall, and returns its length. With grow 1 and shrink 3 the period is 4 and the
// peak lies at life 0.25: life gets rate 0.25, size gets slope 1 for life 0 to 0.25 and slope -1/3
// from there to 1.
float DS_Bling::ArmGlint(ParticleRecord& point) const
{
    const float grow = growTime.Result(), shrink = shrinkTime.Result();
    const float period = grow + shrink;
    // Fallbacks for zero-length times: a rise or fall that takes no time gets slope 0, and a glint
    // with no period gets an infinite life rate.
    constexpr double kNever = 0.0, kAtOnce = std::numeric_limits<double>::infinity();
    // A zero-length rise is complete: the glint starts at full size.
    const bool risen = !(grow > 0.0f);
    point.channels[ParticleRecord::kLife] = 0.0f;
    point.channels[ParticleRecord::kSize] = risen ? 1.0f : 0.0f;
    const auto peak = static_cast<float>(SafeDiv(grow, period, 0.0));
    point.AddProcess(std::make_unique<PLifeConst>(static_cast<float>(SafeDiv(1.0, period, kAtOnce))));
    point.AddProcess(std::make_unique<PSteady>(ParticleRecord::kSize, 0.0f, peak,
                                               static_cast<float>(SafeDiv(1.0, grow, kNever))));
    point.AddProcess(std::make_unique<PSteady>(ParticleRecord::kSize, peak, 1.0f,
                                               static_cast<float>(-SafeDiv(1.0, shrink, kNever))));
    return period;
}

void DS_Bling::ArmAtRandomPhase(ParticleRecord& point) const
{
    const float period = ArmGlint(point);
    const auto u = static_cast<float>(RandomUnit());
    // The ten steps add up to u * period: u = 0.6 and period 4 make ten steps of 0.24, or 2.4 in
    // all. Going in small steps carries the point through its rise and fall instead of jumping
    // there at once.
    for (int i = 0; i < kPhaseSteps; ++i) point.Step(kPhaseStepShare * u * period);
}

void DS_Bling::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_Bling");
    archive.WriteInt(kBlingVersion);
    // Raw parameter values, with the shrink time ahead of the grow time; ReadFields depends on
    // this order.
    for (const auto* param : {&glintSpeed.value, &shrinkTime.value, &growTime.value, &spinSpeed.value,
                              &minimumSize.value})
        archive.WriteUInt(*param);
    WriteFields(archive);
}

void DS_Bling::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamChanged(archive, glintSpeed);
    ReadParamChanged(archive, shrinkTime);
    ReadParamChanged(archive, growTime);
    // Both times tell their controls once more whether or not they changed.
    shrinkTime.NotifyControls(nullptr);
    growTime.NotifyControls(nullptr);
    // Version 1 records hold neither value, so both parameters keep what they had before the read.
    if (static_cast<uint32_t>(version) > 1) {
        ReadParamChanged(archive, spinSpeed);
        ReadParamChanged(archive, minimumSize);
    }
    DS_AirBrush::ReadFields(archive);
}

// [aurora] ----------------------------------------------------------------------

DS_Aurora::DS_Aurora()
{
    for (Wave* wave : {&height, &brightness, &sway}) {
        wave->speed.SetScale(kWaveSpeedScale, 0.0f);
        wave->amplitude.SetScale(kRelativeAmplitudeScale, 0.0f);
        wave->length.SetScale(kWaveLengthScale, kWaveLengthOffset);
    }
    // Must follow the loop, which gave the sway the relative scale too. The other two amplitudes
    // are shares around 1, but the sway's is a distance added to the position.
    sway.amplitude.SetScale(kSwayAmplitudeScale, 0.0f);
}

std::unique_ptr<DS_ParticleGenerator> DS_Aurora::Clone() const { return std::make_unique<DS_Aurora>(*this); }

void DS_Aurora::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    if (DrawJoinMaskSprites(*object, 0, *context)) ComposeMask(*context);
}

void DS_Aurora::PresetClocks(double shownSeconds)
{
    DS_AirBrush::PresetClocks(shownSeconds);
    for (Wave* wave : {&height, &brightness, &sway}) wave->speed.Preset(shownSeconds, shownSeconds);
}

void DS_Aurora::Update(double objectTime, DS_ParticlesObj*)
{
    for (Wave* wave : {&height, &brightness, &sway}) wave->speed.Update(objectTime);
    // The waves move with their clocks, so the curtain is rewritten on each update.
    // CreateDeviceResources writes no quads and leaves the first ones to this call.
    RebuildCurtain();
}

void DS_Aurora::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    object->ResizeBatches(1);
    CreateMaskTarget();
}

void DS_Aurora::AddPoint(const D3DXVECTOR3& position, float w1, float w2, float w3, float w4)
{
    if (!RoomForPoint()) return;
    ParticleRecord point(position.x, position.y, position.z);
    point.channels[ParticleRecord::kSize] = w1;
    point.channels[ParticleRecord::kAlpha] = w2;
    point.channels[ParticleRecord::kAngle] = w3;
    // The life channel holds the point's phase along the waves here, not an age. No process is
    // attached to these points, so it stays constant.
    point.channels[ParticleRecord::kLife] = w4;
    points.push_back(std::move(point));
}

void DS_Aurora::RebuildCurtain()
{
    DS_ParticlesObj* object = ParticlesObject();
    if (!object) return;
    object->ReserveBatch(0, static_cast<int32_t>(std::min<size_t>(points.size(), kMaxLiveElements)));
    if (!object->LockBatch(0)) return;
    D3DXMATRIX turn;
    // The direction is stored in degrees: 0 sways along x and 90 along y.
    D3DXMatrixRotationZ(&turn, static_cast<float>(swayDirection.value) * kPi / 180.0f);
    D3DXVECTOR3 direction(1.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&direction, &direction, &turn);
    const auto side = static_cast<float>(pointSize.value), curtain = static_cast<float>(curtainHeight.value);
    for (size_t i = 0; i < points.size(); ++i) {
        ParticleRecord& point = points[i];
        const float p = point.channels[ParticleRecord::kLife];
        // The waves swing around 1: an amplitude of 0.3 keeps f between 0.7 and 1.3, so a curtain
        // height of 200 ranges from 140 to 260.
        const float f = 1.0f + height.amplitude.Result() * WaveAt(height, p);
        const float g = 1.0f + brightness.amplitude.Result() * WaveAt(brightness, p);
        const float s = sway.amplitude.Result() * WaveAt(sway, p);
        const D3DXVECTOR3 rest = point.position;
        // The quad writer takes its position from the record, so the sway is applied there and
        // undone afterwards. Without the restore, offsets would add up from frame to frame and the
        // points would drift away.
        point.position += s * direction;
        object->WriteRotatedParticleQuad(colour1, point, static_cast<int32_t>(i), side, curtain * f, g);
        point.position = rest;
    }
    object->UnlockBatch(0);
}

void DS_Aurora::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_Aurora");
    archive.WriteInt(kAuroraVersion);
    WriteParam(archive, curtainHeight);
    // Height, brightness, then sway, each as speed, amplitude and length; ReadFields walks the
    // same nesting.
    for (const Wave* wave : {&height, &brightness, &sway}) {
        for (const auto* param : {&wave->speed.value, &wave->amplitude.value, &wave->length.value})
            archive.WriteUInt(*param);
    }
    WriteParam(archive, swayDirection);
    WriteFields(archive);
}

void DS_Aurora::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, curtainHeight);
    for (Wave* wave : {&height, &brightness, &sway}) {
        ReadParamChanged(archive, wave->speed);
        ReadParamChanged(archive, wave->amplitude);
        ReadParamChanged(archive, wave->length);
    }
    ReadParamDirect(archive, swayDirection);
    DS_AirBrush::ReadFields(archive);
}
