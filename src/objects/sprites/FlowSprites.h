// Sprites that flow one way across the object rectangle: bubbles, leaves, petals and
// rain.
//
// DS_FlowConstructor moves every sprite along the flow direction (degrees counter-
// clockwise on the screen, 0 to the right) at its speed, with a sideways wobble of
// amplitude A (pixels per second) whose factor w in [-1, 1] a sprite redraws now and
// then at the wobble rate (a rate of 0 never redraws). Each side of the rectangle has
// its own DS_BoundControl (top, bottom, left, right): fade out and come back at the
// opposite side, bounce, or bounce after a hold; a held sprite does not move. The
// orientation turns the sprite: 0 upright, 1 along the flow, 2 mirrored to face its
// horizontal motion, 3 mirrored to face its vertical motion. A fading flow thins out:
// it draws trunc(visibility x count) of its sprites.
//
// DS_RainConstructor is a flow with rain defaults (straight down, fast, random
// opacity, drawn along the flow) whose streak is turned by a further 270 degrees, so
// a streak long along v falls lengthwise. The edges never change a drop's own alpha,
// and the alpha pulse re-spawns drops. Without a pulse (speed 0) nothing would re-
// spawn a drop that left through a fading side (mode 0), so each drop keeps an edge
// opacity of its own (motion value 1) that the sides fade and restore; a re-spawn
// frees the drop from its side. With a pulse the sides' fades reach no drop.
//
// Per sprite: direction multipliers (1, 1) negated by reflecting sides; motion value
// 3 = the wobble w; timer A = the clock K of the last wobble draw. Velocities
// saturate at kMaxSpriteSpeed where used (stored speeds kept).
//
// The direction listener (bound through the flow's own binding list) keeps the flow
// rotation, the speed vector V = (speed, 0) turned and the cross vector P = (0, 1)
// turned; V follows the speed only when the direction changes or the flow is cloned.
// A clone binds its own listener last (after the speed is copied) and gives its sides
// itself as owner, so a clone outlives its template.
//
// Random draws (the scene's one sequence):
// - a new sprite: the run-time object's scale and pulse sign, then w, x, y; a drop one
//   more, its alpha;
// - each update once more than 1 / rate of clock has passed since timer A: 1 (its
//   parity), and when odd 1 more (the new w); the sides as DS_BoundControl states (1
//   where a wait starts, 1 where a sprite re-enters); a drop's pulse re-spawn 4 (w, x,
//   y, alpha).
//
// Stored forms (primitives as the archive's; versions compare unsigned):
// - "DS_FlowConstructor" v4: uint32 direction, uint32 wobble amplitude value, uint32
//   wobble rate value, float32 speed, int32 orientation (v = 2: 1 when not 0, through
//   the setter; v > 2 as read; v = 1 not stored), the four "DS_BoundControl" forms
//   top, bottom, left, right (v > 3), then the DS_BaseSpriteProp part. Read directly:
//   derived values follow when the flow is cloned.
// - "DS_RainConstructor" v1: nothing of its own, then the whole flow form with its
//   header (read with the flow's own version). The streak rotation is not stored.
//
// Index: [flow] [rain]
#pragma once

#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamBinding.h"
#include "params/ScaledParam.h"

#include <d3dx9math.h>

#include <cstdint>
#include <memory>

// [flow] ---------------------------------------------------------------------
class DS_FlowConstructor : public DS_ParticleSystemCtrl {
public:
    enum Orientation : int { kUpright = 0, kAlongFlow = 1, kFaceHorizontal = 2, kFaceVertical = 3 };

    DS_FlowConstructor();
    // Parameters copied (the wobble's results recomputed), speed and vectors copied,
    // the sides copied and owned by the copy; then the direction listener, bound last.
    DS_FlowConstructor(const DS_FlowConstructor& other);

    void Write(DS_IOF_Virtual& archive) const override;
    // The whole flow form with its header.
    void WriteFields(DS_IOF_Virtual& archive) const;
    // Fields 3 to 12 as `version` holds them (the header already read).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The whole flow form with its header, read with the flow's own version.
    void ReadFields(DS_IOF_Virtual& archive);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // w := a random unit x 2 - 1, multipliers (1, 1, 0), motion values 1 and 2 := 0, a
    // random point of the rectangle, then SetupSprite. Draws 3.
    void InitParticle(SpriteState& sprite) override;
    // Velocity from V, P, w, A and the scale; moves unless held; the sides top,
    // bottom, left, right until one takes the sprite; orientations 2 and 3 face the
    // motion; the wobble redraw; the colour.
    void UpdateParticle(SpriteState& sprite) override;
    // A count of 0 or 1 as it is; otherwise trunc(visibility x count), never above
    // the count (NaN gives 0); at most kMaxQuadsPerBuffer.
    unsigned int GetActiveCount() override;

    // Flow rotation := rotation about z by (360 - direction) degrees (the difference
    // taken as UnsignedDifference), V and P turned by it.
    void SetDirection(unsigned int degrees);
    // Half size, colour, and the axes of orientations 0 and 1 (2 and 3 leave them).
    void SetupSprite(SpriteState& sprite);

    const D3DXVECTOR4& SpeedVector() const { return speedVector_; }
    const D3DXVECTOR4& CrossVector() const { return crossVector_; }
    const D3DXMATRIX& FlowRotation() const { return flowRotation_; }

    MediaParamT<unsigned int> direction;     // degrees, counter-clockwise, 0 to the right
    MediaFloat<unsigned int> wobbleAmplitude;  // result: pixels per second (value x 3)
    MediaFloat<unsigned int> wobbleRate;       // result: redraws per second (value x 0.25)
    float flowSpeed = 0.0f;                  // pixels per second along the direction
    MediaParamT<int> orientation;
    DS_BoundControl edges[4];                // by side: top, bottom, left, right

protected:
    // The velocity step 1 gives, each component saturated at kMaxSpriteSpeed.
    D3DXVECTOR2 Velocity(const SpriteState& sprite) const;

private:
    void GiveSidesTo(const DS_ViewObjCtrl& owner);
    void BindDirection();
    void FaceMotion(SpriteState& sprite, const D3DXVECTOR2& velocity) const;
    void StepWobble(SpriteState& sprite) const;

    D3DXVECTOR4 speedVector_{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 crossVector_{0.0f, 1.0f, 0.0f, 0.0f};
    D3DXMATRIX flowRotation_;
    ParamBindingList bindings_;  // last: unbinds before the parameters go
};

// [rain] ---------------------------------------------------------------------
// Defaults: direction 270, wobble amplitude 0, speed 2000, scale 0.5..1, orientation 1.
class DS_RainConstructor : public DS_FlowConstructor {
public:
    DS_RainConstructor();
    DS_RainConstructor(const DS_RainConstructor&) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    // The whole flow form with its header.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The flow start, alpha := a random unit, SetupSprite again, orientation 1 turned
    // by the streak rotation; edge opacity 1. Without a pulse the drop is also freed
    // from its side (else a drop re-spawned as its fade-out ends stays held). Draws 4.
    void InitParticle(SpriteState& sprite) override;
    // The flow update on the edge opacity (without a pulse, kept) or on 1 (with one),
    // the drop's own alpha put back, the pulse stepped with re-spawn, the colour.
    void UpdateParticle(SpriteState& sprite) override;

    // Whether the sides fade each drop's own edge opacity: the alpha pulse is off.
    bool KeepsEdgeOpacity() const { return alphaPulseSpeed == 0.0f; }
    const D3DXMATRIX& StreakRotation() const { return streakRotation_; }

private:
    D3DXMATRIX streakRotation_;
};
