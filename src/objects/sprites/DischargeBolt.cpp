/*
 * Builds a jagged bolt as two random segment paths between two points and lays one sprite along
 * each segment, gliding from the current path toward the next. Device setup picks the strip image
 * and, once, the end points. A new sprite only records where in the scene's random sequence its
 * paths begin; they are made at the first read. In each frame PreUpdate has to run first, because
 * it resets the segment counter and brings in a new path when one is due. UpdateParticle then
 * hands out segments in call order, so the sprites must come in the same order every frame.
 */
#include "objects/sprites/DischargeBolt.h"

#include "document/ClassRegistry.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kWrittenVersion = 1;
constexpr int32_t kGlowEffectId = 97;
constexpr int32_t kStripId = 95;         // any style but 0
constexpr int32_t kStyleZeroStripId = 98;
constexpr const wchar_t* kCommonModule = L"common_res.dll";
constexpr unsigned int kDefaultSpriteSize = 50;
constexpr int kDefaultBlendMode = 1;
constexpr unsigned long kDefaultColour = 0xFFFFCC;
constexpr unsigned long kDefaultGlowColour = 0xFF9900;
constexpr unsigned int kDefaultJitter = 50;
constexpr float kJitterScale = 0.01f;
constexpr int kDefaultStyle = 1;
constexpr unsigned int kDefaultFlicker = 100;
constexpr float kFlickerScale = -0.001f;
constexpr float kFlickerOffset = 0.1f;
constexpr unsigned int kDefaultMorph = 50;
constexpr float kMorphScale = 0.1f;
constexpr double kRegenerationInterval = 0.1;
constexpr float kPlacementInset = 100.0f;
// Caps in u: only the first and last segments show the strip's ends.
constexpr float kInnerUStart = 0.195f;
constexpr float kInnerUEnd = 0.805f;

const D3DXVECTOR3 kZero{0.0f, 0.0f, 0.0f};

// t is not clamped: a value above 1 carries on past b in a straight line.
D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) { return a + t * (b - a); }

}  // namespace

LUMEN_REGISTER_OBJECT(DS_DischargeFXConstructor, L"DS_DischargeFXConstructor");

DS_DischargeFXConstructor::DS_DischargeFXConstructor() : style(kDefaultStyle)
{
    effectLink = DS_HLSLEffectFile(kGlowEffectId, kCommonModule);
    spriteSize.SetValue(kDefaultSpriteSize, nullptr);
    blendMode.SetValue(kDefaultBlendMode, nullptr);
    colour.SetValue(kDefaultColour, nullptr);
    glowColour.SetValue(kDefaultGlowColour, nullptr);
    jitter.SetScale(kJitterScale, 0.0f);
    jitter.SetValue(kDefaultJitter, nullptr);
    flicker.SetScale(kFlickerScale, kFlickerOffset);
    flicker.SetValue(kDefaultFlicker, nullptr);
    morph.SetScale(kMorphScale, 0.0f);
    morph.SetValue(kDefaultMorph, nullptr);
}

void DS_DischargeFXConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_DischargeFXConstructor");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, startPoint);
    WriteParam(archive, endPoint);
    WriteParam(archive, jitter);
    WriteParam(archive, style);
    WriteParam(archive, flicker);
    WriteParam(archive, morph);
    WritePart(archive);
}

void DS_DischargeFXConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, startPoint);
    ReadParamDirect(archive, endPoint);
    ReadParamChanged(archive, jitter);
    ReadParamDirect(archive, style);
    ReadParamChanged(archive, flicker);
    ReadParamChanged(archive, morph);
    DS_GlowEffectCtrl::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_DischargeFXConstructor::Clone() const
{
    return std::make_unique<DS_DischargeFXConstructor>(*this);
}

void DS_DischargeFXConstructor::CreateDeviceResources()
{
    // Set before the base call, which takes glow texture B from the first image's set; set
    // afterwards, the strip would lag behind the style until the next call.
    firstImage.SetKey({kCommonModule, style.value != 0 ? kStripId : kStyleZeroStripId});
    DS_GlowEffectCtrl::CreateDeviceResources();
    // The points are placed once; the flag then keeps them when device resources are made again.
    // With both fractions 1 and a 1920 x 1080 picture the end point is (1820, 980).
    if (placementFlag) return;
    startPoint.SetValue(D3DXVECTOR3(kPlacementInset, kPlacementInset, 0.0f), nullptr);
    cachedStart_ = startPoint.value;
    const float right = rightFraction * static_cast<float>(g_picturePlacement.pictureWidth);
    const float bottom = bottomFraction * static_cast<float>(g_picturePlacement.pictureHeight);
    endPoint.SetValue(D3DXVECTOR3(right - kPlacementInset, bottom - kPlacementInset, 0.0f), nullptr);
    placementFlag = true;
}

void DS_DischargeFXConstructor::Restart()
{
    // The clock starts over too; an old, larger value here would make the elapsed time negative
    // and hold back new paths until the clock caught up.
    lastRegeneration_ = 0.0;
    DS_GlowEffectCtrl::Restart();
}

uint32_t DS_DischargeFXConstructor::PathSegments() const { return std::min(spriteCount.value, kMaxBoltSegments); }

void DS_DischargeFXConstructor::InitParticle(SpriteState&)
{
    // Called once per sprite: the paths are sized only when their size changes (their
    // records are all rewritten when the pending paths are made).
    const uint32_t m = PathSegments();
    if (current_.size() != m) current_.assign(m, Segment{});
    if (next_.size() != m) next_.assign(m, Segment{});
    // The state is kept before the skip, so the paths can be made later from the very draws passed
    // over here. With m = 10 the sequence moves on by 36, as if both paths had been made at once.
    pendingState_ = SceneRandom::State();
    pathsPending_ = true;
    SceneRandom::Skip(m > 0 ? 4ull * (m - 1) : 0);
}

// Goes back to the kept state, makes the current path and then the next, and restores the running
// state, since InitParticle has already skipped these draws. The paths take the points and jitter
// as they stand now, not as they stood in InitParticle.
void DS_DischargeFXConstructor::MakePendingPaths()
{
    if (!pathsPending_) return;
    pathsPending_ = false;
    const uint32_t running = SceneRandom::State();
    SceneRandom::Seed(pendingState_);
    GeneratePath(current_);
    GeneratePath(next_);
    SceneRandom::Seed(running);
}

const DS_DischargeFXConstructor::Path& DS_DischargeFXConstructor::CurrentPath()
{
    MakePendingPaths();
    return current_;
}

const DS_DischargeFXConstructor::Path& DS_DischargeFXConstructor::NextPath()
{
    MakePendingPaths();
    return next_;
}

// Each segment aims afresh from where the last one ended, so earlier jitter is made good along the
// way. From (0, 0) to (100, 0) with two segments and b = 0.5, the first has length 50 along (100,
// 50) and ends near (44.7, 22.4); the second takes the whole remaining 59.6 and lands on the end
// point.
void DS_DischargeFXConstructor::GeneratePath(Path& path) const
{
    const size_t n = path.size();
    const D3DXVECTOR3 start = startPoint.value, end = endPoint.value, span = end - start;
    // Perpendicular to the whole span and shared by all segments, so it does not turn with the
    // jitter: a span of (300, 400, 0) gives (0.8, -0.6, 0).
    const D3DXVECTOR3 cross = NormalizeOr(D3DXVECTOR3(span.y, -span.x, 0.0f), kZero);
    const float spread = jitter.Result();
    D3DXVECTOR3 previous = start;
    for (size_t g = 0; g < n; ++g) {
        const D3DXVECTOR3 d = end - previous;
        // In double: the float square overflows for ends about 1.8e19 apart.
        const double squared = double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z;
        const auto length = static_cast<float>(std::sqrt(squared) / static_cast<double>(n - g));
        D3DXVECTOR3 direction = d;
        // The last segment draws nothing, which the skip count in InitParticle relies on. Drawing
        // a and b in separate statements fixes their order.
        if (g + 1 < n) {
            const float a = RandomRange(-spread, spread);
            const float b = RandomRange(-spread, spread);
            direction = D3DXVECTOR3(d.x + a * d.y, d.y + b * d.x, d.z + d.z);
        }
        Segment& segment = path[g];
        segment.direction = NormalizeOr(direction, kZero);
        segment.cross = cross;
        const D3DXVECTOR3 next = previous + segment.direction * length;
        segment.midpoint = (previous + next) * 0.5f;
        segment.length = length;
        previous = next;
    }
}

void DS_DischargeFXConstructor::PreUpdate()
{
    // Pending paths are made before the swap; made later, they would overwrite the new path.
    MakePendingPaths();
    cachedStart_ = startPoint.value;
    segmentCounter_ = 0;
    regenerated_ = Clock() - lastRegeneration_ > kRegenerationInterval;
    if (!regenerated_) return;
    // Taken from the clock rather than advanced by 0.1, so a long gap yields one new path, not a
    // burst of them.
    lastRegeneration_ = Clock();
    current_ = next_;
    GeneratePath(next_);
}

void DS_DischargeFXConstructor::UpdateParticle(SpriteState& sprite)
{
    MakePendingPaths();
    const uint32_t i = segmentCounter_;
    const uint32_t m = static_cast<uint32_t>(std::min(current_.size(), next_.size()));
    sprite.rightAxis = kZero;
    sprite.upAxis = kZero;
    sprite.halfWidth = 0.0f;
    sprite.halfHeight = 0.0f;
    if (i < m) {
        // At morph 50 the rate is 5, so t gets to about 0.5 before the next path takes over; at
        // 100 it gets to about 1, and higher values overshoot.
        const float t = static_cast<float>(Clock() - lastRegeneration_) * morph.Result();
        const Segment& from = current_[i];
        const Segment& to = next_[i];
        sprite.rightAxis = Lerp(from.direction, to.direction, t);
        sprite.upAxis = Lerp(from.cross, to.cross, t);
        sprite.halfWidth = (from.length + t * (to.length - from.length)) * 0.5f;
        sprite.halfHeight = static_cast<float>(spriteSize.value) * 0.5f;
        sprite.position = Lerp(from.midpoint, to.midpoint, t);
    }
    std::fill(std::begin(sprite.direction), std::end(sprite.direction), 0.0f);
    std::fill(std::begin(sprite.motion), std::end(sprite.motion), 0.0f);
    // At flicker 50 the interval is 0.05 s; at the default 100 it lies just below 0, so the test
    // passes even when object time has not moved.
    if (static_cast<double>(flicker.Result()) < LastTime() - sprite.timerA) {
        sprite.timerA = LastTime();
        const bool even = SceneRandom::Next() % 2 == 0;
        sprite.vPair[0] = even ? 0.5f : 0.0f;
        sprite.vPair[1] = even ? 1.0f : 0.5f;
        if (SceneRandom::Next() % 2 != 0) std::swap(sprite.vPair[0], sprite.vPair[1]);
    }
    // A single segment passes both tests and shows the strip from 0 to 1, with both caps.
    sprite.uPair[0] = i == 0 ? 0.0f : kInnerUStart;
    sprite.uPair[1] = i + 1 == m ? 1.0f : kInnerUEnd;
    ++segmentCounter_;
    sprite.UpdateColour(*this);
}
