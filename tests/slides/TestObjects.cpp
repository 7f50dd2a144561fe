/*
 * Stores, loads and draws the slide tests' coloured rectangle and records what is done to it. A
 * document object writes its fields, reads them back in the same order, and hands a copy of itself
 * to the scene object it creates. That object builds its quad once, in the constructor, and draws
 * it on request. Draws, updates, restarts and switches append to one log shared by the whole
 * program, so events of several objects stand in call order.
 */
#include "slides/TestObjects.h"

#include "common/ComHolder.h"
#include "document/ClassRegistry.h"
#include "render/Light2D.h"
#include "render/QuadHelpers.h"
#include "render/View2D.h"

std::vector<TestObjectEvent>& TestObjectLog()
{
    static std::vector<TestObjectEvent> log;
    return log;
}

void TestObjectDoc::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"LumenTestObject");
    archive.WriteInt(1);
    archive.WriteInt(id);
    archive.WriteUInt(colour);
    archive.WriteBool(needsBackground);
    for (float v : rect) archive.WriteFloat(v);
    WriteFields(archive);
}

void TestObjectDoc::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // Reading starts at the id: the name and version that Write puts first are not read here, and
    // the version argument does not change the layout.
    archive.ReadInt(id);
    archive.ReadUInt(colour);
    archive.ReadBool(needsBackground);
    for (float& v : rect) archive.ReadFloat(v);
    DS_ABObj_Constructor::ReadFields(archive);
}

// The new object owns a copy, so later changes to this document do not reach it.
DS_ABObj* TestObjectDoc::CreateObject() { return new TestObject(std::make_unique<TestObjectDoc>(*this)); }

LUMEN_REGISTER_OBJECT(TestObjectDoc, L"LumenTestObject");

TestObject::TestObject(std::unique_ptr<TestObjectDoc> clone) : DS_ABObj(std::move(clone))
{
    ScreenQuad rect;
    InitScreenQuad(rect);
    const float* r = Doc().rect;
    // The document stores edges but the helper takes a size: left 10 and right 50 give a width of
    // 40.
    SetScreenQuadCorners(rect, r[0], r[1], r[2] - r[0], r[3] - r[1]);
    if (g_device) CreateQuadRC(g_device, quad_, Doc().colour, rect);
}

void TestObject::Render(DS_2D_Light* context)
{
    bool onBackBuffer = false;
    // Both getters add a reference to the surface they return, and the holders release it at the
    // end of the call.
    ComHolder<IDirect3DSurface9> target, back;
    if (g_device && SUCCEEDED(g_device->GetRenderTarget(0, target.Receive())) &&
        SUCCEEDED(g_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive())))
        onBackBuffer = target.Get() == back.Get();
    TestObjectLog().push_back({TestObjectEvent::kRender, Doc().id, 0, context->IsComposing(), onBackBuffer});
    // An object that asks for the background copies it over its whole target first,
    // as every composer must, then draws its rectangle.
    if (Doc().needsBackground && g_device) {
        ScreenQuad whole;
        InitScreenQuad(whole);
        SetScreenQuadToBackBuffer(g_device, whole);
        SetQuadRCTTexture(g_device, background_, context->GetSceneTexture(), whole);
        context->DrawTexturedQuad(background_);
        background_.texture.Reset();  // the composed texture lives in the default pool
    }
    context->DrawColourQuad(&quad_);
}

void TestObject::SetEnabled(bool enabled)
{
    DS_ABObj::SetEnabled(enabled);
    TestObjectLog().push_back({enabled ? TestObjectEvent::kEnable : TestObjectEvent::kDisable, Doc().id});
}

bool TestObject::NeedsBackground() { return Doc().needsBackground; }

void TestObject::Restart()
{
    DS_ABObj::Restart();
    TestObjectLog().push_back({TestObjectEvent::kRestart, Doc().id});
}

void TestObject::Update(double objectTime)
{
    TestObjectLog().push_back({TestObjectEvent::kUpdate, Doc().id, objectTime});
}
