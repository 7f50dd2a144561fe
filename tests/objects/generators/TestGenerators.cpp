/*
 * Registers five generator classes by name and implements how they are stored, cloned and, for two
 * of them, drawn. Write puts out the name and version, then the class's own fields, then the
 * base's part; ReadFields takes the same fields in the same order, so the two must change
 * together. For the drawing pair, CreateDeviceResources sizes the batches, Update steps the
 * particles and fills those batches with quads, and Render draws what the last Update wrote.
 */
#include "TestGenerators.h"

#include "document/ClassRegistry.h"
#include "render/Light2D.h"
#include "render/View2D.h"

#include <algorithm>
#include <array>

// Each name here is repeated in the WriteHeader call of its class, so a rename has to touch both
// places.
LUMEN_REGISTER_OBJECT(TestParticleGenerator, L"LumenTestParticles");
LUMEN_REGISTER_OBJECT(TestTexGenerator, L"LumenTestTexParticles");
LUMEN_REGISTER_OBJECT(TestStaticGenerator, L"LumenTestStatic");
LUMEN_REGISTER_OBJECT(TestOriginGenerator, L"LumenTestOrigins");
LUMEN_REGISTER_OBJECT(TestRegionGenerator, L"LumenTestRegion");

namespace {

// ReadFields starts at the first value after this header: it reads back neither the name nor the
// 1.
void WriteHeader(DS_IOF_Virtual& archive, const wchar_t* name)
{
    archive.WriteString(name);
    archive.WriteInt(1);
}

}  // namespace

void WriteParticleLists(DS_ParticlesObj& object, const DS_ParticleGenerator& generator, const ColorAlphaPair& colour,
                        float side)
{
    // Both lists share one batch: 3 sources and 2 trails reserve 5 quads, with the sources at 0 to
    // 2 and the trails at 3 and 4.
    const auto count = static_cast<int32_t>(generator.sources.size() + generator.trails.size());
    object.ReserveBatch(0, count);
    // A batch that did not lock is neither written nor unlocked.
    if (!object.LockBatch(0)) return;
    int32_t index = 0;
    for (const auto* list : {&generator.sources, &generator.trails}) {
        for (const ParticleRecord& particle : *list) object.WriteParticleQuad(colour, particle, 0, index++, side, 1.0f);
    }
    object.UnlockBatch(0);
}

void TestParticleGenerator::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"LumenTestParticles");
    for (float v : {driftX, driftY, quadSide}) archive.WriteFloat(v);
    WriteFields(archive);
}

void TestParticleGenerator::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    for (float* v : {&driftX, &driftY, &quadSide}) archive.ReadFloat(*v);
    DS_ParticleGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> TestParticleGenerator::Clone() const
{
    return std::make_unique<TestParticleGenerator>(*this);
}

void TestParticleGenerator::CreateDeviceResources(DS_ParticlesObj* object)
{
    object->ResizeBatches(1);
    for (ParticleRecord& source : sources) {
        // The source takes ownership of its process through the unique_ptr, so each one needs a
        // PKinetic of its own.
        source.AddProcess(std::make_unique<PKinetic>(D3DXVECTOR3(driftX, driftY, 0.0f), D3DXVECTOR3(0, 0, 0)));
    }
}

void TestParticleGenerator::Update(double objectTime, DS_ParticlesObj* object)
{
    // The quads are written last because both calls before can change the particles: writing
    // earlier would show old positions and miss the trails just emitted.
    DS_ParticleGenerator::Update(objectTime, object);
    EmitTrails(objectTime);
    WriteParticleLists(*object, *this, colour, quadSide);
}

void TestParticleGenerator::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context) return;
    // Direct3D keeps a texture bound until it is replaced, so one left on stage 0 by an earlier
    // draw could otherwise show on these quads.
    g_device->SetTexture(0, nullptr);
    object->DrawBatch(*context, 0, nullptr);
}

// [textured] ----------------------------------------------------------------------

void TestTexGenerator::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"LumenTestTexParticles");
    archive.WriteInt(batches);
    archive.WriteInt(maskFlag);
    archive.WriteFloat(quadSide);
    WriteFields(archive);
}

void TestTexGenerator::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadInt(batches);
    archive.ReadInt(maskFlag);
    archive.ReadFloat(quadSide);
    DS_TexParticleGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> TestTexGenerator::Clone() const
{
    return std::make_unique<TestTexGenerator>(*this);
}

void TestTexGenerator::CreateDeviceResources(DS_ParticlesObj* object)
{
    DS_TexParticleGenerator::CreateDeviceResources(object);
    // Any stored count other than 2 falls back to one batch, so 0 or 5 gives 1.
    object->ResizeBatches(batches == 2 ? 2 : 1);
    if (maskFlag != 0) CreateMaskTarget();
}

void TestTexGenerator::Update(double objectTime, DS_ParticlesObj* object)
{
    DS_ParticleGenerator::Update(objectTime, object);
    EmitTrails(objectTime);
    // At most two batches (CreateDeviceResources); fixed arrays keep the frame free of
    // allocations.
    constexpr size_t kMostBatches = 2;
    // The lower bound keeps the modulo below from dividing by zero when the object has no batch;
    // the upper one keeps the indices inside the two arrays.
    const auto lists = static_cast<size_t>(std::clamp(object->BatchListSize(), 1, int32_t{kMostBatches}));
    std::array<int32_t, kMostBatches> counts{}, next{};
    // The counts must be known before the batches are reserved. With two batches, 5 sources and 4
    // trails, the sources split 3 and 2, and the trails bring batch 0 to 7.
    for (size_t i = 0; i < sources.size(); ++i) ++counts[i % lists];
    counts[0] += static_cast<int32_t>(trails.size());
    for (size_t b = 0; b < lists; ++b) {
        object->ReserveBatch(static_cast<int32_t>(b), counts[b]);
        object->LockBatch(static_cast<int32_t>(b));
    }
    // Neighbouring sources go to different batches, so both stay locked throughout, and next holds
    // the following free quad of each. Trails then carry on in batch 0 after its last source.
    for (size_t i = 0; i < sources.size(); ++i)
        object->WriteParticleQuad(colour1, sources[i], static_cast<int32_t>(i % lists), next[i % lists]++, quadSide,
                                  1.0f);
    for (const ParticleRecord& trail : trails) object->WriteParticleQuad(colour1, trail, 0, next[0]++, quadSide, 1.0f);
    for (size_t b = 0; b < lists; ++b) object->UnlockBatch(static_cast<int32_t>(b));
}

void TestTexGenerator::Render(DS_2D_Light* context, DS_ParticlesObj* object)
{
    if (!context) return;
    // The object's real batch count decides first, so mask flag 2 matters only when there are two
    // batches.
    if (object->BatchListSize() == 1) {
        DrawBlendMaskSprites(*context, CurrentFrameTexture(0), *object);
        return;
    }
    if (maskFlag == 2) {
        const BatchImage cores[] = {{0, 0}}, halos[] = {{1, 1}};
        DrawTwoBatchMask(*context, *object, cores, halos);
        return;
    }
    // The mask is composed only if the sprites were drawn into it.
    if (DrawJoinMaskSprites(*object, object->BatchListSize() - 1, *context)) ComposeMask(*context);
}

bool TestTexGenerator::NeedsBackground()
{
    return maskFlag == 2 ? MaskRouteReady() : DS_TexParticleGenerator::NeedsBackground();
}

// [placement] ---------------------------------------------------------------------

void TestStaticGenerator::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"LumenTestStatic");
    WriteFields(archive);
}

// The extra version parameter makes this a separate overload that hides the base's one-argument
// ReadFields, so the base has to be named in the call.
void TestStaticGenerator::ReadFields(DS_IOF_Virtual& archive, int32_t) { DS_StaticGenerator::ReadFields(archive); }

std::unique_ptr<DS_ParticleGenerator> TestStaticGenerator::Clone() const
{
    return std::make_unique<TestStaticGenerator>(*this);
}

void TestOriginGenerator::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"LumenTestOrigins");
    // The origin part has a writer of its own, used here in place of WriteFields; the base's
    // ReadFields reads it back.
    WriteOriginPart(archive);
}

void TestOriginGenerator::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    DS_ParticleOriginGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> TestOriginGenerator::Clone() const
{
    return std::make_unique<TestOriginGenerator>(*this);
}

void TestRegionGenerator::Write(DS_IOF_Virtual& archive) const
{
    WriteHeader(archive, L"LumenTestRegion");
    WriteFields(archive);
}

void TestRegionGenerator::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    DS_ParticleRctRgnGenerator::ReadFields(archive);
}

std::unique_ptr<DS_ParticleGenerator> TestRegionGenerator::Clone() const
{
    return std::make_unique<TestRegionGenerator>(*this);
}
