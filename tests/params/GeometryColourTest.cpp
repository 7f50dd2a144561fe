// Geometric and colour settings: derived axes and colours, their draws, stored forms
// and copies.
#include "params/FontMediaParam.h"
#include "params/MediaGeometry.h"
#include "params/SmartColorHSB.h"
#include "support/ByteBuilder.h"

#include "ParamTestSupport.h"

#include <limits>

namespace {

using Log = std::vector<std::string>;

void ExpectAxis(const D3DXVECTOR4& axis, float x, float y, const char* what)
{
    EXPECT_NEAR(axis.x, x, 1e-6f) << what;
    EXPECT_NEAR(axis.y, y, 1e-6f) << what;
    EXPECT_EQ(axis.z, 0.0f) << what;
    EXPECT_EQ(axis.w, 0.0f) << what;
}

TEST(MediaDirection, AxesFollowConstructionAndCopiesNotTheSetter)
{
    // The x axis is (cos, sin) of the angle and the y axis is a quarter turn further, (-sin, cos).
    // At 90 that gives (0, 1) and (-1, 0).
    MediaDirection direction(90);
    ExpectAxis(direction.XAxis(), 0.0f, 1.0f, "x axis at 90");
    ExpectAxis(direction.YAxis(), -1.0f, 0.0f, "y axis at 90");

    // The value becomes 0 while the axes still belong to 90. Code that uses the setter therefore
    // sees old axes until the object is copied or assigned.
    direction.SetValue(0, nullptr);
    ExpectAxis(direction.XAxis(), 0.0f, 1.0f, "the setter leaves the axes");

    // The copy takes the value 0 and computes from it, giving (1, 0) and (0, 1), instead of taking
    // over the source's axes.
    MediaDirection copy(direction);
    ExpectAxis(copy.XAxis(), 1.0f, 0.0f, "a copy recomputes");
    ExpectAxis(copy.YAxis(), 0.0f, 1.0f, "a copy recomputes");

    MediaDirection assigned(45);
    assigned = MediaDirection(180);
    ExpectAxis(assigned.XAxis(), -1.0f, 0.0f, "assignment recomputes");
}

TEST(MediaSector, ClockwiseDirectionsOneDrawEach)
{
    struct Case {
        unsigned int direction, spread;
        int draw;
        float x, y;
    };
    // Vectors are (cos, -sin), so 90 points to negative y. For direction 0 and spread 30, draw 0
    // gives -30 degrees and (0.866, 0.5), while the largest draw, 32767, gives +30 degrees and
    // (0.866, -0.5).
    const Case cases[] = {{90, 0, 1234, 0.0f, -1.0f},          // spread 0: always the same vector
                          {0, 30, 0, 0.8660254f, 0.5f},         // draw 0: direction - spread
                          {0, 30, 32767, 0.8660254f, -0.5f}};  // draw max: direction + spread
    for (const Case& c : cases) {
        MediaSector sector;
        sector.value = c.direction;
        sector.spread.value = c.spread;
        // The draw is made on a copy, so the test also covers that direction and spread both
        // survive copying.
        const MediaSector copy(sector);
        EXPECT_EQ(copy.spread.value, c.spread);
        SeedForNextDraw(c.draw);
        // next[0] is the draw that RandomDirection is about to use and next[1] the one after it.
        // Finding next[1] afterwards proves that one number was consumed, even for spread 0, where
        // the draw has no effect on the result. Skipping it there would shift later random values.
        const std::vector<int> next = SequenceFromSeed(SceneRandom::State(), 2);
        const D3DXVECTOR3 v = copy.RandomDirection();
        EXPECT_NEAR(v.x, c.x, 1e-5f) << c.direction << "/" << c.spread;
        EXPECT_NEAR(v.y, c.y, 1e-5f) << c.direction << "/" << c.spread;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(SceneRandom::Next(), next[1]) << "exactly one draw";
    }
}

TEST(MediaRectangle, SixIntegersReadDirectlyAndCopiedIntoFreshLists)
{
    Log log;
    RecordingControl watcher("W", &log);
    MediaRectangle source;
    int v = -2;
    // v runs from -2 to 3, so the fields hold -200 to 300 in steps of 100, in the order in which
    // they are stored.
    for (MediaParamTB<int>* p : std::initializer_list<MediaParamTB<int>*>{&source.left, &source.right, &source.top,
                                                                         &source.bottom, &source.extra1, &source.extra2})
        p->value = v++ * 100;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });
    EXPECT_EQ(bytes, ByteBuilder().I32(-200).I32(-100).I32(0).I32(100).I32(200).I32(300).bytes);

    MediaRectangle read;
    // Attached before the read, so a read that went through the setter would leave an entry in the
    // log.
    read.left.AttachControl(&watcher);
    StoredReader r(bytes);
    EXPECT_TRUE(read.Read(r.archive));
    EXPECT_EQ(read.left.value, -200);
    EXPECT_EQ(read.extra2.value, 300);
    EXPECT_TRUE(log.empty()) << "stored directly: no control is called";

    const MediaRectangle copy(read);
    EXPECT_EQ(copy.bottom.value, 100);
    // The source's left has two controls by now, its undo control and the watcher; the copy must
    // not take over the watcher.
    EXPECT_EQ(copy.left.ControlCount(), 1u) << "a fresh list with its own undo control";

    MediaRectangle cut;
    // Thirteen bytes: three whole integers and one byte of the fourth. Left, right and top are
    // filled, then bottom fails, and it and both extras keep their zero.
    StoredReader shortRead(ByteBuilder().I32(5).I32(6).I32(7).U8(1).bytes);
    EXPECT_FALSE(cut.Read(shortRead.archive));
    EXPECT_EQ(cut.top.value, 7) << "what was read before the cut is kept";
    EXPECT_EQ(cut.bottom.value, 0);
    EXPECT_EQ(cut.extra2.value, 0);
}

TEST(MediaQuad, CentredCornersAndTheirStoredForm)
{
    MediaQuad quad;
    quad.SetCentred(D3DXVECTOR3(100, 50, 3), 40, 20);
    // The centre (100, 50) with width 40 and height 20 spans x 80 to 120 and y 40 to 60. Corners
    // run top left, bottom left, top right, bottom right, so corners 0 and 3 are opposite.
    const float expected[4][3] = {{80, 40, 3}, {80, 60, 3}, {120, 40, 3}, {120, 60, 3}};
    ByteBuilder stored;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(quad.corners[i].value == D3DXVECTOR3(expected[i])) << "corner " << i;
        stored.F32(expected[i][0]).F32(expected[i][1]).F32(expected[i][2]);
    }
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { quad.Write(a); });
    EXPECT_EQ(bytes, stored.bytes);

    MediaQuad read;
    StoredReader r(bytes);
    EXPECT_TRUE(read.Read(r.archive));
    EXPECT_TRUE(read.corners[3].value == D3DXVECTOR3(120, 60, 3));

    // A non-finite component keeps that whole corner; the others are read.
    std::vector<uint8_t> bad = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A corner takes twelve bytes, three floats, so offset 4 is the y of the first one.
    std::memcpy(&bad[4], &nan, 4);  // corner 0 y
    MediaQuad partly;
    partly.corners[0].value = D3DXVECTOR3(1, 1, 1);
    StoredReader rb(bad);
    // False reports the bad corner, but reading goes on. Corner 1 comes out right because all
    // twelve bytes of corner 0 were consumed before it was rejected.
    EXPECT_FALSE(partly.Read(rb.archive));
    EXPECT_TRUE(partly.corners[0].value == D3DXVECTOR3(1, 1, 1));
    EXPECT_TRUE(partly.corners[1].value == D3DXVECTOR3(80, 60, 3));
}

TEST(MediaQuad, RandomPointDrawsYThenX)
{
    MediaQuad quad;
    // Setting the two opposite corners is enough, since the point is placed between corners 0 and
    // 3. Their z of 5 does not reach the result, which has z 0.
    quad.corners[0].value = D3DXVECTOR3(10, 0, 5);
    quad.corners[3].value = D3DXVECTOR3(-10, 100, 5);  // corner 3 left of corner 0
    SeedForNextDraw(32767);
    const uint32_t start = SceneRandom::State();
    const std::vector<int> draws = SequenceFromSeed(start, 3);
    const D3DXVECTOR3 p = quad.RandomPoint();
    EXPECT_EQ(p.y, 100.0f) << "the first draw (the maximum) places y";
    // The span is -10 - 10 = -20, so a negative width is allowed: a draw of 0 would give x = 10
    // and 32767 would give -10. The second draw is used here, and swapping the two would change
    // both coordinates.
    EXPECT_FLOAT_EQ(p.x, 10.0f + static_cast<float>(draws[1] / 32767.0 * -20.0f));
    EXPECT_GE(p.x, -10.0f);
    EXPECT_LE(p.x, 10.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(SceneRandom::Next(), draws[2]) << "exactly two draws";
}

TEST(SmartColorHSB, HueSaturationBrightnessToColour)
{
    struct Case {
        unsigned int h, s, b;
        float r, g, bl;
    };
    // Hue 30 is halfway from red to yellow, hence green 0.5. Saturation 0 leaves grey at the
    // brightness, 40 giving 0.4, and saturation 50 lifts the lowest channel to 0.5. Hue 360 is
    // expected as (1, 0, 1), not as the red of hue 0, so wrapping the hue would fail here.
    const Case cases[] = {{0, 100, 100, 1, 0, 0},     {120, 100, 100, 0, 1, 0}, {240, 100, 100, 0, 0, 1},
                          {30, 100, 100, 1, 0.5f, 0}, {200, 0, 40, 0.4f, 0.4f, 0.4f},
                          {360, 100, 100, 1, 0, 1},   {300, 50, 100, 1, 0.5f, 1}};
    for (const Case& c : cases) {
        SmartColorHSB colour;
        colour.SetHSB(c.h, c.s, c.b);
        const D3DXCOLOR& rgba = colour.Colour();
        EXPECT_NEAR(rgba.r, c.r, 1e-6f) << c.h << "," << c.s << "," << c.b;
        EXPECT_NEAR(rgba.g, c.g, 1e-6f) << c.h << "," << c.s << "," << c.b;
        EXPECT_NEAR(rgba.b, c.bl, 1e-6f) << c.h << "," << c.s << "," << c.b;
        EXPECT_EQ(rgba.a, 1.0f);
    }
    const SmartColorHSB fresh;
    EXPECT_TRUE(fresh.Colour() == D3DXCOLOR(0, 0, 0, 1)) << "the default is black, alpha 1";
}

TEST(SmartColorHSB, AReadColourStaysUntilAComponentIsSetOrCopied)
{
    SmartColorHSB written;
    written.SetHSB(120, 100, 100);
    std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { written.Write(a); });
    // Three integers for hue, saturation and brightness, then the computed colour as four floats,
    // red to alpha.
    EXPECT_EQ(bytes, ByteBuilder().U32(120).U32(100).U32(100).F32(0).F32(1).F32(0).F32(1).bytes);

    // A document whose stored colour disagrees with its H, S, B: red stored for green.
    bytes = ByteBuilder().U32(120).U32(100).U32(100).F32(1).F32(0).F32(0).F32(0.5f).bytes;
    Log log;
    RecordingControl other("other", &log);
    SmartColorHSB read;
    // Joins the hue's list to show who hears of a change; the read and SetHSB must both leave its
    // log empty.
    read.hue.AttachControl(&other);
    StoredReader r(bytes);
    EXPECT_TRUE(read.Read(r.archive));
    EXPECT_TRUE(read.Colour() == D3DXCOLOR(1, 0, 0, 0.5f)) << "used as read";

    const SmartColorHSB copy(read);
    EXPECT_NEAR(copy.Colour().g, 1.0f, 1e-6f) << "a copy computes from H, S, B";
    EXPECT_EQ(copy.Colour().r, 0.0f);
    // The control attached to the source's hue is not carried over.
    EXPECT_EQ(copy.hue.ControlCount(), 2u) << "its undo control and the copy itself";

    // These are the very values already held, yet the colour must go from the stored red to green.
    // SetHSB therefore has to recompute even when no component changes.
    read.SetHSB(120, 100, 100);
    EXPECT_TRUE(log.empty()) << "SetHSB tells only the undo controls";
    EXPECT_NEAR(read.Colour().g, 1.0f, 1e-6f);

    // Here the change travels by notification: the colour listens to its own components, and
    // brightness 50 halves the green.
    read.brightness.SetValue(50, nullptr);
    EXPECT_NEAR(read.Colour().g, 0.5f, 1e-6f) << "the setter recomputes";
}

TEST(FontMediaParam, DefaultsAndAFaceNameKeptInFull)
{
    const FontMediaParam standard;
    EXPECT_EQ(standard.height, 32);
    EXPECT_EQ(standard.weight, 700u);
    EXPECT_EQ(standard.third, 0);
    EXPECT_EQ(standard.faceName, L"Arial");

    FontMediaParam font;
    font.height = -12;
    // 300 characters is far beyond the 32 of a Windows LOGFONT face name, so going through such a
    // fixed buffer would cut it.
    font.faceName = ds_string(300, L'F');
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { font.Write(a); });
    // Weight and the third value were left alone and are stored with their defaults, 700 and 0.
    EXPECT_EQ(bytes, ByteBuilder().I32(-12).U32(700).I32(0).Str(font.faceName).bytes);
    FontMediaParam read;
    StoredReader r(bytes);
    EXPECT_TRUE(read.Read(r.archive));
    EXPECT_EQ(read.faceName.size(), 300u);
    EXPECT_EQ(FontMediaParam(read).height, -12);
}

}  // namespace
