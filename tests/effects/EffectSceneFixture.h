// What the effect tests share: one-slide documents written by the classes themselves,
// holding a generated picture, the recipe's images, a light the recipe makes, effect
// objects (the first in the list is drawn last) and the packed effects embedded under
// their links, loaded and played on a real device through the slide show.
#pragma once

#include "slides/SceneMutation.h"

#include "document/ClassRegistry.h"
#include "support/ContentEffectIds.h"

#include "effects/fullscreen/BrushObject.h"
#include "effects/fullscreen/FullScreenEffect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The link documents name content effect `id` by: ("common_res.dll", id) below
// kFirstPlainEffectId, from there the packed file as the authoring machine kept it
// ("C:\Lumenforge\effects\<id>.fxo", a fixed time stamp).
DS_HLSLEffectFile ContentEffectLink(int32_t id);

// Four vertical bands of 64 texels (red, green, blue, white), or horizontal stripes.
D3DCOLOR BandTexel(UINT x, UINT y);
D3DCOLOR StripeTexel(UINT x, UINT y);
// Red across, green down (a level a texel), blue 128: a picture without edges, which a
// composition's extra resampling leaves as it was within a level.
D3DCOLOR GradientTexel(UINT x, UINT y);

using TexelFunction = std::function<D3DCOLOR(UINT x, UINT y)>;
using ObjectList = std::vector<std::unique_ptr<DS_ABObj_Constructor>>;

// An image the document embeds: its frames, each a picture file made by `texel` and
// shown for `duration` seconds (kept for two frames or more, as the reader keeps them).
// Under a plain file's path and stamp it is an image set (GetImageSet); under a module
// link ("common_res.dll", id) a module image package (GetModuleImageSet), which the
// document then carries. The objects that name the link store it with the document.
struct EmbeddedImage {
    struct Frame {
        UINT width, height;
        TexelFunction texel;
        float duration = 0.0f;
    };
    FileLinkKey link;
    std::vector<Frame> frames;
};

// A compiled effect the document embeds under `link`, a module or a plain file's link.
struct EmbeddedEffect {
    FileLinkKey link;
    std::vector<uint8_t> bytes;
};

// Makes the slide's light, given the link of the recipe's picture.
using LightFactory = std::function<std::unique_ptr<DS_2D_Light>(const DS_ImageFileLink& picture)>;

// A light of class T showing the recipe's picture.
template <class T>
LightFactory PictureLight()
{
    return [](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<T>();
        light->imageLink = picture;
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

struct EffectSlideRecipe {
    EffectSlideRecipe(UINT width = 256, UINT height = 256, TexelFunction texels = BandTexel)
        : pictureWidth(width), pictureHeight(height), texel(std::move(texels))
    {
    }

    UINT pictureWidth, pictureHeight;
    TexelFunction texel;
    std::vector<int32_t> embeddedEffects = kAllContentEffects;  // under their ContentEffectLink
    std::vector<EmbeddedEffect> extraEffects;
    std::vector<EmbeddedImage> images;
    LightFactory makeLight = PictureLight<DS_2D_Light>();  // the slide's light
    std::vector<LightFactory> laterLights;  // further slides of the picture, without objects
};

class EffectSceneFixture : public SceneMutationFixture {
protected:
    // A document of one slide (no fades, a long display) holding `objects`, then a slide
    // of the same picture under each of the recipe's later lights.
    std::vector<uint8_t> WriteEffectSlide(const EffectSlideRecipe& recipe, ObjectList objects);
    // Writes, loads (Stretch placement, so the picture covers the 256 x 256 back buffer
    // texel for texel) and plays frames at 60 per second up to `seconds`.
    void Play(const EffectSlideRecipe& recipe, ObjectList objects, double seconds = 0.0);

    // A frame at slide time 1 of `recipe` holding one composing test object (an 8 x 8 blue
    // square) of depth `depth`, the camera's centre offset to (centre, centre) on the
    // 256 x 256 picture: a post pass that sets its own parallax draws the slide alike for
    // every depth.
    PixelProbe PannedFrame(const EffectSlideRecipe& recipe, unsigned int depth, float centre);
    // A device reset as the host runs it: the show and the manager release their
    // default-pool objects, the device resets (to width x height), and both restore.
    // False when the reset fails (a default-pool object outlived the losing step).
    bool ResetDeviceWithScene(UINT width = kWidth, UINT height = kHeight);
    // The run-time objects of the slide, in list order.
    DS_ABObj& Object(size_t index);
    DS_BrushObj& Brush(size_t index) { return dynamic_cast<DS_BrushObj&>(Object(index)); }
    ID3DXEffect* EffectOf(size_t index) { return Brush(index).Effect().Effect(); }
    DS_2D_Light& Light() { return *Show().Slides()[0]->GetLight(); }
    // The image link of an embedded image's key.
    static DS_ImageFileLink ImageLink(const FileLinkKey& link) { return DS_ImageFileLink(DS_FileLink3(link)); }

    // Pixels of two back-buffer probes that differ by more than `tolerance` in a colour channel.
    static int Differing(const PixelProbe& a, const PixelProbe& b, int tolerance = 8);
    // The bytes of a packed content effect, from the test program's resources.
    static std::vector<uint8_t> PackedEffect(int32_t id) { return PackedEffectBytes(id); }
public:
    static std::vector<uint8_t> PackedEffectBytes(int32_t id);
    // Parameter `name` of `effect` read back (count floats; -1 where it has none).
    static std::vector<float> Floats(ID3DXEffect* effect, const char* name, UINT count);
protected:
    // A picture file (PNG) of width x height made by `texel`.
    std::vector<uint8_t> PictureFile(UINT width, UINT height, const TexelFunction& texel);
    // A 64 x 64 mask, opaque over its left half and clear over its right (empty when the
    // device refuses it).
    ComHolder<IDirect3DTexture9> LeftHalfMask();

private:
    void EmbedImage(DS_DocResManager& writer, const EmbeddedImage& image);
};

// Every value within `tolerance` of its expected one (and as many values).
::testing::AssertionResult AllNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                   float tolerance);

// One or two objects as a slide's list (the first is drawn last).
inline ObjectList List(std::unique_ptr<DS_ABObj_Constructor> a, std::unique_ptr<DS_ABObj_Constructor> b = {})
{
    ObjectList list;
    list.push_back(std::move(a));
    if (b) list.push_back(std::move(b));
    return list;
}

template <class T>
std::unique_ptr<T> MakeEffect(const std::function<void(T&)>& set = {})
{
    auto effect = std::make_unique<T>();
    if (set) set(*effect);
    return effect;
}

// An effect of a class that presets no link, linked to the packed content effect `id`
// (a plain file the document carries).
template <class T>
std::unique_ptr<T> Linked(int32_t id, const std::function<void(T&)>& set = {})
{
    auto effect = MakeEffect<T>(set);
    effect->effectLink = ContentEffectLink(id);
    return effect;
}
