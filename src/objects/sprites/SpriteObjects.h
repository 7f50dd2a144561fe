// The run-time side of the sprite controllers: the sprite geometry every sprite
// object shares, the animated texture of an image set, and the sprite-array object a
// plain controller draws through the fixed-function sprite draw.
//
// ParticleGeomArray keeps one SpriteState per sprite (in creation order, never
// shrinking), asks its controller (the run-time object's clone, not owned) to update
// every sprite each frame and writes one quad per sprite into its managed buffers.
// The sprite count is bound: a change re-makes the buffers and grows the list.
// Two limits keep a hostile count harmless (the stored count is kept): the list grows
// to the controller's LiveSpriteCount() (or what the show's budget leaves), and the
// buffers hold DrawnSpriteCount() quads; sprites between the two are updated but not
// drawn.
//
// Long runs: the sheet switch time and the animated image's last switch hold clock
// values and are doubles.
//
// DS_GlowingObj draws a glow controller's sprites as a halo in its glow colour into a
// 512 x 512 target of its own, lays the halo over the composed scene and draws the
// sprites over it; DS_FXObj draws a single-sprite controller through its effect.
//
// Index: [geometry] [animated texture] [sprite array] [glowing] [effect sprite]
#pragma once

#include "common/ComHolder.h"
#include "document/SceneObject.h"
#include "objects/sprites/EffectSpriteControllers.h"
#include "objects/sprites/SpriteController.h"
#include "objects/sprites/SpriteState.h"
#include "params/ParamBinding.h"
#include "render/Mesh.h"
#include "resources/ImageSet.h"
#include "resources/RenderTargetPair.h"
#include "resources/TextureKey.h"

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <vector>

// [geometry] -----------------------------------------------------------------
class ParticleGeomArray : public IndexedMesh {
public:
    // `owner` outlives the geometry (the run-time object owns both, the geometry dies first).
    explicit ParticleGeomArray(DS_BaseSpriteProp& owner);
    ParticleGeomArray(const ParticleGeomArray&) = delete;
    ParticleGeomArray& operator=(const ParticleGeomArray&) = delete;
    ~ParticleGeomArray();

    // Calls SetSpriteCount with the parameter's value now and on every change; the
    // binding goes with the geometry.
    void BindSpriteCount(MediaParamT<unsigned int>& count);
    // n = 0 changes nothing. Otherwise buffers for min(n, quad limit) quads on
    // g_device, and new sprites (Init, InitAlphaPulse, the controller's InitParticle)
    // until the list holds the controller's LiveSpriteCount(), or as many as the
    // owner's show budget leaves room for.
    void SetSpriteCount(unsigned int n);
    // The slide restarts: the controller's Restart, then every sprite's timers.
    void Restart();
    // The controller's clock to object time t, its animation speed likewise (both in
    // double), then UpdateParticle for every sprite in order.
    void UpdateSprites(double t);
    // Only when the buffers hold DrawnSpriteCount() quads: positions, colours
    // (GetParticleColour) and uv of the first sprites, with the sheet stepped on the
    // controller clock (1 / frames per second; a rate of 0 never steps, a clock that
    // went back restarts the interval). Without a buffer or lock nothing is written.
    void FillVertices();
    // Texture coordinates of quad `index` in the locked buffer: (u0, v1), (u0, v0),
    // (u1, v1), (u1, v0); nothing outside a lock or past the quads.
    void SetSpriteUV(uint32_t index, const float u[2], const float v[2]);

    const std::vector<std::unique_ptr<SpriteState>>& Sprites() const { return sprites_; }
    DS_BaseSpriteProp& Owner() const { return owner_; }
    double SheetSwitchTime() const { return sheetSwitchTime_; }
    unsigned int SheetFrame() const { return sheetFrame_; }
    uint32_t QuadCount() const { return vertexCount / 4; }

private:
    void StepSheet();
    // The u pair of the sprite or of the sheet frame, and the v pair, mirrored as set.
    void TextureCoordinates(const SpriteState& sprite, float u[2], float v[2]) const;

    DS_BaseSpriteProp& owner_;
    std::vector<std::unique_ptr<SpriteState>> sprites_;
    BudgetShare budgetShare_;  // the sprites' part of the owner's show budget
    double sheetSwitchTime_ = 0.0;
    unsigned int sheetFrame_ = 0;
    ParamBindingList bindings_;  // last: unbinds before the sprites go
};

// [animated texture] ---------------------------------------------------------
// Geometry with its own copy of an image set, stepped on a clock of its owner.
template <class Geometry>
class AnimatedTexture : public Geometry {
public:
    using Geometry::Geometry;

    // A copy of `images` (a reference to each frame); frame index and switch time 0.
    void SetImages(const ImageSet& images)
    {
        images_ = images;
        frameIndex_ = 0;
        lastSwitch_ = 0.0;
    }
    // True when the current frame has shown its duration at `clock`: the next frame
    // (modulo the durations) from `clock` on. A set without durations never steps; a
    // clock that went back moves the switch time back with it.
    bool Step(double clock)
    {
        if (images_.durations.empty()) return false;
        if (clock < lastSwitch_) lastSwitch_ = clock;
        if (frameIndex_ >= images_.durations.size()) frameIndex_ = 0;
        if (clock - lastSwitch_ < images_.durations[frameIndex_]) return false;
        lastSwitch_ = clock;
        frameIndex_ = static_cast<uint32_t>((frameIndex_ + 1) % images_.durations.size());
        return true;
    }
    // The current frame's texture (not referenced); null past the frames.
    IDirect3DTexture9* CurrentTexture() const { return images_.Frame(frameIndex_); }
    const ImageSet& Images() const { return images_; }
    uint32_t FrameIndex() const { return frameIndex_; }
    double LastSwitch() const { return lastSwitch_; }

private:
    ImageSet images_;
    uint32_t frameIndex_ = 0;
    double lastSwitch_ = 0.0;
};

// [sprite array] -------------------------------------------------------------
// Draws through the context's DrawSpriteArray: min(GetActiveCount(), DrawnSpriteCount())
// sprites with the current frame of the first image and the optional second image.
class DS_SpriteArrayObj final : public DS_ABObj {
public:
    // Takes the clone: images from the first link (a module package when the package
    // flag is 1), the sprite count bound (sprites and buffers made at once), and the
    // second link's current frame when its path is not empty.
    explicit DS_SpriteArrayObj(std::unique_ptr<DS_BaseSpriteProp> clone);
    ~DS_SpriteArrayObj() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    // The controller's pixel rectangle from its fractions and the current picture.
    void RecomputeLayout() override;
    bool HitTest(int x, int y) override;
    // The clone's Restart (clock and time line), then every sprite's timers.
    void Restart() override;
    // Each sprite's quad bounds; answers false.
    bool AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion* currentView) override;
    // Sprites, then the image frames on the animation speed's clock, then the vertices
    // (every frame, or only when the frame changed with the refill setting).
    void Update(double objectTime) override;

    // The second image with a reference of the caller's own (null without one).
    ComHolder<IDirect3DTexture9> GetSecondImage() const;
    const AnimatedTexture<ParticleGeomArray>& Geometry() const { return geometry_; }
    DS_BaseSpriteProp& Controller() const { return controller_; }

private:
    DS_BaseSpriteProp& controller_;  // the clone the base owns
    AnimatedTexture<ParticleGeomArray> geometry_;
    ComHolder<IDirect3DTexture9> secondImage_;
};

// [glowing] ------------------------------------------------------------------
// The glow in steps, E the controller's effect:
//   1. a := visibility x intensity; the glow colour as floats;
//   2-5. into the cleared glow target (under target and view scope guards, the
//      target's size pushed): the sprites with glow texture A, "Blend_Max";
//   6. "Blend_Screen" (blend mode 1) or "Blend_Normal": the halo in the glow colour
//      over the scene, opaque over the whole target at parallax identity;
//   7. "Common": the sprites with glow texture B over the result.
// GlowReady() is the one answer to "can the glow run": enabled, an effect, the glow
// target's textures and glow texture A. NeedsBackground answers it; without it Render
// draws step 7 alone, and that only with an effect and glow texture B.
class DS_GlowingObj final : public DS_ABObj {
public:
    // Takes the clone: sprites, the controller's device resources and the glow target
    // (the manager's pair under a fresh key, re-made at 512 x 512; the manager releases
    // and restores it with the device).
    explicit DS_GlowingObj(std::unique_ptr<DS_GlowEffectCtrl> clone);
    ~DS_GlowingObj() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    void RecomputeLayout() override {}
    bool NeedsBackground() override { return GlowReady(); }
    // The clone's Restart, then every sprite's timers (a timer past the restarted
    // clock would hold a sprite's flicker back).
    void Restart() override;
    // PreUpdate, the sprites, then the vertices.
    void Update(double objectTime) override;

    bool GlowReady() const;
    const ParticleGeomArray& Geometry() const { return geometry_; }
    DS_GlowEffectCtrl& Controller() const { return controller_; }

private:
    void DrawHalo(DS_2D_Light& context, ID3DXEffect* effect);
    void DrawSprites(DS_2D_Light& context, ID3DXEffect* effect);

    DS_GlowEffectCtrl& controller_;  // the clone the base owns
    ParticleGeomArray geometry_;
    TextureKey key_;
    RenderTargetPair* target_ = nullptr;  // owned by the manager
};

// [effect sprite] ------------------------------------------------------------
// Each frame asks the controller's SetEffectParams (always, effect or not) and draws
// the sprites through the effect when it answers true (nothing without an effect).
class DS_FXObj final : public DS_ABObj {
public:
    // Takes the clone: sprites and the controller's device resources.
    explicit DS_FXObj(std::unique_ptr<DS_StatBaseFXCtrl> clone);
    ~DS_FXObj() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double objectTime) override;

    const ParticleGeomArray& Geometry() const { return geometry_; }
    DS_StatBaseFXCtrl& Controller() const { return controller_; }

private:
    DS_StatBaseFXCtrl& controller_;  // the clone the base owns
    ParticleGeomArray geometry_;
};
