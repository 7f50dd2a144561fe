// DS_TexParticleGenerator: the look of every concrete generator's particles (images,
// an effect, two colours with transparency, a blend mode, flips) and the two ways its
// batches reach the picture: through a mask composed over the scene, or plainly.
//
// Device resources (CreateDeviceResources, once per clone): the generator's own copies
// of its image sets (module packages with the package flag) and its effect, both from
// g_docResManager; a missing image gives an empty set, a missing effect none. The mask
// target, for the generators that use one (CreateMaskTarget), is the manager's scratch
// pair of the back buffer's size, shared by every generator: a mask is drawn and
// composed within its generator's draw, so no generator's mask outlives its draw. Each
// generator keeps its own mask key (shared with its clones) as its identity; the
// manager releases and restores the pair with the device.
//
// The mask route. MaskRouteReady is the family's one answer to "can the mask run": an
// effect and a mask target with both textures. NeedsBackground is blend mode 1 or 2 and
// MaskRouteReady. When ready, the sprites go into the mask ("BlendMask" from transparent
// black, "JoinMask" from transparent white) under target and view scope guards with the
// target's size pushed, and ComposeMask lays the mask over the picture with the blend
// mode's technique, opaque over the whole target at parallax identity. Otherwise, or
// when the mask target cannot begin, the plain path: stage 0 := the image's current
// frame, batches drawn without effect (a missing image draws the particles without it,
// in their vertex colour). A plain path after the object asked for the scene copies
// the scene to the target first, and ComposeMask draws only a mask drawn in this
// frame's pass.
//
// The two-batch mask (DrawTwoBatchMask, "glow" effects: lightning, falling stars,
// fireworks): core batches and halo batches into the two textures of the mask target
// ("BlendMask_Max", each over transparent black), then "Main" lays both over the scene,
// opaque over the whole target. It always reads the scene, so its owners answer
// NeedsBackground with MaskRouteReady alone. Without the route, or when the target
// cannot begin or swap, the plain path draws the halos first, then the cores.
//
// Stored form ("DS_TexParticleGenerator", version 3): image links, effect link, int32
// colour 1, uint32 transparency 1, int32 colour 2, uint32 transparency 2, int32 blend
// mode, int32 vertical flip, int32 horizontal flip, int32 package flag, then the
// generator part. Reading: transparencies notified, the rest straight; flips from
// version 2, the package flag from version 3 (unsigned comparisons).
#pragma once

#include "common/ComHolder.h"
#include "document/FileLink.h"
#include "objects/generators/ParticleGenerator.h"
#include "objects/generators/ParticlesObj.h"
#include "resources/ImageSet.h"
#include "resources/RenderTargetPair.h"
#include "resources/TextureKey.h"

#include <d3dx9effect.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class DS_TexParticleGenerator : public DS_ParticleGenerator {
public:
    // Blend modes of the composite.
    enum BlendMode : int32_t { kNormal = 0, kScreen = 1, kColorDodge = 2, kSum = 3 };
    // (batch, image) pairs of a draw, viewed (the caller holds them: a frame's draw
    // builds no list).
    using BatchImage = std::pair<int32_t, int32_t>;
    using BatchImages = std::span<const BatchImage>;

    // A fresh mask key (a new GUID, empty name, flag true); colours white and opaque.
    DS_TexParticleGenerator();
    // Every field; the image sets and the effect by reference, the mask key and target
    // shared with the source.
    DS_TexParticleGenerator(const DS_TexParticleGenerator& other);
    ~DS_TexParticleGenerator() override;

    // {first image link, package flag, false, 1}; without images {null, 0, false, 1}.
    ObjectPreview GetPreview() override;
    void CreateDeviceResources(DS_ParticlesObj* object) override;
    bool NeedsBackground() override;

    // The manager's scratch pair of the back buffer's size (shared by all generators).
    void CreateMaskTarget();
    bool MaskRouteReady() const;

    // Image set i; null for i < 0 or past the sets (the generator's own copy: stepping
    // it moves this generator's frames only).
    const ImageSet* ImageSetAt(int32_t i) const;
    ImageSet* ImageSetAt(int32_t i) { return const_cast<ImageSet*>(std::as_const(*this).ImageSetAt(i)); }
    // The current frame of image set i; null there or for a set without frames.
    IDirect3DTexture9* CurrentFrameTexture(int32_t i) const;

    // Batch 0 with `texture`: through "BlendMask" and ComposeMask when the route is
    // ready, else plainly.
    void DrawBlendMaskSprites(DS_2D_Light& context, IDirect3DTexture9* texture, DS_ParticlesObj& object);
    // Batches 0 .. k, batch i with image i, into the "JoinMask" mask when the route is
    // ready (the caller composes); else plainly. Answers whether the mask was drawn.
    bool DrawJoinMaskSprites(DS_ParticlesObj& object, int32_t k, DS_2D_Light& context);
    // The mask of this frame's pass over the scene by the blend mode: "CommonTex",
    // "Blend_ScreenTex", "Blend_ColorDodgeTex", "Blend_SumTex"; another mode keeps the
    // technique and textures of the mask pass. Nothing without this frame's mask.
    void ComposeMask(DS_2D_Light& context);
    // Cores into the mask target's first texture, halos into its second, then both over
    // the scene by "Main" (Texture1 the scene, Texture2 the halos, Texture3 the cores);
    // each batch with its image. Plainly (halos, then cores) without the route or when
    // the target cannot begin or swap.
    void DrawTwoBatchMask(DS_2D_Light& context, DS_ParticlesObj& object, const BatchImages& cores,
                          const BatchImages& halos);
    // For each pair in order: stage 0 := CurrentFrameTexture (image), the batch without effect.
    void DrawPlainBatches(DS_2D_Light& context, DS_ParticlesObj& object, const BatchImages& pairs);

    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    ID3DXEffect* Effect() const { return effect_.Get(); }
    RenderTargetPair* MaskTarget() const { return maskTarget_; }
    const TextureKey& MaskKey() const { return maskKey_; }
    DS_ParticlesObj* ParticlesObject() const { return particles_; }
    bool MaskDrawn() const { return maskDrawn_; }
    const std::vector<ImageSet>& ImageSets() const { return imageSets_; }

    std::vector<DS_ImageFileLink> textures;
    DS_HLSLEffectFile effectLink;
    ColorAlphaPair colour1;
    ColorAlphaPair colour2;
    MediaParamT<int> blendMode;
    MediaParamT<int> verticalFlip;
    MediaParamT<int> horizontalFlip;
    int32_t packageFlag = 0;

protected:
    // Into the cleared mask target under the scope guards, `draw` between Begin and End;
    // false when the target cannot begin (nothing drawn, nothing changed).
    template <class Draw>
    bool DrawIntoMask(DS_2D_Light& context, D3DCOLOR clear, Draw draw);
    // The plain path's start after a mask pass could not begin.
    void FallBackFromMask(DS_2D_Light& context);
    // Each batch of `pairs` through the effect with its image as "Texture1".
    void DrawMaskBatches(DS_2D_Light& context, DS_ParticlesObj& object, const BatchImages& pairs);

private:
    std::vector<ImageSet> imageSets_;
    ComHolder<ID3DXEffect> effect_;
    RenderTargetPair* maskTarget_ = nullptr;  // owned by the manager
    TextureKey maskKey_;
    DS_ParticlesObj* particles_ = nullptr;  // not owned
    bool maskDrawn_ = false;
    std::vector<BatchImage> joinBatches_;  // the join mask's pairs, reused every frame
};
