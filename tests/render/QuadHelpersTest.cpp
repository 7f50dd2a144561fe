// Quads of every vertex kind on the real device: drawn where they should be, alpha
// levels within tolerance, rewrites that keep what they should, and the guards (no
// buffer, too small a buffer, hostile alphas, non-finite coordinates of mesh and
// in-memory quads).
#include "common/FiniteCheck.h"
#include "render/QuadHelpers.h"
#include "render/RenderFixture.h"
#include "support/NonFiniteRecorder.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using QuadTest = RenderFixture;

// One pixel with its expected colour. The tolerance is wider in the tests that blend, where
// interpolation and rounding move the result by a few steps.
struct Probe {
    int x, y;
    Rgba expected;
    int tolerance;
};

// The checks are not fatal, so one run reports every wrong pixel of a case, with what naming the
// case.
void ExpectPixels(const PixelProbe& probe, std::initializer_list<Probe> cases, const char* what)
{
    for (const Probe& c : cases) EXPECT_TRUE(probe.Near(c.x, c.y, c.expected, c.tolerance)) << what;
}

TEST_F(QuadTest, RedTransformedQuadWhereItShouldBe)
{
    SimpleMesh quad;
    CreateQuadRC(device_.Get(), quad, kRed, PixelQuad(64, 32, 192, 160));
    ASSERT_TRUE(quad.vertexBuffer);
    EXPECT_EQ(quad.vertexCount, 4u);
    EXPECT_EQ(quad.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(quad.primitiveCount, 2u);
    const std::vector<DX_V::RC> v = ReadVertices<DX_V::RC>(quad, 4);
    ASSERT_EQ(v.size(), 4u);
    // An untransposed check of the rectangle's own coordinates: this untextured kind is not moved
    // by half a pixel, unlike the DX_V::RCT quads.
    EXPECT_EQ(v[0].y, 160.0f) << "vertex 0 is bottom-left";
    EXPECT_EQ(v[3].x, 192.0f) << "vertex 3 is top-right";
    EXPECT_EQ(v[1].z, 0.0f);
    EXPECT_EQ(v[1].rhw, 1.0f) << "the quad's z becomes rhw";

    BeginDraw(kBlue);
    SetStreamRC(device_.Get(), quad);
    device_->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
    EndDraw();
    // Two points lie inside, one of them near the bottom-left corner; the others lie to the left,
    // below and to the right of the rectangle.
    ExpectPixels(ProbeBackBuffer(),
                 {{128, 96, {255, 0, 0}, 2}, {70, 150, {255, 0, 0}, 2}, {30, 96, {0, 0, 255}, 2},
                  {128, 200, {0, 0, 255}, 2}, {220, 40, {0, 0, 255}, 2}},
                 "red quad");
}

TEST_F(QuadTest, CornerAlphasBlendAcrossTheQuad)
{
    struct Case {
        const char* what;
        float a, b, c, d;  // bottom-left, bottom-right, top-left, top-right
        std::initializer_list<Probe> probes;
    };
    // The quad spans x 0..256 and y 0..256; values interpolate linearly between corners.
    const Case cases[] = {
        {"left opaque, right clear", 1, 0, 1, 0,
         {{2, 128, {253, 0, 2}, 4}, {128, 128, {128, 0, 127}, 4}, {253, 128, {2, 0, 253}, 4}}},
        {"top opaque, bottom clear", 0, 0, 1, 1, {{128, 2, {253, 0, 2}, 4}, {128, 253, {2, 0, 253}, 4}}},
        {"hostile values clamp, NaN clear", kNaN, -3, 7, kInf, {{2, 2, {255, 0, 0}, 4}, {128, 253, {2, 0, 253}, 4}}},
    };
    // The quad is made once, opaque red. The passes below rewrite only its alphas, so a case must
    // set all four corners and cannot depend on the one before.
    SimpleMesh quad;
    CreateQuadRC(device_.Get(), quad, 0xFFFF0000, PixelQuad(0, 0, 256, 256));
    for (const Case& c : cases) {
        // The arguments run bottom-left, bottom-right, top-left, top-right, which is not the
        // vertex order: b goes to vertex 2 and c to vertex 1. In the hostile case NaN and -3
        // become 0 while 7 and infinity become 1, the same picture as top opaque, bottom clear.
        SetQuadRCAlpha(quad, c.a, c.b, c.c, c.d);
        BeginDraw(kBlue);
        SetStreamRC(device_.Get(), quad);
        device_->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
        EndDraw();
        ExpectPixels(ProbeBackBuffer(), c.probes, c.what);
    }
    // Bytes are trunc(clamp(x, 0, 1) x 255) with NaN 0; RGB untouched.
    SetQuadRCAlpha(quad, 0.5f, kNaN, 2.0f, -1.0f);
    const std::vector<DX_V::RC> v = ReadVertices<DX_V::RC>(quad, 4);
    ASSERT_EQ(v.size(), 4u);
    // 0.5 x 255 = 127.5, which is cut to 127 = 0x7F; rounding would have given 0x80.
    EXPECT_EQ(v[0].colour, 0x7FFF0000u) << "a: bottom-left";
    EXPECT_EQ(v[2].colour, 0x00FF0000u) << "b: bottom-right";
    EXPECT_EQ(v[1].colour, 0xFFFF0000u) << "c: top-left";
    EXPECT_EQ(v[3].colour, 0x00FF0000u) << "d: top-right";
}

TEST_F(QuadTest, RectRewritesKeepColours)
{
    SimpleMesh quad;
    CreateQuadRC(device_.Get(), quad, 0x80FF0000, PixelQuad(0, 0, 10, 10));
    // Only the positions change. The alpha byte 0x80 is 128 of 255, so red over blue gives about
    // 128 red and 127 blue in the new place.
    SetQuadRCRect(quad, PixelQuad(128, 0, 256, 256));
    BeginDraw(kBlue);
    SetStreamRC(device_.Get(), quad);
    device_->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
    EndDraw();
    ExpectPixels(ProbeBackBuffer(), {{192, 128, {128, 0, 127}, 3}, {64, 128, {0, 0, 255}, 2}}, "moved, half alpha kept");
}

TEST_F(QuadTest, ColourQuadPCDrawsVertexColourAndAlpha)
{
    SimpleMesh quad;
    CreateQuadPC(device_.Get(), quad, kGreen, PixelQuad(0, 0, 10, 10));
    SetQuadPCRect(quad, PixelQuad(64, 64, 192, 192));
    // The alpha byte passed here is 0. If it were stored, the quad would vanish and the probe in
    // the middle would read blue.
    SetQuadPCColour(quad, 0x00FF0000);  // red, alpha kept (opaque)
    BeginDraw(kBlue);
    DrawColourQuadPC(device_.Get(), quad);
    EndDraw();
    ExpectPixels(ProbeBackBuffer(), {{128, 128, {255, 0, 0}, 2}, {32, 128, {0, 0, 255}, 2}}, "opaque red");

    // Texture stage states stay on the device until something changes them, so the switch to
    // vertex colour made for this draw has to be undone or later textured draws would lose their
    // texture.
    DWORD arg = 0;
    device_->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
    EXPECT_EQ(arg, DWORD{D3DTA_TEXTURE}) << "stage 0 arguments go back to the texture";

    // 0.25 x 255 = 63.75 is cut to 63, which leaves 255 - 63 = 192 of the blue background.
    SetQuadPCAlpha(quad, 0.25f, 0.25f, 0.25f, 0.25f);
    BeginDraw(kBlue);
    DrawColourQuadPC(device_.Get(), quad);
    EndDraw();
    ExpectPixels(ProbeBackBuffer(), {{128, 128, {63, 0, 192}, 3}}, "quarter alpha");
}

TEST_F(QuadTest, TexturedTransformedQuadAndItsAlpha)
{
    ComHolder<IDirect3DTexture9> green = SolidTexture(kGreen);
    // The baseline includes the holder's own reference, so the checks below measure only what the
    // quad adds.
    const ULONG refs = RefCount(green.Get());
    TexturedQuad quad;
    SetQuadRCTTexture(device_.Get(), quad, green.Get(), PixelQuad(64, 64, 192, 192));
    EXPECT_EQ(RefCount(green.Get()), refs + 1) << "the quad holds its own reference";
    // Taking and releasing must balance: an extra reference would keep the texture alive for good,
    // and a missing one would let it be destroyed while the quad still points to it.
    SetQuadRCTTexture(device_.Get(), quad, green.Get(), PixelQuad(64, 64, 192, 192));
    EXPECT_EQ(RefCount(green.Get()), refs + 1) << "passing the same texture again keeps one reference";

    const std::vector<DX_V::RCT> v = ReadVertices<DX_V::RCT>(quad, 4);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[3].u, 1.0f);

    struct Case {
        float alpha;
        Rgba inside;
    };
    // Half alpha is stored as 127, giving 127 green over 128 blue. NaN and -2 act as 0 and show
    // the background; 9 acts as 1.
    const Case cases[] = {{1.0f, {0, 255, 0}}, {0.5f, {0, 127, 128}}, {0.0f, {0, 0, 255}},
                          {kNaN, {0, 0, 255}}, {-2.0f, {0, 0, 255}},  {9.0f, {0, 255, 0}}};
    for (const Case& c : cases) {
        // One alpha serves all four corners here, unlike the four separate values of
        // SetQuadRCAlpha.
        SetQuadRCTAlpha(quad, c.alpha);
        DrawTexturedRCT(quad, kBlue);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(128, 128, c.inside, 2)) << "alpha " << c.alpha;
        EXPECT_TRUE(probe.Near(32, 32, {0, 0, 255})) << "alpha " << c.alpha;
    }

    SetQuadRCTRect(quad, PixelQuad(0, 0, 64, 64));
    EXPECT_EQ(ReadVertices<DX_V::RCT>(quad, 4)[1].x, -0.5f) << "half a pixel left of the rectangle's";
}

// Red and green texels in turn over the whole back buffer: a quad on pixel edges that
// sampled half a texel aside would show their mix.
TEST_F(QuadTest, ATexturedTransformedQuadOnPixelEdgesShowsItsTexelsSharp)
{
    // Neighbours differ both across and down, so a shift along either axis mixes red with green.
    const auto texel = [](UINT x, UINT y) { return ((x ^ y) & 1) ? kRed : kGreen; };
    ComHolder<IDirect3DTexture9> checker;
    // The texture has the size of the back buffer, so one texel falls on one pixel and the
    // expected colour of pixel (x, y) is simply texel(x, y).
    ASSERT_EQ(device_->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, checker.Receive(), nullptr),
              S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(checker->LockRect(0, &locked, nullptr, 0), S_OK);
    // Rows are Pitch bytes apart, which may be more than the width x 4, so the row is found in
    // bytes first and only then indexed as colours.
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch)[x] = texel(x, y);
    checker->UnlockRect(0);

    TexturedQuad quad;
    SetQuadRCTTexture(device_.Get(), quad, checker.Get(), PixelQuad(0, 0, float(kWidth), float(kHeight)));
    // Linear filtering is what exposes a half-texel shift, as an average of neighbours. Point
    // sampling would still return a pure red or green.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawTexturedRCT(quad, kBlue);
    const PixelProbe probe = ProbeBackBuffer();
    int differing = 0;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            const D3DCOLOR e = texel(x, y);
            // The expected colour is unpacked from its 0xAARRGGBB form. Misses are counted so that
            // a shifted quad gives one failure with a total instead of one for each pixel.
            differing += !probe.Near(int(x), int(y), {uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)}, 1);
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(QuadTest, PictureQuadFromPositions)
{
    SimpleMesh quad;
    // Makes the buffer and sets the counts only; the positions come from WriteQuadPositions, which
    // needs this buffer to exist.
    AttachQuadBufferPT(device_.Get(), quad);
    ASSERT_TRUE(quad.vertexBuffer);
    EXPECT_EQ(quad.vertexCount, 4u);
    EXPECT_EQ(quad.primitiveCount, 2u);
    // Three floats per corner in strip order: bottom-left, top-left, bottom-right, top-right.
    const float xyz[12] = {32, 224, 1, 32, 128, 1, 224, 224, 1, 224, 128, 1};
    WriteQuadPositions(quad, xyz);
    // A texture of one colour makes the probes depend on the positions alone, not on the texture
    // coordinates.
    ComHolder<IDirect3DTexture9> red = SolidTexture(kRed);

    BeginDraw(kBlue, true);
    device_->SetTexture(0, red.Get());
    SetStreamPT(device_.Get(), quad);
    device_->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
    device_->SetTexture(0, nullptr);
    EndDraw();
    ExpectPixels(ProbeBackBuffer(), {{128, 176, {255, 0, 0}, 2}, {128, 64, {0, 0, 255}, 2}}, "lower half");
}

TEST_F(QuadTest, RewritesWithoutASuitableBufferWriteNothing)
{
    // None of these calls has a buffer to write to, so they must return without touching memory
    // and leave the mesh empty.
    SimpleMesh empty;
    SetQuadRCRect(empty, PixelQuad(0, 0, 1, 1));
    SetQuadPCAlpha(empty, 1, 1, 1, 1);
    const float xyz[12] = {};
    WriteQuadPositions(empty, xyz);
    CreateQuadRC(nullptr, empty, kRed, PixelQuad(0, 0, 1, 1));  // no device: no buffer
    EXPECT_FALSE(empty.vertexBuffer);
    EXPECT_EQ(empty.vertexCount, 0u);
    EXPECT_EQ(empty.primitiveCount, 0u);

    // A DX_V::PC buffer (64 bytes) cannot hold four DX_V::RCT records (112 bytes).
    SimpleMesh small;
    CreateQuadPC(device_.Get(), small, kRed, PixelQuad(1, 2, 3, 4));
    // Without a size check this write would run 112 - 64 = 48 bytes past the end of the buffer.
    // The four different numbers given to CreateQuadPC let the checks below tell old contents from
    // new.
    SetQuadRCTRect(small, PixelQuad(100, 100, 200, 200));
    const std::vector<DX_V::PC> v = ReadVertices<DX_V::PC>(small, 4);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_EQ(v[1].y, 2.0f);
    EXPECT_EQ(v[1].colour, kRed);

    BeginDraw(kBlue);
    DrawColourQuadPC(device_.Get(), empty);  // no buffer: nothing drawn
    EndDraw();
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0, 0, 255}));

    VertexBufferRecord record;
    // A refusal leaves the record empty, with no buffer and a count of 0. The valid request after
    // the loop shows that a record which was refused can be used again.
    for (uint32_t count : {0u, 65537u, 0xFFFFFFFFu}) {
        CreateQuadVertexBuffer(device_.Get(), count, record);
        EXPECT_FALSE(record.buffer) << count;
        EXPECT_EQ(record.vertexCount, 0u) << count;
    }
    CreateQuadVertexBuffer(device_.Get(), 4, record);
    EXPECT_TRUE(record.buffer);
    EXPECT_EQ(record.vertexCount, 4u);
}

TEST_F(QuadTest, NonFiniteCoordinatesNeverReachTheDevice)
{
    // The recorder must exist before the calls it is to observe.
    NonFiniteRecorder recorder;
    ScreenQuad bad = PixelQuad(10, 10, 20, 20);
    // One bad coordinate in one corner is enough to reject the whole quad.
    bad.v[2].x = kNaN;
    SimpleMesh quad;
    CreateQuadRC(device_.Get(), quad, kRed, bad);
    // Element 3 is the x of the second corner.
    const float xyz[12] = {0, 0, 0, kInf, 0, 0, 0, 0, 0, 0, 0, 0};
    SimpleMesh picture;
    AttachQuadBufferPT(device_.Get(), picture);
    WriteQuadPositions(picture, xyz);
    // One entry per rejected write, in call order, carrying the name of the helper that noticed.
    EXPECT_EQ(NonFiniteRecorder::Places(), (std::vector<std::string>{"CreateQuadRC", "WriteQuadPositions"}));

    // Every corner goes to the origin, not just the bad one: zeroing a single corner would leave a
    // visible, distorted shape. rhw stays 1.
    for (const DX_V::RC& v : ReadVertices<DX_V::RC>(quad, 4)) {
        EXPECT_EQ(v.x, 0.0f) << "a degenerate quad, which draws nothing";
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
    }
    for (const DX_V::PT& v : ReadVertices<DX_V::PT>(picture, 4)) EXPECT_EQ(v.x, 0.0f);
}

TEST_F(QuadTest, ColouredTexturedCornersWrittenOnlyWhenFinite)
{
    // The last corner has its own z, so a writer that copied one z to all corners would fail.
    const D3DXVECTOR3 corners[4] = {{16, 240, 1}, {16, 16, 1}, {240, 240, 1}, {240, 16, 0.5f}};
    struct Case {
        const char* what;
        int corner, axis;  // the coordinate made non-finite; corner -1: none
        float value;
    };
    const Case cases[] = {
        {"finite", -1, 0, 0},      {"NaN x of the first corner", 0, 0, kNaN},
        {"infinite y", 2, 1, kInf}, {"negative infinite z of the last corner", 3, 2, -kInf},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 given[4] = {corners[0], corners[1], corners[2], corners[3]};
        // The vector is indexed as three floats, so axis 0, 1 and 2 are x, y and z.
        if (c.corner >= 0) given[c.corner][c.axis] = c.value;
        // The 9s are neither 0 nor a coordinate of any corner, so a position left unwritten cannot
        // pass for a written or a zeroed one.
        DX_V::PCT quad[4] = {{9, 9, 9, 0x80FF0000, 0, 1},
                             {9, 9, 9, 0x80FF0000, 0, 0},
                             {9, 9, 9, 0x8000FF00, 1, 1},
                             {9, 9, 9, 0x8000FF00, 1, 0}};
        const DX_V::PCT before[4] = {quad[0], quad[1], quad[2], quad[3]};

        // A new recorder for each case starts with an empty list, which is why the expected list
        // never holds more than one name.
        NonFiniteRecorder recorder;
        WriteQuadCornersPCT(quad, given);
        const bool finite = c.corner < 0;
        EXPECT_EQ(NonFiniteRecorder::Places(),
                  finite ? std::vector<std::string>{} : std::vector<std::string>{"WriteQuadCornersPCT"})
            << c.what;
        for (int i = 0; i < 4; ++i) {
            // The outcome is all or nothing: one bad value zeroes the positions of all four
            // corners, while colours and texture coordinates keep what they had.
            EXPECT_EQ(quad[i].x, finite ? corners[i].x : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].y, finite ? corners[i].y : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].z, finite ? corners[i].z : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].colour, before[i].colour) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].u, before[i].u) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].v, before[i].v) << c.what << ", corner " << i;
        }
    }
}

TEST_F(QuadTest, ColouredTexturedCoordinatesWrittenOnlyWhenFinite)
{
    // Coordinates above 1 are legitimate, since they repeat the texture: 2.5 times across and 3
    // times down with wrapping. Only values that are not finite are rejected, so nothing is
    // clamped.
    const float uv[4][2] = {{0, 3}, {0, 0}, {2.5f, 3}, {2.5f, 0}};
    struct Case {
        const char* what;
        int corner, axis;  // the coordinate made non-finite; corner -1: none
        float value;
    };
    const Case cases[] = {
        {"finite", -1, 0, 0},
        {"NaN u of the first corner", 0, 0, kNaN},
        {"infinite v", 2, 1, kInf},
        {"negative infinite u of the last corner", 3, 0, -kInf},
    };
    for (const Case& c : cases) {
        float given[4][2] = {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}};
        if (c.corner >= 0) given[c.corner][c.axis] = c.value;
        // As in the corner test, the 9s mark texture coordinates that were not written. The
        // positions are real ones, so that their zeroing in the bad cases can be seen.
        DX_V::PCT quad[4] = {{16, 240, 1, 0x80FF0000, 9, 9},
                             {16, 16, 1, 0x80FF0000, 9, 9},
                             {240, 240, 1, 0x8000FF00, 9, 9},
                             {240, 16, 1, 0x8000FF00, 9, 9}};
        const DX_V::PCT before[4] = {quad[0], quad[1], quad[2], quad[3]};

        NonFiniteRecorder recorder;
        WriteQuadUVPCT(quad, given);
        const bool finite = c.corner < 0;
        EXPECT_EQ(NonFiniteRecorder::Places(),
                  finite ? std::vector<std::string>{} : std::vector<std::string>{"WriteQuadUVPCT"})
            << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad[i].u, finite ? uv[i][0] : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].v, finite ? uv[i][1] : 0.0f) << c.what << ", corner " << i;
            // Zeroing the texture coordinates alone would still draw the quad, filled from a
            // single point of the texture. Moving the corners to one point as well makes it cover
            // nothing; a finite write leaves the positions alone.
            EXPECT_EQ(quad[i].x, finite ? before[i].x : 0.0f) << c.what << ": the quad folds away, corner " << i;
            EXPECT_EQ(quad[i].y, finite ? before[i].y : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].z, finite ? before[i].z : 0.0f) << c.what << ", corner " << i;
            EXPECT_EQ(quad[i].colour, before[i].colour) << c.what << ", corner " << i;
        }
    }
}

TEST_F(QuadTest, GridInterpolatesBetweenCorners)
{
    const DX_V::PT corners[4] = {
        {0, 100, 1, 0, 1}, {0, 0, 1, 0, 0}, {200, 100, 1, 1, 1}, {200, 0, 1, 1, 0}};
    SimpleMesh grid;
    VertexBufferRecord record;
    // Nine vertices are just enough for 2 x 2 cells, which need 3 x 3 points.
    CreateQuadVertexBuffer(device_.Get(), 9, record);
    grid.vertexBuffer = record.buffer;
    grid.vertexCount = record.vertexCount;

    // A single cell has only the corners themselves, in the same order as the input.
    BuildGridMesh(corners, grid, 1, 1);
    std::vector<DX_V::PT> v = ReadVertices<DX_V::PT>(grid, 4);
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i].x) << i;
        EXPECT_EQ(v[i].y, corners[i].y) << i;
        EXPECT_EQ(v[i].v, corners[i].v) << i;
    }

    // 2 x 2: i runs from the P0 side to the P1 side, j from P0 to P2.
    BuildGridMesh(corners, grid, 2, 2);
    // Points are stored i first, three to a column: 1 is halfway from P0 to P1, at (0, 50); 4 is
    // the centre, at (100, 50) with u = 0.5; 6 starts the last column, at P2.
    v = ReadVertices<DX_V::PT>(grid, 9);
    EXPECT_EQ(v[1].x, 0.0f);
    EXPECT_EQ(v[1].y, 50.0f);
    EXPECT_EQ(v[4].x, 100.0f);
    EXPECT_EQ(v[4].y, 50.0f);
    EXPECT_EQ(v[4].u, 0.5f);
    EXPECT_EQ(v[6].x, 200.0f);
    EXPECT_EQ(v[6].y, 100.0f);

    // Too many vertices for the buffer: nothing written.
    BuildGridMesh(corners, grid, 3, 3);
    // 3 x 3 cells need 16 points and the buffer holds 9. Had the grid been written, point 4 would
    // open the second column at x = 66.7; 100 is left from the 2 x 2 grid.
    EXPECT_EQ(ReadVertices<DX_V::PT>(grid, 9)[4].x, 100.0f);
    // A count of 0 divides as 1 (a single column).
    BuildGridMesh(corners, grid, 0, 2);
    // With no division along i the grid is three points from P0 to P2, so point 1 lies halfway, at
    // x = 100. Before this call it was 0, and dividing by the count as given would not have
    // produced a finite value.
    EXPECT_EQ(ReadVertices<DX_V::PT>(grid, 3)[1].x, 100.0f);

    NonFiniteRecorder recorder;
    DX_V::PT bad[4] = {corners[0], corners[1], corners[2], corners[3]};
    // Interpolation would spread one bad corner over much of the grid, so the corners are judged
    // as a set and the points are zeroed.
    bad[3].y = kNaN;
    BuildGridMesh(bad, grid, 2, 2);
    EXPECT_EQ(NonFiniteRecorder::Places(), (std::vector<std::string>{"BuildGridMesh"}));
    for (const DX_V::PT& p : ReadVertices<DX_V::PT>(grid, 9)) EXPECT_TRUE(std::isfinite(p.y) && p.y == 0.0f);

    DX_V::PT scaled;
    // The factor applies to the texture coordinates as well as to the position: x goes from 200 to
    // 400 and v from 1 to 2.
    ScaleVertexPT(scaled, 2.0f, corners[2]);
    EXPECT_EQ(scaled.x, 400.0f);
    EXPECT_EQ(scaled.v, 2.0f);
}

}  // namespace
