// GlyphRain: the cellular engine behind the falling-glyph light. A grid of square cells
// over the picture, one record per column, and fixed random rules that start runs of
// glyphs, move them down one cell per step, fade their ends, flash some glyphs and keep
// a set of highlighted cells changing their glyph. The light steps it once per drawn
// frame (AdvanceColumns, StartRuns) and then reads it back cell by cell
// (NextVisibleCell, once per quad). No device: the light hands it the picture size.
//
// A cell is an int32: bits 0-7 the glyph (0 empty, 1..n), bits 8-15 a signed age
// (positive: steps left bright; negative: fading; 0 steady), bit 16 the changed flag
// (the cell ages at its next visit), bit 17 the highlight flag.
//
// Guards: the cell size is used clamped to 1..65,536 and raised until the grid holds at
// most kMaxGlyphCells cells, or the settings' cell limit (the light's share of its
// show's budget) when lower (the light sizes its batch and places its quads with that
// one value, CellSize()); a highlight count is int32(stored) - 1 picks, none below 1,
// at most kMaxHighlightPicks; a grid of one column or row takes its halves through
// SafeMod (no flicker, start row 0), the numbers still drawn.
//
// Draws (every one through SceneRandom::Next, in this order):
// - PickHighlights: per pick, the column, then the row.
// - WriteCell: a drop write of a glyph (row >= 0, glyph != 0, row < rows): one (age).
// - AdvanceColumns, per column in order: an undelayed column with a run draws its glyph
//   (unless stopNew), then WriteCell's; then, delayed or not, one (1 in 10), and on a
//   hit two more (the new delay).
// - StartRuns: flicker on: one (k), then per flicker pick column, row and, on a steady
//   glyph, its age; per column without a run: one (start, 1 in StartDivisor), on a
//   start the run, two for the delay, one (1 in 4 keeps the run), in rain mode 2 one
//   coin, and for a drop its start row; last one (1 in 500) and on a hit PickHighlights.
// - NextVisibleCell: one for each highlighted cell with a glyph it visits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The settings the light fills from its parameters (the engine copies them).
struct GlyphRainSettings {
    uint32_t cellSize = 16;      // picture pixels; used clamped (see CellSize)
    int32_t speed = 20;          // 1..100, the chance of new runs
    int32_t highlightCount = 10; // one more than the cells picked to flicker
    int32_t flicker = 0;         // non-zero: random steady glyphs flash bright
    int32_t rainMode = 0;        // 0 scroll, 1 drops, 2 (or other) either at random
    int32_t glyphCount = 1;      // n, the glyph bands of the strip (2..255 as used)
    uint64_t cellLimit = UINT64_MAX;  // cells the owner may hold (its budget); used
                                      // below kMaxGlyphCells, at least one cell
};

// Where the light walks the grid; reset at the start of every step.
struct GlyphRainCursor {
    int32_t column = 0;
    int32_t row = 0;
    int32_t previousVisible = 0;
    int32_t visible = 0;
};

// One emitted cell: where its quad lies, how bright and which band of the strip.
struct GlyphRainCell {
    float x = 0.0f, y = 0.0f;  // centre in picture pixels
    int32_t column = 0, row = 0;
    int32_t state = 1;         // 0 fading, 1 normal, 2 bright
    float vTop = 0.0f, vBottom = 0.0f;  // u spans 0..1
    uint32_t colourMask = 0xFFFFFFFFu;  // alpha cleared once the grid is exhausted
};

// The record of one column.
struct GlyphColumn {
    int32_t run = 0;    // glyphs left to write
    int32_t delay = 0;  // steps to wait
    int32_t row = 0;    // the next row written; -1 scrolls from the top
};

class GlyphRain {
public:
    // Cells hold at most this many entries: the largest real grid (cell size 4 on
    // 1920 x 1080, 130,351 quads). A smaller cell or a larger screen takes the next
    // cell size that fits, so a hostile size cannot cost a frame more.
    static constexpr uint64_t kMaxGlyphCells = 130351;
    static constexpr uint32_t kMaxCellSize = 65536;
    static constexpr int64_t kMaxHighlightPicks = 1048576;
    static constexpr int32_t kMaxGlyphCount = 255;

    static constexpr int32_t kGlyphMask = 0xFF;
    static constexpr int32_t kChangedBit = 1 << 16;
    static constexpr int32_t kHighlightBit = 1 << 17;

    // A new engine over a picture of width x height pixels: an empty grid, then
    // PickHighlights.
    static std::unique_ptr<GlyphRain> Create(const GlyphRainSettings& settings, uint32_t width, uint32_t height);
    // The cell size the grid uses for `cellSize` on such a picture: clamped to
    // 1..kMaxCellSize, then the smallest at or above it whose grid fits kMaxGlyphCells
    // and `cellLimit` (a cell as large as the picture, at most 2 x 2 cells, always fits).
    static uint32_t CellSizeFor(uint32_t cellSize, uint32_t width, uint32_t height,
                                uint64_t cellLimit = kMaxGlyphCells);

    // Clears every highlight flag, then sets it on int32(count) - 1 random cells.
    void PickHighlights();
    // Writes `glyph` at `row` of `column` (row < 0: the column scrolls down one cell and
    // the top cell is written); nothing for row >= rows.
    void WriteCell(int32_t row, int32_t glyph, int32_t column);
    // Every column's run advances one cell (empties when stopNew), then its delay draw.
    void AdvanceColumns(bool stopNew);
    // The 1-in-d chance of a new run per column and step, by speed.
    static int32_t StartDivisor(int32_t speed);
    // Flicker, new runs and, rarely, new highlights.
    void StartRuns();
    // From the cursor on, ages every visited cell and emits the next one with a glyph
    // into `out` (true); at the end of the grid only clears the alpha of out's mask
    // (false).
    bool NextVisibleCell(GlyphRainCursor& cursor, GlyphRainCell& out);

    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    uint32_t CellSize() const { return cellSize_; }
    float Half() const { return static_cast<float>(cellSize_) * 0.5f; }
    int32_t GlyphCount() const { return glyphCount_; }
    // columns x rows, the quads the light draws.
    uint32_t CellCount() const { return static_cast<uint32_t>(cells_.size()); }
    int32_t Cell(int32_t column, int32_t row) const { return cells_[Index(column, row)]; }
    void SetCell(int32_t column, int32_t row, int32_t value) { cells_[Index(column, row)] = value; }
    GlyphColumn& Column(int32_t column) { return columnRecords_[static_cast<size_t>(column)]; }

    // The parts of a cell.
    static int32_t GlyphOf(int32_t cell) { return cell & kGlyphMask; }
    static int32_t AgeOf(int32_t cell) { return static_cast<int8_t>((cell >> 8) & 0xFF); }
    static int32_t WithAge(int32_t cell, int32_t age) { return (cell & ~0xFF00) | ((age & 0xFF) << 8); }
    static int32_t WithGlyph(int32_t cell, int32_t glyph) { return (cell & ~kGlyphMask) | (glyph & kGlyphMask); }

private:
    GlyphRain(const GlyphRainSettings& settings, uint32_t width, uint32_t height);
    size_t Index(int32_t column, int32_t row) const
    {
        return static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(columns_);
    }
    // A random cell: the column drawn first.
    int32_t& RandomCell();
    void ScrollColumn(int32_t column);
    void Flicker();
    void StartRun(GlyphColumn& record);
    void Age(int32_t& cell);

    int32_t rainMode_, speed_, highlightCount_;
    bool flicker_;
    int32_t flickerDivisor_ = 10;
    bool trailFading_ = true;
    uint32_t cellSize_;
    int32_t columns_, rows_;
    bool scroll_, drop_;
    int32_t glyphCount_;
    std::vector<int32_t> cells_;
    std::vector<GlyphColumn> columnRecords_;
};
