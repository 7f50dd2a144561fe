// The glyph rain engine without a device: its grid and caps, the cell writes, the
// walk's output and aging, and the random draws of each rule, checked against the
// pinned sequence (41, 18467, 6334, ... after seed 1) by the next value drawn.
#include "effects/lights/GlyphRain.h"
#include "params/SceneRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

constexpr int32_t kChanged = GlyphRain::kChangedBit;
constexpr int32_t kHighlight = GlyphRain::kHighlightBit;

// A cell of `glyph` and `age` with `flags`.
int32_t CellOf(int32_t glyph, int32_t age, int32_t flags = 0)
{
    return GlyphRain::WithAge(GlyphRain::WithGlyph(flags, glyph), age);
}

// An engine whose creation draws nothing (highlight count 1 picks none).
std::unique_ptr<GlyphRain> QuietRain(uint32_t cellSize, uint32_t width, uint32_t height, int32_t glyphs,
                                     int32_t rainMode = 2, int32_t flicker = 0, int32_t speed = 100)
{
    GlyphRainSettings settings;
    settings.cellSize = cellSize;
    settings.highlightCount = 1;
    settings.glyphCount = glyphs;
    settings.rainMode = rainMode;
    settings.flicker = flicker;
    settings.speed = speed;
    return GlyphRain::Create(settings, width, height);
}

// How many numbers were drawn since the generator stood at `before`.
uint64_t DrawsSince(uint32_t before)
{
    const uint32_t now = SceneRandom::State();
    SceneRandom::Seed(before);
    uint64_t draws = 0;
    while (SceneRandom::State() != now && draws < 10000000) {
        SceneRandom::Next();
        ++draws;
    }
    return draws;
}

TEST(GlyphRainTest, StartDivisorByBandsOfSpeed)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {1, 85}, {9, 85},  {10, 60}, {14, 60}, {15, 45}, {19, 45}, {20, 25}, {24, 25}, {25, 20}, {29, 20},
        {30, 15}, {34, 15}, {35, 10}, {44, 10}, {45, 8},  {49, 8},  {50, 7},  {54, 7},  {55, 5},  {64, 5},
        {65, 3}, {79, 3},  {80, 2},  {89, 2},  {90, 1},  {100, 1},
    };
    for (const auto& [speed, divisor] : cases) EXPECT_EQ(GlyphRain::StartDivisor(speed), divisor) << "speed " << speed;
}

// The cell size the grid uses: clamped, then raised until the grid fits twice the
// largest real grid (130,351 cells).
TEST(GlyphRainTest, TheGridIsCappedByRaisingTheCellSize)
{
    const struct {
        uint32_t cellSize, width, height, used;
        int32_t columns, rows;
    } cases[] = {
        {16, 1024, 768, 16, 65, 49},
        {4, 1920, 1080, 4, 481, 271},     // 130,351 cells
        {0, 100, 50, 1, 101, 51},         // 0 is used as 1
        {1, 8000, 6000, 20, 401, 301},    // 48 million cells at size 1
        {0x80000000u, 1024, 768, 65536, 1, 1},  // negative as an int32
        {16, 0, 0, 16, 1, 1},             // no picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cellSize << " on " << c.width << " x " << c.height);
        const auto rain = QuietRain(c.cellSize, c.width, c.height, 4);
        EXPECT_EQ(rain->CellSize(), c.used);
        EXPECT_EQ(rain->Columns(), c.columns);
        EXPECT_EQ(rain->Rows(), c.rows);
        EXPECT_EQ(rain->CellCount(), uint32_t(c.columns) * uint32_t(c.rows));
        EXPECT_LE(rain->CellCount(), GlyphRain::kMaxGlyphCells);
    }
}

// Highlight counts: count - 1 picks of two draws each (column, then row), none for 0,
// 1 or a count the int32 setting makes negative; hostile counts stop at the cap.
TEST(GlyphRainTest, HighlightPicksDrawTwiceEachUpToTheCap)
{
    const struct {
        int32_t count;
        uint64_t picks;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {50, 49}, {INT32_MIN, 0}, {-1, 0}, {INT32_MAX, 1048576}};
    for (const auto& c : cases) {
        GlyphRainSettings settings;
        settings.highlightCount = c.count;
        SceneRandom::Seed(1);
        const auto rain = GlyphRain::Create(settings, 160, 160);
        EXPECT_EQ(DrawsSince(1), 2 * c.picks) << "count " << c.count;
    }
    // Two picks on an 11 x 11 grid: (41 % 11, 18467 % 11) and (6334 % 11, 26500 % 11).
    GlyphRainSettings settings;
    settings.highlightCount = 3;
    SceneRandom::Seed(1);
    const auto rain = GlyphRain::Create(settings, 160, 160);
    for (int32_t row = 0; row < rain->Rows(); ++row)
        for (int32_t column = 0; column < rain->Columns(); ++column) {
            const bool picked = (column == 41 % 11 && row == 18467 % 11) || (column == 6334 % 11 && row == 26500 % 11);
            EXPECT_EQ((rain->Cell(column, row) & kHighlight) != 0, picked) << column << "," << row;
        }
}

// One column of five rows: 3, 5, _, 7, _ from the top, each with its age.
TEST(GlyphRainTest, WriteCellScrollsDropsAndIgnoresRowsBelowTheGrid)
{
    using Column = std::array<int32_t, 5>;
    const Column start = {CellOf(3, 2), CellOf(5, 0, kHighlight), CellOf(0, 0), CellOf(7, 0), CellOf(0, 0)};
    const struct {
        const char* what;
        int32_t row, glyph;
        Column expected;
        uint64_t draws;
    } cases[] = {
        // Each cell takes the one above; the top end of the 7's trail stays and fades.
        {"scroll", -1, 9,
         {CellOf(9, 0, kChanged), CellOf(3, 2, kHighlight | kChanged), CellOf(5, 0, kChanged),
          CellOf(7, -1, kChanged), CellOf(7, 0, kChanged)},
         0},
        {"scroll an empty", -1, 0,
         {CellOf(0, 2, kChanged), CellOf(3, 2, kHighlight | kChanged), CellOf(5, 0, kChanged),
          CellOf(7, -1, kChanged), CellOf(7, 0, kChanged)},
         0},
        // A drop's glyph is bright for 41 % 2 + 1 = 2 steps.
        {"drop", 2, 4, {start[0], start[1], CellOf(4, 2, kChanged), start[3], start[4]}, 1},
        {"drop an empty", 0, 0, {CellOf(0, 2, kChanged), start[1], start[2], start[3], start[4]}, 0},
        {"below the grid", 5, 4, start, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rain = QuietRain(16, 0, 64, 10);
        ASSERT_EQ(rain->Rows(), 5);
        for (int32_t row = 0; row < 5; ++row) rain->SetCell(0, row, start[row]);
        SceneRandom::Seed(1);
        rain->WriteCell(c.row, c.glyph, 0);
        for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(rain->Cell(0, row), c.expected[row]) << "row " << row;
        EXPECT_EQ(DrawsSince(1), c.draws);
    }
}

// A 3 x 2 grid of 15-pixel cells (half 7.5: centres 15 apart under 15-pixel quads) and
// four glyph bands, walked to its end.
TEST(GlyphRainTest, TheWalkEmitsAndAgesEveryVisitedCell)
{
    const auto rain = QuietRain(15, 30, 15, 4);
    ASSERT_EQ(rain->Columns(), 3);
    ASSERT_EQ(rain->Rows(), 2);
    rain->SetCell(1, 0, CellOf(3, 0));
    rain->SetCell(2, 0, CellOf(1, 2, kChanged));
    rain->SetCell(0, 1, CellOf(2, -1, kChanged));
    rain->SetCell(1, 1, CellOf(4, 0, kHighlight));
    rain->SetCell(2, 1, CellOf(0, 0, kHighlight));
    const struct {
        float x, y;
        int32_t column, row, state;
        float vTop, vBottom;
        int32_t after;  // the cell once visited
    } emitted[] = {
        {22.5f, 7.5f, 1, 0, 1, 0.5f, 0.75f, CellOf(3, 0)},
        {37.5f, 7.5f, 2, 0, 2, 0.0f, 0.25f, CellOf(1, 1, kChanged)},          // bright, one step less
        {7.5f, 22.5f, 0, 1, 0, 0.25f, 0.5f, CellOf(0, 0, kChanged)},          // faded out: empty
        {22.5f, 22.5f, 1, 1, 2, 0.75f, 1.0f, CellOf(41 % 4, 0, kHighlight | kChanged)},  // a new glyph
    };
    SceneRandom::Seed(1);
    GlyphRainCursor cursor;
    GlyphRainCell cell;
    for (const auto& e : emitted) {
        ASSERT_TRUE(rain->NextVisibleCell(cursor, cell));
        SCOPED_TRACE(testing::Message() << "cell " << e.column << "," << e.row);
        EXPECT_FLOAT_EQ(cell.x, e.x);
        EXPECT_FLOAT_EQ(cell.y, e.y);
        EXPECT_EQ(cell.column, e.column);
        EXPECT_EQ(cell.row, e.row);
        EXPECT_EQ(cell.state, e.state);
        EXPECT_FLOAT_EQ(cell.vTop, e.vTop);
        EXPECT_FLOAT_EQ(cell.vBottom, e.vBottom);
        EXPECT_EQ(cell.colourMask, 0xFFFFFFFFu);
        EXPECT_EQ(rain->Cell(e.column, e.row), e.after);
    }
    EXPECT_FALSE(rain->NextVisibleCell(cursor, cell));
    EXPECT_EQ(cell.colourMask, 0x00FFFFFFu) << "the rest of the quads are invisible";
    EXPECT_EQ(cell.column, 1) << "the last emitted cell is kept";
    EXPECT_EQ(cursor.visible, 4);
    EXPECT_EQ(rain->Cell(2, 1), CellOf(0, 0, kHighlight)) << "an empty highlighted cell draws nothing";
    EXPECT_EQ(SceneRandom::Next(), 18467) << "one draw: the highlighted glyph's";
}

// Column records on a 3 x 3 grid of ten glyphs. Each column takes its turn whole: its
// run's draws, then its delay draw, before the next column's.
TEST(GlyphRainTest, AdvanceColumnsDrawsColumnByColumn)
{
    using Records = std::array<GlyphColumn, 3>;
    const struct {
        const char* what;
        Records start;
        bool stopNew;
        uint64_t skip;
        Records expected;
        std::array<int32_t, 3> topGlyphs, secondRowGlyphs;
        int next;
    } cases[] = {
        // 41 -> glyph 2 scrolled in; 18467 no delay; 6334 -> glyph 5 dropped at row 1,
        // 26500 its age 1; 19169, 15724 no delay.
        {"runs", {{{2, 0, -1}, {1, 0, 1}, {0, 3, 0}}}, false, 0, {{{1, 0, -1}, {0, 0, 2}, {0, 2, 0}}},
         {2, 0, 0}, {0, 5, 0}, 11478},
        {"stop new", {{{2, 0, -1}, {1, 0, 1}, {0, 3, 0}}}, true, 0, {{{1, 0, -1}, {0, 0, 2}, {0, 2, 0}}},
         {0, 0, 0}, {0, 0, 0}, 26500},
        // 26500 % 10 == 0: a new delay 19169 % 5 + 15724 % 5 = 8 for the first column.
        {"delays", {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}}, false, 3, {{{0, 8, 0}, {0, 0, 0}, {0, 0, 0}}},
         {0, 0, 0}, {0, 0, 0}, 26962},
        // An erasing run past the grid's last row writes nothing and stays there.
        {"past the grid", {{{0, 0, 3}, {0, 0, 2}, {0, 0, -1}}}, false, 0, {{{0, 0, 3}, {0, 0, 3}, {0, 0, -1}}},
         {0, 0, 0}, {0, 0, 0}, 26500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rain = QuietRain(16, 32, 32, 10);
        ASSERT_EQ(rain->Columns(), 3);
        for (int32_t k = 0; k < 3; ++k) rain->Column(k) = c.start[k];
        SceneRandom::Seed(1);
        SceneRandom::Skip(c.skip);
        rain->AdvanceColumns(c.stopNew);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(rain->Column(k).run, c.expected[k].run) << "column " << k;
            EXPECT_EQ(rain->Column(k).delay, c.expected[k].delay) << "column " << k;
            EXPECT_EQ(rain->Column(k).row, c.expected[k].row) << "column " << k;
            EXPECT_EQ(GlyphRain::GlyphOf(rain->Cell(k, 0)), c.topGlyphs[k]) << "column " << k;
            EXPECT_EQ(GlyphRain::GlyphOf(rain->Cell(k, 1)), c.secondRowGlyphs[k]) << "column " << k;
        }
        EXPECT_EQ(SceneRandom::Next(), c.next);
    }
}

// StartRuns on a fresh 3 x 3 grid, rain mode 2, speed 100, flicker on: k from 41 % 10
// is -1 (no flicker pick); every column starts (divisor 1); the last draw is the 1 in 500.
TEST(GlyphRainTest, StartRunsDrawsInItsOrder)
{
    const auto rain = QuietRain(16, 32, 32, 10, 2, 1, 100);
    SceneRandom::Seed(1);
    rain->StartRuns();
    const GlyphColumn expected[3] = {
        {4, 4, -1},  // run 6334 % 3 + 3, delay 26500 % 5 + 19169 % 5, kept (15724 % 4 = 0), scroll (11478 % 2 = 0)
        {0, 4, 0},   // run cut (28145 % 4 = 1), a drop (23281 % 2 = 1) from row 16827 % 1
        {0, 2, -1},  // run cut (4827 % 4 = 3), scroll (5436 % 2 = 0)
    };
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rain->Column(k).run, expected[k].run) << "column " << k;
        EXPECT_EQ(rain->Column(k).delay, expected[k].delay) << "column " << k;
        EXPECT_EQ(rain->Column(k).row, expected[k].row) << "column " << k;
    }
    EXPECT_EQ(SceneRandom::Next(), 14604) << "21 draws";
}

// What the rain modes and start rules show over many steps on a 20 x 20 grid: where runs
// start, how many keep their glyphs, and grids of one cell that would divide by zero.
TEST(GlyphRainTest, RunsStartAsTheirRainModeSays)
{
    const struct {
        int32_t mode;
        bool scrolls, drops;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {7, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rain mode " << c.mode);
        SceneRandom::Seed(1);
        const auto rain = QuietRain(16, 320, 320, 10, c.mode, 1, 100);
        int scrolls = 0, drops = 0, starts = 0, kept = 0;
        for (int step = 0; step < 200; ++step) {
            std::vector<GlyphColumn> before;
            for (int32_t k = 0; k < rain->Columns(); ++k) before.push_back(rain->Column(k));
            rain->StartRuns();
            for (int32_t k = 0; k < rain->Columns(); ++k) {
                const GlyphColumn& now = rain->Column(k);
                if (before[k].run > 0 || (now.run == before[k].run && now.delay == before[k].delay && now.row == before[k].row))
                    continue;
                ++starts;
                kept += now.run > 0;
                if (now.row < 0) ++scrolls;
                else {
                    ++drops;
                    EXPECT_LT(now.row, rain->Rows() / 2) << "a drop starts in the upper half";
                }
                if (now.run > 0) EXPECT_GE(now.run, 3) << "a kept run is at least 3 long";
            }
            rain->AdvanceColumns(false);
        }
        EXPECT_EQ(scrolls > 0, c.scrolls);
        EXPECT_EQ(drops > 0, c.drops);
        EXPECT_NEAR(double(kept) / starts, 0.25, 0.08) << "three in four runs erase";
    }
    // One cell: the halves in the flicker and start-row draws divide as 1.
    for (const int32_t mode : {0, 1, 2}) {
        SceneRandom::Seed(1);
        const auto tiny = QuietRain(16, 0, 0, 2, mode, 1, 100);
        for (int step = 0; step < 50; ++step) {
            tiny->StartRuns();
            EXPECT_LE(tiny->Column(0).row, 1) << "drops start at row 0 and stop past the only row";
            tiny->AdvanceColumns(false);
        }
    }
}

}  // namespace
