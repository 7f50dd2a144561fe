// What the effect tests share: one-slide documents written by the classes themselves,
// holding a generated picture, effect objects (the first in the list is drawn last)
// and the packed effects embedded under their links, loaded and played on a real
// device through the slide show.
#pragma once

#include "slides/SceneMutation.h"

#include "document/ClassRegistry.h"

#include "effects/fullscreen/BrushObject.h"
#include "effects/fullscreen/FullScreenEffect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Link ids of the packed content effects.
enum EffectLinkId : int32_t { kCopyLink = 75, kLightLink = 76, kWavesLink = 77, kUnderwaterLink = 88 };
inline const std::vector<int32_t> kAllContentEffects{kCopyLink, kLightLink, kWavesLink, kUnderwaterLink};

// Four vertical bands of 64 texels (red, green, blue, white), or horizontal stripes.
D3DCOLOR BandTexel(UINT x, UINT y);
D3DCOLOR StripeTexel(UINT x, UINT y);

using TexelFunction = std::function<D3DCOLOR(UINT x, UINT y)>;
using ObjectList = std::vector<std::unique_ptr<DS_ABObj_Constructor>>;

struct EffectSlideRecipe {
    EffectSlideRecipe(UINT width = 256, UINT height = 256, TexelFunction texels = BandTexel)
        : pictureWidth(width), pictureHeight(height), texel(std::move(texels))
    {
    }

    UINT pictureWidth, pictureHeight;
    TexelFunction texel;
    std::vector<int32_t> embeddedEffects = kAllContentEffects;
    // Extra compiled effects embedded under ("common_res.dll", id).
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> extraEffects;
};

class EffectSceneFixture : public SceneMutationFixture {
protected:
    // A document of one slide (no fades, a long display) holding `objects`.
    std::vector<uint8_t> WriteEffectSlide(const EffectSlideRecipe& recipe, ObjectList objects);
    // Writes, loads (Stretch placement, so the picture covers the 256 x 256 back buffer
    // texel for texel) and plays frames at 60 per second up to `seconds`.
    void Play(const EffectSlideRecipe& recipe, ObjectList objects, double seconds = 0.0);

    // The run-time objects of the slide, in list order.
    DS_ABObj& Object(size_t index);
    DS_BrushObj& Brush(size_t index) { return dynamic_cast<DS_BrushObj&>(Object(index)); }
    ID3DXEffect* EffectOf(size_t index) { return Brush(index).Effect().Effect(); }
    DS_2D_Light& Light() { return *Show().Slides()[0]->GetLight(); }

    // Parameter `name` of `effect` read back (count floats).
    static std::vector<float> Floats(ID3DXEffect* effect, const char* name, UINT count);
    // The bytes of a packed content effect, from the test program's resources.
    static std::vector<uint8_t> PackedEffect(int32_t id) { return PackedEffectBytes(id); }
public:
    static std::vector<uint8_t> PackedEffectBytes(int32_t id);
protected:
    // A picture file (PNG) of width x height made by `texel`.
    std::vector<uint8_t> PictureFile(UINT width, UINT height, const TexelFunction& texel);
};

// Every value within `tolerance` of its expected one (and as many values).
::testing::AssertionResult AllNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                   float tolerance);

template <class T>
std::unique_ptr<T> MakeEffect(const std::function<void(T&)>& set = {})
{
    auto effect = std::make_unique<T>();
    if (set) set(*effect);
    return effect;
}
