// Particle slides on a real device: one-slide documents holding generators and their
// pictures (embedded through the recipe's images), loaded and played through the
// slide show on the effect fixture.
#pragma once

#include "effects/EffectSceneFixture.h"

#include "objects/generators/ParticleGenerator.h"
#include "objects/generators/ParticlesObj.h"
#include "objects/generators/TexParticleGenerator.h"
#include "support/DeviceRefusals.h"

// Steps a particle benchmark runs before it measures an update: six seconds, in which
// the pools of particles that live up to three seconds grow to their flow's peak.
inline constexpr int kParticleWarmUpSteps = 360;

// Side of the test particle pictures.
inline constexpr UINT kParticlePictureSide = 64;

// A white dot: opaque within 12 texels of the centre, fading to transparent at 32.
D3DCOLOR DotTexel(UINT x, UINT y);
// Opaque quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
D3DCOLOR QuadrantTexel(UINT x, UINT y);
// A plain file's link for an embedded particle picture (`n` tells them apart).
FileLinkKey ParticlePictureLink(int n);
// One picture of kParticlePictureSide square as an embedded image of one frame.
EmbeddedImage ParticlePicture(const FileLinkKey& link, TexelFunction texel);
// The scene sequence's state after Seed(seed) and `count` draws: what a step that drew
// `count` numbers after that seed leaves (the sequence itself is left as it was).
uint32_t StateAfterSeed(uint32_t seed, uint64_t count);
// The benchmarks' aurora: 40 points of `image` screened through the particle mask, a
// curtain 240 high swaying across the middle of a 1024 x 768 picture.
std::unique_ptr<DS_ABObj_Constructor> BenchAurora(const FileLinkKey& image);

// The draw cases of a generator drawn through the two-batch glow mask: each blend mode
// through the effect (the composite reads the scene whatever the mode), and plainly
// without an effect.
struct GlowDrawCase {
    const char* what;
    int32_t mode;
    bool effect;

    void ApplyTo(DS_TexParticleGenerator& g) const
    {
        g.blendMode.value = mode;
        if (!effect) g.effectLink = DS_HLSLEffectFile();
    }
};
inline const GlowDrawCase kGlowDrawCases[] = {
    {"mode 0", 0, true}, {"mode 1", 1, true}, {"mode 2", 2, true}, {"mode 3", 3, true}, {"no effect", 1, false}};

class ParticleSceneFixture : public EffectSceneFixture {
protected:
    // The run-time clone of list entry `index`.
    template <class T>
    T& Generator(size_t index)
    {
        return dynamic_cast<T&>(Particles(index).Generator());
    }
    // The run-time object of list entry `index`.
    DS_ParticlesObj& Particles(size_t index) { return dynamic_cast<DS_ParticlesObj&>(Object(index)); }

    // A picture of `texel`, the given images, no effects.
    static EffectSlideRecipe PlainRecipe(TexelFunction picture, std::vector<EmbeddedImage> images = {})
    {
        EffectSlideRecipe recipe(256, 256, std::move(picture));
        recipe.embeddedEffects.clear();
        recipe.images = std::move(images);
        return recipe;
    }

    // One frame at `t` in which the device refuses the `n`-th off-screen render target
    // the frame sets (DeviceRefusals), drawn over a back buffer cleared to magenta: one
    // that holds nothing of the frame, as after a discarding present. The refusal must
    // have come.
    PixelProbe FrameRefusingTarget(int n, double t)
    {
        DeviceRefusals refusals(device_.Get());
        refusals.RefuseOffScreenTarget(n);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
        Frame(t);
        EXPECT_EQ(refusals.RefusedTargets(), 1) << "target " << n << " was never set";
        return ProbeBackBuffer();
    }
};
