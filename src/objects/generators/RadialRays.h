// DS_RadialRays: a fan of textured rays around the generator's position (a sunburst)
// that turns, turns back or swings, may be irregular (lengths and spacing from a seed,
// the same every frame), and follows the visibility by growing (coupling 0) or fading
// (coupling 1). One batch of one quad per ray, rebuilt in the device step and in every
// render, drawn through the textured family's blend-mask route with the image set of
// the image index (no frame there: plainly, the rays in their vertex colour).
//
// Draws (one scene sequence): every build first draws one number, saved. A regular fan
// draws nothing else and does not seed. An irregular fan seeds with its seed, draws 2
// per ray (length factor, then the next spacing) and ends with srand(saved): the
// sequence goes on from the number drawn first. A failed lock, a ray count of 0, or a
// missing effect or image changes none of this. Updates draw nothing.
//
// Limits: at most kMaxQuadsPerBuffer rays (beyond it no quads and no draws); the
// stored count is kept. The rotation starts as identity.
//
// Stored form ("DS_RadialRays", version 1, not tested): uint32 ray length, ray width,
// ray count; int32 image index, irregular; uint32 seed, length spread, rotation speed;
// int32 rotation mode; uint32 fade depth, swing amplitude; the "DS_StaticGenerator"
// part. Length spread, rotation speed, fade depth and swing amplitude are notified.
#pragma once

#include "objects/generators/PlacementGenerators.h"

#include <memory>

class DS_RadialRays : public DS_StaticGenerator {
public:
    // Spread and fade depth (-0.01, 1), rotation speed 0.02, swing 0.02; values 0.
    DS_RadialRays();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // The textured step, the mask target, one batch, a build.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // The rotation clock to t; the fan angle by the rotation mode (0 a, 1 -a, 2
    // sin(a) x swing amplitude, others a).
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The rotation clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // A build, then batch 0 by the blend-mask route with the image set's current frame;
    // without one (no such set, no frames) plainly, in the vertex colour.
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // The family's answer, while the image index names a frame.
    bool NeedsBackground() override;

    // The fan into batch 0 (see the draws above).
    void BuildRays(DS_ParticlesObj& object);

    MediaParamT<unsigned int> rayLength;
    MediaParamT<unsigned int> rayWidth;
    MediaParamT<unsigned int> rayCount;
    MediaParamT<int> imageIndex;
    MediaParamT<int> irregular;
    MediaParamT<unsigned int> seed;
    UINTSclaleTo<float> lengthSpread;
    MediaSpeedParam rotationSpeed;
    MediaParamT<int> rotationMode;
    UINTSclaleTo<float> fadeDepth;
    UINTSclaleTo<float> swingAmplitude;
    D3DXMATRIX rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
