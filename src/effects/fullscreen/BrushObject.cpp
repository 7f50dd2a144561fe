/*
 * Wraps a full-screen effect as a scene object, passing each call on to the clone it was built
 * with.
 */
#include "effects/fullscreen/BrushObject.h"

#include "effects/fullscreen/FullScreenEffect.h"
#include "resources/DocResManager.h"

// The base takes the clone first, so effect_ must come from Constructor(); the moved-from
// parameter is already empty.
DS_BrushObj::DS_BrushObj(std::unique_ptr<DS_FX_Constructor> clone)
    : DS_ABObj(std::move(clone)), effect_(static_cast<DS_FX_Constructor*>(&Constructor()))
{
    effect_->CreateDeviceResources(g_docResManager ? g_docResManager->FindTexture(effect_->maskKey) : nullptr);
}

void DS_BrushObj::Render(DS_2D_Light* context)
{
    if (context) effect_->Render(*context);
}

void DS_BrushObj::Notify(int message) { effect_->Notify(message); }

bool DS_BrushObj::NeedsBackground() { return Enabled() && effect_->WantsComposition(); }

void DS_BrushObj::Update(double objectTime) { effect_->Update(objectTime); }
