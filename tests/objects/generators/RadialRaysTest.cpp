// The radial rays: the fan's angles and lengths (regular, irregular, growing or fading
// with the visibility, turning, swinging), the draws of each build on a pinned
// sequence, the stored form, a hostile count; on the device, rays lit at their angles
// and dark between in every blend mode and plainly, over a rectangle listed below.
#include "ParticleSceneFixture.h"

#include "document/ClassRegistry.h"
#include "document/TimeLine.h"
#include "objects/generators/RadialRays.h"
#include "params/SceneRandom.h"
#include "slides/SlideTestSupport.h"
#include "support/ByteBuilder.h"
#include "support/SpeedClock.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr float kPi = 3.1415927f;

// The angle is in radians from the x axis, in the range of atan2, and the length is in pixels.
struct Ray {
    float angle, length;
};

// The rays of batch 0: each from the middle of its inner edge to the middle of its outer.
std::vector<Ray> Rays(const DS_ParticlesObj& object)
{
    std::vector<Ray> rays;
    // A quad has four vertices in a row: 0 and 1 span the inner edge, 2 and 3 the outer. The batch
    // count is in quads, hence the factor 4.
    const auto& v = object.BatchVertices(0);
    for (int32_t q = 0; q < object.BatchCount(0); ++q) {
        const DX_V::PCT* quad = &v[size_t(q) * 4];
        // The difference of the two edge sums, halved, is the vector between the edge middles. The
        // ray's width cancels out, and so does the fan's position.
        const float dx = (quad[2].x + quad[3].x - quad[0].x - quad[1].x) / 2;
        const float dy = (quad[2].y + quad[3].y - quad[0].y - quad[1].y) / 2;
        rays.push_back({std::atan2(dy, dx), std::sqrt(dx * dx + dy * dy)});
    }
    return rays;
}

float AngleBetween(float from, float to)
{
    // Angles from atan2 jump from pi to -pi halfway round the fan, so a plain difference can be
    // negative. From 3.0 to -3.0 it is -6.0, and one added turn makes it 0.283.
    float d = to - from;
    while (d < 0) d += 2 * kPi;
    return d;
}

DS_RadialRays Fan(const std::function<void(DS_RadialRays&)>& set = {})
{
    DS_RadialRays g;
    g.position.value = D3DXVECTOR3(100, 100, 0);
    g.rayLength.value = 80;
    g.rayWidth.value = 10;
    g.rayCount.value = 8;
    // The seed is fixed so that an irregular fan is the same on each run.
    g.seed.value = 5;
    // An empty std::function throws when called, so the default argument has to be tested for
    // first.
    if (set) set(g);
    return g;
}

TEST(RadialRaysTest, TheFanSpreadsItsRaysByItsSpreadAndFollowsTheVisibility)
{
    // Eight rays share the full turn, so regular neighbours lie pi / 4 apart. An irregular fan may
    // place a ray anywhere from 0 to twice that after the one before it.
    const float step = 2 * kPi / 8;
    const struct {
        const char* what;
        std::function<void(DS_RadialRays&)> set;
        float visibility;  // of a cycle fading in; 1 when always visible
        // Lengths are in pixels for a full length of 80. At visibility 0.25, depth 100 leaves 80 x
        // 0.25 = 20, and depth 50 leaves 80 x (0.5 + 0.5 x 0.25) = 50. With coupling 1 the length
        // stays and alpha drops instead, 255 x 0.25 = 63.75, truncated to 63.
        float minLength, maxLength, minSpacing, maxSpacing;
        uint8_t alpha;
    } rows[] = {
        {"regular", {}, 1.0f, 80, 80, step, step, 255},
        {"irregular, spread 100", [](DS_RadialRays& g) { g.irregular.value = 1; g.lengthSpread.SetValue(100, nullptr); },
         1.0f, 0, 80, 0, 2 * step, 255},
        {"irregular, spread 0: regular", [](DS_RadialRays& g) { g.irregular.value = 1; }, 1.0f, 80, 80, step, step, 255},
        {"fade depth 0 ignores the visibility", [](DS_RadialRays& g) { g.TimeLine().mode.value = 1; }, 0.25f, 80, 80,
         step, step, 255},
        {"fade depth 100, coupling 0: the fan grows",
         [](DS_RadialRays& g) {
             g.TimeLine().mode.value = 1;
             g.fadeDepth.SetValue(100, nullptr);
         },
         0.25f, 20, 20, step, step, 255},
        {"fade depth 100, coupling 1: the fan fades",
         [](DS_RadialRays& g) {
             g.TimeLine().mode.value = 1;
             g.TimeLine().coupling.value = 1;
             g.fadeDepth.SetValue(100, nullptr);
         },
         0.25f, 80, 80, step, step, 63},
        {"fade depth 50, coupling 0", [](DS_RadialRays& g) {
             g.TimeLine().mode.value = 1;
             g.fadeDepth.SetValue(50, nullptr);
         },
         0.25f, 50, 50, step, step, 255},
    };
    for (const auto& row : rows) {
        DS_RadialRays doc = Fan(row.set);
        DS_TimeLineControl& docLine = doc.TimeLine();
        // Without an invisible phase the cycle goes straight into its fade-in, so the time fed in
        // below sets the visibility directly.
        docLine.invisibleRange.minimum.value = docLine.invisibleRange.maximum.value = 0;
        docLine.fadeIn.SetValue(400, nullptr);
        // The object works on a clone, so the document's line is set up before this and the
        // clone's own line is the one that is driven afterwards.
        DS_ParticlesObj object(doc.Clone());
        DS_TimeLineControl& line = object.Generator().TimeLine();
        // The first call gives the cycle its starting time and the second moves it by 1.0 s, a
        // quarter of the fade.
        line.Cycle().Accumulate(0.5, line);
        line.Cycle().Accumulate(1.5, line);  // a quarter through the 4 s fade-in
        ASSERT_NEAR(line.GetVisibility(), row.visibility, 1e-3f) << row.what;
        // The fan has to be built again here, as vertices made before the clock moved would show
        // another visibility.
        dynamic_cast<DS_RadialRays&>(object.Generator()).BuildRays(object);
        const std::vector<Ray> rays = Rays(object);
        ASSERT_EQ(rays.size(), 8u) << row.what;
        for (size_t i = 0; i < rays.size(); ++i) {
            EXPECT_GE(rays[i].length, row.minLength - 0.01f) << row.what << " ray " << i;
            EXPECT_LE(rays[i].length, row.maxLength + 0.01f) << row.what << " ray " << i;
            if (i == 0) {
                // The first ray has no predecessor to be spaced from, and it stays on the x axis
                // in the irregular fans as well.
                EXPECT_NEAR(rays[i].angle, 0.0f, 1e-4f) << row.what << ": the first ray along x";
                continue;
            }
            const float spacing = AngleBetween(rays[i - 1].angle, rays[i].angle);
            EXPECT_GE(spacing, row.minSpacing - 1e-3f) << row.what << " ray " << i;
            EXPECT_LE(spacing, row.maxSpacing + 1e-3f) << row.what << " ray " << i;
        }
        // A D3DCOLOR keeps alpha in its top byte.
        EXPECT_EQ(object.BatchVertices(0)[0].colour >> 24, row.alpha) << row.what;
    }
}

TEST(RadialRaysTest, TheFanTurnsTurnsBackAndSwings)
{
    const struct {
        // Mode 0 turns forwards, 1 backwards, and 2 swings by the sine of the clock. Speed 100
        // runs the clock at twice the time, so 0.5 s already gives 1 radian. Mode 7 stands for a
        // number with no meaning of its own, which must act like 0.
        int mode;
        unsigned int speed, swing;
        float seconds, angle;
    } rows[] = {
        {0, 50, 0, 1.0f, 1.0f},                 // speed 50: a radian a second
        {1, 50, 0, 1.0f, -1.0f},
        {2, 50, 50, kPi / 2, 1.0f},             // swing 50: sin(a) x 1 radian
        {2, 50, 50, 3 * kPi / 2, -1.0f},
        {7, 100, 0, 0.5f, 1.0f},                // another mode turns
    };
    for (const auto& row : rows) {
        DS_ParticlesObj object(Fan([&](DS_RadialRays& g) {
                                   g.rotationMode.value = row.mode;
                                   g.rotationSpeed.SetValue(row.speed, nullptr);
                                   g.swingAmplitude.SetValue(row.swing, nullptr);
                               }).Clone());
        auto& g = dynamic_cast<DS_RadialRays&>(object.Generator());
        // The comparison is exact, as an unturned fan has its first ray precisely along x.
        EXPECT_EQ(Rays(object)[0].angle, 0.0f) << "identity before the first update";
        for (double t = 0.0; t < row.seconds; t += 0.05) object.Update(t);
        // Adding 0.05 repeatedly doesn't land on the row's time, so a last update sets it exactly.
        object.Update(row.seconds);
        // The update moves the turn, and the vertices follow it only once the fan is built from
        // it.
        g.BuildRays(object);
        // The remainder folds the difference into -pi to pi, so angles a whole turn apart count as
        // equal.
        EXPECT_NEAR(std::remainder(Rays(object)[0].angle - row.angle, 2 * kPi), 0.0f, 1e-3f) << "mode " << row.mode;
    }
}

TEST(RadialRaysTest, EachBuildDrawsOneNumberAndAnIrregularFanRestoresTheSequenceFromIt)
{
    const struct {
        const char* what;
        int irregular;
        unsigned int count;
        bool batch;  // false: the batch does not exist, the lock fails
    } rows[] = {
        {"regular", 0, 8, true},        {"irregular", 1, 8, true},     {"irregular, count 0", 1, 0, true},
        {"irregular, failed lock", 1, 8, false}, {"regular, failed lock", 0, 8, false},
    };
    for (const auto& row : rows) {
        DS_ParticlesObj object(Fan([&](DS_RadialRays& g) {
                                   g.irregular.value = row.irregular;
                                   g.rayCount.value = row.count;
                                   g.lengthSpread.SetValue(60, nullptr);
                               }).Clone());
        // The batch is taken away after construction, so the builds below find nothing to lock.
        if (!row.batch) object.ResizeBatches(0);
        auto& g = dynamic_cast<DS_RadialRays&>(object.Generator());
        std::vector<std::vector<DX_V::PCT>> builds;
        for (int frame = 0; frame < 3; ++frame) {
            // A different seed per frame changes the state each build starts from. A fan that took
            // its shape from the shared sequence would differ from frame to frame.
            SceneRandom::Seed(100 + frame);  // another object's draws between builds
            // This looks ahead at the number the build is going to draw. The peek uses it up, so
            // the same seed is set again before the build.
            const int saved = SceneRandom::Next();
            SceneRandom::Seed(100 + frame);
            g.BuildRays(object);
            const uint32_t after = SceneRandom::State();
            SceneRandom::Seed(100 + frame);
            SceneRandom::Next();
            // An irregular fan reseeds the shared sequence for its own rays, then seeds it with
            // the number it drew first. Objects that draw afterwards thus continue from a state
            // that doesn't depend on the fan's seed or count, even when no ray is written.
            if (row.irregular) SceneRandom::Seed(uint32_t(saved));
            EXPECT_EQ(after, SceneRandom::State()) << row.what << ": one number, then srand(saved) when irregular";
            builds.push_back(object.BatchVertices(0));
        }
        if (row.irregular && row.batch) {
            // Frames 0 and 2 began from seeds 100 and 102, so bitwise equal vertices mean the
            // shape rests on the fan's own settings.
            EXPECT_EQ(0, std::memcmp(builds[0].data(), builds[2].data(), builds[0].size() * sizeof(DX_V::PCT)))
                << row.what << ": the same fan every frame";
        }
        EXPECT_EQ(object.BatchCount(0), row.batch ? int32_t(row.count) : 0) << row.what;
    }
}

TEST(RadialRaysTest, StoresItsFieldsThenTheStaticPartAndCapsAHostileCount)
{
    DS_RadialRays g = Fan([](DS_RadialRays& f) {
        f.imageIndex.value = -2;
        f.irregular.value = 1;
        f.lengthSpread.SetValue(30, nullptr);
        f.rotationSpeed.SetValue(75, nullptr);
        f.rotationMode.value = 2;
        f.fadeDepth.SetValue(40, nullptr);
        f.swingAmplitude.SetValue(50, nullptr);
    });
    ByteBuilder expected;
    // After the header come length, width, count, image index, the irregular switch, seed, length
    // spread, rotation speed and rotation mode. Fade depth and swing amplitude follow on the next
    // line, ahead of the static part.
    expected.Str(L"DS_RadialRays").I32(1).U32(80).U32(10).U32(8).I32(-2).I32(1).U32(5).U32(30).U32(75).I32(2);
    expected.U32(40).U32(50).Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_StaticGenerator::WriteFields(a); }));
    const std::vector<uint8_t> written = WrittenBytes([&](DS_IOF_Virtual& a) { g.Write(a); });
    EXPECT_EQ(written, expected.bytes);
    StoredReader reader(written);
    const auto read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), written);
    const auto& rays = dynamic_cast<const DS_RadialRays&>(*read);
    // The results are derived from the stored whole numbers: spread 30 gives 1 - 0.30, speed 75
    // gives 75 / 50, fade depth 40 gives 1 - 0.40, and swing 50 gives 50 / 50 radians.
    EXPECT_FLOAT_EQ(rays.lengthSpread.Result(), 0.7f) << "notified";
    EXPECT_FLOAT_EQ(rays.rotationSpeed.Result(), 1.5f);
    EXPECT_FLOAT_EQ(rays.fadeDepth.Result(), 0.6f);
    EXPECT_FLOAT_EQ(rays.swingAmplitude.Result(), 1.0f);

    DS_ParticlesObj hostile(Fan([](DS_RadialRays& f) {
                                // This is the largest unsigned 32-bit number. It would be -1 as an
                                // int32_t, and four vertices per ray would overflow 32 bits, so
                                // the cap must be applied before the count is used for sizes.
                                f.rayCount.value = 4294967295u;
                                f.irregular.value = 1;
                            }).Clone());
    // No update has run yet, so the cap already holds for the fan built with the object.
    EXPECT_EQ(hostile.BatchCount(0), int32_t(kMaxQuadsPerBuffer)) << "the stored count is kept, the rays capped";
    EXPECT_EQ(dynamic_cast<DS_RadialRays&>(hostile.Generator()).rayCount.value, 4294967295u);
}

// [device] -----------------------------------------------------------------------
D3DCOLOR GreyTexel(UINT, UINT) { return 0xFF808080; }
D3DCOLOR WhiteTexel(UINT, UINT) { return 0xFFFFFFFF; }

using RadialRaysDrawTest = ParticleSceneFixture;

TEST_F(RadialRaysDrawTest, RaysLightTheirAnglesAndLeaveThePictureBetweenInEveryModeAndPlainly)
{
    const FileLinkKey white = ParticlePictureLink(6);
    const struct {
        const char* what;
        int32_t mode;
        bool effect;
        int32_t image;
    } cases[] = {{"mode 0", 0, true, 0}, {"mode 1", 1, true, 0}, {"mode 2", 2, true, 0}, {"mode 3", 3, true, 0},
                 {"no effect", 1, false, 0}, {"no image: the vertex colour", 0, true, -1}};
    for (const auto& c : cases) {
        EffectSlideRecipe recipe = PlainRecipe(GreyTexel, {ParticlePicture(white, WhiteTexel)});
        // The mask effect travels inside the slide's recipe, and the link set on the generator
        // further down refers to it.
        recipe.embeddedEffects = {kParticleMaskLink};
        auto g = std::make_unique<DS_RadialRays>(Fan([&](DS_RadialRays& f) {
            f.position.value = D3DXVECTOR3(128, 128, 0);
            f.rayLength.value = 120;
            f.rayWidth.value = 24;
            // Four rays lie along the axes from (128, 128). The lit probes are 60 pixels out on a
            // ray of 120. The dark ones are 42 pixels from both axes, well outside the half width
            // of 12.
            f.rayCount.value = 4;
            f.imageIndex.value = c.image;
            f.blendMode.value = c.mode;
        }));
        g->textures.emplace_back(DS_FileLink3(white));
        if (c.effect) g->effectLink = ContentEffectLink(kParticleMaskLink);
        Play(recipe, List(std::move(g), std::make_unique<TestObjectDoc>(*TestObjectRecipe(1, 0xFF0000FF, 16, 208, 48, 240))));
        const PixelProbe probe = ProbeBackBuffer();
        for (const auto& [x, y] : {std::pair{188, 128}, {128, 188}, {68, 128}, {128, 68}})
            EXPECT_TRUE(probe.Near(x, y, {255, 255, 255}, 6)) << c.what << ": the ray through " << x << "," << y;
        for (const auto& [x, y] : {std::pair{170, 170}, {86, 170}, {86, 86}, {170, 86}})
            EXPECT_TRUE(probe.Near(x, y, {128, 128, 128}, 3)) << c.what << ": between the rays at " << x << "," << y;
        EXPECT_TRUE(probe.Near(32, 224, kBlue, 2)) << c.what << ": the rectangle below";
        // The background is needed in modes 1 and 2, and just with the effect: the plain case also
        // has mode 1 and must not ask for it.
        EXPECT_EQ(Particles(0).NeedsBackground(), c.effect && (c.mode == 1 || c.mode == 2)) << c.what;
    }
}

// A week into a one-slide show the fan lies where it lay in its first minute when its
// turn clock has gone round a whole number of turns since: the angle is reduced by the
// turn in double (a float of a week's radians is 0.06 rad coarse, 3 pixels at a ray's tip).
TEST_F(RadialRaysDrawTest, AWeekLaterTheFanLiesWhereItLayInTheFirstMinute)
{
    const FileLinkKey white = ParticlePictureLink(6);
    EffectSlideRecipe recipe = PlainRecipe(GreyTexel, {ParticlePicture(white, WhiteTexel)});
    auto g = std::make_unique<DS_RadialRays>(Fan([](DS_RadialRays& f) {
        f.position.value = D3DXVECTOR3(128, 128, 0);
        f.rayLength.value = 120;
        // Thin rays make a small turn visible, since their edges soon leave the pixels they
        // covered.
        f.rayWidth.value = 6;
        f.rayCount.value = 5;
        f.rotationSpeed.SetValue(50, nullptr);  // a radian a second
    }));
    g->textures.emplace_back(DS_FileLink3(white));
    Play(recipe, List(std::move(g)), 1.0);
    // The generator was handed to the scene, so the clock is fetched from the playing object and
    // not from the one built above.
    MediaSpeedParam& speed = Generator<DS_RadialRays>(0).rotationSpeed;
    const auto redraw = [&] { Frame(1.0); };  // an earlier object time: the clock stays where it was set
    const auto probe = [&] { return ProbeBackBuffer(); };
    double t = 1.0;
    SetSpeedClock(speed, t, 1.85);
    redraw();
    // This picture is a control. The clock stood at 1.85 and then goes to 1.9, a turn of 0.05
    // radian or about 6 pixels at the tip of a ray. If that didn't show, the equality below would
    // prove nothing.
    const PixelProbe nudged = probe();
    const auto drawn = ValuesAWeekApart(speed, t, 1.9, kTurnRadians, redraw, probe);
    ASSERT_GT(Differing(nudged, drawn.early), 50) << "a twentieth of a radian moves the rays";
    // The pictures must agree in every pixel, so even a slight error in the reduced angle that
    // moves an edge is caught.
    EXPECT_EQ(Differing(drawn.early, drawn.late), 0) << "a week on, " << drawn.periods << " turns later";
}

}  // namespace
