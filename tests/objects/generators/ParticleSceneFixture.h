// Particle slides on a real device: one-slide documents holding generators and their
// pictures (embedded through the recipe's images), loaded and played through the
// slide show on the effect fixture.
#pragma once

#include "effects/EffectSceneFixture.h"

#include "objects/generators/ParticleGenerator.h"
#include "objects/generators/ParticlesObj.h"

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
};
