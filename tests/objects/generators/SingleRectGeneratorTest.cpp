// The plant and the animation: their stored forms (an old rectangle part from raw
// bytes), the plant's wind clock and effect parameters, the animation's frames; on the
// device, the plant bending its top and keeping its root, the animation showing its
// current frame, both plainly without an effect, over a rectangle listed below.
#include "ParticleSceneFixture.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/generators/RadialRays.h"
#include "objects/generators/SingleRectGenerators.h"
#include "slides/SlideTestSupport.h"
#include "support/ByteBuilder.h"
#include "support/SpeedClock.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// The frames and the bands need separate links, as both pictures are embedded in the same slide.
const FileLinkKey kBandPicture = ParticlePictureLink(4), kFrames = ParticlePictureLink(5);
const D3DCOLOR kFrameColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
const Rgba kWhite{255, 255, 255};
const Rgba kBands[4] = {kRed, kGreen, kBlue, kWhite};  // BandTexel's, left to right

// A D3DCOLOR is laid out as alpha, red, green, blue from the top byte down, and the casts keep the
// low eight bits. Alpha is dropped.
Rgba ToRgba(D3DCOLOR c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

std::vector<uint8_t> Written(const DS_ABObj_Constructor& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    return ReadByName(GetObjectReaders(), reader.archive);
}

// The corners belong to the rectangle part and the position to the static part behind it. Distinct
// values in both show where one ends and the other starts.
void SetRectangle(DS_SingleRectGN& g)
{
    for (int i = 0; i < 4; ++i) g.rectangle.corners[i].value = D3DXVECTOR3(float(i), float(10 + i), 0.5f);
    g.position.value = D3DXVECTOR3(7, 8, 9);
}

TEST(SingleRectGeneratorTest, EachClassStoresItsFieldsThenTheRectangleAndStaticParts)
{
    DS_Plant plant;
    SetRectangle(plant);
    plant.windSpeed.SetValue(100, nullptr);
    for (auto* param : {&plant.frequency, &plant.waveMagnitude, &plant.bendMagnitude}) param->SetValue(40, nullptr);
    DS_StaticAnimation animation;
    SetRectangle(animation);
    animation.animationSpeed.SetValue(150, nullptr);
    // A switch value other than 0 or 1 must be kept as it is and not be reduced to a flag.
    animation.backwards.value = -3;
    // The rectangle part at version 1 has two more floats after the corners than at version 2. The
    // static part that follows is the same in both.
    const auto rectanglePart = [](const DS_SingleRectGN& g, bool old) {
        ByteBuilder b;
        b.Str(L"DS_SingleRectGN").I32(old ? 1 : 2);
        for (int i = 0; i < 4; ++i) b.F32(float(i)).F32(float(10 + i)).F32(0.5f);
        if (old) b.F32(123.0f).F32(456.0f);
        b.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_StaticGenerator::WriteFields(a); }));
        return b.bytes;
    };
    for (bool old : {false, true}) {
        ByteBuilder p;
        p.Str(L"DS_Plant").I32(1).U32(100).U32(40).U32(40).U32(40).Bytes(rectanglePart(plant, old));
        ByteBuilder a;
        a.Str(L"DS_StaticAnimation").I32(1).U32(150).I32(-3).Bytes(rectanglePart(animation, old));
        // Writing produces version 2, so the bytes are compared for the new form alone. The old
        // form is just read.
        if (!old) {
            EXPECT_EQ(Written(plant), p.bytes);
            EXPECT_EQ(Written(animation), a.bytes);
        }
        const auto readPlant = ReadBack(p.bytes), readAnimation = ReadBack(a.bytes);
        ASSERT_TRUE(readPlant && readAnimation) << "old " << old;
        // An old object that is read and written again must equal the new form. Had the two extra
        // floats not been consumed, the static part would start eight bytes early and its values
        // would be wrong.
        EXPECT_EQ(Written(*readPlant), Written(plant)) << "old " << old << ": the extra floats are dropped";
        EXPECT_EQ(Written(*readAnimation), Written(animation)) << "old " << old;
        const auto& g = dynamic_cast<const DS_Plant&>(*readPlant);
        // The derived values follow from the stored numbers: wind speed 100 / 50 = 2, frequency 40
        // x 0.1 = 4, bend 40 x 0.002 = 0.08.
        EXPECT_FLOAT_EQ(g.windSpeed.Result(), 2.0f) << "notified";
        EXPECT_FLOAT_EQ(g.frequency.Result(), 4.0f);
        EXPECT_FLOAT_EQ(g.bendMagnitude.Result(), 0.08f);
        EXPECT_FLOAT_EQ(dynamic_cast<const DS_StaticAnimation&>(*readAnimation).animationSpeed.Result(), 1.5f);
    }
    // Nothing in this test sets the link, so this is what a newly made animation starts with.
    EXPECT_EQ(animation.effectLink.Key(), (FileLinkKey{L"common_res.dll", 116}));
}

TEST(SingleRectGeneratorTest, WindSpeed50StepsWithTheObjectTimeAnd100Twice)
{
    for (unsigned int speed : {50u, 100u}) {
        DS_Plant doc;
        doc.windSpeed.SetValue(speed, nullptr);
        DS_ParticlesObj object(doc.Clone());
        // The first update comes at 1/60 s and not at 0. The tolerance is far smaller than a
        // frame, so this first interval must count as well.
        for (int frame = 1; frame <= 120; ++frame) object.Update(frame / 60.0);
        // The clock runs at speed / 50 of the object time: 2 s give 2.0 at speed 50 and 4.0 at
        // speed 100.
        EXPECT_NEAR(dynamic_cast<DS_Plant&>(object.Generator()).windSpeed.AccumulatedTime(), 2.0 * speed / 50.0,
                    1e-6)
            << speed;
    }
}

D3DCOLOR BlackTexel(UINT, UINT) { return 0xFF000000; }

// The scenes share one recipe holding both pictures and both effects, so a test picks what it
// shows through the generator it plays. The factories apply the caller's changes last, which lets
// a test override the defaults set here.
class SingleRectDrawTest : public ParticleSceneFixture {
protected:
    // Four frames of 0.25 s each: red, green, blue, yellow.
    static EmbeddedImage FourFrames()
    {
        EmbeddedImage image;
        image.link = kFrames;
        for (D3DCOLOR colour : kFrameColours)
            image.frames.push_back({16, 16, [colour](UINT, UINT) { return colour; }, 0.25f});
        return image;
    }
    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe = PlainRecipe(BlackTexel, {FourFrames()});
        EmbeddedImage bands;
        bands.link = kBandPicture;
        // The band picture has the size of the plant's rectangle, so one texel covers one pixel
        // and a band is 64 pixels wide.
        bands.frames.push_back({256, 256, BandTexel});
        recipe.images.push_back(bands);
        recipe.embeddedEffects = {kPlantLink, kAnimationLink};
        return recipe;
    }
    // The whole picture, bands (red, green, blue, white), bent at the top by 0.25 sin(Time).
    static std::unique_ptr<DS_Plant> Plant(const std::function<void(DS_Plant&)>& set = {})
    {
        auto g = std::make_unique<DS_Plant>();
        g->textures.emplace_back(DS_FileLink3(kBandPicture));
        g->effectLink = ContentEffectLink(kPlantLink);
        g->rectangle.SetCentred(D3DXVECTOR3(128, 128, 0), 256, 256);
        g->windSpeed.SetValue(50, nullptr);
        // 125 x 0.002 is the bend of 0.25 of the picture's width.
        g->bendMagnitude.SetValue(125, nullptr);
        if (set) set(*g);
        return g;
    }
    // The four frames over (64, 64) - (192, 192).
    static std::unique_ptr<DS_StaticAnimation> Animation(const std::function<void(DS_StaticAnimation&)>& set = {})
    {
        // No effect link is set here, so the animation keeps the one it is constructed with.
        auto g = std::make_unique<DS_StaticAnimation>();
        g->textures.emplace_back(DS_FileLink3(kFrames));
        g->rectangle.SetCentred(D3DXVECTOR3(128, 128, 0), 128, 128);
        // Speed 100 plays at the pictures' own pace, and 200 at twice that.
        g->animationSpeed.SetValue(100, nullptr);
        if (set) set(*g);
        return g;
    }
    static std::unique_ptr<TestObjectDoc> Rectangle()
    {
        return std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 208, 48, 240));
    }
};

TEST_F(SingleRectDrawTest, ThePlantBendsItsTopAndKeepsItsRoot)
{
    const struct {
        const char* what;
        bool effect;
        // Band 0 covers x from 0 to 63. The bent top reads 0.21 x 256, about 54 pixels, further
        // right: x = 40 becomes 94, which lies in band 1.
        int topBand;  // at x = 40: band 0 unbent
    } cases[] = {{"through the effect", true, 1}, {"plainly", false, 0}};
    for (const auto& c : cases) {
        for (int32_t mode : {0, 1, 2, 3}) {
            Play(Recipe(), List(Plant([&](DS_Plant& g) {
                     g.blendMode.value = mode;
                     // An empty link leaves the generator without an effect, which selects the
                     // plain drawing.
                     if (!c.effect) g.effectLink = DS_HLSLEffectFile();
                 })),
                 1.0);
            // "Time" 1: the top reads 0.25 sin 1 = 0.21 further right.
            const PixelProbe probe = ProbeBackBuffer();
            EXPECT_FALSE(Particles(0).NeedsBackground()) << c.what << " mode " << mode;
            EXPECT_TRUE(probe.Near(40, 3, kBands[c.topBand], 8)) << c.what << " mode " << mode;
            // The same x near the bottom still shows band 0, so the bend does not shift the
            // picture as a whole.
            EXPECT_TRUE(probe.Near(40, 253, kRed, 8)) << c.what << " mode " << mode << ": the root";
            EXPECT_TRUE(probe.Near(200, 253, kWhite, 8)) << c.what << " mode " << mode;
            // Without the effect a single mode is checked, so the remaining three are skipped.
            if (!c.effect) break;
        }
    }
    Play(Recipe(), List(Plant()), 1.0);
    // After one second the clock is still below a full turn, so the reduction by the period leaves
    // it as it is and the two can be compared directly.
    EXPECT_NEAR(Floats(Generator<DS_Plant>(0).Effect(), "Time", 1)[0],
                float(Generator<DS_Plant>(0).windSpeed.AccumulatedTime()), 1e-6f)
        << "the wind clock is the shader's time";
}

TEST_F(SingleRectDrawTest, ThePlantFadesWithTheTimeLineOnlyUnderCoupling1)
{
    for (int coupling : {0, 1}) {
        auto plant = Plant();
        DS_TimeLineControl& line = plant->TimeLine();
        line.mode.value = 1;
        line.coupling.value = coupling;
        // With no invisible phase the fade starts at once, and 0.5 s of its 2 s puts the
        // visibility near 0.25.
        line.invisibleRange.minimum.value = line.invisibleRange.maximum.value = 0;
        line.fadeIn.SetValue(200, nullptr);  // 2 s
        Play(Recipe(), List(std::move(plant)), 0.5);
        const float v = Generator<DS_Plant>(0).TimeLine().GetVisibility();
        // The visibility must be clearly between 0 and 1. At 1 the two couplings would give the
        // same alpha and the comparison below could not tell them apart.
        ASSERT_GT(v, 0.1f);
        ASSERT_LT(v, 0.5f);
        const auto colour = Floats(Generator<DS_Plant>(0).Effect(), "color", 4);
        // The fourth component is alpha. Under coupling 0 it stays at 1 even though the time line
        // is fading.
        EXPECT_FLOAT_EQ(colour[3], coupling == 1 ? v : 1.0f) << "coupling " << coupling;
    }
}

TEST_F(SingleRectDrawTest, TheAnimationShowsItsCurrentFrameStepsByItsSpeedAndBackwards)
{
    // A frame lasts 0.25 s. At speed 100, 0.6 s is 2.4 frames and shows frame 2. At speed 200, 0.4
    // s counts as 0.8 s, or 3.2 frames, and shows frame 3. Backwards, 0.3 s is one step from frame
    // 0, which wraps round to frame 3.
    const struct {
        const char* what;
        unsigned int speed;
        int backwards;
        bool effect;
        double seconds;
        uint32_t frame;
    } cases[] = {
        {"speed 0", 0, 0, true, 2.0, 0},
        {"speed 100, 0.6 s", 100, 0, true, 0.6, 2},
        {"backwards: from frame 0 to the last", 100, 1, true, 0.3, 3},
        {"speed 200", 200, 0, true, 0.4, 3},
        {"no effect", 100, 0, false, 0.6, 2},
    };
    for (const auto& c : cases) {
        Play(Recipe(),
             List(Animation([&](DS_StaticAnimation& g) {
                      g.animationSpeed.SetValue(c.speed, nullptr);
                      g.backwards.value = c.backwards;
                      if (!c.effect) g.effectLink = DS_HLSLEffectFile();
                  }),
                  Rectangle()),
             c.seconds);
        // The frame number is read from the playing object's image set. The probe below then
        // checks that the picture on screen belongs to it.
        const ImageSet* set = Generator<DS_StaticAnimation>(0).ImageSetAt(0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->current, c.frame) << c.what;
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 128, ToRgba(kFrameColours[c.frame]), 4)) << c.what;
        // The quad spans 64 to 192, so this point must keep the black background.
        EXPECT_TRUE(probe.Near(30, 30, {0, 0, 0}, 2)) << c.what << ": outside the quad";
        EXPECT_TRUE(probe.Near(32, 224, kBlue, 2)) << c.what << ": the rectangle below";
        EXPECT_FALSE(Particles(0).NeedsBackground()) << c.what;
    }
}

TEST_F(SingleRectDrawTest, TwoAnimationsOnOneLinkStepTheirOwnFramesAndPlayOnAfterAReset)
{
    Play(Recipe(),
         List(Animation([](DS_StaticAnimation& g) { g.animationSpeed.SetValue(0, nullptr); }),
              Animation([](DS_StaticAnimation& g) { g.rectangle.SetCentred(D3DXVECTOR3(32, 32, 0), 32, 32); })),
         0.6);
    EXPECT_EQ(Generator<DS_StaticAnimation>(0).ImageSetAt(0)->current, 0u) << "still";
    EXPECT_EQ(Generator<DS_StaticAnimation>(1).ImageSetAt(0)->current, 2u) << "stepped on its own";
    // Direct3D 9 refuses a reset while default-pool resources are alive, so the scene has to
    // release its own before it and create them again afterwards.
    ASSERT_TRUE(ResetDeviceWithScene()) << "a default-pool object outlived the losing step";
    // The frame is drawn at the time already reached, so the animations must show the frames they
    // had before the reset.
    Frame(0.6);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, kRed, 4));
    EXPECT_TRUE(probe.Near(32, 32, kBlue, 4));
}

// A week's clock draws what the first minute's does: the generators whose speed clocks
// feed a periodic quantity (the plant's wind phase, the rays' fan angle) reduce it by
// its period in double before it becomes a float. Clock t and t + k periods (k passing
// a week) give the same values within a float's resolution at t.
TEST_F(SingleRectDrawTest, AWeekLaterTheGeneratorClocksRepeatTheFirstMinute)
{
    const struct {
        const char* what;
        // The rows work through functions because the two generators keep their clock and their
        // periodic value in different places: a shader parameter for the plant, a matrix for the
        // rays.
        std::function<std::unique_ptr<DS_ABObj_Constructor>()> make;
        std::function<MediaSpeedParam&(DS_ParticleGenerator&)> speed;
        std::function<std::vector<float>(DS_ParticleGenerator&)> read;
    } rows[] = {
        {"plant: the shader's wind phase", [] { return std::unique_ptr<DS_ABObj_Constructor>(Plant()); },
         [](DS_ParticleGenerator& g) -> MediaSpeedParam& { return dynamic_cast<DS_Plant&>(g).windSpeed; },
         [](DS_ParticleGenerator& g) { return Floats(dynamic_cast<DS_Plant&>(g).Effect(), "Time", 1); }},
        {"rays: the fan's turn",
         [] {
             auto rays = std::make_unique<DS_RadialRays>();
             rays->position.value = D3DXVECTOR3(128, 128, 0);
             rays->rayLength.value = 100;
             rays->rayWidth.value = 10;
             rays->rayCount.value = 6;
             rays->rotationSpeed.SetValue(50, nullptr);
             return std::unique_ptr<DS_ABObj_Constructor>(std::move(rays));
         },
         [](DS_ParticleGenerator& g) -> MediaSpeedParam& { return dynamic_cast<DS_RadialRays&>(g).rotationSpeed; },
         [](DS_ParticleGenerator& g) {
             const D3DXMATRIX& m = dynamic_cast<DS_RadialRays&>(g).rotation;
             // These four elements hold the sine and cosine of the turn, so they repeat with it
             // and can be compared without folding angles.
             return std::vector<float>{m._11, m._12, m._21, m._22};
         }},
    };
    // 2.3 lies within the first turn, so the early value is taken from a clock that needs no
    // reduction.
    constexpr double kEarly = 2.3;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Play(Recipe(), List(row.make()), 1.0);
        DS_ParticleGenerator& generator = Particles(0).Generator();
        MediaSpeedParam& speed = row.speed(generator);
        const auto values = ValuesAWeekApart(
            speed, 1.0, kEarly, kTurnRadians, [&] { Frame(1.0); }, [&] { return row.read(generator); });
        // The clock itself keeps its full count and is not wrapped. Only the value derived from it
        // is reduced. The tolerance grows with the clock, since the spacing of doubles does too.
        EXPECT_NEAR(speed.AccumulatedTime(), kEarly + values.periods * kTurnRadians, 1e-9 * speed.AccumulatedTime());
        EXPECT_TRUE(AllNear(values.late, values.early, 1e-5f)) << "a week on, " << values.periods << " turns later";
    }
}

}  // namespace
