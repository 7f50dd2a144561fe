/*
 * Gives view objects their clock and their rectangle, and sprite objects their shared properties,
 * colour fading and storage. The rectangle exists twice, as fractions of the picture and as
 * integer pixel edges: edges are filled from the fractions, and listeners carry later edge changes
 * back. Geometry queries use the fractions, so they follow the current picture size. Reading runs
 * from the sprite part down through the view part to the base, with version tests that must match
 * the order of writing. Creating an object first converts legacy images, then hands a clone to a
 * new sprite array.
 */
#include "objects/sprites/SpriteController.h"

#include "common/NumericGuards.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/ScreenQuad.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <algorithm>
#include <cmath>

namespace {

// [view controller defaults]
constexpr unsigned int kDefaultSpeed = 50;
// At the default speed of 50 the factor is 50 x 0.02 = 1, so the clock runs in real time; speed
// 100 doubles it.
constexpr float kSpeedFactor = 0.02f;
constexpr float kMaxRawStep = 0.2f;
constexpr float kMaxCappedRawStep = 0.1f;
constexpr int32_t kViewVersion = 2;

// [sprite defaults]
constexpr unsigned int kDefaultSpriteCount = 1;
// With the offset below, transparency 0 gives alpha 255, 40 gives 153 and 100 gives 0.
constexpr float kTransparencyScale = -2.55f;
constexpr float kTransparencyOffset = 255.0f;
constexpr float kAnimationSpeedScale = 0.01f;
constexpr unsigned int kDefaultAnimationSpeed = 100;
constexpr uint32_t kSpriteVersion = 7;
// Smallest stored sizes of list elements (ReadCount): a resource record holds two
// strings and an id; a duration is one float.
constexpr uint32_t kMinStoredString = 4;
constexpr uint32_t kMinResourceRecord = 4 + kMinStoredString + 4 + kMinStoredString;
constexpr uint32_t kStoredFloat = 4;

float PictureWidth() { return static_cast<float>(g_picturePlacement.pictureWidth); }
float PictureHeight() { return static_cast<float>(g_picturePlacement.pictureHeight); }

// fraction x side as a pixel edge, saturated where formed.
float PixelEdge(float fraction, float side) { return SaturateToSpriteExtent(double{fraction * side}); }

// trunc(fraction x side) as an int32 edge, stored through the setter (listeners follow).
void SetEdgeFromFraction(MediaParamT<int>& edge, float fraction, float side)
{
    // The fraction of the edge is cut off: 0.5 of 1023 is 511.5 and is stored as 511. Values
    // beyond int32 saturate instead of overflowing in the cast.
    edge.SetValue(SaturatingCast<int32_t>(double{fraction * side}), nullptr);
}

// fraction := (float)edge / side, unless the side is 0 (a missing picture).
void FollowEdge(float& fraction, int edge, uint32_t side)
{
    // Without a picture the old fraction stays, which avoids a division by zero. Otherwise edge
    // 256 of 1024 gives 0.25.
    if (side == 0) return;
    fraction = static_cast<float>(edge) / static_cast<float>(side);
}

// Replaces the list with as many elements as can be read. The first failed read ends it, and an
// element after which the archive reports exhaustion is dropped too, so the list may be shorter
// than its stored count.
template <class T>
void ReadList(DS_IOF_Virtual& archive, uint32_t elementSize, std::vector<T>& list,
              bool (*readOne)(DS_IOF_Virtual&, T&))
{
    list.clear();
    const int32_t count = archive.ReadCount(elementSize);
    for (int32_t i = 0; i < count; ++i) {
        T element{};
        if (!readOne(archive, element) || archive.Exhausted()) break;
        list.push_back(std::move(element));
    }
}

// Gives the archive's member function the plain signature that ReadList takes as a pointer;
// ReadFloatValue does the same for floats.
bool ReadRecord(DS_IOF_Virtual& archive, ResourceRecord& record) { return archive.ReadResourceRecord(record); }
bool ReadFloatValue(DS_IOF_Virtual& archive, float& value) { return archive.ReadFloat(value); }

}  // namespace

// [view controller] ----------------------------------------------------------

DS_ViewObjCtrl::DS_ViewObjCtrl() : speed(kDefaultSpeed) { BindEdges(); }

// The clocks, the pixel rectangle and the bindings are deliberately absent from this list: a copy
// starts with fresh clocks, rebuilds its edges from the copied fractions and binds listeners that
// target itself. A new member that should survive cloning has to be added here, or it silently
// takes its default.
DS_ViewObjCtrl::DS_ViewObjCtrl(const DS_ViewObjCtrl& other)
    : DS_ABObj_Constructor(other),
      speed(other.speed),
      flag(other.flag),
      leftFraction(other.leftFraction),
      rightFraction(other.rightFraction),
      topFraction(other.topFraction),
      bottomFraction(other.bottomFraction)
{
    BindEdges();
}

DS_ViewObjCtrl::~DS_ViewObjCtrl() = default;

// Two limits apply to the elapsed time. At speed 50, a jump from 10.0 to 10.5 gives a raw step of
// 0.5, a capped raw step of 0.1 and a frame step of 0.2. The rest is dropped, not caught up later,
// since the last time becomes 10.5. The absolute value means that a time running backwards still
// moves the clock forward.
void DS_ViewObjCtrl::AdvanceTime(double t)
{
    // A NaN or infinity added to the clock would stay in it for good. The previous steps and last
    // time are left as they were.
    if (!IsFinite(t)) return;
    const float raw = static_cast<float>(std::fabs(t - lastTime_));
    // This step is not scaled by the object's speed, unlike the frame step.
    cappedRawStep_ = raw > kMaxCappedRawStep ? kMaxCappedRawStep : raw;
    const float step = raw > kMaxRawStep ? kMaxRawStep : raw;
    frameStep_ = static_cast<float>(speed.value) * kSpeedFactor * step;
    clock_ += frameStep_;
    lastTime_ = t;
}

void DS_ViewObjCtrl::Restart()
{
    // The base restarts first, then the view's own clocks return to zero, so the next AdvanceTime
    // measures from time 0.
    DS_ABObj_Constructor::Restart();
    frameStep_ = 0.0f;
    cappedRawStep_ = 0.0f;
    clock_ = 0.0;
    lastTime_ = 0.0;
}

void DS_ViewObjCtrl::PresetClocks(double shownSeconds)
{
    if (!IsFinite(shownSeconds)) return;
    // No step limit applies here: at speed 100, 3 shown seconds set the clock to 6 at once.
    // Storing the last time as well makes the next AdvanceTime count only from that moment.
    clock_ = static_cast<double>(static_cast<float>(speed.value) * kSpeedFactor) * shownSeconds;
    lastTime_ = shownSeconds;
}

void DS_ViewObjCtrl::GetScreenQuad(ScreenQuad& quad) const
{
    InitScreenQuad(quad);
    // Taken from the fractions, so these corners can lie between whole pixels, unlike the integer
    // rectangle.
    const float l = GetLeftPixel(), r = GetRightPixel(), t = GetTopPixel(), b = GetBottomPixel();
    const float corners[4][2] = {{l, b}, {l, t}, {r, b}, {r, t}};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = corners[i][0];
        quad.v[i].y = corners[i][1];
    }
}

float DS_ViewObjCtrl::GetLeftPixel() const { return PixelEdge(leftFraction, PictureWidth()); }
float DS_ViewObjCtrl::GetRightPixel() const { return PixelEdge(rightFraction, PictureWidth()); }
float DS_ViewObjCtrl::GetTopPixel() const { return PixelEdge(topFraction, PictureHeight()); }
float DS_ViewObjCtrl::GetBottomPixel() const { return PixelEdge(bottomFraction, PictureHeight()); }

D3DXVECTOR3 DS_ViewObjCtrl::RandomPoint() const
{
    // Separate statements fix the order of the draws, x before y; swapping them would change the
    // positions a given random sequence produces.
    const float x = LerpByDraw(GetLeftPixel(), GetRightPixel(), RandomUnit());
    const float y = LerpByDraw(GetTopPixel(), GetBottomPixel(), RandomUnit());
    return {x, y, 0.0f};
}

D3DXVECTOR3 DS_ViewObjCtrl::RandomInsetPoint(const SpriteState& sprite) const
{
    // The sprite's half size must be set before this call. A rectangle from 100 to 500 and a half
    // width of 30 give centres from 130 to 470, which keeps an unturned sprite inside. For a
    // sprite wider than the rectangle the two ends cross: 0 to 40 becomes 30 to 10.
    const float hw = sprite.halfWidth, hh = sprite.halfHeight;
    const float x = LerpByDraw(GetLeftPixel() + hw, GetRightPixel() - hw, RandomUnit());
    const float y = LerpByDraw(GetTopPixel() + hh, GetBottomPixel() - hh, RandomUnit());
    return {x, y, 0.0f};
}

void DS_ViewObjCtrl::UpdatePixelRect()
{
    SetEdgeFromFraction(rectangle.left, leftFraction, PictureWidth());
    SetEdgeFromFraction(rectangle.right, rightFraction, PictureWidth());
    SetEdgeFromFraction(rectangle.top, topFraction, PictureHeight());
    SetEdgeFromFraction(rectangle.bottom, bottomFraction, PictureHeight());
}

void DS_ViewObjCtrl::BindEdges()
{
    // The edges are filled before the listeners are bound, so the cut-off pixels do not flow back:
    // 0.5 of 1023 would otherwise return as 511/1023, slightly less than 0.5.
    UpdatePixelRect();
    bindings_.SetTarget(this, false);
    bindings_.Bind(rectangle.left, &DS_ViewObjCtrl::OnLeftEdgeChanged);
    bindings_.Bind(rectangle.right, &DS_ViewObjCtrl::OnRightEdgeChanged);
    bindings_.Bind(rectangle.top, &DS_ViewObjCtrl::OnTopEdgeChanged);
    bindings_.Bind(rectangle.bottom, &DS_ViewObjCtrl::OnBottomEdgeChanged);
}

// These four listeners keep the fractions in step with edges changed through the setter; width
// serves left and right, height serves top and bottom.
void DS_ViewObjCtrl::OnLeftEdgeChanged(int edge) { FollowEdge(leftFraction, edge, g_picturePlacement.pictureWidth); }
void DS_ViewObjCtrl::OnRightEdgeChanged(int edge) { FollowEdge(rightFraction, edge, g_picturePlacement.pictureWidth); }
void DS_ViewObjCtrl::OnTopEdgeChanged(int edge) { FollowEdge(topFraction, edge, g_picturePlacement.pictureHeight); }
void DS_ViewObjCtrl::OnBottomEdgeChanged(int edge)
{
    FollowEdge(bottomFraction, edge, g_picturePlacement.pictureHeight);
}

// A view object takes no hits unless a derived class overrides this, as the placed sprites do.
bool DS_ViewObjCtrl::HitTest(float, float) { return false; }

void DS_ViewObjCtrl::WriteFields(DS_IOF_Virtual& archive) const
{
    // The order of name, version, rectangle, fractions, flag, speed and base fields is the format
    // itself; ReadFields takes them in the same sequence.
    archive.WriteString(L"DS_ViewObjCtrl");
    archive.WriteInt(kViewVersion);
    rectangle.Write(archive);
    for (float fraction : {leftFraction, rightFraction, topFraction, bottomFraction}) archive.WriteFloat(fraction);
    archive.WriteBool(flag);
    WriteParam(archive, speed);
    DS_ABObj_Constructor::WriteFields(archive);
}

void DS_ViewObjCtrl::ReadFields(DS_IOF_Virtual& archive)
{
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    rectangle.Read(archive);
    // Read after the rectangle, so the exact stored fractions stand whatever the integer edges
    // would give.
    for (float* fraction : {&leftFraction, &rightFraction, &topFraction, &bottomFraction}) archive.ReadFloat(*fraction);
    archive.ReadBool(flag);
    // A version 1 view part holds no speed; old sprite parts carry it themselves, and
    // DS_BaseSpriteProp::ReadFields picks it up there.
    if (version > 1) ReadParamDirect(archive, speed);
    DS_ABObj_Constructor::ReadFields(archive);
}

// [sprite properties] --------------------------------------------------------

DS_BaseSpriteProp::DS_BaseSpriteProp() : spriteCount(kDefaultSpriteCount)
{
    transparency.SetScale(kTransparencyScale, kTransparencyOffset);
    // The scale is set before the value, so the default of 100 goes through the setter with its
    // factor in place: 100 x 0.01 = 1, normal speed.
    animationSpeed.SetScale(kAnimationSpeedScale, 0.0f);
    animationSpeed.SetValue(kDefaultAnimationSpeed, nullptr);
}

DS_BaseSpriteProp::DS_BaseSpriteProp(const DS_BaseSpriteProp& other)
    : DS_ViewObjCtrl(other),
      spriteCount(other.spriteCount),
      spriteSize(other.spriteSize),
      transparency(other.transparency),
      blendMode(other.blendMode),
      colour(other.colour),
      alphaPulseSpeed(other.alphaPulseSpeed),
      alphaMin(other.alphaMin),
      alphaMax(other.alphaMax),
      scaleMin(other.scaleMin),
      scaleMax(other.scaleMax),
      firstImage(other.firstImage),
      secondImage(other.secondImage),
      reservedCount(other.reservedCount),
      reservedValue(other.reservedValue),
      frameCount(other.frameCount),
      framesPerSecond(other.framesPerSecond),
      sheetFlag(other.sheetFlag),
      packageFlag(other.packageFlag),
      verticalMirror(other.verticalMirror),
      horizontalMirror(other.horizontalMirror),
      frameChangeRefill(other.frameChangeRefill),
      legacyDurations(other.legacyDurations),
      legacyFrames(other.legacyFrames),
      legacySecondImage(other.legacySecondImage),
      animationSpeed(other.animationSpeed)
{
}

void DS_BaseSpriteProp::InitParticle(SpriteState&) {}
void DS_BaseSpriteProp::UpdateParticle(SpriteState&) {}

// Steps through the sheet in order and wraps: with 4 frames, 3 is followed by 0.
unsigned int DS_BaseSpriteProp::NextFrame(unsigned int frame) { return SafeMod(frame + 1u, frameCount); }

unsigned int DS_BaseSpriteProp::GetActiveCount() { return spriteCount.value; }

D3DCOLOR DS_BaseSpriteProp::GetParticleColour(D3DCOLOR colourIn)
{
    // The sprite's own alpha byte (transparency x sprite alpha, UpdateColour) faded
    // with the object: a pulse, an edge fade or a drop's opacity shows in the vertex.
    const double visibility = TimeLine().GetVisibility();
    // Only the top byte changes. At visibility 0.25, colour 0x80FF0000 has alpha 128 x 0.25 = 32
    // and becomes 0x20FF0000.
    const uint8_t alpha = WrapToByte(visibility * static_cast<double>(colourIn >> 24));
    return (colourIn & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(alpha) << 24);
}

ObjectPreview DS_BaseSpriteProp::GetPreview()
{
    // The preview points at this object's own image link, so it must not outlive the object. The
    // last value is one frame's share of the sheet: 8 frames give 0.125.
    return {&firstImage, packageFlag, false, 1.0f / static_cast<float>(SheetFrames())};
}

void DS_BaseSpriteProp::PresetClocks(double shownSeconds)
{
    DS_ViewObjCtrl::PresetClocks(shownSeconds);
    // The animation time accumulates apart from the view clock, so it has to be moved to the same
    // moment; the flower's sway depends on it.
    animationSpeed.Preset(shownSeconds, shownSeconds);
}

void DS_BaseSpriteProp::ConvertLegacyImages()
{
    // An object that already has a first image keeps it. Returning early also leaves the legacy
    // lists untouched, so a later call can still convert them once the resource manager exists.
    if (!g_docResManager || !firstImage.GetPath().empty()) return;
    // An empty legacy list would replace a stored stamp with an empty link.
    if (!legacyFrames.empty()) firstImage = g_docResManager->LinkFromRecordList(legacyFrames, legacyDurations);
    if (!legacySecondImage.Name().empty()) secondImage = g_docResManager->LinkFromRecord(legacySecondImage);
    legacyDurations.clear();
    legacyFrames.clear();
}

// Both limits apply to the returned number only. The stored count stays as set and is saved
// unchanged.
uint32_t DS_BaseSpriteProp::LiveSpriteCount() const { return std::min(spriteCount.value, kMaxLiveElements); }
uint32_t DS_BaseSpriteProp::DrawnSpriteCount() const { return std::min(spriteCount.value, kMaxQuadsPerBuffer); }

void DS_BaseSpriteProp::WritePart(DS_IOF_Virtual& archive) const
{
    // Always writes the newest layout, so the order here has to equal the path that ReadFields
    // takes for version 7. A field added to one needs the same place in the other and a higher
    // version.
    archive.WriteString(L"DS_BaseSpriteProp");
    archive.WriteInt(static_cast<int32_t>(kSpriteVersion));
    DS_ViewObjCtrl::WriteFields(archive);
    WriteParam(archive, spriteCount);
    WriteParam(archive, spriteSize);
    WriteParam(archive, transparency);
    WriteParam(archive, blendMode);
    WriteParam(archive, colour);
    for (float v : {alphaPulseSpeed, alphaMin, alphaMax, scaleMin, scaleMax}) archive.WriteFloat(v);
    WriteImageLink(archive, firstImage);
    WriteImageLink(archive, secondImage);
    archive.WriteUInt(reservedCount);
    archive.WriteFloat(reservedValue);
    archive.WriteUInt(frameCount);
    archive.WriteFloat(framesPerSecond);
    archive.WriteBool(sheetFlag);
    archive.WriteInt(packageFlag);
    WriteParam(archive, verticalMirror);
    WriteParam(archive, horizontalMirror);
    WriteParam(archive, frameChangeRefill);
    WriteParam(archive, animationSpeed);
}

void DS_BaseSpriteProp::ReadFields(DS_IOF_Virtual& archive)
{
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    DS_ViewObjCtrl::ReadFields(archive);
    ReadParamDirect(archive, spriteCount);
    // Before version 3 the speed sits here, after the view part, and replaces whatever that part
    // has set.
    if (version < 3) ReadParamDirect(archive, speed);
    ReadParamDirect(archive, spriteSize);
    // Transparency and animation speed have a result scaled from the value, and these are the two
    // parameters read through ReadParamChanged instead of being stored directly.
    ReadParamChanged(archive, transparency);
    ReadParamDirect(archive, blendMode);
    ReadParamDirect(archive, colour);
    for (float* v : {&alphaPulseSpeed, &alphaMin, &alphaMax, &scaleMin, &scaleMax}) archive.ReadFloat(*v);
    // Version 1 has a list of frame records and one second record where later versions have two
    // image links. They are only collected here; ConvertLegacyImages turns them into links.
    if (version == 1) {
        ReadList(archive, kMinResourceRecord, legacyFrames, &ReadRecord);
        archive.ReadResourceRecord(legacySecondImage);
    } else {
        firstImage.Read(archive);
        secondImage.Read(archive);
    }
    archive.ReadUInt(reservedCount);
    archive.ReadFloat(reservedValue);
    archive.ReadUInt(frameCount);
    archive.ReadFloat(framesPerSecond);
    archive.ReadBool(sheetFlag);
    if (version == 1) {
        // The durations belong to the frame records above but come last in version 1. Nothing
        // follows them, hence the return; the remaining fields keep the values they had.
        ReadList(archive, kStoredFloat, legacyDurations, &ReadFloatValue);
        return;
    }
    // Each test admits fields added by a later version: version 5 brings the package flag and both
    // mirrors but no refill or animation speed. Skipped fields keep their earlier values, so
    // mirrors that an old static form has just read survive a sprite part of version 4 or below.
    if (version > 3) archive.ReadInt(packageFlag);
    if (version > 4) {
        ReadParamDirect(archive, verticalMirror);
        ReadParamDirect(archive, horizontalMirror);
    }
    if (version > 5) ReadParamDirect(archive, frameChangeRefill);
    if (version > 6) ReadParamChanged(archive, animationSpeed);
}

// [particle system] ----------------------------------------------------------

DS_ABObj* DS_ParticleSystemCtrl::CreateObject()
{
    // Conversion comes first so that the clone already holds the image links. Clone is virtual, so
    // the sprite array receives a copy of the derived class with its own placing and moving.
    ConvertLegacyImages();
    return new DS_SpriteArrayObj(Clone());
}
