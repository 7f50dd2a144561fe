// Text objects: stored forms byte for byte and from older versions, the scroll offsets
// and shift, the link's hit test and cursor, and text pictures drawn on a real device
// (the picture handed to the object, saved with the document under its key, loaded
// back by the player).
#include "objects/text/TextObjects.h"

#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpriteSceneFixture.h"

#include <d3dx9tex.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

// [stored forms] -------------------------------------------------------------

std::vector<uint8_t> StatPart(const DS_StaticTextConstructor& t)
{
    // WritePart gives just the base part, the tail that follows a text's own fields. The expected
    // tails come from the same code the tests run, so these tests pin the order and values of the
    // fields before it and not the layout of the base part itself.
    return WrittenBytes([&](DS_IOF_Virtual& w) { t.WritePart(w); });
}

std::vector<uint8_t> KeyBytes(const TextureKey& key)
{
    return WrittenBytes([&](DS_IOF_Virtual& w) { key.Write(w); });
}

// Appends the class name, the version, the two options, the text and the font, and stops before
// the key, since what follows differs by version: four times in version 1, nothing in version 2,
// the key in version 3. Returning the builder lets a caller chain the rest.
ByteBuilder& StaticFields(ByteBuilder& b, uint32_t version)
{
    b.Str(L"DS_StaticTextConstructor").I32(int32_t(version)).I32(3).I32(4).Str(L"Hello");
    return b.I32(40).U32(400).I32(1).Str(L"Liberation Sans");
}

// The class name at the front of the bytes picks the reader, so the result has the stored class
// and a test must cast it to reach text fields.
std::unique_ptr<DS_ABObj_Constructor> ReadBytes(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    return ReadByName(GetObjectReaders(), reader.archive);
}

// The sample's stored values, as StaticFields holds them, over any text class.
void FillSample(DS_StaticTextConstructor& text)
{
    // The values up to the font must match the literals in StaticFields, or the byte comparisons
    // fail. The position and the sizes below are not among those literals: they travel in the base
    // part, where the version tests look for them.
    text.firstOption.value = 3;
    text.secondOption.value = 4;
    text.text.value = L"Hello";
    text.font.height = 40;
    text.font.weight = 400;
    text.font.third = 1;
    text.font.faceName = L"Liberation Sans";
    text.position.value = D3DXVECTOR3(10, 20, 0);
    text.width.value = 300;
    text.height.value = 60;
}

DS_StaticTextConstructor SampleText()
{
    DS_StaticTextConstructor text;
    FillSample(text);
    return text;
}

// Each expected form is assembled field by field and compared with what Write produces. The bytes
// are then read and written once more, so a field lost or misplaced while reading shows up as
// well.
TEST(TextStoredForms, EachClassByteForByte)
{
    const DS_StaticTextConstructor text = SampleText();
    ByteBuilder staticForm;
    StaticFields(staticForm, 3).Bytes(KeyBytes(text.key)).Bytes(StatPart(text));

    DS_ScrollingTextConstructor scrolling;
    scrolling.scrollTime.value = 5;
    scrolling.direction.value = 3;
    scrolling.textureHeight = 100;
    scrolling.textureWidth = 400;
    ByteBuilder scrollingForm;
    // Version 2 holds the scroll time, the direction and then the two texture sizes, height before
    // width. The complete static form follows, with its own name and version.
    scrollingForm.Str(L"DS_ScrollingTextConstructor").I32(2).U32(5).I32(3).F32(100).F32(400);
    StaticFields(scrollingForm, 3);  // the sample's text fields over the scrolling text's own
    DS_TextLinkConstructor link;
    link.linkValue.value = 77;

    struct Case {
        const DS_StaticTextConstructor& object;
        std::vector<uint8_t> expected;
        const char* what;
    };
    // This has to come before the key and the base part are taken from the object on the next
    // line, because both are written from its current values. The literals appended earlier do not
    // depend on it.
    FillSample(scrolling);
    scrollingForm.Bytes(KeyBytes(scrolling.key)).Bytes(StatPart(scrolling));
    ByteBuilder linkForm;
    // The link is left as constructed except for its value, so these literals also pin the
    // defaults of a new text: both options 0 and a font of height 32, weight 700 and face Arial.
    linkForm.Str(L"DS_TextLinkConstructor").I32(1).U32(77).Str(L"DS_StaticTextConstructor").I32(3).I32(0).I32(0);
    linkForm.Str(L"").I32(32).U32(700).I32(0).Str(L"Arial").Bytes(KeyBytes(link.key)).Bytes(StatPart(link));
    const Case cases[] = {{text, staticForm.bytes, "static"},
                          {scrolling, scrollingForm.bytes, "scrolling"},
                          {link, linkForm.bytes, "link"}};
    for (const Case& c : cases) {
        const auto written = WrittenBytes([&](DS_IOF_Virtual& w) { c.object.Write(w); });
        EXPECT_EQ(written, c.expected) << c.what;
        auto read = ReadBytes(written);
        ASSERT_TRUE(read) << c.what;
        // Equal bytes after reading and writing again mean that no stored field was dropped or
        // changed on the way through the object.
        EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { read->Write(w); }), written) << c.what;
    }
}

TEST(TextStoredForms, OlderStaticTextsTakeTheirTimesAfterTheBasePart)
{
    struct Case {
        uint32_t visible;
        int storedMode, mode;
        uint32_t visibleRange, fadeIn;
        const char* what;
    };
    // The last two numbers are compared only when the visible time is not 0, so the zeros in the
    // first row are fillers. That row stores mode 1 and expects mode 0 after reading.
    const Case cases[] = {{0, 1, 0, 0, 0, "visible time 0: always visible, the stored times kept"},
                          {3000, 2, 2, 300, 50, "3000 ms: 300 hundredths, the mode kept"}};
    for (const Case& c : cases) {
        DS_StaticTextConstructor base = SampleText();
        // The mode is stored inside the base part, so the reader can settle it only once that part
        // has been read. Times applied earlier would be overwritten by the base part's own time
        // line.
        base.TimeLine().mode.value = c.storedMode;
        ByteBuilder v1;
        // Version 1 keeps four times in milliseconds between the font and the base part, and the
        // time line counts in hundredths of a second. So 500 becomes a fade-in of 50, 3000 a
        // visible maximum of 300 and 2000 an invisible minimum of 200.
        StaticFields(v1, 1).U32(500).U32(700).U32(c.visible).U32(2000).Bytes(StatPart(base));
        auto read = ReadBytes(v1.bytes);
        ASSERT_TRUE(read) << c.what;
        const DS_TimeLineControl& timeLine = read->TimeLine();
        EXPECT_EQ(timeLine.mode.value, c.mode) << c.what;
        if (c.visible) {
            EXPECT_EQ(timeLine.visibleRange.maximum.value, c.visibleRange) << c.what;
            EXPECT_EQ(timeLine.fadeIn.value, c.fadeIn) << c.what;
            EXPECT_EQ(timeLine.invisibleRange.minimum.value, 200u) << c.what;
        }
        // The width lies behind the four times, so it comes out as 300 only if the reader consumed
        // exactly those values.
        EXPECT_EQ(dynamic_cast<DS_StaticTextConstructor&>(*read).width.value, 300u) << c.what << ": base part read";
    }

    // Version 2: neither times nor key; the base part follows the font.
    ByteBuilder v2;
    StaticFields(v2, 2).Bytes(StatPart(SampleText()));
    auto read = ReadBytes(v2.bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(dynamic_cast<DS_StaticTextConstructor&>(*read).position.value, D3DXVECTOR3(10, 20, 0));
}

TEST(TextStoredForms, AVersionOneScrollingTextStoresNoSizes)
{
    DS_StaticTextConstructor inner = SampleText();
    ByteBuilder v1;
    // Version 1 goes from the direction straight to the nested static text, which carries its own
    // version number, 3 here. The two versions are independent, and the texture width must then
    // stay 0.
    v1.Str(L"DS_ScrollingTextConstructor").I32(1).U32(9).I32(2);
    StaticFields(v1, 3).Bytes(KeyBytes(inner.key)).Bytes(StatPart(inner));
    auto read = ReadBytes(v1.bytes);
    ASSERT_TRUE(read);
    auto& scrolling = dynamic_cast<DS_ScrollingTextConstructor&>(*read);
    EXPECT_EQ(scrolling.scrollTime.value, 9u);
    EXPECT_EQ(scrolling.direction.value, 2);
    EXPECT_EQ(scrolling.textureWidth, 0.0f);
    EXPECT_EQ(scrolling.width.value, 300u);
    EXPECT_EQ(std::memcmp(&scrolling.key.guid, &inner.key.guid, sizeof(GUID)), 0);
}

// [scrolling] ----------------------------------------------------------------

TEST(ScrollingText, TheShiftFollowsTheOffsetsFractionAndRestartsWhenInvisible)
{
    struct Case {
        int direction;
        unsigned int scrollTime;
        int frames;  // of 0.2 s
        int mode;    // 2: never visible
        float shiftX, shiftY;
        const char* what;
    };
    // With g as the fraction of the offset, the shift is 3g - 1 for a positive g and 3g + 1 for
    // zero or a negative one. Moving right for 1 s at scroll time 2 gives g = 1/3 + 1/2 = 0.8333
    // and a shift of 1.5. Directions 0 and 1 move down and up, 2 and 3 right and left, and the
    // other axis keeps a shift of 0.
    const Case cases[] = {{2, 1, 0, 0, 0.0f, 0.0f, "horizontal start: u offset 1/3"},
                          {0, 1, 0, 0, 0.0f, 1.0f, "vertical start: v offset 0"},
                          {0, 1, 1, 0, 0.0f, -0.4f, "down 0.2: 3g - 1"},
                          {1, 1, 1, 0, 0.0f, 0.4f, "up 0.2: 3g + 1"},
                          {3, 1, 1, 0, -0.6f, 0.0f, "left: 1/3 - 0.2"},
                          {2, 1, 5, 0, 0.0f, 0.0f, "right by 1: the same fraction"},
                          {2, 2, 5, 0, 1.5f, 0.0f, "scroll time 2: half the speed, past 0.5"},
                          {0, 0, 3, 0, 0.0f, 1.0f, "scroll time 0: no movement"},
                          {2, 1, 2, 2, 1.0f, 0.0f, "invisible: offsets 0"}};
    for (const Case& c : cases) {
        DS_ScrollingTextConstructor text;
        text.direction.value = c.direction;
        text.scrollTime.value = c.scrollTime;
        text.TimeLine().mode.value = c.mode;
        SpriteState sprite;
        // This update at clock 0 sets the starting offset, which the rows with 0 frames check. The
        // loop then passes absolute times, not steps.
        text.UpdateParticle(sprite);
        for (int i = 1; i <= c.frames; ++i) {
            text.AdvanceTime(0.2 * i);
            text.UpdateParticle(sprite);
        }
        EXPECT_NEAR(text.Shift()[0], c.shiftX, 1e-4f) << c.what;
        EXPECT_NEAR(text.Shift()[1], c.shiftY, 1e-4f) << c.what;
        EXPECT_LT(std::fabs(text.UOffset()), 1.0f) << c.what;
    }
}

// [device] -------------------------------------------------------------------
D3DCOLOR DarkGreyTexel(UINT, UINT) { return 0xFF404040; }

// 400 x 100: red, green, blue and white columns over the top three quarters, clear below.
D3DCOLOR ColumnTexel(UINT x, UINT y)
{
    // A texel value of 0 has zero alpha, so the bottom quarter lets the background through. The
    // columns are 100 texels wide each.
    if (y >= 75) return 0x00000000;
    return std::array<D3DCOLOR, 4>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}[(x / 100) % 4];
}

// The same 0x40 per channel as the background texel, so a pixel of this colour means that nothing
// was drawn over it.
const Rgba kGrey{64, 64, 64};

class TextDrawTest : public SpriteSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        // The effect is embedded in the slide because Doc links its texts to it by the same name.
        EffectSlideRecipe recipe(256, 256, DarkGreyTexel);
        recipe.embeddedEffects = {kTextLink};
        return recipe;
    }
    // The column picture as a managed texture, as the scene builder hands it over.
    ComHolder<IDirect3DTexture9> ColumnPicture()
    {
        const std::vector<uint8_t> file = PictureFile(400, 100, ColumnTexel);
        ComHolder<IDirect3DTexture9> texture;
        // The size is given, there is one level and no filter, so the texels arrive unchanged and
        // the colour checks can be tight. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value; after a failure the holder is returned as it is.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_.Get(), file.data(), UINT(file.size()), 400, 100, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, texture.Receive()),
                  S_OK);
        return texture;
    }
    // 200 x 50 at the picture's centre (28..228, 103..153), always visible.
    template <class T>
    std::unique_ptr<T> Doc(const std::function<void(T&)>& set = {}, bool withPicture = true)
    {
        auto text = std::make_unique<T>();
        text->effectLink = ContentEffectLink(kTextLink);
        text->position.value = D3DXVECTOR3(128, 128, 0);
        text->width.value = 200;
        text->height.value = 50;
        text->TimeLine().mode.value = 0;
        // The temporary holder releases its reference at the end of this statement, so the text
        // can use the picture later only through a reference or copy of its own.
        if (withPicture) text->SetTextTexture(ColumnPicture().Get());
        // Runs last, so a test can override any of the settings above.
        if (set) set(*text);
        return text;
    }
    template <class T>
    T& Clone()
    {
        return Controller<T>(0);
    }
};

TEST_F(TextDrawTest, TheColumnPictureUprightInPlaceTintedAndFollowingVisibility)
{
    struct Case {
        unsigned long colour;
        double t;
        int mode;
        std::array<Rgba, 4> columns;
        const char* what;
    };
    // At half strength over the grey of 64, red gives 255 / 2 + 64 / 2, about 160, and the
    // channels without colour give 64 / 2 = 32.
    const Rgba red{255, 0, 0}, half{160, 32, 32}, black{0, 0, 0}, greyHalf{32, 32, 32};
    const Case cases[] = {
        {0xFFFFFF, 0.1, 0, {Rgba{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, "white: the picture as it is"},
        {0x0000FF, 0.1, 0, {red, black, black, red}, "red (0x0000FF): the red channel only"},
        {0x0000FF, 31.0 / 60, 1, {half, half, half, half}, "fading in at 0.5 (from the first frame)"}};
    for (const Case& c : cases) {
        Play(Recipe(), List(Doc<DS_StaticTextConstructor>([&](auto& t) {
                 t.colour.value = c.colour;
                 t.TimeLine().mode.value = c.mode;
                 // The cycle is set in the mode 0 cases too. They still expect full colours at 0.1
                 // s, when a fade of one second would hardly have begun, so mode 0 has to ignore
                 // it.
                 t.TimeLine().SetCycleMilliseconds(1000, 1000, 1000, 1000);
             })),
             c.t);
        const PixelProbe probe = ProbeBackBuffer();
        // Fading: red and white columns keep half their red over the grey, the others
        // only the grey's half.
        const Rgba expected[4] = {c.columns[0], c.mode ? greyHalf : c.columns[1], c.mode ? greyHalf : c.columns[2],
                                  c.columns[3]};
        // The text is 200 pixels wide from x 28, so each column takes 50 and these points are the
        // column centres 53, 103, 153 and 203. The picture's opaque part ends at y 140.5, below
        // the 115 sampled here and above the 148 sampled next.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(probe.Near(53 + 50 * i, 115, expected[i], 10)) << c.what << ", column " << i;
        EXPECT_TRUE(probe.Near(128, 148, kGrey, 3)) << c.what << ": the clear bottom quarter stays below";
        EXPECT_TRUE(probe.Near(128, 90, kGrey, 3)) << c.what << ": above the text";
    }
}

TEST_F(TextDrawTest, AKeyWithoutPictureDrawsNothing)
{
    Play(Recipe(), List(Doc<DS_StaticTextConstructor>({}, false)), 0.1);
    EXPECT_EQ(Clone<DS_StaticTextConstructor>().TextTexture(), nullptr);
    // This point is the centre of the first column, which would be red if the picture were drawn.
    EXPECT_TRUE(ProbeBackBuffer().Near(53, 115, kGrey, 3));
    Play(Recipe(), List(Doc<DS_ScrollingTextConstructor>([](auto& t) { t.scrollTime.value = 1; }, false)), 0.1);
    EXPECT_TRUE(ProbeBackBuffer().Near(53, 115, kGrey, 3));
}

TEST_F(TextDrawTest, AScrollingTextAfterFixedStepsAndOneWithoutSizesShowsLikeOneWithThem)
{
    struct Case {
        float height, width;
        const char* what;
    };
    // In the last row, dividing the text's own 50 and 200 by 1e-37 would give 5e38 and 2e39, both
    // beyond the largest float of about 3.4e38. Such sizes have to behave like the zeros in the
    // row above.
    const Case cases[] = {{50, 200, "sizes stored"},
                          {0, 0, "no sizes: the loaded picture's"},
                          {1e-37f, 1e-37f, "sizes whose ranges are no floats: as none"}};
    for (const Case& c : cases) {
        // Right at 1 per second from u offset 1/3: after 0.1 s g = 0.4333, shift 0.3.
        Play(Recipe(), List(Doc<DS_ScrollingTextConstructor>([&](auto& t) {
                 t.colour.value = 0xFFFFFF;
                 t.direction.value = 2;
                 t.scrollTime.value = 1;
                 t.textureHeight = c.height;
                 t.textureWidth = c.width;
             })),
             0.1);
        auto& text = Clone<DS_ScrollingTextConstructor>();
        EXPECT_TRUE(AllNear(Floats(text.Effect(), "Shift", 2), {0.3f, 0.0f}, 2e-3f)) << c.what;
        const SpriteState& sprite = *dynamic_cast<DS_FXObj&>(Object(0)).Geometry().Sprites()[0];
        EXPECT_FLOAT_EQ(sprite.uPair[1], 1.0f) << c.what;
        EXPECT_FLOAT_EQ(sprite.vPair[1], 1.0f) << c.what;
        // A screen x maps to u = (x - 28) / 200, and the shift of 0.3 is added. At x 48 that is
        // 0.4, in the green column, where an unshifted picture would show red. At x 198 it is
        // 1.15, where the grey must show instead of a repeated picture.
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(48, 115, {0, 255, 0}, 10)) << c.what << ": u 0.1 shows u 0.4";
        EXPECT_TRUE(probe.Near(98, 115, {0, 0, 255}, 10)) << c.what << ": u 0.35 shows u 0.65";
        EXPECT_TRUE(probe.Near(198, 115, kGrey, 3)) << c.what << ": u 0.85 is past the picture";
    }
}

TEST_F(TextDrawTest, TheLinkHitsItsRectangleEdgesIncludedAndShowsTheHandOnlyWhileVisible)
{
    Play(Recipe(), List(Doc<DS_TextLinkConstructor>([](auto& t) {
             // Odd sizes leave whole pixels on both sides of the centre 128: 20 across and 10
             // down. The hit area therefore runs from 108 to 148 and from 118 to 138, and each
             // pair of cases below tests an edge and the pixel beyond it.
             t.width.value = 41;
             t.height.value = 21;
         })),
         0.1);
    auto& link = Clone<DS_TextLinkConstructor>();
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {{108, 128, true}, {107, 128, false}, {148, 128, true}, {149, 128, false},
                          {128, 118, true}, {128, 117, false}, {128, 138, true}, {128, 139, false}};
    for (const Case& c : cases)
        EXPECT_EQ(link.HitTest(float(c.x), float(c.y)), c.hit) << c.x << ", " << c.y;

    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), hand = LoadCursorW(nullptr, IDC_HAND);
    // A known cursor is set first, so GetCursor can tell a link that left it alone from one that
    // changed it.
    SetCursor(arrow);
    EXPECT_FALSE(link.OnMouseMove(10, 10));
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_TRUE(link.OnMouseMove(128, 128));
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_TRUE(link.Clicked(128, 128));

    // The hit above left the hand showing, so the arrow is put back before checking that a hidden
    // link does not touch it.
    SetCursor(arrow);
    link.TimeLine().mode.value = 2;  // never visible
    // A frame has to run after the mode changes, so that the link is checked in the state its
    // update leaves.
    Frame(0.2);
    EXPECT_FALSE(link.OnMouseMove(128, 128));
    EXPECT_EQ(GetCursor(), arrow) << "an invisible link leaves the cursor";
    EXPECT_FALSE(link.Clicked(128, 128));
}

}  // namespace
