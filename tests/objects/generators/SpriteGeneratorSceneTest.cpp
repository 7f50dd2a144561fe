// Smoke, path animations and wandering sprites on a real device. The 256 x 256 black
// picture covers the back buffer texel for texel, so picture pixels are screen pixels.
// Quadrant picture: red top-left, green top-right, blue bottom-left, yellow
// bottom-right; looks are written as the colours at the sprite's top-left, top-right,
// bottom-left and bottom-right ("RGBY" upright).
#include "ParticleSceneFixture.h"

#include "EffectPacker.h"
#include "objects/generators/BrownAnimation.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/Smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// kMissing is not among the images that Recipe() packs, so a sprite that links it has no picture
// to take its size from.
const FileLinkKey kDot = ParticlePictureLink(1), kQuadrants = ParticlePictureLink(2);
const FileLinkKey kTwoFrames = ParticlePictureLink(3), kMissing = ParticlePictureLink(9);
const Rgba kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }

// Red for 0.5 s, then green for 0.5 s.
EmbeddedImage TwoFlatFrames()
{
    // Each frame lasts 0.5 s, so a probe at 0.45 s has to see red and one just before 0.6 s green.
    EmbeddedImage image;
    image.link = kTwoFrames;
    image.frames.push_back({32, 32, [](UINT, UINT) { return D3DCOLOR{0xFFFF0000}; }, 0.5f});
    image.frames.push_back({32, 32, [](UINT, UINT) { return D3DCOLOR{0xFF00FF00}; }, 0.5f});
    return image;
}

// A fixed-function technique: texture x diffuse, then x TFACTOR (1, 0.5, 0.5), blended.
// It names no texture, so stage 0 keeps what the draw set before Begin.
constexpr int32_t kSpriteTintLink = 520;
// TextureFactor 0xFFFF8080 is red 255, green 128, blue 128. Stage 1 multiplies the colour of stage
// 0 by it, so a green of 255 under a white diffuse leaves as 255 x 128 / 255 = 128. Alpha passes
// stage 1 unchanged.
const char kSpriteTintEffect[] = R"(
technique SpriteTint
    pass P0
        AlphaBlendEnable = TRUE
        SrcBlend = SRCALPHA
        DestBlend = INVSRCALPHA
        TextureFactor = 0xFFFF8080
        ColorOp[0] = MODULATE
        ColorArg1[0] = TEXTURE
        ColorArg2[0] = DIFFUSE
        AlphaOp[0] = MODULATE
        AlphaArg1[0] = TEXTURE
        AlphaArg2[0] = DIFFUSE
        ColorOp[1] = MODULATE
        ColorArg1[1] = CURRENT
        ColorArg2[1] = TFACTOR
        AlphaOp[1] = SELECTARG1
        AlphaArg1[1] = CURRENT
    end
end
)";

// The colour letter of texture coordinate (u, v) on the quadrant picture.
char QuadrantAt(float u, float v)
{
    // A coordinate of exactly 0.5 counts as the right or the bottom half.
    if (v < 0.5f) return u < 0.5f ? 'R' : 'G';
    return u < 0.5f ? 'B' : 'Y';
}

// The look of quad 0 of batch 0: the quadrant colour at each screen corner.
std::string LookOf(const DS_ParticlesObj& object)
{
    const auto& v = object.BatchVertices(0);
    float cx = 0, cy = 0;
    // The mean of the four vertices is the sprite's centre in whatever order they come, so the
    // look does not depend on the vertex order or the winding.
    for (int i = 0; i < 4; ++i) {
        cx += v[i].x / 4;
        cy += v[i].y / 4;
    }
    // A '?' stays at a corner where no vertex lands, as with a quad without size, so such a look
    // cannot equal an expected one.
    std::string look(4, '?');
    for (int i = 0; i < 4; ++i) {
        // Screen y grows downwards, so 2 marks the lower pair and 1 the right-hand pair: a vertex
        // right of and below the centre gives 2 + 1 = 3, the last letter.
        const int corner = (v[i].y > cy ? 2 : 0) + (v[i].x > cx ? 1 : 0);
        look[static_cast<size_t>(corner)] = QuadrantAt(v[i].u, v[i].v);
    }
    return look;
}

// A look mirrored left to right (u) or top to bottom (v).
std::string Mirrored(std::string look, bool u, bool v)
{
    // A flip swaps texture coordinates, so letters are exchanged where they stand; corners do not
    // change places. For the quarter-turned "RBGY" a u flip gives "GYRB", while moving the corners
    // from left to right would give "BRYG". The look may hold only R, G, B and Y, because the
    // result of find is used as an index unchecked.
    for (char& c : look) {
        if (u) c = std::string("GRYB")[std::string("RGBY").find(c)];
        if (v) c = std::string("BYRG")[std::string("RGBY").find(c)];
    }
    return look;
}

// Builders that make one document for each generator, and readers that turn the back buffer into a
// look or a brightness. A test plays the documents through the fixture up to a given time, then
// checks the vertices of batch 0 with LookOf, the pixels, or the generator's own state.
class SpriteGeneratorSceneTest : public ParticleSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe = PlainRecipe(BlackTexel, {ParticlePicture(kDot, DotTexel),
                                                            ParticlePicture(kQuadrants, QuadrantTexel), TwoFlatFrames()});
        // The effect is packed from its text in memory. A packing error is reported here with the
        // packer's own message, so it can be told apart from a wrong pixel later.
        MemorySourceProvider files;
        files.Add("tint.fxd", kSpriteTintEffect);
        const PackResult packed = PackEffect("tint.fxd", files);
        EXPECT_TRUE(packed.Ok()) << packed.errors.Text();
        recipe.extraEffects.push_back({TintLink(), packed.bytes});
        return recipe;
    }
    // The packed effect is stored under this key and effectLink is built from the same key, which
    // is how the generator finds it.
    static FileLinkKey TintLink() { return {L"common_res.dll", kSpriteTintLink}; }

    // The quadrant sprite at natural size on `points`, 96 px/s.
    static std::unique_ptr<DS_PathAnimtion> PathDoc(std::vector<D3DXVECTOR3> points, int orientation,
                                                    const std::function<void(DS_PathAnimtion&)>& set = {})
    {
        auto g = std::make_unique<DS_PathAnimtion>();
        g->textures.emplace_back(DS_FileLink3(kQuadrants));
        for (const D3DXVECTOR3& p : points) g->path.push_back(PointHandle::Make(p.x, p.y, p.z));
        // The resulting speed is three times the setting: 32 gives 96 px/s, so half a second moves
        // the sprite 48 px.
        g->travelSpeed.SetValue(32, nullptr);
        g->size.SetValue(100, nullptr);
        g->orientation.value = orientation;
        // The callback runs last, so it can override what is set above, including the key of the
        // texture already added.
        if (set) set(*g);
        return g;
    }

    static std::unique_ptr<DS_Smoke> SmokeDoc(unsigned int wind)
    {
        // Five puffs a second living 2 s keep about ten alive at a time. Direction 90 sends them
        // up the screen from (128, 230).
        auto g = std::make_unique<DS_Smoke>();
        g->textures.emplace_back(DS_FileLink3(kDot));
        g->wind.SetValue(wind, nullptr);
        g->originLife.SetValue(50, nullptr);  // 2 s
        g->originsPerSecond.value = 5;
        g->spriteSize.value = 32;
        g->direction.value = 90;
        g->position.value = D3DXVECTOR3(128, 230, 0);
        return g;
    }

    static std::unique_ptr<DS_BrownAnimation> WanderDoc(unsigned int count)
    {
        auto g = std::make_unique<DS_BrownAnimation>();
        g->textures.emplace_back(DS_FileLink3(kDot));
        g->spriteCount.value = count;
        g->size.SetValue(25, nullptr);
        g->wander.speedFactor.SetValue(25, nullptr);
        // The region spans x 78 to 178 and y 98 to 158; the minute-long test measures its
        // overshoot from these half sizes, 50 and 30.
        g->region.SetCentred(D3DXVECTOR3(128, 128, 0), 100, 60);
        return g;
    }

    // The quadrant sprite's four quarters around (x, y), 16 px from its centre.
    ::testing::AssertionResult ShowsLook(const PixelProbe& probe, int x, int y, const std::string& look)
    {
        const std::map<char, Rgba> colours{{'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'Y', kYellow}};
        // The points follow the letter order of a look: top-left, top-right, bottom-left,
        // bottom-right. They stay 16 px off both centre lines, where neighbouring quadrants meet
        // and filtering could mix their colours.
        const int at[4][2] = {{x - 16, y - 16}, {x + 16, y - 16}, {x - 16, y + 16}, {x + 16, y + 16}};
        for (size_t i = 0; i < 4; ++i) {
            if (!probe.Near(at[i][0], at[i][1], colours.at(look[i]), 4))
                return ::testing::AssertionFailure() << "quarter " << i << " of " << look << ": "
                                                     << ToString(probe.At(at[i][0], at[i][1]));
        }
        return ::testing::AssertionSuccess();
    }

    // The brightest red of the rows top .. bottom, and the mean x of their red, weighted.
    static std::pair<int, double> Band(const PixelProbe& probe, int top, int bottom)
    {
        // The row `bottom` itself is left out. As an example of the mean, a red of 200 at x 100
        // and one of 100 at x 130 give (20000 + 13000) / 300 = 110.
        int brightest = 0;
        double sum = 0, weighted = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 256; ++x) {
                const int r = probe.At(x, y).r;
                brightest = std::max(brightest, r);
                sum += r;
                weighted += double(r) * x;
            }
        // A band without red returns a mean of -1, which fails even the windless case, whose lower
        // bound is 0.
        return {brightest, sum > 0 ? weighted / sum : -1.0};
    }
};

// [smoke] --------------------------------------------------------------------------

TEST_F(SpriteGeneratorSceneTest, SmokeRisesLeansWithTheWindAndFadesAtTheTop)
{
    // Puffs rise at 100 px/s from (128, 230), 20 px apart, opaque until 1 s of age, gone
    // at 2 s; at the middle band (ages 0.9 to 1.3 s) the wind has moved them by 40 to 85 px.
    const struct {
        // Settings 0, 50 and 100 accelerate a puff by -100, 0 and 100 px/s². After 0.9 s that is
        // 100 x 0.81 / 2 = 40.5 px and after 1.3 s 84.5 px, so the mean should lie near 43 to 88,
        // at 128, or near 168 to 213.
        unsigned int wind;
        double lowest, highest;  // mean x of the middle band
    } cases[] = {{0, 0, 100}, {50, 120, 136}, {100, 156, 256}};
    for (const auto& c : cases) {
        Play(Recipe(), List(SmokeDoc(c.wind)), 1.0);
        const PixelProbe probe = ProbeBackBuffer();
        // Five a second for 2 s makes ten; nine allows for one puff just expired or not yet born.
        EXPECT_GE(Generator<DS_Smoke>(0).origins.size(), 9u) << c.wind << ": pre-warmed";
        // These rows lie 20 to 70 px above the origin, so their puffs are 0.2 to 0.7 s old.
        EXPECT_GT(Band(probe, 160, 210).first, 230) << c.wind << ": opaque above the origin";
        // Centres in these rows are 1.7 to 2 s old, with an alpha of 0.3 or less. The limit of 170
        // leaves room for overlap and for larger, younger puffs reaching in from below.
        EXPECT_LT(Band(probe, 30, 60).first, 170) << c.wind << ": fading at the top";
        // A newborn puff is half of 32 px wide, so it ends about 8 px below the origin, near y
        // 238.
        EXPECT_TRUE(probe.Near(128, 250, kBlack)) << c.wind << ": nothing below the origin";
        const double middle = Band(probe, 100, 140).second;
        EXPECT_GT(middle, c.lowest) << c.wind;
        EXPECT_LT(middle, c.highest) << c.wind;
    }
}

// [path] ---------------------------------------------------------------------------

TEST_F(SpriteGeneratorSceneTest, EachOrientationTurnsOrMirrorsTheSpriteByItsMotionAndFlips)
{
    const std::vector<D3DXVECTOR3> right{{64, 128, 0}, {192, 128, 0}}, left{{192, 128, 0}, {64, 128, 0}},
        down{{128, 64, 0}, {128, 192, 0}};
    // Orientation 1 turns the sprite with its motion, and moving right gives "BYRG". Moving left
    // is half a turn from there, which reverses the letters to "GRYB"; moving down is a quarter
    // turn clockwise, "RBGY". Orientation 2 mirrors left to right unless the sprite moves right,
    // and orientation 3 mirrors top to bottom when it moves down.
    const struct {
        int orientation;
        const char* motion;
        const std::vector<D3DXVECTOR3>* path;
        const char* look;
    } cases[] = {
        {0, "right", &right, "RGBY"}, {0, "left", &left, "RGBY"}, {0, "down", &down, "RGBY"},
        {1, "right", &right, "BYRG"}, {1, "left", &left, "GRYB"}, {1, "down", &down, "RBGY"},
        {2, "right", &right, "RGBY"}, {2, "left", &left, "GRYB"}, {2, "down", &down, "GRYB"},
        {3, "right", &right, "RGBY"}, {3, "left", &left, "RGBY"}, {3, "down", &down, "BYRG"},
    };
    for (const auto& c : cases) {
        for (int flips = 0; flips < 4; ++flips) {
            // Bit 0 of the counter is the horizontal flip and bit 1 the vertical one, so four
            // rounds cover each combination. With orientation 1 moving right, flips = 2 turns
            // "BYRG" back into "RGBY".
            const bool u = (flips & 1) != 0, v = (flips & 2) != 0;
            Play(Recipe(), List(PathDoc(*c.path, c.orientation, [&](DS_PathAnimtion& g) {
                     g.spriteHorizontalFlip.value = u ? 1 : 0;
                     g.spriteVerticalFlip.value = v ? 1 : 0;
                     g.verticalFlip.value = 1;  // the textured part's pair is not used
                 })),
                 0.25);
            EXPECT_EQ(LookOf(Particles(0)), Mirrored(c.look, u, v))
                << "orientation " << c.orientation << " moving " << c.motion << ", flips u " << u << " v " << v;
        }
    }
}

TEST_F(SpriteGeneratorSceneTest, ThePathSpriteStandsAtItsPixelTurnedOrMirroredOnAFreshDeviceAndAfterAReset)
{
    const std::vector<D3DXVECTOR3> right{{64, 128, 0}, {192, 128, 0}}, left{{192, 128, 0}, {64, 128, 0}};
    // At 96 px/s the sprite has moved 48 px by 0.5 s: 64 + 48 = 112 to the right, 192 - 48 = 144
    // to the left.
    const struct {
        const char* what;
        const std::vector<D3DXVECTOR3>* path;
        int orientation;
        int x;  // at 0.5 s
        const char* look;
    } cases[] = {
        {"fixed, moving right", &right, 0, 112, "RGBY"},
        {"turned, moving right: upside down (wound backwards)", &right, 1, 112, "BYRG"},
        {"turned, moving left: mirrored", &left, 1, 144, "GRYB"},
        {"mirrored while moving left", &left, 2, 144, "GRYB"},
    };
    for (const auto& c : cases) {
        Play(Recipe(), List(PathDoc(*c.path, c.orientation)), 0.5);
        EXPECT_NEAR(Generator<DS_PathAnimtion>(0).currentPosition.x, c.x, 0.01f) << c.what;
        EXPECT_TRUE(ShowsLook(ProbeBackBuffer(), c.x, 128, c.look)) << c.what;
        EXPECT_TRUE(ProbeBackBuffer().Near(c.x, 128 - 40, kBlack)) << c.what << ": nothing beyond the sprite";
        // A reset puts the Direct3D render states back to their defaults, which cull one winding.
        // The mirrored quads are wound the other way round, so they must show up again without
        // help from state left by earlier frames.
        ASSERT_TRUE(ResetDeviceWithScene()) << c.what;
        // The same time is played again, so the sprite has not moved on and the same pixels can be
        // probed.
        Frame(0.5);
        EXPECT_TRUE(ShowsLook(ProbeBackBuffer(), c.x, 128, c.look)) << c.what << ", after a reset";
    }
    // Orientation 2 stays mirrored when the sprite stops.
    Play(Recipe(), List(PathDoc(left, 2)), 0.5);
    // The speed is changed on the playing generator, so the next frame moves it by nothing while
    // the earlier motion to the left is still remembered.
    Generator<DS_PathAnimtion>(0).travelSpeed.SetValue(0, nullptr);
    Frame(0.5 + 1.0 / 60);
    EXPECT_EQ(LookOf(Particles(0)), "GRYB") << "standing after moving left";
    // Orientation 1 standing keeps the direction it had (first (1, 0, 0)).
    Play(Recipe(), List(PathDoc(left, 1, [](DS_PathAnimtion& g) { g.travelSpeed.SetValue(0, nullptr); })), 0.1);
    EXPECT_EQ(LookOf(Particles(0)), "BYRG") << "never moved: to the right";
    // At speed 0 the sprite rests on the first point of the path, x 192.
    EXPECT_TRUE(ShowsLook(ProbeBackBuffer(), 192, 128, "BYRG"));
}

TEST_F(SpriteGeneratorSceneTest, ThePathSpriteChangesFrameAfterHalfASecond)
{
    // A path of one point keeps the sprite still, so one pixel is enough to tell the frames apart.
    Play(Recipe(), List(PathDoc({{128, 128, 0}}, 0, [](DS_PathAnimtion& g) { g.textures[0].SetKey(kTwoFrames); })),
         0.45);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kRed));
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128 + 20, kBlack)) << "32 x 32 at size 100";
    for (double t = 0.45; t < 0.6; t += 1.0 / 60) Frame(t);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, kGreen));
}

// [wandering] ----------------------------------------------------------------------

TEST_F(SpriteGeneratorSceneTest, WanderersStayNearTheirRegionForAMinuteAtEachFrameRate)
{
    for (int fps : {20, 30, 60}) {
        Play(Recipe(), List(WanderDoc(12)));
        const auto& sprites = Generator<DS_BrownAnimation>(0).sources;
        float worst = 0.0f;
        for (int frame = 1; frame <= 60 * fps; ++frame) {
            Show().Update(double(frame) / fps);
            for (const ParticleRecord& s : sprites) {
                // The overshoot is negative inside the region, and `worst` starts at 0, so only
                // excursions count: a sprite at x 200 is 72 px from the centre, 22 px outside.
                worst = std::max({worst, std::abs(s.position.x - 128) - 50, std::abs(s.position.y - 128) - 30});
            }
        }
        // Asserted before sprites[0] is read below; an empty list would also have left `worst` at
        // 0.
        ASSERT_EQ(sprites.size(), 12u) << fps;
        EXPECT_LE(worst, 50.0f) << fps << " fps: at most 50 px outside the region";
        // The loop above only updates. This frame also draws, and it moves the sprites once more,
        // so the position is read after it.
        Frame(60.0 + 1.0 / fps);
        const PixelProbe probe = ProbeBackBuffer();
        const D3DXVECTOR3 p = sprites[0].position;
        EXPECT_FALSE(probe.Near(int(p.x), int(p.y), kBlack, 30)) << fps << ": a 16 px dot at the sprite";
    }
}

// [every class] --------------------------------------------------------------------

TEST_F(SpriteGeneratorSceneTest, WithoutImageZeroSpritesHaveNoSizeAndPuffsShowTheirColour)
{
    // The order of this list sets the indices used below: path 0, smoke 1, wanderers 2.
    ObjectList objects;
    objects.push_back(PathDoc({{64, 128, 0}, {192, 128, 0}}, 1, [](auto& g) { g.textures[0].SetKey(kMissing); }));
    auto smoke = SmokeDoc(50);
    // The smoke gets no texture entry at all, while the other two keep an entry whose picture is
    // missing.
    smoke->textures.clear();
    smoke->position.value = D3DXVECTOR3(220, 230, 0);
    objects.push_back(std::move(smoke));
    auto wanderers = WanderDoc(4);
    wanderers->textures[0].SetKey(kMissing);
    objects.push_back(std::move(wanderers));
    Play(Recipe(), std::move(objects), 0.5);
    // The sprite still travels although nothing of it is visible: 64 + 96 x 0.5 = 112.
    EXPECT_NEAR(Generator<DS_PathAnimtion>(0).currentPosition.x, 112.0f, 0.01f);
    EXPECT_EQ(Generator<DS_BrownAnimation>(2).sources.size(), 4u);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(112, 128, kBlack)) << "the path sprite has size 0";
    for (const auto& [x, y] : {std::pair{90, 110}, {90, 146}, {166, 110}, {166, 146}}) {
        EXPECT_TRUE(probe.Near(x, y, kBlack)) << x << "," << y << ": so have the wanderers";
    }
    // A puff 30 px above the origin is about 0.3 s old. Its alpha gains a net 4 a second at first
    // and passes 1 after 0.25 s, so the colour is already opaque here.
    EXPECT_TRUE(probe.Near(220, 200, Rgba{255, 255, 255}, 4)) << "puffs without an image: their vertex colour";
}

TEST_F(SpriteGeneratorSceneTest, AnEffectPassThatNamesNoTextureDrawsImageZeroFromStageZero)
{
    // Blend mode 1 with an effect: no mask target, so no composition; the picture stays.
    Play(Recipe(), List(PathDoc({{128, 128, 0}}, 0, [](DS_PathAnimtion& g) {
             g.effectLink = DS_HLSLEffectFile(TintLink());
             g.blendMode.value = 1;
         })),
         0.1);
    // Without a loaded effect the tinted pixels below would have nothing to prove, so the test
    // stops here.
    ASSERT_NE(Generator<DS_PathAnimtion>(0).Effect(), nullptr);
    EXPECT_FALSE(Particles(0).NeedsBackground());
    const PixelProbe probe = ProbeBackBuffer();
    // The quadrants times (1, 0.5, 0.5).
    const struct {
        // Red has no green or blue to lose and stays as it is; green and blue fall from 255 to
        // 128, and yellow keeps its red and halves its green.
        int x, y;
        Rgba colour;
    } quarters[] = {{112, 112, kRed}, {144, 112, {0, 128, 0}}, {112, 144, {0, 0, 128}}, {144, 144, {255, 128, 0}}};
    for (const auto& q : quarters) EXPECT_TRUE(probe.Near(q.x, q.y, q.colour, 4)) << q.x << "," << q.y;
    EXPECT_TRUE(probe.Near(128, 40, kBlack)) << "the picture around it";
}

TEST_F(SpriteGeneratorSceneTest, AllThreeKeepDrawingAfterADeviceReset)
{
    ObjectList objects;
    objects.push_back(PathDoc({{64, 64, 0}, {192, 64, 0}}, 1));
    objects.push_back(SmokeDoc(50));
    objects.push_back(WanderDoc(6));
    Play(Recipe(), std::move(objects), 0.5);
    ASSERT_TRUE(ResetDeviceWithScene());
    // One frame later than the last, so the path sprite has moved on to about 113.6. Its position
    // is therefore read from the generator below and rounded to the nearest pixel.
    Frame(0.5 + 1.0 / 60);
    const PixelProbe probe = ProbeBackBuffer();
    const float pathX = Generator<DS_PathAnimtion>(0).currentPosition.x;
    EXPECT_TRUE(ShowsLook(probe, int(pathX + 0.5f), 64, "BYRG")) << "the path sprite";
    EXPECT_GT(Band(probe, 160, 210).first, 230) << "the smoke";
    const D3DXVECTOR3 p = Generator<DS_BrownAnimation>(2).sources[0].position;
    EXPECT_FALSE(probe.Near(int(p.x), int(p.y), kBlack, 30)) << "a wanderer";
}

}  // namespace
