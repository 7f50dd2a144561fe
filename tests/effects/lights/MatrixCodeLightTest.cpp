// The falling-glyph light on a real device: each frame's glyphs read back where a copy
// of its engine, stepped from the same point of the random sequence, puts them (colour
// by state, band by glyph, alpha from the luminance map), the background of each mode,
// the glyph count of each strip, restarts, a device reset, and its stored forms.
#include "../EffectSceneFixture.h"

#include "effects/lights/MatrixCodeLight.h"
#include "params/SceneRandom.h"
#include "render/FixedFunction.h"
#include "resources/DeviceHelpers.h"
#include "support/ByteBuilder.h"

#include <cmath>

namespace {

const FileLinkKey kStripLink{L"common_res.dll", 40};

D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
D3DCOLOR RedTexel(UINT, UINT) { return 0xFFFF0000; }
D3DCOLOR LeftHalfBlack(UINT x, UINT) { return x < 512 ? 0xFF000000 : 0xFFFFFFFF; }

// Twelve bands of 320 / 12 rows, each its own colour: glyph k shows colour k - 1.
constexpr D3DCOLOR kBandColours[12] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,
                                       0xFFFFFFFF, 0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF008080};
D3DCOLOR BandStripTexel(UINT, UINT y) { return kBandColours[std::min<UINT>(y * 12 / 320, 11)]; }

Rgba RgbaOf(D3DCOLOR c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

using GlyphSettings = std::function<void(DS_MatrixCodeLight&)>;

// Speed 100 and flicker on fill the grid quickly; colours as the case sets them.
EffectSlideRecipe GlyphSlide(UINT width, UINT height, TexelFunction picture, GlyphSettings set,
                             std::vector<EmbeddedImage::Frame> strip = {{32, 320, WhiteTexel}})
{
    EffectSlideRecipe recipe{width, height, std::move(picture)};
    recipe.embeddedEffects = {};
    if (!strip.empty()) recipe.images.push_back({kStripLink, std::move(strip)});
    recipe.makeLight = [set](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_MatrixCodeLight>();
        light->imageLink = picture;
        light->speed.value = 100;
        light->flicker.value = 1;
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
    return recipe;
}

class MatrixCodeLightTest : public EffectSceneFixture {
protected:
    DS_MatrixCodeLight& Glyphs() { return dynamic_cast<DS_MatrixCodeLight&>(Light()); }

    // The cells the light's next step will emit: a copy of its engine stepped from the
    // generator's current state, which is then put back.
    std::vector<GlyphRainCell> NextStep(uint32_t& stateAfter)
    {
        const DS_MatrixCodeLight& light = Glyphs();
        GlyphRain copy = *light.Engine();
        const uint32_t state = SceneRandom::State();
        GlyphRainCursor cursor;
        copy.AdvanceColumns(uint32_t(light.Cursor().visible) >= light.Batch().QuadCount());
        copy.StartRuns();
        std::vector<GlyphRainCell> cells;
        GlyphRainCell cell;
        while (copy.NextVisibleCell(cursor, cell)) cells.push_back(cell);
        stateAfter = SceneRandom::State();
        SceneRandom::Seed(state);
        return cells;
    }

    // The light's picture pass alone (one engine step) over `clear`.
    PixelProbe DrawPicture(D3DCOLOR clear = 0xFF000000)
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        EXPECT_EQ(device_->BeginScene(), S_OK);
        Light().RenderPicture(false);
        device_->EndScene();
        return ProbeBackBuffer();
    }

    // Steps once, and checks every on-screen cell of a 256 x 256 picture at cell 16:
    // an emitted cell shows `shown(cell)`, any other the background.
    void ExpectCells(const std::function<Rgba(const GlyphRainCell&)>& shown, Rgba background,
                     D3DCOLOR clear = 0xFF000000, int tolerance = 2)
    {
        uint32_t stateAfter = 0;
        const std::vector<GlyphRainCell> cells = NextStep(stateAfter);
        const PixelProbe probe = DrawPicture(clear);
        EXPECT_EQ(SceneRandom::State(), stateAfter) << "the step draws as the engine's copy";
        std::vector<const GlyphRainCell*> grid(16 * 16, nullptr);
        for (const GlyphRainCell& cell : cells)
            if (cell.column < 16 && cell.row < 16) grid[cell.row * 16 + cell.column] = &cell;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const GlyphRainCell* cell = grid[row * 16 + column];
                ASSERT_TRUE(probe.Near(8 + 16 * column, 8 + 16 * row, cell ? shown(*cell) : background, tolerance))
                    << "cell " << column << "," << row << (cell ? " state " + std::to_string(cell->state) : " empty");
            }
    }
};

// Glyph colour 0x000000FF (COLORREF red) and bright colour 0x00FF0000 (blue), over a
// black picture.
TEST_F(MatrixCodeLightTest, EachStateShowsItsColourAndAlpha)
{
    Play(GlyphSlide(256, 256, BlackTexel, [](DS_MatrixCodeLight& l) {
             l.glyphColour.value = 0x000000FFul;
             l.brightColour.value = 0x00FF0000ul;
         }),
         {}, 1.5);
    int states[3] = {};
    ExpectCells(
        [&](const GlyphRainCell& cell) {
            ++states[cell.state];
            return cell.state == 2 ? Rgba{0, 0, 255} : cell.state == 1 ? Rgba{255, 0, 0} : Rgba{127, 0, 0};
        },
        Rgba{0, 0, 0});
    EXPECT_GT(states[0], 0) << "fading glyphs";
    EXPECT_GT(states[1], 0) << "normal glyphs";
    EXPECT_GT(states[2], 0) << "bright glyphs";
}

// Background mode 1 over a 1024 x 768 picture black in its left half (cell 16: 65
// columns; the map's column of grid column c is 256 c / 65, so column 32 already reads
// the black half): glyphs there vanish unless bright, glyphs over the white half show
// whole, fading ones too. Columns near the middle, where the copy blends, are skipped.
TEST_F(MatrixCodeLightTest, LuminanceModeTakesEachGlyphsAlphaFromThePicture)
{
    Play(GlyphSlide(1024, 768, LeftHalfBlack, [](DS_MatrixCodeLight& l) {
             l.backgroundMode.value = 1;
             l.glyphColour.value = 0x00FFFFFFul;
             l.brightColour.value = 0x0000FF00ul;
         }),
         {}, 1.5);
    const std::vector<float>& map = Glyphs().LuminanceMap();
    ASSERT_EQ(map.size(), 65536u);
    EXPECT_NEAR(map[100 * 256 + 40], 0.0f, 0.01f);
    EXPECT_NEAR(map[100 * 256 + 200], 1.0f, 0.01f);

    uint32_t stateAfter = 0;
    const std::vector<GlyphRainCell> cells = NextStep(stateAfter);
    const PixelProbe probe = DrawPicture(0xFF808080);  // the clear must replace the grey
    std::vector<const GlyphRainCell*> grid(65 * 49, nullptr);
    for (const GlyphRainCell& cell : cells) grid[cell.row * 65 + cell.column] = &cell;
    int bright = 0, dark = 0, light = 0;
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 64; ++column) {
            if (column > 28 && column < 36) continue;
            const GlyphRainCell* cell = grid[row * 65 + column];
            const bool white = column >= 36;
            Rgba expected{0, 0, 0};
            if (cell && cell->state == 2) expected = Rgba{0, 255, 0}, ++bright;
            else if (cell && white) expected = Rgba{255, 255, 255}, ++light;
            else if (cell) ++dark;
            ASSERT_TRUE(probe.Near(4 * column + 2, (16 * row + 8) / 3, expected, 3))
                << "cell " << column << "," << row << (cell ? " state " + std::to_string(cell->state) : " empty");
        }
    EXPECT_GT(bright, 0);
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
}

// The strip of twelve coloured bands: every glyph shows its own band, in full (white
// glyph and bright colours) or at half alpha while fading.
TEST_F(MatrixCodeLightTest, GlyphKShowsBandK)
{
    Play(GlyphSlide(256, 256, BlackTexel,
                    [](DS_MatrixCodeLight& l) {
                        l.glyphColour.value = 0x00FFFFFFul;
                        l.brightColour.value = 0x00FFFFFFul;
                    },
                    {{32, 320, BandStripTexel}}),
         {}, 1.0);
    ASSERT_EQ(Glyphs().Settings().glyphCount, 12);
    ExpectCells(
        [](const GlyphRainCell& cell) {
            const Rgba band = RgbaOf(kBandColours[std::lround(cell.vTop * 12)]);
            if (cell.state != 0) return band;
            return Rgba{uint8_t(band.r * 127 / 255), uint8_t(band.g * 127 / 255), uint8_t(band.b * 127 / 255)};
        },
        Rgba{0, 0, 0}, 0xFF000000, 3);
}

// n = strip height / width + 2, a missing strip counting as width 1 (n = 2), at most
// 255; without a strip nothing is drawn while the rain goes on.
TEST_F(MatrixCodeLightTest, TheStripGivesTheGlyphCount)
{
    const struct {
        const char* what;
        std::vector<EmbeddedImage::Frame> strip;
        int32_t glyphs;
    } cases[] = {
        {"32 x 320", {{32, 320, WhiteTexel}}, 12},
        {"wider than high", {{64, 32, WhiteTexel}}, 2},
        {"1 x 1024", {{1, 1024, WhiteTexel}}, 255},
        {"no strip", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play(GlyphSlide(256, 256, BlackTexel, [](DS_MatrixCodeLight& l) { l.glyphColour.value = 0x00FFFFFFul; },
                        c.strip),
             {}, 0.5);
        EXPECT_EQ(Glyphs().Settings().glyphCount, c.glyphs);
        EXPECT_EQ(Glyphs().Engine()->GlyphCount(), c.glyphs);
        EXPECT_EQ(Glyphs().GlyphTexture() != nullptr, !c.strip.empty());
        EXPECT_GT(Glyphs().Cursor().visible, 0) << "the rain steps";
        if (!c.strip.empty()) continue;
        const PixelProbe probe = DrawPicture();
        for (int y = 0; y < 256; y += 4)
            for (int x = 0; x < 256; x += 4) ASSERT_TRUE(probe.Near(x, y, Rgba{0, 0, 0}, 0)) << x << "," << y;
    }
}

// Transparency 100 (opacity 0) leaves the picture alone; any other mode than 0 and 1
// draws neither the picture nor a clear, so empty cells keep what the target held.
TEST_F(MatrixCodeLightTest, BackgroundsOfTheModesAndFullTransparency)
{
    Play(GlyphSlide(256, 256, RedTexel, [](DS_MatrixCodeLight& l) {
             l.glyphColour.value = 0x00FFFFFFul;
             l.brightColour.value = 0x00FFFFFFul;
             l.transparency.SetValue(100, nullptr);
         }),
         {}, 1.0);
    EXPECT_NEAR(Glyphs().Opacity(), 0.0f, 1e-6f) << "1 - 0.01 x 100 in float: alpha byte 0";
    ExpectCells([](const GlyphRainCell&) { return Rgba{255, 0, 0}; }, Rgba{255, 0, 0});

    for (const int mode : {2, -1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Play(GlyphSlide(256, 256, RedTexel, [mode](DS_MatrixCodeLight& l) {
                 l.backgroundMode.value = mode;
                 l.glyphColour.value = 0x00FFFFFFul;
                 l.brightColour.value = 0x00FFFFFFul;
             }),
             {}, 1.0);
        // Left by a draw before: the stage takes the texture's alpha alone, unblended.
        ApplyFixedFunctionLook(device_.Get(), kOpaqueTextureLook);
        ExpectCells(
            [](const GlyphRainCell& cell) { return cell.state == 0 ? Rgba{127, 127, 255} : Rgba{255, 255, 255}; },
            Rgba{0, 0, 255}, 0xFF0000FF);
    }
}

// A placement change or a picture reload starts the rain again from an empty grid.
TEST_F(MatrixCodeLightTest, PlacementAndReloadRestartTheRain)
{
    const std::pair<const char*, std::function<void(DS_MatrixCodeLight&)>> cases[] = {
        {"placement", [](DS_MatrixCodeLight& l) { l.SetPlacementMode(kPlacementFit); }},
        {"reload", [](DS_MatrixCodeLight& l) { l.ReloadImage(); }},
    };
    for (const auto& [what, restart] : cases) {
        SCOPED_TRACE(what);
        Play(GlyphSlide(256, 256, BlackTexel, {}), {}, 1.0);
        const auto glyphCells = [&] {
            int n = 0;
            const GlyphRain& rain = *Glyphs().Engine();
            for (int32_t r = 0; r < rain.Rows(); ++r)
                for (int32_t c = 0; c < rain.Columns(); ++c) n += GlyphRain::GlyphOf(rain.Cell(c, r)) != 0;
            return n;
        };
        ASSERT_GT(glyphCells(), 0);
        restart(Glyphs());
        EXPECT_EQ(glyphCells(), 0);
        EXPECT_EQ(Glyphs().Batch().QuadCount(), Glyphs().Engine()->CellCount());
        EXPECT_EQ(Glyphs().Cursor().visible, 0);
    }
}

// Cell 1 on 128 x 126 pixels: 129 x 127 = 16,383 quads, one full chunk and an empty
// one that is neither locked nor drawn. Cell 0 is used as 1; a hostile cell size and
// highlight count play in bounded time.
TEST_F(MatrixCodeLightTest, GridsAtTheirLimitsPlay)
{
    const struct {
        const char* what;
        UINT width, height;
        unsigned cellSize, highlights;
        uint32_t quads;
        size_t chunks;
    } cases[] = {
        {"a full chunk", 128, 126, 1, 50, 16383, 2},
        {"cell 0", 128, 126, 0, 50, 16383, 2},
        {"a hostile cell size", 256, 256, 0xFFFFFFFFu, 50, 1, 1},
        {"a hostile highlight count", 64, 64, 16, 0x7FFFFFFFu, 25, 1},
        {"a negative highlight count", 64, 64, 16, 0x80000000u, 25, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play(GlyphSlide(c.width, c.height, BlackTexel, [&c](DS_MatrixCodeLight& l) {
                 l.cellSize.value = c.cellSize;
                 l.highlightCount.value = c.highlights;
             }),
             {}, 0.25);
        EXPECT_EQ(Glyphs().Batch().QuadCount(), c.quads);
        EXPECT_EQ(Glyphs().Batch().ChunkCount(), c.chunks);
        EXPECT_EQ(Glyphs().Batch().ChunkQuads(c.chunks - 1), c.quads % QuadBatch::kQuadsPerChunk);
        EXPECT_EQ(Glyphs().cellSize.value, c.cellSize) << "the stored value is kept";
    }
}

TEST_F(MatrixCodeLightTest, PlaysOnAcrossADeviceReset)
{
    Play(GlyphSlide(256, 256, BlackTexel, [](DS_MatrixCodeLight& l) {
             l.glyphColour.value = 0x00FFFFFFul;
             l.brightColour.value = 0x00FFFFFFul;
         }),
         {}, 0.5);
    IDirect3DVertexBuffer9* const vertices = Glyphs().Batch().Chunk(0).vertexBuffer.Get();
    IDirect3DTexture9* const strip = Glyphs().GlyphTexture();
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    EXPECT_EQ(Glyphs().Batch().Chunk(0).vertexBuffer.Get(), vertices) << "managed: kept";
    EXPECT_EQ(Glyphs().GlyphTexture(), strip);
    Frame(0.55);  // the show lays its view out again
    ExpectCells([](const GlyphRainCell& cell) { return cell.state == 0 ? Rgba{127, 127, 127} : Rgba{255, 255, 255}; },
                Rgba{0, 0, 0});
    Frame(0.6);
}

// The luminance of a locked level read by its real format and pitch; anything else
// gives 1.0. The copy Wine's D3DX makes of an R8G8B8 request is one of the formats read.
TEST_F(MatrixCodeLightTest, LuminanceIsReadByTheLevelsFormatAndPitch)
{
    const struct {
        const char* what;
        D3DFORMAT format;
        uint32_t texelBytes, pitch;
        float expected;  // at texel (5, 7): blue 10, green 100, red 200
    } cases[] = {
        {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, 1024, (0.299f * 200 + 0.587f * 100 + 0.114f * 10) / 255},
        {"A8R8G8B8, wider pitch", D3DFMT_A8R8G8B8, 4, 1100, (0.299f * 200 + 0.587f * 100 + 0.114f * 10) / 255},
        {"R8G8B8", D3DFMT_R8G8B8, 3, 768, (0.299f * 200 + 0.587f * 100 + 0.114f * 10) / 255},
        {"another format", D3DFMT_A4R4G4B4, 2, 512, 1.0f},
        {"a pitch too short", D3DFMT_X8R8G8B8, 4, 1000, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bits(size_t{c.pitch} * 256, 0);
        uint8_t* texel = bits.data() + 7 * c.pitch + 5 * c.texelBytes;
        texel[0] = 10, texel[1] = 100, texel[2] = 200;
        const std::vector<float> map = LuminanceFromTexels(bits.data(), int32_t(c.pitch), c.format, 256, 256);
        ASSERT_EQ(map.size(), 65536u);
        EXPECT_FLOAT_EQ(map[7 * 256 + 5], c.expected);
        EXPECT_FLOAT_EQ(map[7 * 256 + 6], c.expected == 1.0f ? 1.0f : 0.0f);
    }
    EXPECT_EQ(LuminanceFromTexels(nullptr, 1024, D3DFMT_X8R8G8B8, 256, 256), std::vector<float>(65536, 1.0f));

    const ComHolder<IDirect3DTexture9> white = SolidTexture(0xFFFFFFFF);
    const ComHolder<IDirect3DTexture9> copy = CreateTextureCopy(device_.Get(), 256, 256, D3DFMT_R8G8B8, white.Get());
    D3DSURFACE_DESC desc{};
    ASSERT_TRUE(copy && SUCCEEDED(copy->GetLevelDesc(0, &desc)));
    EXPECT_TRUE(desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_R8G8B8)
        << "format " << desc.Format;
}

TEST_F(MatrixCodeLightTest, StoredFormsByVersion)
{
    DS_MatrixCodeLight source;
    source.cellSize.value = 12;
    source.speed.value = 70;
    source.highlightCount.value = 9;
    source.flicker.value = 1;
    source.backgroundMode.value = 1;
    source.rainMode.value = 0;
    source.glyphColour.value = 0x00336699ul;
    source.brightColour.value = 0x00CCDDEEul;
    source.transparency.SetValue(25, nullptr);
    source.glyphImage.SetKey(FileLinkKey{L"C:\\glyphs\\runes.png", 77});
    source.imageLink.SetKey(FileLinkKey{L"c.png", 4});
    const std::vector<uint8_t> written = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });
    StoredReader reader(written);
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(reader.archive);
    auto* light = dynamic_cast<DS_MatrixCodeLight*>(read.get());
    ASSERT_NE(light, nullptr) << "registered as DS_MatrixCodeLight";
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { light->Write(a); }), written);
    EXPECT_FLOAT_EQ(light->Opacity(), 0.75f) << "read through the setter";
    EXPECT_EQ(light->glyphImage.Key(), (FileLinkKey{L"C:\\glyphs\\runes.png", 77}));
    EXPECT_EQ(light->imageLink.Key(), (FileLinkKey{L"c.png", 4}));

    const auto stored = [](int32_t version, bool link) {
        ByteBuilder b;
        b.Str(L"DS_MatrixCodeLight").I32(version).U32(8).U32(30).U32(5).I32(1).I32(2).I32(1).I32(0xFF).I32(0xFF00).U32(40);
        if (link) b.Str(L"C:\\glyphs\\runes.png").I64(77);
        b.Str(L"DS_2D_Light").I32(2).Str(L"c.png").I64(4);
        return b.bytes;
    };
    const struct {
        int32_t version;
        bool link;
        FileLinkKey glyphs;
    } versions[] = {
        {1, false, kStripLink},  // no link stored: the default
        {2, true, {L"C:\\glyphs\\runes.png", 77}},
        {-1, true, {L"C:\\glyphs\\runes.png", 77}},  // compared unsigned: the newest
    };
    for (const auto& v : versions) {
        SCOPED_TRACE(testing::Message() << "version " << v.version);
        StoredReader r(stored(v.version, v.link));
        std::unique_ptr<DS_2D_Light> old = ReadLightByName(r.archive);
        auto* glyphs = dynamic_cast<DS_MatrixCodeLight*>(old.get());
        ASSERT_NE(glyphs, nullptr);
        EXPECT_EQ(glyphs->cellSize.value, 8u);
        EXPECT_EQ(glyphs->rainMode.value, 1);
        EXPECT_EQ(glyphs->brightColour.value, 0xFF00ul);
        EXPECT_FLOAT_EQ(glyphs->Opacity(), 0.6f);
        EXPECT_EQ(glyphs->glyphImage.Key(), v.glyphs);
        EXPECT_EQ(glyphs->imageLink.Key(), (FileLinkKey{L"c.png", 4})) << "the base part follows";
    }
}

}  // namespace
