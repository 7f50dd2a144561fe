// Index: [defaults] [helpers] [light] [stored form] [object draws] [resources] [frame]
// [layout] [composition] [water]
#include "effects/lights/WaterRingLight.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/FixedFunction.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"

#include <bit>
#include <limits>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kWrittenVersion = 2;
constexpr uint32_t kSettingsVersion = 2;  // the first version that stores the nine values
struct ScaledDefault {
    unsigned int value;
    float scale, offset;
};
constexpr ScaledDefault kDropRate{30, std::bit_cast<float>(0x3C888889u), 0.0f};       // 1/60: 0.5 per second
constexpr ScaledDefault kSpecularLevel{90, 0.01f, 0.0f};                              // 0.9
constexpr ScaledDefault kSpecularPower{50, std::bit_cast<float>(0x3F4CCCCCu), 0.0f};  // 39.999996
constexpr unsigned int kDefaultDropStrength = 50;   // 0.45
constexpr unsigned int kDefaultDamping = 50;        // 0.99
constexpr unsigned int kDefaultRefractionDepth = 20;  // 0.2
constexpr D3DVECTOR kLightDirection = {0.5f, -1.0f, 1.0f};
constexpr D3DCOLORVALUE kLightColour = {1.0f, 1.0f, 1.0f, 1.0f};

// The water: 30 units deep, seen from 120 units above, its camera turned to look down.
constexpr float kWaterDepth = 30.0f;
constexpr float kEyeHeight = 120.0f;
constexpr float kLookDown = -1.5707964f;
// An orthographic projection may start behind the eye, so a negative near plane is valid here.
constexpr float kNear = -1.0f, kFar = 2000.0f;

void SetScaled(UINTSclaleTo<float>& param, const ScaledDefault& d)
{
    // The scale goes in first, so the value is set under the factors it belongs to.
    param.SetScale(d.scale, d.offset);
    param.SetValue(d.value, nullptr);
}

// Sampler 0 filtered, mirrored at the edges the refraction pushes the picture past.
void SetWaterSampler(IDirect3DDevice9* device)
{
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

}  // namespace

// [helpers] ---------------------------------------------------------------------
D3DMATERIAL9 WaterMaterial(float specularLevel, float specularPower)
{
    D3DMATERIAL9 material{};
    // Black diffuse means the light adds nothing but its highlight; the picture's colour comes
    // from the texture.
    material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    material.Specular = {specularLevel, specularLevel, specularLevel, 0.0f};
    material.Power = specularPower;
    return material;
}

void UseWaterMaterialSources(IDirect3DDevice9* device)
{
    // With every source on the material, a colour stored in the vertices cannot replace the black
    // diffuse or the highlight level.
    for (D3DRENDERSTATETYPE source : {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                      D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE})
        device->SetRenderState(source, D3DMCS_MATERIAL);
}

D3DLIGHT9 WaterSunLight(const D3DVECTOR& direction, const D3DCOLORVALUE& colour)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = colour;
    // The highlight is white whatever `colour` is; that value enters the diffuse term alone.
    light.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = direction;
    return light;
}

D3DXMATRIX WaterProjection(float pictureAspect, int32_t width, int32_t height)
{
    // The aspect is height over width, as ResetRipple makes the water 30 / aspect wide and 30
    // deep, while d is the viewport's width over height. Their product therefore tells which of
    // the two is relatively wider.
    const float c = pictureAspect;
    const auto d = static_cast<float>(static_cast<double>(width) / SafeSide(static_cast<double>(height)));
    float halfWidth, halfHeight;
    // Fits the whole water into the viewport. For a picture aspect of 0.75 the water is 40 by 30.
    // A 1920 x 1080 viewport gives a product of 1.33, so the depth fills the height (half 15) and
    // the half width of 26.67 leaves room at the sides.
    if (c * d > 1.0f) {
        halfWidth = 15.0f * d;
        halfHeight = 15.0f;
    } else {
        // Here the water's width fills the viewport: with aspect 0.75 and a square viewport both
        // halves are 20, which leaves room above and below the 30 units of depth.
        halfWidth = (kWaterDepth / c) * 0.5f;
        halfHeight = halfWidth / d;
    }
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterRH(&projection, -halfWidth, halfWidth, -halfHeight, halfHeight, kNear, kFar);
    // The water lays the picture over the back buffer as the 2D view does: texel centres
    // on pixel centres.
    return projection * PixelCentreShift(width, height, false);
}

float WaterDamping(unsigned int v)
{
    const double setting = v;
    // Two straight lines that meet at 50: setting 0 gives 0.9, 25 gives 0.945, 50 gives 0.99 and
    // 100 gives 0.999. The upper half is ten times finer, because small steps near 1 change the
    // decay of a wave strongly.
    return static_cast<float>(v < 50 ? 0.9 + setting * 0.09 * 0.02 : 0.99 + (setting - 50.0) * 0.009 * 0.02);
}

// [light] -----------------------------------------------------------------------
DS_WaterRingLight::DS_WaterRingLight()
    : mode(0),
      heightGain(0),
      rowFactor(0),
      columnFactor(0),
      dropStrength(kDefaultDropStrength),
      damping(kDefaultDamping),
      refractionDepth(kDefaultRefractionDepth),
      lightDirection_(kLightDirection),
      lightColour_(kLightColour),
      world_(Identity()),
      view_(Identity()),
      camera_(Identity()),
      projection_(Identity())
{
    SetScaled(dropRate, kDropRate);
    SetScaled(specularLevel, kSpecularLevel);
    SetScaled(specularPower, kSpecularPower);
}

DS_WaterRingLight::~DS_WaterRingLight() = default;

// [stored form] -----------------------------------------------------------------
void DS_WaterRingLight::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_WaterRingLight");
    archive.WriteInt(kWrittenVersion);
    // These lists fix the stored order, and ReadFields walks the same ones. A parameter moved in
    // one method alone would shift the values read after it.
    for (const MediaParamT<unsigned int>* p :
         {&heightGain, &rowFactor, &columnFactor, &dropStrength, &damping, &refractionDepth})
        WriteParam(archive, *p);
    for (const UINTSclaleTo<float>* p : {&dropRate, &specularLevel, &specularPower}) WriteParam(archive, *p);
    WriteParam(archive, mode);
    WriteBase(archive);
}

void DS_WaterRingLight::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // Compared unsigned, so a negative version counts as a new one. An older version holds just
    // the mode and the base part; the nine values then stay as they are, which in a new light
    // means the constructor's defaults.
    if (static_cast<uint32_t>(version) >= kSettingsVersion) {
        for (MediaParamT<unsigned int>* p :
             {&heightGain, &rowFactor, &columnFactor, &dropStrength, &damping, &refractionDepth})
            ReadParamDirect(archive, *p);
        for (UINTSclaleTo<float>* p : {&dropRate, &specularLevel, &specularPower}) ReadParamChanged(archive, *p);
    }
    ReadParamDirect(archive, mode);
    ReadBase(archive);
}

// [object draws] ----------------------------------------------------------------
namespace {

// The water is drawn lit; the objects' draws are not.
template <class Draw>
void DrawUnlit(Draw draw)
{
    if (g_device) g_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    draw();
    // Lighting is switched on without looking at its earlier state, so it ends on even if it was
    // off before the draw.
    if (g_device) g_device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

}  // namespace

void DS_WaterRingLight::DrawSpriteRange(const DX_V::PCT* vertices, uint32_t quads, const D3DXMATRIX& world,
                                        ID3DXEffect* effect)
{
    DrawUnlit([&] { DS_2D_Light::DrawSpriteRange(vertices, quads, world, effect); });
}

void DS_WaterRingLight::DrawSpriteArray(const SpriteArrayDraw& draw)
{
    DrawUnlit([&] { DS_2D_Light::DrawSpriteArray(draw); });
}

void DS_WaterRingLight::DrawMeshNodes(const TexturedMesh& mesh, const std::vector<DS_Frame*>& nodes)
{
    DrawUnlit([&] { DS_2D_Light::DrawMeshNodes(mesh, nodes); });
}

void DS_WaterRingLight::DrawNodeArray(const TexturedMesh& geometry)
{
    DrawUnlit([&] { DS_2D_Light::DrawNodeArray(geometry); });
}

void DS_WaterRingLight::DrawColourQuad(const SimpleMesh* quad)
{
    DS_2D_Light::DrawColourQuad(quad);
    // Blending is forced off after the draw, so it cannot carry over into what is drawn next.
    if (g_device) g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_WaterRingLight::DrawTexturedQuad(const TexturedQuad& quad)
{
    // ApplyRestoredStates leaves stage 0 disabled. This turns its colour on again as argument 1
    // alone, which that method points at the texture, so nothing is modulated in.
    if (g_device) g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DS_2D_Light::DrawTexturedQuad(quad);
    if (!g_device) return;
    g_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// [resources] -------------------------------------------------------------------
void DS_WaterRingLight::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    WaterRefractionTable();
    // Builds the camera's placement in the world: a quarter turn about x that points its line of
    // sight down the y axis, then the position in the fourth row. The view matrix is the inverse
    // of that placement.
    D3DXMatrixRotationX(&camera_, kLookDown);
    camera_._42 = kEyeHeight;
    camera_._43 = 0.0f;
    D3DXMatrixInverse(&view_, nullptr, &camera_);
    WaterRipple::Tuning& tuning = ripple_.tuning;
    // The settings become working values here: a height gain of 50 gives 2.0, a drop strength of
    // 100 gives 0.8. They are filled in before ResetRipple, so its first drop falls with the
    // tuning in place.
    tuning.heightGain = static_cast<float>(1.0 + 0.02 * heightGain.value);
    tuning.dropStrength = static_cast<float>(dropStrength.value * 0.01 * 0.7 + 0.1);
    DampingFromSetting(damping.value);
    tuning.refractionDepth = static_cast<float>(0.01 * refractionDepth.value);
    ResetRipple();
    ApplyMaterial();
}

void DS_WaterRingLight::RestoreDeviceResources()
{
    IDirect3DDevice9* d = g_device;
    if (!d) return;
    ApplyRestoredStates();
    // The water gets its size before its buffers are created. Since this restarts the ripples,
    // rings that were running before the restore are gone.
    ResetRipple();
    ripple_.CreateBuffers(d);
    // Runs the layout again with the stored size, which also puts the water's projection back on
    // the device.
    SetViewportSize(ViewportWidth(), ViewportHeight());
    const D3DSURFACE_DESC back = GetBackBufferDesc(d);
    Composition().Create(d, back.Width, back.Height);
}

void DS_WaterRingLight::ApplyRestoredStates()
{
    // Uses the device unchecked; RestoreDeviceResources returns early when there is none.
    IDirect3DDevice9* d = g_device;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DLIGHT9 sun = WaterSunLight(lightDirection_, lightColour_);
    d->SetLight(0, &sun);
    d->LightEnable(0, TRUE);
    ApplyMaterial();
    d->SetFVF(D3DFVF_XYZ);
    SetTransform(D3DTS_VIEW, view_);
    SetTransform(D3DTS_WORLD, world_);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Both stages start disabled with their arguments preset, so a later draw only has to choose
    // its operations.
    for (DWORD stage : {0u, 1u}) {
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    // These later values stand: between draws the light rests with lighting and highlights on, the
    // state DrawUnlit returns to.
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    UseWaterMaterialSources(d);
    SetWaterSampler(d);
}

void DS_WaterRingLight::ReleaseDeviceResources()
{
    DS_2D_Light::ReleaseDeviceResources();
    // From here until the buffers are made again NeedsComposition answers false, so no slide is
    // composed that the water could not show.
    ripple_.ReleaseBuffers();
}

void DS_WaterRingLight::DampingFromSetting(unsigned int setting) { ripple_.tuning.damping = WaterDamping(setting); }

void DS_WaterRingLight::ResetRipple()
{
    // The aspect is a divisor below, so a missing picture's 0 must not reach it.
    const auto aspect = static_cast<float>(SafeSide(Picture().image.aspect));
    // An aspect of 0.75 makes the water 40 wide and 30 deep. The two factors start at 1 and grow
    // by 0.01 per step, so a setting of 50 gives 1.5.
    ripple_.SetSize(kWaterDepth / aspect, kWaterDepth, static_cast<float>(1.0 + 0.01 * rowFactor.value),
                    static_cast<float>(1.0 + 0.01 * columnFactor.value));
    // One drop falls at once; otherwise the water would lie still until the first interval has
    // passed, 2 seconds at the default rate.
    ripple_.AddDrop();
}

void DS_WaterRingLight::ApplyMaterial()
{
    if (!g_device) return;
    // The device keeps this copy of the values, so a changed level or power shows only after the
    // next call.
    const D3DMATERIAL9 material = WaterMaterial(specularLevel.Result(), specularPower.Result());
    g_device->SetMaterial(&material);
}

// [frame] -----------------------------------------------------------------------
void DS_WaterRingLight::Update(double slideTime)
{
    DS_2D_Light::Update(slideTime);
    // The slide's time can jump back. With the last drop at 40 s and the time reset to 0, no drop
    // would fall until the clock had passed 40 s again; pulling the mark back restarts the wait
    // from now.
    if (slideTime < lastDropTime_) lastDropTime_ = slideTime;
    // A rate of 0 means never.
    const double interval = SafeDiv(1.0, dropRate.Result(), std::numeric_limits<double>::infinity());
    if (interval < slideTime - lastDropTime_) {
        ripple_.AddDrop();
        // The mark moves to the current time, not by one interval, so a long pause is followed by
        // a single drop and not by a burst of overdue ones.
        lastDropTime_ = slideTime;
    }
    // The waves advance on every update, with or without a new drop, and a drop added above takes
    // part at once.
    ripple_.Update(g_device, Eye());
}

void DS_WaterRingLight::RenderPicture(bool keepTarget)
{
    // In mode 1 the plain picture is drawn here, and the water follows in RenderPost with the
    // composed slide as its texture, so the rings bend the objects too. In other modes the water
    // carries the picture alone, and objects drawn later lie undistorted on top.
    if (mode.value == 1) {
        DS_2D_Light::RenderPicture(false);
        return;
    }
    // Without the strip or the picture the frame would stay uncleared under the objects.
    if (!DrawWater(Picture().texture.Get())) DS_2D_Light::RenderPicture(keepTarget);
}

void DS_WaterRingLight::RenderPost(bool keepTarget)
{
    if (mode.value == 1 && IsComposing()) {
        // The base end lays the picture out with the user's placement, ends, clears and
        // drops the composition flag.
        const RenderTargetPair& pair = DS_2D_Light::EndComposition(true);
        // The composed slide takes the picture's place as the water's texture. It can be read only
        // now, since the composition has ended and it is no longer being drawn into.
        DrawWater(pair.Current());
    }
    DS_2D_Light::RenderPost(keepTarget);
}

// [layout] ----------------------------------------------------------------------
void DS_WaterRingLight::SetViewportSize(int32_t width, int32_t height)
{
    // The size is stored even when a side is 0, as with a minimised window, but layout and
    // projection then keep their last usable values.
    SetStoredViewportSize(width, height);
    if (width == 0 || height == 0) return;
    DS_2D_Light::SetViewportSize(width, height);
    // Computed after the base's layout, so the water's projection is the one left on the device.
    projection_ = WaterProjection(Picture().image.aspect, width, height);
    SetTransform(D3DTS_PROJECTION, projection_);
}

void DS_WaterRingLight::SetPlacementMode(int32_t placement)
{
    DS_2D_Light::SetPlacementMode(placement);
    // The base's placement works on the flat picture, so the layout runs once more at the stored
    // size to bring the water's projection back.
    SetViewportSize(ViewportWidth(), ViewportHeight());
}

// [composition] -----------------------------------------------------------------
bool DS_WaterRingLight::BeginComposition()
{
    if (!DS_2D_Light::BeginComposition()) return false;
    // Outside mode 1 the picture is stretched for the length of the composition; EndComposition
    // undoes this by running the normal layout again.
    if (mode.value != 1) LayoutPicture(kPlacementStretch, false);
    return true;
}

RenderTargetPair& DS_WaterRingLight::EndComposition(bool clear)
{
    // Read before the base call, which drops the flag. Without it, a call with no composition
    // running would redo the layout for nothing.
    const bool ending = IsComposing();
    RenderTargetPair& pair = DS_2D_Light::EndComposition(clear);
    if (ending && mode.value != 1) SetViewportSize(ViewportWidth(), ViewportHeight());
    return pair;
}

bool DS_WaterRingLight::NeedsComposition()
{
    // All conditions must hold, because in mode 1 the composed slide reaches the screen only
    // through the water: it needs textures to be composed into and ripple buffers to be drawn
    // with. Otherwise the slide is drawn directly.
    return mode.value == 1 && Composition().HasTextures() && ripple_.HasBuffers();
}

// [water] -----------------------------------------------------------------------
D3DXMATRIX DS_WaterRingLight::WaterView() const
{
    // Follows the view and its camera unchecked; DrawWater tests both before it calls this.
    const ViewCamera& viewCamera = *g_currentView->camera;
    const D3DXMATRIX m = (viewCamera.identity3 * viewCamera.identity2) * viewCamera.fillMatrix;
    // The fill translation over the picture's sides (a missing picture's count as 1).
    const auto gx = static_cast<float>(SafeDiv(m._41, m._11, 0.0) / SafeSide(GetImageWidth()));
    // Dividing by the scale turns the shift into picture units, and by the side into a fraction: a
    // translation of 60 at scale 0.5 on a picture 600 high is 120 / 600 = 0.2, which moves water
    // 30 deep by 6 units.
    const auto gz = static_cast<float>(SafeDiv(m._42, m._22, 0.0) / SafeSide(GetImageHeight()));
    const float w = ripple_.Width(), h = ripple_.Height();
    // The half-size shift puts the origin of the object matrix away from the water's centre, and
    // the last translation takes it back. Its depth part has the opposite sign axis because the
    // downward view maps world +z to view -y. With no fill offset and an identity object matrix
    // the shifts cancel and view_ alone remains.
    return Translation(w * gx + 0.5f * w, 0.0f, h * gz + 0.5f * h) * view_ * viewCamera.GetObjectMatrix() *
           Translation(-0.5f * w, 0.5f * h, 0.0f);
}

bool DS_WaterRingLight::DrawWater(IDirect3DTexture9* texture)
{
    IDirect3DDevice9* d = g_device;
    // Everything the draw needs is tested before any device state changes. The false result makes
    // RenderPicture fall back to the plain picture.
    if (!d || !g_currentView || !g_currentView->camera || !texture || !ripple_.CanDraw()) return false;
    if (!SetTransform(D3DTS_WORLD, world_) || !SetTransform(D3DTS_VIEW, WaterView()) ||
        !SetTransform(D3DTS_PROJECTION, projection_))
        return false;
    // The texture's colour and alpha, opaque, lit with the highlight added, whatever the
    // draws before left behind.
    ApplyFixedFunctionLook(d, kOpaqueTextureLook);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Set after the look, so these values are the ones that hold: the fixed-function highlight is
    // computed only while lighting is on, and added only while specular is enabled.
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    SetWaterSampler(d);
    d->SetTexture(0, texture);
    ripple_.Draw(d);
    return true;
}

LUMEN_REGISTER_LIGHT(DS_WaterRingLight, L"DS_WaterRingLight");
