// DS_FallingStars: shooting stars over a rectangular region of the picture. Stars
// appear at random points of the region at a random rate, fade in, glide in one
// direction while turning slowly, hold, fade out and die; each leaves a trail of the
// generator's default trail particles. Stars are the source list, their trail particles
// the trail list; only the run-time clone has stars (its device step empties the list).
//
// Drawing: every star and trail particle twice, a core in colour 1 and a larger upright
// halo in colour 2. Batches and images: 0 star cores, 1 trail cores, 2 star halos,
// 3 trail halos; through the two-batch glow mask (cores 0, 1; halos 3, 2), plainly
// without it. The mask composite reads the scene, so NeedsBackground is MaskRouteReady.
//
// Clocks: the time speed's accumulated clock T (never t) drives both counters, so their
// intervals never run backwards.
//
// Draws per update, in order: the trails' (3 per trail particle: u, then the
// direction's 2, star by star); the star counter's 1 (always); then 4 per new star:
// y and x of its point in the region, its angle, its spin sign. No star, and no draw,
// beyond kMaxLiveElements live stars.
//
// Stored form ("DS_FallingStars", version 1, not tested on reading): uint32 star speed,
// star rate, direction (degrees), star size, halo factor, hold time, fade-in time,
// fade-out time; the region as twelve floats (no "DS_ParticleRctRgnGenerator" header);
// the textured part. Star speed, halo factor and the times are notified (the times once
// more in any case); star rate, direction and star size are read straight, so their
// derived values (the rate's result, the direction's axes) follow on the clone's copy.
#pragma once

#include "objects/generators/PlacementGenerators.h"

#include <cstdint>
#include <memory>

class DS_FallingStars : public DS_ParticleRctRgnGenerator {
public:
    // Scales: star speed 8, star rate 0.02, halo factor 0.04 offset 1, times 0.01 s;
    // inherited life 0.01 s, trail rate 2 per second, trail size 0.01 (of star size).
    DS_FallingStars();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // The textured step, the mask target, no stored stars, four batches.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // The base step (both lists stepped by the time speed's step, dead stars into the
    // source pool), trails behind the stars at T, new stars at T, then the quads. A steady
    // night allocates nothing.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // Both counters run on the time speed's clock: they follow its preset.
    void PresetClocks(double shownSeconds) override;
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    bool NeedsBackground() override;

    // k := the star counter's count at T; k new stars appended, none past the cap.
    void SpawnStars(double acceleratedTime);
    // A star at a random point of the region: alpha 0, a random angle; it lives fade-in'
    // + hold' + fade-out' seconds, glides at star speed' along (x, -y) of the direction's
    // first axis, fades in over fade-in', turns at star speed' x 0.002 rad/s either way,
    // and fades out over the last fade-out'. Taken from the source pool. Draws 4.
    ParticleRecord MakeStar();
    // Star cores (batch 0, turned, star size S square) and halos (batch 2, upright,
    // halo' x S), trail cores (batch 1, trail size' x S) and halos (batch 3, halo' x
    // trail size' x S), alpha times the visibility. A pair of batches is written only
    // when both lock; a batch that locked is unlocked either way.
    void WriteStarQuads(DS_ParticlesObj& object);

    UINTSclaleTo<float> starSpeed;
    PerSecondCounterRnd starRate;
    MediaDirection direction;
    MediaParamT<unsigned int> starSize;
    UINTSclaleTo<float> haloFactor;
    TimeParam holdTime;
    TimeParam fadeInTime;
    TimeParam fadeOutTime;
};
