/*
 * Loads a generator's image sets and effect, then brings its sprite batches to the picture, either
 * through an off-screen mask composed over the scene or with plain stage 0 textures.
 * CreateDeviceResources has to run before a draw, and CreateMaskTarget too where a mask is wanted;
 * otherwise the draws take the plain path. The mask route works in two halves, drawing the mask
 * and then composing it, and maskDrawn_ links them: a new draw clears it, a finished mask pass
 * sets it, and ComposeMask does nothing while it is false. The join mask leaves composing to its
 * caller, while the other two mask draws finish the picture themselves.
 */
#include "objects/generators/TexParticleGenerator.h"

#include "params/ParamArchive.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

namespace {

constexpr int32_t kVersion = 3;
constexpr D3DCOLOR kBlendMaskClear = 0x00000000;  // transparent black
constexpr D3DCOLOR kJoinMaskClear = 0x00FFFFFF;   // transparent white

// The technique composing the mask in `mode`, or null where the mask pass's stays.
const char* CompositeTechnique(int32_t mode)
{
    switch (mode) {
    case DS_TexParticleGenerator::kNormal: return "CommonTex";
    case DS_TexParticleGenerator::kScreen: return "Blend_ScreenTex";
    case DS_TexParticleGenerator::kColorDodge: return "Blend_ColorDodgeTex";
    case DS_TexParticleGenerator::kSum: return "Blend_SumTex";
    default: return nullptr;
    }
}

}  // namespace

DS_TexParticleGenerator::DS_TexParticleGenerator() : maskKey_(TextureKey::Fresh()) {}

DS_TexParticleGenerator::DS_TexParticleGenerator(const DS_TexParticleGenerator& other) = default;

DS_TexParticleGenerator::~DS_TexParticleGenerator() = default;

ObjectPreview DS_TexParticleGenerator::GetPreview()
{
    // front() on an empty vector is undefined, so the empty list is answered first. The other
    // answer points into textures and goes stale when that vector changes.
    if (textures.empty()) return {nullptr, 0, false, 1.0f};
    return {&textures.front(), packageFlag, false, 1.0f};
}

void DS_TexParticleGenerator::CreateDeviceResources(DS_ParticlesObj* object)
{
    particles_ = object;
    // The old sets and effect go before the manager is tested, so a call without a manager leaves
    // the generator empty instead of holding earlier resources.
    imageSets_.clear();
    effect_.Reset();
    if (!g_docResManager) return;
    const std::vector<ImageSet*> sets =
        packageFlag != 0 ? g_docResManager->GetModuleImageSets(textures) : g_docResManager->GetImageSets(textures);
    imageSets_.reserve(sets.size());
    // A null entry still takes a place, because batches name their images by index: if set 1 of 3
    // is missing, image 2 is still found at index 2.
    for (const ImageSet* set : sets) imageSets_.push_back(set ? *set : ImageSet());
    effect_ = g_docResManager->GetEffect(effectLink);
}

bool DS_TexParticleGenerator::NeedsBackground()
{
    // These are the two modes for which ComposeMask binds the scene texture, so this test and
    // readsScene there must change together.
    return (blendMode.value == kScreen || blendMode.value == kColorDodge) && MaskRouteReady();
}

void DS_TexParticleGenerator::CreateMaskTarget()
{
    if (!g_docResManager || !g_device) return;
    // Every mask is drawn and composed within its generator's draw, so all generators
    // share the manager's scratch pair of the back buffer's size.
    const D3DSURFACE_DESC backBuffer = GetBackBufferDesc(g_device);
    maskTarget_ = g_docResManager->GetScratchTarget(backBuffer.Width, backBuffer.Height);
}

bool DS_TexParticleGenerator::MaskRouteReady() const
{
    // Asked again at each draw, not remembered, because the pair can lose its textures while this
    // generator still points to it.
    return effect_ && maskTarget_ && maskTarget_->HasTextures();
}

const ImageSet* DS_TexParticleGenerator::ImageSetAt(int32_t i) const
{
    if (i < 0 || static_cast<size_t>(i) >= imageSets_.size()) return nullptr;
    return &imageSets_[static_cast<size_t>(i)];
}

IDirect3DTexture9* DS_TexParticleGenerator::CurrentFrameTexture(int32_t i) const
{
    const ImageSet* set = ImageSetAt(i);
    return set ? set->CurrentFrame() : nullptr;
}

template <class Draw>
bool DS_TexParticleGenerator::DrawIntoMask(DS_2D_Light& context, D3DCOLOR clear, Draw draw)
{
    maskDrawn_ = false;
    {
        // The inner block ends both guards before the caller composes, so the composite goes to
        // the restored target and not into the mask. The early return on a failed Begin leaves
        // through the same guards.
        DS_2D_Light::TargetScopeGuard targetGuard(g_device);
        DS_2D_Light::ViewScopeGuard viewGuard(context);
        if (!maskTarget_->Begin(g_device)) return false;
        // Popped by hand below, not by a guard. A return inside `draw` leaves only the lambda, so
        // End and PopTargetSize still run after it.
        context.PushTargetSize(*maskTarget_, kPlacementWholeTarget);
        g_device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        draw();
        maskTarget_->End(g_device);
        context.PopTargetSize();
    }
    maskDrawn_ = true;
    return true;
}

void DS_TexParticleGenerator::FallBackFromMask(DS_2D_Light& context)
{
    // The slide handed this object the scene on a fresh target: put it back first.
    context.CopySceneToTarget();
}

void DS_TexParticleGenerator::DrawBlendMaskSprites(DS_2D_Light& context, IDirect3DTexture9* texture,
                                                   DS_ParticlesObj& object)
{
    // Cleared here as well as in DrawIntoMask, because that method is not reached when the route
    // is not ready and an earlier frame's flag would survive.
    maskDrawn_ = false;
    if (MaskRouteReady()) {
        ID3DXEffect* effect = effect_.Get();
        // Chosen before the mask pass, because the batches in the lambda draw with the technique
        // that is current on the effect.
        effect->SetTechnique("BlendMask");
        const bool drawn = DrawIntoMask(context, kBlendMaskClear, [&] {
            effect->SetTexture("Texture1", texture);
            object.DrawBatch(context, 0, effect);
        });
        if (drawn) {
            ComposeMask(context);
            return;
        }
        FallBackFromMask(context);
    }
    g_device->SetTexture(0, texture);
    object.DrawBatch(context, 0, nullptr);
}

bool DS_TexParticleGenerator::DrawJoinMaskSprites(DS_ParticlesObj& object, int32_t k, DS_2D_Light& context)
{
    maskDrawn_ = false;
    if (MaskRouteReady()) {
        ID3DXEffect* effect = effect_.Get();
        effect->SetTechnique("JoinMask");
        joinBatches_.clear();
        for (int32_t i = 0; i <= k; ++i) joinBatches_.emplace_back(i, i);
        if (DrawIntoMask(context, kJoinMaskClear, [&] { DrawMaskBatches(context, object, joinBatches_); })) return true;
        FallBackFromMask(context);
    }
    // A mask pass that could not begin has already filled the list, so it is emptied again.
    // Clearing keeps the capacity for the next frame.
    joinBatches_.clear();
    // Stops at the end of the object's batch list: with k = 4 and three batches the pairs are (0,
    // 0), (1, 1) and (2, 2). A negative k draws nothing.
    for (int32_t i = 0; i <= k && i < object.BatchListSize(); ++i) joinBatches_.emplace_back(i, i);
    DrawPlainBatches(context, object, joinBatches_);
    return false;
}

void DS_TexParticleGenerator::DrawTwoBatchMask(DS_2D_Light& context, DS_ParticlesObj& object,
                                               const BatchImages& cores, const BatchImages& halos)
{
    maskDrawn_ = false;
    if (MaskRouteReady()) {
        ID3DXEffect* effect = effect_.Get();
        effect->SetTechnique("BlendMask_Max");
        // Carries a failed Swap out of the lambda. DrawIntoMask answers true once Begin has
        // worked, so its result alone does not prove that both masks exist.
        IDirect3DTexture9* coreMask = nullptr;
        const bool begun = DrawIntoMask(context, kBlendMaskClear, [&] {
            DrawMaskBatches(context, object, cores);
            // Swap hands back the finished core texture and makes the other one current, which is
            // why Current() means the halos when "Main" is set up below.
            coreMask = maskTarget_->Swap(g_device);
            if (!coreMask) return;
            g_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlendMaskClear, 1.0f, 0);  // Swap clears opaque
            DrawMaskBatches(context, object, halos);
        });
        if (begun && coreMask) {
            // Never without both masks: a null core mask reads alpha 1 and blackens the scene.
            effect->SetTechnique("Main");
            effect->SetTexture("Texture1", context.GetSceneTexture());
            effect->SetTexture("Texture2", maskTarget_->Current());
            effect->SetTexture("Texture3", coreMask);
            context.DrawWholeTargetFX(effect);
            return;
        }
        // DrawIntoMask has set the flag if only the swap failed; left true, it would let a later
        // ComposeMask lay half a mask over the picture.
        maskDrawn_ = false;
        FallBackFromMask(context);
    }
    // Halos go first so that the cores end up on top of them.
    DrawPlainBatches(context, object, halos);
    DrawPlainBatches(context, object, cores);
}

void DS_TexParticleGenerator::DrawMaskBatches(DS_2D_Light& context, DS_ParticlesObj& object, const BatchImages& pairs)
{
    ID3DXEffect* effect = effect_.Get();
    for (const auto& [batch, image] : pairs) {
        effect->SetTexture("Texture1", CurrentFrameTexture(image));
        object.DrawBatch(context, batch, effect);
    }
}

void DS_TexParticleGenerator::ComposeMask(DS_2D_Light& context)
{
    if (!maskDrawn_ || !MaskRouteReady()) return;
    ID3DXEffect* effect = effect_.Get();
    IDirect3DTexture9* mask = maskTarget_->Current();
    const int32_t mode = blendMode.value;
    if (const char* technique = CompositeTechnique(mode)) {
        effect->SetTechnique(technique);
        const bool readsScene = mode == kScreen || mode == kColorDodge;
        // Texture1 changes its meaning with the mode: the scene for screen and colour dodge, with
        // the mask as Texture2, but the mask itself for normal and sum.
        effect->SetTexture("Texture1", readsScene ? context.GetSceneTexture() : mask);
        if (readsScene) effect->SetTexture("Texture2", mask);
    }
    context.DrawWholeTargetFX(effect);
}

void DS_TexParticleGenerator::DrawPlainBatches(DS_2D_Light& context, DS_ParticlesObj& object,
                                               const BatchImages& pairs)
{
    for (const auto& [batch, image] : pairs) {
        g_device->SetTexture(0, CurrentFrameTexture(image));
        object.DrawBatch(context, batch, nullptr);
    }
}

void DS_TexParticleGenerator::WriteFields(DS_IOF_Virtual& archive) const
{
    // ReadFields takes the values back in exactly this order, so a new field needs a higher
    // kVersion and a version test on the reading side.
    archive.WriteString(L"DS_TexParticleGenerator");
    archive.WriteInt(kVersion);
    WriteImageLinkVector(archive, textures);
    effectLink.Write(archive);
    for (const ColorAlphaPair* pair : {&colour1, &colour2}) {
        WriteParam(archive, pair->colour);
        WriteParam(archive, pair->alpha);
    }
    for (const auto* param : {&blendMode, &verticalFlip, &horizontalFlip}) WriteParam(archive, *param);
    archive.WriteInt(packageFlag);
    DS_ParticleGenerator::WriteFields(archive);
}

void DS_TexParticleGenerator::ReadFields(DS_IOF_Virtual& archive)
{
    // Compared as unsigned: a stored version of -1 becomes 4294967295 and is read as the newest
    // layout, with flips and package flag.
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    ReadImageLinkVector(archive, textures);
    effectLink.Read(archive);
    for (ColorAlphaPair* pair : {&colour1, &colour2}) {
        ReadParamDirect(archive, pair->colour);
        ReadParamChanged(archive, pair->alpha);
    }
    ReadParamDirect(archive, blendMode);
    if (version < 2) {
        // Version 1 holds no flips, so they are set to 0 here. The package flag has no such reset
        // and keeps its present value below version 3.
        verticalFlip.value = 0;
        horizontalFlip.value = 0;
    } else {
        ReadParamDirect(archive, verticalFlip);
        ReadParamDirect(archive, horizontalFlip);
    }
    if (version > 2) archive.ReadInt(packageFlag);
    DS_ParticleGenerator::ReadFields(archive);
}
