#include "effects/fullscreen/BrushObject.h"

#include "effects/fullscreen/FullScreenEffect.h"
#include "resources/DocResManager.h"

namespace {

// The texture the manager keeps under `key`, without creating an entry for it.
IDirect3DTexture9* KnownTexture(const TextureKey& key)
{
    if (!g_docResManager) return nullptr;
    const auto& textures = g_docResManager->Tables().textures;
    const auto found = textures.find(key);
    return found != textures.end() ? found->second.Get() : nullptr;
}

}  // namespace

DS_BrushObj::DS_BrushObj(std::unique_ptr<DS_FX_Constructor> clone)
    : DS_ABObj(std::move(clone)), effect_(static_cast<DS_FX_Constructor*>(&Constructor()))
{
    effect_->CreateDeviceResources(KnownTexture(effect_->maskKey));
}

void DS_BrushObj::Render(DS_2D_Light* context)
{
    if (context) effect_->Render(*context);
}

void DS_BrushObj::Notify(int message) { effect_->Notify(message); }

bool DS_BrushObj::NeedsBackground() { return Enabled() && effect_->WantsComposition(); }

void DS_BrushObj::Update(float objectTime) { effect_->Update(objectTime); }
