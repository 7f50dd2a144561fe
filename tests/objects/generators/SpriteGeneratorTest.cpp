// The smoke, path-animation and wandering-sprite generators without pictures: stored
// forms byte for byte (older versions and version -1 from raw bytes), the puffs' wind,
// growth and fades, the pre-warm, the path walk and its bounds, the wandering sprites'
// population and draws (sequence pinned at seed 1: 41, 18467, 6334, 26500, 19169, ...).
#include "objects/generators/BrownAnimation.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/Smoke.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const FileLinkKey kImage{L"C:\\particles\\puff.png", 1767225611};

template <class T>
std::vector<uint8_t> Written(const T& object)
{
    // The bytes begin with the class name and a version, which is what ReadBack needs to choose a
    // reader.
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

// Reads one object by the class name at the front of the bytes. The result can be null, so each
// set of bytes is asserted to give an object before As dereferences one.
std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    EXPECT_FALSE(reader.archive.Exhausted());
    return object;
}

// A cast to the wrong class throws std::bad_cast, which fails the test, instead of yielding a null
// pointer. The reference lives only as long as the owner passed in; with a temporary owner it must
// be used within the same expression.
template <class T>
T& As(const std::unique_ptr<DS_ABObj_Constructor>& object)
{
    return dynamic_cast<T&>(*object);
}

void SetLook(DS_TexParticleGenerator& g)
{
    g.textures.emplace_back(DS_FileLink3(kImage));
    g.colour1.colour.value = 0x00102030;
    g.blendMode.value = 3;
}

// The qualified call skips virtual dispatch and writes the textured base part alone. The expected
// bytes of that part thus come from the class itself: the stored-form tests pin where it stands,
// not its inner layout.
std::vector<uint8_t> TexturedPartOf(const DS_TexParticleGenerator& g)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); });
}

// Wind 60 results in 2 x 60 - 100 = 20, and ten puffs a second living 2 s settle at about twenty.
DS_Smoke SmokeAt(float x, float y)
{
    DS_Smoke smoke;
    SetLook(smoke);
    smoke.wind.SetValue(60, nullptr);
    smoke.originLife.SetValue(50, nullptr);  // 2 s
    smoke.originsPerSecond.value = 10;
    smoke.spriteSize.value = 32;
    smoke.direction.value = 90;
    smoke.position.value = D3DXVECTOR3(x, y, 0);
    return smoke;
}

// An empty list is allowed and leaves the path without points. The travel speed is left at its
// default, which does not matter to tests that call AdvanceOnPath with a distance.
DS_PathAnimtion PathThrough(std::initializer_list<D3DXVECTOR3> points)
{
    DS_PathAnimtion path;
    SetLook(path);
    for (const D3DXVECTOR3& p : points) path.path.push_back(PointHandle::Make(p.x, p.y, p.z));
    return path;
}

DS_BrownAnimation Wanderers(unsigned int count)
{
    DS_BrownAnimation g;
    SetLook(g);
    g.spriteCount.value = count;
    g.size.SetValue(100, nullptr);
    g.wander.speedFactor.SetValue(25, nullptr);
    // The region spans x 70 to 130 and y 60 to 100.
    g.region.SetCentred(D3DXVECTOR3(100, 80, 0), 60, 40);
    return g;
}

// [stored forms] -------------------------------------------------------------------

TEST(SpriteGeneratorTest, EachClassStoresItsFieldsThenItsBasesParts)
{
    DS_Smoke smoke = SmokeAt(4, 5);
    ByteBuilder smokeBytes;
    // After the version come wind, life, rate, size and direction as SmokeAt set them. The last 50
    // belongs to a field that SmokeAt leaves alone, so a changed default would show up here; the
    // position follows as three floats.
    smokeBytes.Str(L"DS_Smoke").I32(1).U32(60).U32(50).U32(10).U32(32).U32(90).U32(50).F32(4).F32(5).F32(0);
    smokeBytes.Bytes(TexturedPartOf(smoke));

    DS_PathAnimtion path = PathThrough({{1, 2, 3}, {4, 5, 6}});
    path.travelSpeed.SetValue(7, nullptr);
    path.size.SetValue(80, nullptr);
    path.orientation.value = 2;
    // The two flips get different values, 1 and -1, because the vertical one is stored before the
    // horizontal one and equal values would hide a swap.
    path.spriteVerticalFlip.value = 1;
    path.spriteHorizontalFlip.value = -1;
    path.animationSpeed.SetValue(150, nullptr);
    ByteBuilder pathBytes;
    pathBytes.Str(L"DS_PathAnimtion").I32(2).U32(7).U32(80).I32(2).I32(1).I32(-1).U32(150);
    // The path part has its own name and version, then the number of points and three floats for
    // each.
    pathBytes.Str(L"DS_PathGenerator").I32(1).I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    pathBytes.Bytes(TexturedPartOf(path));

    DS_BrownAnimation wanderers = Wanderers(4294967295u);
    wanderers.wander.retargetPeriod.SetValue(3, nullptr);
    wanderers.wander.steeringTime.SetValue(4, nullptr);
    wanderers.animationSpeed.SetValue(60, nullptr);
    ByteBuilder brownBytes;
    brownBytes.Str(L"DS_BrownAnimation").I32(2).U32(4294967295u).U32(100).U32(25).U32(3).U32(4).U32(60);
    brownBytes.Str(L"DS_ParticleRctRgnGenerator").I32(1);
    // The corners are taken from the object, so this pins their order and place in the bytes and
    // not how SetCentred computes them.
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& c = wanderers.region.corners[i].value;
        brownBytes.F32(c.x).F32(c.y).F32(c.z);
    }
    brownBytes.Bytes(TexturedPartOf(wanderers));

    EXPECT_EQ(Written(smoke), smokeBytes.bytes);
    EXPECT_EQ(Written(path), pathBytes.bytes);
    EXPECT_EQ(Written(wanderers), brownBytes.bytes) << "the huge count is kept";
    // Writing the read object again must give the same bytes, so a field that is skipped or read
    // out of order shows up.
    for (const auto* bytes : {&smokeBytes.bytes, &pathBytes.bytes, &brownBytes.bytes}) {
        const auto read = ReadBack(*bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(Written(*read), *bytes) << "read back and written again";
    }
    // Only settings are stored, so equal bytes do not prove that derived results were recomputed
    // on reading. These checks do: travel speed 7 x 3 = 21, animation speed 150 / 100 = 1.5,
    // retarget period 0.25 + 0.24 = 0.49, steering time 0.02 + 0.08 = 0.1.
    EXPECT_FLOAT_EQ(As<DS_Smoke>(ReadBack(smokeBytes.bytes)).wind.Result(), 20.0f) << "wind notified: 2 x 60 - 100";
    const auto readPath = ReadBack(pathBytes.bytes);
    EXPECT_FLOAT_EQ(As<DS_PathAnimtion>(readPath).travelSpeed.Result(), 21.0f);
    EXPECT_FLOAT_EQ(As<DS_PathAnimtion>(readPath).animationSpeed.Result(), 1.5f);
    EXPECT_EQ(As<DS_PathAnimtion>(readPath).path[1].Value(), D3DXVECTOR3(4, 5, 6));
    const auto readBrown = ReadBack(brownBytes.bytes);
    EXPECT_FLOAT_EQ(As<DS_BrownAnimation>(readBrown).wander.speedFactor.Result(), 1.0f);
    EXPECT_FLOAT_EQ(As<DS_BrownAnimation>(readBrown).wander.retargetPeriod.Result(), 0.25f + 3 * 0.08f);
    EXPECT_FLOAT_EQ(As<DS_BrownAnimation>(readBrown).wander.steeringTime.Result(), 0.02f + 4 * 0.02f);
}

TEST(SpriteGeneratorTest, OlderVersionsKeepAnimationSpeedAndVersionMinusOneReadsIt)
{
    DS_PathAnimtion path = PathThrough({{1, 2, 0}});
    DS_BrownAnimation wanderers = Wanderers(3);
    // Version 1 ends its own fields before the animation speed; version -1 has it, like version 2.
    for (int32_t version : {1, -1}) {
        const bool reads = version == -1;
        ByteBuilder p;
        p.Str(L"DS_PathAnimtion").I32(version).U32(7).U32(80).I32(1).I32(0).I32(0);
        if (reads) p.U32(40);
        // The base part comes directly after the optional field. A reader that decided wrongly
        // about those four bytes would start the part at the wrong place, which the path size
        // below would reveal.
        p.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { path.DS_PathGenerator::WriteFields(a); }));
        const auto readPath = ReadBack(p.bytes);
        ASSERT_TRUE(readPath) << version;
        // When the bytes have no animation speed, the constructor's 100 has to remain; otherwise
        // the 40 from the bytes is taken.
        EXPECT_EQ(As<DS_PathAnimtion>(readPath).animationSpeed.value, reads ? 40u : 100u) << version;
        EXPECT_EQ(As<DS_PathAnimtion>(readPath).path.size(), 1u) << version << ": the path part follows";

        ByteBuilder b;
        b.Str(L"DS_BrownAnimation").I32(version).U32(3).U32(100).U32(25).U32(0).U32(0);
        if (reads) b.U32(40);
        b.Bytes(WrittenBytes([&](DS_IOF_Virtual& a) { wanderers.DS_ParticleRctRgnGenerator::WriteFields(a); }));
        const auto readBrown = ReadBack(b.bytes);
        ASSERT_TRUE(readBrown) << version;
        EXPECT_EQ(As<DS_BrownAnimation>(readBrown).animationSpeed.value, reads ? 40u : 100u) << version;
        EXPECT_EQ(As<DS_BrownAnimation>(readBrown).spriteCount.value, 3u) << version;
        // The last corner is compared because it arrives intact only if what precedes it was read
        // with the right length.
        EXPECT_EQ(As<DS_BrownAnimation>(readBrown).region.corners[3].value, wanderers.region.corners[3].value);
        // A stored 0 still produces the base value of the formula, 0.25 + 0 x 0.08.
        EXPECT_FLOAT_EQ(As<DS_BrownAnimation>(readBrown).wander.retargetPeriod.Result(), 0.25f) << "setting 0";
        EXPECT_FLOAT_EQ(As<DS_BrownAnimation>(readBrown).wander.steeringTime.Result(), 0.02f) << "setting 0";
    }
}

// [smoke] --------------------------------------------------------------------------

TEST(SpriteGeneratorTest, WindPushesEveryPuffSideways)
{
    // The sideways acceleration is 2 x setting - 100, so 50 is still air and 75 gives 150 - 100 =
    // 50.
    const struct {
        unsigned int setting;
        float acceleration;
    } cases[] = {{0, -100}, {50, 0}, {75, 50}, {100, 100}};
    for (const auto& c : cases) {
        DS_Smoke smoke = SmokeAt(0, 0);
        smoke.wind.SetValue(c.setting, nullptr);
        const MovingOrigin puff = smoke.SpawnOrigin();
        EXPECT_EQ(puff.acceleration, D3DXVECTOR3(c.acceleration, 0, 0)) << c.setting;
        // Up is negative y on the screen. The comparison is loose because the direction goes
        // through sine and cosine.
        EXPECT_NEAR(puff.velocity.y, -100.0f, 1e-3f) << "launched up at 100 px/s";
    }
}

TEST(SpriteGeneratorTest, APuffFadesInForAFifthOfItsLifeAndGrowsByHalfOnEitherSide)
{
    // Life 2 s in steps of 1/16 s: fade-in (+5/s) while life > 1.6 (steps 1-6), fade-out
    // (-1/s) once life < 2 (every step); size 0.5 + t / 2.
    const struct {
        // A step adds 5/16 while the puff fades in and takes 1/16 for the fade-out, a net 0.25.
        // Six steps give 1.5; at step 7 the life is 1.5625, below 1.6, so only the loss remains:
        // 1.4375. Step 22 has lost 16 x 0.0625 = 1 since step 6, leaving 0.5. The vertex byte is
        // rounded: 0.25 x 255 = 63.75 becomes 64.
        int steps;
        float size, alpha;
        uint32_t vertexAlpha;
    } rows[] = {{1, 0.53125f, 0.25f, 64}, {4, 0.625f, 1.0f, 255}, {6, 0.6875f, 1.5f, 255},
                {7, 0.71875f, 1.4375f, 255}, {22, 1.1875f, 0.5f, 128}, {30, 1.4375f, 0.0f, 0}};
    for (const auto& row : rows) {
        DS_Smoke smoke = SmokeAt(50, 60);
        smoke.colour1.colour.value = 0x00FFFFFF;
        // At rate 0 neither the pre-warm nor SpawnByRate adds a puff, so the one pushed by hand
        // below stays alone and SpawnByRate merely ages it.
        smoke.originsPerSecond.value = 0;
        DS_ParticlesObj object(std::make_unique<DS_Smoke>(smoke));
        auto& clone = dynamic_cast<DS_Smoke&>(object.Generator());
        clone.origins.push_back(clone.SpawnOrigin());
        // 1/16 is exact in binary, so the repeated sums gather no rounding error that could shift
        // the step where the fade-in ends.
        for (int i = 0; i < row.steps; ++i) clone.SpawnByRate(1.0f / 16.0f);
        ASSERT_EQ(clone.origins.size(), 1u);
        EXPECT_FLOAT_EQ(clone.origins[0].size, row.size) << row.steps;
        EXPECT_NEAR(clone.origins[0].alpha, row.alpha, 1e-5f) << row.steps;
        // Written at the next update (its step is 0): alpha saturates above 1.
        clone.Update(0.0, &object);
        ASSERT_EQ(object.BatchCount(0), 1);
        // The top byte of a D3DCOLOR is its alpha.
        EXPECT_EQ(object.BatchVertices(0)[0].colour >> 24, row.vertexAlpha) << row.steps;
    }
}

TEST(SpriteGeneratorTest, PreWarmStandsTheColumnUnlessTheObjectStartsInvisible)
{
    DS_ParticlesObj warm(std::make_unique<DS_Smoke>(SmokeAt(10, 20)));
    // No update has run yet, so the puffs found here were made when the object was built.
    const auto& puffs = dynamic_cast<DS_Smoke&>(warm.Generator()).origins;
    EXPECT_GE(puffs.size(), 19u) << "10 per second living 2 s";
    EXPECT_LE(puffs.size(), 21u);
    EXPECT_EQ(warm.BatchListSize(), 1);

    DS_Smoke hidden = SmokeAt(10, 20);
    hidden.TimeLine().mode.value = 2;  // a schedule without windows: invisible
    DS_ParticlesObj cold(std::make_unique<DS_Smoke>(hidden));
    EXPECT_TRUE(dynamic_cast<DS_Smoke&>(cold.Generator()).origins.empty());
    // The first update has a step of 0, so it adds no puff either and the batch must stay empty.
    dynamic_cast<DS_Smoke&>(cold.Generator()).Update(0.0, &cold);
    EXPECT_EQ(cold.BatchCount(0), 0) << "no puff: none reserved";

    // A hostile rate and life: the spawn cap bounds the pre-warm and every update.
    DS_Smoke flood = SmokeAt(10, 20);
    flood.originsPerSecond.value = 4294967295u;
    flood.originLife.SetValue(4294967295u, nullptr);
    DS_ParticlesObj flooded(std::make_unique<DS_Smoke>(flood));
    auto& floodClone = dynamic_cast<DS_Smoke&>(flooded.Generator());
    // With such a life nothing expires, so the cap alone ends the spawning; without it the
    // pre-warm would try to make billions of puffs.
    EXPECT_EQ(floodClone.origins.size(), kMaxLiveElements);
    floodClone.Update(0.0, &flooded);
    EXPECT_EQ(flooded.BatchCount(0), static_cast<int32_t>(kMaxLiveElements));
}

TEST(SpriteGeneratorTest, TwoPuffsOfOneUpdateDrawTheirSpinAndAngleInSpawnOrder)
{
    DS_Smoke smoke = SmokeAt(0, 0);
    smoke.originLife.SetValue(0, nullptr);  // life 0: no growth rate (no 1 / 0)
    smoke.originsPerSecond.value = 8;
    SceneRandom::Seed(1);
    // The extra 1/64 s keeps the step clear of the second period's end, so rounding cannot turn
    // two puffs into one.
    smoke.SpawnByRate(0.25f + 1.0f / 64.0f);  // two periods of 0.125 s
    ASSERT_EQ(smoke.origins.size(), 2u);
    // Each puff draws direction, spin and angle, in that order. The first puff's spin is 18467 /
    // 32767 x 100 - 50, about 6.36, and its angle 6334 / 32767 x 360, about 69.6 degrees. Had all
    // directions been drawn first, these numbers would move to other properties.
    const int draws[2][2] = {{18467, 6334}, {19169, 15724}};  // after 41 and 26500, the directions
    for (size_t i = 0; i < 2; ++i) {
        const MovingOrigin& puff = smoke.origins[i];
        // The checks below go by position in this list: entry 1 is the growth and entry 4 the
        // spin, so adding or reordering callbacks means changing the indices.
        ASSERT_EQ(puff.callbacks.size(), 5u);
        EXPECT_EQ(puff.callbacks[1].arguments[0], 0.0f) << "grow rate of life 0";
        EXPECT_NEAR(puff.callbacks[4].arguments[0], draws[i][0] / 32767.0 * 100.0 - 50.0, 1e-4) << i;
        const double angle = std::atan2(puff.axisA.y, puff.axisA.x) * 180.0 / 3.14159265358979;
        const double expected = draws[i][1] / 32767.0 * 360.0;
        // atan2 returns -180 to 180 degrees while the drawn angle runs from 0 to 360, so the
        // result is shifted by a full turn before it is compared.
        EXPECT_NEAR(std::fmod(angle + 360.0, 360.0), expected, 1e-3) << i;
        // Axes (1, 0) and (0, 1) turned by the same angle a become (cos a, sin a) and (-sin a, cos
        // a).
        EXPECT_NEAR(puff.axisB.x, -puff.axisA.y, 1e-6f) << i << ": both axes turned alike";
    }
    // 11478 is the seventh number after seed 1, so one draw too many or too few would show here.
    EXPECT_EQ(SceneRandom::Next(), 11478) << "six draws, no more";
    // A step of 0 with a life of 0: finite sizes.
    smoke.ExpireOrigins(0.0f);
    for (const MovingOrigin& puff : smoke.origins) EXPECT_TRUE(std::isfinite(puff.size));
}

// [path walk] ----------------------------------------------------------------------

TEST(SpriteGeneratorTest, ThePathWalkTurnsAtEitherEndAndPassesPointsInOneStep)
{
    // 150 px/s at 60 frames a second: 2.5 px a frame.
    DS_PathAnimtion two = PathThrough({{0, 0, 0}, {100, 0, 0}});
    for (int frame = 1; frame <= 80; ++frame) {
        // The end is reached after 100 / 2.5 = 40 frames. Frame 60 has walked 150 px, 50 of them
        // back, and frame 80 a whole round trip of 200. 2.5 is exact in binary, so the positions
        // can be compared with ==.
        two.AdvanceOnPath(2.5);
        if (frame == 40) {
            EXPECT_EQ(two.currentPosition, D3DXVECTOR3(100, 0, 0)) << "after 2/3 s";
        }
        if (frame == 60) {
            EXPECT_EQ(two.currentPosition, D3DXVECTOR3(50, 0, 0)) << "on the way back";
        }
    }
    EXPECT_EQ(two.currentPosition, D3DXVECTOR3(0, 0, 0)) << "back after 4/3 s";
    EXPECT_EQ(two.previousPosition, D3DXVECTOR3(2.5f, 0, 0));

    // On the bent path of length 20, a step of 15 uses 10 to the corner and 5 beyond it; a step of
    // 25 overshoots the end by 5 and comes back to the same place. In the round-trip case a round
    // trip is 20 px, so 20000004 leaves 4. The huge segment is 6e38 long, more than a float can
    // hold, and half of it lands on 0.
    const struct {
        const char* what;
        std::vector<D3DXVECTOR3> points;
        std::vector<double> steps;
        D3DXVECTOR3 expected;
    } cases[] = {
        {"a long step passes a point", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {15}, {10, 5, 0}},
        {"and turns back at the end", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {25}, {10, 5, 0}},
        {"a segment of length 0 is passed over", {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, {5}, {5, 0, 0}},
        {"whole round trips are dropped", {{0, 0, 0}, {10, 0, 0}}, {20.0 * 1000000 + 4}, {4, 0, 0}},
        {"a path without length rests on its point", {{3, 4, 0}, {3, 4, 0}}, {7, 1e30}, {3, 4, 0}},
        {"one point holds the sprite", {{6, 7, 0}}, {5}, {6, 7, 0}},
        {"huge points: lengths in double", {{-3e38f, 0, 0}, {3e38f, 0, 0}}, {double{3e38f}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        DS_PathAnimtion walk;
        for (const D3DXVECTOR3& p : c.points) walk.path.push_back(PointHandle::Make(p.x, p.y, p.z));
        // The steps of a case run one after the other on the same walk, so the resting path has to
        // survive 7 and then 1e30.
        for (double step : c.steps) walk.AdvanceOnPath(step);
        EXPECT_EQ(walk.currentPosition, c.expected) << c.what;
    }
}

TEST(SpriteGeneratorTest, AHugeTravelSpeedPlaysInBoundedTimeOnThePath)
{
    // 4294967295 x 3 px/s at the 0.2 s cap: steps near 2.6e9 px on segments under 128 px,
    // where a float walk would no longer change its distance.
    DS_PathAnimtion path = PathThrough({{10, 10, 0}, {60, 10, 0}, {60, 100, 0}, {0, 127, 0}});
    path.travelSpeed.SetValue(4294967295u, nullptr);
    DS_ParticlesObj object(std::make_unique<DS_PathAnimtion>(path));
    auto& clone = dynamic_cast<DS_PathAnimtion&>(object.Generator());
    for (int frame = 0; frame < 20; ++frame) {
        // Updates come 0.25 s apart, which is more than the cap, so from the second on each step
        // has the full capped length of about 2.6e9 px.
        clone.Update(0.25 * frame, &object);
        const D3DXVECTOR3& p = clone.currentPosition;
        // The limits are the smallest and largest coordinates among the four points; a walk along
        // the segments between them cannot leave that box.
        EXPECT_TRUE(p.x >= 0 && p.x <= 60 && p.y >= 10 && p.y <= 127) << frame;
        // The cursor's distance has to stay below one round trip: the segments are 50, 90 and
        // about 65.8 px long, so twice their sum is about 411.6.
        EXPECT_LT(clone.cursor.distance, 2 * (50 + 90 + std::hypot(60.0, 27.0))) << frame;
    }
    EXPECT_EQ(object.BatchCount(0), 1);

    DS_PathAnimtion empty;
    DS_ParticlesObj nothing(std::make_unique<DS_PathAnimtion>(empty));
    dynamic_cast<DS_PathAnimtion&>(nothing.Generator()).Update(0.1, &nothing);
    EXPECT_EQ(nothing.BatchCount(0), 0) << "no point: nothing drawn";
}

TEST(SpriteGeneratorTest, WithoutThePlacementFlagThePathGainsTwoPointsAcrossThePicture)
{
    // The placement is a global that other tests share, so the last line of the test puts the
    // default back.
    g_picturePlacement.pictureWidth = 300;
    g_picturePlacement.pictureHeight = 200;
    DS_PathAnimtion placed = PathThrough({});
    placed.placementFlag = false;
    DS_ParticlesObj object(std::make_unique<DS_PathAnimtion>(placed));
    const auto& clone = dynamic_cast<DS_PathAnimtion&>(object.Generator());
    // The points are already there without an update. They stand at one and two thirds of the
    // width, 100 and 200 of 300, at half the height, 100 of 200, and the sprite starts on the
    // first.
    ASSERT_EQ(clone.path.size(), 2u);
    EXPECT_EQ(clone.path[0].Value(), D3DXVECTOR3(100, 100, 0));
    EXPECT_EQ(clone.path[1].Value(), D3DXVECTOR3(200, 100, 0));
    EXPECT_EQ(clone.currentPosition, D3DXVECTOR3(100, 100, 0));
    g_picturePlacement = PicturePlacement();
}

// [wandering] ----------------------------------------------------------------------

TEST(SpriteGeneratorTest, WanderersAppearAtRandomPointsWithFiveDrawsEachAndStayWhenFewerAreAsked)
{
    DS_BrownAnimation wanderers = Wanderers(5);
    DS_ParticlesObj object(std::make_unique<DS_BrownAnimation>(wanderers));
    auto& clone = dynamic_cast<DS_BrownAnimation&>(object.Generator());
    EXPECT_TRUE(clone.sources.empty()) << "made at the first update";
    SceneRandom::Seed(1);
    clone.Update(0.0, &object);
    ASSERT_EQ(clone.sources.size(), 5u);
    EXPECT_EQ(object.BatchCount(0), 5);
    SceneRandom::Seed(1);
    SceneRandom::Skip(25);
    // Five sprites with five draws each use 25 numbers, so this is the 26th; Populate has to leave
    // the sequence exactly here.
    const int next = SceneRandom::Next();
    SceneRandom::Seed(1);
    // The region's point is the first thing drawn for a sprite, so the same seed gives the
    // position of sprite 0. The original's region is used, which holds the same corners as the
    // clone's.
    const D3DXVECTOR3 first = wanderers.region.RandomPoint();
    EXPECT_EQ(clone.sources[0].position, first) << "y, x of the region";
    SceneRandom::Seed(1);
    // Populate tops the list up to the count, so it has to be emptied first for all five sprites
    // to be drawn again.
    clone.sources.clear();
    clone.Populate();
    EXPECT_EQ(SceneRandom::Next(), next) << "5 draws a sprite";

    clone.spriteCount.value = 2;
    clone.Update(0.1, &object);
    // Sprites are added up to the count but not removed above it.
    EXPECT_EQ(clone.sources.size(), 5u) << "a lowered count keeps its sprites";

    // A populated copy's walks read the copy's own record.
    const DS_BrownAnimation copy(clone);
    ASSERT_EQ(copy.sources.size(), 5u);
    for (const ParticleRecord& sprite : copy.sources) {
        ASSERT_EQ(sprite.Processes().size(), 1u);
        // Each walk refers to the settings record of its generator. A copy that kept the old
        // reference would follow the original's settings and would be left dangling once the
        // original is destroyed.
        EXPECT_EQ(&dynamic_cast<const PBrownian&>(*sprite.Processes()[0]).Owner(), &copy.wander);
    }
}

TEST(SpriteGeneratorTest, AHugeSpriteCountStopsAtTheListCapAndIsKept)
{
    DS_BrownAnimation wanderers = Wanderers(4294967295u);
    DS_ParticlesObj object(std::make_unique<DS_BrownAnimation>(wanderers));
    auto& clone = dynamic_cast<DS_BrownAnimation&>(object.Generator());
    clone.Update(0.0, &object);
    // The cap limits the list and not the setting: spriteCount keeps its value, so the document
    // writes back the number it was given.
    EXPECT_EQ(clone.sources.size(), kMaxLiveElements);
    EXPECT_EQ(object.BatchCount(0), static_cast<int32_t>(kMaxLiveElements));
    EXPECT_EQ(clone.spriteCount.value, 4294967295u);
}

}  // namespace
