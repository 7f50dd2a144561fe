// Ambient sprite controllers: decoration that fills the object rectangle and changes
// slowly. All five are plain controllers drawn by DS_SpriteArrayObj.
//
// L, R, T, B are the rectangle's pixel edges, W and H the picture's width and height,
// F the frame step, K the controller clock and t its last object time (DS_ViewObjCtrl).
//
// DS_GodRayConstructor: slanted light shafts the whole picture height, drifting
//   sideways and pulsing (with respawn). The shaft stands at y = (B - T) x 0.5, half
//   width sprite size x 0.5 (no scale), half height H x 0.5, up axis (lean, 1, 0) with
//   a = 180 - angle (angle below 180) or 360 - angle, as a signed difference (a stored
//   400 leans as 40). Every 0.25 s of clock, an odd draw picks a new drift.
// DS_SparkleConstructor: drifting sparkles that swell with their alpha: with
//   b = scale x size x 0.5, half width b/2 + b/2 x alpha, half height
//   alpha x half width / 2 + b/2 (in double, saturated at kMaxSpriteExtent). Its reader
//   sets the flag before reading, so a stored flag wins and one built in code keeps false.
// DS_FogConstructor: patches that drift, bounce (their centre against B, T, L, R in that
//   order), pulse without respawn and turn by their own matrix once per update, whatever
//   the step; both axes are rescaled to unit length after each turn so the rounding of
//   the turn never grows or shrinks them over a night.
// DS_LightingConstructor: flashes at random inset places. Waiting, it compares object
//   time with its wait; flashing, alpha falls by 6 F and, at checks more than 0.15 s of
//   clock apart, an odd draw lights it again; when alpha drops below 0 the next wait
//   starts (the time line's invisible range). Its colour never fades with the visibility.
// DS_GrassConstructor: blades standing on B that sway about their root:
//   s = sin(K + phase + x / W x 2 pi), up axis (lean(180 - (s x amplitude + 90)), 1, 0),
//   x = root - lean x half height, so the bottom midpoint stays at (root, B). Its colour
//   is set once (InitAlphaPulse) and faded with the visibility only under coupling 1.
//
// Motion values: shafts, sparkles and fog (vx, vy, vz); grass motion[1] the phase and
// motion[2] the root x. Lightning timers: A the start of the phase (clock while a flash
// is on, object time while waiting), B the wait.
//
// Random draws per new sprite, after SpriteState::Init and InitAlphaPulse:
//   shaft 3 (x, vx, alpha); sparkle 5 (vx, vy, x, y, alpha); fog 6 (x, y, vx, vy, alpha,
//   turn); lightning 4 (x, y, angle, sign); grass 3 (x, phase, sign).
// Per update: shaft 1 at each drift check (every 0.25 s of clock) and 1 more when the
// drift changes, plus 3 at a respawn; sparkle 5 at a respawn; fog none; lightning 1 per
// flicker check, 4 at a new flash and 1 at the end of one (the wait); grass none.
//
// Stored forms (each then the DS_BaseSpriteProp part, own fields stored directly):
//   "DS_GodRayConstructor" v1: uint32 ray angle.
//   "DS_SparkleConstructor" v1: nothing.
//   "DS_FogConstructor" v1: float32 maximum x drift, maximum y drift.
//   "DS_LightingConstructor" v1: nothing.
//   "DS_GrassConstructor" v1: float32 sway amplitude.
//
// Index: [lean] [shaft] [sparkle] [fog] [lightning] [grass]
#pragma once

#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"

#include <memory>

// [lean] ---------------------------------------------------------------------
// The largest lean (x per unit of y) a sway or a shaft takes: a tangent of 0 would
// make it infinite and the corners NaN.
inline constexpr double kMaxLean = 1.0e6;
// A drift (pixels per second) beyond this is used as this; the stored value is kept.
inline constexpr float kMaxDrift = 1.0e6f;

// 1 / tan(radians), clamped to +-kMaxLean (a zero tangent keeps its sign); a non-finite
// angle gives 0. Angles of 0 and 180 degrees stay the slivers they are.
float LeanOfAngle(double radians);

// The lean of a sway that leaves the upright (90 degrees) by sine x amplitude degrees:
// LeanOfAngle((180 - (sine x amplitude + 90)) x 2 pi / 360), in double.
float SwayLean(double sine, double amplitude);

// The base fade with the visibility under time-line coupling 1, otherwise `colour` as
// it is (grass and flowers).
D3DCOLOR FadeWhenCoupled(DS_BaseSpriteProp& controller, D3DCOLOR colour);

// [shaft] --------------------------------------------------------------------
class DS_GodRayConstructor : public DS_ParticleSystemCtrl {
public:
    DS_GodRayConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;

    // The shaft's lean: 1 / tan of its angle from the x axis.
    float Lean() const;

    MediaParamT<unsigned int> rayAngle;  // degrees; 90 upright
};

// [sparkle] ------------------------------------------------------------------
class DS_SparkleConstructor : public DS_ParticleSystemCtrl {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;

    // The half sizes at the sprite's alpha (see above).
    void SwellWithAlpha(SpriteState& sprite) const;
};

// [fog] ----------------------------------------------------------------------
class DS_FogConstructor : public DS_ParticleSystemCtrl {
public:
    DS_FogConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;

    // The centre's bounce off the four edges (B, T, L, R in that order).
    void Bounce(SpriteState& sprite) const;
    // Both axes turned by the sprite's matrix, then rescaled to unit length.
    static void Turn(SpriteState& sprite);

    float maxDriftX = 40.0f;  // pixels per second
    float maxDriftY = 40.0f;
};

// [lightning] ----------------------------------------------------------------
class DS_LightingConstructor : public DS_ParticleSystemCtrl {
public:
    DS_LightingConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;
    D3DCOLOR GetParticleColour(D3DCOLOR colour) override { return colour; }

private:
    void StepFlash(SpriteState& sprite);
    void StepWait(SpriteState& sprite);
};

// [grass] --------------------------------------------------------------------
class DS_GrassConstructor : public DS_ParticleSystemCtrl {
public:
    DS_GrassConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;
    D3DCOLOR GetParticleColour(D3DCOLOR colour) override { return FadeWhenCoupled(*this, colour); }

    float swayAmplitude = 3.0f;  // degrees
};
