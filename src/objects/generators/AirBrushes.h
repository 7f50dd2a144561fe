// The air brushes: points painted onto the picture, each drawn as one textured quad.
//
// DS_AirBrush holds the painted points (its own ParticleRecord list, not the source
// list; nothing is emitted as trails) and their quad writer. Four registered classes
// derive from it:
//   "DS_CustomAirBrush"  the points drawn with an animated brush image of their own;
//   "DS_TwinklingStars"  the points flicker in size (a PTwinkle each);
//   "DS_Bling"           each point a glint that grows, shrinks, spins and starts again,
//                        in two colours joined in the mask;
//   "DS_Aurora"          a curtain whose height, brightness and sideways position wave.
// None of them answers true to QueryClassFlag.
//
// Channels of a point: size (1), alpha (2), angle (4) as painted; twinkling stars twinkle
// the size; a glint's life (0) and size (1) run its cycle, channel 6 its size factor and
// channel 9 its starting angle (radians); an aurora point's life (0) is its phase
// coordinate along the curtain. AddPoint, the painting operation, fixes these meanings;
// the player never calls it.
//
// Drawing. The plain, custom and twinkling brushes set up no mask target, so they take
// the plain path whatever their effect; glints and aurora draw into the join mask and
// compose by the blend mode (plainly when the route cannot run). The plain and custom
// brushes write their quads when the clone is made, and again whenever the time line's
// visibility differs from the one written (a cycle starts invisible); the others rewrite
// theirs every frame.
//
// Draws: the twinkling stars draw what their PTwinkles draw (2 at each new value, the
// first step picks), in point order; each glint draws 1 when armed with its random
// phase at creation (in point order) and none when it restarts. AddPoint: twinkling 1,
// bling 1, others none.
//
// Stored forms:
//   "DS_AirBrush" version 3: uint32 point size; uint32 point count, per point float x,
//   y, z, uint32 5, then five pairs (channel i, channel i + 5); the textured part.
//   Reading (unsigned versions): v > 1 as above, where v = 2 stores one float per
//   channel and channel 9 := 0 afterwards; v <= 1 an int32 count and positions alone.
//   The point count and each pair count go through the bounded count read; writes past
//   channel 9 are read and dropped; the first kMaxLiveElements points are kept.
//   "DS_CustomAirBrush" 1: brush link, uint32 frame speed (notified), the brush part.
//   "DS_TwinklingStars" 1: uint32 twinkle speed (notified), the brush part.
//   "DS_Bling" 2: uint32 glint speed, shrink time, grow time, spin speed, minimum size
//   (all notified; v1 stops after the times, keeping spin speed and minimum size 0);
//   the brush part.
//   "DS_Aurora" 1: eleven uint32 (curtain height straight; height, brightness and sway
//   speed, amplitude and length notified; sway direction straight); the brush part.
//
// Index: [brush] [custom] [twinkle] [bling] [aurora]
#pragma once

#include "objects/generators/TexParticleGenerator.h"

#include <vector>

// [brush] -----------------------------------------------------------------------
class DS_AirBrush : public DS_TexParticleGenerator {
public:
    bool QueryClassFlag() const override { return false; }
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // Batch 0 with image 0, through the blend mask when the route is ready, else plainly.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // Rewrites the quads when the visibility differs from the one they hold.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The textured part, one batch, the quads written.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // The painting operation: a point at `position` (w1 to w4 by class); here a plain
    // point with default channels, and the quads written again.
    virtual void AddPoint(const D3DXVECTOR3& position, float w1, float w2, float w3, float w4);

    // With a particles object: batch 0 := one quad per point, point size wide, aspect
    // times that high, turned by the angle channel, coloured by colour 1 with the
    // visibility as alpha factor.
    void RebuildQuads();

    void Write(DS_IOF_Virtual& archive) const override { WriteFields(archive); }
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaParamT<unsigned int> pointSize;
    float aspect = 1.0f;  // not stored
    std::vector<ParticleRecord> points;

    // The particle lists, then the painted points, charged to the show's budget (the
    // points beyond what it holds are dropped, as those beyond kMaxLiveElements are).
    void HoldLists() override;

protected:
    // Whether one more painted point fits under kMaxLiveElements and the show's
    // budget (which then holds it); every AddPoint asks before it adds.
    bool RoomForPoint() { return RoomForOne(pointShare_, budget, points); }
    void WritePoints(DS_IOF_Virtual& archive) const;
    void ReadPoints(DS_IOF_Virtual& archive, uint32_t version);

private:
    float writtenVisibility_ = -1.0f;  // of the quads last written; none yet
    BudgetShare pointShare_{kParticleBudgetBytes};  // a copy holds nothing
};

// [custom] ----------------------------------------------------------------------
class DS_CustomAirBrush : public DS_AirBrush {
public:
    DS_CustomAirBrush();
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // Batch 0 with the brush's current frame.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // The frame speed's clock steps the brush frames; then as DS_AirBrush.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The frame clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // The textured part, one batch, then LoadBrushImage.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // The brush set := a copy of the manager's set of the brush link; aspect := its
    // aspect; the quads written.
    void LoadBrushImage();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    DS_ImageFileLink brushImage;
    MediaSpeedParam frameSpeed;  // scale 0.01
    ImageSet brushSet;           // not stored
};

// [twinkle] ---------------------------------------------------------------------
class DS_TwinklingStars : public DS_AirBrush {
public:
    DS_TwinklingStars();
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // The twinkle speed to t; every point stepped by its step (points never die); the
    // quads written.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The twinkle clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // The textured part, one batch, a twinkle for every point.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // size := w1, alpha := 0.5 + 0.5 u (draws 1, then the twinkle's own), appended.
    void AddPoint(const D3DXVECTOR3& position, float w1, float w2, float w3, float w4) override;
    // A PTwinkle on the size channel around the point's present size.
    static void AddTwinkle(ParticleRecord& point);

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    MediaSpeedParam twinkleSpeed;  // scale 0.01, offset 1
};

// [bling] -----------------------------------------------------------------------
class DS_Bling : public DS_AirBrush {
public:
    DS_Bling();
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // Batches 0 (image 0) and 1 (image 1) joined in the mask, composed by the blend mode.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // Glints stepped by the glint speed's step (a finished one re-armed at once); both
    // batches written: colour 2 into batch 0, colour 1 into batch 1, nothing when
    // either lock fails.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The glint and spin clocks as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // The textured part, two batches, the mask target, every glint armed at a random phase.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // Channel 6 := w1, channel 9 := w3 x 2 pi, armed at a random phase, appended.
    void AddPoint(const D3DXVECTOR3& position, float w1, float w2, float w3, float w4) override;

    // The glint's cycle from its start: life and size 0, a life of T = grow' + shrink'
    // seconds, its size rising to 1 over grow' and falling to 0 over shrink'. A grow time
    // of 0 is a complete rise (size 1 at once); T = 0 completes the life at the first
    // step, whatever its length. Answers T.
    float ArmGlint(ParticleRecord& point) const;
    // ArmGlint, then ten steps of 0.1 u T (draws 1): glints start at different points of
    // their cycle.
    void ArmAtRandomPhase(ParticleRecord& point) const;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    MediaSpeedParam glintSpeed;       // scale 0.02
    TimeParam growTime;               // hundredths of a second
    TimeParam shrinkTime;
    MediaSpeedParam spinSpeed;        // scale 0.02; its clock is the spin angle in radians
    UINTSclaleTo<float> minimumSize;  // scale 0.01

private:
    void WriteGlints(DS_ParticlesObj& object);
};

// [aurora] ----------------------------------------------------------------------
class DS_Aurora : public DS_AirBrush {
public:
    // One wave of the curtain: its clock, relative or pixel amplitude, and wave length.
    struct Wave {
        MediaSpeedParam speed;          // scale 0.03
        UINTSclaleTo<float> amplitude;  // per class
        UINTSclaleTo<float> length;     // scale 1, offset 1
    };

    DS_Aurora();
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // Batch 0 into the join mask, composed by the blend mode.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // The three wave clocks to t (height, brightness, sway), then RebuildCurtain.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The three waves' clocks as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // The textured part, one batch, the mask target.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // size := w1, alpha := w2, angle := w3, phase coordinate := w4; appended.
    void AddPoint(const D3DXVECTOR3& position, float w1, float w2, float w3, float w4) override;

    // With p a point's phase coordinate and c the wave's clock, each wave gives
    // sin(p / length' + c): the height is curtain height x (1 + height amplitude' x
    // that), the alpha factor 1 + brightness amplitude' x that, and the point moves by
    // sway amplitude' x that pixels along the sway direction for its quad only.
    void RebuildCurtain();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    MediaParamT<unsigned int> curtainHeight;
    Wave height;
    Wave brightness;
    Wave sway;  // amplitude in pixels (scale 1)
    MediaParamT<unsigned int> swayDirection;  // degrees, 0 along +x
};
