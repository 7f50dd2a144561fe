// Fish, flows and rain on a real device, pixels read back where the sprite states
// say the sprites are: the picture is 256 x 256 and covers the back buffer texel for
// texel; the two-colour sprite is red on its left half and green on its right.
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/FlowSprites.h"

#include "document/TimeLine.h"

#include "SpriteSceneFixture.h"

namespace {

using FishFlowDrawTest = SpriteSceneFixture;

const FileLinkKey kSprite = SpritePictureLink(1);
const Rgba kWhite{255, 255, 255};

D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }
D3DCOLOR RedThenGreen(UINT x, UINT) { return x < kSpritePictureSide / 2 ? 0xFFFF0000 : 0xFF00FF00; }

// A black picture with the sprite picture of `texel` (width x height) embedded.
EffectSlideRecipe Recipe(TexelFunction texel, UINT width = kSpritePictureSide, UINT height = kSpritePictureSide)
{
    EffectSlideRecipe recipe(256, 256, BlackTexel);
    recipe.embeddedEffects.clear();
    recipe.images = {SpritePicture(kSprite, std::move(texel), width, height)};
    return recipe;
}

template <class T>
std::unique_ptr<T> MakeSprites(unsigned int count, unsigned int size)
{
    auto controller = std::make_unique<T>();
    controller->firstImage.SetKey(kSprite);
    controller->spriteCount.value = count;
    controller->spriteSize.value = size;
    return controller;
}

// Red on the sprite's left and green on its right (or the other way when mirrored),
// 16 pixels either side of its centre.
::testing::AssertionResult Faces(const PixelProbe& probe, const SpriteState& s, bool mirrored)
{
    const int x = static_cast<int>(s.position.x), y = static_cast<int>(s.position.y);
    auto left = probe.Near(x - 16, y, mirrored ? kGreen : kRed, 8);
    if (!left) return left;
    return probe.Near(x + 16, y, mirrored ? kRed : kGreen, 8);
}

TEST_F(FishFlowDrawTest, AFishShowsItsHeadWhereItSwimsAndTurnsItsImageWithItself)
{
    auto fish = MakeSprites<DS_FishConstructor>(1, kSpritePictureSide);
    fish->rightFraction = 0.5f;  // turns back at x 128
    Play(Recipe(RedThenGreen), List(std::move(fish)));
    SpriteState& s = *Sprites(0)[0];
    s.position = {80.0f, 128.0f, 0.0f};
    s.motion[0] = 30.0f;
    s.motion[1] = 0.0f;
    s.halfWidth = 32.0f;
    s.timerA = 1e9;  // no new velocity
    Frame(1.0 / 60.0);
    EXPECT_TRUE(Faces(ProbeBackBuffer(), s, false)) << "moving right: upright";

    s.position.x = 160.0f;  // about to leave on the right
    Frame(2.0 / 60.0);
    ASSERT_LT(s.motion[0], 0.0f) << "turned";
    EXPECT_TRUE(Faces(ProbeBackBuffer(), s, true)) << "moving left: mirrored in the same frame";
}

TEST_F(FishFlowDrawTest, AFlowOfOrientationTwoFacesItsHorizontalMotion)
{
    for (unsigned int degrees : {0u, 180u}) {
        auto flow = MakeSprites<DS_FlowConstructor>(1, kSpritePictureSide);
        flow->direction.value = degrees;
        flow->flowSpeed = 10.0f;
        flow->orientation.value = DS_FlowConstructor::kFaceHorizontal;
        Play(Recipe(RedThenGreen), List(std::move(flow)));
        SpriteState& s = *Sprites(0)[0];
        s.position = {128.0f, 128.0f, 0.0f};
        Frame(1.0 / 60.0);
        EXPECT_TRUE(Faces(ProbeBackBuffer(), s, degrees == 180)) << degrees << " degrees";
    }
}

TEST_F(FishFlowDrawTest, AStraightDownRainStreakLightsAboveAndBelowItsCentreNotBeside)
{
    auto rain = MakeSprites<DS_RainConstructor>(1, 64);
    rain->flowSpeed = 1.0f;  // a still drop
    rain->scaleMin = 1.0f;   // 8 x 64 pixels
    Play(Recipe(WhiteTexel, 8, 64), List(std::move(rain)));
    SpriteState& s = *Sprites(0)[0];
    s.position = {128.0f, 128.0f, 0.0f};
    s.alpha = 1.0f;
    Frame(1.0 / 60.0);
    const PixelProbe probe = ProbeBackBuffer();
    const int x = static_cast<int>(s.position.x), y = static_cast<int>(s.position.y);
    EXPECT_TRUE(probe.Near(x, y - 24, kWhite, 8)) << "above";
    EXPECT_TRUE(probe.Near(x, y + 24, kWhite, 8)) << "below";
    EXPECT_TRUE(probe.Near(x - 16, y, kBlack, 8)) << "not beside: the streak is 8 pixels wide";
    EXPECT_TRUE(probe.Near(x + 16, y, kBlack, 8));
}

TEST_F(FishFlowDrawTest, AFlowAtVisibilityPointFiveFiveDrawsItsFirstFiveSprites)
{
    auto flow = MakeSprites<DS_FlowConstructor>(10, 16);
    DS_TimeLineControl& timeLine = flow->TimeLine();
    timeLine.mode.value = 2;
    ASSERT_TRUE(timeLine.AddWindow({0.0f, 9.0f, 1.0f, 8.0f}));  // fading in over the first second
    Play(Recipe(WhiteTexel), List(std::move(flow)));
    const auto& sprites = Sprites(0);
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->position = {16.0f + 24.0f * i, 128.0f, 0.0f};
    Frame(0.55);
    auto& controller = Controller<DS_FlowConstructor>(0);
    ASSERT_NEAR(controller.TimeLine().GetVisibility(), 0.55f, 1e-4f);
    ASSERT_EQ(controller.GetActiveCount(), 5u);
    const PixelProbe probe = ProbeBackBuffer();
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Rgba centre = probe.At(static_cast<int>(sprites[i]->position.x), 128);
        if (i < 5) {
            EXPECT_GT(centre.r, 100) << "sprite " << i << " is drawn (at 0.55 of its alpha)";
        } else {
            EXPECT_LT(centre.r, 8) << "sprite " << i << " is not";
        }
    }
}

}  // namespace
