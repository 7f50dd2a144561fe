// A scene object for the slide tests, stored as "LumenTestObject": it draws an
// opaque coloured rectangle (pre-transformed, so the view does not move it), over a
// copy of the background when it asks for one, and logs
// what the slide does to it: updates with their object time, draws with the state of
// the composition, restarts and switches. Real object families come later; this one
// stands for any of them.
#pragma once

#include "document/SceneObject.h"
#include "render/QuadHelpers.h"

#include <d3d9.h>

#include <string>
#include <vector>

struct TestObjectEvent {
    enum Kind { kUpdate, kRender, kRestart, kEnable, kDisable } kind;
    int id;
    double time = 0;         // kUpdate: the object clock
    bool composing = false;  // kRender: the light composes
    bool onBackBuffer = false;  // kRender: render target 0 is the back buffer
};

// Every test object's events, in order. Tests clear it.
std::vector<TestObjectEvent>& TestObjectLog();

class TestObjectDoc : public DS_ABObj_Constructor {
public:
    TestObjectDoc() = default;
    TestObjectDoc(const TestObjectDoc&) = default;

    // "LumenTestObject", version 1, int32 id, uint32 colour, bool needs-background,
    // four floats (left, top, right, bottom in back-buffer pixels), the base part.
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    DS_ABObj* CreateObject() override;

    int32_t id = 0;
    uint32_t colour = 0xFFFFFFFF;
    bool needsBackground = false;
    float rect[4] = {0, 0, 0, 0};
};

class TestObject : public DS_ABObj {
public:
    explicit TestObject(std::unique_ptr<TestObjectDoc> clone);

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void SetEnabled(bool enabled) override;
    bool NeedsBackground() override;
    void Restart() override;
    void Update(double objectTime) override;

    const TestObjectDoc& Doc() const { return static_cast<const TestObjectDoc&>(Constructor()); }

private:
    SimpleMesh quad_;
    TexturedQuad background_;
};
