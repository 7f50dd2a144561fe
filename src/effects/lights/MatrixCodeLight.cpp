// Index: [defaults] [luminance] [light] [stored form] [resources] [frame]
#include "effects/lights/MatrixCodeLight.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/ColourRef.h"
#include "params/ParamArchive.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"

#include <algorithm>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kWrittenVersion = 2;
constexpr uint32_t kGlyphLinkVersion = 2;  // the first version that stores the glyph link
constexpr unsigned int kDefaultCellSize = 16;
constexpr unsigned int kDefaultSpeed = 20;
constexpr unsigned int kDefaultHighlightCount = 50;
constexpr int kDefaultFlicker = 0;
constexpr int kDefaultBackgroundMode = 0;
constexpr int kDefaultRainMode = 2;
constexpr unsigned long kDefaultGlyphColour = 0x000000ul;
constexpr unsigned long kDefaultBrightColour = 0x000000ul;
constexpr float kTransparencyScale = -0.01f, kTransparencyOffset = 1.0f;  // opacity = 1 - value / 100
constexpr int32_t kGlyphStripId = 40;
constexpr uint32_t kMinSpeed = 1, kMaxSpeed = 100;
constexpr uint64_t kGlyphBandsBeyondRatio = 2;  // n = height / width + 2

constexpr D3DCOLOR kBlackClear = 0x00000000;
constexpr int kPictureMode = 0, kLuminanceMode = 1;
constexpr int kFadingState = 0, kBrightState = 2;

}  // namespace

// [luminance] -------------------------------------------------------------------
std::vector<float> LuminanceFromTexels(const void* bits, int32_t pitch, D3DFORMAT format, uint32_t width,
                                       uint32_t height)
{
    // Full brightness is the fallback: when the checks below reject the texels, the caller gets a
    // map of ones, which leaves glyph opacity unscaled.
    std::vector<float> map(size_t{kLuminanceSide} * kLuminanceSide, 1.0f);
    // The three accepted formats store blue, green, red in that byte order, so one loop serves
    // them all; a fourth byte is skipped. A texel size of 0 marks a format the loop can't read.
    const uint32_t texelBytes = (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) ? 4
                                : format == D3DFMT_R8G8B8                                 ? 3
                                                                                          : 0;
    // A larger picture passes, but only its top-left square is read. The pitch is compared signed,
    // so a negative one is rejected here before the cast below could turn it into a huge row
    // offset.
    if (!bits || texelBytes == 0 || width < kLuminanceSide || height < kLuminanceSide ||
        pitch < static_cast<int32_t>(texelBytes * kLuminanceSide))
        return map;
    for (uint32_t y = 0; y < kLuminanceSide; ++y) {
        const auto* row = static_cast<const uint8_t*>(bits) + size_t{y} * static_cast<uint32_t>(pitch);
        for (uint32_t x = 0; x < kLuminanceSide; ++x) {
            const uint8_t* texel = row + size_t{x} * texelBytes;
            // Index 2 is red and 0 is blue. The weights sum to 1, so white gives 1.0 and pure
            // green (0, 255, 0) gives 0.587.
            map[size_t{y} * kLuminanceSide + x] = (0.299f * texel[2] + 0.587f * texel[1] + 0.114f * texel[0]) / 255.0f;
        }
    }
    return map;
}

// [light] -----------------------------------------------------------------------
DS_MatrixCodeLight::DS_MatrixCodeLight()
    : cellSize(kDefaultCellSize),
      speed(kDefaultSpeed),
      highlightCount(kDefaultHighlightCount),
      flicker(kDefaultFlicker),
      backgroundMode(kDefaultBackgroundMode),
      rainMode(kDefaultRainMode),
      glyphColour(kDefaultGlyphColour),
      brightColour(kDefaultBrightColour),
      glyphImage(DS_FileLink3(kGlyphStripId, L"common_res.dll"))
{
    // Value 0 is fully opaque: 0 x -0.01 + 1 = 1. A value of 25 would give 0.75.
    transparency.SetScale(kTransparencyScale, kTransparencyOffset);
    transparency.SetValue(0, nullptr);
}

DS_MatrixCodeLight::~DS_MatrixCodeLight() = default;

LUMEN_REGISTER_LIGHT(DS_MatrixCodeLight, L"DS_MatrixCodeLight");

// [stored form] -----------------------------------------------------------------
void DS_MatrixCodeLight::Write(DS_IOF_Virtual& archive) const
{
    // The order from cellSize on must match ReadFields, which starts after the name and version.
    archive.WriteString(L"DS_MatrixCodeLight");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, cellSize);
    WriteParam(archive, speed);
    WriteParam(archive, highlightCount);
    WriteParam(archive, flicker);
    WriteParam(archive, backgroundMode);
    WriteParam(archive, rainMode);
    WriteParam(archive, glyphColour);
    WriteParam(archive, brightColour);
    WriteParam(archive, transparency);
    WriteImageLink(archive, glyphImage);
    WriteBase(archive);
}

void DS_MatrixCodeLight::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    ReadParamDirect(archive, cellSize);
    ReadParamDirect(archive, speed);
    ReadParamDirect(archive, highlightCount);
    ReadParamDirect(archive, flicker);
    ReadParamDirect(archive, backgroundMode);
    ReadParamDirect(archive, rainMode);
    ReadParamDirect(archive, glyphColour);
    ReadParamDirect(archive, brightColour);
    ReadParamChanged(archive, transparency);
    // A version 1 document has no link here, so glyphImage keeps the strip set by the constructor.
    // The unsigned comparison makes a negative version count as a late one, and the link is then
    // read.
    if (static_cast<uint32_t>(version) >= kGlyphLinkVersion) glyphImage.Read(archive);
    ReadBase(archive);
}

// [resources] -------------------------------------------------------------------
void DS_MatrixCodeLight::CreateDeviceResources()
{
    DS_2D_Light::CreateDeviceResources();
    SetViewportSize(1, 1);
    glyphs_ = g_docResManager ? g_docResManager->GetImageSet(glyphImage).GetFirstFrame() : ImageTexture{};
    // A missing strip (width 0) counts as width 1; a band per glyph byte at most.
    const uint64_t bands = glyphs_.height / static_cast<uint64_t>(SafeSide(glyphs_.width)) + kGlyphBandsBeyondRatio;
    // A strip 16 wide and 512 high gives 512 / 16 + 2 = 34 bands, unless kMaxGlyphCount is lower.
    settings_.glyphCount = static_cast<int32_t>(std::min<uint64_t>(bands, GlyphRain::kMaxGlyphCount));
    batch_.SetTexture(glyphs_.texture.Get());

    settings_.cellSize = cellSize.value;  // 0 and hostile sizes are clamped where the grid is made
    // Each rebuild discards the grid before it, so the one that stays is built after rainMode is
    // set, from all the settings. The batch is sized again after it because its quad count follows
    // that grid's cell count.
    RebuildEngine();
    ResizeBatch();
    // The clamp affects only the engine's copy: a stored 0 runs as 1 and 250 as 100, while the
    // parameter itself, and so what Write saves, is unchanged.
    settings_.speed = static_cast<int32_t>(std::clamp(speed.value, kMinSpeed, kMaxSpeed));
    RebuildEngine();
    settings_.highlightCount = static_cast<int32_t>(highlightCount.value);
    RebuildEngine();
    settings_.flicker = flicker.value;
    RebuildEngine();
    settings_.rainMode = rainMode.value;
    RebuildEngine();
    ResizeBatch();
    BuildLuminanceMap();
}

void DS_MatrixCodeLight::RestoreDeviceResources()
{
    DS_2D_Light::RestoreDeviceResources();
    if (!g_device) return;
    g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// Replaces the grid with a new one for the current settings and picture placement. It leaves the
// batch alone, so a caller must follow with ResizeBatch, or the quad count may no longer match the
// cells.
void DS_MatrixCodeLight::RebuildEngine()
{
    // The grid's cells draw from the show's budget: the old grid's go back first.
    engine_.reset();
    glyphShare_.Release();
    // Room is asked only after the old share is released; otherwise the old grid would count
    // against its own replacement. The share then held is for the cells actually made, which may
    // be fewer than the limit.
    settings_.cellLimit = glyphShare_.Room(budget, GlyphRain::kMaxGlyphCells);
    engine_ = GlyphRain::Create(settings_, g_picturePlacement.pictureWidth, g_picturePlacement.pictureHeight);
    glyphShare_.HoldUpTo(budget, engine_->CellCount());
    // The visible count in the cursor belongs to the old grid and would mislead the next
    // AdvanceColumns call.
    cursor_ = GlyphRainCursor{};
}

void DS_MatrixCodeLight::ResizeBatch() { batch_.Resize(g_device, engine_ ? engine_->CellCount() : 0); }

// Picture mode drops the map and luminance mode rebuilds it. Any other mode leaves the old map in
// place, which is harmless because CellAlpha checks the mode before using it.
void DS_MatrixCodeLight::BuildLuminanceMap()
{
    if (backgroundMode.value == kPictureMode) {
        luminance_.clear();
        return;
    }
    if (backgroundMode.value != kLuminanceMode) return;
    // Filled first so that each early return below leaves a usable map of ones.
    luminance_.assign(size_t{kLuminanceSide} * kLuminanceSide, 1.0f);
    IDirect3DTexture9* picture = Picture().texture.Get();
    if (!g_device || !picture) return;
    const ComHolder<IDirect3DTexture9> copy =
        CreateTextureCopy(g_device, kLuminanceSide, kLuminanceSide, D3DFMT_R8G8B8, picture);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!copy || FAILED(copy->GetLevelDesc(0, &desc)) || FAILED(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return;
    // The copy's own description is passed, not the requested size and format, so a copy that
    // differs is checked before its bytes are read. The bits are valid only until the unlock.
    luminance_ = LuminanceFromTexels(locked.pBits, locked.Pitch, desc.Format, desc.Width, desc.Height);
    copy->UnlockRect(0);
}

void DS_MatrixCodeLight::ReloadImage()
{
    DS_2D_Light::ReloadImage();
    BuildLuminanceMap();
    RebuildEngine();
    ResizeBatch();
}

// The grid is built from the placed picture's size, so a new placement needs a new grid and batch.
void DS_MatrixCodeLight::SetPlacementMode(int32_t mode)
{
    DS_2D_Light::SetPlacementMode(mode);
    RebuildEngine();
    ResizeBatch();
}

// [frame] -----------------------------------------------------------------------
void DS_MatrixCodeLight::Update(double slideTime) { time_ = slideTime; }

// Needs a live engine_; StepAndFill checks that before calling. In luminance mode the picture's
// brightness replaces the halving of fading cells, and bright cells ignore the map.
float DS_MatrixCodeLight::CellAlpha(const GlyphRainCell& cell) const
{
    const float opacity = Opacity();
    if (backgroundMode.value == kLuminanceMode && cell.state != kBrightState && !luminance_.empty()) {
        // Scales the grid row to a map row: row 10 of 40 lands a quarter of the way down. The
        // 64-bit product can't overflow, and the minimum of 1 avoids dividing by zero.
        const int64_t v = int64_t{kLuminanceSide} * cell.row / std::max(engine_->Rows(), 1);
        const int64_t u = int64_t{kLuminanceSide} * cell.column / std::max(engine_->Columns(), 1);
        return luminance_[static_cast<size_t>(v * kLuminanceSide + u)] * opacity;
    }
    return cell.state == kFadingState ? opacity * 0.5f : opacity;
}

// Moves the rain one step and writes the whole batch. RenderPicture calls it, not Update, so the
// rain advances once per rendered picture.
void DS_MatrixCodeLight::StepAndFill(double t)
{
    camera.Update(t);
    if (!engine_) return;
    GlyphRain& rain = *engine_;
    const float half = rain.Half();
    cursor_.column = cursor_.row = 0;
    // Last frame's count is saved before the reset, since AdvanceColumns needs to know whether
    // that frame filled every quad.
    cursor_.previousVisible = cursor_.visible;
    cursor_.visible = 0;
    rain.AdvanceColumns(static_cast<uint32_t>(cursor_.previousVisible) >= batch_.QuadCount());
    rain.StartRuns();

    const D3DCOLOR glyphRgb = RgbOfColourRef(glyphColour.value), brightRgb = RgbOfColourRef(brightColour.value);
    // Defined before the first emitted cell: a grid empty from the start leaves its
    // quads here, invisible.
    GlyphRainCell cell;
    cell.x = cell.y = half;
    cell.vTop = 0.0f;
    cell.vBottom = 1.0f / static_cast<float>(rain.GlyphCount());
    const D3DXVECTOR3 across(half, 0, 0), down(0, half, 0);
    batch_.LockAll();
    // Every quad is rewritten, even when fewer cells are visible, because the whole batch is drawn
    // and stale quads would otherwise show.
    for (uint32_t i = 0; i < batch_.QuadCount(); ++i) {
        rain.NextVisibleCell(cursor_, cell);
        batch_.SetQuadCorners(i, D3DXVECTOR3(cell.x, cell.y, 0), across, down);
        const D3DCOLOR rgb = cell.state == kBrightState ? brightRgb : glyphRgb;
        const D3DCOLOR alpha = UnitToByte(CellAlpha(cell));
        // Opaque green is 0xFF00FF00. A colourMask of 0 clears alpha as well as colour, which
        // hides the quad under alpha blending.
        batch_.SetQuadColour(i, ((alpha << 24) | rgb) & cell.colourMask);
        batch_.SetQuadUV(i, 0.0f, 1.0f, cell.vTop, cell.vBottom);
    }
    batch_.UnlockAll();
}

// Picture mode draws the base picture behind the glyphs and luminance mode clears to black; any
// other mode leaves the target as it was.
void DS_MatrixCodeLight::RenderPicture(bool keepTarget)
{
    StepAndFill(time_);
    if (backgroundMode.value == kPictureMode) DS_2D_Light::RenderPicture(keepTarget);
    else if (backgroundMode.value == kLuminanceMode && g_device)
        g_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlackClear, 1.0f, 0);
    // The base pass sets these only in mode 0; the object pass may leave any parallax.
    if (!g_device || !g_currentView) return;
    g_currentView->SetZoom(1.0f);
    if (!SetViewTransforms(&Picture().world)) return;
    batch_.Draw(g_device);
    g_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_MatrixCodeLight::DrawTexturedQuad(const TexturedQuad& quad)
{
    DS_2D_Light::DrawTexturedQuad(quad);
    // Set again after the base's draw, so the glyph batch still fades by its vertex alpha whatever
    // operation that draw left.
    if (g_device) g_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}
