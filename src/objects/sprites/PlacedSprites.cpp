/*
 * Draws a sprite at a stored centre, turned by a fixed angle, and keeps the rectangle around it
 * that serves as screen quad and hit area; two derived kinds add a sway and a random choice of
 * frame. Creation may first settle the centre, then each sprite is initialised through
 * PlaceSprite. That step leaves the rotation matrix, right axis and half size on which the
 * flower's update builds, so a sprite must be placed before it is updated. Stored forms nest: a
 * derived class writes its own header and fields, then the static form with a second header.
 */
#include "objects/sprites/PlacedSprites.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/sprites/AmbientSprites.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "render/ScreenQuad.h"
#include "render/View2D.h"

#include <cmath>

LUMEN_REGISTER_OBJECT(DS_StatObjConstructor, L"DS_StatObjConstructor");
LUMEN_REGISTER_OBJECT(DS_FlowerConstructor, L"DS_FlowerConstructor");
LUMEN_REGISTER_OBJECT(DS_DischargeConstructor, L"DS_DischargeConstructor");

namespace {

constexpr uint32_t kStaticVersion = 2;
constexpr int32_t kFlowerVersion = 1;
constexpr int32_t kDischargeVersion = 1;
// At 90 degrees the angle is -pi/2, so the right axis (1, 0) becomes about (0, -1), which points
// up the picture: a positive rotation looks anticlockwise.
constexpr float kRadiansPerDegree = -3.1415927f / 180.0f;  // negated: the picture's y runs down
constexpr int kFlowerCoupling = 2;

// x as an int32 edge, truncated, saturated (NaN gives 0), through the setter.
void SetEdge(MediaParamT<int>& edge, double x) { edge.SetValue(SaturatingCast<int32_t>(x), nullptr); }

D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& matrix)
{
    // TransformCoord treats the vector as a point with w = 1; a pure rotation has no translation
    // and keeps w at 1, so directions pass through correctly.
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &matrix);
    return out;
}

}  // namespace

// [static] -------------------------------------------------------------------

DS_StatObjConstructor::DS_StatObjConstructor() { D3DXMatrixIdentity(&rotationMatrix); }

DS_ABObj* DS_StatObjConstructor::CreateObject()
{
    // This must precede the base creation, which clones this object: the clone then carries the
    // new centre. A picture 1025 wide gives 512.
    if (!placementFlag) {
        placement.extra1.value = static_cast<int>(g_picturePlacement.pictureWidth / 2);
        placement.extra2.value = static_cast<int>(g_picturePlacement.pictureHeight / 2);
        placementFlag = true;
    }
    return DS_ParticleSystemCtrl::CreateObject();
}

void DS_StatObjConstructor::GetScreenQuad(ScreenQuad& quad) const
{
    InitScreenQuad(quad);
    const auto l = static_cast<float>(placement.left.value), r = static_cast<float>(placement.right.value);
    const auto t = static_cast<float>(placement.top.value), b = static_cast<float>(placement.bottom.value);
    const float corners[4][2] = {{l, b}, {l, t}, {r, b}, {r, t}};
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = corners[i][0];
        quad.v[i].y = corners[i][1];
    }
}

bool DS_StatObjConstructor::HitTest(float x, float y) { return RectangleHitTest(placement, x, y); }

void DS_StatObjConstructor::Write(DS_IOF_Virtual& archive) const { WriteStaticForm(archive); }

void DS_StatObjConstructor::WriteStaticForm(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StatObjConstructor");
    archive.WriteInt(static_cast<int32_t>(kStaticVersion));
    placement.Write(archive);
    WriteParam(archive, rotation);
    WritePart(archive);
}

void DS_StatObjConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    placement.Read(archive);
    ReadParamDirect(archive, rotation);
    // The unsigned comparison makes a negative version count as a new one, with no mirrors here.
    // The mirrors come before the sprite part in the stream, so they must be consumed first.
    if (static_cast<uint32_t>(version) < kStaticVersion) {
        ReadParamDirect(archive, verticalMirror);
        ReadParamDirect(archive, horizontalMirror);
    }
    DS_BaseSpriteProp::ReadFields(archive);
}

void DS_StatObjConstructor::ReadStaticForm(DS_IOF_Virtual& archive)
{
    const int32_t version = ReadClassHeader(archive);
    // The qualified name reads the static fields whatever the object's class, with the version
    // from this inner header, not the derived one.
    DS_StatObjConstructor::ReadFields(archive, version);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_StatObjConstructor::Clone() const
{
    return std::make_unique<DS_StatObjConstructor>(*this);
}

void DS_StatObjConstructor::PlaceSprite(SpriteState& sprite)
{
    const D3DXVECTOR3 centre(static_cast<float>(placement.extra1.value), static_cast<float>(placement.extra2.value),
                             0.0f);
    sprite.position = centre;
    sprite.UpdateHalfSize(spriteSize.value);
    sprite.UpdateColour(*this);

    // The matrix is kept in the object because the flower turns its leaning axis with it at every
    // update.
    D3DXMatrixRotationZ(&rotationMatrix, static_cast<float>(rotation.value) * kRadiansPerDegree);
    sprite.rightAxis = Turned({1.0f, 0.0f, 0.0f}, rotationMatrix);
    sprite.upAxis = Turned({0.0f, 1.0f, 0.0f}, rotationMatrix);

    // In double: a huge size or scale leaves the int range, where the edges saturate.
    const double hw = sprite.halfWidth, hh = sprite.halfHeight;
    // Half extents of the turned box. With hw 100 and hh 50, no rotation gives 100 across and 50
    // down; at 90 degrees the two swap to about 50 and 100. The half size and both axes must
    // already be set.
    const double across = std::fabs(sprite.rightAxis.x * hw) + std::fabs(sprite.upAxis.x * hh);
    const double down = std::fabs(hh * sprite.upAxis.y) + std::fabs(sprite.rightAxis.y * hw);
    SetEdge(placement.left, centre.x - across);
    SetEdge(placement.right, centre.x + across);
    SetEdge(placement.top, centre.y - down);
    SetEdge(placement.bottom, centre.y + down);
}

// [flower] -------------------------------------------------------------------

DS_FlowerConstructor::DS_FlowerConstructor() { TimeLine().coupling.value = kFlowerCoupling; }

void DS_FlowerConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FlowerConstructor");
    archive.WriteInt(kFlowerVersion);
    archive.WriteFloat(swayAmplitude);
    WriteStaticForm(archive);
}

void DS_FlowerConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadFloat(swayAmplitude);
    ReadStaticForm(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_FlowerConstructor::Clone() const
{
    return std::make_unique<DS_FlowerConstructor>(*this);
}

void DS_FlowerConstructor::UpdateParticle(SpriteState& sprite)
{
    // The phase is the sprite's own, while the accumulated time is shared by the object's sprites.
    const double sine = std::sin(animationSpeed.AccumulatedTime() + sprite.motion[1]);
    const float lean = SwayLean(sine, swayAmplitude);
    // Only the up axis leans, so the picture is sheared rather than turned: its base edge keeps
    // the direction of the right axis.
    sprite.upAxis = Turned({lean, 1.0f, 0.0f}, rotationMatrix);
    const auto cx = static_cast<float>(placement.extra1.value), cy = static_cast<float>(placement.extra2.value);
    // Cancels the base's shift. Unrotated, with centre x 400, hh 50 and lean 0.1, the sprite moves
    // to 395 and its base is at 395 + 50 x 0.1 = 400. Starting from the stored centre each time
    // keeps errors from adding up.
    sprite.position.x = cx - sprite.rightAxis.x * sprite.halfHeight * lean;
    sprite.position.y = cy - lean * (sprite.halfHeight * sprite.rightAxis.y);
}

D3DCOLOR DS_FlowerConstructor::GetParticleColour(D3DCOLOR colour) { return FadeWhenCoupled(*this, colour); }

// [discharge] ----------------------------------------------------------------

void DS_DischargeConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_DischargeConstructor");
    archive.WriteInt(kDischargeVersion);
    WriteStaticForm(archive);
}

void DS_DischargeConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t) { ReadStaticForm(archive); }

std::unique_ptr<DS_ParticleSystemCtrl> DS_DischargeConstructor::Clone() const
{
    return std::make_unique<DS_DischargeConstructor>(*this);
}

unsigned int DS_DischargeConstructor::NextFrame(unsigned int frame)
{
    // Needed before the loop: a count of 0 would divide by zero, and a count of 1 yields only 0,
    // so the loop would never end from frame 0.
    if (frameCount < 2) return 0;  // no other frame to draw
    // With 4 frames and current frame 2, a draw of 6 gives 2 and is rejected; a following 9 gives
    // 1 and is returned.
    unsigned int next = frame;
    while (next == frame) next = static_cast<unsigned int>(SceneRandom::Next()) % frameCount;
    return next;
}
