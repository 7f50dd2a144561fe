// DS_Firework and DS_FireworkSimple: sparks burst from the generator's point, each flying
// off in a random 3-D direction and leaving a trail of particles that grow and fade.
// Sparks are the source list, trail particles the trail list. Both are drawn as a core
// (batch 0, colour 1) and a larger halo (batch 1, colour 2), image 0 for both, through
// the two-batch glow mask, or plainly (halos, then cores) without it. The composite
// always reads the scene, so NeedsBackground is MaskRouteReady.
//
// The burst follows the time line. A cycle or a schedule: the first frame that is not
// invisible fires one burst of sparks-per-burst sparks living the visible phase's
// duration (fade-in + visible minimum + fade-out, or the window's length), and the next
// invisible frame arms the next burst. Always visible: a fountain, one spark per update
// once the fountain clock passes the next spark time, then the next one 0.5 / sparks
// per burst seconds later (never again for 0 sparks), each living 0.5 s. All times are
// the origin time speed's clock; the origin machinery (emitters) is stored but unused.
// The constructor switches off the random choice of the visible phase's duration, so
// every visible phase lasts its minimum (a copy of the time line keeps that).
//
// An update: the clock, sparks then trails stepped, trails emitted behind the sparks,
// the burst or the fountain, then every spark then every trail particle written into
// both batches (index i in each). A spark's alpha is its own times the time line's
// visibility; a trail particle carries the visibility of its birth. When only one of
// the two batches opens, nothing is written and the open one is closed again.
//
// Limits: a burst stops at kMaxLiveElements live sparks (no spark, nor its draws,
// beyond); trails stop at the trail cap (EmitTrails); each batch holds at most
// kMaxLiveElements quads. A life of no length (a burst of duration 0, a trail life of
// 0) completes at the first step, a step of 0 included: the particle dies there.
//
// Draws (one scene sequence): per trail particle 3 (u, then RandomDirection3D's 2) in
// spark order, emitted before the frame's new sparks; per new spark 2
// (RandomDirection3D). Nothing else here draws.
//
// Stored form ("DS_FireworkSimple", version 1, the version not tested): uint32 sparks
// per burst, spark size (both straight), burst speed, halo factor (both notified); then
// the origin part with no header of its own. Gravity is not stored (0).
#pragma once

#include "objects/generators/PlacementGenerators.h"

#include <memory>

class DS_Firework : public DS_ParticleOriginGenerator {
public:
    // Scales: burst speed x 4, halo factor x 0.04 + 1, gravity x 4 (value 0); life x 0.01
    // (hundredths), trail rate x 2 + 1, trail size x 0.1. Armed; the visible range not random.
    DS_Firework();

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    // The origin time speed to t; Burst with its step and clock; WriteSparkQuads.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The trail counter runs on the origin clock: it follows that clock's preset.
    void PresetClocks(double shownSeconds) override;
    // The textured step, the mask target, the sparks emptied, two batches.
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    bool NeedsBackground() override;

    // Gives a new spark at the static position its behaviour; it is to die after
    // `life` seconds of the origin clock.
    virtual void SpawnSpark(ParticleRecord& spark, float life) = 0;

    // Both lists stepped by dt, trails emitted at clock T, then the burst or the fountain.
    void Burst(float dt, double clock);
    // Sparks, then trail particles, into batches 0 (cores) and 1 (halos).
    void WriteSparkQuads(DS_ParticlesObj& object);

    void WriteFireworkFields(DS_IOF_Virtual& archive) const;
    void ReadFireworkFields(DS_IOF_Virtual& archive);

    MediaParamT<unsigned int> sparksPerBurst;  // in the fountain: sparks per half second
    MediaParamT<unsigned int> sparkSize;       // core side in pixels at size 1
    UINTSclaleTo<float> burstSpeed;            // pixels per second
    UINTSclaleTo<float> haloFactor;            // halo side / core side
    UINTSclaleTo<float> gravity;               // y acceleration of a spark; not stored
    bool armed = true;
    double nextSparkTime = 0.0;  // on the origin clock, which grows all night

private:
    // A spark at the static position, given SpawnSpark (life), appended; none at the cap.
    void AddSpark(float life);
};

class DS_FireworkSimple final : public DS_Firework {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // Alpha := the time line's visibility; k := 1 / life'; PLifeConst (k); PSteady on
    // alpha (0, 1, -k); PSteady on size (0, 1, trail size' x k); PKinetic
    // (RandomDirection3D (speed' x u), 0), u drawn first. Draws 3.
    void AddDefaultProcesses(ParticleRecord& particle, ParticleRecord& spark) override;
    // Life 0, size 1; PLifeConst (1 / life); PKinetic (RandomDirection3D (burst
    // speed'), (0, gravity', 0)). Draws 2.
    void SpawnSpark(ParticleRecord& spark, float life) override;
};
