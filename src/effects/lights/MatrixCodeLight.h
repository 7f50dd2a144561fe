// DS_MatrixCodeLight: a picture light that covers the picture with columns of falling
// glyphs. A GlyphRain engine over the picture decides every frame which cell shows
// which glyph and how brightly; a QuadBatch draws one textured, coloured quad per cell
// (alpha 0 where there is none). Under the glyphs: the picture (background mode 0),
// black with each glyph as bright as the picture's luminance at its cell (mode 1), or
// nothing at all (any other mode: no picture and no clear).
//
// The glyph image is a vertical strip of n = height / width + 2 bands (whole numbers;
// a missing strip, width 0, counts as width 1 and gives n = 2; at most 255, the glyph's
// eight bits); glyph k (1-based) is the band v (k - 1) / n .. k / n. Without a strip
// the batch has no texture and draws nothing; the engine still steps.
//
// Clock: Update only stores the time. The camera moves and the engine steps once per
// drawn frame, in the picture pass (StepAndFill), never per second.
//
// Rebuilds: resource creation rebuilds the engine after each of five settings (cell
// size, speed, highlight count, flicker, rain mode), each rebuild drawing its
// highlights; a placement change or a picture reload rebuilds it again and the rain
// restarts from an empty grid. The batch is sized from the engine's grid, so engine,
// batch and quad size share one cell size (GlyphRain::CellSize). The batch's buffers
// and the glyph texture are managed and survive a device reset.
//
// Luminance (mode 1): a 256 x 256 map from a copy of the picture (CreateTextureCopy,
// R8G8B8 asked for), read by the copy's real format (4-byte X8R8G8B8 / A8R8G8B8 or
// 3-byte R8G8B8, bytes blue, green, red) and the lock's pitch. No picture, a failed copy
// or lock, or another format: a map of 1.0.
//
// Stored form: "DS_MatrixCodeLight", int32 version 2, then uint32 cell size, uint32
// speed, uint32 highlight count, int32 flicker, int32 background mode, int32 rain mode,
// int32 glyph colour, int32 bright colour (COLORREF 0x00BBGGRR; all stored directly),
// uint32 transparency (through its setter: the opacity follows), the glyph image link
// (version >= 2, compared unsigned), then the DS_2D_Light part.
#pragma once

#include "effects/lights/GlyphRain.h"
#include "effects/lights/QuadBatch.h"
#include "params/ScaledParam.h"
#include "render/Light2D.h"

#include <memory>
#include <vector>

// [luminance] -----------------------------------------------------------------
inline constexpr uint32_t kLuminanceSide = 256;
// The 256 x 256 luminance map ((0.299 red + 0.587 green + 0.114 blue) / 255, row by row)
// of a locked 256 x 256 level in `format` with `pitch` bytes per row; all 1.0 for a
// format other than X8R8G8B8, A8R8G8B8 or R8G8B8, a smaller level or no bits.
std::vector<float> LuminanceFromTexels(const void* bits, int32_t pitch, D3DFORMAT format, uint32_t width,
                                       uint32_t height);

// [light] ---------------------------------------------------------------------
class DS_MatrixCodeLight final : public DS_2D_Light {
public:
    DS_MatrixCodeLight();
    ~DS_MatrixCodeLight() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The stored fields after the class name and `version`.
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);

    // The base's resources, then the glyph strip, the settings with their rebuilds, the
    // batch and the luminance map.
    void CreateDeviceResources() override;
    // The base's states, then stage 0 colour and alpha modulated.
    void RestoreDeviceResources() override;
    // One engine step and the batch filled, the background of the mode, then the
    // glyphs over it (parallax identity, the picture's transforms).
    void RenderPicture(bool keepTarget) override;
    // Stores the time only.
    void Update(double slideTime) override;
    // The base's placement, then a new engine and batch.
    void SetPlacementMode(int32_t mode) override;
    // The base's draw, then stage 0 alpha modulated.
    void DrawTexturedQuad(const TexturedQuad& quad) override;
    // The picture again, the luminance map, a new engine and batch.
    void ReloadImage() override;

    // A new engine from the settings over the published picture size; cursor reset.
    void RebuildEngine();
    // The batch sized to the engine's grid (empty without an engine).
    void ResizeBatch();
    // Mode 0: no map; mode 1: the map from the picture; other modes: unchanged.
    void BuildLuminanceMap();
    // The camera moves to `t`; one engine step; every quad of the batch written from
    // the walk of the grid.
    void StepAndFill(double t);

    float Opacity() const { return transparency.Result(); }
    const GlyphRain* Engine() const { return engine_.get(); }
    const GlyphRainSettings& Settings() const { return settings_; }
    const GlyphRainCursor& Cursor() const { return cursor_; }
    const QuadBatch& Batch() const { return batch_; }
    IDirect3DTexture9* GlyphTexture() const { return glyphs_.texture.Get(); }
    const std::vector<float>& LuminanceMap() const { return luminance_; }

    MediaParamT<unsigned int> cellSize;
    MediaParamT<unsigned int> speed;
    MediaParamT<unsigned int> highlightCount;
    MediaParamT<int> flicker;
    MediaParamT<int> backgroundMode;
    MediaParamT<int> rainMode;
    SmartCOLORREF glyphColour;
    SmartCOLORREF brightColour;
    UINTSclaleTo<float> transparency;
    DS_ImageFileLink glyphImage;

private:
    // Alpha 0..1 of an emitted cell in the current mode.
    float CellAlpha(const GlyphRainCell& cell) const;

    QuadBatch batch_;
    GlyphRainCursor cursor_;
    std::unique_ptr<GlyphRain> engine_;
    // The grid's cells and quads as part of the show's budget.
    BudgetShare glyphShare_{sizeof(int32_t) + kBudgetQuadBytes};
    GlyphRainSettings settings_;
    ImageTexture glyphs_;
    std::vector<float> luminance_;  // empty: none
    double time_ = 0.0;
};
