/*
 * Shows the local time on a dial with two hands. The dial frame scales the mesh and places it at
 * the clock rectangle's centre, and it rewrites the rectangle's edges whenever size or rectangle
 * changes, so drawing, screen quad and hit test work from one centre and size. Each hand asks the
 * controller's time source on every frame and turns by the resulting angle. The controller also
 * rebinds the dial's mesh part when its image changes, which needs the parts to have been built
 * first.
 */
#include "objects/three_d/Clock.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "render/ScreenQuad.h"
#include "render/View2D.h"

#include <time.h>

namespace {

// [defaults]
constexpr int32_t kClockMeshId = 70;
constexpr int32_t kDialTextureId = 71;
constexpr int32_t kHandsTextureId = 72;
constexpr unsigned int kDefaultSize = 400;
constexpr int32_t kWrittenVersion = 1;
const wchar_t* const kModule = L"common_res.dll";

// The side is limited to the int32 range before halving, and the division drops the remainder:
// 1081 gives 540.
int32_t HalfSide(uint32_t side) { return SaturatingCast<int32_t>(static_cast<double>(side)) / 2; }

}  // namespace

LUMEN_REGISTER_OBJECT(DS_ClockConstructor, L"DS_ClockConstructor");

// [time] ---------------------------------------------------------------------
bool SystemLocalTime(std::tm& out)
{
    const __time64_t now = _time64(nullptr);
    // _localtime64_s returns 0 on success and an error code otherwise.
    return _localtime64_s(&out, &now) == 0;
}

float HourHandAngle(const std::tm& time)
{
    // At 15:30 this is (3 + 0.5) x 30 = 105 degrees. Hours 0 and 12 both point to the top, and
    // seconds are ignored.
    return (static_cast<float>(time.tm_hour % 12) + static_cast<float>(time.tm_min) / 60.0f) * 30.0f;
}

float MinuteHandAngle(const std::tm& time)
{
    // At 20 minutes 30 seconds this is 20.5 x 6 = 123 degrees, so the hand creeps on by 0.1 degree
    // each second.
    return (static_cast<float>(time.tm_sec) / 60.0f + static_cast<float>(time.tm_min)) * 6.0f;
}

// [animators] ----------------------------------------------------------------
AC_Static::AC_Static(DS_ClockConstructor& owner) : owner_(owner)
{
    bindings_.SetTarget(this, false);
    bindings_.Bind(owner.size, &AC_Static::OnSizeChanged);
    bindings_.Bind(owner.clockRectangle, &AC_Static::OnRectangleChanged);
    const MediaRectangle& r = owner.clockRectangle;
    // Both matrices are filled here because Animate multiplies by them unconditionally and
    // D3DXMATRIX does not initialise itself.
    translation_ = TranslationMatrix(static_cast<float>(r.extra1.value), static_cast<float>(r.extra2.value), 0.0f);
    const float s = static_cast<float>(owner.size.value);
    scaling_ = ScalingMatrix(s, s, s);
}

AC_Static::~AC_Static() = default;

void AC_Static::SetEdges(unsigned int size)
{
    MediaRectangle& r = owner_.clockRectangle;
    // Integer halving makes an odd size lose a pixel: 401 gives edges 200 either side of the
    // centre, 400 apart. The sums are done in 64 bits, so a centre near the int32 limits cannot
    // overflow before the cast.
    const int64_t half = size / 2;
    const int64_t cx = r.extra1.value, cy = r.extra2.value;
    r.left.value = SaturatingCast<int32_t>(static_cast<double>(cx - half));
    r.right.value = SaturatingCast<int32_t>(static_cast<double>(cx + half));
    r.top.value = SaturatingCast<int32_t>(static_cast<double>(cy - half));
    r.bottom.value = SaturatingCast<int32_t>(static_cast<double>(cy + half));
}

void AC_Static::OnSizeChanged(unsigned int size)
{
    SetEdges(size);
    const float s = static_cast<float>(size);
    scaling_ = ScalingMatrix(s, s, s);
}

void AC_Static::OnRectangleChanged()
{
    // Only the centre of a changed rectangle counts; edges set from outside are replaced by those
    // derived from the size.
    SetEdges(owner_.size.value);
    const MediaRectangle& r = owner_.clockRectangle;
    translation_ = TranslationMatrix(static_cast<float>(r.extra1.value), static_cast<float>(r.extra2.value), 0.0f);
}

// The translation comes last, so changing the size leaves the centre where it is.
void AC_Static::Animate(DS_Frame& frame) { frame.world = scaling_ * frame.local * translation_; }

AC_ClockArrow::AC_ClockArrow(bool hourHand, const DS_ClockConstructor& owner) : hourHand_(hourHand), owner_(owner) {}

void AC_ClockArrow::Animate(DS_Frame& frame)
{
    std::tm now{};
    // An empty std::function throws when called, hence the test before the call.
    if (owner_.localTime && owner_.localTime(now)) angle_ = hourHand_ ? HourHandAngle(now) : MinuteHandAngle(now);
    // The turn follows the local matrix, so the hand's offset swings round the dial's centre with
    // it.
    frame.world = frame.local * RotationYDegrees(angle_);
}

// [constructor] --------------------------------------------------------------
DS_ClockConstructor::DS_ClockConstructor() : handsTexture(DS_FileLink3(kHandsTextureId, kModule))
{
    mesh = DS_MeshFile(kClockMeshId, kModule);
    texture = DS_FileLink3(kDialTextureId, kModule);
    size.value = kDefaultSize;
    clockRectangle.extra1.value = HalfSide(g_picturePlacement.pictureWidth);
    clockRectangle.extra2.value = HalfSide(g_picturePlacement.pictureHeight);
    BindDialImage();
}

DS_ClockConstructor::DS_ClockConstructor(const DS_ClockConstructor& other)
    : DS_3D_Obj_Ctrl(other),
      clockRectangle(other.clockRectangle),
      handsTexture(other.handsTexture),
      localTime(other.localTime)
{
    // The bindings must target this object, and parts_ stays null, so a copy never rebinds the
    // mesh parts of its source.
    BindDialImage();
}

DS_ClockConstructor::~DS_ClockConstructor() = default;

void DS_ClockConstructor::BindDialImage()
{
    bindings_.SetTarget(this, false);
    bindings_.Bind(texture, &DS_ClockConstructor::OnDialImageChanged);
}

void DS_ClockConstructor::OnDialImageChanged()
{
    // The image may change before BuildMeshParts has run; nothing needs rebinding then, as the
    // build reads the current texture.
    if (parts_ && !parts_->empty()) (*parts_)[0].Bind(texture, mesh);
}

void DS_ClockConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ClockConstructor");
    archive.WriteInt(kWrittenVersion);
    clockRectangle.Write(archive);
    WriteImageLink(archive, handsTexture);
    WriteFields(archive);
}

void DS_ClockConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    clockRectangle.Read(archive);
    handsTexture.Read(archive);
    DS_3D_Obj_Ctrl::ReadFields(archive);
}

void DS_ClockConstructor::GetScreenQuad(ScreenQuad& quad) const
{
    InitScreenQuad(quad);
    const auto l = static_cast<float>(clockRectangle.left.value), r = static_cast<float>(clockRectangle.right.value);
    const auto t = static_cast<float>(clockRectangle.top.value), b = static_cast<float>(clockRectangle.bottom.value);
    const float corners[4][2] = {{l, b}, {l, t}, {r, b}, {r, t}};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = corners[i][0];
        quad.v[i].y = corners[i][1];
    }
}

bool DS_ClockConstructor::HitTest(float x, float y) { return RectangleHitTest(clockRectangle, x, y); }

void DS_ClockConstructor::BuildMeshParts(std::vector<MeshPart>& parts)
{
    parts.resize(2);
    parts[0].Bind(texture, mesh);
    // The hands reuse the dial's square mesh; the scalings in BuildNodeTree make it narrow.
    parts[1].Bind(handsTexture, mesh);
    parts[0].mesh.drawFlag = 1;
    parts[1].mesh.drawFlag = 1;
    // This pointer is borrowed, so the vector has to stay alive and in place for as long as the
    // dial image can change.
    parts_ = &parts;
}

void DS_ClockConstructor::AssignNodes(const InstanceList& instances, std::vector<MeshPart>& parts)
{
    AssignRootsAndChildren(instances, parts);
}

std::unique_ptr<InstanceTree> DS_ClockConstructor::BuildNodeTree()
{
    auto tree = std::make_unique<InstanceTree>(std::make_unique<AC_Static>(*this),
                                               ScalingMatrix(0.01f, 0.01f, 0.01f) * RotationXDegrees(90.0f));
    // The offset follows the scaling and is not shrunk by it. It pushes the hand outwards along z,
    // so it pivots off its own middle; the minute hand is longer (0.38 against 0.3) and sits
    // further out.
    tree->AddChild(std::make_unique<AC_ClockArrow>(true, *this),
                   ScalingMatrix(0.01f, 1.0f, 0.3f) * TranslationMatrix(0.0f, 0.0f, 10.0f));
    tree->AddChild(std::make_unique<AC_ClockArrow>(false, *this),
                   ScalingMatrix(0.01f, 1.0f, 0.38f) * TranslationMatrix(0.0f, 0.0f, 13.0f));
    return tree;
}

std::unique_ptr<DS_3D_Obj_Ctrl> DS_ClockConstructor::Clone() const
{
    return std::make_unique<DS_ClockConstructor>(*this);
}
