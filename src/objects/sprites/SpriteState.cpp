/*
 * Works out a sprite's start values, size, alpha and colour, and runs the state machine for a
 * sprite that reaches a side of its controller's rectangle. SetSide picks two of the sprite's edge
 * tests for a side, and Check uses them each frame. Both types meet in edgeState: at -1 a side may
 * take the sprite, and afterwards only the side stored there goes on with it until it is released.
 * Wait, hold and fade progress live in the sprite, so one DS_BoundControl can serve many sprites
 * at once.
 */
#include "objects/sprites/SpriteState.h"

#include "common/NumericGuards.h"
#include "objects/sprites/SpriteController.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"
#include "resources/DocResManager.h"

#include <cmath>

namespace {

constexpr int32_t kBoundVersion = 1;
constexpr double kMillisecond = 0.001;

// The alpha a fade of `milliseconds` (not 0) covers in a frame step of `f` seconds.
float FadeStep(float f, unsigned int milliseconds) { return f * 1000.0f / static_cast<float>(milliseconds); }

// Height / width of a frame of the controller's first image: 1 without a manager.
float FirstImageAspect(const DS_BaseSpriteProp& controller)
{
    float aspect = 1.0f;
    if (g_docResManager) aspect = g_docResManager->GetImageSet(controller.firstImage).aspect;
    // The frame count scales the aspect because a frame is only a part of the sheet's width: an
    // image aspect of 0.25 with 4 frames gives 1, a square frame.
    if (controller.sheetFlag) aspect *= static_cast<float>(controller.SheetFrames());
    return aspect;
}

}  // namespace

// [sprite state] -------------------------------------------------------------

SpriteState::SpriteState() { D3DXMatrixIdentity(&matrix); }

void SpriteState::Init(const DS_BaseSpriteProp& controller)
{
    for (int i = 0; i < 3; ++i) direction[i] = motion[i] = 0.0f;
    aspect = FirstImageAspect(controller);
    rightAxis = {1.0f, 0.0f, 0.0f};
    upAxis = {0.0f, 1.0f, 0.0f};
    position = {100.0f, 100.0f, 0.0f};
    scale = LerpByDraw(controller.scaleMin, controller.scaleMax, RandomUnit());
    // Reads scale and aspect from the sprite, so both must be set before this call.
    UpdateHalfSize(controller.spriteSize.value);
    vPair[0] = uPair[0] = 0.0f;
    vPair[1] = uPair[1] = 1.0f;
}

void SpriteState::UpdateHalfSize(unsigned int size)
{
    const float c = SaturateToSpriteExtent(static_cast<float>(double{scale} * size)) * 0.5f;
    // The longer side spans scale x size. With scale 2 and size 64, c is 64: aspect 0.5 gives half
    // sizes 64 wide and 32 high, aspect 2 gives 32 wide and 64 high. An aspect of 0 takes the
    // first branch and so never becomes a divisor.
    if (aspect < 1.0f) {
        halfWidth = c;
        halfHeight = SaturateToSpriteExtent(aspect * c);
    } else {
        halfHeight = c;
        halfWidth = SaturateToSpriteExtent(c / aspect);
    }
}

D3DXVECTOR3 SpriteState::CornerPoint() const { return position - halfWidth * rightAxis - halfHeight * upAxis; }

void SpriteState::InitAlphaPulse(const DS_BaseSpriteProp& controller)
{
    ResetTimers();
    reentered = 0;
    holding = false;
    edgeState = -1;
    alpha = 1.0f;
    pulseSpeed = controller.alphaPulseSpeed * ((SceneRandom::Next() % 2 == 0) ? 1.0f : -1.0f);
    UpdateColour(controller);
}

void SpriteState::StepAlphaPulse(DS_BaseSpriteProp& controller, bool respawn)
{
    alpha += controller.FrameStep() * pulseSpeed;
    if (alpha < controller.alphaMin) {
        if (respawn) controller.InitParticle(*this);
        // Set after the respawn, so it replaces whatever alpha InitParticle left.
        alpha = controller.alphaMin;
        pulseSpeed = -pulseSpeed;
    } else if (alpha > controller.alphaMax) {
        alpha = controller.alphaMax;
        pulseSpeed = -pulseSpeed;
    }
}

void SpriteState::UpdateColour(const DS_BaseSpriteProp& controller)
{
    const uint8_t a = WrapToByte(static_cast<double>(controller.transparency.Result()) * alpha);
    const auto tint = static_cast<uint32_t>(controller.colour.value);
    // The tint keeps red in its low byte while D3DCOLOR keeps blue there, so the channels are
    // taken apart and repacked: tint 0x0000FF with alpha byte 0x80 becomes 0x80FF0000.
    const uint32_t red = tint & 0xFFu, green = (tint >> 8) & 0xFFu, blue = (tint >> 16) & 0xFFu;
    colour = D3DCOLOR_ARGB(a, red, green, blue);
}

void SpriteState::ResetTimers()
{
    timerA = timerB = 0.0;
    waitUntil = holdTimer = 0.0;
}

// Y grows downwards. With the top at 0 and a half height of 16, a sprite at y -20 is out (0 > -4),
// while one at -16 just meets the edge and is not.
bool SpriteState::IsOutTop(const DS_ViewObjCtrl& c) const { return c.GetTopPixel() > position.y + std::fabs(halfHeight); }
bool SpriteState::IsOutBottom(const DS_ViewObjCtrl& c) const
{
    return c.GetBottomPixel() < position.y - std::fabs(halfHeight);
}
bool SpriteState::IsOutLeft(const DS_ViewObjCtrl& c) const { return c.GetLeftPixel() > position.x + std::fabs(halfWidth); }
bool SpriteState::IsOutRight(const DS_ViewObjCtrl& c) const
{
    return c.GetRightPixel() < position.x - std::fabs(halfWidth);
}
bool SpriteState::TouchesTop(const DS_ViewObjCtrl& c) const { return c.GetTopPixel() > position.y - halfHeight; }
bool SpriteState::TouchesBottom(const DS_ViewObjCtrl& c) const { return c.GetBottomPixel() < position.y + halfHeight; }
bool SpriteState::TouchesLeft(const DS_ViewObjCtrl& c) const { return c.GetLeftPixel() > position.x - halfWidth; }
bool SpriteState::TouchesRight(const DS_ViewObjCtrl& c) const { return c.GetRightPixel() < position.x + halfWidth; }

// [bound control] ------------------------------------------------------------

DS_BoundControl::DS_BoundControl(const DS_BoundControl& other)
    : DS_IOF_Item(),
      mode(other.mode),
      fadeOutTime(other.fadeOutTime),
      fadeInTime(other.fadeInTime),
      minWait(other.minWait),
      maxWait(other.maxWait)
{
}

void DS_BoundControl::SetSide(int32_t newSide, const DS_ViewObjCtrl& controller)
{
    side = newSide;
    owner_ = &controller;
    switch (side) {
    case kBottom:
        leaveTest_ = &SpriteState::IsOutBottom;
        touchTest_ = &SpriteState::TouchesBottom;
        break;
    case kLeft:
        leaveTest_ = &SpriteState::IsOutLeft;
        touchTest_ = &SpriteState::TouchesLeft;
        break;
    case kRight:
        leaveTest_ = &SpriteState::IsOutRight;
        touchTest_ = &SpriteState::TouchesRight;
        break;
    default:
        leaveTest_ = &SpriteState::IsOutTop;
        touchTest_ = &SpriteState::TouchesTop;
        break;
    }
}

bool DS_BoundControl::Check(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    if (!owner_) return false;
    // A held sprite skips the tests below, and the sides that do not hold it answer false without
    // touching it.
    if (sprite.edgeState != -1) return sprite.edgeState == side && Continue(controller, sprite);
    switch (mode.value) {
    case 1:
        if (!Touches(sprite)) return false;
        NegateAxis(sprite);
        // Without this mark a sprite still touching the edge next frame would have its direction
        // negated again and turn back outwards.
        sprite.edgeState = side;
        return true;
    case 2:
        if (!Leaves(sprite)) return false;
        NegateAxis(sprite);
        StartWait(controller, sprite);
        sprite.edgeState = side;
        return true;
    case 0:
        return TakeFree(controller, sprite);
    default:
        return false;
    }
}

void DS_BoundControl::StartWait(const DS_ViewObjCtrl& controller, SpriteState& sprite) const
{
    const float wait = RandomRange(static_cast<float>(minWait.value * kMillisecond),
                                   static_cast<float>(maxWait.value * kMillisecond));
    // Both times start from the same clock value, so only the steps added to holdTimer count. At
    // clock 10 with a wait of 0.5 s the hold ends once holdTimer has passed 10.5.
    sprite.waitUntil = controller.Clock() + wait;
    sprite.holding = true;
    sprite.holdTimer = controller.Clock();
}

bool DS_BoundControl::TakeFree(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    if (!Leaves(sprite)) return false;
    // Mode 0 comes here twice per crossing. The first time the sprite is visible and is only
    // marked for fading out; once ContinueFade has brought alpha to 0 and freed it, it is still
    // outside, and this branch moves it across.
    if (!(sprite.alpha > 0.0f)) {
        ReenterOpposite(controller, sprite);
        sprite.reentered = 1;
    }
    sprite.edgeState = side;  // a visible sprite starts its fade-out
    return true;
}

void DS_BoundControl::ReenterOpposite(const DS_ViewObjCtrl& controller, SpriteState& sprite) const
{
    const float l = controller.GetLeftPixel(), r = controller.GetRightPixel();
    const float t = controller.GetTopPixel(), b = controller.GetBottomPixel();
    const float hw = sprite.halfWidth, hh = sprite.halfHeight;
    switch (side) {
    case kBottom:
        // The 1 leaves a one-pixel overlap, so the opposite side does not see the sprite as out at
        // once: with the top at 0 and half height 16, y becomes -15 and the lower edge lies at 1.
        sprite.position.y = t - hh + 1.0f;
        break;
    case kLeft:
        sprite.position.x = r + hw - 1.0f;
        break;
    case kRight:
        sprite.position.x = l - hw + 1.0f;
        break;
    default:
        sprite.position.y = b + hh - 1.0f;
        break;
    }
    if (Vertical()) sprite.position.x = RandomRange(l, r);
    else sprite.position.y = RandomRange(t, b);
}

bool DS_BoundControl::Continue(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    switch (mode.value) {
    case 1:
        ContinueReflect(controller, sprite);
        break;
    case 2:
        ContinueHold(controller, sprite);
        break;
    case 0:
        ContinueFade(controller, sprite);
        break;
    default:
        break;
    }
    // True even on the frame that frees the sprite, so the owner tests no further side until the
    // next frame.
    return true;
}

DS_BoundControl::SideAxis DS_BoundControl::Axis(const DS_ViewObjCtrl& controller, SpriteState& sprite) const
{
    // The first member binds by reference, so writing to a.p moves the sprite itself.
    if (Vertical())
        return {sprite.position.y, sprite.halfHeight, controller.GetTopPixel(), controller.GetBottomPixel()};
    return {sprite.position.x, sprite.halfWidth, controller.GetLeftPixel(), controller.GetRightPixel()};
}

void DS_BoundControl::ContinueReflect(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    const SideAxis a = Axis(controller, sprite);
    // Places the sprite one pixel inside, so the strict touch test fails and frees it: for edges 0
    // and 100 and half size 10, p 95 becomes 89. The low edge is handled second and wins when the
    // sprite is larger than the rectangle.
    if (a.high - a.half < a.p) a.p = a.high - a.half - 1.0f;
    if (a.low + a.half > a.p) a.p = a.low + a.half + 1.0f;
    if (!Touches(sprite)) sprite.edgeState = -1;
}

void DS_BoundControl::ContinueHold(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    const SideAxis a = Axis(controller, sprite);
    // Unlike ContinueReflect, this keeps the sprite outside but for one pixel: with the high edge
    // at 100 and half size 10, p 115 becomes 109. That overlap makes the leave test below fail, so
    // the sprite is freed when the wait ends.
    if (a.p > a.high + a.half) a.p = a.high + a.half - 1.0f;
    if (a.low - a.half > a.p) a.p = a.low - a.half + 1.0f;
    sprite.holdTimer += controller.FrameStep();
    if (sprite.waitUntil >= sprite.holdTimer) return;
    sprite.holding = false;
    if (!Leaves(sprite)) sprite.edgeState = -1;
}

void DS_BoundControl::ContinueFade(const DS_ViewObjCtrl& controller, SpriteState& sprite)
{
    const float f = controller.FrameStep();
    if (sprite.reentered != 0) {
        if (sprite.alpha >= 1.0f) {  // opaque at the start of this frame: let go
            sprite.edgeState = -1;
            sprite.reentered = 0;
            return;
        }
        sprite.holdTimer += f;
        if (sprite.waitUntil >= sprite.holdTimer) return;
        sprite.holding = false;
        // A time of 0 is handled apart because FadeStep divides by it. Otherwise a step of 0.02 s
        // in a 500 ms fade adds 0.04, and fmin stops at the 1 that the test above waits for.
        sprite.alpha = fadeInTime.value == 0 ? 1.0f : std::fmin(sprite.alpha + FadeStep(f, fadeInTime.value), 1.0f);
    } else if (sprite.alpha > 0.0f) {
        sprite.alpha = fadeOutTime.value == 0 ? 0.0f : std::fmax(sprite.alpha - FadeStep(f, fadeOutTime.value), 0.0f);
    } else {
        // Freed so that the next Check can reach TakeFree and move the sprite. The wait started
        // here is then spent invisible at the new place, before the fade-in.
        sprite.edgeState = -1;
        StartWait(controller, sprite);
    }
}

void DS_BoundControl::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BoundControl");
    archive.WriteInt(kBoundVersion);
    WriteParam(archive, mode);
    WriteParam(archive, fadeOutTime);
    WriteParam(archive, fadeInTime);
    WriteParam(archive, minWait);
    WriteParam(archive, maxWait);
}

void DS_BoundControl::ReadFields(DS_IOF_Virtual& archive)
{
    // The fields must follow in the order Write stores them.
    ReadClassHeader(archive);
    ReadParamDirect(archive, mode);
    ReadParamDirect(archive, fadeOutTime);
    ReadParamDirect(archive, fadeInTime);
    ReadParamDirect(archive, minWait);
    ReadParamDirect(archive, maxWait);
}
