// The test program's sprite controllers, registered in this program only (the glow
// and single-sprite bases are abstract in the player).
//
// "LumenTestSprites" (a plain DS_ParticleSystemCtrl) stores its own fields before the
// sprite part, as every concrete controller does: version 1, floats first x, first y,
// spacing and drift. Its sprites start in a row (sprite i at first + i x spacing
// along x) and move by drift pixels per second of the controller clock along x.
// With `storeVersionOne` it writes its sprite part as version 1 documents hold it:
// the legacy frame records, second record and durations instead of the links.
#pragma once

#include "objects/sprites/EffectSpriteControllers.h"
#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"

#include <memory>

class TestSpriteController : public DS_ParticleSystemCtrl {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // Sprite i (the i-th call) at (first x + i x spacing, first y).
    void InitParticle(SpriteState& sprite) override;
    void UpdateParticle(SpriteState& sprite) override;

    float firstX = 128.0f;
    float firstY = 128.0f;
    float spacing = 0.0f;
    float drift = 0.0f;
    int initCalls = 0;  // not stored
    bool storeVersionOne = false;  // not stored

private:
    void WriteVersionOnePart(DS_IOF_Virtual& archive) const;
};

// "LumenTestGlow": version 1, floats x and y (where every sprite starts), then the
// glow part.
class TestGlowController : public DS_GlowEffectCtrl {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override { sprite.position = {x, y, 0.0f}; }

    float x = 128.0f;
    float y = 128.0f;
};

// "LumenTestFX": version 1, int32 answer (what SetEffectParams answers when it has an
// effect), then the static part. Its sprites start at its position; SetEffectParams
// counts its calls and, with an effect, selects "Common" with the first image's frame.
class TestFXController : public DS_StatBaseFXCtrl {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;
    void InitParticle(SpriteState& sprite) override { sprite.position = position.value; }
    bool SetEffectParams(DS_2D_Light& context, ParticleGeomArray& geometry) override;

    int32_t answer = 1;
    int paramCalls = 0;  // not stored
};
