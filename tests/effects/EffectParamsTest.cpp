// The values each effect class hands its effect, read back from the shared effect
// after a frame, and the stored forms the classes read and write.
#include "EffectSceneFixture.h"

#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/FireEffect.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/UnderwaterEffect.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "params/SceneRandom.h"
#include "support/ByteBuilder.h"
#include "support/SpeedClock.h"

#include <d3dx9tex.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using EffectParamsTest = EffectSceneFixture;

// The quad is centred on (128, 128) with sides of 256, so it spans (0, 0) to (256, 256). That is
// the whole picture only in a 256 x 256 slide, the size the clock test plays it in; another size
// needs another quad.
std::unique_ptr<DS_ABObj_Constructor> WholePictureFire()
{
    return MakeEffect<DS_FireFX>([](DS_FireFX& f) { f.quad.SetCentred(D3DXVECTOR3(128, 128, 0), 256, 256); });
}

// An initializer list can only copy its elements, and a unique_ptr cannot be copied, so the list
// is filled by push_back. Ownership passes to the list.
ObjectList One(std::unique_ptr<DS_ABObj_Constructor> object)
{
    ObjectList list;
    list.push_back(std::move(object));
    return list;
}

TEST_F(EffectParamsTest, ScaleFollowsThePictureAspectAndTheScaleSetting)
{
    // The expected pair is the aspect over s and 1 over s, where s is the setting divided by 50.
    // For 1024 x 512 the aspect is 2: a setting of 100 makes s = 2 and gives (1, 0.5), while 50
    // makes s = 1 and gives (2, 1). A setting of 0 would divide by zero, hence its own row.
    const struct {
        unsigned int value;
        std::vector<float> scale;
    } cases[] = {{50, {2.0f, 1.0f}}, {100, {1.0f, 0.5f}}, {0, {2.0f, 1.0f}} /* 0 counts as 1 */};
    // A 2:1 picture: the packed effect's own "Scale" is 4:3, so every row needs the set value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Play({1024, 512}, One(MakeEffect<DS_BackgroundCopy>([&](auto& e) { e.scale.SetValue(c.value, nullptr); })));
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "Scale", 2), c.scale, 1e-5f));
    }
}

TEST_F(EffectParamsTest, CopyOffsetIsTheShiftInPictureFractionsPlusTheFlags)
{
    // Over an 800 x 600 picture a shift of (200, -150) is 200 / 800 = 0.25 and -150 / 600 = -0.25.
    // A flag adds a whole 1 to its own axis: 1.25 for x, or 0.75 for y. Each flag is set alone, so
    // a mix-up of the axes would show.
    const struct {
        int xFlag, yFlag;
        std::vector<float> offset;
    } cases[] = {{0, 0, {0.25f, -0.25f}}, {1, 0, {1.25f, -0.25f}}, {0, 1, {0.25f, 0.75f}}};
    for (const auto& c : cases) {
        Play({800, 600}, One(MakeEffect<DS_BackgroundCopy>([&](auto& e) {
                 e.shift.extra1.value = 200;
                 e.shift.extra2.value = -150;
                 e.xFlag.value = c.xFlag;
                 e.yFlag.value = c.yFlag;
             })));
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "offset", 2), c.offset, 1e-6f));
    }
}

TEST_F(EffectParamsTest, WavesTravelAlongTheAngleWithTheClock)
{
    // At 90 degrees the waves travel along y. With the flag at 0 the second vector stands across
    // the travel, (1, 0); with 1 it equals the direction itself.
    const struct {
        int normalFlag;
        std::vector<float> normal;
    } cases[] = {{0, {1.0f, 0.0f}}, {1, {0.0f, 1.0f}}};
    for (const auto& c : cases) {
        Play({256, 256}, One(MakeEffect<DS_WavesFX>([&](auto& e) {
                 e.angle.value = 90;
                 e.normalFlag.value = c.normalFlag;
                 e.waveLength.SetValue(100, nullptr);  // 0.051, not the packed effect's 0.026
                 e.amplitude.SetValue(80, nullptr);    // 0.02, not its 0.0125
             })),
             2.0);
        ID3DXEffect* effect = EffectOf(0);
        // The object's own direction at 90 degrees is (0, -1), as ReadWavesDeriveTheirDirection
        // checks. The shader receives y with the opposite sign, so a change on one side has to be
        // matched on the other.
        EXPECT_TRUE(AllNear(Floats(effect, "direction", 2), std::vector<float>{0.0f, 1.0f}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "direction_n", 2), c.normal, 1e-6f));
        // Speed 25 over 2 s of frames: clock 50, "time" 50 x 0.08.
        EXPECT_NEAR(Floats(effect, "time", 1)[0], 4.0f, 0.01f);
        // The shader takes the inverse of the wave length: 1 / 0.051 is about 19.6, whereas the
        // packed 0.026 would give about 38.5. A value that was never set therefore cannot pass.
        EXPECT_NEAR(Floats(effect, "frequency", 1)[0], 1.0f / 0.051f, 0.01f);
        EXPECT_NEAR(Floats(effect, "amplitude", 1)[0], 0.02f, 1e-6f);
    }
}

// A week's clock hands the shader what the first minute's does: each class reduces its
// phase or scroll by the period the shader repeats with, in double, before the float
// parameter would have lost the fraction. Clock t and t + k periods (k passing a week)
// give the same values within a float's resolution at t.
TEST_F(EffectParamsTest, AWeekLaterTheClockedParametersRepeatTheFirstMinute)
{
    // Each row names a shader parameter, how many of its floats to read, and the clock period
    // after which they repeat. It holds a function and not an object, because Play takes ownership
    // of what it plays. The waves repeat after about 78.5 clock seconds; the fire's scrolls reach
    // 13, 21 and 23 whole turns after 10.
    const struct {
        const char* what;
        std::function<std::unique_ptr<DS_ABObj_Constructor>()> make;
        const char* name;
        UINT count;
        double period;  // in clock seconds
    } rows[] = {
        {"waves", [] { return std::unique_ptr<DS_ABObj_Constructor>(MakeEffect<DS_WavesFX>()); }, "time", 1,
         kTurnRadians / 0.08},  // a sine of clock x 0.08
        {"fire", WholePictureFire, "c11", 2, 10.0},  // scrolls of 1.3, 2.1 and 2.3 per clock second: whole every 10
        {"fire", WholePictureFire, "c13", 2, 10.0},
    };
    // Lies below both periods, 10 and about 78.5, so the early values are taken within the first
    // period and the late ones have to be reduced to match them.
    constexpr double kEarly = 3.7;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " " + row.name);
        Play({256, 256}, One(row.make()), 1.0);
        // Belongs to the effect in the loaded show. The object made by the row was handed to Play
        // and is out of reach here.
        MediaSpeedParam& speed = Brush(0).Effect().speed;
        const auto values = ValuesAWeekApart(
            speed, 1.0, kEarly, row.period, [&] { Frame(1.0); }, [&] { return Floats(EffectOf(0), row.name, row.count); });
        // Shows that the clock really went a week on and was not itself wrapped; otherwise equal
        // values below would mean little. The tolerance grows with the clock: 1e-9 of some 604800
        // s is about 0.0006 s.
        EXPECT_NEAR(speed.AccumulatedTime(), kEarly + values.periods * row.period, 1e-9 * speed.AccumulatedTime());
        EXPECT_TRUE(AllNear(values.late, values.early, 1e-5f)) << "a week on, " << values.periods << " periods later";
    }
}

// The water's two scrolls have no common period: each is formed from the clock in
// double with its whole part dropped, so a week on it is exact to a float's resolution
// and still moves with every frame.
TEST_F(EffectParamsTest, AWeekLaterTheWaterStillScrollsEveryFrame)
{
    Play({256, 256}, One(MakeEffect<DS_WaterFX>()), 1.0);
    auto& water = dynamic_cast<DS_WaterFX&>(Brush(0).Effect());
    double t = 1.0;
    // Puts the clock a week on, with 0.3 added so that the products below do not start from a
    // whole number of seconds.
    SetSpeedClock(water.speed, t, 7 * 24 * 3600.0 + 0.3);
    std::vector<float> previous;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        Frame(1.0 + frame / 60.0);  // from an earlier time, then a frame step each
        // About 1209600 at this point. A float of that size moves in steps of 0.125, too coarse
        // for a scroll between frames, so the product stays in double until DropWholePart has
        // removed the whole part.
        const double time = 2.0 * water.Clock();
        // The directions are read back from the effect and not written down here. The test thus
        // fixes how a scroll follows from direction and clock, whatever the directions are. Only
        // the first scroll carries the factor 0.0005.
        const std::vector<float> d1 = Floats(EffectOf(0), "Direction1", 2), d2 = Floats(EffectOf(0), "Direction2", 2);
        const std::vector<float> scrolls = {Floats(EffectOf(0), "Scroll1", 2)[0], Floats(EffectOf(0), "Scroll1", 2)[1],
                                            Floats(EffectOf(0), "Scroll2", 2)[0], Floats(EffectOf(0), "Scroll2", 2)[1]};
        EXPECT_TRUE(AllNear(scrolls,
                            {float(DropWholePart(time * d1[0] * 0.0005)), float(DropWholePart(time * d1[1] * 0.0005)),
                             float(DropWholePart(time * d2[0])), float(DropWholePart(time * d2[1]))},
                            1e-6f));
        if (frame > 0) {
            // The formula above would also hold for a clock that stands still, so each frame must
            // differ from the one before. The first frame has nothing to compare with.
            EXPECT_FALSE(AllNear(scrolls, previous, 1e-7f)) << "the water moved";
        }
        previous = scrolls;
    }
}

TEST_F(EffectParamsTest, AnInvisibleWaveHasNoAmplitude)
{
    Play({256, 256}, One(MakeEffect<DS_WavesFX>([](auto& e) { e.TimeLine().mode.value = 2; })));  // no window
    // Makes sure the premise holds: the amplitude of 0 below is to come from the visibility, not
    // from some other setting.
    ASSERT_EQ(Brush(0).Effect().TimeLine().GetVisibility(), 0.0f);
    EXPECT_EQ(Floats(EffectOf(0), "amplitude", 1)[0], 0.0f);
}

TEST_F(EffectParamsTest, LightMultiplierFollowsTheFlickerMode)
{
    // At clock 0 the smooth pulse is half way: 0.4 x 0.5; on/off is then off; noise
    // from 2 on. An invisible light gives nothing.
    const float noise = static_cast<float>((FractalNoise1D(0.0, 75.0, 0.5, 2) + 1.0) * 0.5);
    // Mode -3 gives the same 0.2 as mode 0, so numbers below 0 fall back to the smooth pulse. The
    // last row repeats mode 0 with the light invisible, so its 0 can come only from the
    // visibility.
    const struct {
        int mode;
        bool visible;
        float multiplier;
    } cases[] = {{0, true, 0.2f}, {-3, true, 0.2f}, {1, true, 0.0f}, {2, true, 0.4f * noise}, {0, false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Play({256, 256}, One(MakeEffect<DS_LightFX>([&](auto& e) {
                 e.flickerMode.value = c.mode;
                 e.TimeLine().mode.value = c.visible ? 0 : 2;  // a schedule without windows: invisible
             })));
        EXPECT_NEAR(Floats(EffectOf(0), "multiplier", 1)[0], c.multiplier, 1e-6f);
    }
}

TEST_F(EffectParamsTest, ColouredLightSetsItsColourAndStrength)
{
    // At clock 0: steady (0, 7) full light; the pulse (1) half; on/off (2) off; noise (3).
    const float noise = static_cast<float>((FractalNoise1D(0.0, 75.0, 0.5, 2) + 1.0) * 0.5);
    // The numbers are shifted against DS_LightFX: here the pulse is 1, on/off 2 and noise 3, while
    // 0 means steady light. The unknown 7 also ends up steady and not as noise.
    const struct {
        int flicker;
        float light;
    } cases[] = {{0, 1.0f}, {7, 1.0f}, {1, 0.5f}, {2, 0.0f}, {3, noise}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flicker);
        Play({256, 256}, One(MakeEffect<DS_LightFX_II>([&](auto& e) {
                 e.flickerMode.value = c.flicker;
                 e.blendMode.value = 1;
                 e.strength.SetValue(50, nullptr);
                 // Red sits in the lowest byte, so 0x00336699 becomes (0x99, 0x66, 0x33) / 255 =
                 // (0.6, 0.4, 0.2). The fourth float is the strength of 50 as 0.5 times the
                 // flicker's light: 0.25 for the pulse.
                 e.colour.value = 0x00336699;
             })));
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "BlendColor", 4), std::vector<float>{0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 0.5f * c.light}, 1e-6f));
        // Without a mask: the screen blend's unmasked twin.
        EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Blend_Screen_Unmasked"));
        // Only the blend inputs are set: "Scale" keeps the compiled default.
        EXPECT_TRUE(AllNear(Floats(effect, "Scale", 4), std::vector<float>{1.3333334f, 1.0f, 0.75f, 1.0f}, 1e-6f));
    }
}

// [stored forms] ---------------------------------------------------------------------
template <class T>
std::vector<uint8_t> Written(const T& object)
{
    return WrittenBytes([&](DS_IOF_Virtual& archive) { object.Write(archive); });
}

// Takes the whole stored form, class name first: ReadByName uses the name to pick the reader from
// the registered ones. The callers check for null or use the result at once.
std::unique_ptr<DS_ABObj_Constructor> ReadObject(std::vector<uint8_t> bytes)
{
    StoredReader reader(std::move(bytes));
    return ReadByName(GetObjectReaders(), reader.archive);
}

// Writes an object, reads it and writes it again, then compares bytes, so a field that is skipped,
// misplaced or cut short on reading changes the second result. Give a new field a value other than
// its default here, since a default would survive being skipped.
TEST_F(EffectParamsTest, EveryClassReadsBackWhatItWrote)
{
    std::vector<std::unique_ptr<DS_FX_Constructor>> objects;
    objects.push_back(MakeEffect<DS_BackgroundCopy>([](auto& e) {
        e.shift.extra1.value = -7;
        e.shift.left.value = 3;
        e.xFlag.value = 1;
    }));
    objects.push_back(MakeEffect<DS_WavesFX>([](auto& e) {
        e.amplitude.SetValue(80, nullptr);
        e.angle.value = 30;
        e.normalFlag.value = 1;
    }));
    objects.push_back(MakeEffect<DS_LightFX>([](auto& e) { e.flickerMode.value = 2; }));
    objects.push_back(MakeEffect<DS_LightFX_II>([](auto& e) {
        e.blendMode.value = 3;
        e.colour.value = 0x123456;
    }));
    // Takes the base class by reference, so one lambda fills both brushes; DS_PatternBrushC is a
    // DS_PatternBrush.
    const auto setBrush = [](DS_PatternBrush& brush) {
        brush.pattern = ImageLink(FileLinkKey{L"C:\\patterns\\tile.png", 12345});
        brush.yMirror.value = 1;
        // The field is unsigned, so -30 is held as 4294967266. The value has to come back bit for
        // bit, without being clamped or turned into a positive angle.
        brush.angle.value = static_cast<unsigned int>(-30);
        brush.patternScale.SetValue(150, nullptr);
        brush.xOffset.SetValue(7, nullptr);
        brush.yOffset.SetValue(8, nullptr);
    };
    objects.push_back(MakeEffect<DS_PatternBrush>(setBrush));
    objects.push_back(MakeEffect<DS_PatternBrushC>(setBrush));
    objects.push_back(MakeEffect<DS_WaterFX>([](auto& e) {
        // The numbers all differ, so two fields read in swapped order would come out swapped in
        // the second writing.
        e.surfaceShape.SetValue(15000, nullptr);
        e.turnRadius.SetValue(1, nullptr);
        e.secondStep.SetValue(2, nullptr);
        e.firstPeriod.SetValue(3, nullptr);
        e.angle.SetValue(4, nullptr);
        e.shadows.SetValue(5, nullptr);
        e.lightHeight.SetValue(6, nullptr);
        e.colour.value = 0x00102030;
        e.bumpImage = ImageLink(FileLinkKey{L"C:\\bumps\\b.png", 9});
    }));
    objects.push_back(MakeEffect<DS_MoveFX>([](auto& e) {
        e.motionMode.value = 1;
        e.backward.SetValue(33, nullptr);
        e.amount.SetValue(70, nullptr);
        e.angle.SetValue(120, nullptr);
    }));
    objects.push_back(MakeEffect<DS_ExpandFX>([](auto& e) {
        e.contraction.SetValue(12, nullptr);
        e.waveform.value = 1;
        e.centre.value = D3DXVECTOR3(11, 22, 33);
    }));
    objects.push_back(MakeEffect<DS_RadialWaveFX>([](auto& e) {
        e.amplitude.SetValue(5, nullptr);
        e.waveLength.SetValue(6, nullptr);
        e.backgroundScale.SetValue(7, nullptr);
        e.timeDirection.value = 1;
        e.centre.value = D3DXVECTOR3(-4, 5, 0);
    }));
    objects.push_back(MakeEffect<DS_RotationFX>([](auto& e) {
        e.ellipseRatio.SetValue(1500, nullptr);
        e.ellipseAngle.value = 400;
        e.reverse.value = 1;
        e.centre.value = D3DXVECTOR3(1, 2, 3);
    }));
    objects.push_back(MakeEffect<DS_BendFX>([](auto& e) {
        e.swing1.SetValue(1, nullptr);
        e.swing2.SetValue(2, nullptr);
        e.bend.SetValue(3, nullptr);
        e.noiseMode.value = 1;
    }));
    objects.push_back(MakeEffect<DS_PerspectiveFX>([](auto& e) {
        e.depth.SetValue(4, nullptr);
        e.squeeze.SetValue(5, nullptr);
        e.squeezeMode.value = 2;
        e.line.SetValue(77, nullptr);
        e.centre.value = D3DXVECTOR3(6, 7, 8);
    }));
    for (auto& object : objects) {
        // From here on the fields common to these effects are set, after each class has set its
        // own, so the shared part is tested with every class.
        object->mode.value = 1;
        object->scale.SetValue(75, nullptr);
        object->quad.SetCentred(D3DXVECTOR3(100, 80, 0), 40, 20);
        object->spareValue.value = 9;
        object->name = L"effect";
        const std::vector<uint8_t> bytes = Written(*object);
        const auto read = ReadObject(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Written(dynamic_cast<DS_FX_Constructor&>(*read)), bytes);
        // 75 / 50 = 1.5. Equal bytes only show that the number 75 came back; this shows that
        // reading also recomputed the result derived from it.
        EXPECT_EQ(dynamic_cast<DS_FX_Constructor&>(*read).scale.Result(), 1.5f) << "read through its setter";
    }
    // The underwater effect is read by its light, with its own header.
    DS_UnderwaterFX underwater;
    underwater.waveLength.SetValue(10, nullptr);
    StoredReader reader(Written(underwater));
    DS_UnderwaterFX read;
    // ReadClassHeader has to consume the header before ReadFields starts on the fields. As an
    // argument it is evaluated before the call, so the order holds.
    read.ReadFields(reader.archive, ReadClassHeader(reader.archive));
    EXPECT_EQ(read.waveLength.Result(), underwater.waveLength.Result());
    EXPECT_EQ(Written(read), Written(underwater));
    // The embedding light copies it onto its member.
    DS_UnderwaterFX member;
    member = read;
    EXPECT_EQ(Written(member), Written(underwater));
}

TEST_F(EffectParamsTest, TheEffectsAreaAndMaskKey)
{
    DS_BackgroundCopy copy;
    copy.quad.SetCentred(D3DXVECTOR3(200, 150, 0), 200, 200);  // (100, 50) to (300, 250)
    std::vector<ScreenRegion> regions;
    // The return value is false although a region is added, so false must not be taken to mean
    // that the list is unchanged.
    EXPECT_FALSE(copy.AddScreenRegions(regions, nullptr));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_TRUE(AllNear({regions[0].x, regions[0].y, regions[0].width, regions[0].height}, {100, 50, 200, 200}, 0));

    // The name and the flag are first moved away from what a reset leaves behind, an empty name
    // and true, so the checks below see a real change. The GUID is copied beforehand, because the
    // reset replaces it.
    copy.maskKey.name = L"mask";
    copy.maskKey.flag = false;
    ComHolder<IDirect3DTexture9> mask = SolidTexture(0xFFFFFFFF);
    copy.SetMaskTexture(mask.Get());
    const GUID before = copy.maskKey.guid;
    copy.ResetMaskKey();
    EXPECT_EQ(copy.MaskTexture(), nullptr);
    EXPECT_NE(copy.maskKey.guid, before);
    EXPECT_TRUE(copy.maskKey.name.empty());
    EXPECT_TRUE(copy.maskKey.flag);
}

TEST_F(EffectParamsTest, ReadWavesDeriveTheirDirection)
{
    // Assigns the angle's value directly and goes through the stored form, so the direction found
    // below must have been derived while reading.
    const auto read = ReadObject(Written(*MakeEffect<DS_WavesFX>([](auto& e) { e.angle.value = 90; })));
    const auto& waves = dynamic_cast<DS_WavesFX&>(*read);
    EXPECT_NEAR(waves.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(waves.direction.y, -1.0f, 1e-6f);
    // A copy binds its own listeners: changing the copy's angle turns the copy only.
    const auto copy = waves.Clone();
    auto& turned = dynamic_cast<DS_WavesFX&>(*copy);
    // Uses SetValue because the direction follows from the listeners it calls. At 0 degrees the
    // copy points to (1, 0), while the original has to keep (0, -1).
    turned.angle.SetValue(0, nullptr);
    EXPECT_NEAR(turned.direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(waves.direction.y, -1.0f, 1e-6f);
}

// Older base parts: version 1 stops after the link, version 2 adds the scale only;
// a stored -1 is the newest.
TEST_F(EffectParamsTest, OldBasePartsKeepTheDefaultsTheyLack)
{
    DS_BackgroundCopy named;
    named.name = L"old";
    // The qualified call writes only the innermost base part, without what the derived classes
    // add. The loop puts the same bytes at the end of each hand-built version.
    const std::vector<uint8_t> basePart =
        WrittenBytes([&](DS_IOF_Virtual& archive) { named.DS_ABObj_Constructor::WriteFields(archive); });
    for (int version : {1, 2, -1}) {  // -1 compares as the newest
        ByteBuilder b;
        b.Str(L"DS_BackgroundCopy").I32(1);
        // Six integers of the shift, of which the one at index 4 lands in extra1 and is expected
        // back as 64.
        for (int i = 0; i < 6; ++i) b.I32(i == 4 ? 64 : 0);
        b.I32(0).I32(0);
        // The middle class part: its name and version, then speed 10 and mode 1. The mask key's
        // GUID, name and flag follow, and after them the link to the compiled effect.
        b.Str(L"DS_FX_Constructor").I32(version).U32(10).I32(1);
        b.Str(L"{8E3D4C2A-1B7F-4A61-9C0D-2E5F6A7B8C9D}").Str(L"mask").Bool(true);
        b.Str(L"common_res.dll").I64(75);
        if (version != 1) b.U32(100);
        if (version == -1) {
            // Twelve floats are four corners of three coordinates each, so the last corner
            // receives 9, 10 and 11. The spare value comes after them.
            for (int i = 0; i < 12; ++i) b.F32(float(i));
            b.I32(9);
        }
        // Must follow directly after the last field its version has. A reader that takes one field
        // too many or too few starts this part at the wrong byte and does not find the name "old".
        b.Bytes(basePart);
        const auto read = ReadObject(b.bytes);
        ASSERT_NE(read, nullptr) << version;
        const auto& copy = dynamic_cast<DS_BackgroundCopy&>(*read);
        EXPECT_EQ(copy.shift.extra1.value, 64);
        EXPECT_EQ(copy.speed.value, 10u);
        EXPECT_EQ(copy.mode.value, 1);
        // Version 1 stores no scale, so the constructor's 50 has to remain; the other two carry
        // 100. The corners and the spare value likewise stay at zero unless the version is -1.
        EXPECT_EQ(copy.scale.value, version != 1 ? 100u : 50u);
        EXPECT_EQ(copy.quad.corners[3].value, version == -1 ? D3DXVECTOR3(9, 10, 11) : D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(copy.spareValue.value, version == -1 ? 9 : 0);
        EXPECT_EQ(copy.maskKey.name, L"mask");
        EXPECT_EQ(copy.name, L"old") << "the base part follows at once";
    }
}

}  // namespace
