// DS_Smoke: a column of smoke puffs from one point. The origin generator launches
// emitters at its rate in its direction sector; each emitter is one puff that drifts
// with a sideways wind, grows from 0.5 to 1.5 of the sprite size over its life, fades
// in over its first fifth (rate 5 x the visibility at spawn, less the steady fade-out
// of 1 per second) and turns at its own rate. Drawn as one batch with image 0
// (TexturedSprites.h).
//
// Device resources: the textured step, one batch, then five seconds of emission in
// advance (100 spawns by rate of 0.05 s), so the column stands at the first frame. An
// object invisible at that moment makes none. A slide restart keeps the puffs.
//
// Update: the origin time speed to t, SpawnByRate with its step, then every puff into
// batch 0 in list order. With no puff left the batch holds none.
//
// Draws: the base spawn's 1 (the direction), then the spin rate, then the axis angle:
// 3 per puff, in spawn order. Nothing else draws.
//
// Stored form ("DS_Smoke", version 1, not tested): uint32 wind (notified), then the
// origin part with no header of its own.
#pragma once

#include "objects/generators/PlacementGenerators.h"

class DS_Smoke final : public DS_ParticleOriginGenerator {
public:
    // Wind scale 2, offset -100: setting 50 is no wind.
    DS_Smoke();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    void Update(double objectTime, DS_ParticlesObj* object) override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    // The base emitter with the wind as its sideways acceleration and the callbacks
    // kinematics, grow (1 / life; none for a life of 0), fade-in (5 x visibility, while
    // life > 0.8 x life), fade-out (1, once below the life), spin; size 0.5, alpha 0,
    // both axes turned by a random angle.
    MovingOrigin SpawnOrigin() override;

    // Horizontal acceleration of every puff, pixels per second squared.
    UINTSclaleTo<float> wind;
};
