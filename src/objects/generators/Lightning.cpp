/*
 * Grows a forked lightning bolt between two points and writes it as quads, a core batch and a glow
 * batch. Regenerate draws a plan of branches for BuildBranch, which roughens and tapers a line and
 * calls itself through AttachSubBranch, so the bolt is a tree of points that can each hold a
 * branch. Update rebuilds the tree after an invisible phase and refills the batches, with
 * GetBrightness supplying fades and flicker. The counting and writing walks must agree on the
 * tree, and the order of random draws shapes it.
 */
#include "objects/generators/Lightning.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/Light2D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kStringVersion = 1, kLightningVersion = 2;
constexpr float kJaggednessScale = 0.004f;
constexpr float kBranchLengthScale = 0.01f;
// In radians: a stored 100 gives 1.5708, a branch at right angles to the line.
constexpr float kBranchAngleScale = 0.015707964f;
constexpr float kTaperScale = -0.01f, kTaperOffset = 1.0f;
constexpr float kFlickerScale = 0.01f;
// Caps against hostile documents, far above what a real bolt uses.
constexpr int64_t kMaxBoltPasses = 16;
constexpr uint32_t kMaxPlansPerLevel = 32768;  // every rand() mod n then names a plan
// Corner cutting: each point moves to two thirds of the way from its old predecessor.
constexpr float kCornerCut = 0.67f;
constexpr float kStartPiece = 0.5f, kEndPiece = 0.7f;
constexpr int kVisible = 0, kFadingIn = 2, kFadingOut = 3;

const DS_TexParticleGenerator::BatchImage kCoreBatches[]{{0, 0}};
const DS_TexParticleGenerator::BatchImage kHaloBatches[]{{1, 0}};

D3DXVECTOR3 Perp(const D3DXVECTOR3& v) { return D3DXVECTOR3(v.y, -v.x, 0.0f); }

float Sign() { return (SceneRandom::Next() & 1) != 0 ? -1.0f : 1.0f; }

BoltPoint PointAt(const D3DXVECTOR3& position, float weight)
{
    BoltPoint point;
    point.position = position;
    point.weight = weight;
    return point;
}

// One midpoint-displacement pass: a displaced midpoint of weight h in every segment.
// Draws 2 per segment (magnitude, then sign).
void DisplaceMidpoints(std::vector<BoltPoint>& points, float jaggedness, float h)
{
    std::vector<BoltPoint> next;
    next.reserve(points.size() * 2 - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const D3DXVECTOR3 o = points[i].position, p = points[i + 1].position;
        next.push_back(std::move(points[i]));
        // Perp keeps the segment's length, so the offset is a fraction of it and later passes
        // displace their shorter pieces less. A jaggedness of 50 gives 0.2, up to 20 pixels on a
        // segment of 100. Magnitude and sign stay in separate statements to fix the order of the
        // two draws.
        const float m = RandomRange(0.0f, jaggedness);
        const float s = Sign();
        next.push_back(PointAt((o + p) * 0.5f + Perp(p - o) * m * s, h));
    }
    next.push_back(std::move(points.back()));
    points.swap(next);
}

// Turns n points into 2n - 2: the first stays, each later one moves back along its segment, and a
// new point follows each interior one about a third of the way into the next segment. The last
// point moves too, so a straight line from 0 to 100 ends at 67. The new points' weight of 1 is
// provisional; BuildBranch sets the final one.
void CutCorners(std::vector<BoltPoint>& points)
{
    std::vector<BoltPoint> cut;
    cut.reserve(points.size() * 2);
    D3DXVECTOR3 previous = points.front().position;
    cut.push_back(std::move(points.front()));
    for (size_t i = 1; i < points.size(); ++i) {
        const D3DXVECTOR3 old = points[i].position;
        points[i].position = previous + (old - previous) * kCornerCut;
        cut.push_back(std::move(points[i]));
        // The next cut starts from the position before the move; the moved point would shift the
        // corners after it.
        previous = old;
        if (i + 1 < points.size()) {
            const D3DXVECTOR3 r = points[i + 1].position;
            cut.push_back(PointAt(r + (previous - r) * kCornerCut, 1.0f));
        }
    }
    points.swap(cut);
}

int32_t SaturatedCount(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

// Must match the number of quads WriteBranch writes: one per segment, perBranch end pieces, and
// the same for sub-branches. A branch of 6 points carrying one of 4 needs (2 + 5) + (2 + 3) = 12
// cores and 5 + 3 = 8 glows.
int64_t CountQuads(const std::vector<BoltPoint>& branch, int64_t perBranch)
{
    if (branch.size() < 2) return 0;
    int64_t n = perBranch + static_cast<int64_t>(branch.size()) - 1;
    for (const BoltPoint& point : branch) n += CountQuads(point.branch, perBranch);
    return n;
}

}  // namespace

LUMEN_REGISTER_OBJECT(DS_LightningGN, L"DS_LightningGN");

// [string] ----------------------------------------------------------------------

void DS_StringGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StringGenerator");
    archive.WriteInt(kStringVersion);
    WriteParam(archive, start);
    WriteParam(archive, end);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_StringGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadParamDirect(archive, start);
    ReadParamDirect(archive, end);
    DS_TexParticleGenerator::ReadFields(archive);
}

// [lightning] -------------------------------------------------------------------

struct DS_LightningGN::WriteCursor {
    DS_ParticlesObj& object;
    float w0;  // texture 0's height / width
    // Next free index in each batch. The cursor goes through the recursion by reference, so
    // branches fill the batches without gaps; core runs ahead because end pieces go to batch 0
    // alone.
    int32_t core = 0, glow = 0;
};

DS_LightningGN::DS_LightningGN()
{
    jaggedness.SetScale(kJaggednessScale, 0.0f);
    branchLength.SetScale(kBranchLengthScale, 0.0f);
    branchAngle.SetScale(kBranchAngleScale, 0.0f);
    taper.SetScale(kTaperScale, kTaperOffset);
    flicker.SetScale(kFlickerScale, 0.0f);
}

void DS_LightningGN::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_LightningGN");
    archive.WriteInt(kLightningVersion);
    WriteParam(archive, coreWidth);
    WriteParam(archive, detail);
    WriteParam(archive, jaggedness);
    WriteParam(archive, seed);
    for (const auto* param : {&branchLength, &branchAngle, &taper}) WriteParam(archive, *param);
    for (const auto* param : {&branches, &subBranches, &twigs}) WriteParam(archive, *param);
    WriteParam(archive, flicker);
    WriteParam(archive, glowWidth);
    WriteParam(archive, newShapeEachTime);
    WriteFields(archive);
}

void DS_LightningGN::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamDirect(archive, coreWidth);
    ReadParamDirect(archive, detail);
    ReadParamChanged(archive, jaggedness);
    ReadParamDirect(archive, seed);
    for (auto* param : {&branchLength, &branchAngle, &taper}) ReadParamChanged(archive, *param);
    for (auto* param : {&branches, &subBranches, &twigs}) ReadParamDirect(archive, *param);
    uint32_t timing[7] = {};
    bool timingRead = false;
    // Versions below 2 hold seven timing values here, which must be consumed for flicker and the
    // rest to line up. The cast makes a negative version count as a new one.
    if (static_cast<uint32_t>(version) < 2) {
        timingRead = true;
        // ReadUInt stands left of the && so that it runs for each value even after a failure. One
        // failed read leaves the time line as the base part set it.
        for (uint32_t& t : timing) timingRead = archive.ReadUInt(t) && timingRead;
    }
    ReadParamChanged(archive, flicker);
    ReadParamDirect(archive, glowWidth);
    ReadParamDirect(archive, newShapeEachTime);
    DS_StringGenerator::ReadFields(archive);
    // After the base part, so that the stored time line cannot overwrite it.
    if (timingRead) {
        DS_TimeLineControl& timeLine = TimeLine();
        timeLine.SetCycleMilliseconds(timing[0], timing[2], timing[1], timing[3]);
        timeLine.invisibleRange.maximum.SetValue(timing[4] / 10, nullptr);
        timeLine.mode.SetValue(1, nullptr);
    }
}

std::unique_ptr<DS_ParticleGenerator> DS_LightningGN::Clone() const { return std::make_unique<DS_LightningGN>(*this); }

void DS_LightningGN::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    Regenerate();
    generated = true;  // the first visible update keeps this bolt
    CreateMaskTarget();
    if (object) object->ResizeBatches(2);
}

void DS_LightningGN::Update(double objectTime, DS_ParticlesObj* object)
{
    lastTime = objectTime;
    if (TimeLine().GetStateCode() == 1) {
        generated = false;
    } else if (!generated) {
        Regenerate();
        generated = true;
    }
    if (object) FillBatches(*object);
}

void DS_LightningGN::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context || !object) return;
    DrawTwoBatchMask(*context, *object, kCoreBatches, kHaloBatches);
}

bool DS_LightningGN::NeedsBackground() { return MaskRouteReady(); }

void DS_LightningGN::Restart()
{
    DS_StringGenerator::Restart();
    lastTime = 0.0;
}

void DS_LightningGN::Regenerate()
{
    // For a fixed shape the shared sequence restarts from the stored seed, so the bolt repeats as
    // long as the draws below keep their number and order. Adding or moving a draw changes the
    // bolts of existing documents.
    if (newShapeEachTime.value == 0) SceneRandom::Seed(seed.value);
    bolt.clear();
    treePoints_ = 0;
    treeShare_.Release();
    treeRoom_ = treeShare_.Room(budget, kMaxLiveElements);
    std::vector<BranchPlan> plans;
    if (branches.value > 0) {
        std::vector<BranchPlan> subPlans;
        if (subBranches.value > 0) {
            subPlans.resize(std::min(subBranches.value, kMaxPlansPerLevel));
            const uint32_t turns = std::min(twigs.value, kMaxPlansPerLevel);
            // Twigs are dealt to the sub-branches first, because those plans are then copied into
            // the branches. With 3 branches, 2 sub-branches and 5 twigs that is 5 draws mod 2,
            // then 2 draws mod 3. Without sub-branches there are no twigs, and without branches
            // neither.
            for (uint32_t i = 0; i < turns; ++i)
                subPlans[static_cast<uint32_t>(SceneRandom::Next()) % subPlans.size()].subPlans.emplace_back();
        }
        plans.resize(std::min(branches.value, kMaxPlansPerLevel));
        for (const BranchPlan& sub : subPlans)
            plans[static_cast<uint32_t>(SceneRandom::Next()) % plans.size()].subPlans.push_back(sub);
    }
    BuildBranch(start.value, end.value, bolt, static_cast<int32_t>(detail.value), 1.0f, plans, 1.0f);
    treeShare_.HoldUpTo(budget, treePoints_);
}

void DS_LightningGN::BuildBranch(const D3DXVECTOR3& s, const D3DXVECTOR3& e, std::vector<BoltPoint>& branch,
                                 int64_t passes, float weight, std::vector<BranchPlan>& plans, float fade)
{
    branch.clear();
    branch.push_back(PointAt(s, weight));
    branch.push_back(PointAt(e, weight));
    // Each pass turns n points into 2n - 1, so 4 passes make 17 points and the corner cutting 32.
    // Each level down has one pass less, and at 0 or below the line stays straight. At least 2
    // points remain, which the divisions by n - 1 below need.
    for (int64_t pass = 0; pass < std::min(passes, kMaxBoltPasses); ++pass)
        DisplaceMidpoints(branch, jaggedness.Result(), weight);
    CutCorners(branch);
    const auto n = static_cast<uint32_t>(branch.size());
    treePoints_ += n;
    for (BranchPlan& plan : plans) plan.attachment = static_cast<int32_t>(static_cast<uint32_t>(SceneRandom::Next()) % n);
    std::vector<int32_t> planAt(n, -1);  // the first plan attached at each point
    // Filled from the back, so the lowest plan index wins a point: plans 0 and 2 both at point 7
    // leave 0 there, and 2 is not built. Nor is a plan at point 0, as the loop below stops at 1.
    for (size_t i = plans.size(); i-- > 0;) planAt[static_cast<size_t>(plans[i].attachment)] = static_cast<int32_t>(i);

    const float t = taper.Result();
    float a = weight * t;
    branch.front().fade = fade;
    // Walks from tip to root. For weight 1, t 0.7 and n 32 the tip gets 0.7 and each step adds 0.3
    // / 32, reaching 0.98 at point 1, while fade climbs from 0 to 30/31. Both are set before the
    // sub-branch is attached, because it starts from them.
    for (uint32_t k = n - 1; k >= 1; --k) {
        BoltPoint& point = branch[k];
        point.weight = a;
        point.fade = fade * static_cast<float>(n - 1 - k) / static_cast<float>(n - 1);
        if (planAt[k] >= 0 && treePoints_ < treeRoom_)
            AttachSubBranch(point, s, e, passes - 1, plans[static_cast<size_t>(planAt[k])]);
        a = std::min(a + weight * (1.0f - t) / static_cast<float>(n), 1.0f);
    }
}

void DS_LightningGN::AttachSubBranch(BoltPoint& point, const D3DXVECTOR3& s, const D3DXVECTOR3& e, int64_t passes,
                                     BranchPlan& plan)
{
    const D3DXVECTOR3 d = e - point.position;
    const float length = D3DXVec3Length(&d);
    const float sign = Sign();
    const D3DXVECTOR3 u = Perp(NormalizeOr(s - e, D3DXVECTOR3(0.0f, 0.0f, 0.0f))) * sign;
    const float angle = branchAngle.Result();
    // Swings d, the way left to the parent's end, to one side. With the parent along x, d = (100,
    // 0) and 45 degrees, v is (70.7, 70.7) or (70.7, -70.7). If the parent's ends coincide, u is
    // zero and only the first term remains.
    const D3DXVECTOR3 v = d * std::cos(angle) + u * length * std::sin(angle);
    const float r = static_cast<float>(SceneRandom::Next()) / 32767.0f * 0.5f + 0.5f;
    const D3DXVECTOR3 from = point.position;
    BuildBranch(from, from + v * branchLength.Result() * r, point.branch, passes, point.weight, plan.subPlans,
                point.fade);
}

int32_t DS_LightningGN::CoreQuads(const std::vector<BoltPoint>& branch) { return SaturatedCount(CountQuads(branch, 2)); }

int32_t DS_LightningGN::GlowQuads(const std::vector<BoltPoint>& branch) { return SaturatedCount(CountQuads(branch, 0)); }

float DS_LightningGN::GetBrightness(float x) const
{
    const DS_TimeLineControl& timeLine = TimeLine();
    const float v = timeLine.GetVisibility();
    switch (timeLine.GetStateCode()) {
    case kFadingOut: return v * v;
    case kVisible: {
        const double noise = FractalNoise1D(lastTime * 1000.0, 75.0, 0.5, 4);
        // With a flicker of 0.4, noise of -1 leaves 1, 0 leaves 0.8 and 1 leaves 0.6. x plays no
        // part, so the whole bolt flickers together.
        return 1.0f - static_cast<float>(noise + 1.0) * flicker.Result() * 0.5f;
    }
    // x is the point's fade, 1 at the bolt's root and 0 at a tip, so light runs outwards as v
    // grows. At v = 0.5 a point with x = 0.6 is full, 0.4 gives (0.5 - 0.266) x 3 = 0.70 and 0.2
    // gives 0.10.
    case kFadingIn: return v > 1.0f - x ? 1.0f : (v + (x - 0.666f)) * 3.0f;
    default: return v;
    }
}

void DS_LightningGN::FillBatches(DS_ParticlesObj& object)
{
    object.ReserveBatch(0, CoreQuads(bolt));
    object.ReserveBatch(1, GlowQuads(bolt));
    object.WriteBatchPair(0, 1, [&] {
        const ImageSet* set = ImageSetAt(0);
        WriteCursor cursor{object, set && !set->frames.empty() ? set->aspect : 1.0f};
        WriteBranch(bolt, 0.0f, cursor);
    });
}

void DS_LightningGN::WriteBranch(const std::vector<BoltPoint>& branch, float u0, WriteCursor& cursor)
{
    if (branch.size() < 2) return;
    WritePiece(branch.front(), branch[1], kStartPiece, 1.0f, u0, cursor);
    const float core = static_cast<float>(coreWidth.value), glow = static_cast<float>(glowWidth.value);
    const float alpha1 = static_cast<float>(colour1.AlphaByte()) / 255.0f;
    const float alpha2 = static_cast<float>(colour2.AlphaByte()) / 255.0f;
    float u = u0;
    ParticleQuad previousCore{}, previousGlow{};
    for (size_t i = 0; i + 1 < branch.size(); ++i) {
        const BoltPoint &a = branch[i], &b = branch[i + 1];
        if (!b.branch.empty()) WriteBranch(b.branch, 0.0f, cursor);
        const D3DXVECTOR3 d = b.position - a.position;
        const float length = D3DXVec3Length(&d);
        ParticleQuad coreQuad, glowQuad;
        BuildSegmentQuad(coreQuad, a.position, d, length, core * a.weight, core * b.weight);
        BuildSegmentQuad(glowQuad, a.position, d, length, glow * a.weight, glow * b.weight);
        // A segment 20 long at weight 0.5 and core width 10 advances the texture by one w0. u
        // carries over, so the image runs on from segment to segment; a core width of 0 gives no
        // advance.
        const float j = static_cast<float>(SafeDiv(length * b.weight, core, 0.0)) * cursor.w0;
        SetQuadUV(coreQuad, u, u + j, 1.0f, 0.0f);
        SetQuadUV(glowQuad, u, u + j, 1.0f, 0.0f);
        u += j;
        const float brightness = GetBrightness(a.fade);
        SetQuadColour(coreQuad, ParticleQuadColour(colour1, brightness * alpha1));
        SetQuadColour(glowQuad, ParticleQuadColour(colour2, brightness * alpha2));
        // The previous quads are held back one turn so that the join can still adjust them before
        // they are written. They are local, so a sub-branch written in between leaves them alone.
        if (i > 0) {
            JoinSegmentQuads(coreQuad, previousCore);
            JoinSegmentQuads(glowQuad, previousGlow);
            cursor.object.WriteQuad(previousCore, 0, cursor.core++);
            cursor.object.WriteQuad(previousGlow, 1, cursor.glow++);
        }
        previousCore = coreQuad;
        previousGlow = glowQuad;
    }
    cursor.object.WriteQuad(previousCore, 0, cursor.core++);
    cursor.object.WriteQuad(previousGlow, 1, cursor.glow++);
    WritePiece(branch.back(), branch[branch.size() - 2], kEndPiece, kEndPiece, u, cursor);
}

void DS_LightningGN::WritePiece(const BoltPoint& at, const BoltPoint& before, float lengthFactor, float endFactor,
                                float u0, WriteCursor& cursor)
{
    // At core width 20 and weight 0.7, k is 14: an end piece is 9.8 long and narrows from 14 to
    // 9.8, while a start piece is 7 long and keeps its width.
    const float k = at.weight * static_cast<float>(coreWidth.value);
    const float length = lengthFactor * k;
    const D3DXVECTOR3 outwards = NormalizeOr(at.position - before.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) * length;
    ParticleQuad quad;
    BuildSegmentQuad(quad, at.position, outwards, length, k, endFactor * k);
    SetQuadUV(quad, u0, u0 + lengthFactor * cursor.w0, 1.0f, 0.0f);
    const float alpha = GetBrightness(at.fade) * static_cast<float>(colour1.AlphaByte()) / 255.0f;
    SetQuadColour(quad, ParticleQuadColour(colour1, 0.0f));
    quad.v[0].colour = quad.v[1].colour = ParticleQuadColour(colour1, alpha);
    cursor.object.WriteQuad(quad, 0, cursor.core++);
}
