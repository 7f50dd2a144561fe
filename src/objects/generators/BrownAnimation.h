// DS_BrownAnimation: animated sprites wandering about a rectangle of the picture. Every
// sprite is a source particle moved by one PBrownian, which reads this generator's
// wander record: its region and its three settings, so a changed setting acts on every
// sprite at once. A copy's walks read the copy's own record. The sprites show image 0,
// its frames driven by the animation speed's clock, at `size` x its pixel size, in
// colour 1 with its alpha; they ignore the time line's visibility.
//
// Device resources: the textured step, stored sources deleted, one batch. The sprites
// are made in the first update and live as long as the run-time object (a restart keeps
// them); a lowered count keeps the sprites there are. The list stops at
// kMaxLiveElements (the stored count is kept).
//
// Update: the animation clock to t and image 0 stepped; the base update (every walk
// steps with the time speed's step, in list order); new sprites up to the count; every
// sprite into batch 0 in list order.
//
// Draws: a new sprite draws 5 (the region point's y, x, then its walk's vy, vx and
// re-target time), in order; the walks draw as PBrownian states.
//
// Stored form ("DS_BrownAnimation", version 2): uint32 sprite count (straight), size,
// wander speed, re-target period, steering time (notified), uint32 animation speed
// (version > 1, unsigned; older keeps 100), then the "DS_ParticleRctRgnGenerator" part.
#pragma once

#include "objects/generators/PlacementGenerators.h"

class DS_BrownAnimation final : public DS_ParticleRctRgnGenerator {
public:
    // Size x 0.01, wander speed x 0.04, re-target period 0.25 + 0.08 x setting s,
    // steering time 0.02 + 0.02 x setting s, animation speed 100 (x 0.01).
    DS_BrownAnimation();
    // Every value, scale and offset, the clock, the sprites; the sprites' walks read
    // the copy's own wander record.
    DS_BrownAnimation(const DS_BrownAnimation& other);
    DS_BrownAnimation& operator=(const DS_BrownAnimation&) = delete;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The animation clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;

    // New sprites at random points of the region until there are as many as the count
    // (at most kMaxLiveElements).
    void Populate();

    MediaParamT<unsigned int> spriteCount;
    UINTSclaleTo<float> size;
    MediaSpeedParam animationSpeed;
    // The walks' record; its region follows `region` before every step.
    BrownianOwner wander;

private:
    void WriteSprites(DS_ParticlesObj& object);
};
