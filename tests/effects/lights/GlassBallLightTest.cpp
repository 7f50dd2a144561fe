// The glass-ball light on a real device at 1024 x 768: its stored form, the ball pass
// against a model of its fixed-function path, the mask's seam, scrolling, overlays and
// stand, bars, the stages it leaves at rest, target pushes, the shared clock and a
// device reset.
#include "../EffectSceneFixture.h"

#include "effects/lights/GlassBallLight.h"
#include "params/ProcessWideState.h"
#include "render/View2D.h"
#include "support/ByteBuilder.h"
#include "support/DrawStateRecorder.h"

#include <d3dx9math.h>

#include <cmath>

namespace {

constexpr UINT kScreenW = 1024, kScreenH = 768;
const FileLinkKey kOverlay1{L"common_res.dll", 58}, kOverlay2{L"common_res.dll", 59}, kStand{L"common_res.dll", 60};
const FileLinkKey kBackground{L"C:\\slides\\background.png", 11};

// Red encodes u across the picture (one level a texel of 256), green v (one level a
// texel of 192 rows scaled to 255), blue 128.
D3DCOLOR UvTexel(UINT x, UINT y) { return 0xFF000080 | x << 16 | (y * 255 / 191) << 8; }
// A slow ramp for backgrounds: a pixel or two of shift changes it by a level at most.
D3DCOLOR SlowRamp(UINT x, UINT y) { return 0xFF000000 | (x / 8) << 16 | (y / 4) << 8 | 0x40; }

using Set = std::function<void(DS_GlassBallLight&)>;

// A still glass ball over black (no motion, overlays off) showing the recipe's picture,
// then `set`.
LightFactory BallLight(Set set = {})
{
    return [set](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<DS_GlassBallLight>();
        light->imageLink = picture;
        light->motionMode.value = 0;
        light->overlayFlag1.value = 0;
        light->overlayFlag2.value = 0;
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

EffectSlideRecipe UvRecipe(LightFactory light)
{
    EffectSlideRecipe recipe{256, 192, UvTexel};
    recipe.embeddedEffects.clear();
    recipe.makeLight = std::move(light);
    return recipe;
}

EffectSlideRecipe WithImage(EffectSlideRecipe recipe, const FileLinkKey& link, UINT w, UINT h, TexelFunction texel)
{
    recipe.images.push_back({link, {{w, h, std::move(texel)}}});
    return recipe;
}

class GlassBallLightTest : public EffectSceneFixture {
protected:
    void SetUp() override
    {
        EffectSceneFixture::SetUp();
        ResetProcessWideState();
        ASSERT_TRUE(ResetDevice(kScreenW, kScreenH));
    }

    // Loads the recipe's slide with `placement` and draws frames at each of `times`.
    PixelProbe Shown(const EffectSlideRecipe& recipe, int32_t placement = kPlacementFit,
                     std::initializer_list<double> times = {0.0})
    {
        EXPECT_EQ(Load(WriteEffectSlide(recipe, {}), placement), S_OK);
        for (double t : times) Frame(t);
        return ProbeBackBuffer();
    }
    DS_GlassBallLight& Ball() { return dynamic_cast<DS_GlassBallLight&>(Light()); }
};

// The ball pass modelled on the CPU: the picture coordinate a screen pixel shows through
// the texgen matrix (camera-space x, y at the ball's plane) plus BUMPENVMAT times the
// sphere map's slope, sampled bilinearly as the device does.
struct BallModel {
    double eyeDistance;       // d
    D3DXMATRIX texture;       // the stage-1 matrix
    double screenAspect = double(kScreenW) / kScreenH;

    static double Slope(double s, double t, bool u)
    {
        const auto texel = [&](int x, int y) {
            x = std::clamp(x, 0, 255), y = std::clamp(y, 0, 255);
            const auto [du, dv] = SphereSlopeTexel(x, y);
            return double(u ? du : dv);
        };
        const int x0 = int(std::floor(s)), y0 = int(std::floor(t));
        const double fx = s - x0, fy = t - y0;
        return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
               (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    }

    // (u, v) in the composed slide at pixel (px, py) of a ball centred on the screen.
    std::pair<double, double> At(int px, int py) const
    {
        const double halfHeight = std::fabs(eyeDistance) * std::tan(D3DX_PI / 8);
        const double x = ((px + 0.5) / (kScreenW / 2.0) - 1) * halfHeight * screenAspect;
        const double y = (1 - (py + 0.5) / (kScreenH / 2.0)) * halfHeight;
        const double s = (x + 256) / 512 * 256 - 0.5, t = (1 - (y + 256) / 512) * 256 - 0.5;
        const double u = texture._11 * x + texture._41 + 0.2 * Slope(s, t, true) / 32767;
        const double v = texture._22 * y + texture._42 + 0.25 * Slope(s, t, false) / 32767;
        return {u, v};
    }
};

// The moving texture matrix of a still ball centred on the screen (u = v = 0), from the
// lens values d and m, for a picture of `aspect` (width / height).
D3DXMATRIX StillBallMatrix(double d, double m, double aspect)
{
    D3DXMATRIX p, t;
    D3DXMatrixPerspectiveFovLH(&p, float(D3DX_PI / 4), float(aspect), 1.0f, 3000.0f);
    const double depth = p._33 * std::fabs(d) * m + p._34;
    D3DXMatrixIdentity(&t);
    t._11 = float(0.5 * p._11 / depth);
    t._22 = float(-0.5 * p._22 / depth);
    t._41 = t._42 = 0.5f;
    return t;
}

TEST_F(GlassBallLightTest, StoredFormRoundTripsAndTheSpeedGoesThroughItsSetter)
{
    DS_GlassBallLight source;
    source.overlayImage2 = DS_FileLink3(FileLinkKey{L"C:\\glass\\rim.png", 3});
    source.speed.SetValue(30, nullptr);
    source.ballPosition.value = {50, -20};
    source.size.value = 80;
    source.refraction.value = 50;
    source.standFlag.value = 1;
    source.backgroundMode.value = 1;
    source.motionMode.value = 2;
    source.topColour.value = 0x00FF8000;
    source.bottomColour.value = 0x00000040;
    source.camera.mode.value = 1;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });
    StoredReader reader(bytes);
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(reader.archive);
    auto* ball = dynamic_cast<DS_GlassBallLight*>(read.get());
    ASSERT_NE(ball, nullptr) << "registered as DS_GlassBallLight";
    EXPECT_EQ(ball->overlayImage2.Key(), (FileLinkKey{L"C:\\glass\\rim.png", 3}));
    EXPECT_EQ(ball->standImage.Key(), kStand) << "the default link kept";
    EXPECT_EQ(ball->ballPosition.value.x, 50);
    EXPECT_EQ(ball->ballPosition.value.y, -20);
    EXPECT_EQ(ball->bottomColour.value, 0x40u);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { ball->Write(a); }), bytes);

    // A hand-built body: speed value 50 reads factor 2.
    ByteBuilder b;
    b.Str(L"DS_GlassBallLight").I32(1);
    for (int i = 0; i < 4; ++i) b.Str(L"C:\\glass\\image.png").I64(i);
    b.U32(50).I32(-7).I32(9).U32(100).U32(0).I32(1).I32(0).I32(1).I32(0).I32(3).I32(0xFF).I32(0xFF0000);
    b.Str(L"DS_2D_Light").I32(2).Str(L"C:\\glass\\picture.png").I64(9);
    StoredReader built(b.bytes);
    read = ReadLightByName(built.archive);
    ball = dynamic_cast<DS_GlassBallLight*>(read.get());
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->speed.Result(), 2.0f);
    EXPECT_EQ(ball->ballPosition.value.x, -7);
    EXPECT_EQ(ball->overlayFlag2.value, 0);
    EXPECT_EQ(ball->topColour.value, 0xFFu);
    EXPECT_EQ(ball->backgroundImage.Key(), (FileLinkKey{L"C:\\glass\\image.png", 3}));
    EXPECT_EQ(ball->imageLink.Key(), (FileLinkKey{L"C:\\glass\\picture.png", 9}));
}

TEST_F(GlassBallLightTest, TheBallShowsThePictureWhereTheBumpedTexgenPointsOverBlack)
{
    for (unsigned int refraction : {0u, 100u}) {
        SCOPED_TRACE(refraction);
        const PixelProbe shown = Shown(UvRecipe(BallLight([&](DS_GlassBallLight& l) { l.refraction.value = refraction; })));
        for (const auto& [x, y] : {std::pair{20, 384}, {1003, 384}, {60, 40}, {990, 740}})
            EXPECT_TRUE(shown.Near(x, y, {0, 0, 0})) << "outside the disc at " << x << ", " << y;

        const GlassBallLens& lens = Ball().Lens();
        const BallModel model{lens.eyeDistance, StillBallMatrix(lens.eyeDistance, lens.depthFactor, 4.0 / 3)};
        const double radius = 254 / (std::fabs(lens.eyeDistance) * std::tan(D3DX_PI / 8)) * kScreenH / 2;
        for (double f : {0.0, 0.5, 0.9, -0.5, -0.9})
            for (bool across : {true, false}) {
                const int px = 512 + int(across ? f * radius : 0), py = 384 + int(across ? 0 : f * radius);
                const auto [u, v] = model.At(px, py);
                const Rgba c = shown.At(px, py);
                // Within 2 texels of the 256 x 192 picture.
                EXPECT_NEAR((c.r + 0.5) / 256, u, 2.0 / 256) << "u at " << px << ", " << py;
                EXPECT_NEAR((c.g * 191.0 / 255 + 0.5) / 192, v, 2.0 / 192) << "v at " << px << ", " << py;
            }
        // The magnification near the centre: picture texels per screen pixel.
        const double du = (shown.At(552, 384).r - shown.At(472, 384).r) / 256.0;
        const double pictureShare = du / (80.0 / kScreenW);
        EXPECT_NEAR(1 / pictureShare, refraction == 0 ? 1.1 : 1.5, 0.1) << "magnification";
    }
}

TEST_F(GlassBallLightTest, AroundTheGlassTheMaskShowsTheBackgroundAsTheBackgroundQuadDoes)
{
    const struct {
        const char* what;
        int mode;
        UINT w, h;
    } cases[] = {{"gradient", 0, 0, 0}, {"a 16:9 image in Fit", 1, 1600, 900}, {"a 4:3 image", 1, 800, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto recipe = [&](int x) {
            EffectSlideRecipe r = UvRecipe(BallLight([&, x](DS_GlassBallLight& l) {
                l.backgroundMode.value = c.mode;
                l.backgroundImage = DS_FileLink3(kBackground);
                l.topColour.value = 0x0000FF;
                l.bottomColour.value = 0xFF0000;
                l.ballPosition.value.x = x;
                l.overlayFlag1.value = l.overlayFlag2.value = 1;  // no images: nothing drawn
            }));
            return c.mode == 1 ? WithImage(r, kBackground, c.w, c.h, SlowRamp) : r;
        };
        const PixelProbe ball = Shown(recipe(0));
        const double d = std::fabs(Ball().Lens().eyeDistance);
        const double perUnit = kScreenH / 2.0 / (d * std::tan(D3DX_PI / 8));
        // The mask's filtered edge (a texel is about 0.8 pixel) ends within 2.5 pixels of the rim.
        const double rim = 254 * perUnit, quadEdge = 256 * std::sqrt(2.0) * perUnit;
        const PixelProbe away = Shown(recipe(100000));
        int compared = 0, differing = 0;
        for (int y = 0; y < int(kScreenH); y += (y < 3 || y > int(kScreenH) - 5) ? 1 : 3)
            for (int x = 0; x < int(kScreenW); x += 3) {
                const double r = std::hypot(x + 0.5 - 512, y + 0.5 - 384);
                if (r < rim + 2.5 || r > quadEdge) continue;
                const Rgba p = ball.At(x, y), q = away.At(x, y);
                ++compared;
                differing += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 2;
            }
        EXPECT_GT(compared, 1000);
        EXPECT_EQ(differing, 0) << "of " << compared;
    }
}

TEST_F(GlassBallLightTest, ScrollingShowsThePictureShiftedAndTheStagesComeToRest)
{
    const PixelProbe shown =
        Shown(UvRecipe(BallLight([](DS_GlassBallLight& l) { l.motionMode.value = 1; })), kPlacementFit, {0.0, 8.0});
    EXPECT_NEAR(shown.At(512, 384).r, 0.75 * 256, 3) << "motion mode 1 at 8 s: f = 0.75";
    EXPECT_NEAR(shown.At(512, 384).g, 128, 4);

    DWORD state = 0;
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &state);
    EXPECT_EQ(state, DWORD(D3DTOP_DISABLE));
    device_->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &state);
    EXPECT_EQ(state, 1u);
    device_->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &state);
    EXPECT_EQ(state, DWORD(D3DTTFF_DISABLE));
    ComHolder<IDirect3DBaseTexture9> bound;
    device_->GetTexture(1, bound.Receive());
    EXPECT_FALSE(bound) << "stage 1 keeps no texture";
    EXPECT_FALSE(Ball().ScrollQuad(0).texture) << "the scroll quads drop the composed slide";
}

// The constructed motion is the sway: the picture in the ball moves sideways by the
// sway amplitude (0.125 of the picture at refraction 0) times the triangle wave, whose
// offset is 1 at clock 0, 0.5 at clock 0.25 (4 s) and 0 at clock 0.5 (8 s).
TEST_F(GlassBallLightTest, TheDefaultSwayMovesThePictureInTheBallSideways)
{
    const int defaultMode = DS_GlassBallLight().motionMode.value;
    const EffectSlideRecipe recipe = UvRecipe(BallLight([&](DS_GlassBallLight& l) { l.motionMode.value = defaultMode; }));
    const struct {
        double seconds, sway;
    } cases[] = {{0.0, 1.0}, {4.0, 0.5}, {8.0, 0.0}};
    std::vector<double> centreU;
    for (const auto& c : cases) {
        ResetProcessWideState();
        const PixelProbe shown = Shown(recipe, kPlacementFit, {0.0, c.seconds});
        EXPECT_DOUBLE_EQ(Ball().SwayOffset(), c.sway) << c.seconds;
        centreU.push_back(shown.At(512, 384).r / 256.0);
    }
    EXPECT_NEAR(centreU[0] - centreU[2], 0.125, 2.0 / 256) << "a whole sway";
    EXPECT_NEAR(centreU[1] - centreU[2], 0.0625, 2.0 / 256) << "half a sway";
}

TEST_F(GlassBallLightTest, OverlaysAndTheStandShowTheirOwnColours)
{
    EffectSlideRecipe recipe = UvRecipe(BallLight([](DS_GlassBallLight& l) {
        l.overlayFlag1.value = l.overlayFlag2.value = 1;
        l.standFlag.value = 1;
    }));
    recipe = WithImage(recipe, kOverlay1, 64, 64, [](UINT, UINT) { return D3DCOLOR(0xFF00FF00); });
    recipe = WithImage(recipe, kOverlay2, 64, 64, [](UINT x, UINT) { return D3DCOLOR(x < 32 ? 0 : 0x80FF0000); });
    recipe = WithImage(recipe, kStand, 64, 32, [](UINT, UINT) { return D3DCOLOR(0xFF0000FF); });
    const PixelProbe shown = Shown(recipe);
    EXPECT_TRUE(shown.Near(300, 384, {0, 255, 0}, 3)) << "overlay 1 opaque green, overlay 2 clear there";
    EXPECT_TRUE(shown.Near(700, 384, {128, 127, 0}, 3)) << "overlay 2 half red over it";
    EXPECT_TRUE(shown.Near(512, 740, {0, 0, 255}, 3)) << "the stand over the ball's lower rim";
}

// Every draw of the light, the scrolls, ball, overlays, mask and stand among them, runs
// its stages with defined operations: a stage that combines colour combines alpha too
// (the ball's bump stage and the texgen stage pass the alpha they are given on). The
// pixels are those of a disabled alpha stage under Wine: the picture inside the glass,
// the mask's ring of background just outside it.
TEST_F(GlassBallLightTest, EveryStageThatCombinesColourCombinesAlphaToo)
{
    EffectSlideRecipe recipe = UvRecipe(BallLight([](DS_GlassBallLight& l) {
        l.motionMode.value = 1;
        l.overlayFlag1.value = 1;
        l.standFlag.value = 1;
        l.backgroundMode.value = 1;
        l.backgroundImage = DS_FileLink3(kBackground);
    }));
    recipe = WithImage(recipe, kOverlay1, 64, 64, [](UINT, UINT) { return D3DCOLOR(0); });
    recipe = WithImage(recipe, kStand, 64, 32, [](UINT, UINT) { return D3DCOLOR(0); });
    recipe = WithImage(recipe, kBackground, 64, 64, [](UINT, UINT) { return D3DCOLOR(0xFFFFFFFF); });
    ASSERT_EQ(Load(WriteEffectSlide(recipe, {}), kPlacementFit), S_OK);
    std::vector<DrawStates> draws;
    {
        DrawStateRecorder recorder(device_.Get());
        Frame(0.0);
        draws = recorder.Draws();
    }
    EXPECT_GE(draws.size(), 7u) << "the scrolls, the background, the ball, an overlay, the mask, the stand";
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_EQ(draws[i].FirstStageWithoutAlpha(), DrawStates::kStages) << "draw " << i;

    const PixelProbe shown = ProbeBackBuffer();
    const double perUnit = kScreenH / 2.0 / (std::fabs(Ball().Lens().eyeDistance) * std::tan(D3DX_PI / 8));
    // 300 units out along the diagonal: beyond the disc (254), within the ball's quad (362).
    const int diagonal = int(300 * perUnit / std::sqrt(2.0));
    EXPECT_TRUE(shown.Near(512 + diagonal, 384 - diagonal, {255, 255, 255})) << "the background in the mask's ring";
    const Rgba centre = shown.At(512, 384);
    EXPECT_TRUE(centre.r > 40 && centre.g > 40 && centre.b > 100) << "the picture inside: " << ToString(centre);
}

TEST_F(GlassBallLightTest, BarsAreBlackInFitAndTheGradientStandsInForAMissingBackground)
{
    const auto square = [](int mode) {
        return WithImage(UvRecipe(BallLight([mode](DS_GlassBallLight& l) {
                             l.backgroundMode.value = mode;
                             l.backgroundImage = DS_FileLink3(kBackground);
                             l.topColour.value = l.bottomColour.value = 0x0000FF;
                         })),
                         kBackground, 64, 64, [](UINT, UINT) { return D3DCOLOR(0xFFFFFFFF); });
    };
    PixelProbe shown = Shown(square(1), kPlacementFit);
    EXPECT_TRUE(shown.Near(40, 384, {0, 0, 0})) << "the left bar";
    EXPECT_TRUE(shown.Near(1000, 384, {0, 0, 0})) << "the right bar";
    EXPECT_TRUE(shown.Near(200, 20, {255, 255, 255})) << "the background beside the ball";
    shown = Shown(square(1), kPlacementFill);
    // Fill brings the eye closer: the ball reaches x = 40, the mask's corner of the
    // ball quad shows the background.
    EXPECT_TRUE(shown.Near(10, 10, {255, 255, 255})) << "Fill: no bars";
    shown = Shown(square(0), kPlacementFit);
    EXPECT_TRUE(shown.Near(10, 10, {255, 0, 0})) << "background mode 0: the gradient";

    // Background mode 1 without its image: the red gradient, in the mask's ring too.
    EffectSlideRecipe missing = UvRecipe(BallLight([](DS_GlassBallLight& l) {
        l.backgroundMode.value = 1;
        l.backgroundImage = DS_FileLink3(kBackground);
        l.topColour.value = l.bottomColour.value = 0x0000FF;
    }));
    shown = Shown(missing, kPlacementFill);
    EXPECT_TRUE(shown.Near(10, 10, {255, 0, 0})) << "beside the ball";
    EXPECT_TRUE(shown.Near(1000, 740, {255, 0, 0})) << "in a corner";
}

TEST_F(GlassBallLightTest, ATargetPushAndPopKeepTheScreenLayout)
{
    Shown(UvRecipe(BallLight([](DS_GlassBallLight& l) { l.backgroundMode.value = 1; })), kPlacementFill);
    const GlassBallLayout before = Ball().Layout();
    const double eye = Ball().Lens().eyeDistance;
    {
        RenderTargetPair pair;
        ASSERT_TRUE(pair.Create(device_.Get(), 512, 512));
        Ball().PushTargetSize(pair, kPlacementFit);
        EXPECT_EQ(Ball().BackgroundPlacementMode(), kPlacementFit) << "the pass's own placement";
        Ball().PopTargetSize();
    }
    EXPECT_EQ(Ball().ViewportWidth(), int(kScreenW));
    EXPECT_EQ(Ball().ViewportHeight(), int(kScreenH));
    EXPECT_EQ(Ball().BackgroundPlacementMode(), kPlacementFill);
    Frame(1.0);
    EXPECT_DOUBLE_EQ(Ball().Layout().kx, before.kx);
    EXPECT_DOUBLE_EQ(Ball().Layout().ky, before.ky);
    EXPECT_DOUBLE_EQ(Ball().Lens().eyeDistance, eye);
    EXPECT_EQ(g_currentView->camera->placementMode, kPlacementFit)
        << "the view goes back to the picture in the light's own placement";
}

TEST_F(GlassBallLightTest, TwoBallsShareOneClockAndTheGapCountsAtTheSecondOnesSpeed)
{
    DS_GlassBallLight first, second;
    second.speed.SetValue(50, nullptr);  // factor 2
    first.Update(0.0);
    first.Update(8.0);  // clock 0.5
    EXPECT_DOUBLE_EQ(first.SwayOffset(), 0.0);
    second.Update(12.0);  // 0.5 + 0.0625 x 4 x 2 = 1.0
    EXPECT_DOUBLE_EQ(SharedGlassBallClock().Value(), 1.0);
    EXPECT_DOUBLE_EQ(second.SwayOffset(), -1.0);
    second.motionMode.value = 0;
    second.Update(20.0);
    EXPECT_DOUBLE_EQ(SharedGlassBallClock().Value(), 1.0) << "a still ball leaves the clock alone";
}

TEST_F(GlassBallLightTest, AResetWithTheSlideCurrentDrawsTheBallAgain)
{
    const EffectSlideRecipe recipe = UvRecipe(BallLight());
    const Rgba before = Shown(recipe).At(512, 384);
    EXPECT_NEAR(before.r, 128, 3);
    ASSERT_TRUE(ResetDeviceWithScene(kScreenW, kScreenH));
    Frame(1.0);
    const PixelProbe after = ProbeBackBuffer();
    EXPECT_TRUE(after.Near(512, 384, before, 2));
    EXPECT_TRUE(after.Near(20, 384, {0, 0, 0}));
}

TEST_F(GlassBallLightTest, TheUsersFillOutlastsAGlassBallSlide)
{
    const std::vector<uint8_t> picture = PictureFile(256, 192, UvTexel);
    const std::vector<uint8_t> bytes = WriteShow([&](DS_DocResManager& writer, DS_SlideShow_Light& show) {
        ResourceRecord record;
        record.SetName(L"C:\\slides\\picture.png");
        record.SetData(picture.data(), static_cast<uint32_t>(picture.size()));
        const DS_ImageFileLink link = writer.LinkFromRecord(record);
        for (bool glass : {true, false}) {
            auto slide = std::make_unique<DS_SlideContainer>();
            slide->fadeIn.value = slide->fadeOut.value = 0;
            slide->display.value = 1;
            slide->SetLight(glass ? BallLight()(link) : PictureLight<DS_2D_Light>()(link));
            show.AddSlide(std::move(slide));
        }
    });
    ASSERT_EQ(Load(bytes, kPlacementFill), S_OK);
    Frame(0.0);
    ASSERT_NE(dynamic_cast<DS_GlassBallLight*>(Show().Slides()[0]->GetLight().Get()), nullptr);
    Frame(0.5);
    Frame(1.5);
    ASSERT_EQ(Show().CurrentIndex(), 1u) << "the plain slide";
    EXPECT_EQ(g_currentView->camera->placementMode, kPlacementFill);
    EXPECT_EQ(Show().Slides()[1]->GetLight()->DrawPlacementMode(), kPlacementFill);
}

}  // namespace
