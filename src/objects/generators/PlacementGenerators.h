// The three abstract placement generators on the textured generator, and the emitter
// record of the origin generator.
//
// DS_StaticGenerator: the particles belong to one point (picture pixels).
// DS_ParticleOriginGenerator: emitters (MovingOrigin) spawned from that point at a rate
//   times the time line's visibility, launched in a direction sector, aged by their
//   callbacks and deleted when their life runs out. Its Update steps the emitters, not
//   the particle lists. Spawning draws 1 per emitter (the direction); an invisible phase
//   is caught up as a burst. The spawn loop is bounded: it stops at the emitter cap
//   (kMaxLiveElements, or the show's budget; the rest waits for room), and a
//   subtraction that no longer lowers the accumulator resets it to 0 and ends the loop.
//   The accumulator is a double.
// DS_ParticleRctRgnGenerator: the particles belong to a rectangle (a MediaQuad).
//
// Stored forms:
//   "DS_StaticGenerator" version 1: float x, y, z (straight), the textured part.
//   The origin part, with no header of its own and no static part: uint32 origin life
//   (x 0.04 s, notified), origins per second, sprite size, direction (straight), origin
//   time speed (x 0.02, notified); float x, y, z (straight); the textured part.
//   "DS_ParticleOriginGenerator" version 1, then the origin part: the header form of
//   the abstract class itself (WriteFields); no document stores it, no reader reads it.
//   "DS_ParticleRctRgnGenerator" version 1: the region as twelve floats, the textured part.
//
// Index: [static] [emitter] [origin] [region]
#pragma once

#include "objects/generators/TexParticleGenerator.h"
#include "params/MediaGeometry.h"

#include <array>
#include <cstddef>
#include <vector>

// [static] ----------------------------------------------------------------------
class DS_StaticGenerator : public DS_TexParticleGenerator {
public:
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaParamT<D3DXVECTOR3> position;
};

// [emitter] ---------------------------------------------------------------------
struct MovingOrigin;
// An emitter behaviour's arguments: at most two, a missing one reads 0.
using OriginArguments = std::array<float, 2>;
// One step of an emitter's behaviour with its arguments.
using OriginCallback = void (*)(MovingOrigin& origin, float dt, const OriginArguments& arguments);

// An emitter's behaviours in order, held in place (at most kCapacity; further ones are
// not kept): a steady flow of emitters allocates nothing.
class OriginCallbackList {
public:
    struct Callback {
        OriginCallback step = nullptr;
        OriginArguments arguments{};
    };
    static constexpr size_t kCapacity = 8;

    void push_back(const Callback& callback)
    {
        if (count_ < kCapacity) items_[count_++] = callback;
    }
    size_t size() const { return count_; }
    const Callback& operator[](size_t i) const { return items_[i]; }
    const Callback* begin() const { return items_.data(); }
    const Callback* end() const { return items_.data() + count_; }

private:
    std::array<Callback, kCapacity> items_{};
    size_t count_ = 0;
};

struct MovingOrigin {
    // life -= dt, then every callback in order.
    void Step(float dt);

    float life = -1.0f;  // dies below 0
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, -200.0f, 0.0f};
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisA{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axisB{0.0f, 1.0f, 0.0f};
    float size = 100.0f;
    float alpha = 1.0f;
    OriginCallbackList callbacks;
};

// position += v dt + a (dt (dt / 2)); v += a dt.
void OriginKinematics(MovingOrigin& origin, float dt, const OriginArguments& arguments);
// (rate): size += rate dt.
void OriginGrow(MovingOrigin& origin, float dt, const OriginArguments& arguments);
// (rate, threshold): alpha += rate dt while threshold < life.
void OriginFadeIn(MovingOrigin& origin, float dt, const OriginArguments& arguments);
// (rate, threshold): alpha -= rate dt while threshold > life.
void OriginFadeOut(MovingOrigin& origin, float dt, const OriginArguments& arguments);
// (degrees per second): both axes turned about z, then made unit again (a night of
// turns would otherwise let them drift from length 1).
void OriginSpin(MovingOrigin& origin, float dt, const OriginArguments& arguments);

// [origin] ----------------------------------------------------------------------
class DS_ParticleOriginGenerator : public DS_StaticGenerator {
public:
    // Origin life scale 0.04, origin time speed 50 at scale 0.02.
    DS_ParticleOriginGenerator();

    // The origin time speed to t; SpawnByRate with its step.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The origin clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    // A new emitter: life := origin life', velocity := 100 x the direction's random
    // unit vector (draws 1), position := the static position, axes (1,0,0), (0,1,0).
    virtual MovingOrigin SpawnOrigin();

    // ExpireOrigins (dt), then as many SpawnOrigin as the accumulated time holds at
    // 1 / (visibility x origins per second) each (none while that product is 0).
    void SpawnByRate(float dt);
    // Steps every emitter in order and removes those whose life fell below 0 (given
    // back to the show's budget).
    void ExpireOrigins(float dt);

    void WriteOriginPart(DS_IOF_Virtual& archive) const;
    // The header form: string "DS_ParticleOriginGenerator", int32 1, the origin part.
    void WriteFields(DS_IOF_Virtual& archive) const;
    // The origin part (without header).
    void ReadFields(DS_IOF_Virtual& archive);

    UINTSclaleTo<float> originLife;
    MediaParamT<unsigned int> originsPerSecond;
    MediaParamT<unsigned int> spriteSize;
    MediaSector direction;
    MediaSpeedParam originTimeSpeed;
    std::vector<MovingOrigin> origins;
    double spawnAccumulator = 0.0;

    // The particle lists, then the origins, charged to the show's budget.
    void HoldLists() override;

private:
    BudgetShare originShare_{sizeof(MovingOrigin)};  // a copy holds nothing
};

// [region] ----------------------------------------------------------------------
class DS_ParticleRctRgnGenerator : public DS_TexParticleGenerator {
public:
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaQuad region;
};
