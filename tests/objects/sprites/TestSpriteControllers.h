// The test program's sprite controllers: a plain one whose stored form has one field
// of its own before the sprite part, as every concrete controller's has.
#pragma once

#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamArchive.h"

#include <memory>

// Writes its header "LumenTestSprites", version 1, a float drift (pixels per second of
// the controller clock, applied to x) and then the sprite part. Counts the calls the
// run-time side makes into it.
class TestSpriteController : public DS_BaseSpriteProp {
public:
    void Write(DS_IOF_Virtual& archive) const override
    {
        archive.WriteString(L"LumenTestSprites");
        archive.WriteInt(1);
        archive.WriteFloat(drift);
        WritePart(archive);
    }
    void ReadFields(DS_IOF_Virtual& archive, int32_t)
    {
        archive.ReadFloat(drift);
        DS_BaseSpriteProp::ReadFields(archive);
    }
    // Not played here: the stored-form and state tests never make a run-time object.
    DS_ABObj* CreateObject() override { return nullptr; }

    void InitParticle(SpriteState& sprite) override
    {
        ++initCalls;
        sprite.position = RandomPoint();
    }
    void UpdateParticle(SpriteState& sprite) override { sprite.position.x += drift * FrameStep(); }

    float drift = 0.0f;
    int initCalls = 0;
};
