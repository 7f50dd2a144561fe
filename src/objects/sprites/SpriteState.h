// What every sprite of a sprite controller keeps, and what a flowing sprite does at
// one side of its controller's rectangle.
//
// SpriteState is the plain record the run-time sprite geometry keeps per sprite, with
// the operations all controllers share: start values from the controller, half size
// from scale and image aspect, the quad's first corner, the alpha pulse, the vertex
// colour and eight tests against the controller's pixel edges.
//
// DS_BoundControl is the stored description of one side (0 top, 1 bottom, 2 left,
// 3 right): mode 0 fades the sprite out, waits and re-enters it at the opposite side;
// mode 1 reflects it; mode 2 reflects it after a hold. Its owner sets the side (a copy
// takes the five stored values and gets its side from its owner).
//
// Random draws (the scene's one sequence, SceneRandom): Init draws 1 (the scale),
// InitAlphaPulse 1 (the pulse sign), StepAlphaPulse none itself (a respawn runs the
// controller's InitParticle); Check draws 1 where a wait starts (the wait, RandomRange)
// and 1 where a mode-0 sprite re-enters (its coordinate along the opposite side).
//
// Long runs: timers, wait-until and hold times hold controller clock or object time,
// so they are doubles, like the controller clock itself.
//
// Index: [extent] [sprite state] [bound control]
#pragma once

#include "params/MediaParam.h"
#include "stream/IOF_Item.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cmath>
#include <cstdint>

class DS_ViewObjCtrl;
class DS_BaseSpriteProp;

// [extent] -------------------------------------------------------------------
// Half sizes and pixel edges saturate here where they are formed, so that a huge
// stored scale or fraction keeps every corner, edge test and random point finite.
inline constexpr float kMaxSpriteExtent = 1.0e6f;
// Sprite speeds (pixels per second of the controller clock) saturate where used: a
// huge stored speed would turn a position infinite, then NaN, and lose the sprite.
inline constexpr float kMaxSpriteSpeed = 1.0e6f;

// x saturated at +-limit, its sign kept; NaN gives 0.
inline float SaturateToLimit(double x, float limit)
{
    if (std::isnan(x)) return 0.0f;
    if (x > limit) return limit;
    if (x < -limit) return -limit;
    return static_cast<float>(x);
}
inline float SaturateToSpriteExtent(double x) { return SaturateToLimit(x, kMaxSpriteExtent); }
inline float SaturateToSpriteSpeed(double x) { return SaturateToLimit(x, kMaxSpriteSpeed); }

// [sprite state] -------------------------------------------------------------
struct SpriteState {
    SpriteState();

    // Start values from `controller`: zero motion, the first image's aspect (times the
    // frame count for a sheet; 1 without an image or a current manager), axes x and y,
    // position (100, 100, 0), a random scale, the half size, uv pairs (0, 1). Draws 1.
    void Init(const DS_BaseSpriteProp& controller);
    // c := (float)(scale x size) x 0.5; aspect below 1: c wide and aspect x c high,
    // otherwise c high and c / aspect wide; each saturated at kMaxSpriteExtent.
    void UpdateHalfSize(unsigned int size);
    // position - half width x right axis - half height x up axis.
    D3DXVECTOR3 CornerPoint() const;
    // Timers, wait and hold cleared, free of every side, alpha 1, the pulse speed
    // signed by the parity of one draw (even +, odd -), then UpdateColour. Draws 1.
    void InitAlphaPulse(const DS_BaseSpriteProp& controller);
    // Steps alpha by the controller's frame step x pulse speed and turns the pulse at
    // the controller's bounds; at the lower bound a respawn runs the controller's
    // InitParticle first, and alpha starts at the minimum going up.
    void StepAlphaPulse(DS_BaseSpriteProp& controller, bool respawn);
    // colour := alpha byte (the low 8 bits of trunc(transparency byte x alpha), so
    // an alpha above 1 wraps) and the controller's tint as 0xAARRGGBB.
    void UpdateColour(const DS_BaseSpriteProp& controller);
    // Timers A and B, wait-until and hold timer := 0 (the slide restarts).
    void ResetTimers();

    // Entirely outside one side of the controller's rectangle (abs of the half size).
    bool IsOutTop(const DS_ViewObjCtrl& controller) const;
    bool IsOutBottom(const DS_ViewObjCtrl& controller) const;
    bool IsOutLeft(const DS_ViewObjCtrl& controller) const;
    bool IsOutRight(const DS_ViewObjCtrl& controller) const;
    // Crossing one side (the signed half size: a mirrored sprite crosses with its far edge).
    bool TouchesTop(const DS_ViewObjCtrl& controller) const;
    bool TouchesBottom(const DS_ViewObjCtrl& controller) const;
    bool TouchesLeft(const DS_ViewObjCtrl& controller) const;
    bool TouchesRight(const DS_ViewObjCtrl& controller) const;

    float direction[3] = {0.0f, 0.0f, 0.0f};  // per-axis multipliers of the motion
    float motion[3] = {0.0f, 0.0f, 0.0f};     // each controller's own motion values
    D3DXVECTOR3 position{100.0f, 100.0f, 0.0f};
    float scale = 1.0f;
    D3DXMATRIX matrix;  // identity until a controller sets it
    float vPair[2] = {0.0f, 1.0f};
    float uPair[2] = {0.0f, 1.0f};
    float halfWidth = 0.0f;  // negative mirrors the quad
    float halfHeight = 0.0f;
    float aspect = 1.0f;  // height / width of a frame of the first image
    D3DXVECTOR3 rightAxis{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 upAxis{0.0f, 1.0f, 0.0f};
    float alpha = 1.0f;
    double timerA = 0.0;
    double timerB = 0.0;
    int32_t edgeState = -1;  // -1 free, else the side holding the sprite
    int32_t reentered = 0;
    double waitUntil = 0.0;
    double holdTimer = 0.0;
    bool holding = false;  // the owner does not move a held sprite
    D3DCOLOR colour = 0xFFFFFFFF;
    float pulseSpeed = 0.0f;
};

// [bound control] ------------------------------------------------------------
// Stored form: "DS_BoundControl", int32 version 1, int32 mode, uint32 fade-out time,
// fade-in time, minimum wait, maximum wait (milliseconds); read directly (no control
// is called), the version not tested.
class DS_BoundControl : public DS_IOF_Item {
public:
    enum Side : int32_t { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

    DS_BoundControl() = default;
    // The five stored values; the side and its tests come from the copy's owner.
    DS_BoundControl(const DS_BoundControl& other);
    DS_BoundControl& operator=(const DS_BoundControl&) = delete;

    // Stores the side and takes its leave and touch tests (any side but 1, 2, 3 gets
    // the top tests), read against `controller` (the owner, which outlives this).
    void SetSide(int32_t side, const DS_ViewObjCtrl& controller);
    // True when this side has taken the sprite this frame. The owner calls its four
    // sides in the order top, bottom, left, right and stops at the first true. Before
    // SetSide no side takes a sprite.
    bool Check(const DS_ViewObjCtrl& controller, SpriteState& sprite);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive);

    int32_t side = -1;
    MediaParamT<int> mode;                  // 0 fade and re-enter, 1 reflect, 2 reflect after a hold
    MediaParamT<unsigned int> fadeOutTime;  // milliseconds; 0 at once
    MediaParamT<unsigned int> fadeInTime;
    MediaParamT<unsigned int> minWait;
    MediaParamT<unsigned int> maxWait;

private:
    using SpriteTest = bool (SpriteState::*)(const DS_ViewObjCtrl&) const;
    // The sprite's coordinate across this side, its half size on that axis and the
    // rectangle's low and high edges on it.
    struct SideAxis {
        float& p;
        float half;
        float low;
        float high;
    };

    bool Leaves(const SpriteState& sprite) const { return (sprite.*leaveTest_)(*owner_); }
    bool Touches(const SpriteState& sprite) const { return (sprite.*touchTest_)(*owner_); }
    bool Vertical() const { return side != kLeft && side != kRight; }
    SideAxis Axis(const DS_ViewObjCtrl& controller, SpriteState& sprite) const;
    void NegateAxis(SpriteState& sprite) const { sprite.direction[Vertical() ? 1 : 0] *= -1.0f; }
    // Wait-until := K + a random wait; held from K on. Draws 1.
    void StartWait(const DS_ViewObjCtrl& controller, SpriteState& sprite) const;
    bool TakeFree(const DS_ViewObjCtrl& controller, SpriteState& sprite);
    void ReenterOpposite(const DS_ViewObjCtrl& controller, SpriteState& sprite) const;
    bool Continue(const DS_ViewObjCtrl& controller, SpriteState& sprite);
    void ContinueReflect(const DS_ViewObjCtrl& controller, SpriteState& sprite);
    void ContinueHold(const DS_ViewObjCtrl& controller, SpriteState& sprite);
    void ContinueFade(const DS_ViewObjCtrl& controller, SpriteState& sprite);

    const DS_ViewObjCtrl* owner_ = nullptr;
    SpriteTest leaveTest_ = nullptr;
    SpriteTest touchTest_ = nullptr;
};
