/*
 * Lets many copies of one mesh drift across the picture like falling leaves. The run-time object
 * loads the shared geometry, then creates one frame with its own animator per item. Update
 * publishes the object's time in a global before it walks the frames, because the animators take
 * their time from there. Each animator first drifts and wraps its position, then adds tumbling and
 * swinging on top. The settings live in the constructor object, of which the run-time object holds
 * its own copy.
 */
#include "objects/three_d/MeshArray.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/three_d/MeshObject.h"
#include "params/ParamArchive.h"
#include "params/ProcessWideState.h"
#include "params/SceneRandom.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// [defaults]
constexpr int32_t kWrittenVersion = 1;
constexpr float kMaxStep = 0.2f;
constexpr float kSwayShare = 0.02f;    // of the sway setting, sideways per unit of drift
constexpr float kDriftScale = 50.0f;   // pixels per second per unit of speed x pace
constexpr double kSwayClock = 0.1;     // sway-change clock per second per unit of speed
constexpr double kSwayPeriod = 100.0;  // over the sway change rate
constexpr float kTurnScale = 0.4f;
constexpr float kArmLength = 50.0f;

const ProcessWideStateReset g_arrayTimeReset([] { g_arrayAnimTime = 0.0; });

float PictureWidth() { return static_cast<float>(g_picturePlacement.pictureWidth); }
float PictureHeight() { return static_cast<float>(g_picturePlacement.pictureHeight); }

// -1 when the draw is odd, else +1. Draws 1.
float RandomSign() { return SceneRandom::Next() % 2 != 0 ? -1.0f : 1.0f; }

// Wrapping keeps the angle small; a float that grew without limit would lose the fine steps.
float WrappedAngle(float angle, float turn) { return static_cast<float>(WrapDegrees(double{angle} + turn)); }

}  // namespace

// Shared by all arrays in the process, so it holds the right time only between an array's own
// write in Update and the end of that walk.
double g_arrayAnimTime = 0.0;

LUMEN_REGISTER_OBJECT(DS_3D_in_2D_array_Constructor, L"DS_3D_in_2D_array_Constructor");

// [drift settings] -----------------------------------------------------------
void DriftDirection::SetAngle(uint32_t degrees)
{
    // The stored angle and both vectors must agree, so changes go through here. y is negated
    // because picture y runs down: 0 drifts right, 90 up and 270 down.
    angle = degrees;
    const D3DXVECTOR4 right(1.0f, 0.0f, 0.0f, 0.0f);
    const D3DXMATRIX along = RotationZDegrees(static_cast<float>(degrees));
    const D3DXMATRIX across = RotationZDegrees(static_cast<float>(degrees) + 90.0f);
    D3DXVec4Transform(&direction, &right, &along);
    D3DXVec4Transform(&perpendicular, &right, &across);
    direction.y = -direction.y;
    perpendicular.y = -perpendicular.y;
}

// [animators] ----------------------------------------------------------------
DS_SreamAnim::DS_SreamAnim(const DriftSettings& settings) : settings_(settings)
{
    // The draws run in the order x, y, sway, pace; reordering them changes the scene a given
    // random sequence produces. Sway lies in -1 to 1, pace in 0.07 to 0.13.
    const float x = LerpByDraw(0.0f, PictureWidth(), RandomUnit());
    const float y = LerpByDraw(0.0f, PictureHeight(), RandomUnit());
    position = TranslationMatrix(x, y, 0.0f);
    swayFactor = static_cast<float>(RandomUnit() * 2.0 - 1.0);
    pace = static_cast<float>(RandomUnit() * 0.06 + 0.07);
}

void DS_SreamAnim::Animate(DS_Frame&)
{
    const double t = g_arrayAnimTime;
    // The absolute value keeps the step positive when the clock jumps back, and the cap of 0.2
    // stops a long pause from throwing items across the picture.
    step = static_cast<float>(std::min<double>(std::fabs(t - lastTime), kMaxStep));
    lastTime = t;
    const float k = static_cast<float>(settings_.sway.value) * kSwayShare * swayFactor;
    // Speed 10, pace 0.1 and a step of 0.02 give 10 x 0.1 x 0.02 x 50 = 1 pixel of drift.
    const float scale = static_cast<float>(settings_.speed.value) * pace * step * kDriftScale;
    const D3DXVECTOR4& along = settings_.direction.direction;
    const D3DXVECTOR4& across = settings_.direction.perpendicular;
    Drift((along.x + k * across.x) * scale, (along.y + k * across.y) * scale);
    MaybeChangeSway(t);
}

void DS_SreamAnim::Drift(float dx, float dy)
{
    const float w = PictureWidth(), h = PictureHeight();
    const float half = static_cast<float>(settings_.itemSize.value) * 0.5f;
    float& x = position._41;
    float& y = position._42;
    // An item wraps only when it is wholly outside and still moving outwards. With size 40 and
    // height 600 it leaves past 620 and returns at -20, at a random x. The strict comparisons keep
    // an item placed exactly on the far edge from wrapping again, and the frame that wraps applies
    // no drift.
    if (dy > 0.0f && y > h + half) {
        x = RandomRange(0.0f, w);
        y = -half;
    } else if (dy < 0.0f && y < -half) {
        x = RandomRange(0.0f, w);
        y = h + half;
    } else if (dx > 0.0f && x > w + half) {
        x = -half;
        y = RandomRange(0.0f, h);
    } else if (dx < 0.0f && x < -half) {
        x = w + half;
        y = RandomRange(0.0f, h);
    } else {
        x += dx;
        y += dy;
    }
}

// A rate of 0 means never.
void DS_SreamAnim::MaybeChangeSway(double t)
{
    // With rate 50 the wait is 2; at speed 20 the scaled clock gains 2 per second, so a change
    // falls due after one second. A rate of 0 yields infinity, which the test below never exceeds.
    const double due = SafeDiv(kSwayPeriod, settings_.swayChangeRate.value, std::numeric_limits<double>::infinity());
    if ((t - lastSwayChange) * settings_.speed.value * kSwayClock <= due) return;
    lastSwayChange = t;
    // Half of the due changes keep the old factor, but the wait starts again either way.
    if (SceneRandom::Next() % 2 != 0) swayFactor = RandomRange(-1.0f, 1.0f);
}

DS_LeafFallAnim::DS_LeafFallAnim(const DriftSettings& settings) : DS_SreamAnim(settings)
{
    // The three tumbling rates have a size of 7 to 10 and a random sign, so every leaf turns about
    // all its axes.
    for (int i = 0; i < 3; ++i) {
        const float sign = RandomSign();
        const float v = (static_cast<float>(RandomUnit()) * 3.0f + 7.0f) * sign;
        rotations[i] = {v, v};
    }
    for (int i = 3; i < 5; ++i) {
        // A zero here switches that swing off for good, for about half of the leaves on each axis.
        // The later draws are still made, so each leaf uses the same number.
        const float b = static_cast<float>(SceneRandom::Next() % 2);
        const float sign = RandomSign();
        const float v = (static_cast<float>(RandomUnit()) * 4.0f + 3.0f) * b * sign;
        rotations[i] = {v, v};
    }
}

void DS_LeafFallAnim::Animate(DS_Frame& frame)
{
    // The base call must come first: it sets the step and position used below.
    DS_SreamAnim::Animate(frame);
    // Size 100 with a bound of 25 gives a scale of 2. A zero bound gives scale 0, which shrinks
    // the item to a point instead of dividing by zero.
    const auto s = static_cast<float>(SafeDiv(settings_.itemSize.value * 0.5, frame.bounds[0], 0.0));
    const float tumble = step * static_cast<float>(settings_.spin.value) * kTurnScale;
    const float swing = step * static_cast<float>(settings_.sway.value) * kTurnScale;
    for (int i = 0; i < 5; ++i)
        rotations[i].angle = WrappedAngle(rotations[i].angle, rotations[i].rate * (i < 3 ? tumble : swing));
    // Read from left to right: the leaf is scaled and tumbled about its own centre, pushed out 50
    // along z, swung on that arm, and finally moved to its drift position. Moving the arm earlier
    // would turn the tumbling into orbiting.
    const D3DXMATRIX m = ScalingMatrix(s, s, s) * RotationXDegrees(rotations[0].angle) *
                         RotationZDegrees(rotations[2].angle) * RotationYDegrees(rotations[1].angle) *
                         TranslationMatrix(0.0f, 0.0f, kArmLength) * RotationYDegrees(rotations[3].angle) *
                         RotationXDegrees(rotations[4].angle) * position;
    frame.world = frame.local * m;
}

// [constructor] --------------------------------------------------------------
DS_3D_in_2D_array_Constructor::DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor& other)
    : DS_ABObj_Constructor(other),
      meshRecord(other.meshRecord),
      textureRecord(other.textureRecord),
      itemCount(other.itemCount),
      drift(other.drift)
{
}

void DS_3D_in_2D_array_Constructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_3D_in_2D_array_Constructor");
    archive.WriteInt(kWrittenVersion);
    archive.WriteString(name);
    WriteParam(archive, itemCount);
    archive.WriteResourceRecord(meshRecord);
    archive.WriteResourceRecord(textureRecord);
    // ReadFields lists the same five settings in the same order; the two lists have to change
    // together.
    for (const auto* value : {&drift.itemSize, &drift.speed, &drift.sway, &drift.swayChangeRate, &drift.spin})
        WriteParam(archive, *value);
    archive.WriteUInt(drift.direction.angle);
    WriteFields(archive);
}

void DS_3D_in_2D_array_Constructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadString(name);
    ReadParamDirect(archive, itemCount);
    archive.ReadResourceRecord(meshRecord);
    archive.ReadResourceRecord(textureRecord);
    for (auto* value : {&drift.itemSize, &drift.speed, &drift.sway, &drift.swayChangeRate, &drift.spin})
        ReadParamDirect(archive, *value);
    uint32_t angle = drift.direction.angle;
    // Only the angle is stored, so SetAngle rebuilds both vectors. A failed read leaves the old
    // direction intact.
    if (archive.ReadUInt(angle)) drift.direction.SetAngle(angle);
    DS_ABObj_Constructor::ReadFields(archive);
}

DS_ABObj* DS_3D_in_2D_array_Constructor::CreateObject()
{
    return new DS_3D_in_2D_array(std::make_unique<DS_3D_in_2D_array_Constructor>(*this));
}

// [run-time object] ------------------------------------------------------------
DS_3D_in_2D_array::DS_3D_in_2D_array(std::unique_ptr<DS_3D_in_2D_array_Constructor> copy)
    : DS_ABObj(std::move(copy)), document_(static_cast<DS_3D_in_2D_array_Constructor&>(*constructor_))
{
    document_.runtimeObject = this;
    // The geometry has to be loaded before the items, which copy its bounds and take their
    // centring offset from them.
    LoadGeometry();
    SetItemCount(document_.itemCount.value);
}

DS_3D_in_2D_array::~DS_3D_in_2D_array()
{
    // The children are plain pointers to frames owned by items_, so they are dropped before the
    // frames are destroyed.
    geometry_.children.clear();
    items_.clear();
}

void DS_3D_in_2D_array::LoadGeometry()
{
    if (!g_textureCache) return;
    geometry_.texture = g_textureCache->GetTexture(document_.textureRecord).texture;
    CopyMeshRecord(g_textureCache->GetMesh(document_.meshRecord, kMeshVertexSize), geometry_);
}

void DS_3D_in_2D_array::SetItemCount(unsigned int count)
{
    const size_t wanted = std::min<size_t>(count, kMaxArrayItems);
    // Growth also stops when the budget has no room, so there may be fewer items than asked for.
    while (items_.size() < wanted && RoomForOne(itemShare_, document_.budget, items_)) {
        auto item = std::make_unique<DS_Frame>();
        std::copy(std::begin(geometry_.bounds), std::end(geometry_.bounds), std::begin(item->bounds));
        item->SetController(std::make_unique<DS_LeafFallAnim>(document_.drift));
        // This offset moves the mesh's centre to the origin, so that the leaf tumbles about its
        // middle.
        item->local._41 = -geometry_.bounds[1];
        item->local._42 = -geometry_.bounds[2];
        item->local._43 = -geometry_.bounds[3];
        geometry_.children.push_back(item.get());
        items_.push_back(std::move(item));
    }
    while (items_.size() > wanted) {
        // Both lists were filled in step, so removing the front of each drops the same, oldest
        // item; the pointer goes before its frame.
        geometry_.children.erase(geometry_.children.begin());
        items_.erase(items_.begin());
    }
    itemShare_.Hold(document_.budget, items_.size());
}

void DS_3D_in_2D_array::Update(double objectTime)
{
    g_arrayAnimTime = objectTime;
    geometry_.UpdateWorld(nullptr);
}

void DS_3D_in_2D_array::Render(DS_2D_Light* context)
{
    if (context) context->DrawNodeArray(geometry_);
}
