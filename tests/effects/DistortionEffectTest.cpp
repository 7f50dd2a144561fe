// The picture distortions on a real device: the values each hands its effect after a
// frame, their older stored forms, and the picture they make of four colour bands
// (red, green, blue, white, 64 pixels each, drawn texel for texel).
#include "EffectSceneFixture.h"

#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/WaterEffect.h"
#include "support/ByteBuilder.h"

#include <cmath>
#include <typeinfo>

namespace {

using DistortionEffectTest = EffectSceneFixture;

const Rgba kWhite{255, 255, 255};

std::unique_ptr<DS_ABObj_Constructor> ReadObject(std::vector<uint8_t> bytes)
{
    StoredReader reader(std::move(bytes));
    return ReadByName(GetObjectReaders(), reader.archive);
}

template <class Part>
std::vector<uint8_t> Written(Part part)
{
    return WrittenBytes([&](DS_IOF_Virtual& archive) { part(archive); });
}

// A picture of the given size whose light names no picture: both sides read as 0.
EffectSlideRecipe MissingPicture()
{
    EffectSlideRecipe recipe;
    recipe.makeLight = [](const DS_ImageFileLink&) { return std::make_unique<DS_2D_Light>(); };
    return recipe;
}

bool AllFinite(const std::vector<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// [stored forms] ---------------------------------------------------------------------
TEST_F(DistortionEffectTest, OlderMoveAndRadialWaveFormsKeepWhatTheyLack)
{
    // Version 1 of the move has no backward amplitude: it swings as far back as forward.
    DS_MoveFX forward;
    forward.amount.SetValue(70, nullptr);
    forward.name = L"old move";
    for (int32_t version : {1, 2}) {
        ByteBuilder b;
        b.Str(L"DS_MoveFX").I32(version).I32(1);
        if (version == 2) b.U32(30);
        b.Bytes(Written([&](DS_IOF_Virtual& a) { forward.WriteDirectionPart(a); }));
        const auto read = ReadObject(b.bytes);
        ASSERT_NE(read, nullptr) << version;
        const auto& move = dynamic_cast<DS_MoveFX&>(*read);
        EXPECT_EQ(move.motionMode.value, 1);
        EXPECT_EQ(move.backward.value, version == 1 ? 70u : 30u);
        EXPECT_FLOAT_EQ(move.backward.Result(), version == 1 ? 0.014f : 0.006f);
        EXPECT_EQ(move.name, L"old move");
    }

    // Version 1 of the radial wave has no own fields: the defaults, then its centre.
    DS_RadialWaveFX centred;
    centred.centre.value = D3DXVECTOR3(10, 20, 3);
    ByteBuilder b;
    b.Str(L"DS_RadialWaveFX").I32(1).Bytes(Written([&](DS_IOF_Virtual& a) { centred.WriteCentralPart(a); }));
    const auto read = ReadObject(b.bytes);
    ASSERT_NE(read, nullptr);
    const auto& wave = dynamic_cast<DS_RadialWaveFX&>(*read);
    EXPECT_EQ(wave.centre.value, D3DXVECTOR3(10, 20, 3));
    EXPECT_FLOAT_EQ(wave.amplitude.Result(), 0.0125f);
    EXPECT_FLOAT_EQ(wave.waveLength.Result(), 0.006f);
    EXPECT_FLOAT_EQ(wave.backgroundScale.Result(), 75.0f);
}

// An angle read from a document is stored directly: the document object keeps its
// direction, and the copy made for playback turns to it.
TEST_F(DistortionEffectTest, AStoredAngleReachesTheDirectionOnlyInCopies)
{
    DS_MoveFX written;
    written.angle.SetValue(90, nullptr);
    EXPECT_TRUE(AllNear({written.direction.x, written.direction.y}, {0, -1}, 1e-6f)) << "its setter turns it";
    const auto read = ReadObject(Written([&](DS_IOF_Virtual& a) { written.Write(a); }));
    ASSERT_NE(read, nullptr);
    const auto& move = dynamic_cast<DS_MoveFX&>(*read);
    EXPECT_TRUE(AllNear({move.direction.x, move.direction.y}, {1, 0}, 0));
    const auto copy = move.Clone();
    auto& copied = dynamic_cast<DS_MoveFX&>(*copy);
    EXPECT_TRUE(AllNear({copied.direction.x, copied.direction.y}, {0, -1}, 1e-6f));
    copied.angle.SetValue(180, nullptr);
    EXPECT_TRUE(AllNear({copied.direction.x, copied.direction.y}, {-1, 0}, 1e-6f)) << "the copy's own listener";
}

// Each class's own part, then its base's header and fields, then the effect base's
// header: the line base carries its centre itself, with no "DS_CentralBased" header.
TEST_F(DistortionEffectTest, BasePartsFollowInTheirOrder)
{
    DS_MoveFX move;
    move.backward.SetValue(3, nullptr);
    move.amount.SetValue(4, nullptr);
    move.angle.SetValue(5, nullptr);
    DS_ExpandFX expand;
    expand.centre.value = D3DXVECTOR3(6, 7, 8);
    DS_PerspectiveFX perspective;
    perspective.squeezeMode.value = 2;
    perspective.line.SetValue(90, nullptr);
    perspective.centre.value = D3DXVECTOR3(9, 10, 11);
    const struct {
        const DS_FX_Constructor& object;
        ByteBuilder prefix;
    } cases[] = {
        {move, ByteBuilder().Str(L"DS_MoveFX").I32(2).I32(0).U32(3).Str(L"DS_DirectionBased").I32(1).U32(4).U32(5)},
        {expand,
         ByteBuilder().Str(L"DS_ExpandFX").I32(1).U32(50).U32(0).I32(0).Str(L"DS_CentralBased").I32(1).F32(6).F32(7).F32(8)},
        {perspective, ByteBuilder()
                          .Str(L"DS_PerspectiveFX").I32(1).U32(0).U32(0).I32(2)
                          .Str(L"DS_LineBased").I32(1).U32(90).F32(9).F32(10).F32(11)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> expected = c.prefix.bytes;
        const std::vector<uint8_t> base = ByteBuilder().Str(L"DS_FX_Constructor").I32(3).bytes;
        expected.insert(expected.end(), base.begin(), base.end());
        const std::vector<uint8_t> written = Written([&](DS_IOF_Virtual& a) { c.object.Write(a); });
        ASSERT_GE(written.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin())) << typeid(c.object).name();
    }

    // The line's angle is stored directly: the document object keeps its axes, the copy
    // turns them.
    const auto read = ReadObject(Written([&](DS_IOF_Virtual& a) { perspective.Write(a); }));
    ASSERT_NE(read, nullptr);
    const auto& document = dynamic_cast<DS_PerspectiveFX&>(*read);
    EXPECT_EQ(document.line.value, 90u);
    EXPECT_TRUE(AllNear({document.line.XAxis().x, document.line.XAxis().y}, {1, 0}, 0));
    const auto copy = document.Clone();
    const D3DXVECTOR4 turned = static_cast<DS_PerspectiveFX&>(*copy).line.XAxis();
    EXPECT_TRUE(AllNear({turned.x, turned.y}, {0, 1}, 1e-6f));
}

// [parameters] -----------------------------------------------------------------------
TEST_F(DistortionEffectTest, MoveSwingsBetweenItsAmplitudesAlongTheDirection)
{
    // Angle 90 points up the screen: (0, -1). At clock 3 (speed 1 for 3 s) the sine is
    // 0.1411; F = 0.01 and Bk = 0.004 (value 20) give s = -(0.1411 x 0.007 + 0.003).
    Play({256, 256}, List(MakeEffect<DS_MoveFX>([](auto& e) {
             e.angle.SetValue(90, nullptr);
             e.backward.SetValue(20, nullptr);
         })),
         3.0);
    const double s = -(std::sin(Brush(0).Effect().Clock()) * 0.007 + 0.003);
    EXPECT_NEAR(Brush(0).Effect().Clock(), 3.0, 1e-4);
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "Direction", 2), {0.0f, float(-s)}, 1e-6f));
}

TEST_F(DistortionEffectTest, ExpandPassesItsAmountAsExpansionOrContraction)
{
    // Triangle wave at clock 3: d = (3 / 2 pi - 0.25) x 4 = 0.90986.
    const struct {
        unsigned int contraction;
        int waveform;
        double seconds;
        std::vector<float> amplitude;
    } cases[] = {
        {0, 0, 3.0, {0.125f * 1.90986f, 0}},
        {0, 0, 0.0, {0, 0}},
        {50, 0, 0.0, {0, 0.25f}},  // contraction as much as expansion: -0.25 at clock 0
        {50, 1, 3.0, {0.25f * std::sin(3.0f), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contraction << " " << c.waveform << " " << c.seconds);
        Play({1024, 768}, List(MakeEffect<DS_ExpandFX>([&](auto& e) {
                 e.contraction.SetValue(c.contraction, nullptr);
                 e.waveform.value = c.waveform;
                 e.centre.value = D3DXVECTOR3(256, 576, 0);
             })),
             c.seconds);
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "amplitude", 2), c.amplitude, 1e-4f));
        EXPECT_TRUE(AllNear(Floats(EffectOf(0), "center", 2), {0.25f, 0.75f}, 1e-6f));
    }
}

TEST_F(DistortionEffectTest, RadialWaveScalesToThePictureAndRunsItsTime)
{
    // Wave length value 90 is 0.01 (frequency 100), amplitude value 100 is 0.025.
    const struct {
        unsigned int backgroundScale;
        int timeDirection;
        float heightFactor, timeSign;
        unsigned int amplitudeValue, waveLengthValue;
        float amplitude, frequency;
    } cases[] = {{50, 0, 0.75f, -1.0f, 50, 50, 0.0125f, 166.667f}, {0, 1, 2.25f, 1.0f, 100, 90, 0.025f, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backgroundScale);
        Play({1024, 768}, List(MakeEffect<DS_RadialWaveFX>([&](auto& e) {
                 e.backgroundScale.SetValue(c.backgroundScale, nullptr);
                 e.timeDirection.value = c.timeDirection;
                 e.amplitude.SetValue(c.amplitudeValue, nullptr);
                 e.waveLength.SetValue(c.waveLengthValue, nullptr);
                 e.centre.value = D3DXVECTOR3(512, 192, 0);
             })),
             0.5);
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "bg_scale_factor", 2), {1.0f, c.heightFactor}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "center", 2), {0.5f, 0.25f}, 1e-6f));
        EXPECT_NEAR(Floats(effect, "frequency", 1)[0], c.frequency, 0.01f);
        EXPECT_FLOAT_EQ(Floats(effect, "amplitude", 1)[0], c.amplitude);
        // Speed 50 for half a second: clock 25, "time" 2.0.
        EXPECT_NEAR(Floats(effect, "time", 1)[0], c.timeSign * 2.0f, 1e-3f);
    }
}

// A night's clock (reached here by a fast speed) only turns the phase: "time" stays
// within one turn and follows the exact clock.
TEST_F(DistortionEffectTest, RadialWaveTimeStaysWithinOneTurnThroughTheNight)
{
    Play({}, List(MakeEffect<DS_RadialWaveFX>([](auto& e) { e.speed.SetValue(200000, nullptr); })), 0.5);
    const double clock = Brush(0).Effect().Clock();
    EXPECT_GT(clock, 50000.0);
    const float time = Floats(EffectOf(0), "time", 1)[0];
    EXPECT_LE(std::fabs(time), 6.2832f);
    EXPECT_NEAR(std::sin(time), std::sin(-0.08 * clock), 1e-4);
}

// A night's turn (reached here by a fast speed) is reduced in double before it becomes
// a float: the transform still follows the exact clock.
TEST_F(DistortionEffectTest, TheRotationKeepsItsTurnThroughTheNight)
{
    Play({}, List(Linked<DS_RotationFX>(kRotationLink, [](auto& e) {
             e.speed.SetValue(40000000, nullptr);  // 200,000 radians a second
             e.ellipseRatio.SetValue(1000, nullptr);
         })),
         0.5);
    const double clock = Brush(0).Effect().Clock();
    EXPECT_GT(clock, 50000.0);
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "coord_transf", 4),
                        {float(std::cos(clock)), float(std::sin(clock)), float(-std::sin(clock)), float(std::cos(clock))},
                        1e-5f));
}

// Without a picture both picture sides are 0: every value the distortions (and the
// water) pass stays finite.
TEST_F(DistortionEffectTest, AMissingPictureGivesFiniteValues)
{
    const struct {
        std::function<std::unique_ptr<DS_ABObj_Constructor>()> make;
        std::vector<std::pair<const char*, UINT>> parameters;
    } cases[] = {
        {[] { return MakeEffect<DS_MoveFX>(); }, {{"Direction", 2}, {"Scale", 2}}},
        {[] { return MakeEffect<DS_ExpandFX>(); }, {{"amplitude", 2}, {"center", 2}, {"Scale", 2}}},
        {[] { return MakeEffect<DS_RadialWaveFX>(); }, {{"bg_scale_factor", 2}, {"center", 2}, {"time", 1}}},
        {[] { return Linked<DS_RotationFX>(kRotationLink); }, {{"coord_transf", 4}, {"offset", 2}}},
        {[] { return MakeEffect<DS_WaterFX>(); }, {{"BampTrans", 4}, {"P2", 3}, {"Direction1", 2}, {"Scale", 2}}},
        {[] { return Linked<DS_BendFX>(kBendLink); }, {{"Center", 2}, {"Scale", 4}, {"Angle", 1}}},
        {[] { return Linked<DS_PerspectiveFX>(kPerspectiveLink); },
         {{"Center", 2}, {"Ln", 3}, {"Lt", 3}, {"t", 2}, {"n", 2}, {"amplitude", 1}, {"p_amplitude", 1}}},
    };
    for (const auto& c : cases) {
        Play(MissingPicture(), List(c.make()), 0.5);
        ASSERT_NE(EffectOf(0), nullptr);
        for (const auto& [name, count] : c.parameters) EXPECT_TRUE(AllFinite(Floats(EffectOf(0), name, count))) << name;
    }
}

// [pixels] ---------------------------------------------------------------------------
// Forward amplitude 0.5 at clock 0 (sine 0): s = -0.25, a quarter of the picture.
std::unique_ptr<DS_MoveFX> QuarterMove(unsigned int angle, int mode = 0)
{
    return MakeEffect<DS_MoveFX>([&](auto& e) {
        e.amount.SetValue(2500, nullptr);
        e.angle.SetValue(angle, nullptr);
        e.mode.value = mode;
    });
}

TEST_F(DistortionEffectTest, MoveShiftsThePictureByItsDisplacement)
{
    const struct {
        unsigned int angle;
        int x;
        Rgba expected;
    } cases[] = {
        {0, 96, kRed},     // displacement (-0.25, 0): each pixel shows the one 64 to its left
        {0, 224, kBlue},
        {0, 32, kRed},     // reads beyond the left edge repeat it
        {180, 96, kBlue},  // (0.25, 0): the one 64 to its right
        {180, 224, kWhite},
    };
    for (const auto& c : cases) {
        Play({}, List(QuarterMove(c.angle)));
        EXPECT_TRUE(ProbeBackBuffer().Near(c.x, 128, c.expected)) << c.angle << " at " << c.x;
    }
}

// Through a half-transparent mask both techniques show half the moved picture.
TEST_F(DistortionEffectTest, MoveIsWeightedByTheMaskInBothModes)
{
    ComHolder<IDirect3DTexture9> mask = SolidTexture(0x80FFFFFF);
    for (int mode : {0, 1}) {
        auto move = QuarterMove(0, mode);
        move->SetMaskTexture(mask.Get());
        Play({}, List(std::move(move)));
        EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, Rgba{128, 127, 0}, 3)) << "mode " << mode;  // red over green
    }
}

// Expansion 0.25 about the middle: each pixel shows the one 1 / 1.25 as far out.
TEST_F(DistortionEffectTest, ExpandMagnifiesAboutTheCentre)
{
    Play({}, List(MakeEffect<DS_ExpandFX>([](auto& e) {
             e.waveform.value = 1;  // sine: the full amount at clock pi / 2
             e.centre.value = D3DXVECTOR3(128, 128, 0);
         })),
         1.5708);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(20, 128, kRed));
    EXPECT_TRUE(probe.Near(60, 128, kGreen)) << "reads x = 74";
    EXPECT_TRUE(probe.Near(140, 128, kBlue)) << "near the centre little moves: reads x = 138";
    EXPECT_TRUE(probe.Near(200, 128, kBlue)) << "reads x = 186";
    EXPECT_TRUE(probe.Near(250, 128, kWhite));
}

// Rings about the middle of a white picture with a red quarter: the pixel on the centre
// reads itself (a guarded normalisation, no NaN), pixels round it move.
TEST_F(DistortionEffectTest, RadialWaveLeavesItsCentreAndMovesTheRings)
{
    const EffectSlideRecipe quarter{256, 256, [](UINT x, UINT y) { return x < 128 && y < 128 ? 0xFFFF0000 : 0xFFFFFFFF; }};
    Play(quarter, {});
    const PixelProbe plain = ProbeBackBuffer();
    Play(quarter, List(MakeEffect<DS_RadialWaveFX>([](auto& e) {
             e.centre.value = D3DXVECTOR3(128.5f, 128.5f, 0);
             e.amplitude.SetValue(400, nullptr);  // 0.1 of the picture
             e.waveLength.SetValue(200, nullptr); // 0.021: rings about 5 pixels apart
         })),
         0.25);
    const PixelProbe rippled = ProbeBackBuffer();
    EXPECT_TRUE(rippled.Near(128, 128, kWhite)) << ToString(rippled.At(128, 128));
    int moved = 0;
    for (int y = 0; y < 256; y += 4)
        for (int x = 0; x < 256; x += 4) moved += !rippled.Near(x, y, plain.At(x, y), 8);
    EXPECT_GT(moved, 0);
}

// Without a link the rotation, bend and perspective draw nothing and ask for no
// composition; their clocks run.
TEST_F(DistortionEffectTest, AClassWithoutALinkDrawsNothingAndItsClockRuns)
{
    Play({}, {});
    const PixelProbe plain = ProbeBackBuffer();
    const std::function<std::unique_ptr<DS_FX_Constructor>()> makers[] = {
        [] { return MakeEffect<DS_RotationFX>(); }, [] { return MakeEffect<DS_BendFX>(); },
        [] { return MakeEffect<DS_PerspectiveFX>(); }};
    for (const auto& make : makers) {
        auto effect = make();
        effect->mode.value = 1;
        effect->speed.SetValue(50, nullptr);
        const std::string name = typeid(*effect).name();
        Play({}, List(std::move(effect)), 1.0);
        EXPECT_EQ(EffectOf(0), nullptr) << name;
        EXPECT_FALSE(Brush(0).NeedsBackground()) << name;
        EXPECT_GT(Brush(0).Effect().Clock(), 0.0) << name;
        EXPECT_TRUE(ProbeBackBuffer().Near(96, 128, plain.At(96, 128), 0)) << name;
    }
}

TEST_F(DistortionEffectTest, RotationTurnsAlongItsEllipse)
{
    // Speed value 200: one radian a second. k = 0 turns as k = 1 (a capped ratio).
    const struct {
        unsigned int ratio, ellipseAngle;
        int reverse;
        float k, sign;
    } cases[] = {{1000, 0, 0, 1, 1}, {2000, 0, 0, 2, 1}, {0, 0, 0, 1, 1}, {1000, 0, 1, 1, -1}, {1000, 90, 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.ellipseAngle << " " << c.reverse);
        Play({1024, 768}, List(Linked<DS_RotationFX>(kRotationLink, [&](auto& e) {
                 e.speed.SetValue(200, nullptr);
                 e.ellipseRatio.SetValue(c.ratio, nullptr);
                 e.ellipseAngle.value = c.ellipseAngle;
                 e.reverse.value = c.reverse;
                 e.centre.value = D3DXVECTOR3(256, 384, 0);
             })),
             1.0);
        const float a = float(Brush(0).Effect().Clock()) * c.sign;
        EXPECT_NEAR(Brush(0).Effect().Clock(), 1.0, 1e-3);
        ID3DXEffect* effect = EffectOf(0);
        EXPECT_TRUE(AllNear(Floats(effect, "coord_transf", 4),
                            {std::cos(a), std::sin(a) * c.k, -std::sin(a) / c.k, std::cos(a)}, 1e-5f));
        EXPECT_TRUE(AllNear(Floats(effect, "offset", 2), {-0.25f, -0.5f}, 1e-6f));
        EXPECT_TRUE(AllNear(Floats(effect, "mix_color", 4), {1, 1, 1, 1}, 0)) << "coupling 2: the clock slows instead";
    }
}

TEST_F(DistortionEffectTest, BendAndPerspectiveSetTheirCentreAndLines)
{
    // Bend: S1 = 0.2, S2 = 0 at clock 0: angle 0.1; scale value 100 is 2.
    Play({1024, 768}, List(Linked<DS_BendFX>(kBendLink, [](auto& e) {
             e.scale.SetValue(100, nullptr);
             e.swing1.SetValue(100, nullptr);
             e.bend.SetValue(50, nullptr);
             e.centre.value = D3DXVECTOR3(256, 192, 0);
         })));
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "Scale", 4), {2.0f / 3, 0.5f, 1.5f, 2}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(EffectOf(0), "Center", 2), {0.25f, 0.25f}, 1e-6f));
    EXPECT_NEAR(Floats(EffectOf(0), "Angle", 1)[0], 0.1f, 1e-6f);
    EXPECT_NEAR(Floats(EffectOf(0), "Bend", 1)[0], 1.0f, 1e-6f);

    // Perspective on 800 x 600, centre (400, 300), line angle 0. Depth 2 (value 500) at
    // e = sin(clock) near 1 gives amplitude e^2 (1/2 - 1); squeeze 10 in mode 2: 10 e.
    Play({800, 600}, List(Linked<DS_PerspectiveFX>(kPerspectiveLink, [](auto& e) {
             e.speed.SetValue(50, nullptr);
             e.depth.SetValue(500, nullptr);
             e.squeeze.SetValue(1, nullptr);
             e.squeezeMode.value = 2;
             e.centre.value = D3DXVECTOR3(400, 300, 0);
         })),
         1.5);
    ID3DXEffect* effect = EffectOf(0);
    const double e = std::sin(Brush(0).Effect().Clock());
    EXPECT_TRUE(AllNear(Floats(effect, "Ln", 3), {0, 1, -0.5f}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "Lt", 3), {1 / 600.0f, 0, -1 / 1200.0f}, 1e-7f)) << "not unit length";
    EXPECT_TRUE(AllNear(Floats(effect, "t", 2), {0, -1}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "n", 2), {1, 0}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "Center", 2), {0.5f, 0.5f}, 1e-6f));
    EXPECT_NEAR(Floats(effect, "amplitude", 1)[0], -0.5 * e * e, 1e-5);
    EXPECT_NEAR(Floats(effect, "p_amplitude", 1)[0], 10 * e, 1e-4);

    // A line at 90 degrees through (200, 150): the line runs down the picture's x = 0.25.
    Play({800, 600}, List(Linked<DS_PerspectiveFX>(kPerspectiveLink, [](auto& e) {
             e.line.SetValue(90, nullptr);
             e.centre.value = D3DXVECTOR3(200, 150, 0);
         })));
    effect = EffectOf(0);
    EXPECT_TRUE(AllNear(Floats(effect, "Ln", 3), {1, 0, -0.25f}, 1e-4f));
    EXPECT_TRUE(AllNear(Floats(effect, "t", 2), {-1, 0}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "n", 2), {0, -1}, 1e-6f));
    EXPECT_TRUE(AllNear(Floats(effect, "Center", 2), {0.25f, 0.25f}, 1e-6f));
}

// A quarter turn about the middle of a picture red on the left, blue on the right: the
// top shows the right half and the bottom the left.
TEST_F(DistortionEffectTest, AQuarterTurnTakesTheHalvesToTopAndBottom)
{
    const EffectSlideRecipe halves{256, 256, [](UINT x, UINT) { return x < 128 ? 0xFFFF0000 : 0xFF0000FF; }};
    for (unsigned int ratio : {1000u, 0u}) {
        Play(halves, List(Linked<DS_RotationFX>(kRotationLink, [&](auto& e) {
                 e.speed.SetValue(200, nullptr);
                 e.ellipseRatio.SetValue(ratio, nullptr);
                 e.centre.value = D3DXVECTOR3(128, 128, 0);
             })),
             1.5708);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 40, kBlue)) << "ratio " << ratio << ": " << ToString(probe.At(128, 40));
        EXPECT_TRUE(probe.Near(128, 216, kRed)) << "ratio " << ratio << ": " << ToString(probe.At(128, 216));
    }
}

// Without a mask the rotation draws opaque at full strength ("Unmasked": no read of the
// scene under it) and through the mode's weighted twin while its strength is below 1
// (invisible here: the halves stay where they are), in both modes.
TEST_F(DistortionEffectTest, RotationWithoutAMaskIsOpaqueAtFullStrengthAndWeightedBelow)
{
    const EffectSlideRecipe halves{256, 256, [](UINT x, UINT) { return x < 128 ? 0xFFFF0000 : 0xFF0000FF; }};
    for (int mode : {0, 1}) {
        for (bool visible : {true, false}) {
            Play(halves, List(Linked<DS_RotationFX>(kRotationLink, [&](auto& e) {
                     e.mode.value = mode;
                     e.speed.SetValue(200, nullptr);
                     e.centre.value = D3DXVECTOR3(128, 128, 0);
                     e.TimeLine().coupling.value = 1;  // the strength follows the visibility
                     if (!visible) e.TimeLine().mode.value = 2;  // a schedule without windows
                 })),
                 1.5708);
            const char* expected = visible ? "Unmasked" : mode ? "UnmaskedFX" : "UnmaskedBlend";
            EXPECT_EQ(EffectOf(0)->GetCurrentTechnique(), EffectOf(0)->GetTechniqueByName(expected))
                << "mode " << mode << ": " << expected;
            const PixelProbe probe = ProbeBackBuffer();
            const Rgba top = visible ? kBlue : kRed;
            EXPECT_TRUE(probe.Near(64, 40, top)) << expected << ": " << ToString(probe.At(64, 40));
            EXPECT_TRUE(probe.Near(64, 216, kRed)) << expected << ": " << ToString(probe.At(64, 216));
        }
    }
}

// Pixels of `probe` inside and outside the square (64..192) that differ from `plain`.
std::pair<int, int> ChangedInAndOut(const PixelProbe& probe, const PixelProbe& plain)
{
    int inside = 0, outside = 0;
    for (int y = 2; y < 256; y += 4) {
        for (int x = 2; x < 256; x += 4) {
            const bool changed = !probe.Near(x, y, plain.At(x, y), 8);
            const bool in = x >= 64 && x < 192 && y >= 64 && y < 192;
            (in ? inside : outside) += changed;
        }
    }
    return {inside, outside};
}

// In mode 0 the bend and the perspective draw their grid over the quad only; in mode 1
// the whole screen.
TEST_F(DistortionEffectTest, BendAndPerspectiveInModeZeroChangeOnlyTheirQuad)
{
    const EffectSlideRecipe quadrants{256, 256, [](UINT x, UINT y) {
        const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        return colours[(y / 128) * 2 + x / 128];
    }};
    Play(quadrants, {});
    const PixelProbe plain = ProbeBackBuffer();
    const std::function<std::unique_ptr<DS_FX_Constructor>()> makers[] = {
        [] {
            return Linked<DS_BendFX>(kBendLink, [](auto& e) { e.swing1.SetValue(500, nullptr); });  // 0.5 rad
        },
        [] {
            return Linked<DS_PerspectiveFX>(kPerspectiveLink, [](auto& e) {
                e.speed.SetValue(50, nullptr);
                e.depth.SetValue(500, nullptr);
                e.squeeze.SetValue(1, nullptr);
                e.line.SetValue(30, nullptr);
            });
        }};
    for (const auto& make : makers) {
        for (int mode : {0, 1}) {
            auto effect = make();
            const std::string name = typeid(*effect).name();
            effect->mode.value = mode;
            effect->quad.SetCentred(D3DXVECTOR3(128, 128, 0), 128, 128);
            static_cast<DS_CentralBased&>(*effect).centre.value = D3DXVECTOR3(128, 128, 0);
            Play(quadrants, List(std::move(effect)), 1.5);
            const auto [inside, outside] = ChangedInAndOut(ProbeBackBuffer(), plain);
            EXPECT_GT(inside, 0) << name << " mode " << mode;
            if (mode == 0) {
                EXPECT_EQ(outside, 0) << name;
            } else {
                EXPECT_GT(outside, 0) << name;
            }
        }
    }
}

// [perspective on large pictures] ------------------------------------------------------
// A picture of a photograph's size, drawn texel for texel on a back buffer of its size.
constexpr UINT kPhotoWidth = 1920, kPhotoHeight = 1080;
D3DCOLOR CheckerTexel(UINT x, UINT y) { return (x / 24 + y / 24) % 2 ? 0xFFFFFFFF : 0xFF000000; }

// The mean difference of two back buffers of width x height over every colour channel,
// in grey levels, from every third pixel of every third row.
double MeanDifference(const PixelProbe& a, const PixelProbe& b, int width, int height)
{
    double sum = 0;
    int pixels = 0;
    for (int y = 1; y < height; y += 3)
        for (int x = 1; x < width; x += 3, ++pixels) {
            const Rgba p = a.At(x, y), q = b.At(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * pixels);
}

// A perspective of the whole picture about its middle, at e = sin(clock) = 1 from the
// second frame (1/60 s: speed 4712 x 0.02 a second).
std::unique_ptr<DS_PerspectiveFX> WholePicturePerspective(UINT width, UINT height, int mode,
                                                          const std::function<void(DS_PerspectiveFX&)>& set)
{
    return Linked<DS_PerspectiveFX>(kPerspectiveLink, [&](DS_PerspectiveFX& e) {
        const D3DXVECTOR3 middle(width / 2.0f, height / 2.0f, 0);
        e.mode.value = mode;
        e.speed.SetValue(4712, nullptr);
        e.centre.value = middle;
        e.quad.SetCentred(middle, float(width), float(height));
        set(e);
    });
}

// At depth 1 and squeeze 0 the perspective is the identity, however many pixels the
// picture has across its line (the line across it carries 1 / its pixels).
TEST_F(DistortionEffectTest, APerspectiveAtRestLeavesAPhotographAsItIs)
{
    ASSERT_TRUE(ResetDevice(kPhotoWidth, kPhotoHeight)) << "nothing of the default pool lives yet";
    const EffectSlideRecipe photo{kPhotoWidth, kPhotoHeight, CheckerTexel};
    Play(photo, {});
    const PixelProbe plain = ProbeBackBuffer();
    for (unsigned int angle : {0u, 90u})
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "line angle " << angle << ", mode " << mode);
            Play(photo, List(WholePicturePerspective(kPhotoWidth, kPhotoHeight, mode, [&](DS_PerspectiveFX& e) {
                     e.line.SetValue(angle, nullptr);
                     e.depth.SetValue(0, nullptr);
                     e.squeeze.SetValue(0, nullptr);
                 })));  // one frame: at rest the clock does not count
            EXPECT_LT(MeanDifference(ProbeBackBuffer(), plain, kPhotoWidth, kPhotoHeight), 1.0);
        }
}

// Red counts the column across the 800 texels (0..255), blue 64; the two outermost
// columns on either side are green, so a read beyond the picture, which repeats its
// edge, shows green.
constexpr UINT kRampWidth = 800, kRampHeight = 600;
D3DCOLOR EdgeMarkedRamp(UINT x, UINT)
{
    if (x < 2 || x >= kRampWidth - 2) return 0xFF00FF00;
    return 0xFF000040 | (x * 255 / (kRampWidth - 1)) << 16;
}

// One row of a squeezed frame: how many pixels show the edge's green, whether red never
// falls along the row elsewhere, and the span of red it shows.
struct RampRow {
    int edgePixels = 0;
    int fallsAt = -1;  // the first column where red falls, or -1
    int lowest = 255, highest = 0;
};
RampRow ReadRampRow(const PixelProbe& probe, int y)
{
    RampRow row;
    int previous = -1;
    for (int x = 0; x < int(kRampWidth); ++x) {
        const Rgba c = probe.At(x, y);
        row.edgePixels += c.g > 100;
        if (c.g > 0) continue;  // the edge's green, or a pixel filtered from it
        if (row.fallsAt < 0 && c.r + 2 < previous) row.fallsAt = x;
        previous = c.r;
        row.lowest = std::min(row.lowest, int(c.r));
        row.highest = std::max(row.highest, int(c.r));
    }
    return row;
}

// Every stored squeeze, the largest too, keeps the sample coordinate increasing along
// each row and within the picture (no row repeats an edge column); the squeeze magnifies
// one side of the line, more for a larger value, and leaves the other side whole.
// Squeeze mode 0 leans towards the bottom, mode 1 (negated) towards the top.
TEST_F(DistortionEffectTest, EveryStoredSqueezeKeepsThePictureInOrderAndALargerOneSqueezesMore)
{
    ASSERT_TRUE(ResetDevice(kRampWidth, kRampHeight)) << "nothing of the default pool lives yet";
    const EffectSlideRecipe ramp{kRampWidth, kRampHeight, EdgeMarkedRamp};
    for (int mode : {0, 1})
        for (int squeezeMode : {0, 1}) {
            const int leaning = squeezeMode == 0 ? int(kRampHeight) - 3 : 2, whole = int(kRampHeight) - 1 - leaning;
            int previousSpan = 256;
            for (unsigned int squeeze : {1u, 10u, 100u, 4000000000u}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", squeeze mode " << squeezeMode << ", squeeze "
                                                << squeeze);
                Play(ramp, List(WholePicturePerspective(kRampWidth, kRampHeight, mode, [&](DS_PerspectiveFX& e) {
                         e.squeeze.SetValue(squeeze, nullptr);
                         e.squeezeMode.value = squeezeMode;
                     })),
                     1.0 / 60);
                const PixelProbe probe = ProbeBackBuffer();
                for (int y = 2; y < int(kRampHeight); y += 8) {
                    const RampRow row = ReadRampRow(probe, y);
                    ASSERT_LE(row.edgePixels, 8) << "row " << y << " repeats an edge column";
                    ASSERT_EQ(row.fallsAt, -1) << "row " << y << ": red falls at " << ToString(probe.At(row.fallsAt, y));
                }
                const RampRow lean = ReadRampRow(probe, leaning), other = ReadRampRow(probe, whole);
                const int span = lean.highest - lean.lowest;
                EXPECT_LT(span, previousSpan) << "a larger squeeze magnifies the leaning side more";
                EXPECT_GT(span, 0.05 * 255) << "at most tenfold";
                EXPECT_GT(other.highest - other.lowest, 240) << "the other side keeps the whole row";
                previousSpan = span;
            }
        }
}

}  // namespace
