// Ambient and placed sprite controllers driven by hand, without a device: a sprite made
// as the sprite array makes it (Init, InitAlphaPulse, InitParticle), the clock advanced
// by AdvanceTime, over a 256 x 256 picture.
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"

#include "params/SceneRandom.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr float kSide = 256.0f;

// A new sprite of `controller`, as the sprite array starts it.
SpriteState NewSprite(DS_BaseSpriteProp& controller)
{
    // Init and InitAlphaPulse each take one number from the scene sequence before InitParticle
    // takes its own, so this order fixes which draw lands in which field.
    SpriteState sprite;
    sprite.Init(controller);
    sprite.InitAlphaPulse(controller);
    controller.InitParticle(sprite);
    return sprite;
}

// The values drawn between two states of the sequence (at most `limit`).
std::vector<int> DrawnBetween(uint32_t before, uint32_t after, int limit = 16)
{
    std::vector<int> drawn;
    // The state is saved here and put back at the end, so that looking at past draws does not
    // shift what the controller under test draws next.
    const uint32_t saved = SceneRandom::State();
    // Replays from the earlier state until the later one comes up. Equal states give an empty
    // list, and the limit ends the loop if the later state is never reached.
    SceneRandom::Seed(before);
    while (SceneRandom::State() != after && static_cast<int>(drawn.size()) < limit) drawn.push_back(SceneRandom::Next());
    SceneRandom::Seed(saved);
    return drawn;
}

// NaN and both infinities fail. Only the x of the right axis is looked at, and no z at all.
bool AllFinite(const SpriteState& s)
{
    const float values[] = {s.position.x, s.position.y, s.upAxis.x, s.upAxis.y, s.rightAxis.x, s.halfWidth, s.halfHeight};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

TEST(AmbientSprites, EachNewSpriteDrawsItsShareOfTheSequence)
{
    // Declared ahead of the controllers, so the picture size is in force for as long as they live.
    PictureSizeScope picture(256, 256);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<DS_ParticleSystemCtrl>()> make;
        int draws;  // by InitParticle, after Init's and InitAlphaPulse's one each
    };
    const Case cases[] = {
        {"shaft: x, vx, alpha", [] { return std::make_unique<DS_GodRayConstructor>(); }, 3},
        {"sparkle: vx, vy, x, y, alpha", [] { return std::make_unique<DS_SparkleConstructor>(); }, 5},
        {"fog: x, y, vx, vy, alpha, turn", [] { return std::make_unique<DS_FogConstructor>(); }, 6},
        {"lightning: x, y, angle, sign", [] { return std::make_unique<DS_LightingConstructor>(); }, 4},
        {"grass: x, phase, sign", [] { return std::make_unique<DS_GrassConstructor>(); }, 3},
        {"placed", [] { return std::make_unique<DS_StatObjConstructor>(); }, 0},
        {"flower", [] { return std::make_unique<DS_FlowerConstructor>(); }, 0},
        {"discharge", [] { return std::make_unique<DS_DischargeConstructor>(); }, 0},
    };
    for (const Case& c : cases) {
        auto controller = c.make();
        // Seeded after the controller is built, so that only the start of the sprite counts. For
        // fog 2 + 6 = 8 numbers are skipped and the ninth is expected; one draw too many or too
        // few would change every sprite started afterwards.
        SceneRandom::Seed(1);
        SceneRandom::Skip(2 + c.draws);
        const int expected = SceneRandom::Next();
        SceneRandom::Seed(1);
        NewSprite(*controller);
        EXPECT_EQ(SceneRandom::Next(), expected) << c.what;
    }
}

TEST(AmbientSprites, TheLeanHelperKeepsEveryAngleFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double radians;
        float lean;
        const char* what;
    };
    // The expected lean is 1 / tan of the angle, held within 1.0e6 either way, and 0 where the
    // angle has no tangent. For 1e-300 the quotient is near 1e300, far more than a float can hold.
    const Case cases[] = {
        {0.7853982, 1.0f, "45 degrees"},
        {1.5707963, 0.0f, "upright"},
        {0.0, 1.0e6f, "a zero tangent: the limit"},
        {-0.0, -1.0e6f, "a negative zero keeps its sign"},
        {1e-300, 1.0e6f, "beyond the limit"},
        {nan, 0.0f, "NaN"},
        {inf, 0.0f, "an infinite angle"},
    };
    for (const Case& c : cases) EXPECT_NEAR(LeanOfAngle(c.radians), c.lean, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(SwayLean(1.0, 90.0), 1.0e6f) << "a sway of 90 degrees lies flat, at the limit";
}

TEST(AmbientSprites, AShaftLeansByItsAngleAndStandsWhereItIsPlaced)
{
    PictureSizeScope picture(256, 256);
    struct Case {
        unsigned int angle;
        float lean;
        const char* what;
    };
    // These are -1 / tan of 80 and of 40 degrees: a shaft leans with the opposite sign to
    // LeanOfAngle.
    const float lean80 = -0.17632698f, lean40 = -1.1917536f;
    const Case cases[] = {
        {80, lean80, "80: leans one way"},  {90, 0.0f, "90: upright"},   {100, -lean80, "100: the other way"},
        {270, 0.0f, "270: upright"},        {360, 1.0e6f, "360: the limit, not infinity"},
        {400, lean40, "400 leans as 40"},   {40, lean40, "40"},
    };
    for (const Case& c : cases) {
        DS_GodRayConstructor shaft;
        shaft.rayAngle.value = c.angle;
        EXPECT_NEAR(shaft.Lean(), c.lean, 1e-5f) << c.what;
    }
    DS_GodRayConstructor flat;
    flat.rayAngle.value = 0;
    // Only the size is compared, so either sign of the limit is accepted at 0 degrees.
    EXPECT_EQ(std::fabs(flat.Lean()), 1.0e6f) << "0: a sliver at the limit";

    DS_GodRayConstructor shaft;
    shaft.spriteSize.value = 40;
    // A scale of 3 would give a half width of 60, so the expected 20 shows that it is left out.
    shaft.scaleMin = shaft.scaleMax = 3.0f;
    shaft.topFraction = 0.5f;  // T 128, B 256
    // Needed after the fraction is set and before the sprite starts, because the start position
    // comes from the pixel rectangle.
    shaft.UpdatePixelRect();
    const SpriteState s = NewSprite(shaft);
    // (256 - 128) x 0.5 = 64, while the middle of the rectangle would be 192.
    EXPECT_FLOAT_EQ(s.position.y, 64.0f) << "(B - T) x 0.5, not the rectangle's middle";
    EXPECT_FLOAT_EQ(s.halfWidth, 20.0f) << "the scale is not applied";
    EXPECT_FLOAT_EQ(s.halfHeight, 128.0f) << "half the picture height";
    EXPECT_FLOAT_EQ(s.upAxis.x, shaft.Lean());
}

TEST(AmbientSprites, ASparkleSwellsWithItsAlphaAndSaturates)
{
    DS_SparkleConstructor sparkle;
    sparkle.spriteSize.value = 64;
    // No picture and no InitParticle are needed: the half sizes follow from scale, sprite size and
    // alpha alone.
    SpriteState s;
    s.scale = 2.0f;
    const float b = 64.0f;  // scale x size x 0.5
    struct Case {
        float alpha, halfWidth, halfHeight;
    };
    // Width and height agree at both ends but not between them: at alpha 0.5 they are 48 and 44,
    // so the middle row tells the two curves apart.
    for (const Case& c : {Case{0.0f, 0.5f * b, 0.5f * b}, Case{0.5f, 0.75f * b, 0.6875f * b}, Case{1.0f, b, b}}) {
        s.alpha = c.alpha;
        sparkle.SwellWithAlpha(s);
        EXPECT_FLOAT_EQ(s.halfWidth, c.halfWidth) << "alpha " << c.alpha;
        EXPECT_FLOAT_EQ(s.halfHeight, c.halfHeight) << "alpha " << c.alpha;
    }
    s.alpha = 1e37f;  // a pulse held at a huge stored bound
    sparkle.SwellWithAlpha(s);
    // Compared exactly: both sizes must stop at the bound itself and not run on to infinity.
    EXPECT_EQ(s.halfWidth, kMaxSpriteExtent);
    EXPECT_EQ(s.halfHeight, kMaxSpriteExtent);
}

TEST(AmbientSprites, FogTurnsOncePerUpdateWhateverTheStep)
{
    PictureSizeScope picture(256, 256);
    for (double step : {0.0, 0.016, 0.2}) {
        DS_FogConstructor fog;
        fog.UpdatePixelRect();
        SpriteState s = NewSprite(fog);
        // The middle of the picture, where no edge turns the sprite back.
        s.position = {128.0f, 128.0f, 0.0f};
        // Replaces the turn that InitParticle drew at random, so that one update must give exactly
        // this angle, even for a step of 0.
        D3DXMatrixRotationZ(&s.matrix, 0.003f);
        fog.AdvanceTime(step);
        fog.UpdateParticle(s);
        EXPECT_NEAR(std::atan2(s.rightAxis.y, s.rightAxis.x), 0.003, 1e-6) << "step " << step;
        // The up axis is the right axis turned by 90 degrees, (-sin, cos), so swapping its parts
        // and negating x gives the same angle back.
        EXPECT_NEAR(std::atan2(-s.upAxis.x, s.upAxis.y), 0.003, 1e-6) << "step " << step;
    }
}

TEST(AmbientSprites, FogAxesStayUnitOverAMillionTurns)
{
    SpriteState s;
    D3DXMatrixRotationZ(&s.matrix, 0.004f);
    // A million turns of 0.004 are 4000 radians, about 637 full circles. Rounding errors from
    // repeated float products would show in the axis lengths by then if nothing held them at 1.
    for (int i = 0; i < 1000000; ++i) DS_FogConstructor::Turn(s);
    EXPECT_NEAR(D3DXVec3Length(&s.rightAxis), 1.0f, 1e-6f);
    EXPECT_NEAR(D3DXVec3Length(&s.upAxis), 1.0f, 1e-6f);
    EXPECT_NEAR(D3DXVec3Dot(&s.rightAxis, &s.upAxis), 0.0f, 1e-4f) << "still square";
}

TEST(AmbientSprites, FogBouncesOffTheEdgesInTheirOrder)
{
    PictureSizeScope picture(256, 256);
    struct Case {
        float left, right, top, bottom;  // fractions
        float x, y;
        float vx, vy;  // after the bounce of (+5, +5)
        const char* what;
    };
    // The third row needs a sign set by the edge, not a plain flip: a flip would make +5 into -5
    // and drive the sprite further out. In the last row left is 192 and right 64, so 128 is past
    // both, and the result shows which edge has the last word.
    const Case cases[] = {
        {0, 1, 0, 1, 128, 128, 5, 5, "inside: unchanged"},
        {0, 1, 0, 1, 300, 300, -5, -5, "past right and bottom: turned back"},
        {0, 1, 0, 1, -10, -10, 5, 5, "past left and top: away from them"},
        {0.75f, 0.25f, 0.75f, 0.25f, 128, 128, -5, 5, "an inverted rectangle: top over bottom, right over left"},
    };
    for (const Case& c : cases) {
        DS_FogConstructor fog;
        fog.leftFraction = c.left;
        fog.rightFraction = c.right;
        fog.topFraction = c.top;
        fog.bottomFraction = c.bottom;
        SpriteState s;
        s.position = {c.x, c.y, 0.0f};
        s.motion[0] = s.motion[1] = 5.0f;
        fog.Bounce(s);
        EXPECT_EQ(s.motion[0], c.vx) << c.what;
        EXPECT_EQ(s.motion[1], c.vy) << c.what;
    }
}

TEST(AmbientSprites, HugeDriftsAreCappedWhereUsedAndKeptAsStored)
{
    PictureSizeScope picture(256, 256);
    DS_FogConstructor fog;
    fog.maxDriftX = 3e38f;
    fog.maxDriftY = -3e38f;
    // Each new sprite draws its own drift, so many are tried against the cap.
    for (int i = 0; i < 50; ++i) {
        const SpriteState s = NewSprite(fog);
        EXPECT_LE(std::fabs(s.motion[0]), kMaxDrift);
        EXPECT_LE(std::fabs(s.motion[1]), kMaxDrift);
    }
    // The cap must not be written back into the field, or saving the object would change the
    // document.
    EXPECT_EQ(fog.maxDriftX, 3e38f);
}

// One lightning sprite stepped at 1/10 s of object time: a flash fades by 6 F, is
// checked more than 0.15 s of clock apart (an odd draw lights it again) and, when it
// ends, the wait comes from the next draw; the next flash comes after that wait.
TEST(AmbientSprites, LightningFlashesFlickersAndWaitsItsDrawnTime)
{
    PictureSizeScope picture(256, 256);
    // The expectations below use the controller's own Clock and FrameStep, so one loop serves both
    // speeds.
    for (unsigned int speed : {50u, 100u}) {
        SCOPED_TRACE(speed);
        SceneRandom::Seed(1);
        DS_LightingConstructor lightning;
        lightning.speed.value = speed;
        lightning.spriteSize.value = 32;
        lightning.UpdatePixelRect();
        SpriteState s = NewSprite(lightning);
        EXPECT_EQ(s.alpha, 0.0f) << "dark until its first wait ends";

        int flashes = 0, flickers = 0, ends = 0;
        // The end and the wait both start at 0, so the first flash is already due in the first
        // frame, at t 0.1.
        double flashEnd = 0.0, wait = 0.0, lastCheck = 0.0;
        bool flashing = false;
        for (int frame = 1; frame <= 600; ++frame) {
            const double t = frame * 0.1;
            const float before = s.alpha;
            // Taken before the update, so that the numbers it draws can be replayed afterwards.
            const uint32_t state = SceneRandom::State();
            lightning.AdvanceTime(t);
            lightning.UpdateParticle(s);
            const std::vector<int> drawn = DrawnBetween(state, SceneRandom::State());
            if (!flashing) {
                const bool due = t - flashEnd > wait;
                ASSERT_EQ(s.alpha == 1.0f, due) << "t " << t;
                ASSERT_EQ(drawn.size(), due ? 4u : 0u) << "a new place draws 4";
                if (due) {
                    ++flashes;
                    flashing = true;
                    // The time between flicker checks is counted from the start of the flash.
                    lastCheck = lightning.Clock();
                }
                continue;
            }
            const bool check = lightning.Clock() - lastCheck > 0.15;
            // With a FrameStep of 0.1 the alpha goes 1, 0.4, then below 0, which ends the flash in
            // its second frame after lighting up.
            const float faded = before - lightning.FrameStep() * 6.0f;
            if (check) lastCheck = lightning.Clock();
            const bool flicker = check && drawn.at(0) % 2 == 1;
            // Tested ahead of the end of the flash: an odd draw lights the sprite again even when
            // the fade would have taken it below 0.
            if (flicker) {
                ++flickers;
                EXPECT_EQ(s.alpha, 1.0f);
            } else if (faded < 0.0f) {
                ++ends;
                flashing = false;
                ASSERT_EQ(drawn.size(), check ? 2u : 1u) << "the check, then the wait";
                EXPECT_EQ(s.alpha, 0.0f);
                // The last draw is the wait, with or without a check before it. The remainder runs
                // from 0 to 400, so waits last 1 to 5 seconds; a draw of 250 gives 3.5.
                EXPECT_FLOAT_EQ(static_cast<float>(s.timerB), (100 + drawn.back() % 401) / 100.0f);
                EXPECT_EQ(s.timerA, t) << "the wait runs from the end, in object time";
                flashEnd = s.timerA;
                wait = s.timerB;
            } else {
                EXPECT_FLOAT_EQ(s.alpha, faded);
                EXPECT_EQ(drawn.size(), check ? 1u : 0u);
            }
        }
        // The loop follows whatever the sprite does, so these counts make sure that each kind of
        // event really came up.
        EXPECT_GT(flashes, 5);
        EXPECT_GT(flickers, 0);
        EXPECT_GT(ends, 5);
    }
}

TEST(AmbientSprites, GrassStandsOnItsRootAndStaysFiniteWithoutAPicture)
{
    struct Case {
        uint32_t width;
        float amplitude;
        const char* what;
    };
    const Case cases[] = {
        {256, 3.0f, "default sway"},
        {256, 90.0f, "a sway of 90 degrees can lie flat"},
        {0, 30.0f, "no picture: width 0"},
        {0, 3e38f, "a huge amplitude"},
    };
    for (const Case& c : cases) {
        // Set anew for each row, before the grass is made, since its pixel rectangle depends on
        // the picture.
        PictureSizeScope picture(c.width, c.width);
        DS_GrassConstructor grass;
        grass.spriteSize.value = 128;
        grass.swayAmplitude = c.amplitude;
        grass.UpdatePixelRect();
        SpriteState s = NewSprite(grass);
        // The root's x is kept in motion[2]. It is read once at the start, so a root that wandered
        // during the sway would be noticed.
        const float root = s.motion[2], bottom = grass.GetBottomPixel();
        for (int frame = 1; frame <= 200; ++frame) {
            grass.AdvanceTime(frame / 60.0);
            grass.UpdateParticle(s);
            ASSERT_TRUE(AllFinite(s)) << c.what << ", frame " << frame;
            // y grows downwards, so half the height along the up axis leads from the centre to the
            // foot of the blade. The centre has to move with the lean for this point to stay put.
            const D3DXVECTOR3 base = s.position + s.halfHeight * s.upAxis;
            // The allowance grows with the numbers involved. At a lean of 1.0e6 and a half height
            // of 64 the offset is 6.4e7, where neighbouring floats are 4 apart, so a fixed 0.01
            // could not hold.
            const float tolerance = 1e-6f * (std::fabs(root) + std::fabs(s.upAxis.x * s.halfHeight)) + 0.01f;
            ASSERT_NEAR(base.x, root, tolerance) << c.what << ", frame " << frame;
            ASSERT_NEAR(base.y, bottom, 0.01f) << c.what;
        }
    }
}

}  // namespace
