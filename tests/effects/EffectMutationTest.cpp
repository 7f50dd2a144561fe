// A slide holding every registered effect class (with a stored mask, both modes and
// the embedded compiled effects) mutated and truncated: each variant loads or is
// refused, and plays without a crash or a non-finite value reaching the device.
// The compiled effects are document bytes too: corrupted ones must be refused before
// D3DX, which crashes on some of them, parses them.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/FireEffect.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "effects/fullscreen/WeatherEffects.h"
#include "effects/lights/FlameLight.h"
#include "effects/lights/GlassBallLight.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/MatrixCodeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "effects/lights/WaterRingLight.h"
#include "support/BumpTextures.h"

namespace {

// The same key goes into an effect's ImageLink and into the recipe's image list in ValidDocument,
// and that ties the link to its embedded picture. Change a key here and both sides follow; a key
// spelled differently in one of the two places would leave the link naming nothing the slide
// carries.
const FileLinkKey kPattern{L"common_res.dll", 2001};
const FileLinkKey kWeatherImage{L"C:\\weather\\noise.png", 1767225600};

// Each builder returns the bytes of one whole slide, written by WriteEffectSlide. The tests use
// them in three ways: LoadAndPlay shows that the untouched document works and brings its
// resources, TruncateAndMutate feeds damaged copies, and SweepAllocationFailures loads it while
// allocations fail. The first use carries the other two, because damaging a document that was
// refused anyway would prove nothing.
class EffectMutationTest : public EffectSceneFixture {
protected:
    std::vector<uint8_t> ValidDocument()
    {
        // The lambda below only borrows the mask by reference; this holder keeps the texture alive
        // until the slide's bytes have been written at the end of the method.
        ComHolder<IDirect3DTexture9> mask = SolidTexture(0x80FFFFFF);
        ObjectList objects;
        // Has to stay first: TheValidDocumentPlaysEveryEffect looks for the stored mask on
        // Brush(0), and this is the one object in the list that is given a mask.
        objects.push_back(MakeEffect<DS_BackgroundCopy>([&](auto& e) {
            e.shift.extra1.value = 20;
            e.yFlag.value = 1;
            e.mode.value = 1;
            e.SetMaskTexture(mask.Get());
        }));
        objects.push_back(MakeEffect<DS_WavesFX>([](auto& e) { e.angle.value = 45; }));
        objects.push_back(MakeEffect<DS_LightFX>([](auto& e) { e.flickerMode.value = 3; }));
        objects.push_back(MakeEffect<DS_LightFX_II>([](auto& e) {
            e.blendMode.value = 2;
            e.mode.value = 1;
            e.strength.SetValue(60, nullptr);
            e.quad.SetCentred(D3DXVECTOR3(32, 32, 0), 40, 40);
        }));
        objects.push_back(MakeEffect<DS_PatternBrush>([](auto& e) {
            e.pattern = ImageLink(kPattern);
            e.angle.value = 30;
            e.mode.value = 1;
        }));
        // Both pattern brushes name the same key, so the one pattern embedded below serves two
        // links.
        objects.push_back(MakeEffect<DS_PatternBrushC>([](auto& e) { e.pattern = ImageLink(kPattern); }));
        objects.push_back(MakeEffect<DS_WaterFX>([](auto& e) { e.mode.value = 1; }));
        objects.push_back(MakeEffect<DS_MoveFX>([](auto& e) {
            e.motionMode.value = 1;
            e.angle.value = 30;
        }));
        objects.push_back(MakeEffect<DS_ExpandFX>([](auto& e) { e.centre.value = D3DXVECTOR3(16, 48, 0); }));
        objects.push_back(MakeEffect<DS_RadialWaveFX>([](auto& e) { e.mode.value = 1; }));
        objects.push_back(MakeEffect<DS_RotationFX>([](auto& e) {
            // Assigning effectLink chooses the compiled effect this object plays with. Its bytes
            // are part of the document, so damage can hit them as well as the plain fields.
            e.effectLink = ContentEffectLink(kRotationLink);
            e.ellipseRatio.SetValue(700, nullptr);
            e.speed.SetValue(100, nullptr);
        }));
        objects.push_back(MakeEffect<DS_BendFX>([](auto& e) {
            e.effectLink = ContentEffectLink(kBendLink);
            e.swing1.SetValue(100, nullptr);
            e.quad.SetCentred(D3DXVECTOR3(32, 32, 0), 30, 30);
        }));
        objects.push_back(MakeEffect<DS_PerspectiveFX>([](auto& e) {
            e.effectLink = ContentEffectLink(kPerspectiveLink);
            e.mode.value = 1;
            e.depth.SetValue(300, nullptr);
            e.squeeze.SetValue(2, nullptr);
        }));
        objects.push_back(Linked<DS_WaterfallFX>(kWaterfallLink, [](auto& e) {
            e.waveCount.value = 3;
            e.noiseAmplitude.SetValue(50, nullptr);
            e.noiseImage = ImageLink(kWeatherImage);
            e.mode.value = 1;
            e.quad.SetCentred(D3DXVECTOR3(32, 32, 0), 40, 40);
        }));
        objects.push_back(Linked<DS_CloudFX>(kCloudLink, [](auto& e) {
            e.cloudImage = ImageLink(kWeatherImage);
            e.density.SetValue(40, nullptr);
            e.shape.height.SetValue(4, nullptr);
            e.quad.SetCentred(D3DXVECTOR3(32, 32, 0), 50, 30);
        }));
        objects.push_back(Linked<DS_DayToNight>(kDayToNightLink, [](auto& e) {
            e.softLight.SetHSB(30, 50, 50);
            e.desaturation.SetValue(50, nullptr);
            e.mode.value = 1;
        }));
        objects.push_back(Linked<DS_RainOnGlass>(kCopyLink, [](auto& e) { e.mode.value = 1; }));
        objects.push_back(MakeEffect<DS_FireFX>([](auto& e) {
            e.mode.value = 1;
            e.textureSpan.SetValue(250, nullptr);
            e.quad.SetCentred(D3DXVECTOR3(32, 40, 0), 64, 48);
        }));
        // Counted before the move below, since a moved-from list need not keep its size. The test
        // compares this number with the objects that were loaded, so an object dropped by the
        // loader shows up.
        validObjects_ = objects.size();
        EffectSlideRecipe recipe{64, 64};
        recipe.images = FireImages({93, 8});
        // The pattern is the one image here with two pictures under its key, each 16 x 8, so
        // mutations also reach the stored form of an image with more than one picture.
        recipe.images.push_back({kPattern, {{16, 8, BandTexel, 0.25f}, {16, 8, StripeTexel, 0.5f}}});
        recipe.images.push_back({FileLinkKey{L"common_res.dll", 89}, {{16, 16, StripeTexel}}});
        recipe.images.push_back({kWeatherImage, {{16, 16, StripeTexel}}});
        return WriteEffectSlide(recipe, std::move(objects));
    }

    // Stays 0 until ValidDocument has run, so a test must build the document before it reads the
    // count.
    size_t validObjects_ = 0;

    // Images of the fire and the flame light under their module links ("common_res.dll", id).
    static std::vector<EmbeddedImage> FireImages(std::initializer_list<int32_t> ids)
    {
        std::vector<EmbeddedImage> images;
        // The innermost braces list the pictures of one image, here a single one of 16 x 16.
        // FireImages({7, 8, 62}) thus gives three images that differ only in their key.
        for (int32_t id : ids) images.push_back({FileLinkKey{L"common_res.dll", id}, {{16, 16, StripeTexel}}});
        return images;
    }

    // The picture lights that bring resources of their own, and the water rings, each
    // under a composing light effect: the underwater light with its effect, the lake with
    // a bump map, the falling glyphs with their strip, the flame light with its fire,
    // shimmer and their images, the glass ball with an overlay and a background; the
    // picture 64 x 64 unless given.
    std::vector<uint8_t> LightDocument(LightFactory light, std::vector<EmbeddedImage> images = {}, UINT width = 64,
                                       UINT height = 64)
    {
        EffectSlideRecipe recipe{width, height};
        recipe.makeLight = std::move(light);
        recipe.images = std::move(images);
        // The slide carries a single object, so what these documents add to ValidDocument is the
        // light and its resources.
        return WriteEffectSlide(recipe, List(MakeEffect<DS_LightFX>([](auto& e) { e.mode.value = 1; })));
    }
    std::vector<uint8_t> UnderwaterDocument()
    {
        return LightDocument([](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<FakeUndervater>();
            // The factory receives the link to the slide's picture and has to store it itself;
            // WaterRingDocument relies on this to put another link in its place.
            light->imageLink = picture;
            light->effect.mode.value = 1;
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        });
    }
    std::vector<uint8_t> FlameDocument()
    {
        return LightDocument([](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<DS_FlameLight>();
            light->imageLink = picture;
            light->flameHeight.value = 40;
            // A span of 0 is the edge case here; the fire in ValidDocument plays with 250.
            light->fire.textureSpan.SetValue(0, nullptr);
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        }, FireImages({7, 8, 62}));
    }
    std::vector<uint8_t> LakeDocument()
    {
        // Each texel gets a pair of its own: x = 3, y = 5 gives 0x35 and 0xC3. With 8 texels a
        // side the second byte ends at 0xC7; a side above 64 would wrap it past 0xFF.
        const ComHolder<IDirect3DTexture9> bump = MakeBumpTexture(device_.Get(), 8, [](UINT x, UINT y) {
            return std::pair{uint8_t(0x30 + y), uint8_t(0xC0 + x)};
        });
        // Captures the bump texture by reference, so the factory may run only while this method
        // does. That holds because LightDocument returns finished bytes and not the factory.
        return LightDocument([&](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<FakeLake2D>();
            light->imageLink = picture;
            light->SetBumpTexture(bump.Get());
            light->horizon.SetValue(0, nullptr);
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        });
    }

    // Water rings over a 3:1 strip or a missing picture, steep and quickly dropping.
    std::vector<uint8_t> WaterRingDocument(int mode, bool missingPicture)
    {
        return LightDocument([mode, missingPicture](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<DS_WaterRingLight>();
            // LightDocument gets an empty image list below, so this key matches no embedded image
            // and the light has to cope without its picture.
            light->imageLink = missingPicture ? ImageLink(FileLinkKey{L"C:\\slides\\missing.png", 3}) : picture;
            light->mode.value = mode;
            light->heightGain.value = 40;
            light->dropRate.SetValue(600, nullptr);
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        }, {}, 96, 32);
    }

    // The falling-glyph light in luminance mode with its glyph strip.
    std::vector<uint8_t> GlyphDocument()
    {
        return LightDocument(
            [](const DS_ImageFileLink& picture) {
                auto light = std::make_unique<DS_MatrixCodeLight>();
                light->imageLink = picture;
                light->backgroundMode.value = 1;
                light->cellSize.value = 4;
                light->speed.value = 100;
                light->flicker.value = 1;
                return std::unique_ptr<DS_2D_Light>(std::move(light));
            },
            {{FileLinkKey{L"common_res.dll", 40}, {{16, 64, StripeTexel}}}});
    }

    // The glass ball over its gradient (overlay 1 embedded, the stand's image missing)
    // or over its background image (a 16:9 plain file), scrolling.
    std::vector<uint8_t> GlassBallDocument(int backgroundMode)
    {
        const FileLinkKey background{L"C:\\glass\\background.png", 1767225600};
        return LightDocument(
            [=](const DS_ImageFileLink& picture) {
                auto light = std::make_unique<DS_GlassBallLight>();
                light->imageLink = picture;
                light->backgroundMode.value = backgroundMode;
                light->backgroundImage = ImageLink(background);
                // Background mode 0 plays motion mode 1, and 1 plays 2. The link and its image are
                // stored in both cases, so the two documents differ in these two modes alone.
                light->motionMode.value = 1 + backgroundMode;
                // Asks for the stand although the image list below holds only the overlay and the
                // background, which makes the light handle a resource it cannot find.
                light->standFlag.value = 1;
                light->ballPosition.value = {40, -30};
                light->refraction.value = 50;
                light->topColour.value = 0x00FF0000;
                return std::unique_ptr<DS_2D_Light>(std::move(light));
            },
            {{FileLinkKey{L"common_res.dll", 58}, {{16, 16, StripeTexel}}}, {background, {{32, 18, BandTexel}}}});
    }
};

TEST_F(EffectMutationTest, TheValidDocumentPlaysEveryEffect)
{
    // An ASSERT, because the lines after it index into the slide and would have nothing to index
    // if the load had failed.
    ASSERT_TRUE(LoadAndPlay(ValidDocument()));
    ASSERT_EQ(Show().Slides()[0]->Objects().size(), validObjects_);
    for (size_t i = 0; i < validObjects_; ++i) EXPECT_NE(EffectOf(i), nullptr) << i;
    EXPECT_NE(Brush(0).Effect().MaskTexture(), nullptr);
}

TEST_F(EffectMutationTest, TruncationsAndRandomMutationsLoadOrAreRefused)
{
    TruncateAndMutate(ValidDocument(), 600, 20261213);
}

TEST_F(EffectMutationTest, TheLightsDocumentsPlayTheirResources)
{
    ASSERT_TRUE(LoadAndPlay(UnderwaterDocument()));
    // The pointer form of the cast gives null for a light of another type, which the ASSERT then
    // reports; the reference form would throw. Each such pointer is used only until the next
    // LoadAndPlay loads another show.
    auto* underwater = dynamic_cast<FakeUndervater*>(&Light());
    ASSERT_NE(underwater, nullptr);
    EXPECT_NE(underwater->effect.Effect(), nullptr);
    ASSERT_TRUE(LoadAndPlay(LakeDocument()));
    auto* lake = dynamic_cast<FakeLake2D*>(&Light());
    ASSERT_NE(lake, nullptr);
    EXPECT_NE(lake->BumpTexture(), nullptr) << "the bump map's DDS";
    ASSERT_TRUE(LoadAndPlay(FlameDocument()));
    auto* flame = dynamic_cast<DS_FlameLight*>(&Light());
    ASSERT_NE(flame, nullptr);
    // The flame light owns two effects, the fire and the distortion, each with a texture. All four
    // are checked, since one could fail to load while the others still draw.
    EXPECT_NE(flame->fire.Effect(), nullptr);
    EXPECT_NE(flame->fire.PatternTexture(), nullptr);
    EXPECT_NE(flame->distortion.Effect(), nullptr);
    EXPECT_NE(flame->distortion.BumpTexture(), nullptr);
    ASSERT_TRUE(LoadAndPlay(GlyphDocument()));
    auto* glyphs = dynamic_cast<DS_MatrixCodeLight*>(&Light());
    ASSERT_NE(glyphs, nullptr);
    EXPECT_NE(glyphs->GlyphTexture(), nullptr) << "the glyph strip";
    for (const int mode : {0, 1}) {
        // Mode 0 runs with the 96 x 32 picture and mode 1 with the absent one. CanDraw is expected
        // in both, so a picture that cannot be found must not stop the rings.
        ASSERT_TRUE(LoadAndPlay(WaterRingDocument(mode, mode == 1)));
        auto* water = dynamic_cast<DS_WaterRingLight*>(&Light());
        ASSERT_NE(water, nullptr);
        EXPECT_TRUE(water->Ripple().CanDraw()) << "the strip drawn";
    }
    for (int mode : {0, 1}) {
        ASSERT_TRUE(LoadAndPlay(GlassBallDocument(mode)));
        auto* ball = dynamic_cast<DS_GlassBallLight*>(&Light());
        ASSERT_NE(ball, nullptr);
        EXPECT_NE(ball->SphereMap(), nullptr);
        EXPECT_NE(ball->BackgroundTexture(), nullptr) << "the gradient or the image";
    }
}

TEST_F(EffectMutationTest, TheLightsDocumentsMutatedLoadOrAreRefused)
{
    TruncateAndMutate(UnderwaterDocument(), 300, 20261214);
    TruncateAndMutate(LakeDocument(), 300, 20261215);
    TruncateAndMutate(FlameDocument(), 300, 20261216);
    TruncateAndMutate(GlyphDocument(), 300, 20261217);
    // The water rings and the glass ball come in two variants, and each is damaged separately
    // because a variant stores other modes or links than its twin.
    TruncateAndMutate(WaterRingDocument(0, false), 100, 20261218);
    TruncateAndMutate(WaterRingDocument(1, true), 100, 20261219);
    TruncateAndMutate(GlassBallDocument(0), 100, 20261220);
    TruncateAndMutate(GlassBallDocument(1), 100, 20261221);
}

// Every effect, then each light, loaded and played while allocations in turn fail (kHeavyDocumentSweep).
TEST_F(EffectMutationTest, AllocationFailuresEndInAShowOrAShownError)
{
    // All the documents are built here, before the sweep starts, so that no builder runs into a
    // failing allocation. The water rings use mode 1 with a picture present, a pairing the other
    // tests do not have.
    const std::pair<const char*, std::vector<uint8_t>> documents[] = {
        {"every effect", ValidDocument()},         {"underwater", UnderwaterDocument()},
        {"lake", LakeDocument()},                  {"flame", FlameDocument()},
        {"glyphs", GlyphDocument()},               {"water rings", WaterRingDocument(1, false)},
        {"glass ball", GlassBallDocument(1)},
    };
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        const SweepCounts counts = SweepAllocationFailures(document, {0.0, 0.5, 40.0}, kHeavyDocumentSweep);
        PrintSweep(name, counts);
        // Without a single run ending out of memory the sweep would have tested nothing, so a
        // count of 0 is itself a failure.
        EXPECT_GT(counts.outOfMemory, 0u);
        // Stops at the first document that fails; SCOPED_TRACE has already put its name into the
        // message.
        if (HasFailure()) return;
    }
}

}  // namespace
