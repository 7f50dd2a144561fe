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
    const std::vector<uint8_t> valid = ValidDocument();
    size_t loaded = 0;
    for (size_t length = 0; length <= valid.size(); length += 97)
        if (LoadAndPlay(std::vector<uint8_t>(valid.begin(), valid.begin() + length))) ++loaded;
    EXPECT_GT(loaded, 0u);

    std::mt19937 rng(20261213);
    for (int round = 0; round < 600; ++round) {
        LoadAndPlay(Mutated(valid, rng));
        if (HasFailure()) FAIL() << "round " << round;
    }
}

}  // namespace
