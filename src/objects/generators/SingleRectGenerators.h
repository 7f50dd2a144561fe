// DS_SingleRectGN, DS_Plant and DS_StaticAnimation: generators that show exactly one
// textured quad, given by four corners (picture pixels), through their effect.
//
// The quad is written into batch 0 once per device step: the corners, the generator's
// flips, colour 1 with its alpha byte on all four vertices. Neither class has particles
// nor reads the scene: they never ask for it (no mask target, so the textured family's
// NeedsBackground answers false). Without an effect the quad is drawn plainly with the
// current frame of image 0 (a missing image draws it in its vertex colour); clocks and
// frame steps go on.
//
// DS_Plant bends the quad in the wind: the effect's "Time" is the wind speed's
// accumulated time (value 50 steps with the object time), with "Frequency",
// "WMagnitude", "BMagnitude" and "color" (1, 1, 1, alpha), alpha the visibility under
// coupling 1, else 1.
// DS_StaticAnimation steps image 0's frames by the animation speed's accumulated time
// (value 100: the frames' own durations), backwards when backwards is non-zero, and
// draws "Blend_Normal" with "Color" := colour 1 at alpha byte x visibility.
// Nothing here draws a random number.
//
// Stored forms:
//   "DS_SingleRectGN" version 2: the rectangle as twelve floats (version < 2, unsigned:
//   two more floats, dropped), then the "DS_StaticGenerator" part.
//   "DS_Plant" version 1: uint32 wind speed, frequency, wave magnitude, bend magnitude
//   (notified), the rectangle part. No version test.
//   "DS_StaticAnimation" version 1: uint32 animation speed (notified), int32 backwards
//   (straight), the rectangle part. No version test. Effect link ("common_res.dll", 116).
//
// Index: [rectangle] [plant] [animation]
#pragma once

#include "objects/generators/PlacementGenerators.h"

#include <memory>

// [rectangle] -------------------------------------------------------------------
class DS_SingleRectGN : public DS_StaticGenerator {
public:
    // The textured step; one batch of one quad, written when it can be locked.
    void CreateDeviceResources(DS_ParticlesObj* object) override;

    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaQuad rectangle;

protected:
    // Batch 0 through the effect with `technique` and the parameters `set` gives it, or
    // plainly without an effect.
    template <class SetParameters>
    void DrawQuad(DS_2D_Light* context, DS_ParticlesObj* object, const char* technique, SetParameters set);
};

// [plant] -----------------------------------------------------------------------
class DS_Plant : public DS_SingleRectGN {
public:
    // Wind speed scale 0.02, frequency 0.1, magnitudes 0.002; values 0.
    DS_Plant();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // The wind clock to t; nothing else.
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The wind clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;

    MediaSpeedParam windSpeed;
    UINTSclaleTo<float> frequency;
    UINTSclaleTo<float> waveMagnitude;
    UINTSclaleTo<float> bendMagnitude;
};

// [animation] -------------------------------------------------------------------
class DS_StaticAnimation : public DS_SingleRectGN {
public:
    // Animation speed scale 0.01, value 0; backwards 0; effect ("common_res.dll", 116).
    DS_StaticAnimation();

    void Write(DS_IOF_Virtual& archive) const override;
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    std::unique_ptr<DS_ParticleGenerator> Clone() const override;

    // The animation clock to t, then image 0 stepped to its accumulated time (an absent
    // set is not stepped).
    void Update(double objectTime, DS_ParticlesObj* object) override;
    // The animation clock as after that much showing.
    void PresetClocks(double shownSeconds) override;
    void Render(DS_2D_Light* context, DS_ParticlesObj* object) override;

    MediaSpeedParam animationSpeed;
    MediaParamT<int> backwards;
};
