// The textured and placement generators without a device: their stored forms byte for
// byte (old textured versions from raw bytes), emitter spawning with the random
// sequence pinned (seed 1: 41, 18467, 6334, ...), its bounds, and the emitter callbacks.
#include "TestGenerators.h"

#include "common/NumericGuards.h"
#include "document/ClassRegistry.h"
#include "params/SceneRandom.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The number beside the path is the link's stamp, which LookBytes stores as a 64-bit value
// straight after the path string.
const FileLinkKey kImage{L"C:\\particles\\dot.png", 1767225601};
const FileLinkKey kEffect{L"C:\\Lumenforge\\effects\\mask.fxo", 1767225602};

template <class T>
std::vector<uint8_t> Written(const T& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { object.Write(a); });
}

// The values differ from field to field where they can, so two fields swapped in the stored form
// change the bytes. LookBytes repeats these numbers by hand, so change both together.
void SetLook(DS_TexParticleGenerator& g)
{
    g.textures.emplace_back(DS_FileLink3(kImage));
    g.effectLink = DS_HLSLEffectFile(kEffect);
    g.colour1.colour.value = 0x00112233;
    // The transparencies go through SetValue and not through the raw value, so that what derives
    // from them, such as AlphaByte, is brought up to date as well.
    g.colour1.alpha.SetValue(50, nullptr);
    g.colour2.colour.value = 0x00445566;
    g.colour2.alpha.SetValue(10, nullptr);
    g.blendMode.value = 2;
    g.verticalFlip.value = 1;
    g.horizontalFlip.value = 0;
    g.packageFlag = 0;
    g.life.value = 5;
    g.trailSwitch.value = 1;
}

// The textured part's own fields at `version` (flips from 2, package flag from 3).
ByteBuilder LookBytes(int32_t version)
{
    // The expected bytes are spelled out rather than taken from the writer, so a change in field
    // order or width shows. After the class name and version come the texture count 1, the image
    // link, the effect link, both colours with their transparencies, and the blend mode.
    ByteBuilder b;
    b.Str(L"DS_TexParticleGenerator").I32(version);
    b.I32(1).Str(kImage.path).I64(kImage.stamp).Str(kEffect.path).I64(kEffect.stamp);
    b.I32(0x00112233).U32(50).I32(0x00445566).U32(10).I32(2);
    if (version >= 2) b.I32(1).I32(0);
    if (version >= 3) b.I32(0);
    return b;
}

std::vector<uint8_t> GeneratorPart(const DS_ParticleGenerator& g)
{
    // The qualified call bypasses virtual dispatch, so an object of a derived class still yields
    // just the bytes from DS_ParticleGenerator downwards.
    return WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_ParticleGenerator::WriteFields(a); });
}

std::vector<uint8_t> TexturedPart(const DS_TexParticleGenerator& g)
{
    return WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_TexParticleGenerator::WriteFields(a); });
}

// The class name at the head of the bytes picks the reader. The expectation here does not stop the
// test, as a function returning a value can't use ASSERT, so callers check the pointer themselves
// before they use it.
std::unique_ptr<DS_ABObj_Constructor> ReadBack(const std::vector<uint8_t>& bytes)
{
    StoredReader reader(bytes);
    auto object = ReadByName(GetObjectReaders(), reader.archive);
    EXPECT_FALSE(reader.archive.Exhausted());
    return object;
}

TEST(PlacementGeneratorTest, EachBaseStoresItsFieldsThenItsBasesPart)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<DS_TexParticleGenerator>()> make;
        // The expected bytes are built from the generator under test, because its base part is
        // written by the generator itself. A case therefore pins its own class's fields and the
        // place where the base part begins.
        std::function<ByteBuilder(const DS_TexParticleGenerator&)> expected;
    };
    const Case cases[] = {
        {"textured",
         [] {
             auto g = std::make_unique<TestTexGenerator>();
             SetLook(*g);
             g->batches = 2;
             g->quadSide = 12.0f;
             return g;
         },
         [](const DS_TexParticleGenerator& g) {
             ByteBuilder b;
             b.Str(L"LumenTestTexParticles").I32(1).I32(2).I32(1).F32(12.0f);
             b.Bytes(LookBytes(3).bytes).Bytes(GeneratorPart(g));
             return b;
         }},
        {"static",
         [] {
             auto g = std::make_unique<TestStaticGenerator>();
             SetLook(*g);
             g->position.value = D3DXVECTOR3(1, 2, 3);
             return g;
         },
         [](const DS_TexParticleGenerator& g) {
             ByteBuilder b;
             // Two headers stand in a row here: the concrete class's name and version, then those
             // of DS_StaticGenerator, whose position follows them.
             b.Str(L"LumenTestStatic").I32(1).Str(L"DS_StaticGenerator").I32(1).F32(1).F32(2).F32(3);
             b.Bytes(TexturedPart(g));
             return b;
         }},
        {"origins: no header of their own, no static part",
         [] {
             auto g = std::make_unique<TestOriginGenerator>();
             SetLook(*g);
             g->originLife.value = 50;
             g->originsPerSecond.value = 4;
             g->spriteSize.value = 32;
             g->direction.value = 90;
             g->originTimeSpeed.value = 75;
             g->position.value = D3DXVECTOR3(4, 5, 6);
             return g;
         },
         [](const DS_TexParticleGenerator& g) {
             ByteBuilder b;
             b.Str(L"LumenTestOrigins").I32(1).U32(50).U32(4).U32(32).U32(90).U32(75).F32(4).F32(5).F32(6);
             b.Bytes(TexturedPart(g));
             return b;
         }},
        {"region",
         [] {
             auto g = std::make_unique<TestRegionGenerator>();
             SetLook(*g);
             // Corner i becomes (i, 10 + i, 0.5), for example (2, 12, 0.5) for corner 2, so
             // corners or axes stored in the wrong order can't match.
             for (int i = 0; i < 4; ++i) g->region.corners[i].value = D3DXVECTOR3(float(i), float(10 + i), 0.5f);
             return g;
         },
         [](const DS_TexParticleGenerator& g) {
             ByteBuilder b;
             b.Str(L"LumenTestRegion").I32(1).Str(L"DS_ParticleRctRgnGenerator").I32(1);
             for (int i = 0; i < 4; ++i) b.F32(float(i)).F32(float(10 + i)).F32(0.5f);
             b.Bytes(TexturedPart(g));
             return b;
         }},
    };
    for (const Case& c : cases) {
        const auto generator = c.make();
        const auto written = Written(*generator);
        EXPECT_EQ(written, c.expected(*generator).bytes) << c.what;
        const auto read = ReadBack(written);
        ASSERT_TRUE(read) << c.what;
        // Comparing the second writing covers the fields without naming them: a value lost or
        // altered while reading gives different bytes.
        EXPECT_EQ(Written(*read), written) << c.what << ": read back and written again";
        const auto& textured = dynamic_cast<const DS_TexParticleGenerator&>(*read);
        // Transparency 50 leaves half of 255, which is 127.5 and truncates to 127. The byte is
        // derived from the stored number, so it is right only if reading notifies the parameter.
        EXPECT_EQ(textured.colour1.AlphaByte(), 127) << c.what << ": transparency 50 notified";
        EXPECT_EQ(textured.textures.size(), 1u) << c.what;
    }
    // The index 2 picks the origins row, so this line depends on the order of the table above.
    const auto origins = ReadBack(Written(*cases[2].make()));
    EXPECT_FLOAT_EQ(dynamic_cast<TestOriginGenerator&>(*origins).originLife.Result(), 2.0f) << "50 x 0.04 s";
    // The stored 75 gives a factor of 1.5, so 50 stands for normal speed.
    EXPECT_FLOAT_EQ(dynamic_cast<TestOriginGenerator&>(*origins).originTimeSpeed.Result(), 1.5f);
}

TEST(PlacementGeneratorTest, TheOriginClassesOwnHeaderFormIsItsHeaderThenTheOriginPart)
{
    TestOriginGenerator g;
    SetLook(g);
    g.originLife.value = 25;
    g.originsPerSecond.value = 3;
    g.spriteSize.value = 48;
    g.direction.value = 270;
    g.originTimeSpeed.value = 60;
    g.position.value = D3DXVECTOR3(-1, 0.5f, 2);
    ByteBuilder part;
    part.U32(25).U32(3).U32(48).U32(270).U32(60).F32(-1).F32(0.5f).F32(2).Bytes(TexturedPart(g));
    ByteBuilder headerForm;
    headerForm.Str(L"DS_ParticleOriginGenerator").I32(1).Bytes(part.bytes);
    // The class-qualified WriteFields is called directly to get the form with the header.
    // Written(g) below goes through the object's Write, which puts the same part straight after
    // the concrete class's header.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { g.DS_ParticleOriginGenerator::WriteFields(a); }),
              headerForm.bytes);
    ByteBuilder document;
    document.Str(L"LumenTestOrigins").I32(1).Bytes(part.bytes);
    EXPECT_EQ(Written(g), document.bytes) << "documents store the origin part without it";
}

TEST(PlacementGeneratorTest, OldTexturedVersionsReadNoFlipsOrNoPackageFlag)
{
    TestTexGenerator look;
    SetLook(look);
    // The bytes come from LookBytes, which stores no package flag below version 3. The 7 is
    // therefore in no textured part, and the 0 expected below must come from the reader.
    look.packageFlag = 7;
    for (int32_t version : {1, 2}) {
        ByteBuilder b;
        b.Str(L"LumenTestTexParticles").I32(1).I32(1).I32(0).F32(16.0f);
        b.Bytes(LookBytes(version).bytes).Bytes(GeneratorPart(look));
        const auto read = ReadBack(b.bytes);
        ASSERT_TRUE(read) << version;
        const auto& g = dynamic_cast<const TestTexGenerator&>(*read);
        // Version 1 has no flips, so the reader must leave 0, while version 2 stores the vertical
        // flip as 1.
        EXPECT_EQ(g.verticalFlip.value, version == 2 ? 1 : 0) << version;
        EXPECT_EQ(g.packageFlag, 0) << version;
        EXPECT_EQ(g.blendMode.value, 2) << version;
        // A reader that consumed a field the old version lacks would be four bytes further on
        // here, and life and trailSwitch would come out wrong.
        EXPECT_EQ(g.life.value, 5u) << version << ": the generator part follows";
        EXPECT_EQ(g.trailSwitch.value, 1) << version;
    }
}

TEST(PlacementGeneratorTest, TexturedGeneratorsPreviewTheirFirstImage)
{
    TestTexGenerator g;
    EXPECT_EQ(g.GetPreview().image, nullptr);
    SetLook(g);
    g.packageFlag = 1;
    const ObjectPreview preview = g.GetPreview();
    // The preview points into the generator's own texture list and not at a copy, so it is usable
    // just as long as that list is left unchanged.
    EXPECT_EQ(preview.image, &g.textures[0]);
    EXPECT_EQ(preview.frame, 1);
    EXPECT_EQ(g.ImageSetAt(0), nullptr) << "no sets before device resources";
    EXPECT_EQ(g.CurrentFrameTexture(-1), nullptr);
    TestTexGenerator copy(g);
    EXPECT_EQ(copy.MaskKey().guid, g.MaskKey().guid) << "a clone shares its document object's mask";
    EXPECT_NE(TestTexGenerator().MaskKey().guid, g.MaskKey().guid);
}

// [spawning] ----------------------------------------------------------------------

// Emitters from (10, 20) at 4 per second, living 2 s, launched at `degrees`.
TestOriginGenerator Spawner(unsigned int degrees = 0)
{
    TestOriginGenerator g;
    g.originsPerSecond.value = 4;
    // SetValue brings the derived life up to date: 50 x 0.04 s is the 2 s that the spawning tests
    // count on.
    g.originLife.SetValue(50, nullptr);
    g.direction.value = degrees;
    g.position.value = D3DXVECTOR3(10, 20, 0);
    return g;
}

TEST(PlacementGeneratorTest, EmittersSpawnOnePerPeriodAndDrawOneEach)
{
    struct Step {
        float dt;
        size_t origins;
    };
    // Periods of 0.25 s, a spawn only strictly past one; the first emitter's 2 s end
    // in the last step.
    const Step steps[] = {{0.375f, 1}, {0.125f, 1}, {0.0625f, 2}, {1.0f, 6}, {1.0f, 9}};
    TestOriginGenerator g = Spawner();
    for (const Step& s : steps) {
        g.SpawnByRate(s.dt);
        EXPECT_EQ(g.origins.size(), s.origins) << "after a step of " << s.dt;
    }
    EXPECT_EQ(g.origins.front().position, D3DXVECTOR3(10, 20, 0));
    EXPECT_NEAR(g.origins.front().velocity.x, 100.0f, 1e-3f) << "0 degrees: to the right at 100 px/s";
    EXPECT_EQ(g.origins.front().axisA, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(g.origins.front().axisB, D3DXVECTOR3(0, 1, 0));
    // 10 spawned, one draw each.
    SceneRandom::Seed(1);
    SceneRandom::Skip(10);
    // This is the eleventh number after seed 1. Ten spawns must leave the sequence right before
    // it, the emitter that has already ended included.
    const int expectedNext = SceneRandom::Next();
    SceneRandom::Seed(1);
    // The generator is built after the seeding, so a draw in its construction would shift the
    // sequence and fail the test too.
    TestOriginGenerator again = Spawner();
    for (const Step& s : steps) again.SpawnByRate(s.dt);
    EXPECT_EQ(SceneRandom::Next(), expectedNext);

    TestOriginGenerator up = Spawner(90);
    up.SpawnByRate(0.375f);
    ASSERT_EQ(up.origins.size(), 1u);
    // Screen y grows downwards, so a launch upwards has a negative y velocity.
    EXPECT_NEAR(up.origins[0].velocity.y, -100.0f, 1e-3f) << "90 degrees: up the screen";
    EXPECT_NEAR(up.origins[0].velocity.x, 0.0f, 1e-3f);
}

TEST(PlacementGeneratorTest, AnInvisiblePhaseComesOutAsABurstAndHugeBacklogsEndTheLoop)
{
    TestOriginGenerator g = Spawner();
    g.originsPerSecond.value = 0;
    // The backlog keeps growing while the rate is 0, and these ten seconds are what the next spawn
    // releases at once.
    for (int i = 0; i < 10; ++i) g.SpawnByRate(1.0f);
    EXPECT_TRUE(g.origins.empty()) << "no rate: nothing";
    EXPECT_DOUBLE_EQ(g.spawnAccumulator, 10.0);
    // 100000 x 0.04 s is a life of 4000 s, so no emitter ends and the counts below are those of
    // the spawns alone.
    g.originLife.SetValue(100000, nullptr);
    g.originsPerSecond.value = 4;
    g.SpawnByRate(0.0f);
    // Ten seconds hold 40 periods of 0.25 s. After 39 spawns exactly 0.25 is left, which is not
    // past the period, so the fortieth waits.
    EXPECT_EQ(g.origins.size(), 39u) << "10 s at 4 per second, strictly above each period";

    g.origins.clear();
    g.spawnAccumulator = 1.0e6;
    g.SpawnByRate(0.0f);
    EXPECT_EQ(g.origins.size(), kMaxLiveElements) << "the cap ends the loop";
    EXPECT_GT(g.spawnAccumulator, 0.0) << "the rest waits for room";

    g.origins.clear();
    // Neighbouring doubles near 1e20 lie 16384 apart, so taking 0.25 away changes nothing and a
    // loop waiting for the backlog to shrink would not end. The backlog is dropped to 0 instead,
    // without a spawn.
    g.spawnAccumulator = 1.0e20;
    g.SpawnByRate(0.0f);
    EXPECT_TRUE(g.origins.empty()) << "a subtraction that no longer lowers the backlog";
    EXPECT_EQ(g.spawnAccumulator, 0.0);
}

TEST(PlacementGeneratorTest, EmitterCallbacksStepTheirRecords)
{
    struct Case {
        const char* what;
        OriginCallbackList::Callback callback;
        std::function<float(const MovingOrigin&)> read;
        float expected;
    };
    // Each row takes one step of 0.5 s. Kinematics adds v t + a t² / 2, which is -100 + 1.25. Grow
    // gives 100 + 8 x 0.5 = 104. The fades change alpha by 1 x 0.5, and fading in runs past 1
    // without a clamp. The spin turns 90 degrees, which takes axisA from x to y.
    const Case cases[] = {
        {"kinematics", {OriginKinematics, {}}, [](const MovingOrigin& o) { return o.position.y; }, -200 * 0.5f + 10 * 0.125f},
        {"grow", {OriginGrow, {8}}, [](const MovingOrigin& o) { return o.size; }, 104},
        {"fade in while life is above the threshold", {OriginFadeIn, {1, 0.5f}},
         [](const MovingOrigin& o) { return o.alpha; }, 1.5f},
        {"no fade out while life is above the threshold", {OriginFadeOut, {1, 0.5f}},
         [](const MovingOrigin& o) { return o.alpha; }, 1.0f},
        {"fade out below it", {OriginFadeOut, {1, 2}}, [](const MovingOrigin& o) { return o.alpha; }, 0.5f},
        {"spin 180 degrees per second for 0.5 s", {OriginSpin, {180}},
         [](const MovingOrigin& o) { return o.axisA.y; }, 1.0f},
        {"a missing argument reads 0", {OriginGrow, {}}, [](const MovingOrigin& o) { return o.size; }, 100},
    };
    for (const Case& c : cases) {
        MovingOrigin origin;
        // Life runs from 1.5 to 1.0 in the step, so it lies above the threshold 0.5 and below the
        // threshold 2 both before and after it. The fade rows don't depend on whether life drops
        // first.
        origin.life = 1.5f;
        origin.acceleration = D3DXVECTOR3(0, 10, 0);
        origin.callbacks.push_back(c.callback);
        origin.Step(0.5f);
        EXPECT_NEAR(c.read(origin), c.expected, 1e-5f) << c.what;
        // Life falls by the step whichever callback is attached.
        EXPECT_EQ(origin.life, 1.0f) << c.what;
    }
    MovingOrigin spinning;
    spinning.callbacks.push_back({OriginSpin, {7}});
    // At 7 degrees a second this makes about 32 turns in 100000 small rotations. Rounding errors
    // would add up over them and change the axis length unless the step holds it at 1.
    for (int i = 0; i < 100000; ++i) spinning.Step(1.0f / 60.0f);
    EXPECT_NEAR(D3DXVec3Length(&spinning.axisA), 1.0f, 1e-6f) << "a night of turns keeps the axes unit";
}

}  // namespace
