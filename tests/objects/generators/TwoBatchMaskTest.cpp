// The two-batch mask on a real device: a textured test generator with mask flag 2 draws
// its cores (batch 0, the white dot) and halos (batch 1, the quadrants) through the glow
// effect over a mid-grey picture, in every blend mode alike, and plainly (halos, then
// cores) where the route cannot run. A blue test rectangle listed below it survives.
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "slides/SlideTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const Rgba kGrey{128, 128, 128}, kWhite{255, 255, 255};
const FileLinkKey kDot = ParticlePictureLink(1), kQuadrants = ParticlePictureLink(2);

D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }

class TwoBatchMaskTest : public ParticleSceneFixture {
protected:
    // Core at (80, 128), halo at (176, 128), both white, 64 pixels; the rectangle below
    // at (16, 176) - (48, 208).
    PixelProbe PlayTwoBatches(const std::function<void(TestTexGenerator&)>& set)
    {
        EffectSlideRecipe recipe = PlainRecipe(GreyTexel, {ParticlePicture(kDot, DotTexel),
                                                           ParticlePicture(kQuadrants, QuadrantTexel)});
        recipe.embeddedEffects = {kGlowLink};
        auto g = std::make_unique<TestTexGenerator>();
        g->textures.emplace_back(DS_FileLink3(kDot));
        g->textures.emplace_back(DS_FileLink3(kQuadrants));
        g->effectLink = ContentEffectLink(kGlowLink);
        g->batches = 2;
        g->maskFlag = 2;
        g->sources.emplace_back(80.0f, 128.0f, 0.0f);
        g->sources.emplace_back(176.0f, 128.0f, 0.0f);
        set(*g);
        Play(recipe, List(std::move(g), std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 176, 48, 208))));
        return ProbeBackBuffer();
    }
};

TEST_F(TwoBatchMaskTest, CoresCoverAndHalosBrightenTheSceneInEveryBlendMode)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        const PixelProbe probe = PlayTwoBatches([&](TestTexGenerator& g) { g.blendMode.value = mode; });
        EXPECT_TRUE(Particles(0).NeedsBackground()) << "mode " << mode << ": the composite always reads the scene";
        EXPECT_TRUE(Generator<TestTexGenerator>(0).MaskDrawn()) << "mode " << mode;
        EXPECT_TRUE(probe.Near(80, 128, kWhite, 4)) << "mode " << mode << ": the core";
        EXPECT_TRUE(probe.Near(160, 112, {255, 128, 128}, 4)) << "mode " << mode << ": s + the red halo";
        EXPECT_TRUE(probe.Near(192, 112, {128, 255, 128}, 4)) << "mode " << mode << ": s + the green halo";
        EXPECT_TRUE(probe.Near(128, 30, kGrey, 2)) << "mode " << mode << ": the picture far from both";
        EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << "mode " << mode << ": the rectangle below";
    }
}

TEST_F(TwoBatchMaskTest, WithoutEffectTheHalosThenTheCoresDrawPlainly)
{
    const PixelProbe probe = PlayTwoBatches([](TestTexGenerator& g) {
        g.blendMode.value = 1;
        g.effectLink = DS_HLSLEffectFile();
        g.sources[1].position = D3DXVECTOR3(112, 128, 0);  // the halo's right half under the core
    });
    EXPECT_FALSE(Particles(0).NeedsBackground()) << "the slide is not asked to compose";
    EXPECT_FALSE(Generator<TestTexGenerator>(0).MaskDrawn());
    EXPECT_TRUE(probe.Near(80, 128, kWhite, 4)) << "the core, drawn last, over the halo";
    EXPECT_TRUE(probe.Near(88, 120, kWhite, 4)) << "the core over the halo's red quadrant";
    EXPECT_TRUE(probe.Near(136, 112, kGreen, 4)) << "the halo beside the core";
    EXPECT_TRUE(probe.Near(128, 30, kGrey, 2));
    EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << "the rectangle below";
}

// The device refuses one of the mask's targets (counted among the off-screen targets
// the frame sets; the slide's composition is the first): the mask cannot begin, or
// cannot swap to the halos' texture once the cores are in. Either way no composite is
// drawn (without the core mask it would blacken the scene): the scene is put back over
// a back buffer holding nothing of this frame (magenta here), and the halos, then the
// cores, are drawn plainly over it.
TEST_F(TwoBatchMaskTest, AMaskTheDeviceCannotBeginOrSwapFallsBackToPlainDrawingOverTheScene)
{
    const struct {
        int refusedTarget;
        const char* what;
    } cases[] = {{2, "the mask cannot begin"}, {3, "the mask cannot swap after the cores"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayTwoBatches([](TestTexGenerator& g) { g.blendMode.value = 1; });
        const PixelProbe probe = FrameRefusingTarget(c.refusedTarget, 1.0);
        EXPECT_TRUE(probe.Near(80, 128, kWhite, 4)) << "the core";
        EXPECT_TRUE(probe.Near(160, 112, kRed, 4)) << "the halo's red quadrant, plainly";
        EXPECT_TRUE(probe.Near(192, 112, kGreen, 4)) << "the halo's green quadrant";
        EXPECT_TRUE(probe.Near(128, 30, kGrey, 2)) << "the picture far from both";
        EXPECT_TRUE(probe.Near(32, 192, kBlue, 2)) << "the rectangle below";
    }
}

TEST_F(TwoBatchMaskTest, TheCompositeDrawsOnAfterADeviceReset)
{
    PlayTwoBatches([](TestTexGenerator&) {});
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(1.0);
    EXPECT_TRUE(Generator<TestTexGenerator>(0).MaskRouteReady());
    const PixelProbe after = ProbeBackBuffer();
    EXPECT_TRUE(after.Near(80, 128, kWhite, 4));
    EXPECT_TRUE(after.Near(160, 112, {255, 128, 128}, 4));
    EXPECT_TRUE(after.Near(32, 192, kBlue, 2));
}

}  // namespace
