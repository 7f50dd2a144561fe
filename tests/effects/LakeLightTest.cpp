// The mirrored-lake light: its water layout as pure functions, its stored forms with
// the bump map's DDS, the mirrored band, tints, bump offsets and ripple on a real
// device, a second resource creation, and a device reset.
#include "EffectSceneFixture.h"

#include "common/NumericGuards.h"
#include "effects/lights/LakeLight.h"
#include "render/FixedFunction.h"
#include "support/BumpTextures.h"
#include "support/ByteBuilder.h"

namespace {

constexpr int kSide = 256;
// At 4.5 radians a clock second, 0.35 seconds turn the matrix by 1.575 radians, or 90.2 degrees.
constexpr double kQuarterTurn = 0.35;  // 21 frames: the ripple matrix turned by 90 degrees

class LakeLightTest : public EffectSceneFixture {
protected:
    // The caller keeps the returned holder alive until Play has run: LakeLight below captures only
    // the raw pointer and takes no reference of its own.
    ComHolder<IDirect3DTexture9> BumpMap(UINT side, const BumpTexel& texel)
    {
        return MakeBumpTexture(device_.Get(), side, texel);
    }
    // A reference cast, so a light of another class throws std::bad_cast and ends the test instead
    // of yielding null.
    FakeLake2D& Lake() { return dynamic_cast<FakeLake2D&>(Light()); }
};

// A lake light showing the recipe's picture, with `bump` stored under its key.
LightFactory LakeLight(std::function<void(FakeLake2D&)> set = {}, IDirect3DTexture9* bump = nullptr)
{
    // `set` runs last, so it can override the picture and the bump map, and it sees the bump key
    // as SetBumpTexture left it. The stored-forms test relies on this to copy that key out.
    return [set, bump](const DS_ImageFileLink& picture) {
        auto light = std::make_unique<FakeLake2D>();
        light->imageLink = picture;
        light->SetBumpTexture(bump);
        if (set) set(*light);
        return std::unique_ptr<DS_2D_Light>(std::move(light));
    };
}

EffectSlideRecipe LakeSlide(TexelFunction texel, LightFactory light)
{
    EffectSlideRecipe recipe{kSide, kSide, std::move(texel)};
    recipe.embeddedEffects = {};
    recipe.makeLight = std::move(light);
    return recipe;
}

// With the tint's alpha at 0 the reflection keeps the picture's own colours, so a test can compare
// water pixels directly with the texel function.
const auto kNoTint = [](FakeLake2D& l) { l.tintAlpha.SetValue(0, nullptr); };
D3DCOLOR CheckerTexel(UINT x, UINT y) { return ((x / 32) + (y / 32)) % 2 ? 0xFFFFFFFF : 0xFF000000; }
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }
// Eight horizontal bands of 32 rows, each of its own colour.
D3DCOLOR BandRowTexel(UINT, UINT y)
{
    // The eight colours all differ, so a row read from the wrong band cannot pass for the right
    // one.
    static const D3DCOLOR colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                        0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF000000};
    return colours[(y / 32) % 8];
}
Rgba RgbaOf(D3DCOLOR c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

// The first x (or y, `down`) from `from` where the red channel crosses half way from
// its value at `from`.
int EdgeFrom(const PixelProbe& probe, int from, int across, bool down)
{
    // `across` is the fixed coordinate: the column when scanning down, the row when scanning to
    // the right.
    auto red = [&](int i) { return int(down ? probe.At(across, i).r : probe.At(i, across).r); };
    const int start = red(from);
    for (int i = from + 1; i < kSide; ++i)
        if (std::abs(red(i) - start) > 127) return i;
    // No crossing gives -1. The first edges found are checked against 32 and 192, so a missing
    // edge fails there instead of serving as a reference.
    return -1;
}

// Needs no device. One light object serves all the parts, and each part changes only the setting
// it varies, so the tints are checked at their defaults.
TEST(LakeLayoutTest, BandFadeTintsBumpCoordinatesAndMatrix)
{
    FakeLake2D lake;
    // With horizon 25 the setter yields f = 0.375. The band starts at 600 * (1 - f) = 375 and
    // reads the picture upwards from v = 1 - f = 0.625 to 1 - 2f = 0.25; the fade begins 7 above
    // the band. At horizon 0, f is 0.5 and the reflection just reaches the picture's top row, v =
    // 0.
    const struct {
        unsigned int horizon;
        uint32_t height;
        bool water;
        float top, bottom, topV, bottomV, fadeTop;
    } cases[] = {
        {25, 600, true, 375, 600, 0.625f, 0.25f, 368},  // the defaults
        {0, 600, true, 300, 600, 0.5f, 0.0f, 293},
        {100, 600, false, 0, 0, 0, 0, 0},  // f = 0
        {150, 600, false, 0, 0, 0, 0, 0},  // f < 0: the band would lie below the picture
        {25, 0, false, 0, 0, 0, 0, 0},     // no picture
    };
    for (const auto& c : cases) {
        lake.horizon.SetValue(c.horizon, nullptr);
        const LakeLayout l = LayoutLake(1000, c.height, lake.horizon.Result(), lake.fadeHeight.value);
        SCOPED_TRACE(testing::Message() << "horizon " << c.horizon << ", height " << c.height);
        EXPECT_EQ(l.water, c.water);
        // Without water only the flag is compared; the row's other numbers are not looked at.
        if (!c.water) continue;
        EXPECT_FLOAT_EQ(l.bandTop, c.top);
        EXPECT_FLOAT_EQ(l.bandBottom, c.bottom);
        EXPECT_FLOAT_EQ(l.bandRight, 1000);
        EXPECT_FLOAT_EQ(l.mirrorTopV, c.topV);
        EXPECT_FLOAT_EQ(l.mirrorBottomV, c.bottomV);
        EXPECT_FLOAT_EQ(l.fadeTop, c.fadeTop);
    }

    const LakeTintAlphas tints = LakeTints(lake.tintAlpha.Result(), lake.tintFalloff.Result());
    EXPECT_EQ(UnitToByte(tints.bottom), 63);
    EXPECT_EQ(UnitToByte(tints.horizon), 26);

    for (const auto& [tiling, t] : {std::pair{100u, 1.0f}, std::pair{250u, 2.5f}}) {
        lake.bumpTiling.SetValue(tiling, nullptr);
        const auto coords = LakeBumpCoords(lake.bumpTiling.Result());
        // Two triangles make up the quad, so vertices 0 and 3, and 2 and 4, are the same corners
        // and must carry equal coordinates, or the bump map would tear along the diagonal.
        const float expected[6][2] = {{0.01f, 0.01f}, {0.01f, t}, {t, t}, {0.01f, 0.01f}, {t, t}, {t, 0.01f}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(coords[i][0], expected[i][0]) << tiling << " vertex " << i;
            EXPECT_FLOAT_EQ(coords[i][1], expected[i][1]) << tiling << " vertex " << i;
        }
    }

    // A turn every 2 pi / 4.5 clock seconds, also after a night of them.
    const double period = 6.283185307179586 / 4.5, quarter = period / 4;
    // 30000 periods are about 41888 seconds, where neighbouring floats lie 1/256 second apart.
    // That is 0.018 radians, or 7e-4 after the scale of 0.04, far above the tolerance of 1e-5, so
    // the phase has to be worked out in double.
    const struct {
        double clock;
        std::array<float, 4> m;
    } turns[] = {{0.0, {0.04f, 0, 0, 0.04f}},
                 {period, {0.04f, 0, 0, 0.04f}},
                 {quarter, {0, -0.04f, 0.04f, 0}},
                 {30000 * period + quarter, {0, -0.04f, 0.04f, 0}}};
    for (const auto& turn : turns)
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(LakeBumpMatrix(turn.clock)[i], turn.m[i], 1e-5f) << turn.clock << " m" << i;
}

TEST_F(LakeLightTest, StoredFormsKeepEverySettingAndTheBumpMapsDds)
{
    // Both bytes depend on x and y, so swapped axes or channels show in the comparison. The second
    // wraps below zero: x = 1, y = 0 stores 255, which V8U8 reads as -1.
    const ComHolder<IDirect3DTexture9> bump = BumpMap(64, [](UINT x, UINT y) {
        return std::pair{uint8_t(x * 3 + y), uint8_t(y * 5 - x)};
    });
    ASSERT_TRUE(bump);
    TextureKey key;
    // Runs twice, here on `source` and later inside the factory on the light being played. `key`
    // is captured by reference and therefore ends up as the played light's key.
    const auto settings = [&](FakeLake2D& l) {
        l.bumpTiling.SetValue(250, nullptr);
        l.speed.SetValue(70, nullptr);
        l.horizon.SetValue(10, nullptr);
        l.bumpFlattening.SetValue(40, nullptr);
        l.tintAlpha.SetValue(50, nullptr);
        l.tintFalloff.SetValue(20, nullptr);
        l.bumpAmplitude.value = 9;
        l.fadeHeight.value = 12;
        l.mirrorSize.value = 2;
        l.tintColour.value = 0x112233;
        l.bumpKey.name = L"ripples";
        key = l.bumpKey;
    };
    FakeLake2D source;
    settings(source);
    Play(LakeSlide(GreyTexel, LakeLight(settings, bump.Get())), {});
    FakeLake2D& read = Lake();
    EXPECT_EQ(read.bumpTiling.value, 250u);
    EXPECT_FLOAT_EQ(read.bumpTiling.Result(), 2.5f) << "read through the setter";
    EXPECT_EQ(read.speed.value, 70u);
    EXPECT_FLOAT_EQ(read.horizon.Result(), 0.45f);
    EXPECT_EQ(read.bumpFlattening.value, 40u);
    EXPECT_FLOAT_EQ(read.tintAlpha.Result(), 0.4f);
    EXPECT_FLOAT_EQ(read.tintFalloff.Result(), 0.2f);
    EXPECT_EQ(read.bumpAmplitude.value, 9u);
    EXPECT_EQ(read.fadeHeight.value, 12u);
    EXPECT_EQ(read.mirrorSize.value, 2);
    EXPECT_EQ(read.tintColour.value, 0x112233ul);
    EXPECT_TRUE(IsEqualGUID(read.bumpKey.guid, key.guid));
    EXPECT_EQ(read.bumpKey.name, L"ripples");
    ASSERT_NE(read.BumpTexture(), nullptr) << "the document carries the bump map";
    EXPECT_EQ(BumpTexels(read.BumpTexture()), BumpTexels(bump.Get())) << "a V8U8 texture of exactly the stored bytes";
    D3DSURFACE_DESC mirror{};
    ASSERT_TRUE(read.MirrorTexture() && SUCCEEDED(read.MirrorTexture()->GetLevelDesc(0, &mirror)));
    EXPECT_EQ(mirror.Width, 512u) << "mirror size 2";
    // Comparing the written bytes also covers fields without a check of their own. `source` never
    // went through the slide, so it first takes over the key, the picture link and the camera from
    // there.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read.Write(a); }),
              WrittenBytes([&](DS_IOF_Virtual& a) {
                  source.bumpKey = key;
                  source.imageLink = read.imageLink;
                  source.camera = read.camera;  // a slide start switches camera motion on
                  source.Write(a);
              }));

    // Version 1 holds only the key and the base part: every setting keeps its default.
    const std::vector<uint8_t> keyBytes = WrittenBytes([&](DS_IOF_Virtual& a) { key.Write(a); });
    // The base part follows the key directly. Reading any newer setting here would consume its
    // bytes, which the check of the picture link at the end would reveal.
    StoredReader v1(ByteBuilder().Str(L"FakeLake2D").I32(1).Bytes(keyBytes).Str(L"DS_2D_Light").I32(2)
                        .Str(L"c.png").I64(4).bytes);
    std::unique_ptr<DS_2D_Light> old = ReadLightByName(v1.archive);
    auto* lake = dynamic_cast<FakeLake2D*>(old.get());
    ASSERT_NE(lake, nullptr) << "registered as FakeLake2D";
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { lake->Write(a); }),
              WrittenBytes([&](DS_IOF_Virtual& a) {
                  FakeLake2D expected;
                  expected.bumpKey = key;
                  expected.imageLink.SetKey(FileLinkKey{L"c.png", 4});
                  expected.Write(a);
              }));
    EXPECT_FLOAT_EQ(lake->horizon.Result(), 0.375f);
    EXPECT_EQ(lake->imageLink.Key(), (FileLinkKey{L"c.png", 4}));
}

// The side is 128 doubled once per step, and the texture stays square. At size 2 it is larger than
// the slide itself.
TEST_F(LakeLightTest, MirrorSizeSetsTheMirrorTexturesSide)
{
    for (const auto& [size, side] : {std::pair{0, 128u}, std::pair{1, 256u}, std::pair{2, 512u}}) {
        Play(LakeSlide(GreyTexel, LakeLight([size = size](FakeLake2D& l) { l.mirrorSize.value = size; })), {});
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(Lake().MirrorTexture() && SUCCEEDED(Lake().MirrorTexture()->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, side) << "mirror size " << size;
        EXPECT_EQ(desc.Height, side) << "mirror size " << size;
    }
}

// Horizontal bands and a flat bump map: below the horizon (row 160 of 256) each row
// shows the picture row its mirror coordinate names, the band above the horizon flipped.
TEST_F(LakeLightTest, TheBandAboveTheHorizonShowsFlippedBelowIt)
{
    // Zero offsets stay zero under any ripple matrix, so the bump map is in use but must not move
    // the reflection.
    const ComHolder<IDirect3DTexture9> flat = BumpMap(16, [](UINT, UINT) { return std::pair{uint8_t(0), uint8_t(0)}; });
    Play(LakeSlide(BandRowTexel, LakeLight(kNoTint, flat.Get())), {});
    ASSERT_NE(Lake().BumpTexture(), nullptr);
    const PixelProbe probe = ProbeBackBuffer();
    int checked = 0;
    for (int y = 0; y < kSide; ++y) {
        // The horizon lies at 0.625 * 256 = 160 and the water is 96 rows high. Row 255, taken at
        // its centre, gives v = 0.625 - 95.5 / 96 * 0.375 = 0.252, which is picture row 64.
        const float v = y < 160 ? (y + 0.5f) / kSide : 0.625f - (y + 0.5f - 160.0f) / 96.0f * 0.375f;
        const float source = v * kSide;
        // Filtering mixes two bands close to their common edge, so those rows have no single
        // expected colour.
        if (std::abs(source - 32.0f * std::round(source / 32.0f)) < 3.0f) continue;  // near a band's edge
        ++checked;
        EXPECT_TRUE(probe.Near(128, y, RgbaOf(BandRowTexel(0, UINT(source))), 6)) << "row " << y;
    }
    // The skipping leaves 208 of the 256 rows. The bound makes sure the loop has not passed by
    // skipping nearly everything.
    EXPECT_GT(checked, 180);
}

// A grey picture under the default tint: the water's bottom row moves towards 0x008040
// by 63/255, its horizon row by 26/255, and the fade grades into the untouched picture.
// The same after a sprite draw that left alpha modulated by its texture.
TEST_F(LakeLightTest, TheTintStrengthensTowardsTheBottom)
{
    Play(LakeSlide(GreyTexel, LakeLight()), {});
    auto expectTint = [&](const char* when) {
        SCOPED_TRACE(when);
        const PixelProbe probe = ProbeBackBuffer();
        // Red goes from 128 to 128 * (1 - 63/255) = 96 and blue from 128 towards 64, reaching 112.
        // Green stays, as the tint's green equals the grey. At alpha 26 the same sums give 115 and
        // 121.
        EXPECT_TRUE(probe.Near(128, 255, Rgba{96, 128, 112}, 3)) << "alpha 63 at the bottom";
        EXPECT_TRUE(probe.Near(128, 160, Rgba{115, 128, 121}, 3)) << "alpha 26 at the horizon";
        EXPECT_TRUE(probe.Near(128, 150, Rgba{128, 128, 128}, 2)) << "above the fade";
        // The fade covers rows 153 to 159, the 7 rows above the horizon. It has to darken steadily
        // from almost untouched grey to nearly the horizon's tint, without a visible step.
        const int top = probe.At(128, 153).r, middle = probe.At(128, 156).r, bottom = probe.At(128, 159).r;
        EXPECT_TRUE(top >= middle && middle >= bottom && bottom < 124 && top > 124)
            << "the fade: " << top << " " << middle << " " << bottom;
    };
    expectTint("a fresh frame");

    // The texture's alpha is 32/255. If the water pass inherited the modulated alpha, its tint
    // would shrink to an eighth, 63 becoming about 8, and the same expectations would fail.
    const ComHolder<IDirect3DTexture9> faint = SolidTexture(0x20FFFFFF);
    ApplyFixedFunctionLook(device_.Get(), kModulatedSpriteLook);
    device_->SetTexture(0, faint.Get());
    Frame(0.1);
    expectTint("after a sprite draw");
}

// A bump map of du 0x40 (0.504), dv 0 turned by the ripple matrix (scale 0.04): the
// reflection of a checkerboard moves 2% of the picture left at clock 0 and 2% up a
// quarter turn later. Without a bump map the reflection stays still.
TEST_F(LakeLightTest, BumpOffsetsFollowTheRippleMatrix)
{
    Play(LakeSlide(CheckerTexel, LakeLight(kNoTint)), {});
    const PixelProbe still = ProbeBackBuffer();
    Frame(kQuarterTurn);
    EXPECT_EQ(Lake().BumpTexture(), nullptr);
    const PixelProbe stillLater = ProbeBackBuffer();
    for (int y = 0; y < kSide; y += 5)
        for (int x = 0; x < kSide; x += 5) ASSERT_TRUE(stillLater.Near(x, y, still.At(x, y), 2)) << x << "," << y;
    // Both scans start inside a square, more than 5 pixels from its edges, so a shifted reflection
    // still starts on the same colour. Row 166 also lies below the horizon, clear of the fade.
    const int edgeX = EdgeFrom(still, 8, 200, false), edgeY = EdgeFrom(still, 166, 16, true);
    EXPECT_NEAR(edgeX, 32, 1);
    EXPECT_NEAR(edgeY, 192, 1) << "where the picture's row 128 is mirrored";

    const ComHolder<IDirect3DTexture9> east = BumpMap(16, [](UINT, UINT) { return std::pair{uint8_t(0x40), uint8_t(0)}; });
    Play(LakeSlide(CheckerTexel, LakeLight(kNoTint, east.Get())), {});
    const PixelProbe atZero = ProbeBackBuffer();
    // The offset is 0.504 * 0.04 * 256 = 5.2 pixels. A positive one reads the mirror further to
    // the right, so its content appears further left: the edge at 32 moves to about 27.
    EXPECT_NEAR(EdgeFrom(atZero, 8, 200, false), edgeX - 5, 1) << "2% of 256 pixels left";
    EXPECT_NEAR(EdgeFrom(atZero, 166, 16, true), edgeY, 1);
    EXPECT_TRUE(atZero.Near(200, 100, still.At(200, 100), 2)) << "the picture above the horizon";

    Play(LakeSlide(CheckerTexel, LakeLight(kNoTint, east.Get())), {}, kQuarterTurn);
    const PixelProbe turned = ProbeBackBuffer();
    EXPECT_NEAR(EdgeFrom(turned, 8, 200, false), edgeX, 1);
    // The quarter turn makes the offset a negative v. The band's v falls from the horizon to the
    // bottom, so a smaller v belongs to a lower row, and the content appears higher up.
    EXPECT_NEAR(EdgeFrom(turned, 166, 16, true), edgeY - 5, 1) << "2% of 256 pixels up";
}

TEST_F(LakeLightTest, TheRippleChangesOnlyTheWater)
{
    // The inner cast to int8_t keeps the sign of the negative half waves. The peak of 100/127 at
    // scale 0.04 shifts the reflection by about 8 pixels.
    const ComHolder<IDirect3DTexture9> waves = BumpMap(64, [](UINT x, UINT y) {
        return std::pair{uint8_t(int8_t(100 * std::sin(x * 0.39))), uint8_t(int8_t(100 * std::cos(y * 0.2)))};
    });
    // The two frames lie half a second apart, 2.25 radians of the ripple's turn, so the matrix
    // cannot have come back to where it was.
    Play(LakeSlide(CheckerTexel, LakeLight({}, waves.Get())), {}, 0.1);
    const PixelProbe early = ProbeBackBuffer();
    Frame(0.6);
    const PixelProbe late = ProbeBackBuffer();
    int above = 0, water = 0;
    // The conditional selects the counter to raise. Row 150 lies just above the fade's first row,
    // 153, so the fade's rows count as water and `above` must stay exactly 0.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) (y < 150 ? above : water) += !bool(late.Near(x, y, early.At(x, y), 8));
    EXPECT_EQ(above, 0);
    EXPECT_GT(water, 500);
}

// Resource creation after the first also generates a bump map (it fails under Wine,
// whose normal-map computation writes nothing): the device's target comes back, no
// default-pool texture is left behind, and the stored bump map is the one drawn.
TEST_F(LakeLightTest, ASecondCreationKeepsTheTargetAndTheStoredBumpMap)
{
    const ComHolder<IDirect3DTexture9> east = BumpMap(16, [](UINT, UINT) { return std::pair{uint8_t(0x40), uint8_t(0)}; });
    Play(LakeSlide(CheckerTexel, LakeLight(kNoTint, east.Get())), {});
    const PixelProbe first = ProbeBackBuffer();
    // Creation may happen with or without an open scene, and the render target has to be the back
    // buffer again in both cases.
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "inside a frame" : "between frames");
        if (inFrame) {
            ASSERT_EQ(device_->BeginScene(), S_OK);
        }
        Lake().CreateDeviceResources();
        if (inFrame) device_->EndScene();
        // Both calls add a reference to the surface they return. The holders end with each pass of
        // the loop, since a reference to the back buffer still held at the reset below would make
        // it fail.
        ComHolder<IDirect3DSurface9> target, back;
        ASSERT_EQ(device_->GetRenderTarget(0, target.Receive()), S_OK);
        ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive()), S_OK);
        EXPECT_EQ(target.Get(), back.Get());
        EXPECT_EQ(Lake().BumpTexture(), scene_.manager->FindTexture(Lake().bumpKey));
        EXPECT_EQ(BumpTexels(Lake().BumpTexture()), BumpTexels(east.Get()));
    }
    // Creation was called directly here, so the viewport size is handed over by hand before the
    // next frame. Time 0.0 repeats the first frame's ripple phase, and the pixel compared lies in
    // the water.
    Lake().SetViewportSize(kWidth, kHeight);
    Frame(0.0);
    EXPECT_TRUE(ProbeBackBuffer().Near(100, 200, first.At(100, 200), 2));
    // The show and then the manager let go of their resources before the reset. Direct3D 9 refuses
    // to reset while a default-pool resource exists, which makes the reset itself the leak check.
    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    EXPECT_TRUE(ResetDevice(kWidth, kHeight)) << "a default-pool texture outlived the creation";
}

TEST_F(LakeLightTest, PlaysOnAcrossADeviceReset)
{
    const ComHolder<IDirect3DTexture9> east = BumpMap(16, [](UINT, UINT) { return std::pair{uint8_t(0x40), uint8_t(0)}; });
    Play(LakeSlide(CheckerTexel, LakeLight({}, east.Get())), {}, 0.2);
    const PixelProbe before = ProbeBackBuffer();
    // Raw pointers, taken only to compare identity after the reset; they hold no reference.
    IDirect3DTexture9* const mirror = Lake().MirrorTexture();
    IDirect3DTexture9* const bump = Lake().BumpTexture();

    Show().ReleaseDeviceResources();
    scene_.manager->OnLostDevice();
    ASSERT_TRUE(ResetDevice(kWidth, kHeight)) << "a default-pool object outlived the losing step";
    // The losing step ran the show first and the manager second. Coming back, the manager goes
    // first, so it is ready when the show restores its own resources.
    scene_.manager->OnResetDevice();
    Show().RestoreDeviceResources();

    EXPECT_EQ(Lake().MirrorTexture(), mirror) << "managed: kept";
    EXPECT_EQ(Lake().BumpTexture(), bump);
    EXPECT_TRUE(Lake().Composition().HasTextures()) << "the pair comes back";
    // The same show time as before the reset, so the ripple stands at the same phase and the two
    // frames can be compared pixel by pixel.
    Frame(0.2);
    const PixelProbe after = ProbeBackBuffer();
    for (int y = 0; y < kSide; y += 3)
        for (int x = 0; x < kSide; x += 3) ASSERT_TRUE(after.Near(x, y, before.At(x, y), 2)) << x << "," << y;
}

}  // namespace
