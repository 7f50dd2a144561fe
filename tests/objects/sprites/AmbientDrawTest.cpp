// Ambient and placed sprites on a real device, pixels read back: a 256 x 256 picture
// covering the back buffer texel for texel (Stretch, camera still).
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"

#include "slides/SlideTestSupport.h"

#include "SpriteSceneFixture.h"

#include <cmath>
#include <optional>

namespace {

using AmbientDrawTest = SpriteSceneFixture;

// One key serves both the embedded picture and the controller's firstImage, which is how the
// sprite finds its image.
const FileLinkKey kImage = SpritePictureLink(1);
const Rgba kYellow{255, 255, 0};

D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }
D3DCOLOR GreenTexel(UINT, UINT) { return 0xFF00FF00; }

// Leaves the slide with no embedded effects and exactly one image, so the pixels read back come
// from the picture and the sprite alone.
EffectSlideRecipe Recipe(TexelFunction picture, EmbeddedImage image)
{
    EffectSlideRecipe recipe(256, 256, std::move(picture));
    recipe.embeddedEffects.clear();
    recipe.images = {std::move(image)};
    return recipe;
}

// Works for any controller with firstImage and spriteSize. Tests set the remaining fields before
// moving it into List; afterwards they reach it through Controller, as the pointer has been given
// away.
template <class T>
std::unique_ptr<T> MakeController(unsigned int size)
{
    auto c = std::make_unique<T>();
    c->firstImage.SetKey(kImage);
    c->spriteSize.value = size;
    return c;
}

// The middle of the lit run of row y (brightness above half), if any.
std::optional<float> LitColumn(const PixelProbe& probe, int y)
{
    // Only red is read, so this suits white sprites on black, not green ones. Gaps between the
    // first and last lit pixel are ignored: a run from 120 to 135 gives 127.5.
    int first = -1, last = -1;
    for (int x = 0; x < 256; ++x) {
        if (probe.At(x, y).r < 128) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return std::nullopt;
    return (first + last) * 0.5f;
}

// Measures the lean as the sideways shift between two rows near the top and bottom. At 80 degrees
// the shaft is 10 off upright, and tan 10 is 0.176: about 42 pixels over the 239 rows, to the left
// going down.
TEST_F(AmbientDrawTest, AShaftLeansForwardOrBackByItsAngle)
{
    struct Case {
        unsigned int angle;
        float lean;  // x per y down the picture
        const char* what;
    };
    for (const Case& c : {Case{80, -0.176f, "80: /"}, Case{100, 0.176f, "100: \\"}, Case{90, 0.0f, "90: |"}}) {
        auto shaft = MakeController<DS_GodRayConstructor>(16);
        shaft->rayAngle.value = c.angle;
        shaft->leftFraction = shaft->rightFraction = 0.5f;  // standing at x 128
        // LitColumn skips pixels below 128, so a dim shaft would not be found.
        shaft->alphaMin = 1.0f;
        Play(Recipe(BlackTexel, SpritePicture(kImage, WhiteTexel, 16, 64)), List(std::move(shaft)));
        const PixelProbe probe = ProbeBackBuffer();
        const auto top = LitColumn(probe, 8), bottom = LitColumn(probe, 247);
        // Both columns are dereferenced below, so the test has to stop here if either row is dark.
        ASSERT_TRUE(top && bottom) << c.what;
        EXPECT_NEAR((*bottom - *top) / (247 - 8), c.lean, 0.01f) << c.what;
        EXPECT_NEAR((*top + *bottom) * 0.5f, 128.0f, 1.5f) << c.what << ": about its centre";
    }
}

TEST_F(AmbientDrawTest, ABladeShowsMirroredOrNot)
{
    // A right axis of -1 reverses the quad's winding, and back-face culling would then drop it.
    // The same pixels are expected on both sides.
    for (float side : {1.0f, -1.0f}) {
        auto grass = MakeController<DS_GrassConstructor>(128);  // a 16 x 128 blade: 16 wide, 128 high
        grass->leftFraction = grass->rightFraction = 0.5f;
        Play(Recipe(BlackTexel, SpritePicture(kImage, GreenTexel, 16, 128)), List(std::move(grass)));
        // The sprite exists only once the scene is playing, so its axis is set here and another
        // frame is drawn to show it.
        Sprites(0)[0]->rightAxis = {side, 0.0f, 0.0f};
        Frame(1.0 / 60.0);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 240, kGreen, 8)) << "side " << side << ": the root";
        // The blade stands on the bottom edge and fills rows 128 to 255, so row 120 is just above
        // it. Its 16 columns lie around x 128, well clear of x 100.
        EXPECT_TRUE(probe.Near(128, 120, kBlack, 8)) << "above the blade's 128 pixels";
        EXPECT_TRUE(probe.Near(100, 240, kBlack, 8)) << "16 pixels wide";
    }
}

TEST_F(AmbientDrawTest, ALightningFlashAddsLightWhateverTheVisibility)
{
    auto lightning = MakeController<DS_LightingConstructor>(64);
    Play(Recipe(GreyTexel, SpritePicture(kImage, [](UINT, UINT) -> D3DCOLOR { return 0xFF404040; })),
         List(std::move(lightning)), 0.05);
    const SpriteState& bolt = *Sprites(0)[0];
    // With an alpha near zero the unchanged picture would pass the pixel check, so the flash has
    // to be visible first.
    ASSERT_GT(bolt.alpha, 0.5f) << "flashing since the second frame";
    EXPECT_LT(Object(0).Constructor().TimeLine().GetVisibility(), 0.2f) << "its cycle has barely begun";
    // The bolt's texel is 64 in each channel, scaled by the alpha in the colour's top byte: alpha
    // 128 adds 32 and gives 160, alpha 255 adds 64 and gives 192, so the sum fits in a byte.
    const int added = 64 * (bolt.colour >> 24) / 255;
    EXPECT_TRUE(ProbeBackBuffer().Near(static_cast<int>(bolt.position.x), static_cast<int>(bolt.position.y),
                                       Rgba{uint8_t(128 + added), uint8_t(128 + added), uint8_t(128 + added)}, 3))
        << "the picture plus the bolt (alpha blending would darken it)";
}

TEST_F(AmbientDrawTest, GrassStopsWhileFadingOutUnderCouplingTwoAndFadesUnderOne)
{
    for (int coupling : {2, 1}) {
        SCOPED_TRACE(coupling);
        auto grass = MakeController<DS_GrassConstructor>(64);
        grass->TimeLine().mode.value = 2;
        grass->TimeLine().coupling.value = coupling;
        // Play runs to 3.5, past the window's end, so the fade is complete before anything is
        // compared.
        ASSERT_TRUE(grass->TimeLine().AddWindow({0.0f, 3.0f, 0.0f, 1.0f}));  // fading out from 1 s to 3 s
        Play(Recipe(BlackTexel, SpritePicture(kImage, GreenTexel, 16, 128)), List(std::move(grass)), 3.5);
        auto& controller = Controller<DS_GrassConstructor>(0);
        // The lean stands for the sprite's clock: it is taken once, then compared after another
        // half second of frames. Exact equality is right for a stopped clock, since nothing may
        // move at all.
        const float lean = Sprites(0)[0]->upAxis.x;
        for (double t = 3.5; t <= 4.0; t += 1.0 / 60.0) Frame(t);
        // An opaque colour goes in, so any fading shows in the top byte of the result.
        const D3DCOLOR colour = controller.GetParticleColour(0xFF00FF00);
        if (coupling == 2) {
            EXPECT_EQ(Sprites(0)[0]->upAxis.x, lean) << "the clock stood still";
            EXPECT_EQ(colour, 0xFF00FF00u) << "not faded";
        } else {
            EXPECT_NE(Sprites(0)[0]->upAxis.x, lean) << "the clock runs on";
            EXPECT_EQ(colour >> 24, 0u) << "faded out";
        }
    }
}

// The turn is anticlockwise on screen. The picture spans 150 to 250 about (200, 200), and each
// probe lies 25 pixels from the centre both ways, in the middle of a quadrant.
TEST_F(AmbientDrawTest, APlacedPictureStandsTurnedAboutItsCentre)
{
    auto placed = MakeController<DS_StatObjConstructor>(100);
    placed->rotation.value = 90;
    placed->placement.extra1.value = 200;
    placed->placement.extra2.value = 200;
    Play(Recipe(BlackTexel, SpritePicture(kImage, QuadrantTexel)), List(std::move(placed)));
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(175, 225, kRed, 8)) << "top-left quadrant at the bottom left";
    EXPECT_TRUE(probe.Near(175, 175, kGreen, 8)) << "top-right at the top left";
    EXPECT_TRUE(probe.Near(225, 225, kBlue, 8)) << "bottom-left at the bottom right";
    EXPECT_TRUE(probe.Near(225, 175, kYellow, 8));
    // The test sets only the centre, in extra1 and extra2, so these edges were filled in by the
    // controller.
    const MediaRectangle& p = Controller<DS_StatObjConstructor>(0).placement;
    EXPECT_EQ(p.left.value, 149) << "150 less a hair of the float turn, truncated";
    EXPECT_EQ(p.bottom.value, 250);
}

TEST_F(AmbientDrawTest, OnlyAClearedPlacementFlagCentresTheObject)
{
    Play(Recipe(BlackTexel, SpritePicture(kImage, QuadrantTexel)), {});  // a device and a manager
    for (bool flag : {true, false}) {
        DS_StatObjConstructor placed;
        placed.spriteSize.value = 10;
        placed.placement.extra1.value = 30;
        placed.placement.extra2.value = 40;
        placed.placementFlag = flag;
        // The caller owns the object that CreateObject returns.
        const std::unique_ptr<DS_ABObj> object(placed.CreateObject());
        const auto& sprites = dynamic_cast<DS_SpriteArrayObj&>(*object).Geometry().Sprites();
        ASSERT_EQ(sprites.size(), 1u);
        // With the flag cleared, the stored 30 and 40 give way to the middle of the 256-pixel
        // slide.
        const float x = flag ? 30.0f : 128.0f, y = flag ? 40.0f : 128.0f;
        EXPECT_EQ(sprites[0]->position.x, x) << "flag " << flag;
        EXPECT_EQ(sprites[0]->position.y, y) << "flag " << flag;
        // The flag ends up set in both cases, so creating the object also turns a cleared one back
        // on.
        EXPECT_TRUE(placed.placementFlag);
    }
}

TEST_F(AmbientDrawTest, ADischargeShowsAnotherFrameAtEveryStep)
{
    auto discharge = MakeController<DS_DischargeConstructor>(64);
    discharge->sheetFlag = true;
    // The 256 x 64 sheet holds four frames side by side, each 64 wide, so the colour at the
    // sprite's centre tells which one is showing.
    discharge->frameCount = 4;
    discharge->framesPerSecond = 12.0f;
    discharge->placement.extra1.value = 128;
    discharge->placement.extra2.value = 128;
    Play(Recipe(BlackTexel, SpritePicture(kImage, BandTexel, 256, 64)), List(std::move(discharge)));
    const auto& geometry = dynamic_cast<DS_SpriteArrayObj&>(Object(0)).Geometry();
    Rgba shown = ProbeBackBuffer().At(128, 128);
    unsigned int frame = geometry.SheetFrame();
    int steps = 0;
    for (double t = 1.0 / 60.0; t <= 1.5; t += 1.0 / 60.0) {
        Frame(t);
        // At 12 steps a second, drawn at 60, about five frames pass between steps; those without a
        // change are skipped.
        if (geometry.SheetFrame() == frame) continue;
        ++steps;
        frame = geometry.SheetFrame();
        const Rgba now = ProbeBackBuffer().At(128, 128);
        EXPECT_NE(ToString(now), ToString(shown)) << "step " << steps;
        // Each step is compared with the one just before it, so returning to an earlier frame
        // later on is allowed.
        shown = now;
    }
    // Without this count a sheet that never moved would pass. About 18 steps fit into 1.5 seconds,
    // which leaves some margin.
    EXPECT_GE(steps, 12);
}

}  // namespace
