// Index: [defaults] [layout] [light] [stored form] [resources] [frame] [bump map]
#include "effects/lights/LakeLight.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ColourRef.h"
#include "params/ParamArchive.h"
#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "render/View2D.h"
#include "resources/BumpDds.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <d3dx9tex.h>

#include <cmath>
#include <cstring>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kWrittenVersion = 2;
// A stream of version 1 holds the key and the base only, so ReadFields leaves the constructor's
// defaults in place for it.
constexpr uint32_t kParamsVersion = 2;  // the first version that stores the settings
// A setting's effective number is value * scale + offset. The horizon's negative scale makes a
// larger value a lower band: 0 gives 0.5 of the picture, 25 gives 0.375 and 100 about 0.
struct ScaledDefault {
    unsigned int value;
    float scale, offset;
};
constexpr ScaledDefault kSpeed{50, 0.02f, 0.0f};           // factor 1.0
constexpr ScaledDefault kBumpTiling{100, 0.01f, 0.0f};     // 1.0
constexpr ScaledDefault kHorizon{25, -0.005f, 0.5f};       // 0.375 of the picture
constexpr ScaledDefault kBumpFlattening{100, 0.01f, 0.0f};  // 1.0
constexpr ScaledDefault kTintAlpha{31, 0.008f, 0.0f};      // 0.248
constexpr ScaledDefault kTintFalloff{58, 0.01f, 0.0f};     // 0.58
constexpr unsigned int kDefaultBumpAmplitude = 25;
constexpr unsigned int kDefaultFadeHeight = 7;
constexpr int kDefaultMirrorSize = 1;             // 256 x 256 texels
constexpr unsigned long kDefaultTintColour = 0x408000ul;  // COLORREF: green 0x80, blue 0x40

// Both bump coordinates start this far inside the map's edge, at the band's top-left corner.
constexpr float kBumpCoordStart = 0.01f;
constexpr float kBumpMatrixScale = 0.04f;
constexpr double kRippleRate = 4.5;  // radians per clock second: (clock x 0.5) x 9
constexpr double kTwoPi = 6.283185307179586;
// Mid-grey, the height the veil pulls the source towards. It carries no alpha here; SetQuadRCAlpha
// supplies that per corner.
constexpr D3DCOLOR kFlatteningGrey = 0x808080;

// The band's vertices: bump-map coordinates (stage 0), mirror coordinates (stage 1).
struct MirrorVertex {
    // The flags must follow the member order below: position first, then two sets of two floats. A
    // new member needs a matching flag.
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_TEX2;  // 0x202
    float x, y, z;
    float bumpU, bumpV;
    float mirrorU, mirrorV;
};
// The size is also the stride of the buffer and of SetStreamSource: 12 bytes of position and 8 for
// each of the two coordinate sets.
static_assert(sizeof(MirrorVertex) == 28);
constexpr uint32_t kMirrorVertices = 6;

void SetScaled(UINTSclaleTo<float>& param, const ScaledDefault& d)
{
    param.SetScale(d.scale, d.offset);
    param.SetValue(d.value, nullptr);
}

}  // namespace

// [layout] ----------------------------------------------------------------------
LakeLayout LayoutLake(uint32_t width, uint32_t height, float horizon, unsigned int fadeHeight)
{
    LakeLayout layout;
    // f <= 0 puts the band below the picture, upside down; h = 0 divides by zero.
    if (!(horizon > 0.0f) || height == 0) return layout;
    const float h = static_cast<float>(height);
    layout.bandRight = static_cast<float>(width);
    // For a height of 1080 and a horizon of 0.375 the band runs from 1080 * 0.625 = 675 down to
    // 1080, which is 405 pixels.
    layout.bandTop = h * (1.0f - horizon);
    layout.bandBottom = h;
    // Value 100 leaves f a rounding above 0: a band of no height is no water either.
    layout.water = layout.bandTop < layout.bandBottom;
    // A fresh layout is returned so that the edges filled in above do not leave with a layout that
    // has no water.
    if (!layout.water) return LakeLayout{};
    layout.mirrorTopV = 1.0f - horizon;
    // Going down the band goes up the picture by the same height, which makes the reflection. With
    // a horizon of 0.375, v runs from 0.625 at the waterline back to 0.25 at the bottom.
    layout.mirrorBottomV = 1.0f - 2.0f * horizon;
    const float bandHeight = layout.bandBottom - layout.bandTop;
    // bandHeight / h is the horizon again up to rounding, so the fade is about fadeHeight pixels
    // high. In the example 405 / 1080 * 7 / 0.375 = 7, and the fade starts at 668, above the band.
    layout.fadeTop = layout.bandTop - std::trunc(bandHeight / h * static_cast<float>(fadeHeight) / horizon);
    return layout;
}

LakeTintAlphas LakeTints(float tintAlpha, float tintFalloff)
{
    // The falloff shrinks the second alpha relative to the first: 0.248 with a falloff of 0.58
    // gives 0.248 and about 0.104. A falloff of 0 makes both equal, and 1 makes the second 0.
    return {tintAlpha, tintAlpha * (1.0f - tintFalloff)};
}

std::array<float, 4> LakeBumpMatrix(double clock)
{
    // A float angle grows all night and its cosine loses resolution: one turn in double.
    const double turn = std::isfinite(clock) ? std::fmod(clock, kTwoPi / kRippleRate) : 0.0;
    // Dropping whole turns leaves sine and cosine unchanged. A clock of 2 s is 9 radians; the
    // remainder after one turn of about 1.396 s is 0.604 s, or 2.717 radians, which is 9 less one
    // full circle.
    const float a = static_cast<float>(static_cast<float>(turn * 0.5) * 9.0f);
    const float c = kBumpMatrixScale * std::cos(a), s = kBumpMatrixScale * std::sin(a);
    // A rotation scaled by 0.04, in the order 00, 01, 10, 11. The length of a ripple's shift stays
    // the same while its direction turns once in about 1.396 clock seconds; at clock 0 the matrix
    // is 0.04 on the diagonal and 0 elsewhere.
    return {c, -s, s, c};
}

std::array<std::array<float, 2>, 6> LakeBumpCoords(float t)
{
    const float o = kBumpCoordStart;
    // The order is that of the band's vertices in WriteMirrorGeometry: top-left, bottom-left,
    // bottom-right, top-left, bottom-right, top-right. The map's top therefore lies on the
    // waterline, and changing either order alone would twist the map.
    return {{{o, o}, {o, t}, {t, t}, {o, o}, {t, t}, {t, o}}};
}

// [light] -----------------------------------------------------------------------
FakeLake2D::FakeLake2D()
    : bumpAmplitude(kDefaultBumpAmplitude),
      fadeHeight(kDefaultFadeHeight),
      mirrorSize(kDefaultMirrorSize),
      tintColour(kDefaultTintColour),
      bumpKey(TextureKey::Fresh()),
      bumpMatrix_(LakeBumpMatrix(0.0))
{
    SetScaled(speed, kSpeed);
    SetScaled(bumpTiling, kBumpTiling);
    SetScaled(horizon, kHorizon);
    SetScaled(bumpFlattening, kBumpFlattening);
    SetScaled(tintAlpha, kTintAlpha);
    SetScaled(tintFalloff, kTintFalloff);
}

FakeLake2D::~FakeLake2D() = default;

// [stored form] -----------------------------------------------------------------
void FakeLake2D::Write(DS_IOF_Virtual& archive) const
{
    // The stream below takes only the map's key, so the pixels go to the document's resources
    // under that same key.
    KeepBumpMapForSave();
    archive.WriteString(L"FakeLake2D");
    archive.WriteInt(kWrittenVersion);
    // Tiling comes before speed. This order is the stored format, and ReadFields must repeat it
    // exactly. The cast on speed gives the braced list a single pointer type, without which the
    // loop does not compile.
    for (const UINTSclaleTo<float>* p : {&bumpTiling, static_cast<const UINTSclaleTo<float>*>(&speed), &horizon,
                                         &bumpFlattening, &tintAlpha, &tintFalloff})
        WriteParam(archive, *p);
    WriteParam(archive, bumpAmplitude);
    WriteParam(archive, fadeHeight);
    WriteParam(archive, mirrorSize);
    WriteParam(archive, tintColour);
    bumpKey.Write(archive);
    WriteBase(archive);
}

void FakeLake2D::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    // The unsigned comparison puts a negative version among the new ones: -1 becomes 4294967295
    // and the settings are read.
    if (static_cast<uint32_t>(version) >= kParamsVersion) {
        for (UINTSclaleTo<float>* p : {&bumpTiling, static_cast<UINTSclaleTo<float>*>(&speed), &horizon,
                                       &bumpFlattening, &tintAlpha, &tintFalloff})
            ReadParamChanged(archive, *p);
        ReadParamDirect(archive, bumpAmplitude);
        ReadParamDirect(archive, fadeHeight);
        ReadParamDirect(archive, mirrorSize);
        ReadParamDirect(archive, tintColour);
    }
    bumpKey.Read(archive);
    // The base fields come last, as in Write. Reading them earlier would shift everything after
    // them.
    ReadBase(archive);
}

void FakeLake2D::KeepBumpMapForSave() const
{
    if (!bumpTexture_ || !g_docResManager) return;
    // This is the slot CreateDeviceResources takes its map from at its end.
    g_docResManager->TextureSlot(bumpKey).Share(bumpTexture_.Get());
    const std::vector<uint8_t> file = EncodeBumpDds(bumpTexture_.Get());
    // When encoding gives nothing, no record is registered for the save, but the slot keeps the
    // shared texture.
    if (file.empty()) return;
    DataRecord record;
    record.SetData(file.data(), static_cast<uint32_t>(file.size()));
    g_docResManager->RegisterMaskForSave(bumpKey, record);
}

// [resources] -------------------------------------------------------------------
void FakeLake2D::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    // The mesh and both quads must exist before ReloadImage, whose LayoutWater writes their
    // corners.
    CreateMirrorMesh();
    CreateTintQuads();
    ApplyTintAlpha();
    // The first creation builds no map. The flag is cleared at the end of this method, so later
    // creations do build one.
    if (!firstCreation_) BuildBumpMap();
    ReloadImage();
    // This can follow the layout because each writer touches only its own fields of the shared
    // vertices: positions and mirror coordinates there, bump coordinates here.
    WriteBumpCoords(bumpTiling.Result());
    ApplyTintColour();
    // The stored bump map replaces a generated one: a played document shows its own.
    if (g_docResManager) bumpTexture_ = g_docResManager->TextureSlot(bumpKey);
    firstCreation_ = false;
}

void FakeLake2D::CreateMirrorMesh()
{
    // Zeroed because the vertices are filled in two separate passes, and a picture without water
    // gets no positions at all.
    mirrorMesh_.vertexBuffer = CreateZeroedVertexBuffer(g_device, kMirrorVertices, sizeof(MirrorVertex),
                                                        MirrorVertex::kFVF);
    // A failed buffer leaves both counts at 0, so the mesh describes nothing to draw.
    mirrorMesh_.vertexCount = mirrorMesh_.vertexBuffer ? kMirrorVertices : 0;
    mirrorMesh_.primitiveType = D3DPT_TRIANGLELIST;
    mirrorMesh_.primitiveCount = mirrorMesh_.vertexBuffer ? 2 : 0;
}

void FakeLake2D::CreateTintQuads()
{
    // Only a starting rectangle; LayoutWater moves both quads to their places once the picture's
    // size is known.
    ScreenQuad none;
    InitScreenQuad(none);
    const D3DCOLOR colour = RgbOfColourRef(tintColour.value);
    CreateQuadPC(g_device, waterTint_, colour, none);
    CreateQuadPC(g_device, fadeTint_, colour, none);
}

void FakeLake2D::ReloadImage()
{
    DS_2D_Light::ReloadImage();
    // The base has to reload first: the mirror is made from its picture and the layout from its
    // size.
    MakeMirrorTexture();
    LayoutWater();
}

void FakeLake2D::MakeMirrorTexture()
{
    IDirect3DTexture9* picture = Picture().texture.Get();
    // Without a device or picture the old mirror is dropped, so a reflection of an earlier picture
    // cannot stay on screen.
    if (g_device && picture) CreateSquareTexture(g_device, mirrorSize.value, picture, mirrorTexture_);
    else mirrorTexture_.Reset();
}

void FakeLake2D::LayoutWater()
{
    layout_ = LayoutLake(GetImageWidth(), GetImageHeight(), horizon.Result(), fadeHeight.value);
    // The vertices keep their previous places here. RenderPicture tests the same flag before it
    // draws any of them.
    if (!layout_.water) return;
    WriteMirrorGeometry();
    ScreenQuad band, fade;
    InitScreenQuad(band);
    InitScreenQuad(fade);
    // The corners are given as left, top, width and height. For a 1920 x 1080 picture with default
    // settings the band is about 0, 675, 1920, 405 and the fade 0, 668, 1920, 7.
    SetScreenQuadCorners(band, 0.0f, layout_.bandTop, layout_.bandRight, layout_.bandBottom - layout_.bandTop);
    SetScreenQuadCorners(fade, 0.0f, layout_.fadeTop, layout_.bandRight, layout_.bandTop - layout_.fadeTop);
    SetQuadPCRect(waterTint_, band);
    SetQuadPCRect(fadeTint_, fade);
}

namespace {

// Rewrites each of the band's six vertices through `write(vertex, index)`; nothing
// without a buffer or a lock.
template <class Write>
void RewriteMirrorVertices(SimpleMesh& mesh, Write write)
{
    ScopedVertexLock lock(mesh.vertexBuffer.Get(), &mesh.lockedVertices);
    MirrorVertex* v = lock.Records<MirrorVertex>(kMirrorVertices);
    for (uint32_t i = 0; v && i < kMirrorVertices; ++i) write(v[i], i);
}

}  // namespace

// The band as (top-left, bottom-left, bottom-right), (top-left, bottom-right, top-right),
// the bump-map coordinates kept.
void FakeLake2D::WriteMirrorGeometry()
{
    const LakeLayout& l = layout_;
    // u follows x and only v runs backwards, so the picture is flipped top to bottom but not left
    // to right.
    const float corners[kMirrorVertices][4] = {
        {0, l.bandTop, 0, l.mirrorTopV},          {0, l.bandBottom, 0, l.mirrorBottomV},
        {l.bandRight, l.bandBottom, 1, l.mirrorBottomV}, {0, l.bandTop, 0, l.mirrorTopV},
        {l.bandRight, l.bandBottom, 1, l.mirrorBottomV}, {l.bandRight, l.bandTop, 1, l.mirrorTopV}};
    RewriteMirrorVertices(mirrorMesh_, [&](MirrorVertex& v, uint32_t i) {
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 0.0f;
        v.mirrorU = corners[i][2];
        v.mirrorV = corners[i][3];
    });
}

void FakeLake2D::WriteBumpCoords(float tiling)
{
    const auto coords = LakeBumpCoords(tiling);
    RewriteMirrorVertices(mirrorMesh_, [&](MirrorVertex& v, uint32_t i) {
        v.bumpU = coords[i][0];
        v.bumpV = coords[i][1];
    });
}

void FakeLake2D::ApplyTintAlpha()
{
    const LakeTintAlphas a = LakeTints(tintAlpha.Result(), tintFalloff.Result());
    // The first two alphas belong to the quad's bottom corners and the last two to its top
    // corners.
    SetQuadPCAlpha(waterTint_, a.bottom, a.bottom, a.horizon, a.horizon);
    // The fade's lower edge has the alpha of the tint's upper edge, so the two quads meet at the
    // waterline without a step, and the colour then runs out to nothing above it.
    SetQuadPCAlpha(fadeTint_, a.horizon, a.horizon, 0.0f, 0.0f);
}

void FakeLake2D::ApplyTintColour()
{
    const D3DCOLOR colour = RgbOfColourRef(tintColour.value);
    SetQuadPCColour(waterTint_, colour);
    SetQuadPCColour(fadeTint_, colour);
}

void FakeLake2D::RestoreDeviceResources()
{
    IDirect3DDevice9* d = g_device;
    if (!d) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetTransform(D3DTS_WORLD, identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // This loop must come before SetupBumpStages, which changes sampler 0 to clamping; afterwards
    // it would undo that.
    for (DWORD sampler : {0u, 1u}) {
        d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        d->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    }
    // Stage 1 reads the second coordinate set, the mirror's, and stage 0 the first, the bump
    // map's.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetupBumpStages();
    // SetupBumpStages has just turned bump mapping on. From here stage 0 goes back to texture
    // times vertex colour and stage 1 is switched off, so that ordinary draws do not start with
    // the bump operation set.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTexture(1, nullptr);
    const D3DSURFACE_DESC back = GetBackBufferDesc(d);
    Composition().Create(d, back.Width, back.Height);
}

void FakeLake2D::SetupBumpStages()
{
    IDirect3DDevice9* d = g_device;
    d->SetTexture(0, bumpTexture_.Get());
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The signed du and dv read at stage 0 are multiplied by this matrix and added to stage 1's
    // coordinates. At clock 0 a du of 1 shifts u by 0.04, about 10 texels of a 256-texel mirror.
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT00, bumpMatrix_[0]);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT01, bumpMatrix_[1]);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT10, bumpMatrix_[2]);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT11, bumpMatrix_[3]);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTexture(1, mirrorTexture_.Get());
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The displaced mirror texel is the whole result; the band's vertices have no colour to mix
    // in.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

// [frame] -----------------------------------------------------------------------
void FakeLake2D::Update(double slideTime)
{
    DS_2D_Light::Update(slideTime);
    speed.Update(slideTime);
    // Read after speed.Update, so the matrix belongs to this frame. It follows the speed
    // parameter's own clock, not slideTime directly.
    bumpMatrix_ = LakeBumpMatrix(speed.AccumulatedTime());
}

void FakeLake2D::PresetClocks(double shownSeconds, double showTime)
{
    DS_2D_Light::PresetClocks(shownSeconds, showTime);
    // Only the clock is set here; bumpMatrix_ keeps its old value until the next Update.
    speed.Preset(shownSeconds, showTime);
}

void FakeLake2D::RenderPicture(bool)
{
    if (!g_device) return;
    // While composing no depth surface is bound and this clear fails, harmlessly.
    g_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The picture goes first because the band covers its lower part. Without water, or when the
    // view transforms cannot be set, it is all that is drawn.
    DS_2D_Light::RenderPicture(false);
    if (!layout_.water || !SetViewTransforms(&mirrorMesh_.world)) return;
    DrawMirrorBand();
    // The tints blend over what is already there, so they have to follow the band.
    DrawColourQuadPC(g_device, waterTint_);
    DrawColourQuadPC(g_device, fadeTint_);
}

// Opaque: the band replaces the picture below the horizon. Stage 1 rests disabled
// and untextured after it.
void FakeLake2D::DrawMirrorBand()
{
    // Without a mirror only the band is left out: RenderPicture still lays both tints over the
    // plain picture.
    if (!mirrorTexture_ || !mirrorMesh_.vertexBuffer) return;
    IDirect3DDevice9* d = g_device;
    // The general look comes first, since SetupBumpStages then replaces parts of it on stage 0.
    ApplyFixedFunctionLook(d, kOpaqueTextureLook);
    SetupBumpStages();
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Ripples push coordinates past the picture's edge. Mirrored addressing folds them back: u =
    // -0.04 reads the texel at 0.04, where wrapping would bring in the opposite side.
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    d->SetFVF(MirrorVertex::kFVF);
    d->SetStreamSource(0, mirrorMesh_.vertexBuffer.Get(), 0, sizeof(MirrorVertex));
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    d->SetTexture(1, nullptr);
    // Takes stage 0 off the bump operation before the tint quads are drawn, now that stage 1 has
    // no texture to displace.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void FakeLake2D::DrawTexturedMesh(const TexturedMesh& mesh)
{
    if (!g_device) return;
    // Wrapping holds for this one draw. Clamping is put back afterwards because it is what
    // SetupBumpStages leaves on sampler 0.
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    DS_2D_Light::DrawTexturedMesh(mesh);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// [bump map] --------------------------------------------------------------------
namespace {

// The source over a w x h target, then a grey veil whose alpha runs from `flattening`
// at the top to 0 at the bottom.
void DrawFlattenedSource(IDirect3DDevice9* device, IDirect3DTexture9* source, UINT w, UINT h, float flattening)
{
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadCorners(whole, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    TexturedQuad picture;
    SetQuadRCTTexture(device, picture, source, whole);
    if (picture.vertexBuffer) {
        ApplyFixedFunctionLook(device, kOpaqueTextureLook);
        device->SetTexture(0, source);
        SetStreamRCT(device, picture);
        device->DrawPrimitive(picture.primitiveType, 0, picture.primitiveCount);
    }
    SimpleMesh veil;
    CreateQuadRC(device, veil, kFlatteningGrey, whole);
    // Each texel moves towards grey by the veil's alpha. With a flattening of 1 the top becomes
    // plain 0x80, and halfway down a source of 255 becomes about 191. As the map's top lies on the
    // waterline, the ripples are weakest there and grow towards the viewer.
    SetQuadRCAlpha(veil, 0.0f, 0.0f, flattening, flattening);
    if (veil.vertexBuffer) {
        ApplyFixedFunctionLook(device, kVertexColourLook);
        SetStreamRC(device, veil);
        device->DrawPrimitive(veil.primitiveType, 0, veil.primitiveCount);
    }
}

// What was drawn into `target`, as a managed A8R8G8B8 texture; null when a step fails.
ComHolder<IDirect3DTexture9> ManagedCopy(IDirect3DDevice9* device, IDirect3DSurface9* target, UINT w, UINT h)
{
    // A default render target texture cannot be locked, so its pixels go through a system-memory
    // surface into a managed texture that the later steps can read. GetRenderTargetData needs
    // equal size and format on both sides.
    ComHolder<IDirect3DSurface9> readBack, level;
    ComHolder<IDirect3DTexture9> copy;
    if (FAILED(device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, readBack.Receive(),
                                                   nullptr)) ||
        FAILED(device->GetRenderTargetData(target, readBack.Get())) ||
        FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, copy.Receive(), nullptr)) ||
        FAILED(copy->GetSurfaceLevel(0, level.Receive())) ||
        FAILED(D3DXLoadSurfaceFromSurface(level.Get(), nullptr, nullptr, readBack.Get(), nullptr, nullptr,
                                          D3DX_FILTER_NONE, 0)))
        return {};
    return copy;
}

// Runs `visit(texel row, width)` over level 0's rows of an A8R8G8B8 texture; false when
// it cannot be locked.
template <class Visit>
bool VisitRows(IDirect3DTexture9* texture, DWORD flags, Visit visit)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, flags))) return false;
    // A visitor that returns false ends the walk, and that result is passed on after the unlock.
    // Rows are found through Pitch because they may be wider than their texels.
    bool ok = locked.pBits != nullptr;
    for (UINT y = 0; ok && y < desc.Height; ++y)
        ok = visit(y, reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch),
                   desc.Width);
    texture->UnlockRect(0);
    return ok;
}

// The normal map of `height` (red channel), or null. Every true normal faces out of the
// picture (blue at least 0x80); a map left as it was made (Wine's stub) is refused.
ComHolder<IDirect3DTexture9> NormalMap(IDirect3DDevice9* device, IDirect3DTexture9* height, UINT w, UINT h,
                                       unsigned int amplitude)
{
    ComHolder<IDirect3DTexture9> normals;
    // Zero levels asks for the full mipmap chain; the clearing and the check below look at level 0
    // alone.
    if (FAILED(device->CreateTexture(w, h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, normals.Receive(), nullptr)))
        return {};
    // Zero in blue cannot come from a true normal, so texels the next call never wrote are
    // recognisable afterwards.
    const auto clear = [](UINT, D3DCOLOR* row, UINT width) { return std::memset(row, 0, width * 4u), true; };
    const auto facesOut = [](UINT, D3DCOLOR* row, UINT width) {
        for (UINT x = 0; x < width; ++x)
            if ((row[x] & 0xFF) < 0x80) return false;
        return true;
    };
    // The order carries the test: clear, compute, then check. The result of the compute call alone
    // would not show that the map was written.
    if (!VisitRows(normals.Get(), 0, clear) ||
        FAILED(D3DXComputeNormalMap(normals.Get(), height, nullptr, 0, D3DX_CHANNEL_RED, static_cast<float>(amplitude))) ||
        !VisitRows(normals.Get(), D3DLOCK_READONLY, facesOut))
        return {};
    return normals;
}

// The normals' x and y as signed slopes (du, dv) of a one-level V8U8 texture.
ComHolder<IDirect3DTexture9> BumpFromNormals(IDirect3DDevice9* device, IDirect3DTexture9* normals, UINT w, UINT h)
{
    ComHolder<IDirect3DTexture9> bump;
    D3DLOCKED_RECT out{};
    if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, bump.Receive(), nullptr)) ||
        FAILED(bump->LockRect(0, &out, nullptr, 0)))
        return {};
    // Both textures are locked during the walk, and the output is unlocked below whether or not
    // the read succeeded.
    const bool read = out.pBits && VisitRows(normals, D3DLOCK_READONLY, [&](UINT y, D3DCOLOR* row, UINT width) {
        auto* texels = static_cast<uint8_t*>(out.pBits) + size_t{y} * out.Pitch;
        for (UINT x = 0; x < width; ++x) {
            // Moves the unsigned middle 0x80 to a signed 0: 0x80 gives 0, 0xFF gives 127 and 0x00
            // wraps to the byte 0x80, which is -128. V8U8 keeps du in the low byte, hence du
            // first.
            texels[2 * x] = static_cast<uint8_t>(((row[x] >> 16) & 0xFF) - 0x80);     // du from x (red)
            texels[2 * x + 1] = static_cast<uint8_t>(((row[x] >> 8) & 0xFF) - 0x80);  // dv from y (green)
        }
        return true;
    });
    bump->UnlockRect(0);
    return read ? bump : ComHolder<IDirect3DTexture9>();
}

}  // namespace

void FakeLake2D::BuildBumpMap()
{
    IDirect3DDevice9* device = g_device;
    if (!device || !g_docResManager) return;
    // The height source is the program texture, not the light's picture, and the finished map
    // takes its size.
    const ComHolder<IDirect3DTexture9> source = g_docResManager->Cache().GetProgramTexture();
    D3DSURFACE_DESC desc{};
    if (!source || FAILED(source->GetLevelDesc(0, &desc))) return;
    const UINT w = desc.Width, h = desc.Height;

    ComHolder<IDirect3DTexture9> target;
    ComHolder<IDirect3DSurface9> surface;
    if (FAILED(CreateRenderTargetTexture(device, target, w, h)) || FAILED(target->GetSurfaceLevel(0, surface.Receive())))
        return;
    {
        // The block limits the guard to the drawing, so its life ends before the result is read
        // back.
        TargetScopeGuard targets(device);
        if (FAILED(device->SetRenderTarget(0, surface.Get()))) return;
        // Nothing here tests depth, and a bound depth surface smaller than the new target would
        // not be allowed with it.
        device->SetDepthStencilSurface(nullptr);
        // Inside a frame BeginScene fails and the frame's scene serves.
        const bool began = SUCCEEDED(device->BeginScene());
        DrawFlattenedSource(device, source.Get(), w, h, bumpFlattening.Result());
        // Ends only a scene begun here; ending the frame's own would stop the drawing that
        // follows.
        if (began) device->EndScene();
    }
    const ComHolder<IDirect3DTexture9> drawn = ManagedCopy(device, surface.Get(), w, h);
    // A null from one step passes through the remaining ones, so a single test at the end is
    // enough.
    const ComHolder<IDirect3DTexture9> normals = drawn ? NormalMap(device, drawn.Get(), w, h, bumpAmplitude.value)
                                                       : ComHolder<IDirect3DTexture9>();
    const ComHolder<IDirect3DTexture9> bump = normals ? BumpFromNormals(device, normals.Get(), w, h)
                                                      : ComHolder<IDirect3DTexture9>();
    // The member changes only on full success; after any failure the light keeps the map it had.
    if (bump) bumpTexture_ = bump;
}

// The same name Write puts at the head of the stream; the two must stay alike.
LUMEN_REGISTER_LIGHT(FakeLake2D, L"FakeLake2D");
