// The test program's particle generators, registered in this program only (every
// generator base is abstract in the player).
//
// "LumenTestParticles" (on DS_ParticleGenerator) stores version 1, floats drift x,
// drift y and quad side, then the generator part. Its clone gives every source a
// PKinetic at the drift; each update steps the lists, emits trails at the object time,
// and writes batch 0: sources, then trails, as white centred quads of the quad side
// (alpha from the particle). It draws batch 0 without an effect and without a texture.
//
// "LumenTestTexParticles" (on DS_TexParticleGenerator) stores version 1, int32 batch
// count (1 or 2), int32 mask flag, float quad side, then the textured part. With the
// mask flag its clone makes the mask target. Its update steps the lists, emits trails
// and writes its particles in colour 1 (source i into batch i mod batches, trails into
// batch 0). One batch draws through DrawBlendMaskSprites with image 0; two through
// DrawJoinMaskSprites and ComposeMask, or, with mask flag 2, through DrawTwoBatchMask
// (batch 0 the cores with image 0, batch 1 the halos with image 1), whose owners ask
// for the scene exactly when the mask route is ready.
//
// "LumenTestStatic", "LumenTestOrigins" and "LumenTestRegion" store version 1 and then
// their base's part; they draw nothing. The origin generator stores the origin part.
#pragma once

#include "objects/generators/ParticleGenerator.h"
#include "objects/generators/ParticlesObj.h"
#include "objects/generators/PlacementGenerators.h"

#include <memory>

class TestParticleGenerator : public DS_ParticleGenerator {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    void Update(double objectTime, DS_ParticlesObj* object) override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;

    float driftX = 0.0f, driftY = 0.0f;
    float quadSide = 16.0f;
    ColorAlphaPair colour;  // not stored: white, opaque
};

class TestTexGenerator : public DS_TexParticleGenerator {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;
    void Update(double objectTime, DS_ParticlesObj* object) override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    bool NeedsBackground() override;

    int32_t batches = 1;
    int32_t maskFlag = 1;
    float quadSide = 64.0f;
};

class TestStaticGenerator : public DS_StaticGenerator {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;
    void Render(DS_2D_Light*, DS_ParticlesObj*) override {}
};

class TestOriginGenerator : public DS_ParticleOriginGenerator {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;
    void Render(DS_2D_Light*, DS_ParticlesObj*) override {}
};

class TestRegionGenerator : public DS_ParticleRctRgnGenerator {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;
    void Render(DS_2D_Light*, DS_ParticlesObj*) override {}
};

// Sources, then trails, into batch 0 of `object` as centred quads of side `side`.
void WriteParticleLists(DS_ParticlesObj& object, const DS_ParticleGenerator& generator, const ColorAlphaPair& colour,
                        float side);
