// Sprites that swim, glide and drift freely inside the object rectangle with a random
// velocity that changes now and then.
//
// DS_FishConstructor: fish turn back at the rectangle's left and right sides (once
// entirely outside) and at its top and bottom (as soon as they cross), and face their
// way: the half width is negative while a fish moves left, which mirrors its quad.
// DS_BirdConstructor: the fish motion with minimum speeds; a slow bird is pushed
// downward (also right after the bottom flipped it up, so a bird may sink below the
// rectangle until a new velocity is drawn). DS_GhostConstructor: the fish motion,
// faded with the object's time line (alpha := visibility, which GetParticleColour
// multiplies once more) and re-spawned every frame while the time line is invisible.
//
// Per sprite: motion = velocity (vx, vy, vz = 0); timer A = the controller's last time
// (object time) of the last velocity draw. Colours are set when a fish or bird starts
// and never again. Maximum speeds saturate at kMaxSpriteSpeed where used (stored
// values kept).
//
// Random draws (the scene's one sequence):
// - a new sprite: the run-time object's scale and pulse sign, then vx, vy, x, y; a
//   ghost one more, its alpha;
// - each update, once more than 1 s of object time has passed since timer A: 1 (its
//   parity), and when odd 2 more (vx, vy); a bird then 1 more when its |vx| is below
//   0.7 of the maximum; an invisible ghost 5 more (its re-spawn: vx, vy, x, y, alpha).
//
// Stored forms (primitives as the archive's):
// - "DS_FishConstructor" v1: float32 maximum x speed, float32 maximum y speed, then
//   the DS_BaseSpriteProp part.
// - "DS_BirdConstructor" v1: nothing of its own, then the whole fish form with its
//   header.
// - "DS_GhostConstructor" v2: nothing of its own, then the whole fish form with its
//   header. A ghost whose own version is below 2 (unsigned) turns its time line into
//   the cycle it used to play (ConvertLegacyTimeLine).
//
// Index: [fish] [bird] [ghost]
#pragma once

#include "objects/sprites/SpriteController.h"

#include <cstdint>
#include <memory>

struct SpriteState;

// [fish] ---------------------------------------------------------------------
class DS_FishConstructor : public DS_ParticleSystemCtrl {
public:
    DS_FishConstructor() = default;
    DS_FishConstructor(const DS_FishConstructor&) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    // The own fields and the sprite part (the header already read).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    // The whole fish form with its header (inside a bird or ghost).
    void ReadFields(DS_IOF_Virtual& archive);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // A random velocity within the maxima (vx then vy), a random point of the
    // rectangle, the half size and colour; mirrored when vx < 0. Draws 4.
    void InitParticle(SpriteState& sprite) override;
    // Moves by velocity x F, turns at the sides, and redraws the velocity (keeping its
    // horizontal sign) on an odd draw once a second of object time.
    void UpdateParticle(SpriteState& sprite) override;

    // The maxima as used: saturated at +-kMaxSpriteSpeed.
    float MaxSpeedX() const;
    float MaxSpeedY() const;

    float maxSpeedX = 80.0f;
    float maxSpeedY = 50.0f;

protected:
    // A new vx within the maxima with the sign of the current one. Draws 1.
    float RedrawSpeedX(const SpriteState& sprite, float low, float high) const;
};

// [bird] ---------------------------------------------------------------------
class DS_BirdConstructor : public DS_FishConstructor {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The fish update; then |vy| below 0.7 x max y: vy := 0.7 x max y + vy x 0.3 / 0.7
    // (a downward speed of 0.4 to 1.0 of the maximum); |vx| below 0.7 x max x: a new
    // |vx| in [0.7 x max x, max x] with its sign (draws 1).
    void UpdateParticle(SpriteState& sprite) override;
};

// [ghost] --------------------------------------------------------------------
// Defaults: speeds 50 and 50, alpha-pulse speed 0.66, scale 1..1, transparency 50 %
// (alpha byte 127), time-line coupling 1.
class DS_GhostConstructor : public DS_FishConstructor {
public:
    DS_GhostConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    // The whole fish form; a version below 2 then converts the time line.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The fish start, then alpha := a random unit. Draws 5.
    void InitParticle(SpriteState& sprite) override;
    // The fish update; re-spawned while the time line is invisible (state 1); then
    // alpha := visibility and the colour follows.
    void UpdateParticle(SpriteState& sprite) override;

    // What older ghosts played: a cycle with invisible and visible phases of 0 and
    // fades of 1.5 s, each value through its setter.
    void ConvertLegacyTimeLine();
};
