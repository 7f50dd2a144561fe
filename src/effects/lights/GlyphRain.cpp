// Index: [defaults] [create] [highlights] [writes] [steps] [walk]
#include "effects/lights/GlyphRain.h"

#include "common/NumericGuards.h"
#include "params/SceneRandom.h"

#include <algorithm>

namespace {

// [defaults] --------------------------------------------------------------------
constexpr int32_t kFlickerDivisor = 10;
constexpr int32_t kMaxFlickerAge = 20;
constexpr int32_t kDelayChance = 10;   // 1 in 10 columns per step take a new delay
constexpr int32_t kDelaySpread = 5;    // a delay is the sum of two draws below it
constexpr int32_t kRunExtra = 3;       // a run is at least this long
constexpr int32_t kRunKeptChance = 4;  // 1 in 4 started runs write glyphs; the rest erase
constexpr int32_t kHighlightChance = 500;

// The grid a cell size gives: (w / c + 1) x (h / c + 1), in 64 bits.
uint64_t GridCells(uint64_t cellSize, uint32_t width, uint32_t height)
{
    return (width / cellSize + 1) * (height / cellSize + 1);
}

int Draw() { return SceneRandom::Next(); }

}  // namespace

// [create] ----------------------------------------------------------------------
uint32_t GlyphRain::CellSizeFor(uint32_t cellSize, uint32_t width, uint32_t height, uint64_t cellLimit)
{
    const uint64_t most = std::min(cellLimit, kMaxGlyphCells);
    uint64_t low = std::clamp<uint32_t>(cellSize, 1, kMaxCellSize);
    if (GridCells(low, width, height) <= most) return static_cast<uint32_t>(low);
    // The grid shrinks as the cell grows: the smallest size that fits, by bisection.
    // A cell as large as the picture gives at most 2 x 2 cells.
    uint64_t high = std::max<uint64_t>({low, width, height, 1});
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (GridCells(middle, width, height) <= most) high = middle;
        else low = middle + 1;
    }
    return static_cast<uint32_t>(low);
}

GlyphRain::GlyphRain(const GlyphRainSettings& settings, uint32_t width, uint32_t height)
    : rainMode_(settings.rainMode),
      speed_(settings.speed),
      highlightCount_(settings.highlightCount),
      flicker_(settings.flicker != 0),
      flickerDivisor_(kFlickerDivisor),
      cellSize_(CellSizeFor(settings.cellSize, width, height, settings.cellLimit)),
      columns_(static_cast<int32_t>(width / cellSize_ + 1)),
      rows_(static_cast<int32_t>(height / cellSize_ + 1)),
      scroll_(settings.rainMode != 1),
      drop_(settings.rainMode != 0),
      glyphCount_(std::clamp(settings.glyphCount, 1, kMaxGlyphCount)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0),
      columnRecords_(static_cast<size_t>(columns_))
{
}

std::unique_ptr<GlyphRain> GlyphRain::Create(const GlyphRainSettings& settings, uint32_t width, uint32_t height)
{
    std::unique_ptr<GlyphRain> rain(new GlyphRain(settings, width, height));
    rain->PickHighlights();
    return rain;
}

// [highlights] ------------------------------------------------------------------
int32_t& GlyphRain::RandomCell()
{
    const int32_t column = SafeMod(Draw(), columns_);
    const int32_t row = SafeMod(Draw(), rows_);
    return cells_[Index(column, row)];
}

void GlyphRain::PickHighlights()
{
    for (int32_t& cell : cells_) cell &= ~kHighlightBit;
    // A stored count of 0, or one the int32 setting turns negative, picks none.
    const int64_t picks = std::min(int64_t{highlightCount_} - 1, kMaxHighlightPicks);
    for (int64_t i = 0; i < picks; ++i) RandomCell() |= kHighlightBit;
}

// [writes] ----------------------------------------------------------------------
// Each cell takes the glyph and age of the one above, except that the top end of a
// trail (a glyph under an empty cell) stays and starts fading.
void GlyphRain::ScrollColumn(int32_t column)
{
    for (int32_t r = rows_ - 1; r >= 1; --r) {
        int32_t& below = cells_[Index(column, r)];
        const int32_t above = cells_[Index(column, r - 1)];
        if (trailFading_ && GlyphOf(below) != 0 && GlyphOf(above) == 0) below = WithAge(below, -1);
        else below = (below & ~0xFFFF) | (above & 0xFFFF);
        below |= kChangedBit;
    }
}

void GlyphRain::WriteCell(int32_t row, int32_t glyph, int32_t column)
{
    if (row >= rows_ || column < 0 || column >= columns_) return;
    const bool scrolling = row < 0;
    if (scrolling) ScrollColumn(column);
    int32_t& cell = cells_[Index(column, scrolling ? 0 : row)];
    cell = WithGlyph(cell, glyph) | kChangedBit;
    if (glyph != 0) cell = WithAge(cell, scrolling ? 0 : Draw() % 2 + 1);
}

// [steps] -----------------------------------------------------------------------
void GlyphRain::AdvanceColumns(bool stopNew)
{
    for (int32_t column = 0; column < columns_; ++column) {
        GlyphColumn& record = columnRecords_[static_cast<size_t>(column)];
        if (record.delay != 0) {
            --record.delay;
        } else {
            if (record.run > 0) {
                const int32_t glyph = stopNew ? 0 : Draw() % glyphCount_ + 1;
                WriteCell(record.row, glyph, column);
                --record.run;
            } else {
                WriteCell(record.row, 0, column);
            }
            // Past the last row every write is ignored: the row stops there instead of
            // counting on towards an overflow through a long night.
            if (record.row >= 0 && record.row < rows_) ++record.row;
        }
        // Delayed or not, each column in its own turn.
        if (Draw() % kDelayChance == 0) record.delay = Draw() % kDelaySpread + Draw() % kDelaySpread;
    }
}

int32_t GlyphRain::StartDivisor(int32_t speed)
{
    static constexpr struct {
        int32_t below, divisor;
    } kSteps[] = {{10, 85}, {15, 60}, {20, 45}, {25, 25}, {30, 20}, {35, 15},
                  {45, 10}, {50, 8},  {55, 7},  {65, 5},  {80, 3},  {90, 2}};
    for (const auto& step : kSteps)
        if (speed < step.below) return step.divisor;
    return 1;
}

void GlyphRain::Flicker()
{
    // One column (columns / 2 = 0) divides as 1: k = -1, no flicker; the number is drawn.
    const int32_t k = SafeMod(Draw(), (columns_ / 2) * flickerDivisor_) / flickerDivisor_ - 1;
    for (int32_t i = 0; i < k; ++i) {
        int32_t& cell = RandomCell();
        if (GlyphOf(cell) != 0 && AgeOf(cell) == 0) cell = WithAge(cell, Draw() % kMaxFlickerAge) | kChangedBit;
    }
}

void GlyphRain::StartRun(GlyphColumn& record)
{
    record.run = SafeMod(Draw(), rows_) + kRunExtra;
    record.delay = Draw() % kDelaySpread + Draw() % kDelaySpread;
    if (Draw() % kRunKeptChance != 0) record.run = 0;
    const bool drop = (scroll_ && drop_) ? Draw() % 2 == 1 : drop_;
    // One row (rows / 2 = 0) starts at row 0.
    record.row = drop ? SafeMod(Draw(), rows_ / 2) : -1;
}

void GlyphRain::StartRuns()
{
    if (flicker_) Flicker();
    const int32_t divisor = StartDivisor(speed_);
    for (GlyphColumn& record : columnRecords_)
        if (record.run <= 0 && Draw() % divisor == 0) StartRun(record);
    if (Draw() % kHighlightChance == 0) PickHighlights();
}

// [walk] ------------------------------------------------------------------------
void GlyphRain::Age(int32_t& cell)
{
    if (cell & kChangedBit) {
        cell &= ~kChangedBit;
        const int32_t age = AgeOf(cell);
        if (age > 0) {
            cell = WithAge(cell, age - 1) | kChangedBit;
        } else if (age < 0) {
            cell = WithAge(cell, age + 1) | kChangedBit;
            if (age + 1 == 0) cell = WithGlyph(cell, 0);
        }
    }
    if ((cell & kHighlightBit) && GlyphOf(cell) != 0) cell = WithGlyph(cell, Draw() % glyphCount_) | kChangedBit;
}

bool GlyphRain::NextVisibleCell(GlyphRainCursor& cursor, GlyphRainCell& out)
{
    const float half = Half();
    while (cursor.row < rows_) {
        if (cursor.column >= columns_) {
            cursor.column = 0;
            ++cursor.row;
            continue;
        }
        int32_t& cell = cells_[Index(cursor.column, cursor.row)];
        const int32_t glyph = GlyphOf(cell);
        if (glyph != 0) {
            ++cursor.visible;
            const int32_t age = AgeOf(cell);
            out.x = half + 2.0f * half * static_cast<float>(cursor.column);
            out.y = half + 2.0f * half * static_cast<float>(cursor.row);
            out.column = cursor.column;
            out.row = cursor.row;
            out.state = (age > 0 || (cell & kHighlightBit)) ? 2 : (age == 0 ? 1 : 0);
            out.vTop = static_cast<float>(glyph - 1) / static_cast<float>(glyphCount_);
            out.vBottom = static_cast<float>(glyph) / static_cast<float>(glyphCount_);
            out.colourMask = 0xFFFFFFFFu;
        }
        Age(cell);
        ++cursor.column;
        if (glyph != 0) return true;
    }
    out.colourMask = 0x00FFFFFFu;
    return false;
}
