// The air brushes on a real device, over a mid-grey 256 x 256 picture that covers the
// back buffer texel for texel: twinkling stars in colour 1 with its transparency (plain
// with or without an effect), glints through the mask in each blend mode, the aurora
// swaying, brush frames stepping, a brush on a cycle that starts invisible, and the
// night's objects across a device reset.
#include "ParticleSceneFixture.h"

#include "objects/generators/AirBrushes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const Rgba kGrey{128, 128, 128}, kWhite{255, 255, 255}, kDarkRed{64, 0, 0};
const FileLinkKey kWhiteImage = ParticlePictureLink(11), kBrushImage = ParticlePictureLink(12);

// 0x80 is 128, so a pixel no brush has touched compares equal to kGrey.
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }

EmbeddedImage SolidImage(const FileLinkKey& link, D3DCOLOR colour, UINT side = kParticlePictureSide)
{
    return {link, {{side, side, [colour](UINT, UINT) { return colour; }}}};
}

// Three frames of 0.2 s: red, green, blue.
EmbeddedImage BrushFrames()
{
    EmbeddedImage image{kBrushImage, {}};
    for (D3DCOLOR colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
        image.frames.push_back({32, 32, [colour](UINT, UINT) { return colour; }, 0.2f});
    return image;
}

// The tests hand Play a recipe and a list of brushes, then compare single pixels of the back
// buffer with worked-out colours. The last number given to Near is the tolerance.
class AirBrushDrawTest : public ParticleSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        // Both brush images are embedded in the recipe because the brushes name them by link.
        EffectSlideRecipe recipe = PlainRecipe(GreyTexel, {SolidImage(kWhiteImage, 0xFFFFFFFF), BrushFrames()});
        recipe.embeddedEffects = {kParticleMaskLink};
        return recipe;
    }

    // A brush of class T drawing the white image, one point of size and alpha 1 at each of `at`.
    template <class T>
    static std::unique_ptr<T> Brush(std::initializer_list<D3DXVECTOR3> at, unsigned int side,
                                    const std::function<void(T&)>& set = {})
    {
        auto brush = std::make_unique<T>();
        brush->textures.emplace_back(DS_FileLink3(kWhiteImage));
        brush->pointSize.value = side;
        for (const D3DXVECTOR3& p : at) {
            brush->points.emplace_back(p.x, p.y, p.z);
            brush->points.back().channels[9] = 0.0f;  // a glint's starting angle
        }
        // Runs last, so a test can overrule anything set up above, including the points.
        if (set) set(*brush);
        return brush;
    }
};

TEST_F(AirBrushDrawTest, TwinklingStarsShowColourOneAtItsTransparencyWithOrWithoutAnEffect)
{
    for (bool effect : {false, true}) {
        Play(Recipe(), List(Brush<DS_TwinklingStars>({{64, 64, 0}, {192, 192, 0}}, 32, [&](DS_TwinklingStars& s) {
                 s.colour1.colour.value = 0x000000FF;    // red
                 s.colour1.alpha.SetValue(50, nullptr);  // alpha byte 127
                 s.blendMode.value = 1;
                 if (effect) s.effectLink = ContentEffectLink(kParticleMaskLink);
             })),
             0.5);
        const PixelProbe probe = ProbeBackBuffer();
        // Red at 127 / 255 over grey 128: the red channel is 127 + 128 x 128 / 255, about 191, and
        // the other two keep 128 x 128 / 255, about 64.
        for (const auto& [x, y] : {std::pair{64, 64}, {192, 192}})
            EXPECT_TRUE(probe.Near(x, y, {191, 64, 64}, 6)) << "effect " << effect << " at " << x << "," << y;
        // This point lies outside both 32-pixel stars, so it shows that the rest of the picture is
        // left alone.
        EXPECT_TRUE(probe.Near(128, 20, kGrey, 2)) << "effect " << effect;
        EXPECT_FALSE(Particles(0).NeedsBackground()) << "effect " << effect << ": no mask target, no request";
        EXPECT_FALSE(Generator<DS_TwinklingStars>(0).MaskRouteReady());
    }
}

TEST_F(AirBrushDrawTest, GlintsJoinBothColoursInTheMaskAndComposeByEachBlendMode)
{
    // Batch 0 in colour 2 (dark red, opaque), batch 1 in colour 1 at transparency 100,
    // which adds nothing to the join; the glint at full size whatever its cycle.
    const auto glint = [](int32_t mode, bool effect) {
        return Brush<DS_Bling>({{128, 128, 0}}, 64, [=](DS_Bling& b) {
            // Brush has already added one texture. This adds the second, to go with the two
            // batches.
            b.textures.emplace_back(DS_FileLink3(kWhiteImage));
            // The low byte is red: 0x40 is 64, the dark red expected in the middle.
            b.colour2.colour.value = 0x00000040;
            b.colour1.alpha.SetValue(100, nullptr);
            b.glintSpeed.SetValue(50, nullptr);
            b.growTime.SetValue(50, nullptr);
            b.shrinkTime.SetValue(50, nullptr);
            // The drawn size runs from this minimum up to full size, so a minimum of 100 percent
            // leaves the cycle nothing to change.
            b.minimumSize.SetValue(100, nullptr);
            b.blendMode.value = mode;
            if (effect) b.effectLink = ContentEffectLink(kParticleMaskLink);
        });
    };
    // The red channel, with 64 drawn over 128: mode 0 replaces it with 64, mode 1 gives 255 - 127
    // x 191 / 255 = 160, mode 2 gives 128 x 255 / 191 = 171 and mode 3 adds up to 192. Modes 1 and
    // 2 ask for the scene behind the brush.
    const struct {
        int32_t mode;
        Rgba centre;
        bool needsBackground;
    } cases[] = {{0, kDarkRed, false}, {1, {160, 128, 128}, true}, {2, {171, 128, 128}, true}, {3, {192, 128, 128}, false}};
    for (const auto& c : cases) {
        Play(Recipe(), List(glint(c.mode, true)), 0.5);
        const PixelProbe masked = ProbeBackBuffer();
        EXPECT_TRUE(masked.Near(128, 128, c.centre, 4)) << "mode " << c.mode;
        EXPECT_TRUE(masked.Near(128, 20, kGrey, 2)) << "mode " << c.mode;
        EXPECT_TRUE(Generator<DS_Bling>(0).MaskDrawn()) << "mode " << c.mode;
        EXPECT_EQ(Particles(0).NeedsBackground(), c.needsBackground) << "mode " << c.mode;

        // Without an effect the blend mode has no part in the result: each mode gives the plain
        // dark red and no request for the scene.
        Play(Recipe(), List(glint(c.mode, false)), 0.5);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kDarkRed, 4)) << "mode " << c.mode << ", plain";
        EXPECT_FALSE(Particles(0).NeedsBackground()) << "mode " << c.mode << ", plain";
    }
}

TEST_F(AirBrushDrawTest, TheAuroraCurtainSwaysSidewaysOnItsClock)
{
    Play(Recipe(), List(Brush<DS_Aurora>({{128, 128, 0}}, 16, [](DS_Aurora& a) {
             a.effectLink = ContentEffectLink(kParticleMaskLink);
             a.curtainHeight.value = 120;
             a.sway.amplitude.SetValue(60, nullptr);
             a.sway.speed.SetValue(100, nullptr);  // 3 radians a second
         })));
    PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 100, kWhite, 4)) << "at rest, the curtain stands on the point";
    // The curtain is centred on the point, so it reaches from y 68 to 188 and leaves y 40 free.
    EXPECT_TRUE(probe.Near(128, 40, kGrey, 2)) << "120 pixels high";
    bool swayedFar = false;
    // At 3 radians a second, 1.2 s covers about 3.6 radians: out to the full 60 pixels and back
    // through the middle.
    for (double t = 0.0; t < 1.2; t += 1.0 / 60) {
        Frame(t);
        const double clock = Generator<DS_Aurora>(0).sway.speed.AccumulatedTime();
        // The expected place comes from the generator's own accumulated clock and not from t, so
        // the check follows the time the brush has really used.
        const int x = 128 + static_cast<int>(std::lround(60.0 * std::sin(clock)));
        // The curtain is 16 pixels wide. Near the middle it would still cover x 128, so those
        // frames cannot show that it has left its rest.
        if (std::abs(x - 128) < 30) continue;
        probe = ProbeBackBuffer();
        ASSERT_TRUE(probe.Near(x, 128, kWhite, 4)) << "t " << t << ": the curtain at x " << x;
        ASSERT_TRUE(probe.Near(128, 128, kGrey, 2)) << "t " << t << ": and gone from its rest";
        swayedFar = true;
    }
    // Guards against a curtain that stays still, for which the loop would skip each frame and
    // check nothing.
    EXPECT_TRUE(swayedFar);
}

TEST_F(AirBrushDrawTest, ACustomBrushStepsItsFramesOnItsClock)
{
    Play(Recipe(), List(Brush<DS_CustomAirBrush>({{128, 128, 0}}, 48, [](DS_CustomAirBrush& b) {
             b.brushImage = ImageLink(kBrushImage);
             b.frameSpeed.SetValue(100, nullptr);
         })));
    EXPECT_FLOAT_EQ(Generator<DS_CustomAirBrush>(0).aspect, 1.0f);
    const Rgba frames[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        // Stops 0.1 s into each 0.2 s frame, well away from a change of frame. The fourth stop, at
        // 0.7 s, is past the 0.6 s of the three frames and must show red again.
        const double until = 0.1 + 0.2 * k;
        for (double t = 0.2 * k; t < until; t += 1.0 / 60) Frame(t);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 128, frames[k], 4)) << "frame " << k;
        // 52 pixels below the centre, outside the half side of 24.
        EXPECT_TRUE(probe.Near(128, 180, kGrey, 2)) << "48 pixels wide";
    }
}

TEST_F(AirBrushDrawTest, ABrushWhoseCycleStartsInvisibleShowsOnceItIsVisible)
{
    auto brush = Brush<DS_CustomAirBrush>({{128, 128, 0}}, 48,
                                          [](DS_CustomAirBrush& b) { b.brushImage = ImageLink(kBrushImage); });
    DS_TimeLineControl& cycle = brush->TimeLine();
    cycle.mode.value = 1;
    cycle.SetCycleMilliseconds(100, 60000, 100, 500);
    Play(Recipe(), List(std::move(brush)));
    // The visibility is checked as well as the pixel, because a grey pixel alone could also come
    // from a brush that failed to draw.
    EXPECT_EQ(Object(0).Constructor().TimeLine().GetVisibility(), 0.0f);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kGrey, 2)) << "invisible at first";
    for (double t = 0.1; t < 1.5; t += 1.0 / 60) Frame(t);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {255, 0, 0}, 4)) << "shown once the cycle is visible";
}

TEST_F(AirBrushDrawTest, TwinklingStarsAndAuroraPlayOnAcrossADeviceReset)
{
    ObjectList night;
    night.push_back(Brush<DS_TwinklingStars>({{64, 64, 0}}, 32));
    night.push_back(Brush<DS_Aurora>({{192, 160, 0}}, 16, [](DS_Aurora& a) {
        a.effectLink = ContentEffectLink(kParticleMaskLink);
        a.blendMode.value = 1;  // screen: asks for the scene
        a.curtainHeight.value = 100;
    }));
    Play(Recipe(), std::move(night), 0.5);
    // Both brushes have to be on screen before the reset, or the checks after it would say nothing
    // about the reset.
    ASSERT_TRUE(ProbeBackBuffer().Near(64, 64, kWhite, 4));
    ASSERT_TRUE(ProbeBackBuffer().Near(192, 150, kWhite, 4));
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(1.0);
    const PixelProbe after = ProbeBackBuffer();
    EXPECT_TRUE(after.Near(64, 64, kWhite, 4));
    EXPECT_TRUE(after.Near(192, 150, kWhite, 4));
    EXPECT_TRUE(after.Near(128, 20, kGrey, 2));
    // White is the result with or without the mask, so the pixels cannot show which way the aurora
    // was drawn. This shows that its mask route is ready again after the reset.
    EXPECT_TRUE(Generator<DS_Aurora>(1).MaskRouteReady());
}

}  // namespace
