// The animated lettering: its stored form byte for byte, and on a real device over a
// mid-grey 256 x 256 picture: glyphs at their corners and scaled about the position,
// frames stepping independently on one clock (and going on across a restart), sources
// and glyph sets of different counts, a glyph through a shared effect another object
// used first, and the celebration's objects across a device reset.
#include "ParticleSceneFixture.h"

#include "objects/generators/AirBrushes.h"
#include "objects/generators/AnimatedFont.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const Rgba kGrey{128, 128, 128}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
// Glyph packages as module resources the document carries; a third the document lacks.
const FileLinkKey kGlyphA{L"common_res.dll", 2301}, kGlyphB{L"common_res.dll", 2302};
const FileLinkKey kMissingGlyph{L"common_res.dll", 2399};
const FileLinkKey kWhiteImage = ParticlePictureLink(21);

// 0x80 is 128 in each channel, the same value as kGrey, so a pixel that no glyph covers must match
// kGrey within the probe's tolerance.
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }

// 64 x 64 frames of solid colours, each shown `seconds`.
EmbeddedImage GlyphFrames(const FileLinkKey& link, std::initializer_list<D3DCOLOR> colours, float seconds)
{
    EmbeddedImage image{link, {}};
    // The frames keep the order of the list, which is the order they are shown in. The colour is
    // captured by value because the picture function is called after this loop has ended; a
    // captured reference would dangle by then.
    for (D3DCOLOR colour : colours)
        image.frames.push_back({kParticlePictureSide, kParticlePictureSide, [colour](UINT, UINT) { return colour; }, seconds});
    return image;
}

using SetFont = std::function<void(DS_AnimatedFont&)>;

class AnimatedFontTest : public ParticleSceneFixture {
protected:
    // Glyph A: red then green, 0.2 s each; glyph B: blue then yellow, 0.5 s each.
    static EffectSlideRecipe Recipe()
    {
        // The two glyphs have different frame times and four distinct colours, so a single probe
        // tells which glyph it hit and which frame that glyph is on. The white image belongs to no
        // glyph; it serves the glint and the brush.
        EffectSlideRecipe recipe =
            PlainRecipe(GreyTexel, {GlyphFrames(kGlyphA, {0xFFFF0000, 0xFF00FF00}, 0.2f),
                                    GlyphFrames(kGlyphB, {0xFF0000FF, 0xFFFFFF00}, 0.5f),
                                    {kWhiteImage, {{kParticlePictureSide, kParticlePictureSide,
                                                    [](UINT, UINT) { return D3DCOLOR(0xFFFFFFFF); }}}}});
        // The effect is embedded for the tests that set an effectLink. Font() leaves that link
        // alone, so the other tests draw the glyphs without it.
        recipe.embeddedEffects = {kParticleMaskLink};
        return recipe;
    }
    // Glyph A at (32, 32), glyph B at (160, 32), scaled about (128, 128) at scale 100.
    static std::unique_ptr<DS_AnimatedFont> Font(const SetFont& set = {})
    {
        auto font = std::make_unique<DS_AnimatedFont>();
        font->position.value = D3DXVECTOR3(128, 128, 0);
        // The stored number is a percentage: 100 gives a factor of 1.0, just as the stored-form
        // test sees 80 become 0.8 and 150 become 1.5. At speed 100 the lettering's clock therefore
        // runs at the plain rate.
        font->scale.SetValue(100, nullptr);
        font->animationSpeed.SetValue(100, nullptr);
        // Image and source are paired by index, so the order here decides which picture lands at
        // which corner.
        for (const FileLinkKey& glyph : {kGlyphA, kGlyphB}) font->glyphImages.emplace_back(DS_FileLink3(glyph));
        font->sources.emplace_back(32.0f, 32.0f, 0.0f);
        font->sources.emplace_back(160.0f, 32.0f, 0.0f);
        // The caller's changes run last, so they can replace or remove what was set up above. The
        // check is needed because calling an empty std::function throws.
        if (set) set(*font);
        return font;
    }
};

TEST(AnimatedFontStoredTest, TheStoredFormIsTheFontPartThenTheWholeStaticPart)
{
    // The fields get values that differ from each other, so two fields written in swapped order
    // change the bytes.
    DS_AnimatedFont font;
    font.text.value = L"Hi";
    font.animationSpeed.SetValue(150, nullptr);
    font.scale.SetValue(80, nullptr);
    font.unused[0].value = 7;
    font.unused[1].value = 8;
    font.unused[2].value = 9;
    font.unusedInt.value = -3;
    // H is inserted before -5, yet the expected bytes list -5 first. The keys sort as signed
    // numbers: the two bytes written for -5 read 65531 when taken as unsigned and would then come
    // after H, which is 72.
    font.characterMap[L'H'] = {L"C:\\glyphs\\H.ani", 11};
    font.characterMap[-5] = {L"C:\\glyphs\\odd.ani", 12};
    font.glyphImages.emplace_back(DS_FileLink3(kGlyphA));
    font.sources.emplace_back(1.0f, 2.0f, 3.0f);
    font.position.value = D3DXVECTOR3(4, 5, 6);
    ByteBuilder expected;
    expected.Str(L"DS_AnimatedFont").I32(1).Str(L"Hi").U32(150).U32(80).U32(7).U32(8).U32(9).I32(-3).I32(2);
    expected.U16(static_cast<uint16_t>(-5)).Str(L"C:\\glyphs\\odd.ani").I64(12);  // key order
    expected.U16(L'H').Str(L"C:\\glyphs\\H.ani").I64(11);
    expected.I32(1).Str(kGlyphA.path).I64(kGlyphA.stamp);
    // The static part is taken from the base's own WriteFields instead of being spelled out. This
    // pins where that part begins, directly after the glyph images, but leaves its inner layout to
    // other checks.
    expected.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { font.DS_StaticGenerator::WriteFields(a); }));
    const auto written = WrittenBytes([&](DS_IOF_Virtual& a) { font.Write(a); });
    ASSERT_EQ(written, expected.bytes);

    // Reading goes by the class name at the front of the bytes, so the class has to be registered
    // under exactly the name that Write puts there. If it is not, the cast gives null and the test
    // stops here.
    StoredReader reader(written);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    auto* read = dynamic_cast<DS_AnimatedFont*>(object.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), written);
    // Reading has to refresh the derived result as well as the stored number: 150 must come back
    // as 1.5 without a further SetValue.
    EXPECT_FLOAT_EQ(read->animationSpeed.Result(), 1.5f);
    EXPECT_FLOAT_EQ(read->scale.Result(), 0.8f);
    EXPECT_EQ(read->characterMap.size(), 2u);
    EXPECT_EQ(read->characterMap.at(-5).stamp, 12);
    ASSERT_EQ(read->sources.size(), 1u);
    EXPECT_EQ(read->sources[0].position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(read->position.value, D3DXVECTOR3(4, 5, 6));
    EXPECT_TRUE(read->QueryClassFlag()) << "the lettering is no air brush";
}

TEST_F(AnimatedFontTest, GlyphsLieAtTheirCornersAndScaleAboutThePosition)
{
    // A picture's near corner lies at position + (source - position) x scale. At scale 50, glyph
    // A's corner 32 becomes 128 - 96 x 0.5 = 80 and its side 32, so its centre is 96. Glyph B's
    // corner is 128 + 32 x 0.5 = 144 and its centre 160. The grey probe at (64, 64) then lies
    // where glyph A was at full size.
    const struct {
        unsigned int scale;
        std::pair<int, int> red, blue, grey;
    } cases[] = {
        {100, {64, 64}, {192, 64}, {128, 64}},  // the images at their size
        {50, {96, 96}, {160, 96}, {64, 64}},    // half size, drawn towards (128, 128)
    };
    for (const auto& c : cases) {
        // The earliest switch comes at 0.2 s, so at 0.1 both glyphs still show their first frame
        // and the colours identify them.
        Play(Recipe(), List(Font([&](DS_AnimatedFont& f) { f.scale.SetValue(c.scale, nullptr); })), 0.1);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(c.red.first, c.red.second, kRed, 4)) << "scale " << c.scale;
        EXPECT_TRUE(probe.Near(c.blue.first, c.blue.second, kBlue, 4)) << "scale " << c.scale;
        EXPECT_TRUE(probe.Near(c.grey.first, c.grey.second, kGrey, 2)) << "scale " << c.scale;
        EXPECT_TRUE(probe.Near(128, 200, kGrey, 2)) << "scale " << c.scale;
    }
}

TEST_F(AnimatedFontTest, GlyphFramesStepIndependentlyOnOneClockAndGoOnAcrossARestart)
{
    Play(Recipe(), List(Font()));
    // The clock is read from the lettering itself, not from the frame time t, because the frame
    // switches follow this accumulated time.
    const auto clock = [&] { return Generator<DS_AnimatedFont>(0).animationSpeed.AccumulatedTime(); };
    // Checkpoints on the lettering's clock, clear of every switch (each comes up to a
    // frame late).
    const struct {
        // Glyph A repeats after 0.4 s and glyph B after 1.0 s. At 0.45, A is 0.05 s into its
        // second round and red again while B is still blue. At 0.7, A is 0.3 s into that round and
        // green, and B has passed its switch at 0.5.
        double clock;
        Rgba a, b;
    } steps[] = {{0.1, kRed, kBlue}, {0.3, kGreen, kBlue}, {0.45, kRed, kBlue}, {0.7, kGreen, kYellow}};
    double t = 0.0;
    for (const auto& s : steps) {
        while (clock() < s.clock) Frame(t += 1.0 / 60);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(64, 64, s.a, 4)) << "clock " << clock();
        EXPECT_TRUE(probe.Near(192, 64, s.b, 4)) << "clock " << clock();
    }
    // The clock is just past 0.7 here, so one more frame keeps glyph B on yellow until 1.0. Had
    // Restart set the clock or the frame back, B would be blue.
    const double before = clock();
    Object(0).Restart();
    Frame(t += 1.0 / 60);
    EXPECT_GE(clock(), before) << "the clock goes on";
    EXPECT_TRUE(ProbeBackBuffer().Near(192, 64, kYellow, 4)) << "no frame goes back";
}

TEST_F(AnimatedFontTest, OnlyGlyphsWithBothASourceAndAFrameAreLaidOutAndDrawn)
{
    const struct {
        const char* what;
        SetFont set;
        // The count is the number of index pairs, the smaller of sources and images. A glyph whose
        // picture cannot be found still takes its place in the batch, so that row expects 2
        // although one glyph shows.
        int32_t laidOut;
        bool red, blue;
    } cases[] = {
        {"a source more than images: it has no image", [](DS_AnimatedFont& f) { f.sources.emplace_back(100.0f, 150.0f, 0.0f); },
         2, true, true},
        {"an image more than sources: it has no place", [](DS_AnimatedFont& f) { f.sources.pop_back(); }, 1, true, false},
        {"a glyph the document lacks: skipped", [](DS_AnimatedFont& f) { f.glyphImages[0].SetKey(kMissingGlyph); }, 2,
         false, true},
        {"no glyph image: nothing reserved", [](DS_AnimatedFont& f) { f.glyphImages.clear(); }, 0, false, false},
    };
    for (const auto& c : cases) {
        Play(Recipe(), List(Font(c.set)), 0.1);
        EXPECT_EQ(Particles(0).BatchCount(0), c.laidOut) << c.what;
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_EQ(probe.Near(64, 64, kRed, 4), c.red) << c.what;
        EXPECT_EQ(probe.Near(192, 64, kBlue, 4), c.blue) << c.what;
        // This is the centre of the surplus source of the first row: its corner (100, 150) plus
        // half of 64. In the other rows the spot is plain background as well.
        EXPECT_TRUE(probe.Near(100 + 32, 150 + 32, kGrey, 2)) << c.what;
        // When glyph A is missing, its place must show the background and not a picture left over
        // from another glyph.
        EXPECT_TRUE(probe.Near(64, 64, kRed, 4) || probe.Near(64, 64, kGrey, 2)) << c.what;
    }
}

TEST_F(AnimatedFontTest, AGlyphThroughASharedEffectShowsItsOwnFrame)
{
    // The glint, drawn first, leaves the shared effect composing with its mask as
    // "Texture1"; each glyph sets its own frame there before it draws.
    auto glint = std::make_unique<DS_Bling>();
    // Both pictures are white, so a glyph that drew with a texture the glint left behind would
    // come out white instead of red or blue.
    glint->textures = {DS_ImageFileLink(DS_FileLink3(kWhiteImage)), DS_ImageFileLink(DS_FileLink3(kWhiteImage))};
    glint->effectLink = ContentEffectLink(kParticleMaskLink);
    glint->pointSize.value = 32;
    glint->minimumSize.SetValue(100, nullptr);
    glint->points.emplace_back(128.0f, 200.0f, 0.0f);
    auto font = Font([](DS_AnimatedFont& f) { f.effectLink = ContentEffectLink(kParticleMaskLink); });
    // Objects later in the list are drawn earlier, so the glint is listed after the lettering in
    // order to use the effect before it.
    Play(Recipe(), List(std::move(font), std::move(glint)), 0.1);
    // Without a glint that really went through the effect, the glyph probes below would prove
    // nothing about sharing it.
    ASSERT_TRUE(Generator<DS_Bling>(1).MaskDrawn());
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 200, {255, 255, 255}, 4)) << "the glint";
    EXPECT_TRUE(probe.Near(64, 64, kRed, 4)) << "glyph A, not the glint's mask";
    EXPECT_TRUE(probe.Near(192, 64, kBlue, 4));
    EXPECT_TRUE(probe.Near(128, 64, kGrey, 2));
}

TEST_F(AnimatedFontTest, GlintsBrushAndLetteringPlayOnAcrossADeviceReset)
{
    auto glint = std::make_unique<DS_Bling>();
    glint->textures = {DS_ImageFileLink(DS_FileLink3(kWhiteImage)), DS_ImageFileLink(DS_FileLink3(kWhiteImage))};
    glint->effectLink = ContentEffectLink(kParticleMaskLink);
    glint->blendMode.value = 1;  // screen: asks for the scene
    glint->pointSize.value = 32;
    glint->minimumSize.SetValue(100, nullptr);
    glint->points.emplace_back(64.0f, 200.0f, 0.0f);
    auto brush = std::make_unique<DS_CustomAirBrush>();
    brush->brushImage = ImageLink(kWhiteImage);
    brush->pointSize.value = 32;
    brush->points.emplace_back(192.0f, 200.0f, 0.0f);
    ObjectList celebration;
    // The order fixes the indices used later: the lettering is 0, the glint 1 and the brush 2.
    celebration.push_back(Font());
    celebration.push_back(std::move(glint));
    celebration.push_back(std::move(brush));
    Play(Recipe(), std::move(celebration), 0.1);
    // The same probes run before and after the reset, so what shows must match in both. The spot
    // at (128, 140) lies clear of the three objects and must stay grey.
    const auto expectAll = [&](const char* when) {
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(64, 200, {255, 255, 255}, 4)) << when << ": the glint";
        EXPECT_TRUE(probe.Near(192, 200, {255, 255, 255}, 4)) << when << ": the brush";
        EXPECT_TRUE(probe.Near(64, 64, kRed, 4)) << when << ": glyph A";
        EXPECT_TRUE(probe.Near(128, 140, kGrey, 2)) << when;
    };
    expectAll("before");
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    // 0.15 is still before glyph A's switch at 0.2 s, so red stays the expected colour after the
    // reset.
    Frame(0.15);
    expectAll("after the reset");
    EXPECT_TRUE(Generator<DS_Bling>(1).MaskRouteReady());
}

}  // namespace
