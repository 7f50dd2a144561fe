// DS_DischargeFXConstructor: a jagged electric bolt between a start and an end point,
// one glowing sprite per segment (drawn by DS_GlowingObj). Every 0.1 s of controller
// clock a new random path is made; between two paths every segment glides from the
// current one toward the next at the morph rate, and each sprite's v half of the bolt
// strip flickers at the flicker interval of object time.
//
// The bolt strip is the first image, preset when device resources are made: the module
// image ("common_res.dll", 95) for a style other than 0, 98 for style 0, whatever was
// stored. Glow texture A (the halo) is the second image; without it the glow asks for
// no composition and only the strips are drawn.
//
// Segment cap (the stored count is kept): paths hold m = min(sprite count,
// kMaxBoltSegments) segments, no more than one buffer can draw. Sprites at or past m
// index no path: they get zero half sizes and still flicker.
//
// Random draws (the scene's one sequence):
// - GeneratePath: 2 per segment but the last (a, then b), in segment order.
// - InitParticle: both paths anew, 4 (m - 1). Only the last new sprite's paths are
//   ever seen, so each call jumps its draws (SceneRandom::Skip) and keeps the state it
//   started from; the paths are made from that state when they are first read.
// - PreUpdate: one path, 2 (m - 1), when 0.1 s of clock has passed since the last one.
// - UpdateParticle: 2 per sprite (parity of the v half, then of the swap) when its
//   flicker interval has passed, else none.
//
// Stored form: "DS_DischargeFXConstructor", int32 1; start point 3 x float32; end point
// 3 x float32; uint32 jitter, int32 style, uint32 flicker interval, uint32 morph rate;
// then the whole DS_GlowEffectCtrl form. Points and style are stored directly, the
// three scaled values through their setters.
#pragma once

#include "common/NumericGuards.h"
#include "objects/sprites/EffectSpriteControllers.h"

#include <cstdint>
#include <memory>
#include <vector>

// The most segments a bolt's paths hold: all one buffer can draw.
inline constexpr uint32_t kMaxBoltSegments = kMaxQuadsPerBuffer;

class DS_DischargeFXConstructor : public DS_GlowEffectCtrl {
public:
    struct Segment {
        D3DXVECTOR3 midpoint{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};  // unit, or zero
        D3DXVECTOR3 cross{0.0f, 0.0f, 0.0f};      // unit, or zero
        float length = 0.0f;
    };
    using Path = std::vector<Segment>;

    // Glow effect ("common_res.dll", 97), sprite size 50, blend mode 1, colour 0xFFFFCC,
    // glow colour 0xFF9900, jitter 50 (0.5), style 1, flicker 100 (just below 0 s),
    // morph 50 (5.0).
    DS_DischargeFXConstructor();
    DS_DischargeFXConstructor(const DS_DischargeFXConstructor& other) = default;

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleSystemCtrl> Clone() const override;

    // The strip link by style, then the glow controller's resources; while the placement
    // flag is false the points go to (100, 100) and (right edge - 100, bottom edge - 100).
    void CreateDeviceResources() override;
    // Last regeneration 0, then the clock and the time line's cycle.
    void Restart() override;
    // Both paths anew (see the draws above); the sprite is not used.
    void InitParticle(SpriteState& sprite) override;
    void PreUpdate() override;
    // The next sprite along the bolt: its segment between the two paths, its u pair
    // (caps only at the ends), its flicker.
    void UpdateParticle(SpriteState& sprite) override;

    // `path` (as long as it is) from the start to the end point: each segment covers
    // the remaining distance over the segments left, turned by the jitter; the last one
    // ends at the end point. Normalisations keep a zero vector zero.
    void GeneratePath(Path& path) const;
    // Segments the paths hold: min(sprite count, kMaxBoltSegments).
    uint32_t PathSegments() const;

    const Path& CurrentPath();
    const Path& NextPath();
    double LastRegeneration() const { return lastRegeneration_; }
    bool Regenerated() const { return regenerated_; }

    MediaParamT<D3DXVECTOR3> startPoint;
    MediaParamT<D3DXVECTOR3> endPoint;
    UINTSclaleTo<float> jitter;    // sideways randomness, relative to the remaining distance
    MediaParamT<int> style;        // 0: strip 98, else strip 95
    UINTSclaleTo<float> flicker;   // seconds of object time between flickers: 0.1 - 0.001 x value
    UINTSclaleTo<float> morph;     // how fast segments glide toward the next path

private:
    // Makes the paths from the state kept by the last InitParticle, once.
    void MakePendingPaths();

    Path current_;
    Path next_;
    D3DXVECTOR3 cachedStart_{0.0f, 0.0f, 0.0f};
    uint32_t segmentCounter_ = 0;
    double lastRegeneration_ = 0.0;  // controller clock (double: it runs all night)
    bool regenerated_ = true;
    bool pathsPending_ = false;
    uint32_t pendingState_ = 0;
};
