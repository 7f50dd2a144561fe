// The weather effects on a real device: their stored forms, the values they hand their
// effects after a frame (the waterfall's draws logged by the slide's light), and the
// pictures they make: falling stripes, clouds over and beside the picture, the picture
// graded to its luminance, and composing slides that keep what lies below.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/WeatherEffects.h"
#include "support/ByteBuilder.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace {

using WeatherEffectTest = EffectSceneFixture;

const Rgba kWhite{255, 255, 255};
const Rgba kMagenta{255, 0, 255};
constexpr unsigned long kMagentaRef = 0xFF00FF;  // 0x00BBGGRR

// One draw of an indexed mesh as the light saw it: the technique and the values the
// waterfall sets per draw.
struct LoggedDraw {
    std::string technique;
    std::vector<float> shift, translucency, noiseShift;
};

// A light of the tests' own class that logs every grid draw made through it.
class DrawLogLight final : public DS_2D_Light {
public:
    void Write(DS_IOF_Virtual& archive) const override
    {
        archive.WriteString(L"LumenDrawLogLight");
        archive.WriteInt(1);
        WriteBase(archive);
    }
    void ReadFields(DS_IOF_Virtual& archive, int32_t) { ReadBase(archive); }

    void DrawMeshIndexedFX(const IndexedMesh& mesh, ID3DXEffect* effect) override
    {
        D3DXTECHNIQUE_DESC desc{};
        if (effect) effect->GetTechniqueDesc(effect->GetCurrentTechnique(), &desc);
        draws.push_back({desc.Name ? desc.Name : "", EffectSceneFixture::Floats(effect, "shift", 2),
                         EffectSceneFixture::Floats(effect, "transluency", 1),
                         EffectSceneFixture::Floats(effect, "noise_shift", 2)});
        DS_2D_Light::DrawMeshIndexedFX(mesh, effect);
    }

    std::vector<LoggedDraw> draws;
};
LUMEN_REGISTER_LIGHT(DrawLogLight, L"LumenDrawLogLight");

std::vector<uint8_t> Written(const DS_ABObj_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& archive) { object.Write(archive); });
}

std::unique_ptr<DS_ABObj_Constructor> ReadObject(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    return ReadByName(GetObjectReaders(), reader.archive);
}

// Quads over the whole 256 x 256 picture, or its left half.
void WholePicture(DS_FX_Constructor& e) { e.quad.SetCentred(D3DXVECTOR3(128, 128, 0), 256, 256); }
void LeftHalf(DS_FX_Constructor& e) { e.quad.SetCentred(D3DXVECTOR3(64, 128, 0), 128, 256); }

// An opaque rectangle over columns [left, right), drawn before the objects listed before it.
std::unique_ptr<DS_ABObj_Constructor> Rectangle(uint32_t colour, float left, float right)
{
    return std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, colour, left, 0, right, 256));
}

// Pixels that differ between two frames by more than 8 in a channel, in every eighth
// column of [x0, x1) from x0 + 4: away from the colour edges at multiples of 64, which a
// composed copy of the scene resamples by a fraction of a texel.
int DifferingPixels(const PixelProbe& a, const PixelProbe& b, int x0, int x1)
{
    int count = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = x0 + 4; x < x1; x += 8) {
            const Rgba p = a.At(x, y), q = b.At(x, y);
            count += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 8;
        }
    }
    return count;
}

// Cloud images of 64 x 64: white on the left half, on the top half, or everywhere, black
// elsewhere.
const FileLinkKey kLeftWhite{L"C:\\sky\\left-white.png", 11};
const FileLinkKey kTopWhite{L"C:\\sky\\top-white.png", 12};
const FileLinkKey kAllWhite{L"C:\\sky\\white.png", 13};

EffectSlideRecipe WithClouds(UINT width = 256, UINT height = 256)
{
    EffectSlideRecipe recipe{width, height};
    recipe.images.push_back({kLeftWhite, {{64, 64, [](UINT x, UINT) { return D3DCOLOR(x < 32 ? 0xFFFFFFFF : 0xFF000000); }}}});
    recipe.images.push_back({kTopWhite, {{64, 64, [](UINT, UINT y) { return D3DCOLOR(y < 32 ? 0xFFFFFFFF : 0xFF000000); }}}});
    recipe.images.push_back({kAllWhite, {{64, 64, [](UINT, UINT) { return D3DCOLOR(0xFFFFFFFF); }}}});
    return recipe;
}

// Magenta clouds where the image is white, none where it is black: Density 1, Threshold
// 1, "Scale" 1 (value 125), so the image spans the quad once.
std::unique_ptr<DS_CloudFX> MagentaClouds(const FileLinkKey& image, const std::function<void(DS_CloudFX&)>& set = {})
{
    return Linked<DS_CloudFX>(kCloudLink, [&](DS_CloudFX& e) {
        e.cloudImage = DS_ImageFileLink(DS_FileLink3(image));
        e.secondColour.value = kMagentaRef;
        e.density.SetValue(50, nullptr);
        e.scale.SetValue(125, nullptr);
        WholePicture(e);
        if (set) set(e);
    });
}

// [stored forms] -----------------------------------------------------------------------
TEST_F(WeatherEffectTest, StoredFormsRoundTripByteExact)
{
    DS_WaterfallFX waterfall;
    waterfall.waveFade.SetValue(50, nullptr);
    waterfall.waveCount.value = 0xFFFFFFFFu;
    waterfall.noiseAmplitude.SetValue(30, nullptr);
    waterfall.spareScaled.SetValue(4, nullptr);
    waterfall.threshold.SetValue(200, nullptr);
    waterfall.noiseImage = ImageLink({L"C:\\water\\noise.png", 5});
    waterfall.baseColour.value = 0x102030;
    waterfall.offFlag.value = 1;
    waterfall.angle.SetValue(270, nullptr);
    waterfall.amount.SetValue(25, nullptr);
    DS_CloudFX cloud;
    cloud.firstColour.value = 0x0000FF;
    cloud.secondColour.value = 0xFFFFFF;
    cloud.cloudImage = ImageLink(kLeftWhite);
    cloud.secondImage = ImageLink(kTopWhite);
    cloud.density.SetValue(40, nullptr);
    cloud.shape.stretch.SetValue(50, nullptr);
    cloud.shape.flipFlag.value = 1;
    cloud.shape.sixthValue.SetValue(9, nullptr);
    DS_DayToNight night;
    night.multiplyColour.value = 0x808080;
    night.softLight.SetHSB(200, 40, 60);
    night.desaturation.SetValue(70, nullptr);
    DS_RainOnGlass rain;
    rain.mode.value = 1;
    rain.name = L"rain";
    const DS_FX_Constructor* objects[] = {&waterfall, &cloud, &night, &rain};
    for (const DS_FX_Constructor* object : objects) {
        SCOPED_TRACE(typeid(*object).name());
        const std::vector<uint8_t> bytes = Written(*object);
        const auto read = ReadObject(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(typeid(*read), typeid(*object));
        EXPECT_EQ(Written(*read), bytes);
    }

    // The cloud's shape has no header: its six values lead straight to the base part.
    const std::vector<uint8_t> cloudBytes = Written(cloud);
    const std::vector<uint8_t> shapeThenBase =
        ByteBuilder().U32(50).U32(0).U32(0).I32(1).U32(0).U32(9).Str(L"DS_DirectionBased").bytes;
    EXPECT_NE(std::search(cloudBytes.begin(), cloudBytes.end(), shapeThenBase.begin(), shapeThenBase.end()),
              cloudBytes.end());

    // The wave fade reaches P at once; the angle reaches the direction only in the copy.
    const auto read = ReadObject(Written(waterfall));
    ASSERT_NE(read, nullptr);
    const auto& document = dynamic_cast<DS_WaterfallFX&>(*read);
    EXPECT_FLOAT_EQ(document.waveFade.Result(), 0.5f);
    EXPECT_EQ(document.waveCount.value, 0xFFFFFFFFu);
    EXPECT_TRUE(AllNear({document.direction.x, document.direction.y}, {1, 0}, 0));
    const auto copy = document.Clone();
    const auto& copied = static_cast<const DS_WaterfallFX&>(*copy);
    EXPECT_TRUE(AllNear({copied.direction.x, copied.direction.y}, {0, 1}, 1e-6f)) << "angle 270 falls";
}

// The document object uses the soft-light floats as read; its copy recomputes them.
TEST_F(WeatherEffectTest, DayToNightsCopyRecomputesItsSoftLight)
{
    DS_DayToNight base;
    const std::vector<uint8_t> basePart = WrittenBytes([&](DS_IOF_Virtual& a) { base.WriteFields(a); });
    ByteBuilder b;
    b.Str(L"DS_DayToNight").I32(1).I32(0xFFFFFF).U32(0).U32(0).U32(50).F32(0.1f).F32(0.2f).F32(0.3f).F32(1).U32(100);
    b.Bytes(basePart);
    const auto read = ReadObject(b.bytes);
    ASSERT_NE(read, nullptr);
    const auto& document = dynamic_cast<DS_DayToNight&>(*read);
    const D3DXCOLOR asRead = document.softLight.Colour();
    EXPECT_TRUE(AllNear({asRead.r, asRead.g, asRead.b}, {0.1f, 0.2f, 0.3f}, 0));
    EXPECT_FLOAT_EQ(document.desaturation.Result(), 1.0f);
    const auto copy = document.Clone();
    const D3DXCOLOR recomputed = static_cast<const DS_DayToNight&>(*copy).softLight.Colour();
    EXPECT_TRUE(AllNear({recomputed.r, recomputed.g, recomputed.b}, {0.5f, 0.5f, 0.5f}, 1e-6f));
}

// [values] -------------------------------------------------------------------------------
EffectSlideRecipe LoggedSlide()
{
    EffectSlideRecipe recipe;
    recipe.makeLight = PictureLight<DrawLogLight>();
    return recipe;
}

// Three layers at clock 0.25 (speed 1 a second): phases 0.25, 0.5833, 0.9167, drawn after
// the noise pass in record order, with U = 0.1 and P = 0.5; angle 90 points up, (0, -1).
TEST_F(WeatherEffectTest, WaterfallDrawsNoiseThenEachLayerAtItsPhase)
{
    const struct {
        unsigned int noise;
        int offFlag;
        std::vector<std::string> techniques;
    } cases[] = {
        {30, 0, {"Noise", "ColorWaves", "ColorWaves", "ColorWaves"}},
        {0, 0, {"ColorWaves", "ColorWaves", "ColorWaves"}},
        {30, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noise << " " << c.offFlag);
        Play(LoggedSlide(), List(Linked<DS_WaterfallFX>(kWaterfallLink, [&](auto& e) {
                 WholePicture(e);
                 e.speed.SetValue(50, nullptr);
                 e.waveCount.value = 3;
                 e.waveFade.SetValue(50, nullptr);
                 e.amount.SetValue(25, nullptr);
                 e.angle.SetValue(90, nullptr);
                 e.noiseAmplitude.SetValue(c.noise, nullptr);
                 e.offFlag.value = c.offFlag;
             })),
             0.25);
        auto& light = dynamic_cast<DrawLogLight&>(Light());
        light.draws.clear();
        Frame(0.25);
        ASSERT_EQ(light.draws.size(), c.techniques.size());
        for (size_t i = 0; i < light.draws.size(); ++i) EXPECT_EQ(light.draws[i].technique, c.techniques[i]) << i;
        const size_t first = c.noise != 0 ? 1 : 0;
        const float phases[3] = {0.25f, 0.58333f, 0.91667f};
        for (size_t i = first; i < light.draws.size(); ++i) {
            const float f = phases[i - first];
            EXPECT_TRUE(AllNear(light.draws[i].shift, {0.0f, 0.1f * f}, 1e-5f)) << i;
            EXPECT_TRUE(AllNear(light.draws[i].translucency, {0.5f * (1.0f - std::fabs(2 * f - 1))}, 1e-4f)) << i;
        }
        // The noise drifts by -(clock x 0.1 / s) x (0, -1) = (0, 0.025).
        if (first == 1 && !light.draws.empty()) {
            EXPECT_TRUE(AllNear(light.draws[0].noiseShift, {0.0f, 0.025f}, 1e-5f));
        }
    }
}

// Stored counts beyond the cap play at most kMaxWaves layers and are written back as read.
TEST_F(WeatherEffectTest, AHugeWaveCountPlaysTheCappedLayersAndIsKept)
{
    Play(LoggedSlide(), List(Linked<DS_WaterfallFX>(kWaterfallLink, [](auto& e) {
             WholePicture(e);
             e.waveCount.value = 0xFFFFFFFFu;
         })),
         0.1);
    const auto& waterfall = static_cast<const DS_WaterfallFX&>(Brush(0).Effect());
    EXPECT_EQ(waterfall.waves.size(), size_t{DS_WaterfallFX::kMaxWaves});
    EXPECT_EQ(waterfall.waveCount.value, 0xFFFFFFFFu);
    auto& light = dynamic_cast<DrawLogLight&>(Light());
    light.draws.clear();
    Frame(0.1);
    EXPECT_EQ(light.draws.size(), size_t{DS_WaterfallFX::kMaxWaves});
    const std::vector<uint8_t> bytes = Written(waterfall);
    const std::vector<uint8_t> head = ByteBuilder().Str(L"DS_WaterfallFX").I32(1).U32(0).U32(0xFFFFFFFFu).bytes;
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
}

// A night's clock (reached by fast speeds) leaves the noise shift, the layer phases and
// the cloud's velocity within one turn, following the exact clock.
TEST_F(WeatherEffectTest, OffsetsKeepOnlyTheirFractionThroughTheNight)
{
    Play(WithClouds(), List(Linked<DS_WaterfallFX>(kWaterfallLink, [](auto& e) {
                                WholePicture(e);
                                e.speed.SetValue(10000000, nullptr);  // 200,000 a second
                                e.waveCount.value = 2;
                                e.noiseAmplitude.SetValue(1, nullptr);
                            }),
                            MagentaClouds(kAllWhite, [](auto& e) { e.speed.SetValue(200000000, nullptr); })),
         0.5);
    const auto& waterfall = static_cast<const DS_WaterfallFX&>(Brush(0).Effect());
    const double clock = waterfall.Clock();
    ASSERT_GT(clock, 50000.0);
    const double drift = clock * 0.1, phase = clock - std::trunc(clock);
    EXPECT_NEAR(waterfall.noiseShift.x, -(drift - std::trunc(drift)), 1e-4) << "angle 0: (1, 0)";
    EXPECT_NEAR(waterfall.waves[0].translucency, 1.0 - std::fabs(2 * phase - 1), 1e-4);
    EXPECT_NEAR(waterfall.waves[1].translucency, std::fabs(2 * phase - 1), 1e-4) << "half a period on";
    const double cloudClock = Brush(1).Effect().Clock();
    ASSERT_GT(cloudClock, 50000.0);
    EXPECT_NEAR(Floats(EffectOf(1), "Velocity", 1)[0], -(cloudClock - std::trunc(cloudClock)), 1e-4);
}

// On a 1024 x 768 picture laid out at its own size (Stretch on the 256 x 256 buffer
// keeps the placement's picture size).
TEST_F(WeatherEffectTest, CloudHandsItsShapeScaleVelocityAndMaskShift)
{
    const struct {
        unsigned int stretch, height;
        int flip;
        D3DXVECTOR3 centre;
        float width, tall;
        std::vector<float> shape, texShift, maskShift;
    } cases[] = {
        {0, 0, 0, {512, 384, 0}, 1024, 768, {0, 1, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}},
        {50, 4, 0, {512, 384, 0}, 512, 384, {0.5f, 1.5f, 1}, {1, 1, 0, 0}, {0.5f, 0.25f, 0.5f, 0.25f}},
        {0, 0, 1, {256, 576, 0}, 512, 384, {0, 1, 0}, {1, -1, 0, 1}, {0.5f, 0, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stretch << " " << c.height << " " << c.flip);
        Play(WithClouds(1024, 768), List(MagentaClouds(kAllWhite, [&](auto& e) {
                 e.scale.SetValue(50, nullptr);
                 e.speed.SetValue(1000, nullptr);  // one unit a second
                 e.shape.stretch.SetValue(c.stretch, nullptr);
                 e.shape.height.SetValue(c.height, nullptr);
                 e.shape.flipFlag.value = c.flip;
                 e.quad.SetCentred(c.centre, c.width, c.tall);
             })),
             2.5);
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_FLOAT_EQ(Brush(0).Effect().ScaleFactor(), 0.4f);
        EXPECT_TRUE(AllNear(Floats(effect, "Scale", 2), {3.33333f, 2.5f}, 1e-4f));
        EXPECT_TRUE(AllNear({Floats(effect, "PX_Transform", 1)[0], Floats(effect, "PY_TransformH", 1)[0],
                             Floats(effect, "PY_TransformZ", 1)[0]},
                            c.shape, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "tex_shift", 4), c.texShift, 0));
        EXPECT_TRUE(AllNear(Floats(effect, "mask_tex_shift", 4), c.maskShift, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "Threshold", 1), {1.0f}, 0));
        EXPECT_TRUE(AllNear(Floats(effect, "Density", 1), {1.0f}, 0));
        EXPECT_TRUE(AllNear(Floats(effect, "ColorK2", 3), {1, 0, 1}, 0));
        // Angle 0 at clock 2.5: (-2.5, 0), whole part dropped.
        EXPECT_TRUE(AllNear(Floats(effect, "Velocity", 2), {-0.5f, 0}, 1e-4f));
    }
}

// Visibility 1 (time line mode 0) and 0 (a schedule without windows).
TEST_F(WeatherEffectTest, DayToNightFadesWithTheVisibility)
{
    for (bool visible : {true, false}) {
        Play({}, List(Linked<DS_DayToNight>(kDayToNightLink, [&](auto& e) {
                 WholePicture(e);
                 e.multiplyColour.value = 0x336699;
                 e.desaturation.SetValue(25, nullptr);
                 if (!visible) e.TimeLine().mode.value = 2;
             })));
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "Fade", 1), {visible ? 1.0f : 0.0f}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "mul_color", 4), {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 1}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "Disaturate", 1), {0.25f}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "soft_light_color", 4), {0, 0, 0, 1}, 0)) << "H, S, B 0";
    }
}

// [pixels] -------------------------------------------------------------------------------
// Stripes of 16 rows (black first) under one opaque-at-mid-period layer falling at angle
// 270: U = 0.064 moves the picture 16.4 f rows down at phase f, at translucency
// 1 - |2f - 1| over the frame. Threshold 0 lets every colour through.
TEST_F(WeatherEffectTest, WaterfallStripesSlideDownInsideItsQuadOnly)
{
    const EffectSlideRecipe stripes{256, 256, StripeTexel};
    Play(stripes, {});
    const PixelProbe plain = ProbeBackBuffer();
    auto fall = [](int offFlag) {
        return Linked<DS_WaterfallFX>(kWaterfallLink, [&](auto& e) {
            LeftHalf(e);
            e.speed.SetValue(50, nullptr);
            e.waveCount.value = 1;
            e.threshold.SetValue(1000, nullptr);
            e.amount.SetValue(16, nullptr);
            e.angle.SetValue(270, nullptr);
            e.offFlag.value = offFlag;
        });
    };
    const struct {
        double clock;
        int row;
        uint8_t grey;
    } cases[] = {
        {0.25, 18, 128}, {0.25, 26, 255}, {0.25, 34, 128},  // half a layer, 4 rows down
        {0.5, 20, 0},    {0.5, 36, 255},                     // the whole layer, 8 rows down
        {0.75, 22, 128}, {0.75, 30, 255},                    // half a layer, 12 rows down
    };
    for (const auto& c : cases) {
        Play(stripes, List(fall(0)), c.clock);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(64, c.row, {c.grey, c.grey, c.grey}, 4))
            << c.clock << " row " << c.row << ": " << ToString(probe.At(64, c.row));
        EXPECT_EQ(DifferingPixels(probe, plain, 128, 256), 0) << "outside the quad";
    }
    Play(stripes, List(fall(1)), 0.5);
    EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), plain, 0, 256), 0) << "the off flag draws nothing";
}

// The noise pass alone over the band picture: a noise image of blue 0.5 whose red and
// green equal it displaces nothing, and neither does a missing one (a null NoiseMap).
TEST_F(WeatherEffectTest, NeutralNoiseDisplacesNothing)
{
    const FileLinkKey neutral{L"C:\\water\\neutral.png", 21};
    EffectSlideRecipe recipe;
    recipe.images.push_back({neutral, {{16, 16, [](UINT, UINT) { return D3DCOLOR(0xFF808080); }}}});
    Play(recipe, {});
    const PixelProbe plain = ProbeBackBuffer();
    for (const FileLinkKey& image : {neutral, FileLinkKey{L"C:\\water\\missing.png", 22}}) {
        Play(recipe, List(Linked<DS_WaterfallFX>(kWaterfallLink, [&](auto& e) {
                 WholePicture(e);
                 e.noiseImage = DS_ImageFileLink(DS_FileLink3(image));
                 e.noiseAmplitude.SetValue(10000, nullptr);  // 1.0: any displacement shows
             })),
             0.5);
        EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), plain, 0, 256), 0);
    }
}

TEST_F(WeatherEffectTest, CloudsShowTheSecondColourWhereTheImageIsWhite)
{
    const ComHolder<IDirect3DTexture9> leftMask = LeftHalfMask();
    ASSERT_TRUE(leftMask);

    // Probes along row `y` at x = 32, 96, 160, 224 (bands red, green, blue, white).
    const Rgba c = kMagenta, r = kRed, g = kGreen, b = kBlue, w = kWhite;
    const struct {
        const char* what;
        FileLinkKey image;
        unsigned int speed;  // clock 0.25 at 1000
        int flip;
        D3DXVECTOR3 centre;
        float width;
        bool masked;
        int y;
        std::vector<Rgba> row;
    } cases[] = {
        {"still", kLeftWhite, 0, 0, {128, 128, 0}, 256, false, 128, {c, c, b, w}},
        {"drifted a quarter", kLeftWhite, 1000, 0, {128, 128, 0}, 256, false, 128, {r, c, c, w}},
        {"top", kTopWhite, 0, 0, {128, 128, 0}, 256, false, 64, {c, c, c, c}},
        {"top below", kTopWhite, 0, 0, {128, 128, 0}, 256, false, 192, {r, g, b, w}},
        {"flipped top", kTopWhite, 0, 1, {128, 128, 0}, 256, false, 64, {r, g, b, w}},
        {"flipped below", kTopWhite, 0, 1, {128, 128, 0}, 256, false, 192, {c, c, c, c}},
        {"masked", kAllWhite, 0, 0, {128, 128, 0}, 256, true, 128, {c, c, b, w}},
        {"masked, right quad", kAllWhite, 0, 0, {160, 128, 0}, 192, true, 128, {r, c, b, w}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Play(WithClouds(), List(MagentaClouds(k.image, [&](auto& e) {
                 e.speed.SetValue(k.speed, nullptr);
                 e.shape.flipFlag.value = k.flip;
                 e.quad.SetCentred(k.centre, k.width, 256);
                 if (k.masked) e.SetMaskTexture(leftMask.Get());
             })),
             0.25);
        const PixelProbe probe = ProbeBackBuffer();
        for (size_t i = 0; i < k.row.size(); ++i) {
            const int x = 32 + 64 * static_cast<int>(i);
            EXPECT_TRUE(probe.Near(x, k.y, k.row[i], 3)) << x << ": " << ToString(probe.At(x, k.y));
        }
    }
}

// A cloud image without frames: no composition asked, nothing drawn, the clock runs.
TEST_F(WeatherEffectTest, CloudsWithoutAFrameDrawNothing)
{
    Play(WithClouds(), List(MagentaClouds({L"C:\\sky\\missing.png", 1}, [](auto& e) {
                                e.mode.value = 1;
                                e.speed.SetValue(1000, nullptr);
                            }),
                            Rectangle(0xFF0000FF, 192, 256)),
         0.5);
    ASSERT_NE(EffectOf(0), nullptr);
    EXPECT_FALSE(Brush(0).NeedsBackground());
    EXPECT_GT(Brush(0).Effect().Clock(), 0.4);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(96, 128, kGreen)) << "the picture";
    EXPECT_TRUE(probe.Near(224, 128, kBlue)) << "the rectangle below";
}

// Visibility 1, Disaturate 1, a white multiply colour and grey soft light: the picture's
// luminance, on the grid and composed; visibility 0 leaves the picture.
TEST_F(WeatherEffectTest, DayToNightAtFullVisibilityShowsTheLuminance)
{
    const uint8_t red = 76, green = 150, blue = 29;
    for (int mode : {0, 1}) {
        for (bool visible : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (visible ? " visible" : " invisible"));
            Play({}, List(Linked<DS_DayToNight>(kDayToNightLink, [&](auto& e) {
                     WholePicture(e);
                     e.mode.value = mode;
                     e.multiplyColour.value = 0xFFFFFF;
                     e.softLight.SetHSB(0, 0, 50);
                     e.desaturation.SetValue(100, nullptr);
                     if (!visible) e.TimeLine().mode.value = 2;
                 })));
            const PixelProbe probe = ProbeBackBuffer();
            const Rgba expected[4] = {visible ? Rgba{red, red, red} : kRed, visible ? Rgba{green, green, green} : kGreen,
                                      visible ? Rgba{blue, blue, blue} : kBlue, kWhite};
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(probe.Near(32 + 64 * i, 128, expected[i], 3)) << i << ": " << ToString(probe.At(32 + 64 * i, 128));
        }
    }
}

// Composing objects that draw part of the target or nothing keep what lies below: alone
// (the slide's last composition step draws into the back buffer) and under a second
// composing object listed before them (a swap into a cleared target).
TEST_F(WeatherEffectTest, ComposingWeatherKeepsTheSlideOutsideItsDraw)
{
    Play({}, List(Rectangle(0xFF0000FF, 192, 256)));
    const PixelProbe plain = ProbeBackBuffer();
    using Maker = std::function<std::unique_ptr<DS_FX_Constructor>()>;
    const Maker rain = [] { return Linked<DS_RainOnGlass>(kCopyLink, [](auto& e) { e.mode.value = 1; }); };
    const Maker waterfall = [] {
        return Linked<DS_WaterfallFX>(kWaterfallLink, [](auto& e) {
            LeftHalf(e);
            e.mode.value = 1;
            e.waveCount.value = 2;
            e.speed.SetValue(50, nullptr);
            e.noiseAmplitude.SetValue(100, nullptr);
        });
    };
    const struct {
        const char* what;
        Maker make;
        bool swap;
        int firstKeptColumn;
    } cases[] = {
        {"rain, end", rain, false, 0},
        {"rain, swap", rain, true, 0},
        {"waterfall, end", waterfall, false, 128},
        {"waterfall, swap", waterfall, true, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectList objects;
        if (c.swap) objects.push_back(MakeEffect<DS_BackgroundCopy>([](auto& e) { e.mode.value = 1; }));
        objects.push_back(c.make());
        objects.push_back(Rectangle(0xFF0000FF, 192, 256));
        Play({}, std::move(objects), 0.3);
        // The last step draws into the back buffer as the last frame left it: make that
        // differ from the slide, as a presented buffer may.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
        Frame(0.3);
        const size_t weather = c.swap ? 1 : 0;
        ASSERT_NE(EffectOf(weather), nullptr);
        EXPECT_TRUE(Brush(weather).NeedsBackground());
        EXPECT_EQ(DifferingPixels(ProbeBackBuffer(), plain, c.firstKeptColumn, 256), 0);
    }
}

}  // namespace
