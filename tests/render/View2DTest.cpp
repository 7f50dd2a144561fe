// The 2D view: placement matrices for Stretch, Fit, Fill and the whole target, centre
// offset and parallax, the fill scale that maps screen points back, and the border
// bands drawn on the real device, written again only when the frame's size changes.
#include "render/View2D.h"
#include "render/RenderFixture.h"
#include "support/DeviceRefusals.h"

#include <cmath>

namespace {

class View2DTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        g_device = device_.Get();
    }
    void TearDown() override
    {
        g_device = nullptr;
        RenderFixture::TearDown();
    }

    static D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y)
    {
        D3DXVECTOR3 out;
        const D3DXVECTOR3 in(x, y, 0);
        D3DXVec3TransformCoord(&out, &in, &m);
        return out;
    }
    static bool IsFinite(const D3DXMATRIX& m)
    {
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(static_cast<const float*>(m)[i])) return false;
        return true;
    }
};

TEST_F(View2DTest, PlacementMapsTheFrameOntoItsRectangle)
{
    // A 400 x 100 picture (aspect 4:1) in the 256 x 256 viewport.
    struct Case {
        int32_t mode;
        float left, top, right, bottom;  // where the frame's corners land, in viewport pixels
    };
    const Case cases[] = {
        {kPlacementStretch, 0, 0, 256, 256},
        {kPlacementFit, 0, 96, 256, 160},
        {kPlacementFill, -384, 0, 640, 256},
        {kPlacementWholeTarget, 0, 0, 256, 256},
    };
    for (const Case& c : cases) {
        View2D view;
        view.Setup(400, 100, 256, 256, 400, 100, c.mode, true);
        const D3DXVECTOR3 topLeft = Apply(view.placement, 0, 0);
        const D3DXVECTOR3 bottomRight = Apply(view.placement, 400, 100);
        EXPECT_NEAR(topLeft.x, c.left, 0.01) << "mode " << c.mode;
        EXPECT_NEAR(topLeft.y, c.top, 0.01) << "mode " << c.mode;
        EXPECT_NEAR(bottomRight.x, c.right, 0.01) << "mode " << c.mode;
        EXPECT_NEAR(bottomRight.y, c.bottom, 0.01) << "mode " << c.mode;
    }
}

TEST_F(View2DTest, FillScaleOfAWidePicture)
{
    // Fit of 400 x 100 in 256 x 256 is 64 high with R.left = 0: Fill scales by 256 / 64.
    ViewCamera fill;
    fill.Setup(400, 100, 256, 256, kPlacementFill, true);
    EXPECT_FLOAT_EQ(fill.inverseFillScale[0], 0.25f);
    EXPECT_FLOAT_EQ(fill.inverseFillScale[1], 0.25f);
    EXPECT_FLOAT_EQ(fill.unitsPerPixel, 400.0f / 256.0f);

    ViewCamera stretch;
    stretch.Setup(400, 100, 256, 256, kPlacementStretch, true);
    EXPECT_FLOAT_EQ(stretch.inverseFillScale[0], 1.0f);
    EXPECT_FLOAT_EQ(stretch.inverseFillScale[1], 0.25f);

    ViewCamera fit;
    fit.Setup(400, 100, 256, 256, kPlacementFit, true);
    EXPECT_FLOAT_EQ(fit.inverseFillScale[0], 1.0f);
    EXPECT_EQ(fit.fitRect.top, 96);
    EXPECT_EQ(fit.fitRect.bottom, 160);
}

TEST_F(View2DTest, CentreOffsetAndParallax)
{
    View2D view;
    view.Setup(200, 100, 256, 256, 400, 200, kPlacementWholeTarget, true);
    D3DXMATRIX object;
    D3DXMatrixTranslation(&object, 5, 7, 0);
    EXPECT_EQ(view.ComposeWorld(object), object) << "whole target, offset inactive: the object matrix";

    view.SetCentreOffset(true, 150, 80, 400, 200);  // 50 left of and 20 above the picture's centre
    view.SetZoom(1.0f);
    EXPECT_EQ(view.ComposeWorld(object), object) << "zoom 1: identity parallax";
    view.SetZoom(2.0f);  // depth 50: the full offset once more
    const D3DXVECTOR3 shifted = Apply(view.ComposeWorld(object), 0, 0);
    EXPECT_FLOAT_EQ(shifted.x, 5 + 50);
    EXPECT_FLOAT_EQ(shifted.y, 7 + 20);

    view.Setup(200, 100, 256, 256, 400, 200, kPlacementFit, true);
    view.SetZoom(1.0f);
    const D3DXVECTOR3 centred = Apply(view.ComposeWorld(object), 0, 0);
    EXPECT_FLOAT_EQ(centred.x, 5 + (100 - 150)) << "the camera centre moves to the frame's centre";
    EXPECT_FLOAT_EQ(centred.y, 7 + (50 - 80));
}

TEST_F(View2DTest, AMissingPictureKeepsEveryMatrixFinite)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        View2D view;
        view.Setup(0, 0, 256, 256, 0, 0, mode, false);
        EXPECT_TRUE(IsFinite(view.placement)) << mode;
        EXPECT_TRUE(IsFinite(view.camera->fillMatrix)) << mode;
        EXPECT_TRUE(IsFinite(view.camera->objectMatrix)) << mode;
        View2D empty;
        empty.Setup(0, 0, 0, 0, 0, 0, mode, false);
        EXPECT_TRUE(IsFinite(empty.placement) && IsFinite(empty.projection)) << mode;
    }
}

TEST_F(View2DTest, BordersShowThePictureCentreAroundAFittedFrame)
{
    // The bands show one texel of the picture at a uniform coordinate; a one-colour
    // picture makes the expected band colour independent of filtering.
    ComHolder<IDirect3DTexture9> picture = SolidTexture(D3DCOLOR_XRGB(200, 40, 90));
    View2D view;
    view.Setup(256, 128, 256, 256, 256, 128, kPlacementFit, false);  // bands above and below
    view.TextureBorders(picture.Get());

    BeginDraw(D3DCOLOR_XRGB(0, 0, 0), true);
    view.DrawBorders();
    EndDraw();
    const PixelProbe probe = ProbeBackBuffer();
    EXPECT_TRUE(probe.Near(128, 20, {200, 40, 90}));   // top band
    EXPECT_TRUE(probe.Near(128, 235, {200, 40, 90}));  // bottom band
    EXPECT_TRUE(probe.Near(128, 128, {0, 0, 0}));      // the frame itself is not a band

    View2D missing;
    missing.Setup(256, 128, 256, 256, 256, 128, kPlacementFit, false);
    missing.TextureBorders(nullptr);
    BeginDraw(D3DCOLOR_XRGB(0, 0, 255), true);
    missing.DrawBorders();
    EndDraw();
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 20, {0, 0, 255})) << "no picture: no band is drawn";
}

// Layouts come several times a frame, and locking a band the device has drawn waits
// for the device: the bands are written when the frame's size changes (or a write
// failed), not at every layout.
TEST_F(View2DTest, BordersAreWrittenAgainOnlyForANewFrameSize)
{
    ComHolder<IDirect3DTexture9> picture = SolidTexture(D3DCOLOR_XRGB(200, 40, 90));
    View2D view;
    view.Setup(256, 128, 256, 256, 256, 128, kPlacementFit, false);  // frame rows 64 to 192
    view.TextureBorders(picture.Get());
    const auto bottomBandAt = [&](int y) {
        BeginDraw(D3DCOLOR_XRGB(0, 0, 0), true);
        view.DrawBorders();
        EndDraw();
        return ProbeBackBuffer().Near(128, y, {200, 40, 90});
    };
    ASSERT_TRUE(bottomBandAt(200));
    {
        DeviceRefusals refusals(device_.Get());  // a lock of the bottom band is refused, and counted
        refusals.RefuseLockOf(view.borders[2].vertexBuffer.Get());
        for (int i = 0; i < 3; ++i) view.Setup(256, 128, 256, 256, 256, 128, kPlacementFit, false);
        EXPECT_EQ(refusals.RefusedLocks(), 0) << "the same size: no band is locked";
        view.Setup(256, 64, 256, 256, 256, 64, kPlacementFit, false);  // frame rows 96 to 160
        EXPECT_EQ(refusals.RefusedLocks(), 1) << "a new size is written";
    }
    EXPECT_FALSE(bottomBandAt(170)) << "the refused band still lies below row 224";
    view.Setup(256, 64, 256, 256, 256, 64, kPlacementFit, false);
    EXPECT_TRUE(bottomBandAt(170)) << "the refused write is made at the next layout";
}

}  // namespace
