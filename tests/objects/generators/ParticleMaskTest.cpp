// The mask route on a real device: a textured test generator's particles through the
// mask and composed over a mid-grey picture by each blend mode, against the plain path
// where the route cannot run. The picture is 256 x 256 and covers the back buffer
// texel for texel; one particle, 64 pixels, at (128, 128) unless a case says otherwise.
#include "ParticleSceneFixture.h"
#include "TestGenerators.h"

#include "resources/RenderTargetPair.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const Rgba kGrey{128, 128, 128}, kWhite{255, 255, 255}, kYellow{255, 255, 0}, kDarkRed{64, 0, 0};
const FileLinkKey kDot = ParticlePictureLink(1), kQuadrants = ParticlePictureLink(2);

D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }

using SetGenerator = std::function<void(TestTexGenerator&)>;

class ParticleMaskTest : public ParticleSceneFixture {
protected:
    static EffectSlideRecipe MaskRecipe()
    {
        EffectSlideRecipe recipe = PlainRecipe(GreyTexel, {ParticlePicture(kDot, DotTexel),
                                                           ParticlePicture(kQuadrants, QuadrantTexel)});
        recipe.embeddedEffects = {kParticleMaskLink};
        return recipe;
    }
    // A dark red particle of the dot at (128, 128) through the mask effect.
    static std::unique_ptr<TestTexGenerator> MaskDoc(const SetGenerator& set = {})
    {
        auto g = std::make_unique<TestTexGenerator>();
        g->textures.emplace_back(DS_FileLink3(kDot));
        g->effectLink = ContentEffectLink(kParticleMaskLink);
        g->colour1.colour.value = 0x00000040;
        g->sources.emplace_back(128.0f, 128.0f, 0.0f);
        if (set) set(*g);
        return g;
    }
    PixelProbe PlayOne(const SetGenerator& set = {})
    {
        Play(MaskRecipe(), List(MaskDoc(set)));
        return ProbeBackBuffer();
    }
};

TEST_F(ParticleMaskTest, EachBlendModeComposesAtTheOpaqueCentreAndLeavesThePictureAround)
{
    // Scene s = 0.5, mask colour m = (0.25, 0, 0) at coverage 1.
    const struct {
        int32_t mode;
        Rgba centre;
        bool needsBackground;
    } cases[] = {
        {0, kDarkRed, false},            // normal: m
        {1, {160, 128, 128}, true},      // screen: 1 - (1 - s)(1 - m)
        {2, {171, 128, 128}, true},      // colour dodge: s / (1 - m)
        {3, {192, 128, 128}, false},     // sum: s + m
    };
    for (const auto& c : cases) {
        const PixelProbe probe = PlayOne([&](TestTexGenerator& g) { g.blendMode.value = c.mode; });
        EXPECT_TRUE(probe.Near(128, 128, c.centre, 4)) << "mode " << c.mode;
        EXPECT_TRUE(probe.Near(30, 30, kGrey, 2)) << "mode " << c.mode << ": the picture far from the particle";
        EXPECT_TRUE(probe.Near(128, 20, kGrey, 2)) << "mode " << c.mode;
        EXPECT_EQ(Particles(0).NeedsBackground(), c.needsBackground) << "mode " << c.mode;
        EXPECT_TRUE(Generator<TestTexGenerator>(0).MaskDrawn()) << "mode " << c.mode;
    }
}

TEST_F(ParticleMaskTest, GeneratorsOfOneSlideShareOneMaskTargetAndEachComposesOnlyItsOwnMask)
{
    // Normal at (80, 128), screen at (176, 128), drawn in that order through one scratch
    // pair: each composite shows its own sprite as it does alone, and the second's
    // (which reads the scene) does not lay the first's mask over the picture again.
    Play(MaskRecipe(), List(MaskDoc([](TestTexGenerator& g) { g.sources[0].position = D3DXVECTOR3(80, 128, 0); }),
                            MaskDoc([](TestTexGenerator& g) {
                                g.sources[0].position = D3DXVECTOR3(176, 128, 0);
                                g.blendMode.value = 1;
                            })));
    const PixelProbe probe = ProbeBackBuffer();
    const TestTexGenerator &first = Generator<TestTexGenerator>(0), &second = Generator<TestTexGenerator>(1);
    ASSERT_NE(first.MaskTarget(), nullptr);
    EXPECT_EQ(first.MaskTarget(), second.MaskTarget()) << "one pair of the back buffer's size serves both";
    EXPECT_NE(first.MaskKey().guid, second.MaskKey().guid) << "each keeps its own mask key";
    EXPECT_TRUE(first.MaskDrawn());
    EXPECT_TRUE(second.MaskDrawn());
    EXPECT_TRUE(probe.Near(80, 128, kDarkRed, 4)) << "normal: m";
    EXPECT_TRUE(probe.Near(176, 128, Rgba{160, 128, 128}, 4)) << "screen: 1 - (1 - s)(1 - m)";
    EXPECT_TRUE(probe.Near(128, 128, kGrey, 2)) << "the picture between them";
}

TEST_F(ParticleMaskTest, AModeWithoutACompositeDrawsWithTheMaskPassTechnique)
{
    // Mode 7 keeps "BlendMask" and the dot as Texture1: the dot stretched over the picture.
    const PixelProbe probe = PlayOne([](TestTexGenerator& g) { g.blendMode.value = 7; });
    EXPECT_TRUE(Generator<TestTexGenerator>(0).MaskDrawn()) << "through the mask, not the plain path";
    EXPECT_TRUE(probe.Near(128, 128, kWhite, 4));
    EXPECT_TRUE(probe.Near(20, 20, kGrey, 2));
    EXPECT_FALSE(Particles(0).NeedsBackground());
}

TEST_F(ParticleMaskTest, HalfTransparentSpritesThroughTheMaskMatchThePlainPath)
{
    const SetGenerator large = [](TestTexGenerator& g) {
        g.textures[0].SetKey(kQuadrants);
        g.colour1.colour.value = 0x00FFFFFF;
        g.colour1.alpha.SetValue(50, nullptr);  // vertex alpha 127
        g.quadSide = 128.0f;
    };
    const PixelProbe masked = PlayOne(large);
    ASSERT_TRUE(Generator<TestTexGenerator>(0).MaskDrawn());
    const PixelProbe plain = PlayOne([&](TestTexGenerator& g) {
        large(g);
        g.effectLink = DS_HLSLEffectFile();
    });
    ASSERT_FALSE(Generator<TestTexGenerator>(0).MaskDrawn());
    for (const auto& [x, y] : {std::pair{96, 96}, {160, 96}, {96, 160}, {160, 160}}) {
        const Rgba expected = plain.At(x, y);
        EXPECT_TRUE(masked.Near(x, y, expected, 3)) << x << "," << y;
        EXPECT_FALSE(masked.Near(x, y, kGrey, 8)) << x << "," << y << ": the sprite shows";
    }
}

TEST_F(ParticleMaskTest, TwoBatchesJoinTheirImagesInOneMaskAsThePlainPathDraws)
{
    for (bool effect : {true, false}) {
        const PixelProbe probe = PlayOne([&](TestTexGenerator& g) {
            g.batches = 2;
            g.textures.emplace_back(DS_FileLink3(kQuadrants));
            g.colour1.colour.value = 0x00FFFFFF;
            g.sources[0].position = D3DXVECTOR3(80, 128, 0);
            g.sources.emplace_back(176.0f, 128.0f, 0.0f);
            if (!effect) g.effectLink = DS_HLSLEffectFile();
        });
        EXPECT_EQ(Generator<TestTexGenerator>(0).MaskDrawn(), effect);
        EXPECT_TRUE(probe.Near(80, 128, kWhite, 4)) << "effect " << effect << ": batch 0, the dot";
        EXPECT_TRUE(probe.Near(160, 112, kRed, 4)) << "effect " << effect << ": batch 1, the quadrants";
        EXPECT_TRUE(probe.Near(192, 112, kGreen, 4)) << "effect " << effect;
        EXPECT_TRUE(probe.Near(160, 144, kBlue, 4)) << "effect " << effect;
        EXPECT_TRUE(probe.Near(192, 144, kYellow, 4)) << "effect " << effect;
        EXPECT_TRUE(probe.Near(128, 30, kGrey, 2)) << "effect " << effect;
    }
}

TEST_F(ParticleMaskTest, WithoutEffectOrMaskTargetAScreenGeneratorDrawsPlainlyOverThePicture)
{
    const struct {
        const char* what;
        bool effect;
        int32_t maskFlag;
    } cases[] = {{"no mask target", true, 0}, {"no effect", false, 1}};
    for (const auto& c : cases) {
        const PixelProbe probe = PlayOne([&](TestTexGenerator& g) {
            g.blendMode.value = 1;
            g.maskFlag = c.maskFlag;
            if (!c.effect) g.effectLink = DS_HLSLEffectFile();
        });
        EXPECT_FALSE(Particles(0).NeedsBackground()) << c.what << ": the slide is not asked to compose";
        EXPECT_FALSE(Generator<TestTexGenerator>(0).MaskRouteReady()) << c.what;
        EXPECT_TRUE(probe.Near(128, 128, kDarkRed, 4)) << c.what << ": the plain sprite";
        EXPECT_TRUE(probe.Near(30, 30, kGrey, 2)) << c.what << ": the picture below stays";
    }
}

// A mask target whose textures the device cannot render into (they belong to another
// device, which Direct3D refuses as a render target) cannot begin: the generator draws
// its plain sprite, and where the slide composed for it the scene is put back first.
TEST_F(ParticleMaskTest, AMaskTargetThatCannotBeginFallsBackToThePlainSpriteOverTheScene)
{
    D3DPRESENT_PARAMETERS pp = PresentParameters(64, 64);
    ComHolder<IDirect3DDevice9> other;
    ASSERT_TRUE(SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, other.Receive())));
    for (int32_t mode : {0, 1}) {  // normal, and screen, which has the slide compose
        Play(MaskRecipe(), List(MaskDoc([&](TestTexGenerator& g) { g.blendMode.value = mode; })));
        RenderTargetPair* target = Generator<TestTexGenerator>(0).MaskTarget();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->Create(other.Get(), 256, 256));
        ASSERT_TRUE(Generator<TestTexGenerator>(0).MaskRouteReady()) << "textures it holds but cannot begin";
        Frame(0.5);
        const PixelProbe probe = ProbeBackBuffer();
        target->Release();
        EXPECT_FALSE(Generator<TestTexGenerator>(0).MaskDrawn()) << "mode " << mode;
        EXPECT_TRUE(probe.Near(128, 128, kDarkRed, 4)) << "mode " << mode << ": the plain sprite";
        EXPECT_TRUE(probe.Near(30, 30, kGrey, 2)) << "mode " << mode << ": the picture around it";
    }
}

// The device refuses the mask's target (counted among the off-screen targets the frame
// sets, so the case holds however the generator keeps its target): the generator draws
// its batches plainly. Where the slide composed for it, it draws on a target holding
// nothing of the scene: the back buffer the composition ended on (magenta here, as
// after a discarding present), or, below another object that reads the scene, a fresh
// target cleared black. The scene must be put back before the sprites, or the picture
// is lost around them.
TEST_F(ParticleMaskTest, AMaskTargetTheDeviceRefusesFallsBackToPlainSpritesOverTheScene)
{
    struct Point {
        int x, y;
        Rgba colour;
    };
    const SetGenerator joined = [](TestTexGenerator& g) {  // as the two batches joined above
        g.batches = 2;
        g.textures.emplace_back(DS_FileLink3(kQuadrants));
        g.colour1.colour.value = 0x00FFFFFF;
        g.sources[0].position = D3DXVECTOR3(80, 128, 0);
        g.sources.emplace_back(176.0f, 128.0f, 0.0f);
    };
    const struct {
        const char* what;
        int32_t mode;
        SetGenerator set;
        int refusedTarget;
        std::vector<Point> sprites;
        bool below = false;  // another screen generator at (200, 200) is drawn after it
    } cases[] = {
        {"normal: the picture is on the back buffer, the mask is the first target", 0, {}, 1,
         {{128, 128, kDarkRed}}},
        {"screen: the slide's composition is the first target, the mask the second", 1, {}, 2,
         {{128, 128, kDarkRed}}},
        {"screen, two batches joined in one mask", 1, joined, 2,
         {{80, 128, kWhite}, {160, 112, kRed}, {192, 144, kYellow}}},
        {"screen, below another: the composition, its swap, then the mask", 1, {}, 3,
         {{128, 128, kDarkRed}, {200, 200, {160, 128, 128}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectList objects;
        if (c.below) {
            objects.push_back(MaskDoc([](TestTexGenerator& g) {
                g.blendMode.value = 1;
                g.sources[0].position = D3DXVECTOR3(200, 200, 0);
            }));
        }
        objects.push_back(MaskDoc([&](TestTexGenerator& g) {
            g.blendMode.value = c.mode;
            if (c.set) c.set(g);
        }));
        Play(MaskRecipe(), std::move(objects));
        const PixelProbe probe = FrameRefusingTarget(c.refusedTarget, 0.5);
        for (const Point& p : c.sprites) EXPECT_TRUE(probe.Near(p.x, p.y, p.colour, 4)) << "the plain sprites";
        EXPECT_TRUE(probe.Near(30, 30, kGrey, 2)) << "the picture around them";
        EXPECT_TRUE(probe.Near(128, 20, kGrey, 2));
    }
}

TEST_F(ParticleMaskTest, AMissingImageDrawsTheParticleInItsVertexColour)
{
    const PixelProbe probe = PlayOne([](TestTexGenerator& g) {
        g.textures[0].SetKey({L"C:\\particles\\missing.png", 1});
        g.effectLink = DS_HLSLEffectFile();
    });
    const TestTexGenerator& g = Generator<TestTexGenerator>(0);
    EXPECT_EQ(g.CurrentFrameTexture(0), nullptr) << "a set without frames";
    EXPECT_EQ(g.CurrentFrameTexture(1), nullptr) << "past the sets";
    EXPECT_EQ(g.CurrentFrameTexture(-1), nullptr);
    EXPECT_TRUE(probe.Near(128 + 28, 128 - 28, kDarkRed, 4)) << "the whole quad, corner too";
    EXPECT_TRUE(probe.Near(128 + 40, 128, kGrey, 2));
}

TEST_F(ParticleMaskTest, UnderAPanningCameraAtDepth50TheCompositeLandsWhereThePlainPathDraws)
{
    // A zoomed camera frames half the picture; the generator lies at depth 50, where its
    // parallax is twice the picture's. Masked (mode 0) and plain, the particle covers the
    // same pixels at every pan.
    EffectSlideRecipe recipe = MaskRecipe();
    recipe.makeLight = [](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_2D_Light>();
        light->imageLink = picture;
        light->camera.mode.value = 1;               // random pan
        light->camera.zoom.SetValue(200, nullptr);  // zoom 2
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
    std::vector<PixelProbe> probes;
    for (bool effect : {true, false}) {
        Play(recipe, List(MaskDoc([&](TestTexGenerator& g) {
                 g.depth.value = 50;
                 g.colour1.colour.value = 0x00FFFFFF;
                 if (!effect) g.effectLink = DS_HLSLEffectFile();
             })));
        for (const float centre : {104.0f, 128.0f, 152.0f}) {
            Show().Update(1.0);
            g_currentView->SetCentreOffset(true, centre, centre, 256, 256);
            ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
            Show().Render(false);
            device_->EndScene();
            probes.push_back(ProbeBackBuffer());
        }
        EXPECT_EQ(Generator<TestTexGenerator>(0).MaskDrawn(), effect);
    }
    for (size_t pan = 0; pan < 3; ++pan) {
        int differing = 0, white = 0;
        for (int y = 2; y < 256; y += 4) {
            for (int x = 2; x < 256; x += 4) {
                if (!probes[pan].Near(x, y, probes[pan + 3].At(x, y), 12)) ++differing;
                if (probes[pan + 3].Near(x, y, kWhite, 12)) ++white;
            }
        }
        EXPECT_GT(white, 20) << "pan " << pan << ": the particle shows";
        EXPECT_LE(differing, 8) << "pan " << pan << ": only its soft edge may differ";
    }
}

TEST_F(ParticleMaskTest, AMaskedGeneratorDrawsOnAfterADeviceReset)
{
    const PixelProbe before = PlayOne([](TestTexGenerator& g) { g.blendMode.value = 1; });
    ASSERT_TRUE(before.Near(128, 128, {160, 128, 128}, 4));
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    Frame(1.0);
    EXPECT_TRUE(Generator<TestTexGenerator>(0).MaskRouteReady());
    const PixelProbe after = ProbeBackBuffer();
    EXPECT_TRUE(after.Near(128, 128, {160, 128, 128}, 4));
    EXPECT_TRUE(after.Near(30, 30, kGrey, 2));
}

}  // namespace
