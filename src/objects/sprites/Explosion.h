// DS_ExplosionConstructor: a fireball, one square sprite at the object's position whose
// effect colours a drifting noise between two colours through a gradient. It swells
// while its time line fades in and collapses when the time line turns invisible. Its
// noise offsets come from a seeded sequence, so an explosion repeats its pattern.
//
// Images: the gradient is the first image, the noise the second. Without either, or
// without the effect, the explosion still steps its offsets and draws its numbers, sets
// nothing and asks for no draw (the sprite would paint an opaque square).
//
// Offsets: at each new whole second of the controller clock the next offset becomes the
// current one and a new next offset is drawn; the shader cross-fades between them over
// the second. Whole seconds are taken in double, so a clock past 2^31 s keeps counting.
// The drift (direction's x axis times the drift clock) enters the shader with its whole
// part dropped per component: the noise wraps, so the picture is the same.
//
// Random draws (the scene's one sequence):
// - NextNoiseOffset, random mode non-zero: 2 from the running stream (x, then y).
// - NextNoiseOffset, random mode 0: srand(seed), then the numbers of `index` pairs of
//   which only the last is kept: the first 2 (index - 1) are jumped (SceneRandom::Skip),
//   the last pair drawn. The sequence stays re-seeded afterwards, so later objects of
//   the frame continue from the explosion's seed.
// - CreateDeviceResources: one NextNoiseOffset. SetEffectParams: one at each new whole
//   second. Nothing else draws. Restart resets neither the time line nor the clock.
//
// Stored form: "DS_ExplosionConstructor", int32 2; uint32 noise 1, noise 2, noise 3,
// drift direction (degrees), drift speed; version < 2 only: five uint32 timings in
// milliseconds (fade-in, visible, fade-out, and two that add up to the invisible time);
// uint32 seed; int32 random mode; int32 second colour; then the whole DS_StatBaseFXCtrl
// form. Noise values and drift speed go through their setters, the rest is stored
// directly; the old timings become the time line after the base part is read.
#pragma once

#include "common/ComHolder.h"
#include "objects/sprites/EffectSpriteControllers.h"
#include "params/MediaGeometry.h"

#include <d3dx9math.h>

#include <cstdint>
#include <memory>

class DS_ExplosionConstructor : public DS_StatBaseFXCtrl {
public:
    // Noise 21 (0.79), 15 (0.15), 42 (0.42), direction 0, drift speed 50 (0.25), second
    // colour black, sprite size 250, view speed 100 (the clock runs at double speed).
    DS_ExplosionConstructor();
    DS_ExplosionConstructor(const DS_ExplosionConstructor& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The static step, the gradient and noise textures, then NextNoiseOffset.
    void CreateDeviceResources() override;
    // Sequence index 1, offsets 0, the drift clock 0.
    void Restart() override;
    // The sprite clocks, then the drift as after that much controller clock; only an
    // always-visible explosion carries it (any other time line restarts the sequence,
    // and the drift with it, in each invisible phase).
    void PresetClocks(double shownSeconds) override;
    // Drift clock, then size and alpha by the time line (see the header).
    void UpdateParticle(SpriteState& sprite) override;
    // Steps the offsets, then (with effect, gradient and noise) sets every parameter of
    // "Main" and answers true; otherwise false.
    bool SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry) override;

    void NextNoiseOffset();

    IDirect3DTexture9* GradientTexture() const { return gradient_.Get(); }
    IDirect3DTexture9* NoiseTexture() const { return noise_.Get(); }
    D3DXVECTOR2 CurrentOffset() const { return currentOffset_; }
    D3DXVECTOR2 NextOffset() const { return nextOffset_; }
    uint64_t SequenceIndex() const { return sequenceIndex_; }

    UINTSclaleTo<float> noise1;  // "noise_params" x
    UINTSclaleTo<float> noise2;  // "noise_params" y
    UINTSclaleTo<float> noise3;  // "noise_params" z
    MediaDirection driftDirection;
    MediaSpeedParam driftSpeed;  // its accumulated time is the drift distance
    MediaParamT<unsigned int> seed;
    MediaParamT<int> randomMode;  // non-zero: offsets from the running stream
    SmartCOLORREF secondColour;   // "color2"

private:
    // The five timings of a version-1 document as the time line (mode 1).
    void ApplyLegacyTimings(const uint32_t timings[5]);
    // Offsets 0, index 1, drift clock 0.
    void ResetSequence();

    ComHolder<IDirect3DTexture9> gradient_;
    ComHolder<IDirect3DTexture9> noise_;
    D3DXVECTOR2 currentOffset_{0.0f, 0.0f};
    D3DXVECTOR2 nextOffset_{0.0f, 0.0f};
    double lastWholeSecond_ = 0.0;
    uint64_t sequenceIndex_ = 1;
};
