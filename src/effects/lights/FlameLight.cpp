// Index: [defaults] [distortion] [light] [stored form] [resources] [frame]
#include "effects/lights/FlameLight.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/EffectParams.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <algorithm>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kWrittenVersion = 2;
// Compared unsigned in ReadFields, so a negative stored version counts as a high one: -1 becomes
// 0xFFFFFFFF and takes the embedded-fire path.
constexpr uint32_t kEmbeddedFireVersion = 2;  // below it: the fire's speed and two links
const wchar_t kModule[] = L"common_res.dll";
constexpr int32_t kFirePatternResource = 7, kFireNoiseResource = 8;
constexpr int32_t kBumpResource = 62, kDistortionEffectResource = 63;
constexpr unsigned int kSpeedValue = 50;      // factor 0.05
constexpr float kSpeedScale = 0.001f;
constexpr unsigned int kStrengthValue = 25;   // 0.05
constexpr float kStrengthScale = 0.002f;
constexpr unsigned int kBumpScaleValue = 88;  // 0.208
constexpr float kBumpScaleScale = -0.009f, kBumpScaleOffset = 1.0f;
constexpr float kStrengthFactor = 0.05f;  // "stenght" = strength x 0.05

// Until a picture is known the quads cover 800 x 600.
constexpr float kFirstWidth = 800.0f, kFirstHeight = 600.0f;
// The band's lower edge lies at h (1 + 0.005 x flame height); it is 0.65 h high.
constexpr float kHeightStep = 0.005f, kBandHeight = 0.65f;
// The band's texture runs from v 0 at the top edge to 0.95 at the bottom, not to 1.
constexpr float kBandBottomV = 0.95f;

// The result is value x scale + offset, so 88 with -0.009 and 1 gives 0.208; a negative scale
// makes a larger setting give a smaller result.
void SetScaled(UINTSclaleTo<float>& param, unsigned int value, float scale, float offset = 0.0f)
{
    param.SetScale(scale, offset);
    param.SetValue(value, nullptr);
}

// (0, h), (0, 0), (w, h), (w, 0), z 0: the picture quad's corners.
void PicturePositions(float w, float h, float xyz[12])
{
    // Lower left, upper left, lower right, upper right. FlameDistortion::Load lists its corners in
    // this same order, and the two must agree because Resize rewrites positions alone and leaves
    // the texture coordinates where they are.
    const float positions[12] = {0, h, 0, 0, 0, 0, w, h, 0, w, 0, 0};
    std::copy(positions, positions + 12, xyz);
}

}  // namespace

// [distortion] ------------------------------------------------------------------
FlameDistortion::FlameDistortion()
    : bumpImage(DS_FileLink3(kBumpResource, kModule)), effectLink(kDistortionEffectResource, kModule)
{
    SetScaled(speed, kSpeedValue, kSpeedScale);
    SetScaled(strength, kStrengthValue, kStrengthScale);
    SetScaled(bumpScale, kBumpScaleValue, kBumpScaleScale, kBumpScaleOffset);
}

// A missing bump image does not count as failure; the result depends on the effect alone.
bool FlameDistortion::Load()
{
    const DX_V::PT corners[4] = {
        {0, kFirstHeight, 0, 0, 1}, {0, 0, 0, 0, 0}, {kFirstWidth, kFirstHeight, 0, 1, 1}, {kFirstWidth, 0, 0, 1, 0}};
    BuildQuadPT(g_device, quad_, corners);
    // Dropped first, so that without a resource manager no effect from an earlier load survives
    // and the answer is false.
    effect_.Reset();
    bumpTexture_.Share(g_docResManager ? g_docResManager->GetImageSet(bumpImage).CurrentFrame() : nullptr);
    if (g_docResManager) effect_ = g_docResManager->GetEffect(effectLink);
    return static_cast<bool>(effect_);
}

void FlameDistortion::Resize(uint32_t width, uint32_t height)
{
    float positions[12];
    PicturePositions(static_cast<float>(width), static_cast<float>(height), positions);
    WriteQuadPositions(quad_, positions);
    // Render multiplies the vertical bump scale by this, so the bump pattern keeps its proportions
    // on a picture that is not square: at 800 x 600 the aspect is 0.75 and a scale of 0.208
    // becomes (0.208, 0.156).
    aspect_ = static_cast<float>(SafeAspect(width, height));
}

void FlameDistortion::Update(double seconds)
{
    if (effect_) speed.Update(seconds);
}

void FlameDistortion::Render(DS_2D_Light& context, IDirect3DTexture9* composed)
{
    ID3DXEffect* effect = effect_.Get();
    if (!effect) return;
    // The bump map wraps and the shader keeps only the fraction: drop the whole part in double.
    const float clock = static_cast<float>(DropWholePart(Clock()));
    // Opposite signs move the bump map along a diagonal. A clock of 12.25 gives (0.25, -0.25), the
    // same place on a wrapping map as (12.25, -12.25).
    const float offset[2] = {clock, -clock};
    const float scale[2] = {bumpScale.Result(), bumpScale.Result() * aspect_};
    effect->SetTexture("SceneTex", composed);
    effect->SetTexture("Bumpmap", bumpTexture_.Get());
    // The strength is scaled twice: the default 25 gives 0.05 through its parameter and reaches
    // the shader as 0.0025.
    SetEffectFloat(effect, "stenght", strength.Result() * kStrengthFactor);
    SetEffectFloats(effect, "Offset", offset, 2);
    SetEffectFloats(effect, "bump_scale", scale, 2);
    effect->SetTechnique("BumpmapDistortLow2");
    context.DrawMeshFX(quad_, effect);
}

// [light] -----------------------------------------------------------------------
DS_FlameLight::DS_FlameLight() : fireFlag(1), distortionFlag(1)
{
    fire.patternImage = DS_FileLink3(kFirePatternResource, kModule);
    fire.noiseImage = DS_FileLink3(kFireNoiseResource, kModule);
}

// [stored form] -----------------------------------------------------------------
void DS_FlameLight::Write(DS_IOF_Virtual& archive) const
{
    // The order of these writes is the stored form. ReadFields must take the fields in the same
    // order, since nothing in the archive marks where a field begins.
    archive.WriteString(L"DS_FlameLight");
    // Written whatever version was loaded, because the fire below is always embedded whole.
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, fireFlag);
    WriteParam(archive, distortionFlag);
    WriteParam(archive, flameHeight);
    WriteImageLink(archive, distortion.bumpImage);
    distortion.effectLink.Write(archive);
    WriteParam(archive, distortion.speed);
    WriteParam(archive, distortion.strength);
    WriteParam(archive, distortion.bumpScale);
    fire.Write(archive);
    WriteBase(archive);
}

void DS_FlameLight::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    const bool embedsFire = static_cast<uint32_t>(version) >= kEmbeddedFireVersion;
    ReadParamDirect(archive, fireFlag);
    ReadParamDirect(archive, distortionFlag);
    ReadParamDirect(archive, flameHeight);
    // The older form holds just the speed of the fire, so its other settings keep the values this
    // light already has.
    if (!embedsFire) ReadParamChanged(archive, fire.speed);
    distortion.bumpImage.Read(archive);
    distortion.effectLink.Read(archive);
    ReadParamChanged(archive, distortion.speed);
    ReadParamChanged(archive, distortion.strength);
    ReadParamChanged(archive, distortion.bumpScale);
    if (embedsFire) {
        // The class name is read and not compared.
        const int32_t fireVersion = ReadClassHeader(archive);
        // Reading into a separate object leaves it to the fire's operator= what this light takes
        // over.
        DS_FireFX stored;
        stored.ReadFields(archive, fireVersion);
        fire = stored;
    } else {
        // The two links have no use here but must still be read, or ReadBase would start in the
        // middle of them.
        DS_FileLink3 dropped;
        dropped.Read(archive);
        dropped.Read(archive);
    }
    ReadBase(archive);
}

// [resources] -------------------------------------------------------------------
void DS_FlameLight::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    // Texture coordinates once; the positions follow the picture.
    const float top = kFirstHeight * (1.0f - kBandHeight);
    // Upper left, upper right, lower left, lower right: a different order from the shimmer quad's.
    // PlaceFlameBand must keep to it, as it replaces the positions only.
    const DX_V::PT band[4] = {{0, top, 0, 0, 0},
                              {kFirstWidth, top, 0, 1, 0},
                              {0, kFirstHeight, 0, 0, kBandBottomV},
                              {kFirstWidth, kFirstHeight, 0, 1, kBandBottomV}};
    BuildQuadPT(g_device, band_, band);
    // Only the parameter's own undo control hears of it.
    if (!distortion.Load()) distortionFlag.AssignValue(0);
    // Runs after the band and the shimmer quad are built, because it writes the picture's
    // positions into both.
    ReloadImage();
    fire.CreateDeviceResources(nullptr);
}

void DS_FlameLight::ReloadImage()
{
    // The base goes first: the two placements below read the size of the picture it has just
    // loaded.
    DS_2D_Light::ReloadImage();
    distortion.Resize(GetImageWidth(), GetImageHeight());
    PlaceFlameBand();
}

// The flame height slides the band down without changing its size. For a picture 600 high, 0 puts
// it at 210 to 600 and 20 puts it at 270 to 660, partly below the picture. ReloadImage is the
// caller, so a new flame height shows at the next reload.
void DS_FlameLight::PlaceFlameBand()
{
    const float w = static_cast<float>(GetImageWidth()), h = static_cast<float>(GetImageHeight());
    const float bottom = h * (1.0f + kHeightStep * static_cast<float>(flameHeight.value));
    const float top = bottom - kBandHeight * h;
    const float positions[12] = {0, top, 0, w, top, 0, 0, bottom, 0, w, bottom, 0};
    WriteQuadPositions(band_, positions);
}

void DS_FlameLight::RestoreDeviceResources()
{
    IDirect3DDevice9* d = g_device;
    if (!d) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    SetTransform(D3DTS_WORLD, identity);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 0 passes the texture colour through unchanged, so its second argument has no effect,
    // and disabling stage 1 ends the fixed-function chain there.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (DWORD sampler = 0; sampler < 4; ++sampler) {
        d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Clamping keeps linear filtering at the picture's border from mixing in texels of the
    // opposite edge.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    SetViewportSize(ViewportWidth(), ViewportHeight());
    const D3DSURFACE_DESC back = GetBackBufferDesc(d);
    // NeedsComposition tests this pair for textures, so while it has none the light does not ask
    // for a composition and the slide is drawn without the shimmer.
    Composition().Create(d, back.Width, back.Height);
}

// [frame] -----------------------------------------------------------------------
void DS_FlameLight::Update(double slideTime)
{
    fire.Update(slideTime);
    DS_2D_Light::Update(slideTime);
    distortion.Update(slideTime);
}

void DS_FlameLight::PresetClocks(double shownSeconds, double showTime)
{
    DS_2D_Light::PresetClocks(shownSeconds, showTime);
    // The fire and the shimmer keep speed clocks of their own beside the base's. Both get the same
    // pair of times, so flames and shimmer start as if they had run for the same span.
    fire.speed.Preset(shownSeconds, showTime);
    distortion.speed.Preset(shownSeconds, showTime);
}

bool DS_FlameLight::NeedsComposition()
{
    return distortionFlag.value != 0 && distortion.Effect() && Composition().HasTextures();
}

void DS_FlameLight::RenderPicture(bool)
{
    DS_2D_Light::RenderPicture(false);
    ID3DXEffect* effect = fire.Effect();
    if (fireFlag.value == 0 || !effect) return;
    // The parameters are set from the same mesh that is drawn below; keep the two calls on one
    // band.
    fire.SetFireParams(band_);
    effect->SetTechnique("AsEffect");
    DrawMeshFX(band_, effect);
}

void DS_FlameLight::RenderPost(bool keepTarget)
{
    // Asks whether a composition is running, not whether one is wanted: the distortion flag may
    // have changed since the frame began, and a composition once begun must still be ended.
    if (IsComposing()) {
        // Ended before the shimmer draws, since Direct3D 9 cannot reliably sample a texture that
        // is still the render target.
        IDirect3DTexture9* composed = EndComposition(false).Current();
        // The object pass may leave any parallax behind: the shimmer draws the whole
        // composed slide where the picture lies.
        ViewScopeGuard view(*this);
        // The guard is taken before the zoom changes and gives the view back at the end of this
        // block, so the base's post pass below sees the original view.
        if (g_currentView) g_currentView->SetZoom(1.0f);
        distortion.Render(*this, composed);
    }
    if (g_device) g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DS_2D_Light::RenderPost(keepTarget);
    // Set after the base's post pass, so that blending is on for later drawing whatever state that
    // pass leaves.
    if (g_device) g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// This name must stay equal to the string Write stores first.
LUMEN_REGISTER_LIGHT(DS_FlameLight, L"DS_FlameLight");
