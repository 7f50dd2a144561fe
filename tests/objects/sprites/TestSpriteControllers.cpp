/*
 * Gives the sprite tests concrete controllers with predictable placement and stored forms. Each
 * Write puts out the class name under which the class is registered, version 1 and the own fields,
 * then the base part. ReadFields expects that header to be consumed already, takes the own fields
 * in the same order and passes the archive to its base. Clones are copies, and call counters let
 * tests see how often a controller was asked.
 */
#include "TestSpriteControllers.h"

#include "document/ClassRegistry.h"
#include "resources/DocResManager.h"

LUMEN_REGISTER_OBJECT(TestSpriteController, L"LumenTestSprites");
LUMEN_REGISTER_OBJECT(TestGlowController, L"LumenTestGlow");
LUMEN_REGISTER_OBJECT(TestFXController, L"LumenTestFX");

void TestSpriteController::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"LumenTestSprites");
    archive.WriteInt(1);
    for (float v : {firstX, firstY, spacing, drift}) archive.WriteFloat(v);
    if (storeVersionOne) WriteVersionOnePart(archive);
    else WritePart(archive);
}

void TestSpriteController::WriteVersionOnePart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BaseSpriteProp");
    archive.WriteInt(1);
    DS_ViewObjCtrl::WriteFields(archive);
    // The order is the layout: version 1 keeps the speed between the count and the size, and the
    // pictures follow as whole records instead of links.
    for (unsigned int v : {spriteCount.value, speed.value, spriteSize.value, transparency.value}) archive.WriteUInt(v);
    archive.WriteInt(blendMode.value);
    archive.WriteInt(static_cast<int32_t>(colour.value));
    for (float v : {alphaPulseSpeed, alphaMin, alphaMax, scaleMin, scaleMax}) archive.WriteFloat(v);
    archive.WriteInt(static_cast<int32_t>(legacyFrames.size()));
    for (const ResourceRecord& frame : legacyFrames) archive.WriteResourceRecord(frame);
    archive.WriteResourceRecord(legacySecondImage);
    archive.WriteUInt(reservedCount);
    archive.WriteFloat(reservedValue);
    archive.WriteUInt(frameCount);
    archive.WriteFloat(framesPerSecond);
    archive.WriteBool(sheetFlag);
    archive.WriteInt(static_cast<int32_t>(legacyDurations.size()));
    for (float duration : legacyDurations) archive.WriteFloat(duration);
}

void TestSpriteController::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    for (float* v : {&firstX, &firstY, &spacing, &drift}) archive.ReadFloat(*v);
    DS_BaseSpriteProp::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> TestSpriteController::Clone() const
{
    auto copy = std::make_unique<TestSpriteController>(*this);
    // A clone places its first sprite at firstX again, however many the original has already
    // placed.
    copy->initCalls = 0;
    return copy;
}

void TestSpriteController::InitParticle(SpriteState& sprite)
{
    // The count is used before it goes up, so with firstX 128 and spacing 10 successive calls give
    // 128, 138 and 148. Respawns count too and continue the row.
    sprite.position = {firstX + static_cast<float>(initCalls) * spacing, firstY, 0.0f};
    ++initCalls;
}

void TestSpriteController::UpdateParticle(SpriteState& sprite) { sprite.position.x += drift * FrameStep(); }

void TestGlowController::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"LumenTestGlow");
    archive.WriteInt(1);
    archive.WriteFloat(x);
    archive.WriteFloat(y);
    WritePart(archive);
}

void TestGlowController::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadFloat(x);
    archive.ReadFloat(y);
    DS_GlowEffectCtrl::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> TestGlowController::Clone() const
{
    return std::make_unique<TestGlowController>(*this);
}

void TestFXController::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"LumenTestFX");
    archive.WriteInt(1);
    archive.WriteInt(answer);
    WritePart(archive);
}

void TestFXController::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    archive.ReadInt(answer);
    DS_StatBaseFXCtrl::ReadFields(archive);
}

std::unique_ptr<DS_ParticleSystemCtrl> TestFXController::Clone() const
{
    return std::make_unique<TestFXController>(*this);
}

bool TestFXController::SetEffectParams(DS_2D_Light&, ParticleGeomArray&)
{
    // Counted before the effect is looked at, so calls without an effect show up as well.
    ++paramCalls;
    if (!Effect()) return false;
    Effect()->SetTechnique("Common");
    // Without a resource manager the texture is set to null, and the result still depends on
    // answer alone.
    Effect()->SetTexture("Texture1", g_docResManager ? g_docResManager->GetImageSet(firstImage).CurrentFrame() : nullptr);
    return answer != 0;
}
