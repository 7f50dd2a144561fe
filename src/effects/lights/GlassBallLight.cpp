// Index: [defaults] [light] [stored form] [target sizes] [resources] [layout] [frame]
//        [post pass] [ball transforms]
#include "effects/lights/GlassBallLight.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "render/BufferLock.h"
#include "render/FixedFunction.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kWrittenVersion = 1;
const wchar_t kModule[] = L"common_res.dll";
constexpr int32_t kOverlay1Resource = 58, kOverlay2Resource = 59, kStandResource = 60, kBackgroundResource = 5;
constexpr unsigned int kDefaultSize = 100;
constexpr int kDefaultMotionMode = 3;  // sway
// The factor is value x 0.02 + 1, so the default value 0 gives 1 and a value of 50 gives 2.
constexpr float kSpeedScale = 0.02f, kSpeedOffset = 1.0f;

// The disc stays inside the texture: on the middle row it covers texels 4 to 1020 of 0 to 1023,
// which leaves an opaque rim on all four sides for the mask to paint background with.
constexpr UINT kMaskSide = 1024;
constexpr int kMaskCentre = 512, kMaskRadius2 = 508 * 508;
constexpr UINT kGradientSide = 256;
constexpr D3DCOLOR kBarColour = 0xFF000000;
constexpr float kBumpScaleU = 0.2f, kBumpScaleV = 0.25f;

constexpr double kFieldOfView = D3DX_PI / 4;
constexpr float kNear = 1.0f, kFar = 3000.0f;
constexpr float kCreationEyeZ = -2001.0f;
constexpr double kBallUnits = 600.0;  // the eye distance of a ball of size 100
constexpr double kHalfBall = 250.0;

// The ball and stand quads: x, y, z, two coordinate sets (the second unused, zero).
struct BallVertex {
    // The struct's members have to follow this format in order and size: a position of 12 bytes
    // and two coordinate sets of 8 bytes make 28, the stride DrawBallQuad passes.
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_TEX2;  // 0x202
    float x, y, z;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(BallVertex) == 28);
// Strip order: bottom left, top left, bottom right, top right. v is 1 at the bottom, so a
// texture's first row lands at the top edge, y = 256.
constexpr BallVertex kBallCorners[4] = {
    {-256, -256, 0, 0, 1, 0, 0}, {-256, 256, 0, 0, 0, 0, 0}, {256, -256, 0, 1, 1, 0, 0}, {256, 256, 0, 1, 0, 0, 0}};
// The stand's top edge, about -185.6, reaches some 70 units above the ball quad's bottom edge at
// -256, so the two quads overlap and their draw order matters.
constexpr float kStandLeft = -230.4f, kStandRight = 232.9f;
constexpr float kStandBottom = -372.19293f, kStandTop = -185.61412f;
constexpr BallVertex kStandCorners[4] = {{kStandLeft, kStandBottom, 0, 0, 1, 0, 0},
                                         {kStandLeft, kStandTop, 0, 0, 0, 0, 0},
                                         {kStandRight, kStandBottom, 0, 1, 1, 0, 0},
                                         {kStandRight, kStandTop, 0, 1, 0, 0, 0}};

// A fresh managed one-level texture of side x side in `format`, every texel of level 0
// written by `texel(x, y)` as a Texel; empty when it cannot be made or locked.
template <class Texel, class Make>
ComHolder<IDirect3DTexture9> FilledTexture(UINT side, D3DFORMAT format, Make texel)
{
    ComHolder<IDirect3DTexture9> texture;
    D3DLOCKED_RECT locked{};
    if (!g_device ||
        FAILED(g_device->CreateTexture(side, side, 1, 0, format, D3DPOOL_MANAGED, texture.Receive(), nullptr)))
        return {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return {};
    // A lock can succeed and still give no bits. The texture is unlocked in either case, and an
    // unfilled one is dropped for an empty holder.
    if (locked.pBits) {
        for (UINT y = 0; y < side; ++y) {
            // Rows are stepped in bytes by Pitch, which may be wider than side x sizeof(Texel);
            // indexing the texture as one packed array would shear the image.
            auto* row = reinterpret_cast<Texel*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch);
            for (UINT x = 0; x < side; ++x) row[x] = texel(x, y);
        }
    }
    texture->UnlockRect(0);
    return locked.pBits ? texture : ComHolder<IDirect3DTexture9>();
}

// Writes the four vertices of a 28-byte-stride quad buffer.
void WriteBallQuad(IDirect3DVertexBuffer9* buffer, const BallVertex (&corners)[4])
{
    ScopedVertexLock lock(buffer);
    if (BallVertex* v = lock.Records<BallVertex>(4))
        for (int i = 0; i < 4; ++i) v[i] = corners[i];
}

ScreenQuad QuadOf(const GlassBallRect& r)
{
    ScreenQuad quad;
    InitScreenQuad(quad);
    // The quad takes a position and a size, not two corners: a rect of 10, 20, 110, 70 is passed
    // as 10, 20, 100, 50.
    SetScreenQuadCorners(quad, static_cast<float>(r.left), static_cast<float>(r.top),
                         static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top));
    return quad;
}

// The view camera's fill after a layout; the unzoomed Fit values without a view.
GlassBallViewFit ReadViewFit()
{
    GlassBallViewFit fit;
    if (!g_currentView || !g_currentView->camera) return fit;
    const ViewCamera& camera = *g_currentView->camera;
    // Both matrices follow the row-vector convention, so the scale sits on the diagonal and the
    // translation in _41 and _42.
    const D3DXMATRIX m = camera.identity * camera.fillMatrix;
    fit.m11 = m._11;
    fit.m22 = m._22;
    fit.m41 = m._41;
    fit.m42 = m._42;
    fit.inverseFillX = camera.inverseFillScale[0];
    fit.inverseFillY = camera.inverseFillScale[1];
    fit.fillTranslationX = camera.fillTranslation[0];
    fit.fillTranslationY = camera.fillTranslation[1];
    return fit;
}

// Floor, not truncation, keeps the result in [0, 1) for negative input too: -0.25 gives 0.75.
double Frac(double v) { return v - std::floor(v); }

bool SameRect(const GlassBallRect& a, const GlassBallRect& b)
{
    // Exact comparison is intended: an unchanged layout repeats the same numbers, and a change of
    // any size has to reach the vertex buffers.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the background quad and the bars of two layouts lie alike.
bool SameQuads(const GlassBallLayout& a, const GlassBallLayout& b)
{
    for (size_t i = 0; i < std::size(a.bars); ++i)
        if (!SameRect(a.bars[i], b.bars[i])) return false;
    return SameRect(a.background, b.background);
}

}  // namespace

// [light] -----------------------------------------------------------------------
DS_GlassBallLight::DS_GlassBallLight()
    : overlayImage1(DS_FileLink3(kOverlay1Resource, kModule)),
      overlayImage2(DS_FileLink3(kOverlay2Resource, kModule)),
      standImage(DS_FileLink3(kStandResource, kModule)),
      backgroundImage(DS_FileLink3(kBackgroundResource, kModule)),
      size(kDefaultSize),
      refraction(0),
      overlayFlag1(1),
      overlayFlag2(1),
      standFlag(0),
      backgroundMode(0),
      motionMode(kDefaultMotionMode),
      topColour(0),
      bottomColour(0)
{
    // The scale goes in before the value, so that value 0 is set with the factor's scale and
    // offset already in place.
    speed.SetScale(kSpeedScale, kSpeedOffset);
    speed.SetValue(0, nullptr);
    // D3DXMATRIX's default constructor leaves its elements unset, and TextureMatrix() can be read
    // before the first draw has filled them.
    D3DXMatrixIdentity(&textureMatrix_);
}

DS_GlassBallLight::~DS_GlassBallLight() = default;

// [stored form] -----------------------------------------------------------------
void DS_GlassBallLight::Write(DS_IOF_Virtual& archive) const
{
    // ReadFields takes the fields in this same order, starting after the name and version. No
    // version is tested there, so a field added or moved in one method must change in the other as
    // well.
    archive.WriteString(L"DS_GlassBallLight");
    archive.WriteInt(kWrittenVersion);
    for (const DS_ImageFileLink* link : {&overlayImage1, &overlayImage2, &standImage, &backgroundImage})
        WriteImageLink(archive, *link);
    WriteParam(archive, speed);
    WriteParam(archive, ballPosition);
    WriteParam(archive, size);
    WriteParam(archive, refraction);
    for (const MediaParamT<int>* flag : {&overlayFlag1, &overlayFlag2, &standFlag, &backgroundMode, &motionMode})
        WriteParam(archive, *flag);
    WriteParam(archive, topColour);
    WriteParam(archive, bottomColour);
    WriteBase(archive);
}

void DS_GlassBallLight::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    for (DS_ImageFileLink* link : {&overlayImage1, &overlayImage2, &standImage, &backgroundImage}) link->Read(archive);
    ReadParamChanged(archive, speed);
    ReadParamDirect(archive, ballPosition);
    ReadParamDirect(archive, size);
    ReadParamDirect(archive, refraction);
    for (MediaParamT<int>* flag : {&overlayFlag1, &overlayFlag2, &standFlag, &backgroundMode, &motionMode})
        ReadParamDirect(archive, *flag);
    ReadParamDirect(archive, topColour);
    ReadParamDirect(archive, bottomColour);
    ReadBase(archive);
}

// [target sizes] ----------------------------------------------------------------
void DS_GlassBallLight::PushTargetSize(const RenderTargetPair& pair, int32_t placementMode)
{
    // There is a single slot for each saved value, so a push must be followed by its pop before
    // the next push; a nested one would overwrite what the outer pop needs.
    savedBackgroundPlacement_ = backgroundPlacement_;
    savedWidth_ = ViewportWidth();
    savedHeight_ = ViewportHeight();
    // Set before the layouts below: it makes SetViewportSize keep the quad in target pixels
    // instead of scaling it to the back buffer, and makes PassSize return the viewport's size.
    toTarget_ = true;
    if (placementMode != kPlacementWholeTarget) {
        backgroundPlacement_ = backgroundMode.value == 1 ? placementMode : kPlacementFill;
        SetViewportSize(savedWidth_, savedHeight_);
        // The second layout is the one that stands for the target; it replaces layout_ and the
        // lens computed at the stored size.
        SetViewportSize(static_cast<int32_t>(pair.Width()), static_cast<int32_t>(pair.Height()));
    }
    DS_2D_Light::PushTargetSize(pair, placementMode);
}

void DS_GlassBallLight::PopTargetSize()
{
    // Cleared before the layout at the end, which then scales the background quad to the back
    // buffer again.
    toTarget_ = false;
    backgroundPlacement_ = backgroundMode.value == 1 ? savedBackgroundPlacement_ : kPlacementFill;
    DS_2D_Light::PopTargetSize();
    // The push laid out at the pair's size before the base saved the size, so the base
    // pop brings the pair's size back: the size the push found is the one to keep.
    SetStoredViewportSize(savedWidth_, savedHeight_);
    SetViewportSize(savedWidth_, savedHeight_);
}

// [resources] -------------------------------------------------------------------
void DS_GlassBallLight::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    // The order gives the indices used when drawing: 0 and 1 are the overlays and 2 is the stand,
    // although the array is named for overlays.
    const DS_ImageFileLink* links[3] = {&overlayImage1, &overlayImage2, &standImage};
    for (size_t i = 0; i < overlays_.size(); ++i)
        overlays_[i].Share(g_docResManager ? g_docResManager->GetImageSet(*links[i]).CurrentFrame() : nullptr);
    BuildSphereMap();
    // The gradient must exist before CreateQuads, which hands it to the background quad.
    BuildGradient();
    BuildMask();
    CreateQuads();
    CreateBuffers();
    // The remaining steps need both buffers. When either is missing, no transforms are set, no
    // background is chosen and no layout runs from here.
    if (!ballBuffer_ || !standBuffer_) return;
    SetInitialTransforms();
    UseGradient();
    // On a first creation background_ is still empty at this point, so the gradient is chosen even
    // in mode 1; LoadBackgroundImage then swaps the image in and lays out again.
    SelectBackground();
    LoadBackgroundImage();
}

void DS_GlassBallLight::CreateQuads()
{
    // The new quads cover the whole back buffer. Without these resets, a layout or scroll position
    // equal to the last one would be taken as already written and the new buffers would keep the
    // whole-screen rectangle.
    quadsPlaced_ = false;
    scrollFraction_ = -1;
    if (!g_device) return;
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadToBackBuffer(g_device, whole);
    SetQuadRCTTexture(g_device, backgroundQuad_, gradient_.Get(), whole);
    for (TexturedQuad& quad : scrollQuads_) SetQuadRCTResource(g_device, quad, whole);
}

// The ball's buffer first; the bars and everything after only with it, the stand's
// vertices only with the stand's buffer.
void DS_GlassBallLight::CreateBuffers()
{
    ballBuffer_ = CreateZeroedVertexBuffer(g_device, 4, sizeof(BallVertex), BallVertex::kFVF);
    // Dropped before the early return, so that a failed ball buffer does not leave a stand from an
    // earlier creation behind.
    standBuffer_.Reset();
    if (!ballBuffer_) return;
    ScreenQuad whole;
    InitScreenQuad(whole);
    SetScreenQuadToBackBuffer(g_device, whole);
    // The bars start out at full back buffer size; WriteBars gives them their real rectangles at
    // the next layout.
    for (SimpleMesh& bar : bars_) CreateQuadRC(g_device, bar, kBarColour, whole);
    WriteBallQuad(ballBuffer_.Get(), kBallCorners);
    standBuffer_ = CreateZeroedVertexBuffer(g_device, 4, sizeof(BallVertex), BallVertex::kFVF);
    if (standBuffer_) WriteBallQuad(standBuffer_.Get(), kStandCorners);
}

void DS_GlassBallLight::SetInitialTransforms()
{
    D3DXMATRIX identity, view, projection;
    D3DXMatrixIdentity(&identity);
    // The eye looks along +z at the origin from 2001 units away, which lies between the near plane
    // at 1 and the far plane at 3000. SetBallTransforms replaces all three matrices before the
    // ball is drawn.
    const D3DXVECTOR3 eye(0, 0, kCreationEyeZ), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, static_cast<float>(kFieldOfView), 1.0f, kNear, kFar);
    SetTransform(D3DTS_WORLD, identity);
    SetTransform(D3DTS_VIEW, view);
    SetTransform(D3DTS_PROJECTION, projection);
}

void DS_GlassBallLight::BuildSphereMap()
{
    sphereMap_ = FilledTexture<uint32_t>(kSphereMapSide, D3DFMT_V16U16, [](UINT x, UINT y) {
        const auto [u, v] = SphereSlopeTexel(static_cast<int>(x), static_cast<int>(y));
        // U goes into the low 16 bits and V into the high 16. The cast through uint16_t keeps a
        // negative U from extending its sign into V: U = -1 and V = 2 pack to 0x0002FFFF.
        return uint32_t(uint16_t(u)) | uint32_t(uint16_t(v)) << 16;
    });
}

void DS_GlassBallLight::BuildMask()
{
    mask_ = FilledTexture<uint8_t>(kMaskSide, D3DFMT_A8, [](UINT x, UINT y) {
        const int dx = static_cast<int>(x) - kMaskCentre, dy = static_cast<int>(y) - kMaskCentre;
        // Alpha 0 leaves the glass visible and 255 covers it with background. The edge belongs to
        // the disc: dx = 508, dy = 0 gives exactly 258064 and stays clear, while dx = -509 gives
        // 259081 and is covered.
        return uint8_t(dx * dx + dy * dy <= kMaskRadius2 ? 0 : 255);
    });
}

void DS_GlassBallLight::BuildGradient()
{
    // Emptied first, so a failed creation leaves no gradient in the old colours.
    gradient_.Reset();
    if (!g_device || FAILED(D3DXCreateTexture(g_device, kGradientSide, kGradientSide, 1, 0, D3DFMT_A8R8G8B8,
                                              D3DPOOL_MANAGED, gradient_.Receive())))
        return;
    D3DLOCKED_RECT locked{};
    if (FAILED(gradient_->LockRect(0, &locked, nullptr, 0))) return;
    const unsigned long top = topColour.value, bottom = bottomColour.value;
    const auto channel = [](unsigned long colour, int shift) { return double((colour >> shift) & 0xFF); };
    for (UINT y = 0; locked.pBits && y < kGradientSide; ++y) {
        D3DCOLOR colour = 0;  // alpha 0
        for (int shift : {0, 8, 16}) {
            const double c1 = channel(top, shift), c2 = channel(bottom, shift);
            // Row 0 is exactly the top colour and row 255 exactly the bottom one, hence the
            // division by 255 and not by 256. With 200 at the top and 100 at the bottom, row 51
            // gives 200 - 100 x 51 / 255 = 180.
            const auto value = SaturatingCast<uint8_t>(c1 + (c2 - c1) * y / 255.0);
            colour |= D3DCOLOR(value) << (16 - shift);  // COLORREF red is D3DCOLOR's third byte
        }
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch);
        for (UINT x = 0; x < kGradientSide; ++x) row[x] = colour;
    }
    gradient_->UnlockRect(0);
}

void DS_GlassBallLight::UseGradient()
{
    BuildGradient();
    // BuildGradient makes a new texture, so the holder has to be assigned again or the background
    // would keep showing the previous one.
    backgroundTexture_ = gradient_;
}

void DS_GlassBallLight::SelectBackground()
{
    const bool image = backgroundMode.value == 1;
    // Without its image the gradient stands in, so background and mask stay one.
    backgroundTexture_ = image && background_.texture ? background_.texture : gradient_;
    // Choosing the background resets its placement: Fit for an image until SetPlacementMode or a
    // push changes it, and Fill for the gradient, which those two methods also keep at Fill.
    backgroundPlacement_ = image ? kPlacementFit : kPlacementFill;
    SetViewportSize(ViewportWidth(), ViewportHeight());
}

void DS_GlassBallLight::LoadBackgroundImage()
{
    // Loaded whatever the mode is, because BackgroundSize feeds the image's size into the layout
    // even while the gradient is drawn.
    background_ = g_docResManager ? g_docResManager->GetImageSet(backgroundImage).GetFirstFrame() : ImageTexture{};
    if (backgroundMode.value == 1 && background_.texture) backgroundTexture_ = background_.texture;
    SetViewportSize(ViewportWidth(), ViewportHeight());
}

void DS_GlassBallLight::RestoreDeviceResources()
{
    DS_2D_Light::RestoreDeviceResources();
    if (!g_device) return;
    // A device reset puts sampler states back to their defaults. UseCameraSpaceStage1 sets stage 1
    // again before its draws, but the mip filter of stage 0 is set in this class only here.
    g_device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    g_device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

void DS_GlassBallLight::ReleaseDeviceResources()
{
    DS_2D_Light::ReleaseDeviceResources();
    // These holders may share the composition texture. Direct3D 9 refuses a reset while a
    // default-pool resource such as a render target is still referenced, so the references must
    // go.
    for (TexturedQuad& quad : scrollQuads_) quad.texture.Reset();
}

// [layout] ----------------------------------------------------------------------
void DS_GlassBallLight::UpdateLensParams() { lens_ = ComputeGlassBallLens(size.value, refraction.value, layout_.sx, layout_.ky); }

void DS_GlassBallLight::SetViewportSize(int32_t width, int32_t height)
{
    SetBaseViewportSize(width, height);
    ViewScopeGuard view(*this);
    // Read before camera.Layout is given the background's placement, so that LayoutPicture at the
    // end can return the view to the picture's own.
    const int32_t pictureMode = DrawPlacementMode();
    const auto [bw, bh] = BackgroundSize(width, height);
    // ReadViewFit reads this result back from the current view's camera, so it has to run after
    // this call and before LayoutPicture lays the view out for the picture.
    camera.Layout(bw, bh, width, height, backgroundPlacement_, false);
    ScreenQuad placed;
    InitScreenQuad(placed);
    FitQuadLetterbox(placed, bw, bh, width, height);
    // When drawing to a target the pass has the viewport's own size, so the rectangle is already
    // in the right pixels; on screen it is scaled to the back buffer, which may differ in size.
    if (!toTarget_ && g_device) ScaleQuadToBackBuffer(g_device, placed, width, height);
    // Corner 1 is the top left, corner 2 the bottom right.
    const GlassBallRect rect{placed.v[1].x, placed.v[1].y, placed.v[2].x, placed.v[2].y};
    const GlassBallLayout layout = LayoutGlassBall(rect, bw, bh, ReadViewFit());
    // The layout runs every frame and mostly finds what it found before: a managed
    // buffer locked while a draw still reads it stalls the frame.
    if (!quadsPlaced_ || !SameQuads(layout, layout_)) {
        // Assigned before the writes because both write methods read their rectangles from
        // layout_.
        layout_ = layout;
        WriteBackgroundQuad();
        WriteBars();
        quadsPlaced_ = true;
    }
    // Assigned even when the rectangles match: scales and offsets in the layout can change on
    // their own, and the lens and the ball transforms read them.
    layout_ = layout;
    UpdateLensParams();
    // The view goes back to the picture with the user's placement; the ball needs
    // nothing more of it.
    LayoutPicture(pictureMode, IsRenderingToTarget());
}

void DS_GlassBallLight::WriteBackgroundQuad() { SetQuadRCTRect(backgroundQuad_, QuadOf(layout_.background)); }

void DS_GlassBallLight::WriteBars()
{
    for (size_t i = 0; i < bars_.size(); ++i) SetQuadRCRect(bars_[i], QuadOf(layout_.bars[i]));
}

void DS_GlassBallLight::SetPlacementMode(int32_t mode)
{
    backgroundPlacement_ = backgroundMode.value == 1 ? mode : kPlacementFill;
    SetViewportSize(ViewportWidth(), ViewportHeight());
}

std::pair<uint32_t, uint32_t> DS_GlassBallLight::BackgroundSize(int32_t width, int32_t height) const
{
    if (background_.width > 0 && background_.height > 0) return {background_.width, background_.height};
    // The floor of 1 keeps a zero or negative side from becoming a zero size or, once unsigned, a
    // huge one.
    return {static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1))};
}

std::pair<double, double> DS_GlassBallLight::PassSize() const
{
    if (toTarget_) return {SafeSide(ViewportWidth()), SafeSide(ViewportHeight())};
    // Without a device the description is all zero, and SafeSide turns that into sides that can be
    // divided by.
    const D3DSURFACE_DESC back = g_device ? GetBackBufferDesc(g_device) : D3DSURFACE_DESC{};
    return {SafeSide(back.Width), SafeSide(back.Height)};
}

// [frame] -----------------------------------------------------------------------
bool DS_GlassBallLight::NeedsComposition() { return Composition().HasTextures() && ballBuffer_; }

void DS_GlassBallLight::RenderPicture(bool) { DS_2D_Light::RenderPicture(false); }

void DS_GlassBallLight::Update(double slideTime)
{
    DS_2D_Light::Update(slideTime);
    // After the base update, because that moves the camera, and before the motion, because the
    // scroll quads take their size from PassSize, which can depend on the viewport.
    SetViewportSize(ViewportWidth(), ViewportHeight());
    AdvanceMotion(slideTime);
}

void DS_GlassBallLight::PresetClocks(double shownSeconds, double showTime)
{
    DS_2D_Light::PresetClocks(shownSeconds, showTime);
    // The clock is shared by the whole process, so a ball whose picture stands still leaves it
    // alone.
    if (motionMode.value != 0) SharedGlassBallClock().Preset(shownSeconds, speed.Result(), showTime);
}

void DS_GlassBallLight::AdvanceMotion(double slideTime)
{
    // Cleared on every update, so that switching from sway to scrolling or to no motion leaves no
    // old offset in the texture matrix.
    swayOffset_ = 0;
    const int mode = motionMode.value;
    if (mode == 0) return;
    const double clock = SharedGlassBallClock().Advance(slideTime, speed.Result());
    // Modes 1 and 2 scroll; any other value except 0 sways, including the default 3.
    if (mode == 1 || mode == 2) MoveScrollQuads(GlassBallScrollFraction(clock, mode));
    else swayOffset_ = GlassBallSway(clock);
}

void DS_GlassBallLight::MoveScrollQuads(double f)
{
    const auto [w, h] = PassSize();
    // The buffers are rewritten only when the fraction or the pass size has changed, which spares
    // a lock on a repeated position.
    if (f == scrollFraction_ && w == scrollSize_.first && h == scrollSize_.second) return;
    scrollFraction_ = f;
    scrollSize_ = {w, h};
    // The two copies meet at f x w and together span the whole width. With f = 0.25 and w = 800
    // the first runs from 200 to 1000 and the second from -600 to 200, so 0 to 800 is covered.
    SetQuadRCTRect(scrollQuads_[0], QuadOf({f * w, 0, w + f * w, h}));
    SetQuadRCTRect(scrollQuads_[1], QuadOf({-(1 - f) * w, 0, w - (1 - f) * w, h}));
}

// [post pass] -------------------------------------------------------------------
void DS_GlassBallLight::RenderPost(bool keepTarget)
{
    if (!IsComposing() || !g_device) {
        DS_2D_Light::RenderPost(keepTarget);
        return;
    }
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The scrolled copy has to be drawn while the composition is still open, since EndComposition
    // just below ends it and hands over the picture that the ball samples.
    if (motionMode.value == 1 || motionMode.value == 2) DrawScrolledScene();
    ComHolder<IDirect3DTexture9> composed;
    // The holder keeps a reference to the composed picture for as long as the ball is being drawn.
    composed.Share(EndComposition(false).Current());
    DrawBackground();
    DrawBall(composed.Get());
    // Set again without motion: overlays, mask and stand need the ball's place but not the sway,
    // and DrawMask starts from the texture matrix this call leaves. When it fails those three are
    // skipped, while the bars are still drawn.
    if (SetBallTransforms(false)) {
        DrawOverlays();
        DrawMask();
        DrawStand();
    }
    g_device->SetTexture(0, nullptr);
    // The bars come last, so they also cover whatever part of the ball or stand reaches into them.
    DrawBars();
    // The scroll quads let go of the composition texture here and do not hold it between frames.
    for (TexturedQuad& quad : scrollQuads_) quad.texture.Reset();
}

// The slide composed so far, drawn twice side by side into a fresh target.
void DS_GlassBallLight::DrawScrolledScene()
{
    IDirect3DTexture9* scene = GetCompositionTexture();
    if (!scene) return;
    ApplyFixedFunctionLook(g_device, kOpaqueTextureLook);
    g_device->SetTexture(0, scene);
    for (TexturedQuad& quad : scrollQuads_) {
        quad.texture.Share(scene);
        if (!quad.vertexBuffer) continue;
        SetStreamRCT(g_device, quad);
        g_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
}

void DS_GlassBallLight::DrawBackground()
{
    if (!backgroundTexture_ || !backgroundQuad_.vertexBuffer) return;
    ApplyFixedFunctionLook(g_device, kOpaqueTextureLook);
    // The texture is bound here directly, because the quad was created with the gradient of that
    // moment while backgroundTexture_ may since have become the image or a rebuilt gradient.
    g_device->SetTexture(0, backgroundTexture_.Get());
    SetStreamRCT(g_device, backgroundQuad_);
    g_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DS_GlassBallLight::DrawBall(IDirect3DTexture9* composed)
{
    // The transforms come last in the test, so they are set only when there is something to draw.
    if (!composed || !ballBuffer_ || !SetBallTransforms(true)) return;
    IDirect3DDevice9* d = g_device;
    ApplyFixedFunctionLook(d, kOpaqueTextureLook);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The sphere map's signed slopes lie within -1 to 1, so this diagonal matrix shifts the
    // composed picture's coordinates by at most 0.2 in u and 0.25 in v, without mixing the axes.
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT00, kBumpScaleU);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT01, 0.0f);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT10, 0.0f);
    SetStageFloat(d, 0, D3DTSS_BUMPENVMAT11, kBumpScaleV);
    // Luminance scale and offset take part only in the BUMPENVMAPLUMINANCE operation; 1 and 0 are
    // their neutral values.
    SetStageFloat(d, 0, D3DTSS_BUMPENVLSCALE, 1.0f);
    SetStageFloat(d, 0, D3DTSS_BUMPENVLOFFSET, 0.0f);
    // With this operation stage 0 adds no colour of its own: its texel offsets the coordinates of
    // stage 1, and stage 1 supplies the picture.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // A running colour stage needs a defined alpha operation: the diffuse alpha passes.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    UseCameraSpaceStage1(composed, D3DTADDRESS_WRAP);
    // Without a sphere map the stage offsets nothing: the picture shows unbent.
    DrawBallQuad(ballBuffer_.Get(), sphereMap_.Get());
    RestStage1();
    // Stage 0 goes back to showing its own texture. The alpha operation is already SELECTARG1, so
    // its argument is all that must be restored.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void DS_GlassBallLight::DrawOverlays()
{
    ApplyFixedFunctionLook(g_device, kBlendedTextureLook);
    if (overlayFlag1.value != 0 && overlays_[0]) DrawBallQuad(ballBuffer_.Get(), overlays_[0].Get());
    if (overlayFlag2.value != 0 && overlays_[1]) DrawBallQuad(ballBuffer_.Get(), overlays_[1].Get());
}

// The background again around the glass: the mask's alpha over the ball quad, the
// background texture through the texture matrix that places it as the background quad.
void DS_GlassBallLight::DrawMask()
{
    if (!mask_ || !backgroundTexture_) return;
    const auto [w, h] = PassSize();
    const GlassBallLayout& l = layout_;
    // A copy is changed, so textureMatrix_ keeps what SetBallTransforms computed.
    D3DXMATRIX m = textureMatrix_;
    const double sx = SafeSide(l.sx), sy = SafeSide(l.sy);
    m._11 = static_cast<float>(m._11 / sx);
    m._22 = static_cast<float>(m._22 / sy);
    // The offset is taken off before dividing by the scale, which undoes the placement of the
    // background quad. With _41 = 0.5, ox = 80, w = 800, kx = 1 and sx = 0.8 this gives (0.5 -
    // 0.1) / 0.8 = 0.5, so a centred background keeps its middle.
    m._41 = static_cast<float>((m._41 - l.ox / w / SafeSide(l.kx)) / sx);
    m._42 = static_cast<float>((m._42 - l.oy / h / SafeSide(l.ky)) / sy);
    if (!SetTransform(D3DTS_TEXTURE1, m)) return;
    ApplyFixedFunctionLook(g_device, kBlendedTextureLook);
    // Clamped: a wrapped background would bring its bottom row in at the screen's top.
    UseCameraSpaceStage1(backgroundTexture_.Get(), D3DTADDRESS_CLAMP);
    DrawBallQuad(ballBuffer_.Get(), mask_.Get());
    RestStage1();
}

void DS_GlassBallLight::DrawStand()
{
    // Drawn after the mask, whose opaque rim would otherwise paint background over the part of the
    // stand that overlaps the ball quad.
    if (standFlag.value == 0 || !overlays_[2] || !standBuffer_) return;
    ApplyFixedFunctionLook(g_device, kBlendedTextureLook);
    DrawBallQuad(standBuffer_.Get(), overlays_[2].Get());
}

void DS_GlassBallLight::DrawBars()
{
    // Bars belong to a background image placed in Fit; the gradient is placed in Fill and needs
    // none.
    if (backgroundMode.value != 1 || backgroundPlacement_ != kPlacementFit) return;
    for (const SimpleMesh& bar : bars_) DrawColourQuad(&bar);
}

void DS_GlassBallLight::UseCameraSpaceStage1(IDirect3DTexture9* texture, D3DTEXTUREADDRESS address)
{
    IDirect3DDevice9* d = g_device;
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, address);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, address);
    d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetTexture(1, texture);
    // The stage's coordinates are the vertex's view-space position, not a stored set; the low bits
    // still name set 1. A position enters the texture matrix with a fourth component of 1, which
    // is why the offsets sit in _41 and _42.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Stage 0's alpha (the mask's) passes on, as an alpha stage must while colour runs.
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
}

void DS_GlassBallLight::RestStage1()
{
    IDirect3DDevice9* d = g_device;
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Unbinding matters for the composed picture: it is a render target and must not still be
    // bound as a texture when the next frame is composed into it.
    d->SetTexture(1, nullptr);
}

void DS_GlassBallLight::DrawBallQuad(IDirect3DVertexBuffer9* buffer, IDirect3DTexture9* texture)
{
    g_device->SetTexture(0, texture);
    g_device->SetFVF(BallVertex::kFVF);
    g_device->SetStreamSource(0, buffer, 0, sizeof(BallVertex));
    g_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// [ball transforms] -------------------------------------------------------------
bool DS_GlassBallLight::SetBallTransforms(bool withMotion)
{
    const auto [w, h] = PassSize();
    const GlassBallLayout& l = layout_;
    const double d = lens_.eyeDistance;
    const double px = ballPosition.value.x, py = ballPosition.value.y;
    // Positions are scaled about -250, the ball's half size, and then by d / 600, so one unit
    // covers the same share of the view at any eye distance. With sx = 1 and ox = 0, position 0
    // stays at 0. For a negative d, x grows with px while y falls with py, so a larger py moves
    // the ball down.
    double x = (-d / kBallUnits) * (((px + kHalfBall) * l.sx - kHalfBall) + (l.ox * 500.0 / w) / SafeSide(l.kx));
    double y = (d / kBallUnits) * (((py + kHalfBall) * l.sy - kHalfBall) + (l.oy * 500.0 / h) / SafeSide(l.ky));
    const double viewportAspect = SafeSide(ViewportWidth()) / SafeSide(ViewportHeight());
    if (backgroundMode.value == 1) {
        y = l.ky * y;
        x = viewportAspect * x * l.kx;
    }
    D3DXMATRIX world, view, projection, lens;
    D3DXMatrixTranslation(&world, static_cast<float>(x), static_cast<float>(y), 0.0f);
    const D3DXVECTOR3 eye(0, 0, static_cast<float>(d)), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, static_cast<float>(kFieldOfView), static_cast<float>(viewportAspect), kNear,
                               kFar);

    // The ball's picture is mapped with the slide image's aspect. The mask pass uses the
    // background's aspect instead, except in mode 0, where the slide image's aspect serves both.
    const bool backgroundAspect = !withMotion && backgroundMode.value != 0;
    const auto [bw, bh] = BackgroundSize(ViewportWidth(), ViewportHeight());
    const double aspect = backgroundAspect ? GlassBallAspect(bw, bh)
                                           : GlassBallAspect(GetImageWidth(), GetImageHeight());
    D3DXMatrixPerspectiveFovLH(&lens, static_cast<float>(kFieldOfView), static_cast<float>(aspect), kNear, kFar);
    // The quad is flat and faces the eye, so all its points share one view depth and a single
    // division built into the matrix replaces a projected texture. _33 is 3000 / 2999 and _34 is
    // 1, so a distance of 600 with factor 1 gives about 601.2.
    const double depth = lens._33 * std::fabs(d) * (withMotion ? lens_.depthFactor : l.ky) + lens._34;
    double u = 0, v = 0;
    if (withMotion) {
        const double k = GlassBallMotionGain(refraction.value);
        const double q = GlassBallWholeAspect(GetImageWidth(), GetImageHeight());
        // The ball's own shift is fed into the coordinates, scaled by the motion gain, so the
        // picture inside moves as the ball moves; the sway is added in u only.
        u = lens_.swayAmplitude * swayOffset_ - (x / w) * k / q;
        v = k * y / h;
    }
    D3DXMatrixIdentity(&textureMatrix_);
    textureMatrix_._11 = static_cast<float>(0.5 * lens._11 / depth);
    // The half scale and the 0.5 offset below turn the projected range -1 to 1 into 0 to 1. The
    // minus sign turns y around, since v grows downwards.
    textureMatrix_._22 = static_cast<float>(-0.5 * lens._22 / depth);
    // Keeping the fraction holds u near the texture however far the ball moves, and the wrapped
    // picture looks the same: u = -0.25 gives 1.25, which samples like 0.25. Without motion this
    // is exactly 0.5, as the clamped mask pass needs.
    textureMatrix_._41 = static_cast<float>(Frac(u) + 0.5);
    textureMatrix_._42 = static_cast<float>(v + 0.5);
    // The chain stops at the first matrix that is refused, so after a false result the earlier
    // ones are already set and callers must skip their draw.
    return SetTransform(D3DTS_WORLD, world) && SetTransform(D3DTS_VIEW, view) &&
           SetTransform(D3DTS_PROJECTION, projection) && SetTransform(D3DTS_TEXTURE1, textureMatrix_);
}

// The registered name has to equal the one Write puts first in the archive.
LUMEN_REGISTER_LIGHT(DS_GlassBallLight, L"DS_GlassBallLight");
