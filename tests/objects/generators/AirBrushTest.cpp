// The air brushes without a device: their stored forms byte for byte (older point and
// glint versions from raw bytes, hostile pair and point counts), the glint cycle and
// the aurora's waves on the quads they write, the random draws of twinkles and glints
// with the sequence pinned (seed 1: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358,
// 26962, ...), and zero-length glints.
#include "TestGenerators.h"

#include "common/NumericGuards.h"
#include "common/ShowBudget.h"
#include "document/ClassRegistry.h"
#include "objects/generators/AirBrushes.h"
#include "params/SceneRandom.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const FileLinkKey kBrushLink{L"C:\\particles\\brush.png", 1767225611};

template <class T>
std::vector<uint8_t> Written(const T& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

// The textured part of `g` as it writes it.
std::vector<uint8_t> TexturedPart(const DS_TexParticleGenerator& g)
{
    // The qualified call skips the override of the derived class, so the textured part alone is
    // written. Expected bytes built with it pin where that part stands in the document, not what
    // it contains.
    return WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); });
}

template <class T>
std::unique_ptr<T> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    // The class name at the front of the bytes picks the reader, so the caller need not know the
    // exact class.
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    // Gives null when nothing was read or the object is not a T, which is why callers test the
    // result before using it.
    return std::unique_ptr<T>(dynamic_cast<T*>(object.release()));
}

// Two points with every channel set: (1, 2, 3) with channels 0.5 .. 9.5, (4, 5, 6) with
// channels 10 .. 19.
void PaintTwoPoints(DS_AirBrush& brush)
{
    // What is set here and what BrushPart writes have to be changed together.
    brush.pointSize.value = 24;
    for (int k = 0; k < 2; ++k) {
        brush.points.emplace_back(1.0f + 3 * k, 2.0f + 3 * k, 3.0f + 3 * k);
        for (int c = 0; c < ParticleRecord::kChannels; ++c)
            brush.points.back().channels[c] = k == 0 ? c + 0.5f : 10.0f + c;
    }
    // The colour and the blend mode are stored in the textured part, so that part differs from the
    // default too.
    brush.colour1.colour.value = 0x00102030;
    brush.blendMode.value = 1;
}

// The brush part of PaintTwoPoints, version 3.
ByteBuilder BrushPart()
{
    ByteBuilder b;
    // Class name, version, point size and number of points. Each point then has its position, its
    // number of pairs and the pairs.
    b.Str(L"DS_AirBrush").I32(3).U32(24).U32(2);
    for (int k = 0; k < 2; ++k) {
        b.F32(1.0f + 3 * k).F32(2.0f + 3 * k).F32(3.0f + 3 * k).U32(5);
        // Pair i holds channels i and i + 5, so the first point is stored as 0.5, 5.5, 1.5, 6.5
        // and so on.
        for (int i = 0; i < 5; ++i) {
            const float base = k == 0 ? 0.5f : 10.0f;
            b.F32(base + i).F32(base + i + 5);
        }
    }
    return b;
}

TEST(AirBrushTest, EachRegisteredBrushStoresItsPartTheBrushPartThenTheTexturedPart)
{
    DS_CustomAirBrush custom;
    custom.brushImage = DS_ImageFileLink(DS_FileLink3(kBrushLink));
    custom.frameSpeed.SetValue(150, nullptr);
    DS_TwinklingStars twinkle;
    twinkle.twinkleSpeed.SetValue(30, nullptr);
    DS_Bling bling;
    bling.glintSpeed.SetValue(40, nullptr);
    // The two times differ so that storing them in the wrong order changes the bytes.
    bling.growTime.SetValue(50, nullptr);
    bling.shrinkTime.SetValue(150, nullptr);
    bling.spinSpeed.SetValue(7, nullptr);
    bling.minimumSize.SetValue(25, nullptr);
    DS_Aurora aurora;
    aurora.curtainHeight.value = 300;
    // Gives the nine wave settings the numbers 1 to 9, so that any two stored in the wrong order
    // show up in the bytes.
    unsigned int v = 1;
    for (DS_Aurora::Wave* wave : {&aurora.height, &aurora.brightness, &aurora.sway}) {
        wave->speed.SetValue(v++, nullptr);
        wave->amplitude.SetValue(v++, nullptr);
        wave->length.SetValue(v++, nullptr);
    }
    aurora.swayDirection.value = 200;

    const struct {
        const char* what;
        DS_AirBrush* brush;
        // The bytes of the class's own part, which come before the brush part and the textured
        // part.
        ByteBuilder own;
    } cases[] = {
        {"custom", &custom,
         ByteBuilder().Str(L"DS_CustomAirBrush").I32(1).Str(kBrushLink.path).I64(kBrushLink.stamp).U32(150)},
        {"twinkling", &twinkle, ByteBuilder().Str(L"DS_TwinklingStars").I32(1).U32(30)},
        {"bling: shrink time before grow time", &bling,
         ByteBuilder().Str(L"DS_Bling").I32(2).U32(40).U32(150).U32(50).U32(7).U32(25)},
        {"aurora", &aurora,
         ByteBuilder().Str(L"DS_Aurora").I32(1).U32(300).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7).U32(8)
             .U32(9).U32(200)},
    };
    for (const auto& c : cases) {
        PaintTwoPoints(*c.brush);
        ByteBuilder expected = c.own;
        expected.Bytes(BrushPart().bytes).Bytes(TexturedPart(*c.brush));
        const auto written = Written(*c.brush);
        EXPECT_EQ(written, expected.bytes) << c.what;
        const auto read = ReadBack<DS_AirBrush>(written);
        ASSERT_TRUE(read) << c.what;
        // The object is read through the base type, so the exact class has to be checked apart
        // from the cast.
        EXPECT_EQ(typeid(*read), typeid(*c.brush)) << c.what;
        // Writing the read object again compares all stored fields at once, including those not
        // named below.
        EXPECT_EQ(Written(*read), written) << c.what;
        EXPECT_FALSE(read->QueryClassFlag()) << c.what;
        ASSERT_EQ(read->points.size(), 2u) << c.what;
        EXPECT_EQ(read->points[1].position, D3DXVECTOR3(4, 5, 6)) << c.what;
        EXPECT_EQ(read->points[1].channels[9], 19.0f) << c.what;
        EXPECT_TRUE(read->sources.empty()) << c.what << ": the points are the brush's own list";
    }
}

TEST(AirBrushTest, ReadSettingsKeepTheirScalesAndStraightValuesFollowInTheClone)
{
    DS_Aurora aurora;
    aurora.curtainHeight.value = 120;
    aurora.height.amplitude.SetValue(40, nullptr);
    aurora.height.length.SetValue(9, nullptr);
    aurora.sway.amplitude.SetValue(30, nullptr);
    aurora.sway.speed.SetValue(100, nullptr);
    aurora.swayDirection.value = 45;
    // The scales are checked on the object that was read, since the document holds the plain whole
    // numbers and not the factors made from them.
    const auto read = ReadBack<DS_Aurora>(Written(aurora));
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(read->height.amplitude.Result(), 0.4f);
    // The offset is added to the stored number, 9 + 1 = 10, which also keeps a wave length of 0
    // from becoming a divisor of 0.
    EXPECT_FLOAT_EQ(read->height.length.Result(), 10.0f) << "offset 1";
    EXPECT_FLOAT_EQ(read->brightness.length.Result(), 1.0f) << "a stored 0 divides by 1";
    EXPECT_FLOAT_EQ(read->sway.amplitude.Result(), 30.0f) << "pixels";
    EXPECT_FLOAT_EQ(read->sway.speed.Result(), 3.0f);
    EXPECT_EQ(read->curtainHeight.value, 120u);
    EXPECT_EQ(read->swayDirection.value, 45u);

    DS_Bling bling;
    bling.growTime.SetValue(50, nullptr);
    bling.spinSpeed.SetValue(50, nullptr);
    bling.minimumSize.SetValue(25, nullptr);
    const auto glint = ReadBack<DS_Bling>(Written(bling));
    ASSERT_TRUE(glint);
    EXPECT_FLOAT_EQ(glint->growTime.Result(), 0.5f);
    // 50 is the neutral setting for this speed: the result is the stored number divided by 50.
    EXPECT_FLOAT_EQ(glint->spinSpeed.Result(), 1.0f);
    EXPECT_FLOAT_EQ(glint->minimumSize.Result(), 0.25f);

    DS_TwinklingStars stars;
    EXPECT_FLOAT_EQ(stars.twinkleSpeed.Result(), 1.0f) << "a stored 0 gives factor 1";
    DS_CustomAirBrush custom;
    custom.frameSpeed.SetValue(200, nullptr);
    EXPECT_FLOAT_EQ(ReadBack<DS_CustomAirBrush>(Written(custom))->frameSpeed.Result(), 2.0f);
}

// A twinkling-stars document whose brush part `points` writes (version, then the points).
std::unique_ptr<DS_TwinklingStars> ReadStars(int32_t version, const std::function<void(ByteBuilder&)>& points)
{
    DS_TwinklingStars stars;
    ByteBuilder b;
    // The own part has a twinkle speed of 0, and the brush part starts with a point size of 16.
    // The callback supplies everything from the point count on.
    b.Str(L"DS_TwinklingStars").I32(1).U32(0).Str(L"DS_AirBrush").I32(version).U32(16);
    points(b);
    // Follows directly on the points, so a reader that takes too few or too many bytes for them
    // will not find this part in its place.
    b.Bytes(TexturedPart(stars));
    return ReadBack<DS_TwinklingStars>(b.bytes);
}

TEST(AirBrushTest, OlderPointFormsAndHostilePairCountsKeepTheChannelsThatExist)
{
    struct Case {
        const char* what;
        int32_t version;
        std::function<void(ByteBuilder&)> points;
        D3DXVECTOR3 position;
        std::vector<float> channels;  // 0 to 9
    };
    // Versions differ in the point data: 1 has positions alone, 2 adds single floats for channels
    // 0 to 4, and 3 stores pairs for channels i and i + 5. Channels that are not stored keep their
    // defaults, except channel 9, which version 2 sets to 0.
    const Case cases[] = {
        {"version 1: positions only, default channels", 1, [](ByteBuilder& b) { b.I32(1).F32(7).F32(8).F32(9); },
         {7, 8, 9}, {0, 1, 1, 0, 0, 1, 1, 1, 1, 1}},
        {"version 2: one float per channel 0 to 4, channel 9 := 0", 2,
         [](ByteBuilder& b) { b.U32(1).F32(7).F32(8).F32(9).U32(5).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f); },
         {7, 8, 9}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1, 1, 1, 1, 0}},
        {"version 2 with seven: the two past the fifth skipped, 9 still 0", 2,
         [](ByteBuilder& b) {
             // The sixth and seventh floats, 5.5 and 6.5, have to be read past without landing in
             // channels 5 and 6, which stay at 1.
             b.U32(1).F32(7).F32(8).F32(9).U32(7);
             for (int i = 0; i < 7; ++i) b.F32(i + 0.5f);
         },
         {7, 8, 9}, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 1, 1, 1, 1, 0}},
        {"version 3 with seven pairs: the two past the fifth skipped, the fields after found", 3,
         [](ByteBuilder& b) {
             b.U32(1).F32(7).F32(8).F32(9).U32(7);
             // The first five pairs fill all ten channels: pair 0 puts 0.5 in channel 0 and 10.5
             // in channel 5.
             for (int i = 0; i < 7; ++i) b.F32(i + 0.5f).F32(i + 10.5f);
         },
         {7, 8, 9}, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 10.5f, 11.5f, 12.5f, 13.5f, 14.5f}},
        {"version 3 with no pair", 3, [](ByteBuilder& b) { b.U32(1).F32(7).F32(8).F32(9).U32(0); }, {7, 8, 9},
         {0, 1, 1, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto read = ReadStars(c.version, c.points);
        ASSERT_TRUE(read) << c.what;
        ASSERT_EQ(read->points.size(), 1u) << c.what;
        const ParticleRecord& point = read->points[0];
        EXPECT_EQ(point.position, c.position) << c.what;
        // The previous position is not part of the document and starts at zero.
        EXPECT_EQ(point.previous, D3DXVECTOR3(0, 0, 0)) << c.what;
        for (int i = 0; i < ParticleRecord::kChannels; ++i)
            EXPECT_FLOAT_EQ(point.channels[i], c.channels[static_cast<size_t>(i)]) << c.what << ", channel " << i;
        EXPECT_EQ(read->pointSize.value, 16u) << c.what;
        EXPECT_EQ(read->blendMode.value, 0) << c.what << ": the textured part is found after the points";
        EXPECT_EQ(read->colour1.AlphaByte(), 255) << c.what;
    }
}

TEST(AirBrushTest, HugeStoredCountsEndTheDocumentOrKeepTheFirstPointsUpToTheCap)
{
    // A pair count of 2^31 - 1 cannot fit: the document ends there, keeping the point read so far.
    const auto huge = ReadStars(3, [](ByteBuilder& b) { b.U32(1).F32(7).F32(8).F32(9).U32(0x7FFFFFFF).F32(0.5f); });
    ASSERT_TRUE(huge);
    ASSERT_EQ(huge->points.size(), 1u);
    // The 0.5 that follows the count must not be taken as channel 0.
    EXPECT_EQ(huge->points[0].channels[0], 0.0f) << "nothing read past the refused count";
    // A point count of 4294967295 reads as a negative count: no point, and the fields after
    // it are read from the next bytes as they come.
    const auto negative = ReadStars(3, [](ByteBuilder& b) { b.U32(0xFFFFFFFF); });
    ASSERT_TRUE(negative);
    EXPECT_TRUE(negative->points.empty());
    // More points than the cap: every one read, the first kMaxLiveElements kept, the rest found.
    const uint32_t stored = kMaxLiveElements + 3;
    // Version 1 is used because its points are positions alone, three floats each, which keeps
    // this large document small.
    const auto capped = ReadStars(1, [&](ByteBuilder& b) {
        b.I32(static_cast<int32_t>(stored));
        for (uint32_t i = 0; i < stored; ++i) b.F32(static_cast<float>(i)).F32(0).F32(0);
    });
    ASSERT_TRUE(capped);
    ASSERT_EQ(capped->points.size(), kMaxLiveElements);
    // Each x is the point's index, so the last one kept shows that the first points stay and the
    // later ones are dropped.
    EXPECT_EQ(capped->points.back().position.x, static_cast<float>(kMaxLiveElements - 1));
    EXPECT_EQ(capped->pointSize.value, 16u);
}

TEST(AirBrushTest, AVersionOneGlintKeepsSpinAndMinimumSizeAtZero)
{
    DS_Bling reference;
    ByteBuilder b;
    // Version 1 has three numbers, speed, shrink time and grow time, and the brush part comes
    // right after them. A reader looking for spin and minimum size here would eat into the brush
    // part's name.
    b.Str(L"DS_Bling").I32(1).U32(60).U32(150).U32(50).Bytes(BrushPart().bytes).Bytes(TexturedPart(reference));
    const auto read = ReadBack<DS_Bling>(b.bytes);
    ASSERT_TRUE(read);
    // 60 / 50 = 1.2, while the two times are percentages of a second.
    EXPECT_FLOAT_EQ(read->glintSpeed.Result(), 1.2f);
    EXPECT_FLOAT_EQ(read->shrinkTime.Result(), 1.5f);
    EXPECT_FLOAT_EQ(read->growTime.Result(), 0.5f);
    EXPECT_EQ(read->spinSpeed.value, 0u);
    EXPECT_EQ(read->minimumSize.value, 0u);
    ASSERT_EQ(read->points.size(), 2u) << "the brush part right after the times";
    EXPECT_EQ(read->pointSize.value, 24u);
}

// [behaviour] ---------------------------------------------------------------------
// A run-time object around a copy of `generator` (no device: batches live in memory).
template <class T>
std::unique_ptr<DS_ParticlesObj> ObjectOf(const T& generator)
{
    // The object owns a copy, so what happens at run time has to be read from object->Generator()
    // and not from the generator passed in.
    return std::make_unique<DS_ParticlesObj>(std::make_unique<T>(generator));
}

// The quad's edge from vertex 1 to 3 and from 1 to 0 (top and left), and its centre.
struct QuadShape {
    float width, height;
    D3DXVECTOR3 centre;
    D3DCOLOR colour;
};
QuadShape ShapeOf(const DS_ParticlesObj& object, int32_t batch, size_t quad)
{
    // Quads lie one after another with four vertices each.
    const DX_V::PCT* v = &object.BatchVertices(batch)[quad * 4];
    const auto distance = [](const DX_V::PCT& a, const DX_V::PCT& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    return {distance(v[1], v[3]), distance(v[1], v[0]),
            D3DXVECTOR3((v[0].x + v[3].x) / 2, (v[0].y + v[3].y) / 2, v[0].z), v[0].colour};
}

TEST(AirBrushTest, AGlintGrowsInItsGrowTimeShrinksInItsShrinkTimeAndStartsAgain)
{
    DS_Bling bling;
    bling.glintSpeed.SetValue(50, nullptr);  // factor 1
    bling.growTime.SetValue(50, nullptr);
    bling.shrinkTime.SetValue(150, nullptr);
    bling.points.emplace_back(0.0f, 0.0f, 0.0f);
    // Starts the glint at the beginning of its cycle without a random phase, so the times below
    // can be worked out.
    bling.ArmGlint(bling.points[0]);
    // Steps of 0.04 s; no checkpoint lies on a step that crosses a window's end.
    const struct {
        // Rise 0.5 s, fall 1.5 s: at 0.48 s the size is 0.48 / 0.5 = 0.96, at 1.24 s it is 1 -
        // 0.74 / 1.5 = 0.507, and at 2.4 s, 0.4 s into the second cycle, it is 0.4 / 0.5 = 0.8.
        double t;
        float size;
    } expected[] = {{0.24, 0.48f}, {0.48, 0.96f}, {1.24, 0.507f}, {1.8, 0.133f}, {2.4, 0.8f}};
    double t = 0.0;
    for (const auto& e : expected) {
        // Update takes the absolute time, not the length of the step. The small margin keeps
        // rounding in the sum from adding one more step.
        for (; t < e.t - 1e-9; t += 0.04) bling.Update(t + 0.04, nullptr);
        // The tolerance covers a step lost at a change of phase: 0.04 s of the rise is 0.08 in
        // size.
        EXPECT_NEAR(bling.points[0].channels[ParticleRecord::kSize], e.size, 0.1f) << "t " << e.t;
    }
    // 0.4 s into a cycle of 2 s is 0.2 of it.
    EXPECT_LT(bling.points[0].channels[ParticleRecord::kLife], 0.25f) << "restarted at 2 s, rising again";
}

TEST(AirBrushTest, AGlintsQuadScalesBetweenTheMinimumSizeAndItsFullSize)
{
    DS_Bling bling;
    bling.pointSize.value = 40;
    bling.minimumSize.SetValue(25, nullptr);
    // Stored colours have red in the low byte and vertex colours have it in the third, so
    // 0x000000FF becomes FF0000 in the quad while this green stays as it is.
    bling.colour1.colour.value = 0x0000FF00;
    bling.colour2.colour.value = 0x000000FF;
    bling.colour2.alpha.SetValue(50, nullptr);
    bling.points.emplace_back(100.0f, 50.0f, 0.0f);
    // Channel 6 is the point's own size factor, applied on top of the point size and the cycle.
    bling.points[0].channels[6] = 1.5f;
    bling.points[0].channels[ParticleRecord::kAlpha] = 0.5f;
    const auto object = ObjectOf(bling);
    auto& g = static_cast<DS_Bling&>(object->Generator());
    ParticleRecord& point = g.points[0];
    for (float size : {0.0f, 0.5f, 1.0f}) {
        point.ClearProcesses();  // the size held
        point.channels[ParticleRecord::kSize] = size;
        object->Update(0.0);
        // Size 0 gives 0.25 x 40 x 1.5 = 15, size 0.5 gives 37.5 and size 1 gives the full 60.
        const float side = ((1 - 0.25f) * size + 0.25f) * 40 * 1.5f;
        for (int32_t b : {0, 1}) {
            const QuadShape shape = ShapeOf(*object, b, 0);
            EXPECT_NEAR(shape.width, side, 1e-3f) << "size " << size << ", batch " << b;
            EXPECT_NEAR(shape.height, side, 1e-3f) << "size " << size;
            EXPECT_NEAR(shape.centre.x, 100.0f, 1e-3f);
        }
    }
    EXPECT_EQ(ShapeOf(*object, 0, 0).colour, 0x40FF0000u) << "batch 0: colour 2 at alpha 0.5 x 127 / 255";
    EXPECT_EQ(ShapeOf(*object, 1, 0).colour, 0x8000FF00u) << "batch 1: colour 1 at alpha 0.5";
}

TEST(AirBrushTest, TheAuroraWavesHeightAlphaAndSidewaysPlace)
{
    // A phase of a quarter turn puts the sine at 1, and its negative at -1. The wave speeds are
    // left at 0 and no time passes, so the phase alone decides.
    const float quarter = 3.1415927f / 2;
    // With 50 percent, the height is 200 x 1.5 = 300 or 200 x 0.5 = 100. The brightness factor 1.5
    // is cut to full alpha, and 0.5 gives 127.5, rounded to 128.
    const struct {
        const char* what;
        unsigned int amplitudes;  // height and brightness (percent), sway (pixels)
        float phase;
        float height, y;
        uint32_t alpha;
    } cases[] = {
        {"all amplitudes 0: curtain height, full alpha, no sway", 0, quarter, 200, 300, 255},
        {"sine 1: taller, no brighter than full, swayed down", 50, quarter, 300, 310, 255},
        {"sine -1: half height, half alpha, swayed up", 50, -quarter, 100, 290, 128},
    };
    for (const auto& c : cases) {
        DS_Aurora aurora;
        aurora.pointSize.value = 10;
        aurora.curtainHeight.value = 200;
        aurora.height.amplitude.SetValue(c.amplitudes, nullptr);
        aurora.brightness.amplitude.SetValue(c.amplitudes, nullptr);
        // The sway is in pixels, not percent: 50 / 5 moves the curtain by 10, from y 300 to 310 or
        // 290.
        aurora.sway.amplitude.SetValue(c.amplitudes / 5, nullptr);
        aurora.swayDirection.value = 90;  // along +y
        aurora.AddPoint(D3DXVECTOR3(100, 300, 0), 1.0f, 1.0f, 0.0f, c.phase);
        const auto object = ObjectOf(aurora);
        object->Update(0.0);
        const QuadShape shape = ShapeOf(*object, 0, 0);
        EXPECT_NEAR(shape.width, 10.0f, 1e-3f) << c.what;
        EXPECT_NEAR(shape.height, c.height, 1e-2f) << c.what;
        EXPECT_NEAR(shape.centre.y, c.y, 1e-3f) << c.what;
        EXPECT_NEAR(shape.centre.x, 100.0f, 1e-3f) << c.what;
        EXPECT_EQ(shape.colour >> 24, c.alpha) << c.what;
        // If the sway were kept in the position it would add up from frame to frame and the
        // curtain would drift away.
        EXPECT_EQ(static_cast<DS_Aurora&>(object->Generator()).points[0].position, D3DXVECTOR3(100, 300, 0))
            << c.what << ": moved for the write only";
    }
}

// [draws] --------------------------------------------------------------------------

TEST(AirBrushTest, TwinklesDrawTheModuloThenTheRangeInPointOrder)
{
    DS_TwinklingStars stars;
    for (float size : {1.0f, 2.0f, 3.0f, 4.0f}) {
        stars.points.emplace_back(size, 0.0f, 0.0f);
        stars.points.back().channels[ParticleRecord::kSize] = size;
    }
    // Seeded before the object is made, so that a draw while the twinkles are added would shift
    // the whole sequence and fail the checks.
    SceneRandom::Seed(1);
    const auto object = ObjectOf(stars);  // the twinkles are added; nothing drawn
    object->Update(0.1);
    auto& g = static_cast<DS_TwinklingStars&>(object->Generator());
    // Points 0 to 2 draw 41, 6334, 19169 (mod 3 not 0: base size) and a range each; point
    // 3 draws 11478 (mod 3 = 0) and 29358 for its boost.
    const float boost = 1.0f + static_cast<float>(29358 / 32767.0 * 0.5);
    const float sizes[] = {1.0f, 2.0f, 3.0f, 4.0f * boost};
    // The first interval is 0.2 + 0.5636 x 2.3, about 1.5 s. A boosted point takes the fixed 0.2 s
    // instead, without a draw for it.
    const float intervals[] = {0.2f + static_cast<float>(18467 / 32767.0 * 2.3f),
                               0.2f + static_cast<float>(26500 / 32767.0 * 2.3f),
                               0.2f + static_cast<float>(15724 / 32767.0 * 2.3f), 0.2f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g.points[i].channels[ParticleRecord::kSize], sizes[i]) << i;
        const auto* twinkle = dynamic_cast<const PTwinkle*>(g.points[i].Processes().at(0).get());
        ASSERT_TRUE(twinkle);
        EXPECT_FLOAT_EQ(twinkle->interval, intervals[i]) << i;
    }
    // The ninth number of the sequence comes next, so exactly eight were drawn, two for each
    // point.
    EXPECT_EQ(SceneRandom::Next(), 26962);
    EXPECT_EQ(object->BatchCount(0), 4);
}

TEST(AirBrushTest, GlintsDrawOnePhaseEachAtCreationAndNoneWhenTheyRestart)
{
    DS_Bling bling;
    bling.glintSpeed.SetValue(50, nullptr);
    bling.growTime.SetValue(50, nullptr);
    bling.shrinkTime.SetValue(150, nullptr);
    for (float x : {0.0f, 1.0f, 2.0f}) bling.points.emplace_back(x, 0.0f, 0.0f);
    // Making the object draws the starting phases, so the seed has to be set first.
    SceneRandom::Seed(1);
    const auto object = ObjectOf(bling);
    auto& g = static_cast<DS_Bling&>(object->Generator());
    const int draws[] = {41, 18467, 6334};
    // The phase is the draw divided by 32767: the first glint starts at 0.001 of its cycle, the
    // second at 0.56.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(g.points[i].channels[ParticleRecord::kLife], draws[i] / 32767.0f, 1e-5f) << "point " << i;
    EXPECT_EQ(SceneRandom::Next(), 26500);
    // A cycle lasts 2 s, so 3 s takes each glint past its end whatever its phase. The check below
    // then finds the number right after the last one.
    for (double t = 0.05; t < 3.0; t += 0.05) object->Update(t);  // every glint restarts
    EXPECT_EQ(SceneRandom::Next(), 19169);
}

TEST(AirBrushTest, AddPointFixesWhatEachClassStoresInItsChannels)
{
    SceneRandom::Seed(1);
    DS_TwinklingStars stars;
    // The nines stand in arguments this class does not take over: its alpha comes from a draw
    // instead, between 0.5 and 1.
    stars.AddPoint(D3DXVECTOR3(1, 2, 0), 3.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(stars.points[0].channels[ParticleRecord::kSize], 3.0f);
    EXPECT_FLOAT_EQ(stars.points[0].channels[ParticleRecord::kAlpha], 0.5f + 0.5f * (41 / 32767.0f));
    EXPECT_EQ(stars.points[0].Processes().size(), 1u);
    DS_Bling bling;
    bling.growTime.SetValue(100, nullptr);
    bling.AddPoint(D3DXVECTOR3(1, 2, 0), 2.0f, 9.0f, 0.25f, 9.0f);
    EXPECT_EQ(bling.points[0].channels[6], 2.0f);
    // The third number is a fraction of a turn: 0.25 is stored as about 1.571 radians.
    EXPECT_FLOAT_EQ(bling.points[0].channels[9], 0.25f * 6.2831855f);
    // The second number of the sequence, because the star above took the first.
    EXPECT_NEAR(bling.points[0].channels[ParticleRecord::kLife], 18467 / 32767.0f, 1e-5f);
    DS_Aurora aurora;
    // The aurora takes all four numbers over, the last one as its phase in channel 0, and needs no
    // draw.
    aurora.AddPoint(D3DXVECTOR3(1, 2, 0), 1.5f, 0.25f, 0.5f, 7.0f);
    const float* c = aurora.points[0].channels;
    EXPECT_EQ((std::vector<float>{c[0], c[1], c[2], c[4]}), (std::vector<float>{7.0f, 1.5f, 0.25f, 0.5f}));
    DS_AirBrush plain;
    plain.AddPoint(D3DXVECTOR3(1, 2, 0), 5, 5, 5, 5);
    EXPECT_EQ(plain.points[0].channels[ParticleRecord::kSize], 1.0f) << "default channels";
    EXPECT_EQ(SceneRandom::Next(), 6334) << "twinkle 1, bling 1, aurora and plain none";
}

// Painting draws from the show's budget like every list: each class stops adding where
// the budget is spent, and a shrunk list gives back.
TEST(AirBrushTest, PaintedPointsStopAtTheShowsBudget)
{
    // The limit of three elements is the one reached here. It is shared by the four brushes, so
    // the order of the loop decides who gets them.
    ShowBudget budget(3, uint64_t{1} << 30);
    DS_TwinklingStars stars;
    DS_Bling bling;
    DS_Aurora aurora;
    DS_AirBrush plain;
    for (DS_AirBrush* brush : std::initializer_list<DS_AirBrush*>{&stars, &bling, &aurora, &plain}) {
        brush->budget = &budget;
        for (int i = 0; i < 5; ++i) brush->AddPoint(D3DXVECTOR3(1, 2, 0), 1.0f, 1.0f, 1.0f, 1.0f);
    }
    EXPECT_EQ(stars.points.size(), 3u) << "the first brush takes what the budget holds";
    EXPECT_TRUE(bling.points.empty() && aurora.points.empty() && plain.points.empty());
    EXPECT_EQ(budget.Elements(), 3u);
    stars.points.clear();
    // The points were removed from the list directly, so this call is what brings the budget in
    // line with its new length.
    stars.HoldLists();
    EXPECT_EQ(budget.Elements(), 0u) << "a shrunk list gives back";
}

// [hostile] ------------------------------------------------------------------------

TEST(AirBrushTest, ZeroLengthGlintsStayFiniteAndRestartAtOnce)
{
    const struct {
        const char* what;
        unsigned int grow, shrink;
        // After 0.05 s of a 1 s window: falling from full size gives 1 - 0.05 = 0.95, and rising
        // from nothing gives 0.05.
        float sizeAfterStep;
    } cases[] = {
        {"grow 0: a complete rise, falling from full size", 0, 100, 0.95f},
        {"shrink 0: rises, then starts again", 100, 0, 0.05f},
        {"both 0: dies at every step and re-arms at full size", 0, 0, 1.0f},
    };
    for (const auto& c : cases) {
        DS_Bling bling;
        bling.pointSize.value = 20;
        bling.glintSpeed.SetValue(50, nullptr);
        bling.growTime.SetValue(c.grow, nullptr);
        bling.shrinkTime.SetValue(c.shrink, nullptr);
        bling.points.emplace_back(10.0f, 10.0f, 0.0f);
        const auto object = ObjectOf(bling);
        auto& g = static_cast<DS_Bling&>(object->Generator());
        // Making the object gave the glint a random phase. It is taken off and armed again so that
        // the cycle starts at a known point.
        g.points[0].ClearProcesses();
        g.ArmGlint(g.points[0]);
        // No time over a window of no length would be 0 / 0 if the step divided by it blindly, and
        // the NaN would then stay in the channels.
        object->Update(0.0);  // a step of 0
        object->Update(0.05);
        EXPECT_NEAR(g.points[0].channels[ParticleRecord::kSize], c.sizeAfterStep, 1e-4f) << c.what;
        // Runs on for many restarts, since a bad number may first appear when a glint is armed
        // again.
        for (double t = 0.1; t < 2.0; t += 0.05) object->Update(t);
        for (int b : {0, 1}) {
            for (const DX_V::PCT& v : object->BatchVertices(b)) {
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.what;
            }
        }
        EXPECT_TRUE(std::isfinite(g.points[0].channels[ParticleRecord::kLife])) << c.what;
    }
}

}  // namespace
