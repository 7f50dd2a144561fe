/*
 * Runs the shared life of an effect object: copying, storing, fetching device resources, then
 * choosing a technique and drawing. CreateDeviceResources has to run before a draw, because it
 * obtains the effect and the technique handles the draw steps use. For each draw, a derived Render
 * sets its own parameters and then calls one of the shared steps. SetMixColour, where a class uses
 * it, must precede that step, since it records whether the opaque technique may be chosen.
 * WantsComposition steers both the technique and the draw target, so its answer must not change
 * within one draw.
 */
#include "effects/fullscreen/FullScreenEffect.h"

#include "effects/fullscreen/BrushObject.h"
#include "common/NumericGuards.h"
#include "params/ParamArchive.h"
#include "params/Rotation.h"
#include "render/EffectParams.h"
#include "render/Light2D.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <d3dx9tex.h>

namespace {

// ReadFields tests for versions 2 and 3, so a new stored field needs a higher number here and its
// own test there.
constexpr int32_t kWrittenVersion = 3;
constexpr unsigned int kDefaultScaleValue = 50;
constexpr float kScaleFactor = 0.02f;  // value 50 gives "Scale" 1.0
constexpr uint32_t kSavedMaskSide = 512;
constexpr uint32_t kSmallGridCells = 2;
const wchar_t kEffectModule[] = L"common_res.dll";

}  // namespace

D3DXVECTOR4 UnitVectorAt(double degrees)
{
    // Wrapped before the narrowing to float, so a large angle keeps its fraction: 725.5 turns by
    // 5.5 degrees.
    const D3DXVECTOR3 along = RotateAboutZ(D3DXVECTOR3(1, 0, 0), DegreesToRadians(static_cast<float>(WrapDegrees(degrees))));
    return D3DXVECTOR4(along.x, along.y, 0, 0);
}

DS_FX_Constructor::DS_FX_Constructor(const Defaults& defaults) : maskKey(TextureKey::Fresh())
{
    // The factor goes in before the value, as in PresetScaled, so that whatever SetValue derives
    // already uses it.
    speed.SetScale(defaults.speedScale, 0.0f);
    speed.SetValue(defaults.speedValue, nullptr);
    scale.SetScale(kScaleFactor, 0.0f);
    scale.SetValue(kDefaultScaleValue, nullptr);
    if (defaults.effectResource != 0) effectLink = DS_HLSLEffectFile(defaults.effectResource, kEffectModule);
}

DS_FX_Constructor::DS_FX_Constructor(const DS_FX_Constructor& other) : DS_ABObj_Constructor(other)
{
    CopyFrom(other);
}

DS_FX_Constructor& DS_FX_Constructor::operator=(const DS_FX_Constructor& other)
{
    // Only the members listed in CopyFrom are assigned; the DS_ABObj_Constructor part of the
    // target stays as it was.
    if (this != &other) CopyFrom(other);
    return *this;
}

// Serves both the copy constructor and the assignment, so a member added to the class must be
// added here or clones lose it.
void DS_FX_Constructor::CopyFrom(const DS_FX_Constructor& other)
{
    speed = other.speed;
    mode = other.mode;
    effectLink = other.effectLink;
    scale = other.scale;
    quad = other.quad;
    spareValue = other.spareValue;
    maskKey = other.maskKey;
    maskTexture_ = other.maskTexture_;
    effect_ = other.effect_;
    // The handles belong to the effect object, which the copy shares, so they stay valid without a
    // new lookup.
    techniques_ = other.techniques_;
    fullStrength_ = other.fullStrength_;
    // The buffers are shared rather than duplicated: refilling the grid of one object changes what
    // the other draws.
    grid_ = other.grid_;
}

DS_FX_Constructor::~DS_FX_Constructor() = default;

// [stored form] ------------------------------------------------------------------
void DS_FX_Constructor::Write(DS_IOF_Virtual& archive) const { WriteFields(archive); }

void DS_FX_Constructor::WriteFields(DS_IOF_Virtual& archive) const
{
    // Done here and not in Write, because derived writers call WriteFields directly and their
    // masks have to be kept too.
    KeepMaskForSave();
    archive.WriteString(L"DS_FX_Constructor");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, speed);
    WriteParam(archive, mode);
    maskKey.Write(archive);
    effectLink.Write(archive);
    WriteParam(archive, scale);
    quad.Write(archive);
    WriteParam(archive, spareValue);
    DS_ABObj_Constructor::WriteFields(archive);
}

void DS_FX_Constructor::ReadFields(DS_IOF_Virtual& archive)
{
    // Compared unsigned: a stored -1 reads as the newest version.
    const uint32_t version = static_cast<uint32_t>(ReadClassHeader(archive));
    // Read through the setter so that the derived result follows the stored value; mode has no
    // such result and is read directly.
    ReadParamChanged(archive, speed);
    ReadParamDirect(archive, mode);
    maskKey.Read(archive);
    effectLink.Read(archive);
    // A version 1 stream holds no scale, so a new object keeps its constructor's value of 50, a
    // factor of 1.0.
    if (version >= 2) ReadParamChanged(archive, scale);
    if (version >= 3) {
        quad.Read(archive);
        ReadParamDirect(archive, spareValue);
    }
    DS_ABObj_Constructor::ReadFields(archive);
}

// The mask travels in the manager's body as an image file under the mask key.
void DS_FX_Constructor::KeepMaskForSave() const
{
    if (g_docResManager) g_docResManager->KeepTextureForSave(maskKey, maskTexture_.Get(), kSavedMaskSide, kSavedMaskSide);
}

// [object operations] --------------------------------------------------------------
bool DS_FX_Constructor::AddScreenRegions(std::vector<ScreenRegion>& regions, const ScreenRegion*)
{
    // Corners run top-left, bottom-left, top-right, bottom-right, so 0 and 3 are opposite. Corners
    // (100, 50) and (500, 350) give {100, 50, 400, 300}.
    const D3DXVECTOR3& topLeft = quad.corners[0].value;
    const D3DXVECTOR3& bottomRight = quad.corners[3].value;
    regions.push_back({topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y});
    return false;
}

DS_ABObj* DS_FX_Constructor::CreateObject() { return new DS_BrushObj(Clone()); }

void DS_FX_Constructor::ResetMaskKey()
{
    // Releases this object's reference only; a copy that shares the texture keeps its own.
    maskTexture_ = ComHolder<IDirect3DTexture9>();
    maskKey = TextureKey::Fresh();
}

void DS_FX_Constructor::CreateDeviceResources(IDirect3DTexture9* mask)
{
    effect_ = g_docResManager ? g_docResManager->GetEffect(effectLink) : ComHolder<ID3DXEffect>();
    // Cleared even when no effect was obtained, since handles of the previous effect mean nothing
    // to another one.
    techniques_ = {};
    if (effect_) {
        // A name the effect lacks gives a null handle, which SelectModeTechnique takes as "not
        // available".
        techniques_.main = effect_->GetTechniqueByName("Main");
        techniques_.composing = effect_->GetTechniqueByName("MainFX");
        techniques_.unmasked = effect_->GetTechniqueByName("Unmasked");
        techniques_.unmaskedComposing = effect_->GetTechniqueByName("UnmaskedFX");
        techniques_.unmaskedBlend = effect_->GetTechniqueByName("UnmaskedBlend");
    }
    SetMaskTexture(mask);
}

void DS_FX_Constructor::SetMaskTexture(IDirect3DTexture9* mask) { maskTexture_.Share(mask); }

void DS_FX_Constructor::CreateGrid(uint32_t across, uint32_t down)
{
    grid_.Create(g_docResManager ? g_docResManager->Device() : nullptr, across, down);
}

void DS_FX_Constructor::CreateWithSmallGrid(IDirect3DTexture9* mask)
{
    // Qualified on purpose: a derived CreateDeviceResources calls this helper, and a virtual call
    // would lead back into it without end.
    DS_FX_Constructor::CreateDeviceResources(mask);
    CreateGrid(kSmallGridCells, kSmallGridCells);
    BuildGrid();
}

void DS_FX_Constructor::BuildGrid()
{
    if (!grid_.vertexBuffer) return;
    // Texture coordinates in picture fractions: a zero picture side counts as 1.
    const float width = static_cast<float>(SafeSide(g_picturePlacement.pictureWidth));
    const float height = static_cast<float>(SafeSide(g_picturePlacement.pictureHeight));
    DX_V::PT corners[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& p = quad.corners[i].value;
        // In an 800 x 600 picture a corner at (400, 150) gets (0.5, 0.25); a corner outside the
        // picture falls outside 0..1. The size is read at build time, so a change of picture needs
        // another BuildGrid.
        corners[i] = {p.x, p.y, p.z, p.x / width, p.y / height};
    }
    FillGrid(corners);
}

void DS_FX_Constructor::FillGrid(const DX_V::PT corners[4])
{
    if (!grid_.vertexBuffer) return;
    BuildGridMesh(corners, grid_, static_cast<uint32_t>(grid_.cellsAcross), static_cast<uint32_t>(grid_.cellsDown));
}

void DS_FX_Constructor::Update(double seconds) { speed.Update(seconds); }
void DS_FX_Constructor::PresetClocks(double shownSeconds) { speed.Preset(shownSeconds, shownSeconds); }

// [render steps] -------------------------------------------------------------------
float DS_FX_Constructor::Aspect(const DS_2D_Light& context)
{
    return static_cast<float>(SafeSide(context.GetImageWidth()) / SafeSide(context.GetImageHeight()));
}

float DS_FX_Constructor::ScaleFactor() const
{
    const float s = scale.Result();
    // The comparison also fails for a NaN or a negative result, so these count as 1 too.
    return s > 0.0f ? s : 1.0f;
}

bool DS_FX_Constructor::WantsComposition() const { return mode.value != 0 && effect_; }

void DS_FX_Constructor::SetMixColour()
{
    const float alpha = TimeLine().coupling.value == 1 ? TimeLine().GetVisibility() : 1.0f;
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    SetEffectFloats(effect_.Get(), "mix_color", colour, 4);
    // A class that never calls SetMixColour keeps the initial true and may therefore draw opaque
    // without a mask.
    fullStrength_ = alpha == 1.0f;
}

// Callers check effect_ first. The choice is made anew for each draw, because another object
// sharing the effect may have set a different technique.
void DS_FX_Constructor::SelectModeTechnique()
{
    const bool composing = WantsComposition();
    D3DXHANDLE technique = composing ? techniques_.composing : techniques_.main;
    if (!maskTexture_) {
        const D3DXHANDLE opaque = fullStrength_ ? techniques_.unmasked : nullptr;
        const D3DXHANDLE weighted = composing ? techniques_.unmaskedComposing : techniques_.unmaskedBlend;
        // At alpha 1 "Unmasked" wins if it exists. At alpha 0.5 while composing, "UnmaskedFX" is
        // taken, and if the effect lacks it "MainFX" stays and reads the null mask.
        if (opaque) technique = opaque;
        else if (weighted) technique = weighted;
    }
    if (technique) effect_->SetTechnique(technique);
}

// "Scale" as its first `scaleCount` of (aspect / s, 1 / s, s / aspect, s), "Mask" and
// "Background": what the shared steps hand every effect.
void DS_FX_Constructor::SetSceneParams(DS_2D_Light& context, size_t scaleCount)
{
    const float aspect = Aspect(context);
    const float s = ScaleFactor();
    // A 1600 x 800 picture with s = 0.5 gives (4, 2, 0.25, 0.5). The array bounds scaleCount at 4.
    const float values[4] = {aspect / s, 1.0f / s, s / aspect, s};
    SetEffectFloats(effect_.Get(), "Scale", values, scaleCount);
    // Set even when null, otherwise the shared effect would go on using another object's mask.
    effect_->SetTexture("Mask", maskTexture_.Get());
    effect_->SetTexture("Background", context.GetSceneTexture());
}

void DS_FX_Constructor::SetCommonParams(DS_2D_Light& context)
{
    if (!effect_) return;
    SetSceneParams(context, 4);
    SelectModeTechnique();
}

void DS_FX_Constructor::DrawFullScreen(DS_2D_Light& context)
{
    if (!effect_) return;
    SelectModeTechnique();
    SetSceneParams(context, 2);
    DrawScreenQuad(context);
}

void DS_FX_Constructor::DrawScreenQuad(DS_2D_Light& context)
{
    if (WantsComposition()) context.DrawWholeTargetFX(effect_.Get());
    else context.DrawMeshFX(context.GetScreenQuad(), effect_.Get());
}

// The caller must have set its parameters, for instance with SetCommonParams. While composing the
// grid is bypassed, so its shape has no influence on the picture.
void DS_FX_Constructor::DrawByMode(DS_2D_Light& context)
{
    if (!effect_) return;
    SelectModeTechnique();
    if (WantsComposition()) DrawScreenQuad(context);
    else context.DrawMeshIndexedFX(grid_, effect_.Get());
}
