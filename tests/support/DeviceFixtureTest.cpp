// The device fixture itself: a real device under Wine draws, and the probe reads
// the back buffer and an off-screen render target back.
#include "support/DeviceFixture.h"

#include <gtest/gtest-spi.h>

namespace {

// The layout must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the colour, with sizeof
// as the stride.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

using DeviceFixtureTest = DeviceFixture;

TEST_F(DeviceFixtureTest, QuadDrawnWhereItShouldBe)
{
    // Only colour is cleared. Depth testing is on by default with an automatic depth buffer, but
    // the quad's z of 0 passes the default less-or-equal test against any stored depth.
    ASSERT_TRUE(SUCCEEDED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0)));
    const D3DCOLOR red = D3DCOLOR_ARGB(255, 255, 0, 0);
    // Direct3D 9 puts pixel centres on whole coordinates, so edges at 63.5 and 191.5 cover exactly
    // pixels 64 to 191 each way.
    const ScreenVertex quad[4] = {
        {63.5f, 63.5f, 0, 1, red}, {191.5f, 63.5f, 0, 1, red}, {63.5f, 191.5f, 0, 1, red}, {191.5f, 191.5f, 0, 1, red}};
    ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    device_->EndScene();

    const PixelProbe probe = ProbeBackBuffer();
    struct Case {
        int x, y;
        Rgba expected;
    };
    // Two points inside the quad must be red; x = 20 lies left of it and y = 230 below it, so
    // those keep the clear colour.
    const Case cases[] = {{128, 128, {255, 0, 0}}, {80, 180, {255, 0, 0}}, {20, 128, {0, 0, 255}},
                          {128, 230, {0, 0, 255}}};
    for (const Case& c : cases) EXPECT_TRUE(probe.Near(c.x, c.y, c.expected));
}

TEST_F(DeviceFixtureTest, RenderTargetReadBackWithAlpha)
{
    ComHolder<IDirect3DTexture9> target;
    ASSERT_TRUE(SUCCEEDED(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_DEFAULT, target.Receive(), nullptr)));
    ComHolder<IDirect3DSurface9> surface;
    target->GetSurfaceLevel(0, surface.Receive());
    // Setting the target also resets the viewport to its full size, so the Clear below reaches all
    // 64 x 64 pixels.
    device_->SetRenderTarget(0, surface.Get());
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(128, 10, 200, 30), 1.0f, 0);

    const PixelProbe probe = ProbeSurface(surface.Get());
    EXPECT_TRUE(probe.Near(32, 32, {10, 200, 30, 128}, 1, true));
    // Colours match the line above, so only alpha, 128 against 255, can make this comparison fail.
    EXPECT_FALSE(probe.Near(32, 32, {10, 200, 30, 255}, 1, true)) << "the alpha channel is compared";
}

// A pixel the probe does not hold is a failure of the test that asked, never black.
TEST_F(DeviceFixtureTest, ReadsOutsideTheSurfaceFailTheTest)
{
    // Black is also the colour a refused read returns, so only the recorded failure tells the two
    // apart.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    const PixelProbe probe = ProbeBackBuffer();
    ASSERT_TRUE(probe.Valid());
    // Valid coordinates end at 255, so 256 is the first one refused.
    EXPECT_NONFATAL_FAILURE(probe.At(int(kWidth), 0), "outside the 256 x 256 surface");
    EXPECT_NONFATAL_FAILURE(probe.At(0, int(kHeight)), "outside");
    EXPECT_NONFATAL_FAILURE(probe.At(-1, 5), "outside");
    EXPECT_NONFATAL_FAILURE((void)probe.Near(5, -1, {0, 0, 0}), "outside");
    // A null surface makes the constructor return early, leaving the probe not valid.
    const PixelProbe unreadable(device_.Get(), nullptr);
    EXPECT_NONFATAL_FAILURE(unreadable.At(1, 1), "could not be read back");
}

}  // namespace
