/*
 * Stores, loads and updates sprites that show a ready-made text picture, and sets up the effect
 * that draws them. The scrolling and link classes store their own fields first and then a complete
 * static form with its own header, through WriteTextPart and ReadTextPart. CreateDeviceResources
 * fetches the picture by key, UpdateParticle then sets up the sprite, and SetEffectParams passes
 * the picture to the effect. The link adds a hit test on the same rectangle, tied to the time
 * line's state.
 */
#include "objects/text/TextObjects.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <windows.h>

#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kStaticVersion = 3;
constexpr int32_t kScrollingVersion = 2;
constexpr int32_t kLinkVersion = 1;
constexpr unsigned long kDefaultSpriteColour = 0x0000FF;
constexpr int kDefaultCoupling = 1;
constexpr int kInvisible = 1;
constexpr float kFirstUOffset = 1.0f / 3.0f;

// 3g - 1 for a positive fraction g of `offset` (toward zero), else 3g + 1.
float ShiftOf(float offset)
{
    // The fraction keeps the sign of the offset. An offset of 0.25 gives 3 x 0.25 - 1 = -0.25,
    // -0.25 gives 0.25, 1/3 gives 0, and 0 takes the second form and gives 1.
    const float g = offset - std::trunc(offset);
    return g > 0.0f ? 3.0f * g - 1.0f : 3.0f * g + 1.0f;
}

}  // namespace

LUMEN_REGISTER_OBJECT(DS_StaticTextConstructor, L"DS_StaticTextConstructor");
LUMEN_REGISTER_OBJECT(DS_ScrollingTextConstructor, L"DS_ScrollingTextConstructor");
LUMEN_REGISTER_OBJECT(DS_TextLinkConstructor, L"DS_TextLinkConstructor");

// [static text] --------------------------------------------------------------

DS_StaticTextConstructor::DS_StaticTextConstructor() : key(TextureKey::Fresh())
{
    colour.SetValue(kDefaultSpriteColour, nullptr);
    TimeLine().coupling.SetValue(kDefaultCoupling, nullptr);
}

void DS_StaticTextConstructor::Write(DS_IOF_Virtual& archive) const { WriteTextPart(archive); }

void DS_StaticTextConstructor::WriteTextPart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StaticTextConstructor");
    archive.WriteInt(static_cast<int32_t>(kStaticVersion));
    WriteParam(archive, firstOption);
    WriteParam(archive, secondOption);
    WriteParam(archive, text);
    font.Write(archive);
    // Without a picture or a manager this is skipped, and the key is stored all the same.
    if (texture_ && g_docResManager) g_docResManager->KeepTextureForSave(key, texture_.Get(), height.value, width.value);
    key.Write(archive);
    WritePart(archive);
}

void DS_StaticTextConstructor::ReadTextPart(DS_IOF_Virtual& archive)
{
    const int32_t version = ReadClassHeader(archive);
    // The qualified name fixes the call on the static reader. The derived ReadFields call
    // ReadTextPart, so coming back to them from here would never end.
    DS_StaticTextConstructor::ReadFields(archive, version);
}

void DS_StaticTextConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t storedVersion)
{
    // As unsigned, a negative stored version counts as a very high one: it has a key and no times.
    const auto version = static_cast<uint32_t>(storedVersion);
    ReadParamDirect(archive, firstOption);
    ReadParamDirect(archive, secondOption);
    ReadParamDirect(archive, text);
    font.Read(archive);
    uint32_t times[4] = {};  // fade-in, fade-out, visible, invisible
    // Stays true only if all four times are read. The read stands before the && in the loop, so a
    // failed one does not keep the later ones from being tried. Version 2 has neither times nor
    // key and keeps the key from the constructor.
    bool timesRead = version < 2;
    if (version < 2)
        for (uint32_t& t : times) timesRead = archive.ReadUInt(t) && timesRead;
    if (version > 2) key.Read(archive);
    DS_StatBaseFXCtrl::ReadFields(archive);
    // After the base part, so that a stored time line cannot overwrite them.
    if (timesRead) ApplyLegacyTimes(times);
}

void DS_StaticTextConstructor::ApplyLegacyTimes(const uint32_t times[4])
{
    DS_TimeLineControl& timeLine = TimeLine();
    if (times[2] == 0) {
        timeLine.mode.SetValue(0, nullptr);
        return;
    }
    // The stored order is fade-in, fade-out, visible, invisible, but the call takes visible
    // second: stored 100, 200, 3000, 500 is passed as 100, 3000, 200, 500.
    timeLine.SetCycleMilliseconds(times[0], times[2], times[1], times[3]);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_StaticTextConstructor::Clone() const
{
    return std::make_unique<DS_StaticTextConstructor>(*this);
}

void DS_StaticTextConstructor::CreateDeviceResources()
{
    if (!placementFlag) key = TextureKey::Fresh();
    DS_StatBaseFXCtrl::CreateDeviceResources();
    // The key has to be settled before this lookup. A null result is allowed, since
    // SetEffectParams tests for it before drawing.
    texture_.Share(g_docResManager ? g_docResManager->FindTexture(key) : nullptr);
}

void DS_StaticTextConstructor::UpdateParticle(SpriteState& sprite)
{
    sprite.position = position.value;
    // The size comes straight from the object, so the sprite's random scale and image aspect play
    // no part here.
    sprite.halfWidth = static_cast<float>(width.value) * 0.5f;
    sprite.halfHeight = static_cast<float>(height.value) * 0.5f;
    sprite.UpdateColour(*this);
}

bool DS_StaticTextConstructor::SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry)
{
    ID3DXEffect* effect = Effect();
    if (!effect || !texture_) return false;
    // The effect finds techniques and parameters by these strings, so each must be spelled exactly
    // as in the effect. Technique and texture are set before the draw call, which uses them.
    effect->SetTechnique("CommonVretexColor");
    effect->SetTexture("Texture1", texture_.Get());
    context.DrawSpritesFX(geometry, effect);
    return false;
}

// [scrolling text] -----------------------------------------------------------

void DS_ScrollingTextConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ScrollingTextConstructor");
    archive.WriteInt(kScrollingVersion);
    WriteParam(archive, scrollTime);
    WriteParam(archive, direction);
    archive.WriteFloat(textureHeight);
    archive.WriteFloat(textureWidth);
    WriteTextPart(archive);
}

void DS_ScrollingTextConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamDirect(archive, scrollTime);
    ReadParamDirect(archive, direction);
    // A version 1 form leaves both sides at 0, which UvRange turns into the whole picture.
    if (static_cast<uint32_t>(version) > 1) {
        archive.ReadFloat(textureHeight);
        archive.ReadFloat(textureWidth);
    }
    ReadTextPart(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_ScrollingTextConstructor::Clone() const
{
    return std::make_unique<DS_ScrollingTextConstructor>(*this);
}

float DS_ScrollingTextConstructor::UvRange(unsigned int side, float storedSide)
{
    // The writer saves the picture at the object's own size, so an unknown side is the
    // object's: the whole picture.
    if (storedSide == 0.0f) return 1.0f;
    // A side so small that the range leaves float (1e-37) tells no more than 0 does.
    const double range = side / SafeSide(storedSide);
    // A width of 256 over a stored 512 gives 0.5. The comparison is also false for NaN, which
    // therefore gives 1 as well.
    return range <= std::numeric_limits<float>::max() ? static_cast<float>(range) : 1.0f;
}

void DS_ScrollingTextConstructor::UpdateParticle(SpriteState& sprite)
{
    DS_StaticTextConstructor::UpdateParticle(sprite);
    if (TimeLine().GetStateCode() == kInvisible) {
        uOffset_ = vOffset_ = 0.0f;
    } else {
        // One full turn of the offset takes scrollTime seconds: a frame step of 0.02 with a scroll
        // time of 10 adds 0.002, so 500 frames make 1.
        const auto step = static_cast<float>(SafeDiv(FrameStep(), scrollTime.value, 0.0));
        switch (direction.value) {
        case kDown: vOffset_ += step; break;
        case kUp: vOffset_ -= step; break;
        case kRight: uOffset_ += step; break;
        case kLeft: uOffset_ -= step; break;
        default: break;
        }
        // An offset left to grow would in time become too large for a float to register such small
        // steps.
        uOffset_ = static_cast<float>(DropWholePart(uOffset_));
        vOffset_ = static_cast<float>(DropWholePart(vOffset_));
    }
    // Values below 0 count as vertical and values above 3 as horizontal. They add no step, but the
    // axis chosen here still gets its shift from the offset it has.
    const bool vertical = direction.value < kRight;
    shift_[0] = vertical ? 0.0f : ShiftOf(uOffset_);
    shift_[1] = vertical ? ShiftOf(vOffset_) : 0.0f;
    sprite.uPair[0] = 0.0f;
    // Replaces the 0 to 1 range from SpriteState::Init on every update, so a changed object size
    // takes effect at once.
    sprite.uPair[1] = UvRange(width.value, textureWidth);
    sprite.vPair[0] = 0.0f;
    sprite.vPair[1] = UvRange(height.value, textureHeight);
}

bool DS_ScrollingTextConstructor::SetEffectParams(DS_2D_Light&, ParticleGeomArray&)
{
    ID3DXEffect* effect = Effect();
    if (!effect || !TextTexture()) return false;
    effect->SetTechnique("ScrollText");
    SetEffectFloats(effect, "Shift", shift_, 2);
    effect->SetTexture("Texture1", TextTexture());
    // Unlike the static version, nothing is drawn here: true leaves the drawing to the caller,
    // with the effect already set up.
    return true;
}

// [text link] ----------------------------------------------------------------

void DS_TextLinkConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_TextLinkConstructor");
    archive.WriteInt(kLinkVersion);
    WriteParam(archive, linkValue);
    WriteTextPart(archive);
}

void DS_TextLinkConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    ReadParamDirect(archive, linkValue);
    ReadTextPart(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> DS_TextLinkConstructor::Clone() const
{
    return std::make_unique<DS_TextLinkConstructor>(*this);
}

bool DS_TextLinkConstructor::HitTest(float x, float y)
{
    const D3DXVECTOR3 p = ScreenToScene(x * g_picturePlacement.scaleX, y * g_picturePlacement.scaleY, 0.0f);
    // The shift rounds down: a width of 101 gives 50, so with the centre at 200 the hit range is
    // 150 to 250.
    const auto halfWidth = static_cast<float>(width.value >> 1), halfHeight = static_cast<float>(height.value >> 1);
    const D3DXVECTOR3& centre = position.value;
    return p.x >= centre.x - halfWidth && p.x <= centre.x + halfWidth && p.y >= centre.y - halfHeight &&
           p.y <= centre.y + halfHeight;
}

bool DS_TextLinkConstructor::Clicked(int x, int y)
{
    // HitTest looks at the rectangle alone, so the time line is asked first and an invisible link
    // cannot be hit.
    return TimeLine().GetStateCode() != kInvisible && HitTest(static_cast<float>(x), static_cast<float>(y));
}

bool DS_TextLinkConstructor::OnMouseMove(int x, int y)
{
    if (!Clicked(x, y)) return false;
    // With a null instance this loads a shared system cursor, which must not be destroyed. On a
    // miss the cursor is left as it is.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}
