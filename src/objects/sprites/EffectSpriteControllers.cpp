/*
 * Makes the device resources of controllers drawn through a compiled effect, hands clones of them
 * to the drawing objects, and reads and writes their stored parts. Each level writes its own
 * header and fields and then calls its base by qualified name, so the stored form is a nest of
 * parts and each reader has to follow its writer's order exactly. Device resources build up from
 * the base in the same way: the effect first, then the glow textures or the one-time centring.
 */
#include "objects/sprites/EffectSpriteControllers.h"

#include "objects/sprites/SpriteObjects.h"
#include "params/ParamArchive.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"

#include <memory>

namespace {

constexpr int32_t kFXVersion = 1;
constexpr int32_t kGlowVersion = 1;
constexpr int32_t kBaseFXVersion = 1;
constexpr uint32_t kStatVersion = 2;
constexpr unsigned long kDefaultGlowColour = 0x000000;
constexpr float kIntensityScale = 0.01f;
constexpr unsigned int kDefaultIntensity = 100;

// The current frame of `link`'s image set, or null (no manager, no frame).
IDirect3DTexture9* CurrentFrameOf(const DS_ImageFileLink& link)
{
    return g_docResManager ? g_docResManager->GetImageSet(link).CurrentFrame() : nullptr;
}

// The clone of `controller` as the class that made it (each Clone returns its own class).
template <class T>
std::unique_ptr<T> CloneAs(const T& controller)
{
    // The downcast is unchecked and holds only while Clone returns T or a class derived from it. A
    // concrete class that inherited its parent's Clone would lose its own type and fields in the
    // copy.
    return std::unique_ptr<T>(static_cast<T*>(controller.Clone().release()));
}

}  // namespace

// [effect controller] --------------------------------------------------------

void DS_FXParticleSystemCtrl::CreateDeviceResources()
{
    effect_ = g_docResManager ? g_docResManager->GetEffect(effectLink) : ComHolder<ID3DXEffect>();
}

void DS_FXParticleSystemCtrl::WritePart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_FXParticleSystemCtrl");
    archive.WriteInt(kFXVersion);
    effectLink.Write(archive);
    DS_BaseSpriteProp::WritePart(archive);
}

void DS_FXParticleSystemCtrl::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    effectLink.Read(archive);
    // The qualifier matters: an unqualified call would find this same method and recurse without
    // end.
    DS_BaseSpriteProp::ReadFields(archive);
}

// [glow] ---------------------------------------------------------------------

DS_GlowEffectCtrl::DS_GlowEffectCtrl() : glowColour(kDefaultGlowColour)
{
    intensity.SetScale(kIntensityScale, 0.0f);
    intensity.SetValue(kDefaultIntensity, nullptr);
}

DS_ABObj* DS_GlowEffectCtrl::CreateObject() { return new DS_GlowingObj(CloneAs(*this)); }

void DS_GlowEffectCtrl::CreateDeviceResources()
{
    DS_FXParticleSystemCtrl::CreateDeviceResources();
    // The frames are picked at this moment, so the controller stays on them until the next call,
    // even if the image set moves on.
    glowA_.Share(CurrentFrameOf(secondImage));
    glowB_.Share(CurrentFrameOf(firstImage));
}

// A hook for derived controllers: the discharge bolt steps its paths here before its sprites take
// their segments.
void DS_GlowEffectCtrl::PreUpdate() {}

void DS_GlowEffectCtrl::WritePart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_GlowEffectCtrl");
    archive.WriteInt(kGlowVersion);
    WriteParam(archive, glowColour);
    WriteParam(archive, intensity);
    DS_FXParticleSystemCtrl::WritePart(archive);
}

void DS_GlowEffectCtrl::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    ReadParamDirect(archive, glowColour);
    ReadParamChanged(archive, intensity);
    DS_FXParticleSystemCtrl::ReadFields(archive);
}

// [base fx] ------------------------------------------------------------------

void DS_BaseFXCtrl::WritePart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_BaseFXCtrl");
    archive.WriteInt(kBaseFXVersion);
    DS_FXParticleSystemCtrl::WritePart(archive);
}

void DS_BaseFXCtrl::ReadFields(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    DS_FXParticleSystemCtrl::ReadFields(archive);
}

// [static fx] ----------------------------------------------------------------

DS_StatBaseFXCtrl::DS_StatBaseFXCtrl()
    : position(D3DXVECTOR3(static_cast<float>(g_picturePlacement.pictureWidth) * 0.5f,
                           static_cast<float>(g_picturePlacement.pictureHeight) * 0.5f, 0.0f))
{
}

DS_ABObj* DS_StatBaseFXCtrl::CreateObject() { return new DS_FXObj(CloneAs(*this)); }

void DS_StatBaseFXCtrl::CreateDeviceResources()
{
    DS_FXParticleSystemCtrl::CreateDeviceResources();
    // Later calls leave the position alone, so a moved object does not jump back to the centre
    // when resources are made again. A 1920 x 1080 picture gives (960, 540); z is kept.
    if (placementFlag) return;
    position.value.x = static_cast<float>(g_picturePlacement.pictureWidth) * 0.5f;
    position.value.y = static_cast<float>(g_picturePlacement.pictureHeight) * 0.5f;
    placementFlag = true;
}

void DS_StatBaseFXCtrl::WritePart(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_StatBaseFXCtrl");
    archive.WriteInt(static_cast<int32_t>(kStatVersion));
    WriteParam(archive, position);
    WriteParam(archive, height);
    WriteParam(archive, width);
    DS_BaseFXCtrl::WritePart(archive);
}

void DS_StatBaseFXCtrl::ReadFields(DS_IOF_Virtual& archive)
{
    // Version 1 has no size fields, so height and width keep the values they already have. The
    // cast makes a negative version compare as a very large one, so -1 is read with the size
    // fields.
    const auto version = static_cast<uint32_t>(ReadClassHeader(archive));
    ReadParamDirect(archive, position);
    if (version > 1) {
        ReadParamDirect(archive, height);
        ReadParamDirect(archive, width);
    }
    DS_BaseFXCtrl::ReadFields(archive);
}
