// 3D objects drawn on a real device through the slide show (Stretch: picture pixels
// are back-buffer pixels): the clock's hands at a set time, posed butterflies, leaves
// from both sides, what draws nothing, the states the two draw operations leave, all
// again after a device reset; and the unlit mesh draw itself, pixel by pixel.
#include "ThreeDSceneFixture.h"

#include "DemoMeshes.h"

#include "params/SceneRandom.h"
#include "render/Light2D.h"
#include "resources/MeshLoading.h"
#include "support/NonFiniteRecorder.h"

#include <cmath>

namespace {

constexpr int kCentre = 128;
// The band picture's colours at a column: red below 64, green to 128, blue to 192.
const Rgba kGreenBand{0, 255, 0}, kBlueBand{0, 0, 255};

bool IsDark(const Rgba& c) { return c.r < 60 && c.g < 60 && c.b < 60; }

class ThreeDDrawTest : public ThreeDSceneFixture {
protected:
    void PlayList(ObjectList objects)
    {
        ASSERT_EQ(Load(WriteEffectSlide(Recipe(), std::move(objects)), kPlacementStretch), S_OK);
        PlayAt(0.0);
    }

    // The clock at the picture's centre, size 400 (hands 4 px wide, 100 and 128 px long).
    static std::unique_ptr<DS_ClockConstructor> CentredClock()
    {
        auto clock = std::make_unique<DS_ClockConstructor>();
        clock->clockRectangle.extra1.value = kCentre;
        clock->clockRectangle.extra2.value = kCentre;
        return clock;
    }
    static std::unique_ptr<DS_ButterflyConstructor> Butterfly(bool textured, float wingScale)
    {
        auto butterfly = std::make_unique<DS_ButterflyConstructor>();
        if (textured) butterfly->texture.SetKey(kWingPicture);
        butterfly->wingScale = wingScale;
        return butterfly;
    }

    // Dark on both hands' centre lines at 03:30 (hour 105 degrees, minute 180) and the
    // dial's white at twelve.
    void ExpectHalfPastThree()
    {
        SetClockTime(0, 3, 30);
        Redraw();
        const PixelProbe probe = ProbeBackBuffer();
        for (int d : {20, 60, 120}) EXPECT_TRUE(IsDark(probe.At(kCentre, kCentre + d))) << "minute hand at " << d;
        const float a = DegreesToRadians(105.0f);
        for (int d : {20, 60, 90}) {
            const int x = static_cast<int>(kCentre + d * std::sin(a)), y = static_cast<int>(kCentre - d * std::cos(a));
            EXPECT_TRUE(IsDark(probe.At(x, y))) << "hour hand at " << d << ": " << ToString(probe.At(x, y));
        }
        EXPECT_TRUE(probe.Near(kCentre, kCentre - 60, {255, 255, 255}, 8)) << "the dial at twelve";
        const int x = static_cast<int>(kCentre + 112 * std::sin(a)), y = static_cast<int>(kCentre - 112 * std::cos(a));
        EXPECT_TRUE(probe.Near(x, y, {255, 255, 255}, 8)) << "beyond the hour hand's reach";
    }

    // CULLMODE and ALPHABLENDENABLE after a draw of the context that found them dirty.
    template <class Draw>
    void ExpectStatesLeftClean(Draw draw, const char* what)
    {
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        draw();
        device_->EndScene();
        DWORD cull = 0, blend = 1;
        device_->GetRenderState(D3DRS_CULLMODE, &cull);
        device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        EXPECT_EQ(cull, DWORD{D3DCULL_NONE}) << what;
        EXPECT_EQ(blend, DWORD{FALSE}) << what;
    }
};

TEST_F(ThreeDDrawTest, TheClockShowsHalfPastThreeAndAgainAfterAReset)
{
    PlayList(List(CentredClock()));
    ExpectHalfPastThree();
    ASSERT_TRUE(ResetDeviceWithScene());
    ExpectHalfPastThree();
}

TEST_F(ThreeDDrawTest, APosedButterflysBodyShowsAtEachHeading)
{
    // The body (50 px long, tilted 17.5 degrees head up while flying slowly) across the
    // picture at headings 0 (head right) and 180 (head left), end on at 90.
    struct Case {
        float heading;
        int x1, y1, x2, y2;  // two points on the body's axis, or off it when seen end on
        bool onAxis;
    } cases[] = {{0, 138, 124, 118, 131, true}, {90, 144, 128, 112, 128, false}, {180, 118, 124, 138, 131, true}};
    PlayList(List(Butterfly(true, 0.0f)));  // wings of size 0: the body alone
    for (const Case& c : cases) {
        PoseButterfly(0, kCentre, kCentre, c.heading, 0.0f);
        Redraw();
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(kCentre, kCentre, {0x20, 0x20, 0x20}, 6)) << c.heading << ": "
                                                                         << ToString(probe.At(kCentre, kCentre));
        EXPECT_EQ(IsDark(probe.At(c.x1, c.y1)), c.onAxis) << c.heading << ": " << ToString(probe.At(c.x1, c.y1));
        EXPECT_EQ(IsDark(probe.At(c.x2, c.y2)), c.onAxis) << c.heading << ": " << ToString(probe.At(c.x2, c.y2));
        EXPECT_FALSE(IsDark(probe.At(kCentre, kCentre + 16))) << c.heading << ": the body is slim";
    }
}

TEST_F(ThreeDDrawTest, WingsBlendOverThePictureAndUntexturedWingsAreWhite)
{
    struct Case {
        bool textured;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        PlayList(List(Butterfly(c.textured, 1.0f)));
        PoseButterfly(0, kCentre, kCentre, 0.0f, 45.0f);  // both wings raised over the body
        Redraw();
        const Rgba pixel = ProbeBackBuffer().At(140, 108);  // over the blue band
        if (c.textured) {
            // Half-alpha red once or twice over blue: some of each, neither whole.
            EXPECT_TRUE(pixel.r >= 100 && pixel.r <= 215 && pixel.b >= 40 && pixel.b <= 150 && pixel.g < 20)
                << ToString(pixel);
        } else {
            EXPECT_TRUE(pixel.r > 245 && pixel.g > 245 && pixel.b > 245) << ToString(pixel);
        }
    }
}

TEST_F(ThreeDDrawTest, LeavesShowBothSidesAndWithoutATextureNothing)
{
    struct Case {
        bool textured;
        float turn;  // about the leaf's own y axis
        Rgba expected;
    } cases[] = {{true, 0, {255, 128, 0}}, {true, 180, {255, 128, 0}}, {false, 0, kBlueBand}};
    for (const Case& c : cases) {
        PlayList(List(Leaves(1, c.textured)));
        auto& item = dynamic_cast<DS_LeafFallAnim&>(*Array(0).Items().at(0)->Controller());
        item.position._41 = 150;
        item.position._42 = kCentre;
        for (auto& r : item.rotations) r = {0.0f, 0.0f};
        item.rotations[1].angle = c.turn;
        Redraw();
        EXPECT_TRUE(ProbeBackBuffer().Near(150, kCentre, c.expected, 4)) << c.turn;
    }
}

// The numbers drawn from the sequence between two of its states (the butterflies are
// the slide's only drawers, and draw only for their decisions and the ends of glides).
int DrawsBetween(uint32_t from, uint32_t to)
{
    const uint32_t saved = SceneRandom::State();
    SceneRandom::Seed(from);
    int draws = 0;
    for (; SceneRandom::State() != to && draws < 100000; ++draws) SceneRandom::Next();
    SceneRandom::Seed(saved);
    return draws;
}

// A one-slide show of butterflies comes round again and again: each showing restarts
// the controller's clock while the butterflies fly on. Each showing flies as the first
// did: they move on the picture, and they keep making their random decisions (climbs,
// dives, speed changes and turns), counted by the numbers drawn, in the second and the
// tenth showing within 30 % of the first.
TEST_F(ThreeDDrawTest, EveryShowingOfAButterflySlideFliesAsTheFirst)
{
    auto butterflies = Butterfly(true, 1.0f);
    butterflies->instanceCount.value = 4;
    PlayList(List(std::move(butterflies)));
    constexpr int kShowings = 10, kFramesPerShowing = 300;  // 5 s each
    double now = 0.0;
    std::vector<int> draws;
    for (int showing = 1; showing <= kShowings; ++showing) {
        SCOPED_TRACE(showing);
        Show().StartSlide();
        const uint32_t start = SceneRandom::State();
        PixelProbe first = ProbeBackBuffer();
        for (int frame = 0; frame < kFramesPerShowing; ++frame) {
            now += 1.0 / 60.0;
            PlayAt(now);
            if (frame == 30) first = ProbeBackBuffer();
            if (frame == 90 && (showing == 1 || showing == kShowings)) {
                EXPECT_GT(Differing(first, ProbeBackBuffer()), 20) << "the butterflies moved in a second";
            }
        }
        draws.push_back(DrawsBetween(start, SceneRandom::State()));
    }
    ASSERT_GT(draws[0], 40) << "four butterflies decide about every quarter second of clock";
    for (int showing : {2, kShowings})
        EXPECT_NEAR(draws[showing - 1], draws[0], 0.3 * draws[0]) << "showing " << showing << " drew " << draws[showing - 1]
                                                                  << ", the first " << draws[0];
}

TEST_F(ThreeDDrawTest, APartWithoutAMeshAndAnEmptyArrayDrawNothing)
{
    auto butterfly = Butterfly(true, 1.0f);
    butterfly->bodyMesh.SetKey(DS_FileLink3(99, L"common_res.dll").Key());  // no such mesh
    butterfly->mesh.SetKey(DS_FileLink3(98, L"common_res.dll").Key());
    PlayList(List(std::move(butterfly), Leaves(0)));
    PoseButterfly(0, kCentre, kCentre, 0.0f, 45.0f);
    Redraw();
    const PixelProbe probe = ProbeBackBuffer();
    for (int x : {100, 140, 170}) EXPECT_TRUE(probe.Near(x, kCentre, x < 128 ? kGreenBand : kBlueBand, 2)) << x;
    EXPECT_TRUE(MeshObject(0).Parts()[0].mesh.vertexBuffer.Get() == nullptr);
    EXPECT_TRUE(Array(1).Items().empty());
}

TEST_F(ThreeDDrawTest, BothDrawOperationsLeaveCullingOffAndBlendingOff)
{
    PlayList(List(Butterfly(true, 1.0f), Leaves(3)));
    ExpectStatesLeftClean([&] { MeshObject(0).Render(&Light()); }, "mesh parts");
    ExpectStatesLeftClean([&] { Array(1).Render(&Light()); }, "node array");
    ASSERT_TRUE(ResetDeviceWithScene());
    PlayAt(0.5);
    ExpectStatesLeftClean([&] { MeshObject(0).Render(&Light()); }, "mesh parts after a reset");
    ExpectStatesLeftClean([&] { Array(1).Render(&Light()); }, "node array after a reset");
}

TEST_F(ThreeDDrawTest, HugeSizesAreSkippedByTheTransformCheckAndTheShowGoesOn)
{
    struct Row {
        const char* setting;
        std::function<std::unique_ptr<DS_ABObj_Constructor>()> make;
    };
    const Row rows[] = {
        {"butterfly size", [] {
             auto b = Butterfly(true, 1.0f);
             b->size.value = 4294967295u;
             return std::unique_ptr<DS_ABObj_Constructor>(std::move(b));
         }},
        {"wing scale", [] { return std::unique_ptr<DS_ABObj_Constructor>(Butterfly(true, 3e38f)); }},
        {"clock size", [] {
             auto c = CentredClock();
             c->size.value = 4294967295u;
             return std::unique_ptr<DS_ABObj_Constructor>(std::move(c));
         }},
        {"leaf size", [this] {
             auto l = Leaves(4);
             l->drift.itemSize.value = 4294967295u;
             l->drift.spin.value = 4294967295u;
             return std::unique_ptr<DS_ABObj_Constructor>(std::move(l));
         }},
    };
    for (const Row& row : rows) {
        NonFiniteRecorder recorder;
        PlayList(List(row.make()));
        for (double t = 0.1; t < 1.0; t += 0.1) PlayAt(t);
        DWORD cull = 0;
        device_->GetRenderState(D3DRS_CULLMODE, &cull);
        EXPECT_EQ(cull, DWORD{D3DCULL_NONE}) << row.setting;
        // These sizes stay within float range through every product: nothing non-finite
        // reaches a choke point.
        EXPECT_EQ(NonFiniteRecorder::Places(), std::vector<std::string>{}) << row.setting;
    }
}

// The unlit mesh draw under the view's y-down projection: a triangle clockwise on the
// screen and its mirror, with and without a texture, opaque and translucent.
TEST_F(ThreeDDrawTest, UnlitMeshPartsTakeTheTexelTimesWhiteAndCullByWinding)
{
    PlayList({});
    DemoMesh clockwise;  // right, then down-left: clockwise with y down
    clockwise.vertices = {{100, 100, 0, 0, 0}, {160, 100, 0, 1, 0}, {100, 160, 0, 0, 1}};
    clockwise.indices = {0, 1, 2};
    DemoMesh mirrored = clockwise;
    mirrored.indices = {0, 2, 1};
    const ComHolder<IDirect3DTexture9> opaqueRed = SolidTexture(0xFFFF0000), halfRed = SolidTexture(0x80FF0000);
    struct Case {
        const char* what;
        const DemoMesh& mesh;
        IDirect3DTexture9* texture;
        unsigned char drawFlag, cullFlag;
        Rgba expected;
    } cases[] = {
        {"clockwise, opaque texel", clockwise, opaqueRed.Get(), 0, 1, {255, 0, 0}},
        {"clockwise, no texture: white", clockwise, nullptr, 0, 1, {255, 255, 255}},
        {"clockwise, half alpha, translucent part", clockwise, halfRed.Get(), 1, 1, {128, 127, 0}},
        {"mirror, culled counter-clockwise", mirrored, opaqueRed.Get(), 0, 1, kGreenBand},
        {"mirror, culled clockwise", mirrored, opaqueRed.Get(), 0, 0, {255, 0, 0}},
        {"mirror, translucent: drawn again", mirrored, opaqueRed.Get(), 1, 1, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string x = MeshToX(c.mesh);
        TexturedMesh mesh;
        CopyMeshRecord(LoadMeshFromMemory(device_.Get(), x.data(), x.size(), kMeshVertexSize), mesh);
        mesh.texture.Share(c.texture);
        mesh.drawFlag = c.drawFlag;
        DS_Frame node;
        node.cullFlag = c.cullFlag;
        Redraw();
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);  // the draw sets what it relies on
        device_->SetRenderState(D3DRS_ZENABLE, TRUE);
        Light().DrawMeshNodes(mesh, {&node});
        device_->EndScene();
        EXPECT_TRUE(ProbeBackBuffer().Near(110, 110, c.expected, 3)) << c.what << ": "
                                                                      << ToString(ProbeBackBuffer().At(110, 110));
    }
}

}  // namespace
