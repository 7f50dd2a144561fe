// Sprite slides on a real device: one-slide documents holding sprite controllers and
// their pictures (embedded through the recipe's images), loaded and played through
// the slide show on the effect fixture.
#pragma once

#include "effects/EffectSceneFixture.h"

#include "objects/sprites/SpriteObjects.h"

#include <memory>
#include <vector>

// Side of the test sprite pictures.
inline constexpr UINT kSpritePictureSide = 64;

// A 64 x 64 picture in four quadrants: red top-left, green top-right, blue
// bottom-left, yellow bottom-right, all opaque.
D3DCOLOR QuadrantTexel(UINT x, UINT y);

// A plain file's link for an embedded sprite picture (`n` tells them apart).
FileLinkKey SpritePictureLink(int n);

// One picture as an embedded image of one frame.
EmbeddedImage SpritePicture(const FileLinkKey& link, TexelFunction texel, UINT width = kSpritePictureSide,
                            UINT height = kSpritePictureSide);

class SpriteSceneFixture : public EffectSceneFixture {
protected:
    // The clone the run-time object of list entry `index` works on.
    template <class T>
    T& Controller(size_t index)
    {
        return dynamic_cast<T&>(Object(index).Constructor());
    }
    // The sprite states of list entry `index` (a sprite-array object).
    const std::vector<std::unique_ptr<SpriteState>>& Sprites(size_t index)
    {
        return dynamic_cast<DS_SpriteArrayObj&>(Object(index)).Geometry().Sprites();
    }
};
