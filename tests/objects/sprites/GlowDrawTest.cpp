// Effect-drawn sprites on a real device: a glow over a uniform grey picture (64 per
// channel) and a single-sprite effect object, with the packed sprite glow embedded.
#include "SpriteSceneFixture.h"
#include "TestSpriteControllers.h"

#include <cmath>
#include <functional>

namespace {

const Rgba kWhite{255, 255, 255}, kDarkGrey{64, 64, 64};

const FileLinkKey kDot = SpritePictureLink(1);   // glow texture B: the sprite
const FileLinkKey kHalo = SpritePictureLink(2);  // glow texture A: the halo

// Each channel is 0x40 = 64, the same value as kDarkGrey, so a probe that reads kDarkGrey has
// found the bare picture.
D3DCOLOR DarkGreyTexel(UINT, UINT) { return 0xFF404040; }

// White, its alpha falling from 1 at the centre to 0 at a radius of 32 texels.
D3DCOLOR HaloTexel(UINT x, UINT y)
{
    // The half texel measures from texel centres: texels 31 and 32 both lie 0.5 from the middle,
    // which keeps the picture symmetric.
    const float dx = float(x) + 0.5f - 32.0f, dy = float(y) + 0.5f - 32.0f;
    // Without the clamp a corner would go negative: texel (0, 0) is about 44.5 away, giving 1 -
    // 1.39 = -0.39, and converting a negative float to uint32_t is undefined.
    const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 32.0f);
    // The colour stays white even at alpha 0, so the halo's shape lives in the alpha alone. At a =
    // 0.375 the alpha byte is trunc(95.6) = 95.
    return D3DCOLOR(uint32_t(a * 255.0f) << 24 | 0xFFFFFF);
}

// An opaque white dot of radius 8 texels, transparent around it.
D3DCOLOR DotTexel(UINT x, UINT y)
{
    const float dx = float(x) + 0.5f - 32.0f, dy = float(y) + 0.5f - 32.0f;
    // Compares squared distances, 64 being 8 squared. On the middle row texel 39 is inside (7.5² +
    // 0.5² = 56.5) and texel 40 outside (8.5² + 0.5² = 72.5).
    return dx * dx + dy * dy <= 64.0f ? 0xFFFFFFFF : 0x00FFFFFF;
}

EffectSlideRecipe GlowRecipe()
{
    EffectSlideRecipe recipe(256, 256, DarkGreyTexel);
    recipe.embeddedEffects = {kSpriteGlowLink};
    recipe.images = {SpritePicture(kDot, DotTexel), SpritePicture(kHalo, HaloTexel)};
    return recipe;
}

// Builds a complete, working glow, which a test then spoils or varies in one point through the
// callback.
std::unique_ptr<TestGlowController> GlowDoc(const std::function<void(TestGlowController&)>& set = {})
{
    auto glow = std::make_unique<TestGlowController>();
    glow->effectLink = ContentEffectLink(kSpriteGlowLink);
    glow->firstImage.SetKey(kDot);
    glow->secondImage.SetKey(kHalo);
    // Drawn at the picture's own side, one texel covers one pixel, so the texel radii 8 and 32 can
    // be used directly as pixel distances in the probes.
    glow->spriteSize.value = kSpritePictureSide;
    // Red sits in the low byte here, the reverse of the D3DCOLOR values that the texel functions
    // return.
    glow->glowColour.value = 0x0000FF;  // red
    // Runs last so that a test's changes win over the defaults. The check is needed because
    // calling an empty std::function throws.
    if (set) set(*glow);
    return glow;
}

class GlowDrawTest : public SpriteSceneFixture {
protected:
    // Casting to a reference throws when object 0 has another type, so a wrong document fails the
    // test instead of being read as a glow.
    DS_GlowingObj& Glow() { return dynamic_cast<DS_GlowingObj&>(Object(0)); }
    int Compositions() { return Show().Slides()[0]->CompositionCount(); }
};

// A halo pixel 20 texels right of the sprite's centre: weight 1 - 20 / 32 = 0.375.
TEST_F(GlowDrawTest, AHaloInTheGlowColourTheSpriteOverItAndFarPixelsUnchanged)
{
    struct Case {
        int blend;
        Rgba halo;
        const char* what;
    };
    // Normal: red is 64 + 0.375 x 191 = 135.6, green and blue 64 x 0.625 = 40. Screen gives the
    // same red, but red light adds nothing to green and blue, which stay 64. Only those two
    // channels tell the modes apart, and their gap of 24 exceeds twice the tolerance of 10.
    const Case cases[] = {{0, {135, 40, 40}, "normal: lerp(grey, red, 0.375)"},
                          {1, {135, 64, 64}, "screen: 1 - (1 - grey)(1 - red x 0.375)"}};
    for (const Case& c : cases) {
        Play(GlowRecipe(), List(GlowDoc([&](auto& g) { g.blendMode.value = c.blend; })));
        ASSERT_TRUE(Glow().GlowReady());
        EXPECT_EQ(Compositions(), 1) << "the glow asks for the composed scene";
        const PixelProbe probe = ProbeBackBuffer();
        // 20 pixels from the centre is outside the dot's radius of 8 and inside the halo's 32, so
        // the halo alone colours this pixel.
        EXPECT_TRUE(probe.Near(148, 128, c.halo, 10)) << c.what;
        EXPECT_TRUE(probe.Near(128, 128, kWhite, 8)) << "glow texture B at the sprite's centre";
        EXPECT_TRUE(probe.Near(30, 30, kDarkGrey, 3)) << "far from the sprite: the picture";
        EXPECT_TRUE(probe.Near(230, 200, kDarkGrey, 3));
    }
}

TEST_F(GlowDrawTest, VisibilityZeroLeavesThePicture)
{
    // A schedule without windows: never visible.
    Play(GlowRecipe(), List(GlowDoc([](auto& g) { g.TimeLine().mode.value = 2; })));
    // Both points are coloured by a visible glow in the test above, so grey here shows that halo
    // and sprite are both gone.
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(148, 128, kDarkGrey, 3)) << "no halo";
    EXPECT_TRUE(probe.Near(128, 128, kDarkGrey, 3)) << "no sprite";
}

TEST_F(GlowDrawTest, ADisabledGlowAsksForNoComposition)
{
    Play(GlowRecipe(), List(GlowDoc()));
    Glow().SetEnabled(false);
    EXPECT_FALSE(Glow().NeedsBackground());
    // The count reads 1 after Play with an enabled glow and 0 here before another frame is drawn,
    // so it follows the present need and is not a running total.
    EXPECT_EQ(Compositions(), 0);
    // Play has already drawn the glow into the back buffer; a new frame must replace it before the
    // probe.
    Frame(0.5);
    EXPECT_TRUE(ProbeBackBuffer().Near(148, 128, kDarkGrey, 3)) << "the slide shows its picture";
}

TEST_F(GlowDrawTest, WithoutHaloTextureOrEffectNothingErasesThePicture)
{
    // No second image: no glow texture A, so no composition; the sprites still draw.
    Play(GlowRecipe(), List(GlowDoc([](auto& g) { g.secondImage.SetKey({}); })));
    EXPECT_FALSE(Glow().GlowReady());
    EXPECT_EQ(Compositions(), 0);
    PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(148, 128, kDarkGrey, 3));
    EXPECT_TRUE(probe.Near(128, 128, kWhite, 8)) << "the sprite over the picture";

    // No effect: nothing at all, and the picture stays.
    Play(GlowRecipe(), List(GlowDoc([](auto& g) { g.effectLink = DS_HLSLEffectFile(); })));
    // Unlike the case above, the dot is missing too: the sprite itself is drawn through the
    // effect, while the halo texture matters to the halo only.
    EXPECT_FALSE(Glow().NeedsBackground());
    probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, kDarkGrey, 3));
    EXPECT_TRUE(probe.Near(148, 128, kDarkGrey, 3));
}

TEST_F(GlowDrawTest, TheHaloComesBackAfterADeviceReset)
{
    Play(GlowRecipe(), List(GlowDoc()));
    // Establishes the halo before the reset, so that a failure further down can be put down to the
    // reset.
    ASSERT_TRUE(ProbeBackBuffer().Near(148, 128, {135, 40, 40}, 10));

    // Direct3D 9 refuses a Reset while resources of the default pool are alive, so the scene has
    // to release its own first and create them again afterwards.
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";

    Frame(2.0);
    EXPECT_TRUE(Glow().GlowReady());
    EXPECT_TRUE(ProbeBackBuffer().Near(148, 128, {135, 40, 40}, 10));
}

TEST_F(GlowDrawTest, AnEffectSpriteDrawsOnlyWhenItsParametersAnswerTrue)
{
    const auto fxDoc = [](int32_t answer, bool withEffect) {
        auto fx = std::make_unique<TestFXController>();
        if (withEffect) fx->effectLink = ContentEffectLink(kSpriteGlowLink);
        fx->firstImage.SetKey(kDot);
        fx->spriteSize.value = kSpritePictureSide;
        fx->position.value = D3DXVECTOR3(64.0f, 64.0f, 0.0f);
        fx->answer = answer;
        return fx;
    };
    struct Case {
        int32_t answer;
        bool withEffect;
        Rgba atSprite;
        const char* what;
    };
    // The second and third rows each change one input of the first, so a missing sprite can be
    // traced to the answer or to the effect alone.
    const Case cases[] = {{1, true, kWhite, "true: drawn through the effect"},
                          {0, true, kDarkGrey, "false: not drawn"},
                          {1, false, kDarkGrey, "no effect: nothing drawn"}};
    for (const Case& c : cases) {
        Play(GlowRecipe(), List(fxDoc(c.answer, c.withEffect)), 0.1);
        EXPECT_TRUE(ProbeBackBuffer().Near(64, 64, c.atSprite, 8)) << c.what;
        // The count is the same in all three cases: neither a false answer nor a missing effect
        // stops the controller from being asked again.
        EXPECT_EQ(Controller<TestFXController>(0).paramCalls, 7) << "asked every frame: " << c.what;
    }
}

}  // namespace
namespace {

// What the glow relies on, drawn by hand into a cleared A8R8G8B8 target: the
// "Blend_Max" pass gets the vertex colour of an FVF 0x142 quad as v0 (no vertex
// shader), and maximum blending keeps the larger value per channel, alpha included.
TEST_F(GlowDrawTest, MaximumBlendingKeepsTheLargerHaloPerChannel)
{
    const std::vector<uint8_t> packed = PackedEffectBytes(kSpriteGlowLink);
    ComHolder<ID3DXEffect> effect;
    ASSERT_EQ(D3DXCreateEffect(device_.Get(), packed.data(), UINT(packed.size()), nullptr, nullptr, 0, nullptr,
                               effect.Receive(), nullptr),
              S_OK);
    // A single white texel samples as 1 at any coordinate, so the result depends on the vertex
    // colour alone.
    ComHolder<IDirect3DTexture9> white, target;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, white.Receive(), nullptr), S_OK);
    D3DLOCKED_RECT texel{};
    ASSERT_EQ(white->LockRect(0, &texel, nullptr, 0), S_OK);
    *static_cast<D3DCOLOR*>(texel.pBits) = 0xFFFFFFFF;
    white->UnlockRect(0);
    ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     target.Receive(), nullptr),
              S_OK);
    ComHolder<IDirect3DSurface9> surface, saved;
    target->GetSurfaceLevel(0, surface.Receive());
    device_->GetRenderTarget(0, saved.Receive());
    device_->SetRenderTarget(0, surface.Get());
    // Alpha has to start at 0 as well: with an opaque clear, the maximum would hold it at 255
    // whatever the quads write.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Without a vertex shader these matrices transform the vertices; with identity, corners at -1
    // and 1 span the whole target.
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device_->SetTransform(t, &identity);

    effect->SetTexture("Texture1", white.Get());
    effect->SetTechnique("Blend_Max");
    device_->BeginScene();
    // The stronger quad comes first, so overwriting would leave 64 and adding 192, while the
    // maximum leaves 128. The first is black and the second white, which shows that the vertex's
    // own RGB does not reach the target.
    for (D3DCOLOR colour : {0x80000000u, 0x40FFFFFFu}) {  // the halo strength is the vertex alpha
        const DX_V::PCT quad[4] = {{-1, -1, 0.5f, colour, 0, 1}, {-1, 1, 0.5f, colour, 0, 0},
                                   {1, -1, 0.5f, colour, 1, 1},  {1, 1, 0.5f, colour, 1, 0}};
        device_->SetFVF(DX_V::PCT::kFVF);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(DX_V::PCT));
        effect->EndPass();
        effect->End();
    }
    device_->EndScene();
    // Puts the fixture's target back, so the device no longer renders to a surface that is
    // released at the end of this test.
    device_->SetRenderTarget(0, saved.Get());

    const PixelProbe probe = ProbeSurface(surface.Get());
    EXPECT_TRUE(probe.Near(32, 32, Rgba{128, 128, 128, 128}, 2, true))
        << "0.5 from the first quad in all four channels, kept over the second's 0.25";
}

}  // namespace
