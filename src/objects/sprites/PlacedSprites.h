// Placed sprites: a sprite (normally one) at a fixed centre, turned by a fixed angle,
// drawn by DS_SpriteArrayObj.
//
// DS_StatObjConstructor keeps a placement rectangle: left, right, top, bottom enclose
// the turned sprite (set at each sprite's placement, through the setters) and the two
// extra values are the centre in picture pixels. The rectangle is the object's screen
// quad and hit area (neither is asked by the player's loop). A new object's placement
// flag is true, as for every object, and a read one keeps it: the centre moves to the
// picture's middle (integer halves) in CreateObject only when code has cleared the flag.
// Placing a sprite: position := centre, the half size from the sprite size, the colour;
// rotation matrix := RotationZ(rotation x -3.1415927 / 180) (a float product, never an
// unsigned negation); right and up axes turned by it; the edges x -+ (|right.x hw| +
// |up.x hh|) and y -+ (|hh up.y| + |right.y hw|), truncated and saturated to int32.
//
// DS_FlowerConstructor sways like a grass blade about its base, on the animation
// speed's accumulated time A rather than the clock: s = sin(A + phase) (phase
// motion[1], 0 from SpriteState::Init), up axis := rotation of (SwayLean(s, amplitude),
// 1, 0), and the centre moves so the base point (centre + hh x turned up) stays fixed.
// Faded with the visibility only under coupling 1; a new flower has coupling 2.
//
// DS_DischargeConstructor is a placed sprite sheet that jumps to a random other frame at
// each sheet step: one draw per attempt, rand() mod frame count, until it differs from
// the current frame. With fewer than two frames there is no other frame: it answers 0
// without a draw (the stored count is kept).
//
// Random draws: placing a sprite draws none; the flower's sway none; the discharge's
// frame step 1 per attempt (none below two frames).
//
// Stored forms:
//   "DS_StatObjConstructor" v2: placement (6 x int32), uint32 rotation; below v2
//     (unsigned) int32 vertical and horizontal mirror, stored directly into the sprite
//     part's mirrors (a sprite part above version 4 then overwrites them); the
//     DS_BaseSpriteProp part.
//   "DS_FlowerConstructor" v1: float32 sway amplitude, then the whole static form.
//   "DS_DischargeConstructor" v1: the whole static form.
// Every own value is stored directly.
//
// Index: [static] [flower] [discharge]
#pragma once

#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"
#include "params/MediaGeometry.h"

#include <d3dx9math.h>

#include <memory>

// [static] -------------------------------------------------------------------
class DS_StatObjConstructor : public DS_ParticleSystemCtrl {
public:
    DS_StatObjConstructor();

    // While the placement flag is false: the centre := the picture's integer halves and
    // the flag set. Then the base creation (legacy images, a sprite array on a clone).
    DS_ABObj* CreateObject() override;
    // (left, bottom), (left, top), (right, bottom), (right, top) of the placement.
    void GetScreenQuad(ScreenQuad& quad) const override;
    // The placement's rectangle hit test (scene point through ScreenToScene).
    bool HitTest(float x, float y) override;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override { PlaceSprite(sprite); }
    void UpdateParticle(SpriteState&) override {}

    void PlaceSprite(SpriteState& sprite);
    // The static form with its header (the flower and the discharge store it whole).
    void WriteStaticForm(DS_IOF_Virtual& archive) const;
    // Its header, then its fields for the version read there.
    void ReadStaticForm(DS_IOF_Virtual& archive);

    MediaRectangle placement;             // extra1, extra2: the centre
    MediaParamT<unsigned int> rotation;   // degrees, anticlockwise on the screen
    D3DXMATRIX rotationMatrix;            // set at each placement
};

// [flower] -------------------------------------------------------------------
class DS_FlowerConstructor : public DS_StatObjConstructor {
public:
    DS_FlowerConstructor();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void UpdateParticle(SpriteState& sprite) override;
    D3DCOLOR GetParticleColour(D3DCOLOR colour) override;

    float swayAmplitude = 1.5f;  // degrees
};

// [discharge] ----------------------------------------------------------------
class DS_DischargeConstructor : public DS_StatObjConstructor {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    unsigned int NextFrame(unsigned int frame) override;
};
