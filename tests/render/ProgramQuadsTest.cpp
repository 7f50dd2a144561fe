// The quad helpers that load textures: the loading splash from the program's resources,
// the untextured resource quad, and the square copy of a picture.
#include "render/QuadHelpers.h"
#include "render/RenderFixture.h"

#include <vector>

namespace {

using ProgramQuadTest = RenderFixture;

TEST_F(ProgramQuadTest, TheSplashIsASquareOfTwoThirdsTheHeightCentred)
{
    TexturedQuad splash;
    // The quad starts with a red texture, so the magenta pixel checked at the end shows that
    // CreateSplashQuad replaced it.
    splash.texture = SolidTexture(kRed);
    CreateSplashQuad(device_.Get(), splash);
    ASSERT_TRUE(splash.texture) << "the program's DDS 5";
    D3DSURFACE_DESC level{};
    splash.texture->GetLevelDesc(0, &level);
    EXPECT_EQ(level.Height, 64u) << "one level, the picture's own size rounded up";

    const std::vector<DX_V::RCT> v = ReadVertices<DX_V::RCT>(splash, 4);
    ASSERT_EQ(v.size(), 4u);
    // Written half a pixel up and left, so the texels land on pixel centres.
    const float side = 256.0f * 2.0f / 3.0f, x0 = (256.0f - side) / 2.0f - 0.5f;
    // The side is 256 x 2 / 3 = 170.67, so the square starts at 42.67 - 0.5 = 42.17 and ends at
    // 212.83. One value serves for x and y because both sides of the back buffer are taken as 256.
    EXPECT_FLOAT_EQ(v[1].x, x0) << "top-left";
    EXPECT_FLOAT_EQ(v[1].y, x0);
    EXPECT_FLOAT_EQ(v[2].x, x0 + side) << "bottom-right";
    EXPECT_FLOAT_EQ(v[2].y, x0 + side);
    EXPECT_EQ(v[0].z, 0.0f);
    EXPECT_EQ(v[0].rhw, 1.0f);
    EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 1.0f);

    DrawTexturedRCT(splash, kBlue);
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 128, {255, 0, 255}));
    EXPECT_TRUE(probe.Near(20, 128, {0, 0, 255})) << "outside the square";
}

TEST_F(ProgramQuadTest, TheResourceQuadHasNoTexture)
{
    TexturedQuad quad;
    quad.texture = SolidTexture(kRed);
    // The failed load must drop the red texture set above instead of keeping it, while the
    // rectangle, colours and vertex count are still written.
    SetQuadRCTResource(device_.Get(), quad, PixelQuad(64, 64, 192, 192));
    EXPECT_FALSE(quad.texture) << "the program carries no resource 0";
    const std::vector<DX_V::RCT> v = ReadVertices<DX_V::RCT>(quad, 4);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].y, 191.5f) << "half a pixel up and left";
    EXPECT_EQ(v[3].x, 191.5f);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
}

TEST_F(ProgramQuadTest, SquareTexturesAreResampledCopies)
{
    ComHolder<IDirect3DTexture9> source = SolidTexture(kGreen);
    struct Case {
        int32_t level;
        UINT side;
    };
    // The side is 128 shifted left by the level: level 2 gives 128 x 4 = 512. Levels below 0 count
    // as 0, and those above kMaxSquareTextureLevel count as that limit, so 1000 cannot ask for an
    // enormous texture.
    const Case cases[] = {{0, 128}, {2, 512}, {-4, 128}, {1000, 128u << kMaxSquareTextureLevel}};
    for (const Case& c : cases) {
        // Each case starts with an owner that already holds a texture, so the call has to replace
        // it.
        ComHolder<IDirect3DTexture9> owner = SolidTexture(kRed);
        CreateSquareTexture(device_.Get(), c.level, source.Get(), owner);
        ASSERT_TRUE(owner) << c.level;
        D3DSURFACE_DESC level{};
        owner->GetLevelDesc(0, &level);
        EXPECT_EQ(level.Width, c.side) << c.level;
        EXPECT_EQ(level.Height, c.side) << c.level;
    }

    // The owner starts red and the source is green, so a green pixel shows that the content was
    // copied and not just the size.
    ComHolder<IDirect3DTexture9> owner = SolidTexture(kRed);
    CreateSquareTexture(device_.Get(), 0, source.Get(), owner);
    TexturedQuad quad;
    SetQuadRCTTexture(device_.Get(), quad, owner.Get(), PixelQuad(0, 0, 256, 256));
    DrawTexturedRCT(quad, kBlue);
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0, 255, 0})) << "level 0 holds the source";

    // The owner still holds the copy made above. A null source empties it, so a caller never goes
    // on with an outdated picture.
    CreateSquareTexture(device_.Get(), 0, nullptr, owner);
    EXPECT_FALSE(owner) << "no source, no copy";
}

}  // namespace
