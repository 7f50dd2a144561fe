// Placed sprites without a device: where a turned sprite's placement lies, how a
// flower sways about its base, how a discharge picks its frames, and the placement as
// screen quad and hit area.
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"

#include "params/SceneRandom.h"
#include "render/ScreenQuad.h"

#include "SpritePicture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979 / 180.0;

// The centre is kept in the placement's two extra values. InitParticle reads it from there and
// derives the four edges from it.
void SetCentre(DS_StatObjConstructor& placed, int x, int y)
{
    placed.placement.extra1.value = x;
    placed.placement.extra2.value = y;
}

TEST(PlacedSprites, ThePlacementEnclosesTheTurnedSprite)
{
    struct Case {
        unsigned int size, rotation;
        int x, y;
        int left, right, top, bottom;
        const char* what;
    };
    // At 45 degrees the half extent is 50 x (0.7071 + 0.7071) = 70.71, so the edges 129.29 and
    // 270.71 become 129 and 270. In the last row the left edge 2146983520 is no multiple of 128,
    // the spacing of floats at that size, so the edges have to be formed in a wider type than
    // float.
    const Case cases[] = {
        {100, 45, 200, 200, 129, 270, 129, 270, "45 degrees: truncated"},
        {100, 0, 200, 200, 150, 250, 150, 250, "upright"},
        {100, 90, 200, 200, 149, 250, 149, 250, "a quarter turn: cos 90 in float leaves a hair, truncated"},
        // The centre as a float is +-2147483520; the half size saturates at 5e5.
        {4294967295u, 0, INT_MAX - 100, INT_MIN + 100, 2146983520, INT_MAX, INT_MIN, -2146983520,
         "past the int range: saturated"},
    };
    for (const Case& c : cases) {
        DS_StatObjConstructor placed;
        placed.spriteSize.value = c.size;
        placed.rotation.value = c.rotation;
        SetCentre(placed, c.x, c.y);
        SpriteState s;
        s.Init(placed);
        // Works in both directions: the sprite gets its position from the stored centre, and the
        // controller's own placement gets the enclosing edges, which is why they are read from the
        // controller below.
        placed.InitParticle(s);
        EXPECT_EQ(s.position.x, static_cast<float>(c.x)) << c.what;
        const MediaRectangle& p = placed.placement;
        EXPECT_EQ(p.left.value, c.left) << c.what;
        EXPECT_EQ(p.right.value, c.right) << c.what;
        EXPECT_EQ(p.top.value, c.top) << c.what;
        EXPECT_EQ(p.bottom.value, c.bottom) << c.what;
    }
}

TEST(PlacedSprites, TheRotationTurnsAnticlockwiseOnTheScreen)
{
    DS_StatObjConstructor placed;
    placed.spriteSize.value = 100;
    placed.rotation.value = 90;
    SetCentre(placed, 200, 200);
    SpriteState s;
    s.Init(placed);
    placed.InitParticle(s);
    EXPECT_NEAR(s.rightAxis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.rightAxis.y, -1.0f, 1e-6f) << "the picture's right side points up";
    // Screen y grows downwards, and the up axis points to the picture's bottom edge, (0, 1) when
    // upright. After the quarter turn it is (1, 0), so the corner is (200, 200) - 50 x (0, -1) -
    // 50 x (1, 0) = (150, 250).
    const D3DXVECTOR3 topLeft = s.CornerPoint();
    EXPECT_NEAR(topLeft.x, 150.0f, 1e-3f) << "the picture's top-left corner lies bottom left";
    EXPECT_NEAR(topLeft.y, 250.0f, 1e-3f);

    placed.rotation.value = 30;  // negated as a float: an unsigned negation would turn it by 2^32 - 30
    // Initialising the same sprite again rebuilds the axes from the rotation; they do not turn on
    // from the earlier 90 degrees.
    placed.InitParticle(s);
    EXPECT_NEAR(s.rightAxis.x, 0.8660254f, 1e-6f);
    EXPECT_NEAR(s.rightAxis.y, -0.5f, 1e-6f);
}

TEST(PlacedSprites, TheScreenQuadAndHitAreaAreThePlacement)
{
    PictureSizeScope picture(256, 256);
    DS_StatObjConstructor placed;
    placed.placement.left.value = 10;
    placed.placement.right.value = 50;
    placed.placement.top.value = 20;
    placed.placement.bottom.value = 90;
    ScreenQuad quad;
    placed.GetScreenQuad(quad);
    // The corners run bottom left, top left, bottom right, top right, the order of a triangle
    // strip.
    const float corners[4][2] = {{10, 90}, {10, 20}, {50, 90}, {50, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.v[i].x, corners[i][0]) << "corner " << i;
        EXPECT_EQ(quad.v[i].y, corners[i][1]) << "corner " << i;
    }
    EXPECT_EQ(placed.HitTest(30.0f, 50.0f), RectangleHitTest(placed.placement, 30.0f, 50.0f));
    EXPECT_EQ(placed.HitTest(80.0f, 50.0f), RectangleHitTest(placed.placement, 80.0f, 50.0f));
    // Guards the two comparisons above, which would also hold if the hit test gave one answer
    // everywhere: x = 30 lies between the edges 10 and 50, x = 80 beyond them.
    EXPECT_NE(RectangleHitTest(placed.placement, 30.0f, 50.0f), RectangleHitTest(placed.placement, 80.0f, 50.0f));
    EXPECT_TRUE(placed.placementFlag) << "a new object keeps its stored placement";
}

// The flower's lean in degrees: the angle of its up axis (0, 1) from the x axis.
double LeanDegrees(const SpriteState& s) { return std::atan2(s.upAxis.y, s.upAxis.x) / kDegree; }

TEST(PlacedSprites, AFlowerSwaysAboutItsBaseOnTheAnimationClock)
{
    struct Run {
        double minLean = 180, maxLean = -180;
        std::vector<float> x;
    };
    // Plays one flower at 60 frames a second and returns its extreme leans and the path of its
    // centre, checking in each frame that the base has not moved.
    const auto run = [](unsigned int animation, double seconds, unsigned int rotation) {
        DS_FlowerConstructor flower;
        flower.spriteSize.value = 128;
        flower.rotation.value = rotation;
        flower.speed.value = 10;  // the controller clock must not matter
        flower.animationSpeed.SetValue(animation, nullptr);
        SetCentre(flower, 100, 100);
        SpriteState s;
        s.Init(flower);
        flower.InitParticle(s);
        // The up axis points down the screen when upright, so this is the middle of the bottom
        // edge: 64 below the centre, at (100, 164).
        const D3DXVECTOR3 base = s.position + s.halfHeight * s.upAxis;
        Run r;
        // The small margin keeps the frame at t = seconds although the summed sixtieths carry
        // rounding errors.
        for (double t = 0.0; t <= seconds + 1e-9; t += 1.0 / 60.0) {
            // Both clocks move before the sprite, so that UpdateParticle works with this frame's
            // time and animation speed.
            flower.AdvanceTime(t);
            flower.animationSpeed.Update(t);
            flower.UpdateParticle(s);
            const D3DXVECTOR3 now = s.position + s.halfHeight * s.upAxis;
            EXPECT_NEAR(now.x, base.x, 1e-3f) << "the base stays";
            EXPECT_NEAR(now.y, base.y, 1e-3f) << "the base stays";
            r.minLean = std::min(r.minLean, LeanDegrees(s));
            r.maxLean = std::max(r.maxLean, LeanDegrees(s));
            r.x.push_back(s.position.x);
        }
        return r;
    };
    const Run normal = run(100, 8.0, 0);
    EXPECT_NEAR(normal.minLean, 88.5, 0.01);
    EXPECT_NEAR(normal.maxLean, 91.5, 0.01);
    const Run fast = run(200, 4.0, 0);
    // At double speed frame i matches frame 2i of the normal run. Half the duration keeps the
    // index in range: 4 s end at frame 240, 8 s at frame 480.
    for (size_t i = 0; i < fast.x.size(); ++i) ASSERT_NEAR(fast.x[i], normal.x[2 * i], 1e-3f) << "twice as fast";
    // A quarter turn brings the resting up axis to (1, 0), so the lean swings about 0 instead of
    // 90 degrees.
    const Run turned = run(100, 8.0, 90);
    EXPECT_NEAR(turned.minLean, -1.5, 0.01) << "the sway turns with the flower: about the x axis";
    EXPECT_NEAR(turned.maxLean, 1.5, 0.01);
}

TEST(PlacedSprites, ADischargeJumpsToAnotherFrameWithOneDrawPerAttempt)
{
    DS_DischargeConstructor discharge;
    discharge.frameCount = 4;
    SceneRandom::Seed(1);
    unsigned int frame = 0;
    for (int step = 0; step < 200; ++step) {
        // Seeding with a saved state resumes the sequence from that point, which lets the loop
        // below repeat the draws NextFrame made.
        const uint32_t before = SceneRandom::State();
        const unsigned int next = discharge.NextFrame(frame);
        ASSERT_NE(next, frame);
        ASSERT_LT(next, 4u);
        // Replay: draws until one differs from the current frame, and no more.
        SceneRandom::Seed(before);
        unsigned int attempt = frame;
        while (attempt == frame) attempt = static_cast<unsigned int>(SceneRandom::Next()) % 4u;
        EXPECT_EQ(attempt, next);
        frame = next;
    }
    // Drawing until the frame differs could never end with one frame, and a remainder by zero
    // frames is undefined. Both counts must therefore return before the first draw, also for a
    // current frame outside the sheet such as 3.
    for (uint32_t count : {0u, 1u}) {
        discharge.frameCount = count;
        const uint32_t before = SceneRandom::State();
        EXPECT_EQ(discharge.NextFrame(0), 0u) << count << " frames";
        EXPECT_EQ(discharge.NextFrame(3), 0u) << count << " frames";
        EXPECT_EQ(SceneRandom::State(), before) << "no draw, no hang";
        EXPECT_EQ(discharge.frameCount, count) << "the stored count is kept";
    }
}

}  // namespace
