// The electric bolt: its paths and their random draws, the sprites it lays along them
// (segments, caps, flicker, morph), its stored form, and the bolt drawn on a real
// device over a striped picture with its strips and halo embedded.
#include "objects/sprites/DischargeBolt.h"
#include "objects/sprites/SpriteObjects.h"

#include "params/SceneRandom.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include "SpriteSceneFixture.h"

#include "slides/SlideBench.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

using Path = DS_DischargeFXConstructor::Path;

const D3DXVECTOR3 kStart{10.0f, 20.0f, 0.0f}, kEnd{200.0f, 150.0f, 0.0f};

DS_DischargeFXConstructor Bolt(uint32_t segments, D3DXVECTOR3 start = kStart, D3DXVECTOR3 end = kEnd)
{
    DS_DischargeFXConstructor bolt;
    bolt.spriteCount.value = segments;
    bolt.startPoint.value = start;
    bolt.endPoint.value = end;
    return bolt;
}

// What rand() gives after `draws` numbers from `state`.
int DrawAfter(uint32_t state, uint64_t draws)
{
    SceneRandom::Seed(state);
    SceneRandom::Skip(draws);
    return SceneRandom::Next();
}

D3DXVECTOR3 SegmentEnd(const DS_DischargeFXConstructor::Segment& s, float sign)
{
    return s.midpoint + sign * 0.5f * s.length * s.direction;
}

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

TEST(DischargeBolt, PathsRunFromStartToEndDrawingTwicePerSegmentButTheLast)
{
    for (uint32_t n : {1u, 2u, 7u}) {
        SCOPED_TRACE(n);
        DS_DischargeFXConstructor bolt = Bolt(n);
        Path path(n);
        SceneRandom::Seed(1);
        bolt.GeneratePath(path);
        const int next = SceneRandom::Next();
        EXPECT_EQ(next, DrawAfter(1, 2ull * (n - 1))) << "2 (n - 1) draws";
        EXPECT_TRUE(Near(SegmentEnd(path.front(), -1.0f), kStart, 1e-3f));
        EXPECT_TRUE(Near(SegmentEnd(path.back(), 1.0f), kEnd, 1e-2f)) << "the last segment ends at the end point";
        for (size_t g = 1; g < n; ++g) EXPECT_TRUE(Near(SegmentEnd(path[g - 1], 1.0f), SegmentEnd(path[g], -1.0f), 1e-2f));
        EXPECT_NEAR(D3DXVec3Length(&path.back().cross), 1.0f, 1e-5f);
    }
}

TEST(DischargeBolt, AStartOnItsEndGivesZeroAxesAndFiniteSegments)
{
    DS_DischargeFXConstructor bolt = Bolt(3, kStart, kStart);
    Path path(3);
    bolt.GeneratePath(path);
    for (const auto& segment : path) {
        EXPECT_TRUE(Near(segment.direction, {0, 0, 0}, 0.0f));
        EXPECT_TRUE(Near(segment.cross, {0, 0, 0}, 0.0f));
        EXPECT_TRUE(Near(segment.midpoint, kStart, 0.0f));
        EXPECT_EQ(segment.length, 0.0f);
    }
}

// Ends further apart than a float's square reaches (about 1.8e19): every segment's
// length and midpoint stay finite and the path still runs from start to end.
TEST(DischargeBolt, FarApartEndsGiveFiniteSegments)
{
    const D3DXVECTOR3 start{-1e20f, 0.0f, 0.0f}, end{1e20f, 3e19f, 0.0f};
    DS_DischargeFXConstructor bolt = Bolt(4, start, end);
    bolt.jitter.SetValue(0, nullptr);
    Path path(4);
    bolt.GeneratePath(path);
    for (const auto& segment : path) {
        EXPECT_TRUE(std::isfinite(segment.length));
        EXPECT_GT(segment.length, 5e19f);
        EXPECT_TRUE(std::isfinite(segment.midpoint.x) && std::isfinite(segment.midpoint.y));
    }
    EXPECT_TRUE(Near(SegmentEnd(path.back(), 1.0f), end, 1e15f)) << "the last segment ends at the end point";
}

// Sprites as the glowing object updates them: PreUpdate, the clock, then each sprite.
struct BoltFrame {
    explicit BoltFrame(DS_DischargeFXConstructor& b, size_t sprites) : bolt(b), states(sprites)
    {
        bolt.InitParticle(states[0]);
    }
    void Step(double t)
    {
        bolt.PreUpdate();
        bolt.AdvanceTime(t);
        for (SpriteState& s : states) bolt.UpdateParticle(s);
    }
    DS_DischargeFXConstructor& bolt;
    std::vector<SpriteState> states;
};

TEST(DischargeBolt, CapsShowOnlyAtTheEndsOfTheBolt)
{
    struct Case {
        uint32_t segments;
        std::vector<std::pair<float, float>> u;
    };
    const Case cases[] = {{1, {{0.0f, 1.0f}}},
                          {2, {{0.0f, 0.805f}, {0.195f, 1.0f}}},
                          {3, {{0.0f, 0.805f}, {0.195f, 0.805f}, {0.195f, 1.0f}}}};
    for (const Case& c : cases) {
        DS_DischargeFXConstructor bolt = Bolt(c.segments);
        BoltFrame frame(bolt, c.segments);
        frame.Step(1.0 / 60);
        for (size_t i = 0; i < c.segments; ++i) {
            EXPECT_EQ(frame.states[i].uPair[0], c.u[i].first) << c.segments << " segments, sprite " << i;
            EXPECT_EQ(frame.states[i].uPair[1], c.u[i].second) << c.segments << " segments, sprite " << i;
        }
    }
}

TEST(DischargeBolt, SegmentsAreHalfWayToTheNextPathWhenItIsMade)
{
    DS_DischargeFXConstructor bolt = Bolt(4);
    BoltFrame frame(bolt, 4);
    const Path current = bolt.CurrentPath(), next = bolt.NextPath();
    frame.Step(0.1);  // the clock just over 0.1 s: t = 0.1 x 5
    for (size_t i = 0; i < 4; ++i) {
        const D3DXVECTOR3 halfWay = 0.5f * (current[i].midpoint + next[i].midpoint);
        EXPECT_TRUE(Near(frame.states[i].position, halfWay, 1e-2f)) << i;
        EXPECT_NEAR(frame.states[i].halfWidth, 0.25f * (current[i].length + next[i].length), 1e-3f);
        EXPECT_EQ(frame.states[i].halfHeight, 25.0f) << "half the sprite size";
    }
    bolt.PreUpdate();
    EXPECT_TRUE(bolt.Regenerated());
    EXPECT_TRUE(Near(bolt.CurrentPath()[2].midpoint, next[2].midpoint, 0.0f)) << "the next path became current";
}

// The glow object row plays a showing of `shownFor` seconds first (the sprite flickers
// all along, its timer near the end), then restarts the object as its slide does when
// it comes round again: the object time starts from 0, and so must the sprite's timer,
// or the flicker stalls until the time passes the last showing's.
TEST(DischargeBolt, FlickerDrawsTwoNumbersPerSpriteWhenItsIntervalHasPassed)
{
    struct Case {
        unsigned int flicker;
        double t;
        int draws;
        const char* what;
        double shownFor = 0.0;  // > 0: through the glow object, restarted after this showing
    };
    const Case cases[] = {{100, 0.0, 2, "100: an interval just below 0, every frame"},
                          {0, 0.05, 0, "0: not before 0.1 s of object time"},
                          {0, 0.11, 2, "0: after 0.1 s"},
                          {0, 0.11, 2, "0: after 0.1 s of a restarted showing", 20.0}};
    for (const Case& c : cases) {
        DS_DischargeFXConstructor bolt = Bolt(1);
        bolt.flicker.SetValue(c.flicker, nullptr);
        bolt.morph.SetValue(0, nullptr);
        if (c.shownFor > 0.0) {
            std::unique_ptr<DS_ABObj> object(bolt.CreateObject());
            auto& glow = dynamic_cast<DS_GlowingObj&>(*object);
            for (double t = 0.0; t <= c.shownFor; t += 0.05) glow.Update(t);
            ASSERT_EQ(glow.Geometry().Sprites().size(), 1u);
            const SpriteState& sprite = *glow.Geometry().Sprites()[0];
            ASSERT_GT(sprite.timerA, c.shownFor - 0.2) << c.what << ": it flickered to the end";
            glow.Restart();
            glow.Update(c.t);
            EXPECT_EQ(sprite.timerA, c.t) << c.what << ": it flickered again";
            continue;
        }
        SpriteState sprite;
        bolt.InitParticle(sprite);
        bolt.PreUpdate();
        bolt.AdvanceTime(c.t);
        SceneRandom::Seed(99);
        bolt.UpdateParticle(sprite);
        const int next = SceneRandom::Next();
        EXPECT_EQ(next, DrawAfter(99, c.draws)) << c.what;
        const float v0 = sprite.vPair[0], v1 = sprite.vPair[1];
        EXPECT_EQ(std::fabs(v1 - v0), c.draws ? 0.5f : 1.0f) << c.what << ": one half of the strip, or the whole";
    }
}

TEST(DischargeBolt, NewSpritesJumpTheirPathDrawsAndTheLastOnesPathsAreKept)
{
    DS_DischargeFXConstructor bolt = Bolt(5);
    SpriteState sprite;
    SceneRandom::Seed(7);
    bolt.InitParticle(sprite);
    const uint32_t beforeLast = SceneRandom::State();
    bolt.InitParticle(sprite);
    const uint32_t after = SceneRandom::State();
    const int drawn = SceneRandom::Next();
    EXPECT_EQ(drawn, DrawAfter(beforeLast, 16)) << "4 (m - 1) draws per new sprite";

    DS_DischargeFXConstructor expected = Bolt(5);
    Path current(5), next(5);
    SceneRandom::Seed(beforeLast);
    expected.GeneratePath(current);
    expected.GeneratePath(next);
    SceneRandom::Seed(after);
    EXPECT_TRUE(Near(bolt.CurrentPath()[1].midpoint, current[1].midpoint, 0.0f));
    EXPECT_TRUE(Near(bolt.NextPath()[3].direction, next[3].direction, 0.0f));
    EXPECT_EQ(SceneRandom::State(), after) << "making the kept paths leaves the sequence where it was";
}

TEST(DischargeBolt, AHostileCountIsCutToOneBufferOfSegments)
{
    DS_DischargeFXConstructor bolt = Bolt(4294967295u);
    EXPECT_EQ(bolt.PathSegments(), kMaxBoltSegments);
    BoltFrame frame(bolt, kMaxBoltSegments + 2);
    frame.Step(1.0 / 60);
    EXPECT_GT(frame.states[kMaxBoltSegments - 1].halfWidth, 0.0f);
    EXPECT_EQ(frame.states[kMaxBoltSegments - 1].uPair[1], 1.0f) << "the last segment within the cap";
    EXPECT_EQ(frame.states[kMaxBoltSegments].halfWidth, 0.0f) << "past the cap: no path";
    EXPECT_EQ(bolt.spriteCount.value, 4294967295u) << "stored value kept";
}

TEST(DischargeBolt, TheStyleChoosesTheStripWhateverWasStored)
{
    for (int style : {1, 0, 7}) {
        DS_DischargeFXConstructor bolt;
        bolt.style.value = style;
        bolt.firstImage.SetKey({L"C:\\bolt.png", 5});
        bolt.CreateDeviceResources();
        EXPECT_EQ(bolt.firstImage.GetPath(), L"common_res.dll");
        EXPECT_EQ(bolt.firstImage.Stamp(), style == 0 ? 98 : 95) << style;
    }
}

TEST(DischargeBolt, StoredFormByteForByte)
{
    DS_DischargeFXConstructor bolt = Bolt(6);
    bolt.jitter.SetValue(30, nullptr);
    bolt.style.value = 0;
    bolt.flicker.SetValue(20, nullptr);
    bolt.morph.SetValue(70, nullptr);
    const auto glowPart = WrittenBytes([&](DS_IOF_Virtual& w) { bolt.WritePart(w); });
    ByteBuilder expected;
    expected.Str(L"DS_DischargeFXConstructor").I32(1);
    for (float f : {kStart.x, kStart.y, kStart.z, kEnd.x, kEnd.y, kEnd.z}) expected.F32(f);
    expected.U32(30).I32(0).U32(20).U32(70).Bytes(glowPart);
    const auto written = WrittenBytes([&](DS_IOF_Virtual& w) { bolt.Write(w); });
    EXPECT_EQ(written, expected.bytes);

    StoredReader reader(std::vector<uint8_t>(written.begin(), written.end()));
    auto read = ReadByName(GetObjectReaders(), reader.archive);
    ASSERT_TRUE(read);
    auto& copy = dynamic_cast<DS_DischargeFXConstructor&>(*read);
    EXPECT_FLOAT_EQ(copy.flicker.Result(), 0.08f);
    EXPECT_FLOAT_EQ(copy.morph.Result(), 7.0f);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& w) { copy.Write(w); }), written);
}

// [device] -------------------------------------------------------------------
// A bolt across the striped picture at y = 136 (inside a black stripe), four straight
// segments, sprites 32 high; strips and halo as the content lays them out: two
// variants stacked in v, their core and band centred in each half.
const FileLinkKey kStrip{L"common_res.dll", 95}, kStyleZeroStrip{L"common_res.dll", 98};
const FileLinkKey kHalo = SpritePictureLink(3);

TexelFunction StripTexel(D3DCOLOR core)
{
    return [core](UINT, UINT y) { return std::abs(int(y % 32) - 16) <= 3 ? core : D3DCOLOR(0x00000000); };
}

D3DCOLOR HaloBandTexel(UINT, UINT y)
{
    const float a = std::fmax(0.0f, 1.0f - std::fabs(float(y % 32) + 0.5f - 16.0f) / 16.0f);
    return D3DCOLOR(uint32_t(a * 255.0f) << 24 | 0xFFFFFF);
}

class BoltDrawTest : public SpriteSceneFixture {
protected:
    static EffectSlideRecipe Recipe()
    {
        EffectSlideRecipe recipe(256, 256, StripeTexel);
        recipe.embeddedEffects = {kSpriteGlowLink};
        recipe.images = {SpritePicture(kStrip, StripTexel(0xFFFFFFFF), 256, 64),
                         SpritePicture(kStyleZeroStrip, StripTexel(0xFF00FF00), 256, 64),
                         SpritePicture(kHalo, HaloBandTexel, 256, 64)};
        return recipe;
    }
    static std::unique_ptr<DS_DischargeFXConstructor> Doc(const std::function<void(DS_DischargeFXConstructor&)>& set)
    {
        auto bolt = std::make_unique<DS_DischargeFXConstructor>(Bolt(4, {32, 136, 0}, {224, 136, 0}));
        bolt->jitter.SetValue(0, nullptr);
        bolt->spriteSize.value = 32;
        bolt->glowColour.value = 0x0000FF;  // red
        bolt->secondImage.SetKey(kHalo);
        bolt->TimeLine().mode.value = 0;
        if (set) set(*bolt);
        return bolt;
    }
    DS_GlowingObj& Glow() { return dynamic_cast<DS_GlowingObj&>(Object(0)); }
};

TEST_F(BoltDrawTest, AStripOnTheLineTheGlowBesideItAndFarPixelsUnchanged)
{
    struct Case {
        int style;
        Rgba onLine;
    };
    const Case cases[] = {{1, {204, 255, 255}}, {0, {0, 255, 0}}};  // core x colour 0xFFFFCC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The document names the strip of its style, so that it carries it.
        Play(Recipe(), List(Doc([&](auto& b) {
                 b.style.value = c.style;
                 b.firstImage.SetKey(c.style ? kStrip : kStyleZeroStrip);
             })),
             0.2);
        ASSERT_TRUE(Glow().GlowReady());
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 136, c.onLine, 12)) << "the strip's core";
        EXPECT_TRUE(probe.Near(100, 130, {167, 0, 0}, 20)) << "screen of red at 0.66, 5.5 px beside";
        EXPECT_TRUE(probe.Near(128, 40, {0, 0, 0}, 3)) << "far: a black stripe";
        EXPECT_TRUE(probe.Near(128, 56, {255, 255, 255}, 3)) << "far: a white stripe";
    }
}

TEST_F(BoltDrawTest, WithoutAHaloTheStripsDrawAndNothingComposes)
{
    Play(Recipe(), List(Doc([](auto& b) {
             b.firstImage.SetKey(kStrip);
             b.secondImage.SetKey({});
         })),
         0.2);
    EXPECT_EQ(Glow().Controller().GlowTextureA(), nullptr);
    EXPECT_FALSE(Glow().GlowReady());
    EXPECT_EQ(Show().Slides()[0]->CompositionCount(), 0);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 136, {204, 255, 255}, 12));
    EXPECT_TRUE(probe.Near(100, 130, {0, 0, 0}, 3)) << "no halo";
}

// A benchmark, not a test (disabled; scripts/bench runs it): the frame time at
// 1024 x 768 of a slide with one 16-segment bolt (its glow composes the scene once and
// lays the halo over it in one pass) against the same slide with the bolt disabled
// (then it asks for no composition), in alternating blocks, medians. By hand:
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*BoltBenchmark*'
TEST_F(BoltDrawTest, DISABLED_BoltBenchmarkSixteenSegmentsAgainstThePlainSlide)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    EffectSlideRecipe recipe = Recipe();
    recipe.pictureWidth = 1024;
    recipe.pictureHeight = 768;
    auto bolt = Doc([](auto& b) {
        b.firstImage.SetKey(kStrip);
        b.spriteCount.value = 16;
        b.jitter.SetValue(50, nullptr);
        b.endPoint.value = D3DXVECTOR3(900, 600, 0);
    });
    ASSERT_EQ(Load(WriteEffectSlide(recipe, List(std::move(bolt))), kPlacementStretch), S_OK);
    DS_ABObj& object = Object(0);
    Frame(0.0);
    ASSERT_TRUE(Glow().GlowReady());
    const BenchFrame frame = PlayerFrame(device_.Get(), Show());
    const ToggledTimes t = MeasureToggled(device_.Get(), frame, 6, 200, [&](bool on) { object.SetEnabled(on); }, 1);
    PrintBenchRow("bolt 16 segments glowing", BenchKind::Frame, t.on, "plain slide", t.off.medianMs);
}

// A benchmark, not a test (scripts/bench runs it): bolts whose stored sprite count is
// 0xFFFFFFFF (262,144 sprites, a path of 16,384 segments each), one and four on a slide,
// their load and frames at the bench size, for the hostile section. By hand:
//   scripts/wine-run build/bin/sprites_tests.exe --gtest_also_run_disabled_tests
//       --gtest_filter='*HostileBenchmark*'
TEST_F(BoltDrawTest, DISABLED_HostileBenchmarkSaturatedBolts)
{
    ASSERT_TRUE(ResetDevice(kBenchWidth, kBenchHeight)) << "nothing of the default pool lives yet";
    const BenchFrame frame = PlayerFrame(device_.Get(), [this]() -> DS_SlideShow_Light& { return Show(); });
    for (int bolts : {1, 4}) {
        ObjectList objects;
        for (int i = 0; i < bolts; ++i)
            objects.push_back(Doc([](auto& b) {
                b.firstImage.SetKey(kStrip);
                b.spriteCount.value = 4294967295u;
                b.endPoint.value = D3DXVECTOR3(900, 600, 0);
            }));
        const std::vector<uint8_t> bytes = WriteEffectSlide(Recipe(), std::move(objects));
        PrintHostileRow(bolts == 1 ? "hostile: bolt of 0xFFFFFFFF sprites" : "hostile: four such bolts (budget full)",
                        MeasureHostile(device_.Get(), [&] { ASSERT_EQ(Load(bytes, kPlacementStretch), S_OK); }, frame, 3, 10));
    }
}

}  // namespace
