// A slide holding every registered effect class (with a stored mask, both modes and
// the embedded compiled effects) mutated and truncated: each variant loads or is
// refused, and plays without a crash or a non-finite value reaching the device.
// The compiled effects are document bytes too: corrupted ones must be refused before
// D3DX, which crashes on some of them, parses them.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "support/BumpTextures.h"

namespace {

const FileLinkKey kPattern{L"common_res.dll", 2001};

class EffectMutationTest : public EffectSceneFixture {
protected:
    std::vector<uint8_t> ValidDocument()
    {
        ComHolder<IDirect3DTexture9> mask = SolidTexture(0x80FFFFFF);
        ObjectList objects;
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
        objects.push_back(MakeEffect<DS_PatternBrushC>([](auto& e) { e.pattern = ImageLink(kPattern); }));
        objects.push_back(MakeEffect<DS_WaterFX>([](auto& e) { e.mode.value = 1; }));
        objects.push_back(MakeEffect<DS_MoveFX>([](auto& e) {
            e.motionMode.value = 1;
            e.angle.value = 30;
        }));
        objects.push_back(MakeEffect<DS_ExpandFX>([](auto& e) { e.centre.value = D3DXVECTOR3(16, 48, 0); }));
        objects.push_back(MakeEffect<DS_RadialWaveFX>([](auto& e) { e.mode.value = 1; }));
        objects.push_back(MakeEffect<DS_RotationFX>([](auto& e) {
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
        validObjects_ = objects.size();
        EffectSlideRecipe recipe{64, 64};
        recipe.images.push_back({kPattern, {{16, 8, BandTexel, 0.25f}, {16, 8, StripeTexel, 0.5f}}});
        recipe.images.push_back({FileLinkKey{L"common_res.dll", 89}, {{16, 16, StripeTexel}}});
        return WriteEffectSlide(recipe, std::move(objects));
    }

    size_t validObjects_ = 0;

    // The picture lights that bring resources of their own, each under a composing
    // light effect: the underwater light with its effect, the lake with a bump map.
    std::vector<uint8_t> LightDocument(LightFactory light)
    {
        EffectSlideRecipe recipe{64, 64};
        recipe.makeLight = std::move(light);
        return WriteEffectSlide(recipe, List(MakeEffect<DS_LightFX>([](auto& e) { e.mode.value = 1; })));
    }
    std::vector<uint8_t> UnderwaterDocument()
    {
        return LightDocument([](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<FakeUndervater>();
            light->imageLink = picture;
            light->effect.mode.value = 1;
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        });
    }
    std::vector<uint8_t> LakeDocument()
    {
        const ComHolder<IDirect3DTexture9> bump = MakeBumpTexture(device_.Get(), 8, [](UINT x, UINT y) {
            return std::pair{uint8_t(0x30 + y), uint8_t(0xC0 + x)};
        });
        return LightDocument([&](const DS_ImageFileLink& picture) {
            auto light = std::make_unique<FakeLake2D>();
            light->imageLink = picture;
            light->SetBumpTexture(bump.Get());
            light->horizon.SetValue(0, nullptr);
            return std::unique_ptr<DS_2D_Light>(std::move(light));
        });
    }
};

TEST_F(EffectMutationTest, TheValidDocumentPlaysEveryEffect)
{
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
    auto* underwater = dynamic_cast<FakeUndervater*>(&Light());
    ASSERT_NE(underwater, nullptr);
    EXPECT_NE(underwater->effect.Effect(), nullptr);
    ASSERT_TRUE(LoadAndPlay(LakeDocument()));
    auto* lake = dynamic_cast<FakeLake2D*>(&Light());
    ASSERT_NE(lake, nullptr);
    EXPECT_NE(lake->BumpTexture(), nullptr) << "the bump map's DDS";
}

TEST_F(EffectMutationTest, TheLightsDocumentsMutatedLoadOrAreRefused)
{
    TruncateAndMutate(UnderwaterDocument(), 300, 20261214);
    TruncateAndMutate(LakeDocument(), 300, 20261215);
}

}  // namespace
