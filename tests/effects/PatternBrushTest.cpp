// The pattern brushes on a real device: their second stored name, the tile transform
// they hand the effect, the frames stepping on their clock, and the tiles on screen.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/PatternBrush.h"
#include "support/ByteBuilder.h"

#include <cmath>

namespace {

using PatternBrushTest = EffectSceneFixture;

const FileLinkKey kStillPattern{L"C:\\patterns\\tiles.png", 1767225600};
const FileLinkKey kAnimatedPattern{L"common_res.dll", 2001};
const FileLinkKey kTallPattern{L"C:\\patterns\\posts.png", 1767225600};

// A 256 x 128 tile: red on its left half, green on its top half (yellow top left).
D3DCOLOR TileTexel(UINT x, UINT y) { return 0xFF000000u | (x < 128 ? 0xFF0000u : 0u) | (y < 64 ? 0x00FF00u : 0u); }

// The recipe's picture of `width` x `height` with the still tile, a 64 x 256 tile and a
// two-frame animated pattern (red 0.5 s, blue 0.25 s) embedded.
EffectSlideRecipe WithPatterns(UINT width = 1024, UINT height = 768)
{
    EffectSlideRecipe recipe{width, height};
    recipe.images.push_back({kStillPattern, {{256, 128, TileTexel}}});
    recipe.images.push_back({kTallPattern, {{64, 256, TileTexel}}});
    recipe.images.push_back({kAnimatedPattern,
                             {{256, 128, [](UINT, UINT) { return D3DCOLOR(0xFFFF0000); }, 0.5f},
                              {256, 128, [](UINT, UINT) { return D3DCOLOR(0xFF0000FF); }, 0.25f}}});
    return recipe;
}

std::unique_ptr<DS_PatternBrush> PatternBrush(const FileLinkKey& pattern, const std::function<void(DS_PatternBrush&)>& set = {})
{
    auto brush = MakeEffect<DS_PatternBrush>(set);
    brush->pattern = DS_ImageFileLink(DS_FileLink3(pattern));
    return brush;
}

std::vector<uint8_t> Written(const DS_FX_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& archive) { object.Write(archive); });
}

TEST_F(PatternBrushTest, TheSecondNameReadsBackAndPlaysAsTheFirst)
{
    DS_PatternBrushC named;
    named.pattern = ImageLink(kStillPattern);
    named.angle.value = 30;
    named.patternScale.SetValue(150, nullptr);
    named.mode.value = 1;
    const std::vector<uint8_t> bytes = Written(named);
    ByteBuilder header;
    header.Str(L"DS_PatternBrushC").I32(1).Str(L"DS_PatternBrush").I32(1);
    ASSERT_GT(bytes.size(), header.bytes.size());
    EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), bytes.begin())) << "the inner header follows";

    StoredReader reader(bytes);
    const auto read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_NE(dynamic_cast<DS_PatternBrushC*>(read.get()), nullptr);
    EXPECT_EQ(Written(static_cast<DS_FX_Constructor&>(*read)), bytes);
    const auto copy = static_cast<DS_FX_Constructor&>(*read).Clone();
    EXPECT_EQ(typeid(*copy), typeid(DS_PatternBrush)) << "played as the first name";
    EXPECT_EQ(static_cast<DS_PatternBrush&>(*copy).patternScale.Result(), 1.5f);
}

TEST_F(PatternBrushTest, TheTileTransformFollowsPictureScaleMirrorAndAngle)
{
    // The 256 x 128 tile unless a row names the 64 x 256 one; "scale" is the tile's shape.
    const struct {
        unsigned int scale, angle;
        int xMirror, yMirror;
        std::vector<float> transform;
        bool tall = false;
    } cases[] = {
        {100, 0, 0, 0, {4, 0, 0, 6}},  {100, 0, 1, 0, {-4, 0, 0, 6}}, {100, 0, 0, 1, {4, 0, 0, -6}},
        {200, 0, 0, 0, {2, 0, 0, 3}},  {100, 90, 0, 0, {0, 4, -6, 0}},
        {100, static_cast<unsigned int>(-270), 0, 0, {0, 4, -6, 0}},  // stored unsigned, meant signed
        {200, 0, 0, 0, {8, 0, 0, 1.5f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.angle << " " << c.xMirror << c.yMirror << c.tall);
        Play(WithPatterns(), List(PatternBrush(c.tall ? kTallPattern : kStillPattern, [&](auto& b) {
                 b.patternScale.SetValue(c.scale, nullptr);
                 b.angle.value = c.angle;
                 b.xMirror.value = c.xMirror;
                 b.yMirror.value = c.yMirror;
                 b.xOffset.SetValue(10, nullptr);
                 b.yOffset.SetValue(20, nullptr);
             })));
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "coord_transf", 4), c.transform, 1e-5f));
        EXPECT_TRUE(AllNear(Floats(effect, "scale", 2), {c.tall ? 0.25f : 2.0f, 1}, 0));
        EXPECT_TRUE(AllNear(Floats(effect, "offset", 2), {-0.1f, 0.2f}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "mix_color", 4), {1, 1, 1, 1}, 0));
    }
}

// Frames of 0.5 s and 0.25 s at the default speed: the first shows until the clock has
// run more than 0.5 past the last switch, the second 0.25, then the first again.
TEST_F(PatternBrushTest, FramesStepOnTheBrushClock)
{
    const struct {
        double seconds;
        uint32_t frame;
    } cases[] = {{0.45, 0}, {0.55, 1}, {0.7, 1}, {0.8, 0}};  // frame times away from the switches
    for (const auto& c : cases) {
        Play(WithPatterns(256, 256), List(PatternBrush(kAnimatedPattern)), c.seconds);
        const auto& brush = static_cast<const DS_PatternBrush&>(Brush(0).Effect());
        ASSERT_EQ(brush.frames.frames.size(), 2u) << "the module package, from the document";
        EXPECT_EQ(brush.frames.current, c.frame)
            << c.seconds << ": durations " << brush.frames.durations[0] << ", " << brush.frames.durations[1]
            << ", last switch " << brush.frames.lastSwitch << ", clock " << brush.Clock();
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, c.frame == 0 ? kRed : kBlue)) << c.seconds;
    }
}

// Runs of pixels along a line where `lit` holds.
int Runs(const PixelProbe& probe, bool alongX, int fixed, const std::function<bool(const Rgba&)>& lit)
{
    int runs = 0;
    bool previous = false;
    for (int i = 0; i < 256; ++i) {
        const bool now = lit(alongX ? probe.At(i, fixed) : probe.At(fixed, i));
        runs += now && !previous;
        previous = now;
    }
    return runs;
}

// A 1024 x 768 picture with the 256 x 128 tile at scale 1: 4 tiles across, 6 down; the
// x mirror flips each tile.
TEST_F(PatternBrushTest, TilesCoverThePictureAndTheMirrorFlipsThem)
{
    for (int mirror : {0, 1}) {
        Play(WithPatterns(), List(PatternBrush(kStillPattern, [&](auto& b) { b.xMirror.value = mirror; })));
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_EQ(Runs(probe, true, 10, [](const Rgba& c) { return c.r > 128; }), 4) << "mirror " << mirror;
        EXPECT_EQ(Runs(probe, false, 16, [](const Rgba& c) { return c.g > 128; }), 6) << "mirror " << mirror;
        // A tile's first quarter shows its left half, or mirrored its right.
        EXPECT_TRUE(probe.Near(16, 10, mirror ? kGreen : Rgba{255, 255, 0})) << ToString(probe.At(16, 10));
    }
}

// A brush that cannot draw sets "mix_color" only; in mode 1 it asks for no composition,
// so the rectangle of the object below stays.
TEST_F(PatternBrushTest, ABrushWithoutADrawablePatternLeavesTheSlide)
{
    const std::function<std::unique_ptr<DS_PatternBrush>()> makers[] = {
        [] { return PatternBrush(FileLinkKey{L"C:\\patterns\\missing.png", 1}); },
        [] { return PatternBrush(kStillPattern, [](auto& b) { b.patternScale.SetValue(0, nullptr); }); },
    };
    for (const auto& make : makers) {
        auto brush = make();
        brush->mode.value = 1;
        brush->TimeLine().coupling.value = 0;
        Play(WithPatterns(256, 256), List(std::move(brush), std::make_unique<TestObjectDoc>(*TestObjectRecipe(
                                                                  1, 0xFF0000FF, 192, 0, 256, 256))));
        ASSERT_NE(EffectOf(0), nullptr);
        EXPECT_FALSE(Brush(0).NeedsBackground());
        EXPECT_TRUE(ProbeBackBuffer().Near(224, 128, kBlue)) << "the object below";
        EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, kGreen)) << "the picture";
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "mix_color", 4), {1, 1, 1, 1}, 0));
    }
}

// The brush covers by mix_color.a x Pattern.a: coupling 1 makes mix_color.a the
// visibility. A half-transparent red pattern over the green band, in both modes.
TEST_F(PatternBrushTest, TheBrushCoversByItsAlphaAndItsPatterns)
{
    const FileLinkKey halfRed{L"C:\\patterns\\half-red.png", 3};
    EffectSlideRecipe recipe;
    recipe.images.push_back({halfRed, {{64, 32, [](UINT, UINT) { return D3DCOLOR(0x80FF0000); }}}});
    const struct {
        bool visible;
        int mode;
        Rgba expected;
    } cases[] = {{true, 0, {128, 127, 0}}, {true, 1, {128, 127, 0}}, {false, 0, kGreen}, {false, 1, kGreen}};
    for (const auto& c : cases) {
        Play(recipe, List(PatternBrush(halfRed, [&](auto& b) {
                 b.mode.value = c.mode;
                 if (!c.visible) b.TimeLine().mode.value = 2;  // a schedule without windows
             })));
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "mix_color", 4), {1, 1, 1, c.visible ? 1.0f : 0.0f}, 0));
        EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, c.expected, 3))
            << c.visible << " mode " << c.mode << ": " << ToString(ProbeBackBuffer().At(96, 128));
    }
}

}  // namespace
