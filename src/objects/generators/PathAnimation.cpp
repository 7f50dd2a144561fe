/*
 * Moves one textured sprite back and forth along a list of points and writes it as the single quad
 * of batch 0. CreateDeviceResources puts the sprite and the cursor on the first point. Each Update
 * then advances the two clocks, steps the image frames, moves the cursor by the travel step and
 * builds the quad from the new and previous positions; Render draws what was written. The cursor,
 * an index with a direction and a distance, carries the walk from one frame to the next.
 */
#include "objects/generators/PathAnimation.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/generators/TexturedSprites.h"
#include "params/ParamArchive.h"
#include "render/View2D.h"

#include <algorithm>
#include <cmath>

LUMEN_REGISTER_OBJECT(DS_PathAnimtion, L"DS_PathAnimtion");

namespace {

constexpr int32_t kPathVersion = 1, kAnimationVersion = 2;
constexpr float kTravelScale = 3.0f, kAnimationScale = 0.01f, kSizeScale = 0.01f;
constexpr unsigned int kAnimationSpeed = 100;

double Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // Widening before the subtraction keeps large coordinates from overflowing or losing digits in
    // float.
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// [path] --------------------------------------------------------------------------

void DS_PathGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_PathGenerator");
    archive.WriteInt(kPathVersion);
    // The order here is the stored format: ReadFields has to take the points before the textured
    // part, straight after the class header.
    WritePointHandleVector(archive, path);
    DS_TexParticleGenerator::WriteFields(archive);
}

void DS_PathGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadPointHandleVector(archive, path);
    DS_TexParticleGenerator::ReadFields(archive);
}

// [animation] ---------------------------------------------------------------------

DS_PathAnimtion::DS_PathAnimtion()
{
    travelSpeed.SetScale(kTravelScale, 0.0f);
    animationSpeed.SetScale(kAnimationScale, 0.0f);
    animationSpeed.SetValue(kAnimationSpeed, nullptr);
    size.SetScale(kSizeScale, 0.0f);
}

void DS_PathAnimtion::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_PathAnimtion");
    archive.WriteInt(kAnimationVersion);
    archive.WriteUInt(travelSpeed.value);
    archive.WriteUInt(size.value);
    for (const auto* param : {&orientation, &spriteVerticalFlip, &spriteHorizontalFlip}) WriteParam(archive, *param);
    archive.WriteUInt(animationSpeed.value);
    WriteFields(archive);
}

void DS_PathAnimtion::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // Reading starts at the first field, so the caller must already have consumed the class name
    // and the version it passes in. The nested path part reads its own header.
    ReadParamChanged(archive, travelSpeed);
    ReadParamChanged(archive, size);
    for (auto* param : {&orientation, &spriteVerticalFlip, &spriteHorizontalFlip}) ReadParamDirect(archive, *param);
    // The cast makes a negative version count as a large one, so -1 also reads the animation
    // speed.
    if (static_cast<uint32_t>(version) > 1) ReadParamChanged(archive, animationSpeed);
    DS_PathGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> DS_PathAnimtion::Clone() const
{
    return std::make_unique<DS_PathAnimtion>(*this);
}

void DS_PathAnimtion::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (context && object) DrawTexturedSprites(*this, *context, *object);
}

void DS_PathAnimtion::CreateDeviceResources(DS_ParticlesObj* object)
{
    if (!placementFlag) {
        const auto width = static_cast<float>(g_picturePlacement.pictureWidth);
        const auto height = static_cast<float>(g_picturePlacement.pictureHeight);
        // A picture of 900 x 600 gets the points (300, 300) and (600, 300).
        path.push_back(PointHandle::Make(width / 3.0f, height / 2.0f, 0.0f));
        path.push_back(PointHandle::Make(2.0f * width / 3.0f, height / 2.0f, 0.0f));
    }
    // This has to follow the appending above, so that the sprite starts on a default point when
    // the path had none of its own.
    currentPosition = path.empty() ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : PointAt(0);
    previousPosition = currentPosition;
    DS_TexParticleGenerator::CreateDeviceResources(object);
    sources.clear();
    object->ResizeBatches(1);
    // A cursor left from an earlier walk could point past the end of the path or run the wrong
    // way.
    cursor = Cursor{};
}

void DS_PathAnimtion::PresetClocks(double shownSeconds)
{
    DS_PathGenerator::PresetClocks(shownSeconds);
    travelSpeed.Preset(shownSeconds, shownSeconds);
    animationSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_PathAnimtion::Update(double objectTime, DS_ParticlesObj* object)
{
    // Both clocks must be updated before their steps are used: StepImageZero works from the
    // animation clock and WriteSprite from the travel clock.
    travelSpeed.Update(objectTime);
    animationSpeed.Update(objectTime);
    StepImageZero(*this, animationSpeed);
    // Reserving 0 quads for an empty path makes the count 0, so the quad of an earlier frame is no
    // longer drawn or reported as a screen region.
    object->ReserveBatch(0, path.empty() ? 0 : 1);
    if (path.empty() || !object->LockBatch(0)) return;
    WriteSprite(*object);
    object->UnlockBatch(0);
}

void DS_PathAnimtion::WriteSprite(DS_ParticlesObj& object)
{
    const D3DXVECTOR2 side = ScaledImageZeroSize(*this, size.Result());
    // The move comes before any quad is built, since the direction and both mirror tests compare
    // the position it sets with the one it saves.
    AdvanceOnPath(travelSpeed.Step());
    const D3DXVECTOR3& p = currentPosition;
    ParticleQuad quad;
    if (orientation.value == kAlongTravel) {
        // Standing still has no direction: the sprite keeps the one it had.
        const D3DXVECTOR3 n = NormalizeOr(D3DXVECTOR3(currentPosition - previousPosition), lastDirection);
        lastDirection = n;
        // The second axis is the first turned by a quarter: for travel along (0, 1, 0) the width
        // runs along (0, 1, 0) and the height along (1, 0, 0).
        BuildRotatedQuad(quad, p, n * side.x, D3DXVECTOR3(n.y, -n.x, 0.0f) * side.y, 1.0f);
    } else {
        BuildCentredQuad(quad, p.x, p.y, p.z, side.x, side.y);
    }
    bool flipU = spriteHorizontalFlip.value != 0, flipV = spriteVerticalFlip.value != 0;
    // Toggling combines the travel mirror with the sprite's own flip, so a sprite flipped by its
    // setting appears unflipped while moving left. Equal x counts as left here, whereas equal y
    // below does not count as down.
    if (orientation.value == kMirrorLeft && previousPosition.x >= currentPosition.x) flipU = !flipU;
    if (orientation.value == kMirrorDown && previousPosition.y < currentPosition.y) flipV = !flipV;
    FlipQuadUV(quad, flipU, flipV);
    SetSpriteColour(quad, colour1, 1.0f);
    object.WriteQuad(quad, 0, 0);
}

double DS_PathAnimtion::PathLength() const
{
    double length = 0.0;
    // With no point or one point the loop does not run and the length is 0.
    for (size_t i = 1; i < path.size(); ++i) length += Distance(PointAt(i - 1), PointAt(i));
    return length;
}

void DS_PathAnimtion::PassPoint()
{
    // With three points the index goes 0, 1, 2, 1, 0. Turning as soon as an end is reached keeps
    // NextIndex inside the path, which needs at least two points.
    cursor.index = NextIndex();
    if (!cursor.backwards && cursor.index + 1 == path.size()) cursor.backwards = true;
    else if (cursor.backwards && cursor.index == 0) cursor.backwards = false;
}

void DS_PathAnimtion::AdvanceOnPath(double step)
{
    previousPosition = currentPosition;
    if (path.empty()) return;
    // An index beyond a path that has become shorter starts again at the first point.
    if (path.size() == 1 || cursor.index >= path.size()) cursor = Cursor{};
    if (path.size() == 1) {
        currentPosition = PointAt(0);
        return;
    }
    const double roundTrip = 2.0 * PathLength();
    // The negated test also catches NaN. Stopping here keeps a zero or infinite length out of fmod
    // and the walk below.
    if (!(roundTrip > 0.0) || !std::isfinite(roundTrip)) {
        cursor.distance = 0.0;
        currentPosition = PointAt(cursor.index);
        return;
    }
    // A zero, negative or non-finite step adds nothing; the position is still worked out again
    // from the cursor, so it follows points that have moved.
    if (std::isfinite(step) && step > 0.0) cursor.distance += step;
    // A whole round trip ends where it began, going the same way.
    if (cursor.distance > roundTrip) cursor.distance = std::fmod(cursor.distance, roundTrip);
    // What is left lies within one round trip: at most every segment twice.
    for (size_t passes = 0; passes <= 2 * path.size(); ++passes) {
        const double length = Distance(PointAt(cursor.index), PointAt(NextIndex()));
        // A distance equal to the length stays on this segment, so the sprite is shown exactly on
        // the end point; the next forward step passes it.
        if (!(cursor.distance > length)) break;
        cursor.distance -= length;
        PassPoint();
    }
    // Take points at x = 0 and x = 100 and a distance of 130: the loop passes one point and leaves
    // 30, the cursor turns back at index 1, and t = 0.3 puts the sprite at x = 70.
    const D3DXVECTOR3 a = PointAt(cursor.index), b = PointAt(NextIndex());
    // A segment of length 0 is complete: the sprite stands on its start.
    const double t = std::clamp(SafeDiv(cursor.distance, Distance(a, b), 0.0), 0.0, 1.0);
    currentPosition = D3DXVECTOR3(static_cast<float>(a.x + (double{b.x} - a.x) * t),
                                  static_cast<float>(a.y + (double{b.y} - a.y) * t),
                                  static_cast<float>(a.z + (double{b.z} - a.z) * t));
}
