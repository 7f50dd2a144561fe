// DS_ParticleGenerator: the document class at the root of every particle generator.
// It owns two particle lists, the sources and the trails, the settings every generator
// shares, the stepping of both lists, the emission of trail particles behind moving
// sources and the default behaviour of a new trail particle.
//
// A generator lives twice: the document object, and the clone a DS_ParticlesObj owns
// (CreateObject); only the clone is stepped and drawn.
//
// Clocks. The object time arrives in double; the time speed (value 50, scale 0.02)
// and the trail counter take their differences in double, then particles step in float.
//
// Limits: sources, and trails, stop at kMaxLiveElements, or earlier when the show's
// budget is spent. Every stored source is read; the first kMaxLiveElements are kept
// (and of those what the budget holds). Emission stops at the trail cap.
//
// Particles are pooled: dead sources and trails are kept (sourcePool, trailPool) and new
// ones take their storage, so a steady flow allocates nothing.
//
// Draws: EmitTrails draws 3 per trail particle (AddDefaultProcesses: u, then the
// direction's 2), in source order; Update draws what the particles' processes draw.
//
// Stored form ("DS_ParticleGenerator", version 3): int32 source count, x, y, z per
// source; uint32 life, trail rate, trail size, speed; int32 trail switch; the
// "DS_ABObj_Constructor" part. Versions compare unsigned: v > 1 holds the sources;
// v < 3 takes life 20, rate 30, size 0, speed 0, switch 0 through the setters; else
// rate and switch are read straight, the rest notified.
#pragma once

#include "document/SceneObject.h"
#include "objects/generators/ParticleRecord.h"
#include "params/ScaledParam.h"

#include <cstdint>
#include <memory>
#include <vector>

class DS_ParticlesObj;

class DS_ParticleGenerator : public DS_ABObj_Constructor {
public:
    // Time speed 50; life, rate, size, speed and switch as a version-1 document gets them.
    DS_ParticleGenerator();
    // Values, scales and offsets (derived values recomputed), the last emission, the time
    // speed's clock, and both lists record by record (processes cloned).
    DS_ParticleGenerator(const DS_ParticleGenerator& other);
    ~DS_ParticleGenerator() override;

    // A DS_ParticlesObj around a Clone.
    DS_ABObj* CreateObject() override;

    // [family operations]
    virtual void Render(DS_2D_Light* context, DS_ParticlesObj* object) = 0;
    // The time speed to t; then both lists stepped by its step, sources first (dead
    // trails into the trail pool).
    virtual void Update(double objectTime, DS_ParticlesObj* object);
    // The time speed's clock and the trail counter as after `shownSeconds` of showing;
    // classes with clocks of their own add theirs.
    void PresetClocks(double shownSeconds) override;
    virtual void CreateDeviceResources(DS_ParticlesObj* object) = 0;
    virtual bool HitTest(float x, float y);
    virtual bool NeedsBackground();
    // Alpha := the source's; PAgeConst (life'); PFade (alpha, 0, life', -1); PKinetic
    // (RandomDirection3D (speed' x u), 0), u drawn first. Draws 3.
    virtual void AddDefaultProcesses(ParticleRecord& particle, ParticleRecord& source);
    virtual std::unique_ptr<DS_ParticleGenerator> Clone() const = 0;

    // n := the trail counter's count at t. With the switch on and n > 0: for each
    // source, n particles evenly between its previous and its present position (ends
    // excluded), each taken from the trail pool and given AddDefaultProcesses; then every source's previous position
    // := its position. Stops at the trail cap.
    void EmitTrails(double objectTime);
    // Steps the sources and then the trails with dt and erases the dead ones (order kept,
    // their storage into the pools); what died goes back to the show's budget.
    void StepParticles(float dt);
    // Whether the sources (the trails) may take one more: under kMaxLiveElements and
    // within the show's budget.
    bool SourceRoom() { return RoomForOne(sourceShare_, budget, sources); }
    bool TrailRoom() { return RoomForOne(trailShare_, budget, trails); }
    // The run-time object is made: the live lists as they are (stored ones too) are
    // charged to the show's budget; what does not fit is dropped from the end.
    virtual void HoldLists();

    void Write(DS_IOF_Virtual& archive) const override { WriteFields(archive); }
    void WriteFields(DS_IOF_Virtual& archive) const;
    // Reads the part with its header; descendants call it at the end of their reading.
    void ReadFields(DS_IOF_Virtual& archive);

    UINTSclaleTo<float> life;
    PerSecondCounter trailRate;
    UINTSclaleTo<float> trailSize;
    UINTSclaleTo<float> speed;
    MediaParamT<int> trailSwitch;
    MediaSpeedParam timeSpeed;  // not stored
    std::vector<ParticleRecord> sources;
    std::vector<ParticleRecord> trails;
    ParticlePool sourcePool;  // not copied
    ParticlePool trailPool;   // not copied

private:
    BudgetShare sourceShare_{kParticleBudgetBytes};  // a copy holds nothing
    BudgetShare trailShare_{kParticleBudgetBytes};
};
