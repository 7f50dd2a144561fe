// A slide holding every registered effect class (with a stored mask, both modes and
// the embedded compiled effects) mutated and truncated: each variant loads or is
// refused, and plays without a crash or a non-finite value reaching the device.
//
// The compiled effects' own bytes are left unedited: D3DXCreateEffect (Wine's at
// least) crashes on some corrupted effects, and the player does not check a compiled
// effect's structure before handing it over yet. Truncation still cuts them.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/WavesEffect.h"

#include <algorithm>

namespace {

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
        return WriteEffectSlide({64, 64}, std::move(objects));
    }

    // Where the embedded compiled effects lie in `document`.
    static KeptRanges EffectRanges(const std::vector<uint8_t>& document)
    {
        KeptRanges ranges;
        for (int32_t id : kAllContentEffects) {
            const std::vector<uint8_t> effect = PackedEffect(id);
            const auto found = std::search(document.begin(), document.end(), effect.begin(), effect.end());
            if (found == document.end()) continue;
            const size_t first = static_cast<size_t>(found - document.begin());
            ranges.push_back({first, first + effect.size()});
        }
        return ranges;
    }
};

TEST_F(EffectMutationTest, TheValidDocumentPlaysEveryEffect)
{
    ASSERT_TRUE(LoadAndPlay(ValidDocument()));
    ASSERT_EQ(Show().Slides()[0]->Objects().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(EffectOf(i), nullptr) << i;
    EXPECT_EQ(EffectRanges(ValidDocument()).size(), 3u) << "the three effects the slide links, each once";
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
        LoadAndPlay(Mutated(valid, rng, EffectRanges(valid)));
        if (HasFailure()) FAIL() << "round " << round;
    }
}

}  // namespace
