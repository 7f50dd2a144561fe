// The fire effect on a real device: the values it hands its effect after a frame, its
// grid, its stored forms (registered and embedded), flames that rise with the clock, and
// a composing mode that draws what the plain mode draws.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/FireEffect.h"
#include "render/BufferLock.h"
#include "render/View2D.h"
#include "support/ByteBuilder.h"

#include <algorithm>

namespace {

constexpr int kSide = 256;
const FileLinkKey kPatternKey{L"common_res.dll", 93}, kNoiseKey{L"common_res.dll", 8};

using FireEffectTest = EffectSceneFixture;

D3DCOLOR Black(UINT, UINT) { return 0xFF000000; }
D3DCOLOR White(UINT, UINT) { return 0xFFFFFFFF; }
// White noise but for one black band of 8 of its 64 rows.
D3DCOLOR NoiseWithABlackRow(UINT, UINT y) { return y / 8 == 3 ? 0xFF000000 : 0xFFFFFFFF; }
// Grey steps across and down: flames of several strengths.
D3DCOLOR SteppedNoise(UINT x, UINT y) { return 0xFF000000 | ((x * 4 + y * 2) % 256) * 0x010101u; }

// The fire's images as the document embeds them under the class's default links.
EffectSlideRecipe FireRecipe(TexelFunction picture, TexelFunction noise)
{
    EffectSlideRecipe recipe{kSide, kSide, std::move(picture)};
    recipe.images.push_back({kPatternKey, {{64, 64, White}}});
    recipe.images.push_back({kNoiseKey, {{64, 64, std::move(noise)}}});
    return recipe;
}

// A fire over the quad from (0, top) to (256, 256), set further by `set`.
std::unique_ptr<DS_FireFX> Fire(float top, std::function<void(DS_FireFX&)> set = {})
{
    return MakeEffect<DS_FireFX>([=](DS_FireFX& fire) {
        fire.quad.SetCentred(D3DXVECTOR3(kSide / 2.0f, (top + kSide) / 2.0f, 0), kSide, kSide - top);
        if (set) set(fire);
    });
}

// Texture coordinates of the grid's vertices (read back from its buffer).
std::vector<std::pair<float, float>> GridCoordinates(const EffectGrid& grid)
{
    std::vector<std::pair<float, float>> uv;
    ScopedVertexLock lock(grid.vertexBuffer.Get(), nullptr, D3DLOCK_READONLY);
    if (const DX_V::PT* v = lock.Records<DX_V::PT>(grid.vertexCount))
        for (uint32_t i = 0; i < grid.vertexCount; ++i) uv.emplace_back(v[i].u, v[i].v);
    return uv;
}

TEST_F(FireEffectTest, ColoursBrightnessAndDensityFollowTheVisibility)
{
    const struct {
        const char* what;
        std::function<void(DS_TimeLineControl&)> timeLine;
        float visibility;
    } cases[] = {
        {"always", [](DS_TimeLineControl&) {}, 1.0f},
        {"halfway into its fade",
         [](DS_TimeLineControl& t) {
             t.mode.value = 1;
             t.invisibleRange.minimum.value = t.invisibleRange.maximum.value = 0;
             t.visibleRange.minimum.value = t.visibleRange.maximum.value = 100000;
             t.fadeIn.SetValue(100, nullptr);  // one second
         },
         0.5f},
        {"no window", [](DS_TimeLineControl& t) { t.mode.value = 2; }, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play(FireRecipe(Black, NoiseWithABlackRow), List(Fire(128, [&](auto& f) { c.timeLine(f.TimeLine()); })), 0.5);
        const float v = Brush(0).Effect().TimeLine().GetVisibility();
        ASSERT_NEAR(v, c.visibility, 0.02f);
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "ColorK1", 3), {1, 0, 0}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "ColorK2", 3), {0, 1, 0}, 1e-6f));
        EXPECT_NEAR(Floats(effect, "Brightness", 1)[0], 0.3f * v * v, 1e-6f);
        EXPECT_NEAR(Floats(effect, "Density", 1)[0], v - 1.0f, 1e-6f);
    }
    // Colours of their own: the edges in the second, the core towards the first.
    Play(FireRecipe(Black, White), List(Fire(128, [](auto& f) {
             f.firstColour.value = 0x00FF8040;   // R 40, G 80, B ff
             f.secondColour.value = 0x00102030;  // R 30, G 20, B 10
         })));
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "ColorK1", 3), {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "ColorK2", 3), {0x10 / 255.0f, 0x60 / 255.0f, 0xEF / 255.0f}, 1e-6f));
}

TEST_F(FireEffectTest, TheNoiseScrollsWithTheClockAndTheBackgroundScaleFollowsTheMode)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Play(FireRecipe(Black, NoiseWithABlackRow), List(Fire(128, [&](auto& f) { f.mode.value = mode; })), 10.25);
        ID3DXEffect* effect = EffectOf(0);
        ASSERT_NEAR(Brush(0).Effect().Clock(), 10.25, 1e-6);  // speed 50 x 0.02
        // Scrolls of 13.325, 21.525 and 23.575 with the whole part dropped (the shader keeps the fraction).
        EXPECT_TRUE(AllNear(Floats(effect, "c11", 2), {0, 0.325f}, 1e-4f));
        EXPECT_TRUE(AllNear(Floats(effect, "c12", 2), {0, 0.525f}, 1e-4f));
        EXPECT_TRUE(AllNear(Floats(effect, "c13", 2), {0, 0.575f}, 1e-4f));
        // Composing, the camera lays the picture out over the whole target (mode 3).
        const ViewCamera& camera = *g_currentView->camera;
        const std::vector<float> expected = mode == 1 ? std::vector<float>{1, 1} : std::vector<float>{camera.scaleX, camera.scaleY};
        EXPECT_TRUE(AllNear(Floats(effect, "bg_scale_factor", 2), expected, 1e-6f));
    }
}

TEST_F(FireEffectTest, TheGridRunsUToOneOverTheSpan)
{
    const struct {
        unsigned int span;
        float right;
    } cases[] = {{100, 1.0f}, {200, 0.5f}, {400, 0.25f}, {0, 100.0f} /* below 0.01 counts as 0.01 */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        Play(FireRecipe(Black, White), List(Fire(0, [&](auto& f) { f.textureSpan.SetValue(c.span, nullptr); })));
        const auto& fire = dynamic_cast<const DS_FireFX&>(Brush(0).Effect());
        EXPECT_EQ(fire.textureSpan.value, c.span) << "the stored value is kept";
        const EffectGrid& grid = fire.Grid();
        EXPECT_EQ(grid.vertexCount, 81u);
        EXPECT_EQ(grid.triangleCount, 128u);
        D3DINDEXBUFFER_DESC indices{};
        ASSERT_TRUE(grid.indexBuffer && SUCCEEDED(grid.indexBuffer->GetDesc(&indices)));
        EXPECT_EQ(indices.Size / sizeof(uint16_t), 384u);
        const auto uv = GridCoordinates(grid);
        ASSERT_EQ(uv.size(), 81u);
        float lowU = 1e9f, highU = -1e9f, lowV = 1e9f, highV = -1e9f;
        for (const auto& [u, v] : uv) {
            lowU = std::min(lowU, u), highU = std::max(highU, u);
            lowV = std::min(lowV, v), highV = std::max(highV, v);
        }
        EXPECT_EQ(lowU, 0.0f);
        EXPECT_NEAR(highU, c.right, c.right * 1e-6f);
        EXPECT_EQ(lowV, 0.0f);
        EXPECT_EQ(highV, 1.0f);
    }
}

// The base part after the fire's own fields, as a stored base of `version` holds it.
std::vector<uint8_t> BasePart(int32_t version)
{
    DS_FireFX named;
    named.name = L"fire";
    ByteBuilder b;
    b.Str(L"DS_FX_Constructor").I32(version).U32(40).I32(1);
    b.Str(L"{8E3D4C2A-1B7F-4A61-9C0D-2E5F6A7B8C9D}").Str(L"mask").Bool(true);
    b.Str(L"common_res.dll").I64(92);
    if (version >= 2) b.U32(75);
    if (version >= 3) {
        for (int i = 0; i < 12; ++i) b.F32(float(100 + i));
        b.I32(9);
    }
    return b.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { named.DS_ABObj_Constructor::WriteFields(a); })).bytes;
}

TEST_F(FireEffectTest, StoredVersionsKeepTheDefaultsTheyLack)
{
    const struct {
        int32_t version;      // -1 compares as the newest
        int32_t baseVersion;  // version 2 kept the base quad in its own part
        bool ownFields;
        float quadStart;  // of corner 0's x: its own part's 0, the base's 100
        int32_t baseSpare;
    } cases[] = {{1, 3, false, 100, 9}, {2, 2, true, 0, 5}, {3, 3, true, 100, 9}, {-1, 3, true, 100, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ByteBuilder body;
        if (c.version == 2)
            for (int i = 0; i < 12; ++i) body.F32(float(i));
        if (c.ownFields) {
            body.I32(0x00112233).I32(0x00445566).I32(-4);
            body.Str(L"C:\\fire\\pattern.png").I64(11).Str(L"C:\\fire\\noise.png").I64(12);
            if (c.version == 2) body.I32(5);
            body.U32(150).U32(40).U32(200);
        }
        body.Bytes(BasePart(c.baseVersion));

        // Registered, and embedded (the class name read and not compared).
        StoredReader registered(ByteBuilder().Str(L"DS_FireFX").I32(c.version).Bytes(body.bytes).bytes);
        std::unique_ptr<DS_ABObj_Constructor> object = ReadByName(GetObjectReaders(), registered.archive);
        StoredReader embedded(ByteBuilder().Str(L"Anything").I32(c.version).Bytes(body.bytes).bytes);
        DS_FireFX inLight;
        inLight.ReadFields(embedded.archive, ReadClassHeader(embedded.archive));
        for (const DS_FireFX* fire : {dynamic_cast<const DS_FireFX*>(object.get()), static_cast<const DS_FireFX*>(&inLight)}) {
            ASSERT_NE(fire, nullptr) << "registered as DS_FireFX";
            const DS_FireFX defaults;
            EXPECT_EQ(fire->firstColour.value, c.ownFields ? 0x00112233ul : defaults.firstColour.value);
            EXPECT_EQ(fire->secondColour.value, c.ownFields ? 0x00445566ul : 0x000000FFul);
            EXPECT_EQ(fire->fireSpare.value, c.ownFields ? -4 : 0);
            EXPECT_EQ(fire->patternImage.Key(), c.ownFields ? (FileLinkKey{L"C:\\fire\\pattern.png", 11}) : kPatternKey);
            EXPECT_EQ(fire->noiseImage.Key(), c.ownFields ? (FileLinkKey{L"C:\\fire\\noise.png", 12}) : kNoiseKey);
            EXPECT_NEAR(fire->density.Result(), c.ownFields ? 0.5f : 0.0f, 1e-6f) << "read through its setter";
            EXPECT_FLOAT_EQ(fire->brightness.Result(), c.ownFields ? 0.8f : 0.3f);
            EXPECT_FLOAT_EQ(fire->textureSpan.Result(), c.ownFields ? 2.0f : 1.0f);
            EXPECT_EQ(fire->quad.corners[0].value.x, c.quadStart);
            EXPECT_EQ(fire->spareValue.value, c.baseSpare);
            EXPECT_EQ(fire->speed.value, 40u);
            EXPECT_EQ(fire->scale.value, c.baseVersion >= 2 ? 75u : 50u);
            EXPECT_EQ(fire->name, L"fire") << "the base part follows at once";
        }
    }
    // Version 3 is what the class writes: read back, byte for byte, also once taken over.
    const auto written = [](const DS_FireFX& fire) { return WrittenBytes([&](DS_IOF_Virtual& a) { fire.Write(a); }); };
    auto source = Fire(100, [](auto& f) {
        f.firstColour.value = 0x123456;
        f.density.SetValue(130, nullptr);
        f.patternImage = DS_FileLink3(FileLinkKey{L"C:\\fire\\p.png", 3});
        f.mode.value = 1;
    });
    const std::vector<uint8_t> bytes = written(*source);
    StoredReader reader(bytes);
    std::unique_ptr<DS_ABObj_Constructor> read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_NE(dynamic_cast<DS_FireFX*>(read.get()), nullptr);
    EXPECT_EQ(written(dynamic_cast<DS_FireFX&>(*read)), bytes);
    DS_FireFX taken;
    taken = dynamic_cast<DS_FireFX&>(*read);
    EXPECT_FLOAT_EQ(taken.density.Result(), 0.3f);
    EXPECT_EQ(written(taken), bytes);
}

// Red along column 128, top to bottom.
std::vector<int> RedColumn(const PixelProbe& probe)
{
    std::vector<int> red;
    for (int y = 0; y < kSide; ++y) red.push_back(probe.At(128, y).r);
    return red;
}

// The shift s (pixels, positive upwards) that best lays `earlier` moved up by s onto `later`.
int BestUpwardShift(const std::vector<int>& earlier, const std::vector<int>& later)
{
    int best = 0;
    double bestScore = -1.0;
    for (int s = -24; s <= 24; ++s) {
        double score = 0.0;
        for (int y = 24; y < kSide - 24; ++y) score += double(later[size_t(y)]) * earlier[size_t(y + s)];
        if (score > bestScore) bestScore = score, best = s;
    }
    return best;
}

// White flames over a black picture and a noise white but for one band of rows: the
// flames show where a read of the noise meets the band (all three reads scroll up), and
// a frame later (1/60 of a clock second) they lie 3 to 6 pixels higher.
TEST_F(FireEffectTest, TheFlamesRiseAsTheClockAdvances)
{
    Play(FireRecipe(Black, NoiseWithABlackRow), List(Fire(0)), 2.0);
    const std::vector<int> earlier = RedColumn(ProbeBackBuffer());
    const int lit = int(std::count_if(earlier.begin(), earlier.end(), [](int r) { return r > 40; }));
    EXPECT_GT(lit, 20) << "the flames show";
    EXPECT_LT(lit, kSide - 20) << "only where the noise is dark";
    Frame(2.0 + 1.0 / 60.0);
    const int shift = BestUpwardShift(earlier, RedColumn(ProbeBackBuffer()));
    EXPECT_GE(shift, 2);
    EXPECT_LE(shift, 7);
}

// Composing (mode 1), the fire first copies the scene it was handed over the target:
// the frame is the plain mode's, whether the fire ends the composition (the only
// composing object) or steps it (a composing copy listed before it draws after it).
TEST_F(FireEffectTest, TheComposingModeDrawsWhatThePlainModeDraws)
{
    const EffectSlideRecipe recipe = FireRecipe(GradientTexel, SteppedNoise);
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "stepping the composition" : "ending the composition");
        auto frameIn = [&](int mode) {
            ObjectList objects;
            if (second) objects.push_back(MakeEffect<DS_BackgroundCopy>([](auto& e) { e.mode.value = 1; }));
            objects.push_back(Fire(96, [&](auto& f) { f.mode.value = mode; }));
            Play(recipe, std::move(objects), 0.5);
            EXPECT_FALSE(Light().IsComposing());
            return ProbeBackBuffer();
        };
        const PixelProbe plain = frameIn(0);
        Play(recipe, {}, 0.5);
        EXPECT_GT(Differing(plain, ProbeBackBuffer()), 2000) << "the flames show";
        EXPECT_EQ(Differing(frameIn(1), plain), 0);
    }
}

}  // namespace
