/*
 * Shows the composed slide through a water effect that the light owns. Resource creation, clock
 * updates and clock presets go to the base first and then to the effect. In the post pass the
 * composition is ended, its texture serves as the scene texture while the effect draws, and the
 * base's post pass follows.
 */
#include "effects/lights/UnderwaterLight.h"

#include "document/ClassRegistry.h"
#include "render/View2D.h"

namespace {

constexpr int32_t kWrittenVersion = 2;
// Version 1 stored the effect's speed alone.
constexpr uint32_t kSpeedOnlyVersion = 1;

}  // namespace

FakeUndervater::FakeUndervater() = default;

void FakeUndervater::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"FakeUndervater");
    archive.WriteInt(kWrittenVersion);
    effect.Write(archive);
    WriteBase(archive);
}

void FakeUndervater::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    if (static_cast<uint32_t>(version) == kSpeedOnlyVersion) {
        uint32_t speed = 0;
        if (archive.ReadUInt(speed)) {
            effect.speed.SetValue(speed, nullptr);
            // A stored speed of 50 ends as 25; an odd 51 also gives 25, since the shift drops the
            // remainder.
            effect.speed.SetValue(speed >> 1, nullptr);
        }
    } else {
        // The class name is read and not compared.
        const int32_t effectVersion = ReadClassHeader(archive);
        DS_UnderwaterFX stored;
        stored.ReadFields(archive, effectVersion);
        effect = stored;
    }
    ReadBase(archive);
}

void FakeUndervater::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    effect.CreateDeviceResources(nullptr);
}

void FakeUndervater::RenderPost(bool keepTarget)
{
    if (IsComposing()) {
        SetSceneTexture(EndComposition(false).Current());
        {
            // The object pass may leave any parallax behind: the effect draws the whole
            // composed slide where the picture lies.
            ViewScopeGuard view(*this);
            if (g_currentView) g_currentView->SetZoom(1.0f);
            effect.Render(*this);
        }
        // The picture's own texture goes back, so the composed one is the scene texture only for
        // the effect's draw.
        SetSceneTexture(Picture().texture.Get());
    }
    DS_2D_Light::RenderPost(keepTarget);
}

void FakeUndervater::Update(double slideTime)
{
    DS_2D_Light::Update(slideTime);
    effect.Update(slideTime);
}

void FakeUndervater::PresetClocks(double shownSeconds, double showTime)
{
    DS_2D_Light::PresetClocks(shownSeconds, showTime);
    effect.speed.Preset(shownSeconds, showTime);
}

// Both conditions matter: the composition needs textures to draw into, and RenderPost needs the
// effect to bring the result to the screen.
bool FakeUndervater::NeedsComposition() { return effect.Effect() && Composition().HasTextures(); }

LUMEN_REGISTER_LIGHT(FakeUndervater, L"FakeUndervater");
