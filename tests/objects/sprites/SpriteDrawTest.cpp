// Sprite arrays on a real device, pixels read back: the picture is 256 x 256 and
// covers the back buffer texel for texel, sprites are 64 pixels unless a case says
// otherwise, centred at (128, 128).
#include "common/NumericGuards.h"

#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include <array>
#include <functional>

namespace {

// Rgba takes red, green, blue. kGrey is the same 0x80 per channel that GreyTexel returns, so a
// grey probe over a GreyTexel picture means that nothing was drawn there.
const Rgba kYellow{255, 255, 0}, kWhite{255, 255, 255}, kGrey{128, 128, 128}, kCyan{0, 255, 255};

using SpriteDrawTest = SpriteSceneFixture;
using SetController = std::function<void(TestSpriteController&)>;

// D3DCOLOR is 0xAARRGGBB, so the leading FF makes the texel opaque. These functions serve both as
// the picture behind the sprites and as the sprites' own texture.
D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }

// One key has to appear on both sides: in the recipe, as the link under which a picture is
// embedded, and in the controller, as the image it asks for. A controller whose link matches no
// embedded picture draws nothing, as AMissingFrameTextureDrawsNothing shows.
const FileLinkKey kFirst = SpritePictureLink(1);
const FileLinkKey kSecond = SpritePictureLink(2);

// Builds a controller with the common defaults and then runs `set` on it, so a case can override
// the image or the size as well as add settings. `set` is called before the function returns and
// is not kept, which is why callers may capture loop variables by reference.
std::unique_ptr<TestSpriteController> SpriteDoc(const FileLinkKey& image, const SetController& set = {})
{
    auto controller = std::make_unique<TestSpriteController>();
    controller->firstImage.SetKey(image);
    controller->spriteSize.value = kSpritePictureSide;
    // The default argument is an empty std::function, and calling an empty one throws
    // std::bad_function_call, hence the test first.
    if (set) set(*controller);
    return controller;
}

// A picture of `texel`, the given sprite pictures, no effects.
EffectSlideRecipe Recipe(TexelFunction picture, std::vector<EmbeddedImage> images)
{
    // At 256 x 256 one texel lands on one back buffer pixel, so sprite coordinates in the tests
    // can be used directly as probe coordinates.
    EffectSlideRecipe recipe(256, 256, std::move(picture));
    recipe.embeddedEffects.clear();
    recipe.images = std::move(images);
    return recipe;
}

// The four quadrant probes of a 64-pixel sprite centred at (128, 128).
::testing::AssertionResult Quadrants(const PixelProbe& probe, Rgba topLeft, Rgba topRight, Rgba bottomLeft,
                                     Rgba bottomRight)
{
    // A 64-pixel sprite centred at 128 spans 96 to 160. The probes at 112 and 144 sit 16 pixels
    // from the centre, in the middle of each quadrant, so texture filtering at the colour borders
    // and edges does not reach them.
    const struct {
        int x, y;
        Rgba colour;
    } points[] = {{112, 112, topLeft}, {144, 112, topRight}, {112, 144, bottomLeft}, {144, 144, bottomRight}};
    // Stops at the first probe that is off and hands back its own result, so the failure text
    // describes that point and not just a failed group.
    for (const auto& p : points) {
        const auto within = probe.Near(p.x, p.y, p.colour, 8);
        if (!within) return within;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SpriteDrawTest, QuadrantsShowUprightAndUnderEachMirror)
{
    struct Case {
        int vertical, horizontal;
        Rgba tl, tr, bl, br;
        const char* what;
    };
    // The colours are listed as seen on screen. Upright shows red, green above blue, yellow; a
    // horizontal mirror moves red from top left to top right, a vertical one moves it to bottom
    // left, and both together move it to bottom right.
    const Case cases[] = {
        {0, 0, kRed, kGreen, kBlue, kYellow, "upright"},
        {0, 1, kGreen, kRed, kYellow, kBlue, "horizontal mirror swaps left and right"},
        {1, 0, kBlue, kYellow, kRed, kGreen, "vertical mirror swaps top and bottom"},
        {1, 1, kYellow, kBlue, kGreen, kRed, "both"},
    };
    for (const Case& c : cases) {
        Play(Recipe(BlackTexel, {SpritePicture(kFirst, QuadrantTexel)}), List(SpriteDoc(kFirst, [&](auto& s) {
                 s.verticalMirror.value = c.vertical;
                 s.horizontalMirror.value = c.horizontal;
             })));
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(Quadrants(probe, c.tl, c.tr, c.bl, c.br)) << c.what;
        // The point (40, 40) lies well outside the 96 to 160 square, so a sprite drawn too large
        // or in the wrong place shows up here.
        EXPECT_TRUE(probe.Near(40, 40, kBlack)) << "outside the sprite: the picture";
    }
}

TEST_F(SpriteDrawTest, TheTintMultipliesTheTextureAndBlendingFollowsTheMode)
{
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, WhiteTexel)}),
         List(SpriteDoc(kFirst, [](auto& s) { s.colour.value = 0x00FF8000; })));
    // The tint has red in its low byte, the reverse of D3DCOLOR: 0x00FF8000 gives red 00, green
    // 80, blue FF. Read as a D3DCOLOR it would give red FF and blue 00, and the probe would fail.
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, Rgba{0x00, 0x80, 0xFF}, 3)) << "0x00BBGGRR tint times white";

    // A half-transparent dark grey sprite (colour 64, alpha 128) over a grey picture (128).
    const auto halfGrey = [](UINT, UINT) -> D3DCOLOR { return 0x80404040; };
    struct Case {
        int blend;
        uint8_t expected;
        const char* what;
    };
    // With alpha 128 of 255 the sprite adds about 64 / 2 = 32 in both modes. Alpha blending also
    // halves the picture, 64 + 32 = 96, while additive keeps it whole, 128 + 32 = 160. The
    // tolerance of 3 covers rounding but cannot confuse the two.
    for (const Case& c : {Case{0, 96, "alpha blending: 128 / 2 + 64 / 2"}, Case{1, 160, "additive: 128 + 64 / 2"}}) {
        Play(Recipe(GreyTexel, {SpritePicture(kFirst, halfGrey)}),
             List(SpriteDoc(kFirst, [&](auto& s) { s.blendMode.value = c.blend; })));
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, Rgba{c.expected, c.expected, c.expected}, 3)) << c.what;
    }

    Play(Recipe(GreyTexel, {SpritePicture(kFirst, WhiteTexel)}),
         List(SpriteDoc(kFirst, [](auto& s) { s.transparency.SetValue(50, nullptr); })));
    // White at alpha 127 gives 127, and the grey picture keeps 128 / 255 of its 128, about 64, so
    // the sum is 191.
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, Rgba{191, 191, 191}, 3)) << "the transparency's alpha byte (127)";
}

TEST_F(SpriteDrawTest, ASecondImageDrawsItsColourOverTheFirst)
{
    // The right half keeps red in its colour bytes and differs in alpha alone. A second image
    // drawn without regard to its alpha would therefore turn the yellow quadrant red.
    const auto halfRed = [](UINT x, UINT) -> D3DCOLOR { return x < kSpritePictureSide / 2 ? 0xFFFF0000 : 0x00FF0000; };
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, QuadrantTexel), SpritePicture(kSecond, halfRed)}),
         List(SpriteDoc(kFirst, [](auto& s) { s.secondImage.SetKey(kSecond); })));
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(112, 112, kRed, 8)) << "the second image's opaque half";
    EXPECT_TRUE(probe.Near(144, 144, kYellow, 8)) << "its transparent half leaves the first image";
}

TEST_F(SpriteDrawTest, ASheetStepsItsFramesOnTheControllerClock)
{
    // Four 64 x 64 frames side by side: red, green, blue, white.
    const EmbeddedImage sheet = SpritePicture(kFirst, BandTexel, 256, 64);
    // Returns a fresh document per call, so the same sheet can be played at 2 frames per second
    // and then at 0.
    const auto sheetDoc = [](float fps) {
        return SpriteDoc(kFirst, [fps](auto& s) {
            s.sheetFlag = true;
            s.frameCount = 4;
            s.framesPerSecond = fps;
        });
    };
    Play(Recipe(BlackTexel, {sheet}), List(sheetDoc(2.0f)));
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kRed, 8)) << "frame 0";
    EXPECT_TRUE(ProbeBackBuffer().Near(100, 100, kRed, 8)) << "one frame of the sheet fills the square sprite";
    // The square spans 96 to 160 both ways: (100, 100) is just inside its corner and (80, 128) is
    // left of it. A sprite with the sheet's 4 to 1 shape would fail one of the two, being either
    // 64 x 16 or 256 x 64.
    EXPECT_TRUE(ProbeBackBuffer().Near(80, 128, kBlack, 8)) << "the frame's aspect: 64 x 64, not the sheet's";
    // Adding 0.05 repeatedly is inexact, so the last frame may fall at 0.55 or 0.6. Both are past
    // the 0.5 s that one frame lasts at 2 per second and well before the second step.
    for (double t = 0.1; t <= 0.6; t += 0.05) Frame(t);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kGreen, 8)) << "after more than 0.5 s of controller clock";
    // Runs on past 1.0 s for the second step and stops short of 1.5 s, where the third would be
    // due.
    for (double t = 0.65; t <= 1.15; t += 0.05) Frame(t);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kBlue, 8));

    Play(Recipe(BlackTexel, {sheet}), List(sheetDoc(0.0f)), 2.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kRed, 8)) << "0 frames per second never steps";
}

TEST_F(SpriteDrawTest, ALoweredCountDrawsTheFirstSpritesAndKeepsTheRest)
{
    // The centres are 32, 80, 128, 176 and 224. At 32 pixels wide the sprites leave gaps of 16, so
    // a probe at one centre cannot hit a neighbour.
    const auto row = SpriteDoc(kFirst, [](auto& s) {
        s.spriteCount.value = 5;
        s.spriteSize.value = 32;
        s.firstX = 32.0f;
        s.spacing = 48.0f;
    });
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, WhiteTexel)}), List(std::make_unique<TestSpriteController>(*row)));
    // Reads the back buffer anew on each call, so the result reflects the latest Frame and not the
    // picture at the time the lambda was made.
    const auto lit = [this](int sprite) { return ProbeBackBuffer().Near(32 + 48 * sprite, 128, kWhite, 8); };
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(lit(i)) << "sprite " << i;

    auto& controller = Controller<TestSpriteController>(0);
    // The new count shows after the next Frame. Lowering it shortens what is drawn, but the sprite
    // list keeps its five entries with their state.
    controller.spriteCount.SetValue(3, nullptr);
    Frame(0.1);
    EXPECT_TRUE(lit(2));
    EXPECT_FALSE(lit(3)) << "the fourth is no longer drawn";
    EXPECT_FALSE(lit(4));
    EXPECT_EQ(Sprites(0).size(), 5u) << "and still kept";

    controller.spriteCount.SetValue(5, nullptr);
    Frame(0.2);
    EXPECT_TRUE(lit(4)) << "drawn again";
    EXPECT_EQ(Sprites(0).size(), 5u);
    // The counter still stands at the five calls from the first fill: raising the count back to 5
    // reuses the kept sprites instead of initialising new ones.
    EXPECT_EQ(controller.initCalls, 5) << "none was added";
}

TEST_F(SpriteDrawTest, AMissingFrameTextureDrawsNothing)
{
    // The link names a plain file the document does not hold: no frame, no texture.
    Play(Recipe(GreyTexel, {}), List(SpriteDoc(SpritePictureLink(9))));
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kGrey, 3)) << "no vertex-colour square";
    EXPECT_EQ(Sprites(0).size(), 1u) << "the sprite lives on";
}

TEST_F(SpriteDrawTest, ASpriteDrawnAfterAColourOverlayShowsItsTexture)
{
    // The rectangle (drawn first, from the end of the list) uses the vertex-colour look.
    auto overlay = std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF808080, 0, 0, 256, 256));
    // The list is drawn from its end, so the overlay must come second to lie beneath the sprite;
    // in first place it would cover it. If the overlay's vertex-colour look stayed in force for
    // the sprite, the quadrants would lose their texture colours.
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, QuadrantTexel)}), List(SpriteDoc(kFirst), std::move(overlay)));
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(Quadrants(probe, kRed, kGreen, kBlue, kYellow));
    EXPECT_TRUE(probe.Near(40, 40, kGrey, 3)) << "the overlay around it";
}

}  // namespace
namespace {

TEST_F(SpriteDrawTest, AVersionOneControllerTurnsItsLegacyImagesIntoLinksAndAnimates)
{
    // Makes a legacy record holding a complete picture file of one colour under the given name, so
    // the conversion has real image data to decode.
    const auto record = [this](const wchar_t* name, D3DCOLOR colour) {
        const std::vector<uint8_t> file =
            PictureFile(kSpritePictureSide, kSpritePictureSide, [colour](UINT, UINT) { return colour; });
        ResourceRecord r;
        r.SetName(name);
        r.SetData(file.data(), static_cast<uint32_t>(file.size()));
        return r;
    };
    // The document starts with an empty first link, so a path found there after loading must come
    // from the legacy frames. The second legacy image has just a name and no data, and its link is
    // still expected to take that name.
    auto doc = SpriteDoc(FileLinkKey{}, [&](auto& s) {
        s.storeVersionOne = true;
        s.legacyFrames = {record(L"C:\\old\\red.png", 0xFFFF0000), record(L"C:\\old\\green.png", 0xFF00FF00)};
        s.legacyDurations = {0.3f, 0.3f};
        s.legacySecondImage.SetName(L"C:\\old\\glow.png");
    });
    Play(Recipe(BlackTexel, {}), List(std::move(doc)));
    auto& controller = Controller<TestSpriteController>(0);
    EXPECT_EQ(controller.firstImage.GetPath(), L"C:\\old\\red.png") << "the first frame's name";
    EXPECT_NE(controller.firstImage.Stamp(), 0) << "a counter stamp";
    EXPECT_EQ(controller.secondImage.GetPath(), L"C:\\old\\glow.png");
    EXPECT_TRUE(controller.legacyFrames.empty());
    EXPECT_TRUE(controller.legacyDurations.empty());
    // After the conversion the frames and durations are no longer in the controller. They belong
    // to the manager's image set, which is looked up through the link that the conversion wrote.
    const ImageSet& set = scene_.manager->GetImageSet(controller.firstImage);
    EXPECT_EQ(set.frames.size(), 2u);
    EXPECT_EQ(set.durations, (std::vector<float>{0.3f, 0.3f}));

    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kRed, 8)) << "the first frame";
    // Ends at 0.35 or 0.4 s, after the first frame's 0.3 s and before the second frame's 0.3 s
    // have run out, so green is expected and not red again.
    for (double t = 0.05; t <= 0.4; t += 0.05) Frame(t);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kGreen, 8)) << "the second after its duration";
}

// The package flag 1 takes the first image as an animated-image package of the link's
// module. "common_res.dll" is absent, so the package is the program's own (resource
// 4100: the 100 x 60 quadrants for 0.25 s, then yellow). Any other flag reads the link as one
// picture, which a package is not: no texture, nothing drawn. A link the document
// carries gives the document's images whatever the flag: the saver plays its copies.
TEST_F(SpriteDrawTest, ThePackageFlagTakesTheFirstImageFromTheModulesAnimatedPackage)
{
    const FileLinkKey package{L"common_res.dll", 4100};
    // Each array holds top left, top right, bottom left, bottom right, the same order as the probe
    // points below.
    const std::array<Rgba, 4> quadrants{kRed, kGreen, kBlue, kWhite}, grey{kGrey, kGrey, kGrey, kGrey},
        cyan{kCyan, kCyan, kCyan, kCyan};
    // `first` is expected right after loading and `later` after the 0.4 s run. The two differ only
    // in the row where the package animates; a single picture or an empty sprite looks the same at
    // both times.
    const struct {
        int32_t flag;
        bool carried;  // the document holds a cyan picture under the link
        std::array<Rgba, 4> first;
        Rgba later;
        const char* what;
    } cases[] = {
        {1, false, quadrants, kYellow, "the package's frames, in turn"},
        {0, false, grey, kGrey, "one picture: the package decodes to none"},
        {2, false, grey, kGrey, "only 1 names a package"},
        {1, true, cyan, kCyan, "the document's copy, although a package"},
        {0, true, cyan, kCyan, "the document's copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EmbeddedImage> images;
        // Embedding a cyan picture under the package's own link makes the two sources compete.
        // Cyan appears in no package frame, so the colour tells which one was used.
        if (c.carried) images.push_back(SpritePicture(package, [](UINT, UINT) -> D3DCOLOR { return 0xFF00FFFF; }));
        Play(Recipe(GreyTexel, images), List(SpriteDoc(package, [&](auto& s) { s.packageFlag = c.flag; })));
        const PixelProbe first = ProbeBackBuffer();
        // The 100 x 60 frame keeps its shape: 64 wide gives 64 * 60 / 100, about 38 high, or rows
        // 109 to 147. The usual rows 112 and 144 would lie close to the edges, so these probes use
        // 120 and 136.
        const int points[4][2] = {{112, 120}, {144, 120}, {112, 136}, {144, 136}};  // the sprite is 64 x 38
        for (size_t q = 0; q < 4; ++q)
            EXPECT_TRUE(first.Near(points[q][0], points[q][1], c.first[q], 8)) << "at first, quadrant " << q;
        for (double t = 0.05; t <= 0.4; t += 0.05) Frame(t);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, c.later, 8)) << "after 0.4 s";
    }
}

TEST_F(SpriteDrawTest, WithRefillTheVerticesFollowOnlyFrameChanges)
{
    EmbeddedImage animated;
    animated.link = kFirst;
    // Both frames are the same white, so a frame change cannot be seen by colour. What the probes
    // detect is where the quad was last written.
    animated.frames = {{kSpritePictureSide, kSpritePictureSide, WhiteTexel, 0.2f},
                       {kSpritePictureSide, kSpritePictureSide, WhiteTexel, 0.2f}};
    Play(Recipe(BlackTexel, {animated}), List(SpriteDoc(kFirst, [](auto& s) {
             s.frameChangeRefill.value = 1;
             s.drift = 100.0f;
             s.spriteSize.value = 16;
         })));
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kBlack, 8)) << "nothing written before the first change";
    // The first change is due after 0.2 s and comes with the step at 0.25. The limit of 0.251
    // keeps that step in the loop despite rounding in the sum.
    for (double t = 0.05; t <= 0.251; t += 0.05) Frame(t);
    const float written = Sprites(0)[0]->position.x;
    EXPECT_TRUE(ProbeBackBuffer().Near(static_cast<int>(written), 128, kWhite, 8)) << "written at the change";
    // These two frames end 0.1 s after the change, before the next one is due. At a drift of 100
    // the sprite moves about 10 pixels, more than half its 16-pixel size, so a quad that followed
    // it would leave the probed spot black.
    Frame(0.3);
    Frame(0.35);
    EXPECT_GT(Sprites(0)[0]->position.x, written + 8.0f) << "the sprite moved on";
    EXPECT_TRUE(ProbeBackBuffer().Near(static_cast<int>(written), 128, kWhite, 8)) << "its quad did not";
}

TEST(AnimatedTextureSteps, EachFrameShowsItsDurationAndWraps)
{
    TestSpriteController owner;
    AnimatedTexture<ParticleGeomArray> texture(owner);
    ImageSet images;
    images.durations = {0.1f, 0.2f, 0.1f};
    texture.SetImages(images);
    struct Step {
        double clock;
        bool changed;
        uint32_t frame;
    };
    // Float durations against double clocks: the cases stay clear of the boundaries.
    const Step steps[] = {{0.05, false, 0}, {0.11, true, 1}, {0.25, false, 1}, {0.32, true, 2},
                          {0.4, false, 2},  {0.43, true, 0}, {0.1, false, 0},  {0.21, true, 1}};
    // Step returns true just when the frame changes. Frame 1 starts at 0.11 and lasts 0.2 s: 0.25
    // is 0.14 s in and stays, 0.32 is 0.21 s in and moves on. From 0.43 the clock falls back to
    // 0.1, as on a restart: no change is reported, frame 0 stays, and 0.21 steps again.
    for (const Step& s : steps) {
        EXPECT_EQ(texture.Step(s.clock), s.changed) << "clock " << s.clock;
        EXPECT_EQ(texture.FrameIndex(), s.frame) << "clock " << s.clock;
    }
    EXPECT_EQ(texture.CurrentTexture(), nullptr) << "durations without frames give no texture";
}

TEST_F(SpriteDrawTest, ScreenRegionsBoundEverySpriteAndHitTestsMapThroughThePlacement)
{
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, WhiteTexel)}), List(SpriteDoc(kFirst, [](auto& s) {
             s.spriteCount.value = 2;
             s.spacing = 50.0f;
             s.spriteSize.value = 20;
         })));
    std::vector<ScreenRegion> regions;
    // The return value is false even though the list is filled, so it cannot be taken to mean that
    // there are no regions.
    EXPECT_FALSE(Object(0).AddScreenRegions(regions, nullptr));
    ASSERT_EQ(regions.size(), 2u);
    // The second sprite is centred at 128 + 50 = 178, and half of its 20 pixels puts the left edge
    // at 168. Its row is centred at 128, so the top is 118. Regions hold the corner and size, not
    // the centre.
    EXPECT_FLOAT_EQ(regions[1].x, 168.0f);
    EXPECT_FLOAT_EQ(regions[1].width, 20.0f);
    EXPECT_FLOAT_EQ(regions[0].y, 118.0f);
    EXPECT_FALSE(Object(0).HitTest(128, 128)) << "a plain controller is never hit";

    MediaRectangle rectangle;
    rectangle.left.value = 100;
    rectangle.right.value = 150;
    rectangle.top.value = 10;
    rectangle.bottom.value = 20;
    // The point (100, 20) is the rectangle's left bottom corner, so it tests two edges at once;
    // 151 is one past the right edge.
    EXPECT_TRUE(RectangleHitTest(rectangle, 100.0f, 20.0f)) << "edges included (Stretch, texel for texel)";
    EXPECT_FALSE(RectangleHitTest(rectangle, 151.0f, 15.0f));
    const D3DXVECTOR3 scene = ScreenToScene(64.0f, 32.0f, 5.0f);
    EXPECT_NEAR(scene.x, 64.0f, 0.01f);
    EXPECT_NEAR(scene.y, 32.0f, 0.01f);
    EXPECT_EQ(scene.z, 5.0f);

    // The placement is a global that later tests in this process also read, so it is saved and put
    // back. The check in between is an EXPECT and not an ASSERT, so a failure still reaches the
    // line that restores it.
    const PicturePlacement saved = g_picturePlacement;
    InitScreenQuad(GetPicturePlacementRecord().fitQuad);  // a zero-size rectangle
    const D3DXVECTOR3 degenerate = ScreenToScene(10.0f, 10.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(degenerate.x) && std::isfinite(degenerate.y)) << "a zero side counts as 1";
    g_picturePlacement = saved;
}

}  // namespace
namespace {

// The texture coordinates of quad 0 as written: (u, v) of its four vertices.
std::vector<std::pair<float, float>> QuadUV(const ParticleGeomArray& geometry)
{
    std::vector<std::pair<float, float>> uv;
    void* data = nullptr;
    // Without a buffer or a lock the result is empty. It then differs from any expected four
    // pairs, so the test fails with a message instead of reading through a null pointer.
    if (!geometry.vertexBuffer || FAILED(geometry.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return uv;
    const auto* v = static_cast<const DX_V::PCT*>(data);
    // The pairs are copied out before Unlock, because the locked pointer is not valid afterwards.
    for (int k = 0; k < 4; ++k) uv.emplace_back(v[k].u, v[k].v);
    geometry.vertexBuffer->Unlock();
    return uv;
}

TEST_F(SpriteDrawTest, SheetFramesAndMirrorsSetTheQuadsTextureCoordinates)
{
    using UV = std::vector<std::pair<float, float>>;
    struct Case {
        bool sheet;
        int vertical, horizontal;
        UV uv;  // vertices P + H, P, P + W + H, P + W
        const char* what;
    };
    // frameCount is 4 in each case, so the flag alone decides whether u ends at 1 or at 1 / 4 =
    // 0.25. A horizontal mirror swaps u within the frame, giving the left vertices 0.25 and the
    // right ones 0, and does not reach into the neighbouring frame.
    const Case cases[] = {
        {false, 0, 0, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, "the sprite's pairs"},
        {false, 1, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "vertical mirror swaps v"},
        {true, 0, 0, {{0, 1}, {0, 0}, {0.25f, 1}, {0.25f, 0}}, "first frame of a sheet of 4"},
        {true, 0, 1, {{0.25f, 1}, {0.25f, 0}, {0, 1}, {0, 0}}, "mirrored: u from 0.25 to 0"},
    };
    for (const Case& c : cases) {
        Play(Recipe(BlackTexel, {SpritePicture(kFirst, BandTexel, 256, 64)}), List(SpriteDoc(kFirst, [&](auto& s) {
                 s.sheetFlag = c.sheet;
                 s.frameCount = 4;
                 s.verticalMirror.value = c.vertical;
                 s.horizontalMirror.value = c.horizontal;
             })));
        const auto& geometry = dynamic_cast<DS_SpriteArrayObj&>(Object(0)).Geometry();
        // Exact comparison of floats works here because 0, 0.25 and 1 have exact binary forms.
        EXPECT_EQ(QuadUV(geometry), c.uv) << c.what;
    }
}

TEST_F(SpriteDrawTest, ASheetRestartsItsIntervalWithTheSlide)
{
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, BandTexel, 256, 64)}), List(SpriteDoc(kFirst, [](auto& s) {
             s.sheetFlag = true;
             s.frameCount = 4;
             s.framesPerSecond = 2.0f;
         })),
         1.2);
    const auto& geometry = dynamic_cast<DS_SpriteArrayObj&>(Object(0)).Geometry();
    EXPECT_EQ(geometry.SheetFrame(), 2u) << "two steps in 1.2 s at 2 per second";
    const double switched = geometry.SheetSwitchTime();
    EXPECT_GT(switched, 1.0);

    // Sets the clock back but leaves the sheet's frame and switch time alone. For a moment the
    // switch time, above 1.0, lies ahead of the clock.
    Object(0).Restart();  // the clock back to 0
    EXPECT_EQ(Controller<TestSpriteController>(0).Clock(), 0.0);
    double t = 0.0;
    // The first updates must notice the switch time lying ahead and set it to 0. Otherwise the
    // next step would wait until 0.5 s after the old switch, beyond 1.5 s. `t` lives outside the
    // loops so that the three of them form one continuous clock.
    for (; t <= 0.25; t += 1.0 / 60.0) Object(0).Update(t);
    EXPECT_EQ(geometry.SheetSwitchTime(), 0.0) << "a switch time beyond the clock goes back to 0";
    // The restart affects the interval, not the picture: the sheet carries on from frame 2 instead
    // of returning to 0.
    EXPECT_EQ(geometry.SheetFrame(), 2u);
    for (; t <= 0.49; t += 1.0 / 60.0) Object(0).Update(t);
    EXPECT_EQ(geometry.SheetFrame(), 2u) << "no step within 0.5 s of the restart";
    for (; t <= 0.56; t += 1.0 / 60.0) Object(0).Update(t);
    EXPECT_EQ(geometry.SheetFrame(), 3u) << "the next step 0.5 s after it";
}

}  // namespace
namespace {

TEST_F(SpriteDrawTest, AHostileCountIsCutToTheTwoLimitsAndKeptAsStored)
{
    // The count is the largest 32-bit value, so an allocation or a size computed straight from it
    // would fail or overflow.
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, WhiteTexel)}),
         List(SpriteDoc(kFirst, [](auto& s) { s.spriteCount.value = 4294967295u; })), 0.05);
    // Three numbers are kept apart below: the stored count, the live sprites, cut by the list
    // limit and the budget, and the quads, cut by what one buffer holds.
    const auto& geometry = dynamic_cast<DS_SpriteArrayObj&>(Object(0)).Geometry();
    EXPECT_EQ(geometry.Sprites().size(), std::min<size_t>(kMaxLiveElements, Show().Budget()->ElementLimit()))
        << "the live list stops at its limit or the show's budget, whichever is less";
    EXPECT_EQ(geometry.QuadCount(), kMaxQuadsPerBuffer) << "one buffer holds the quad limit";
    EXPECT_EQ(Controller<TestSpriteController>(0).spriteCount.value, 4294967295u) << "the stored count is kept";
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kWhite, 8)) << "the first sprites are drawn";
}

// Four hostile counts on one slide want four full lists: together they stop at the
// show's budget (the objects made first keep theirs, later ones get what is left)
// and the show plays; dropping the show gives the budget back.
TEST_F(SpriteDrawTest, ManyHostileCountsShareTheShowBudget)
{
    ObjectList objects;
    for (int i = 0; i < 4; ++i) objects.push_back(SpriteDoc(kFirst, [](auto& s) { s.spriteCount.value = 4294967295u; }));
    Play(Recipe(BlackTexel, {SpritePicture(kFirst, WhiteTexel)}), std::move(objects), 0.05);
    // Holding a shared_ptr keeps the budget object alive after the show is gone, so its counters
    // can still be read at the end.
    const std::shared_ptr<ShowBudget> budget = Show().Budget();
    size_t live = 0;
    // The sprite lists belong to the show's objects, so they must be counted before the reset
    // below.
    for (size_t i = 0; i < 4; ++i) live += Sprites(i).size();
    EXPECT_EQ(Sprites(0).size(), std::min<size_t>(kMaxLiveElements, budget->ElementLimit()))
        << "the first object is made as whole as the budget allows";
    EXPECT_LT(Sprites(3).size(), size_t{kMaxLiveElements}) << "the last one meets the spent budget";
    EXPECT_LE(live, budget->Elements()) << "every live sprite is charged";
    EXPECT_LE(budget->Elements(), budget->ElementLimit());
    EXPECT_LE(budget->Bytes(), budget->ByteLimit());
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kWhite, 8)) << "the first sprites are drawn";
    // Destroying the show destroys its objects, and the charges for elements and bytes must both
    // return to exactly zero. A remainder would mean that something was charged and not given
    // back.
    scene_.show.reset();
    EXPECT_EQ(budget->Elements(), 0u) << "a dropped show gives its budget back";
    EXPECT_EQ(budget->Bytes(), 0u);
}

TEST_F(SpriteDrawTest, LegacyConversionNeverReplacesAStoredLinkWithAnEmptyOne)
{
    Play(Recipe(BlackTexel, {}), {});  // a current manager
    TestSpriteController controller;
    controller.firstImage.SetKey({L"", 42});  // the program's own picture 42
    controller.legacySecondImage.SetName(L"C:\\old\\second.png");
    // A duration without any frame is a mismatched pair. Conversion must clear it without taking
    // it as a reason to rewrite the first link.
    controller.legacyDurations = {0.5f};
    controller.ConvertLegacyImages();
    // The first link is replaced just when there are legacy frames to replace it with. The two
    // images are converted independently, so skipping the first does not stop the second.
    EXPECT_EQ(controller.firstImage.Stamp(), 42) << "no legacy frames: the stored stamp stays";
    EXPECT_EQ(controller.secondImage.GetPath(), L"C:\\old\\second.png") << "the second record still converts";
    EXPECT_TRUE(controller.legacyDurations.empty());
}

}  // namespace
