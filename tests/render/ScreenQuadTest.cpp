// Vertex record layouts and picture placement in a viewport (Fit, Fill, back buffer).
#include "render/RenderFixture.h"
#include "render/ScreenQuad.h"
#include "render/VertexRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

TEST(VertexRecords, LayoutsStridesAndFormats)
{
    struct Case {
        const char* name;
        size_t size;
        DWORD fvf;
        size_t expectedSize;
        DWORD expectedFvf;
    };
    const Case cases[] = {
        {"PT", sizeof(DX_V::PT), DX_V::PT::kFVF, 20, 0x102},    {"PCT", sizeof(DX_V::PCT), DX_V::PCT::kFVF, 24, 0x142},
        {"PNT", sizeof(DX_V::PNT), DX_V::PNT::kFVF, 32, 0x112}, {"RC", sizeof(DX_V::RC), DX_V::RC::kFVF, 20, 0x44},
        {"PC", sizeof(DX_V::PC), DX_V::PC::kFVF, 16, 0x42},     {"RCT", sizeof(DX_V::RCT), DX_V::RCT::kFVF, 28, 0x144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, c.expectedSize) << c.name;
        EXPECT_EQ(c.fvf, c.expectedFvf) << c.name;
    }
    // Field order as packed.
    EXPECT_EQ(offsetof(DX_V::PCT, colour), 12u);
    EXPECT_EQ(offsetof(DX_V::PCT, u), 16u);
    EXPECT_EQ(offsetof(DX_V::PNT, nx), 12u);
    EXPECT_EQ(offsetof(DX_V::PNT, u), 24u);
    EXPECT_EQ(offsetof(DX_V::RC, colour), 16u);
    EXPECT_EQ(offsetof(DX_V::RCT, u), 20u);
    EXPECT_EQ(offsetof(DX_V::PC, colour), 12u);
    EXPECT_EQ(sizeof(ScreenQuad), 80u);
}

TEST(ScreenQuadPlacement, InitialQuad)
{
    ScreenQuad q;
    InitScreenQuad(q);
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.v[i].x, 0.0f);
        EXPECT_EQ(q.v[i].y, 0.0f);
        EXPECT_EQ(q.v[i].z, 1.0f);
        EXPECT_EQ(q.v[i].u, u[i]);
        EXPECT_EQ(q.v[i].v, v[i]);
    }
}

// Expected rectangle (left, top, right, bottom) for a picture in a viewport.
struct PlacementCase {
    const char* what;
    uint32_t pictureW, pictureH;
    int32_t viewW, viewH;
    float fit[4];
    float fill[4];
};

void ExpectRect(const ScreenQuad& q, const float (&r)[4], const char* what)
{
    const float xs[4] = {r[0], r[0], r[2], r[2]}, ys[4] = {r[3], r[1], r[3], r[1]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(q.v[i].x) && std::isfinite(q.v[i].y)) << what << " vertex " << i;
        EXPECT_NEAR(q.v[i].x, xs[i], 1e-3) << what << " vertex " << i;
        EXPECT_NEAR(q.v[i].y, ys[i], 1e-3) << what << " vertex " << i;
        EXPECT_EQ(q.v[i].z, 1.0f) << what;
    }
}

TEST(ScreenQuadPlacement, FitAndFillTable)
{
    const PlacementCase cases[] = {
        // 4:3 in 16:9: Fit leaves bands left and right, Fill is as wide as the viewport.
        {"4:3 in 16:9", 640, 480, 1600, 900, {200, 0, 1400, 900}, {0, -150, 1600, 1050}},
        // Same aspect: the strict comparison takes the second branch; both give the viewport.
        {"same aspect", 320, 240, 800, 600, {0, 0, 800, 600}, {0, 0, 800, 600}},
        // Taller picture in a wide viewport.
        {"portrait", 100, 200, 400, 100, {175, 0, 225, 100}, {0, -350, 400, 450}},
        // A missing picture has size 0: aspect 1, never 0/0.
        {"zero picture", 0, 0, 200, 100, {50, 0, 150, 100}, {0, -50, 200, 150}},
        {"zero width", 0, 300, 200, 100, {50, 0, 150, 100}, {0, -50, 200, 150}},
        // An empty viewport places an empty rectangle, finite.
        {"zero viewport", 640, 480, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"zero viewport width", 640, 480, 0, 100, {0, 50, 0, 50}, {-66.6667f, 0, 66.6667f, 100}},
    };
    for (const PlacementCase& c : cases) {
        ScreenQuad fit, fill;
        InitScreenQuad(fit);
        InitScreenQuad(fill);
        FitQuadLetterbox(fit, c.pictureW, c.pictureH, c.viewW, c.viewH);
        FitQuadCrop(fill, c.pictureW, c.pictureH, c.viewW, c.viewH);
        ExpectRect(fit, c.fit, c.what);
        ExpectRect(fill, c.fill, c.what);
    }
}

using ScreenQuadDevice = RenderFixture;

TEST_F(ScreenQuadDevice, BackBufferRectangleAndScaling)
{
    ScreenQuad q;
    InitScreenQuad(q);
    SetScreenQuadToBackBuffer(device_.Get(), q);
    ExpectRect(q, {0, 0, float(kWidth), float(kHeight)}, "back buffer");

    // A 128 x 64 viewport maps onto the 256 x 256 back buffer: x times 2, y times 4.
    SetScreenQuadCorners(q, 10, 5, 20, 10);
    ScaleQuadToBackBuffer(device_.Get(), q, 128, 64);
    ExpectRect(q, {20, 20, 60, 60}, "scaled");

    // A zero viewport side divides as 1.
    SetScreenQuadCorners(q, 1, 1, 1, 1);
    ScaleQuadToBackBuffer(device_.Get(), q, 0, 256);
    ExpectRect(q, {256, 1, 512, 2}, "zero viewport width");

    // Without a device the quad stays as it was.
    ScaleQuadToBackBuffer(nullptr, q, 1, 1);
    ExpectRect(q, {256, 1, 512, 2}, "no device");
}

}  // namespace
