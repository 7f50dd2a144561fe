// The render-target pair on the real device: composition swapped and read back, the
// saved targets restored, pairs without textures refused, and release across a reset.
#include "render/RenderFixture.h"
#include "resources/RenderTargetPair.h"

namespace {

// Drives a pair of render targets through create, begin, swap and end on the fixture's device, and
// judges the result by pixels read back and by comparing surface pointers. Begin puts the current
// texture in place of the back buffer, Swap hands that texture out and draws on into the other,
// and End puts the saved surfaces back. The tests draw by clearing whatever target is bound, so
// the colour found in a texture or in the back buffer tells where the drawing went. A swap counts
// only between Begin and End, and the textures must be released before the device is reset.
class PairTest : public RenderFixture {
protected:
    // GetRenderTarget adds a reference, which the returned holder gives up again. Used as a
    // temporary in an expectation it lasts until the comparison is done, and leaves no reference
    // behind that could disturb a later reset.
    ComHolder<IDirect3DSurface9> RenderTarget0()
    {
        ComHolder<IDirect3DSurface9> s;
        device_->GetRenderTarget(0, s.Receive());
        return s;
    }
    ComHolder<IDirect3DSurface9> DepthSurface()
    {
        ComHolder<IDirect3DSurface9> s;
        // With no depth surface set the call fails with a "not found" code. That is an expected
        // answer while composing, so it is turned into an empty holder.
        if (FAILED(device_->GetDepthStencilSurface(s.Receive()))) s.Reset();
        return s;
    }
    ComHolder<IDirect3DSurface9> BackBuffer()
    {
        ComHolder<IDirect3DSurface9> s;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, s.Receive());
        return s;
    }
    PixelProbe ProbeTexture(IDirect3DTexture9* texture)
    {
        ComHolder<IDirect3DSurface9> level;
        if (texture) texture->GetSurfaceLevel(0, level.Receive());
        return ProbeSurface(level.Get());
    }
    // Clears the colour only. Asking for depth as well would make Clear fail between Begin and
    // End, where no depth surface is bound.
    void ClearTarget(D3DCOLOR colour) { device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0); }
};

TEST_F(PairTest, SwapHandsBackWhatWasDrawnAndEndRestoresTheTargets)
{
    RenderTargetPair pair;
    ASSERT_TRUE(pair.Create(device_.Get(), 64, 32));
    EXPECT_EQ(pair.Width(), 64u);
    EXPECT_EQ(pair.Height(), 32u);
    // Plain pointers without a reference of their own: they serve for comparing and probing while
    // the pair keeps its textures.
    IDirect3DTexture9* first = pair.Current();
    IDirect3DTexture9* second = pair.Texture(1);
    ASSERT_EQ(first, pair.Texture(0));

    // Blue marks the back buffer, so that red or green drawn there by mistake would show in the
    // last probe.
    ClearTarget(kBlue);  // the back buffer
    ASSERT_TRUE(pair.Begin(device_.Get()));
    EXPECT_EQ(DepthSurface().Get(), nullptr) << "no depth surface while composing";
    ClearTarget(kRed);

    EXPECT_EQ(pair.Swap(device_.Get()), first) << "hands back the texture drawn so far";
    EXPECT_EQ(pair.Current(), second);
    EXPECT_TRUE(ProbeTexture(first).Near(8, 8, {255, 0, 0, 255}, 1, true));
    EXPECT_TRUE(ProbeTexture(second).Near(8, 8, {0, 0, 0, 255}, 1, true)) << "the new target starts opaque black";
    ClearTarget(kGreen);

    EXPECT_EQ(pair.Swap(device_.Get()), second) << "a second swap returns the second texture";
    EXPECT_EQ(pair.Current(), first) << "and makes the first current again";
    EXPECT_TRUE(ProbeTexture(second).Near(8, 8, {0, 255, 0}));

    pair.End(device_.Get());
    EXPECT_EQ(RenderTarget0().Get(), BackBuffer().Get());
    EXPECT_NE(DepthSurface().Get(), nullptr) << "the depth surface is back";
    EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, {0, 0, 255})) << "composition never touched the back buffer";
}

// A swap the device refuses (here: the pair's textures belong to another device than
// the one asked to swap) answers null and changes nothing: the result drawn so far stays
// current and is not cleared.
TEST_F(PairTest, ASwapTheDeviceRefusesKeepsTheResultDrawnSoFar)
{
    RenderTargetPair pair;
    ASSERT_TRUE(pair.Create(device_.Get(), 64, 32));
    IDirect3DTexture9* first = pair.Current();
    ASSERT_TRUE(pair.Begin(device_.Get()));
    ClearTarget(kRed);

    D3DPRESENT_PARAMETERS pp = PresentParameters(64, 64);
    ComHolder<IDirect3DDevice9> other;
    ASSERT_TRUE(SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, other.Receive())));
    EXPECT_EQ(pair.Swap(other.Get()), nullptr) << "the other device cannot render into the pair";
    EXPECT_EQ(pair.Current(), first) << "the texture drawn so far stays current";
    EXPECT_EQ(pair.Index(), 0);
    // End goes to the device that ran Begin, since that is where the saved targets belong.
    pair.End(device_.Get());
    EXPECT_TRUE(ProbeTexture(first).Near(8, 8, {255, 0, 0, 255}, 1, true)) << "and keeps what was drawn";
}

TEST_F(PairTest, PairsWithoutTexturesStartNoComposition)
{
    struct Case {
        const char* what;
        uint32_t width, height;
    };
    const Case cases[] = {{"zero width", 0, 64}, {"zero height", 64, 0}, {"zero size", 0, 0}};
    for (const Case& c : cases) {
        RenderTargetPair pair;
        // A valid pair comes first, so that the failing Create has textures to lose. It must not
        // leave the old 32 x 32 pair usable under a refused size.
        ASSERT_TRUE(pair.Create(device_.Get(), 32, 32));
        EXPECT_FALSE(pair.Create(device_.Get(), c.width, c.height)) << c.what;
        EXPECT_FALSE(pair.HasTextures()) << c.what << ": the old textures are gone";
        EXPECT_EQ(pair.Current(), nullptr) << c.what;
        EXPECT_FALSE(pair.Begin(device_.Get())) << c.what;
        EXPECT_EQ(pair.Swap(device_.Get()), nullptr) << c.what;
        // End without a successful Begin has no saved targets to restore and must leave the bound
        // one alone.
        pair.End(device_.Get());
        EXPECT_EQ(RenderTarget0().Get(), BackBuffer().Get()) << c.what << ": the target never changed";
    }

    RenderTargetPair idle;
    ASSERT_TRUE(idle.Create(device_.Get(), 32, 32));
    // This pair has textures but was not begun, so Swap must neither exchange the indices nor bind
    // a texture as the target.
    EXPECT_EQ(idle.Swap(device_.Get()), nullptr) << "no swap outside Begin .. End";
    EXPECT_EQ(idle.Current(), idle.Texture(0));
    EXPECT_EQ(RenderTarget0().Get(), BackBuffer().Get());

    RenderTargetPair never;
    EXPECT_FALSE(never.Begin(device_.Get()));
    EXPECT_EQ(never.Swap(device_.Get()), nullptr);
    EXPECT_FALSE(never.Create(nullptr, 16, 16)) << "no device";
}

TEST_F(PairTest, CreateFromCopiesTheSourceOnlyWhenGiven)
{
    ComHolder<IDirect3DTexture9> source = SolidTexture(0xFF20C040);
    RenderTargetPair pair;
    ASSERT_TRUE(pair.CreateFrom(device_.Get(), source.Get(), 512, 512));
    EXPECT_EQ(pair.Width(), 512u);
    // The source colour is written as alpha, red, green, blue and the probe takes red, green,
    // blue, alpha: 0xFF20C040 becomes {0x20, 0xC0, 0x40, 0xFF}. The tolerance of 2 leaves room for
    // rounding when the source is scaled to 512 x 512.
    EXPECT_TRUE(ProbeTexture(pair.Current()).Near(100, 300, {0x20, 0xC0, 0x40, 0xFF}, 2, true));

    RenderTargetPair plain;
    // A null source is no failure: the pair is made at the asked size. Its pixels are not checked,
    // as nothing was copied into them.
    ASSERT_TRUE(plain.CreateFrom(device_.Get(), nullptr, 128, 64));
    EXPECT_TRUE(plain.HasTextures());
    EXPECT_EQ(plain.Height(), 64u);
}

TEST_F(PairTest, ReleasedBeforeAResetAndCreatedAgain)
{
    RenderTargetPair pair;
    ASSERT_TRUE(pair.Create(device_.Get(), 64, 64));
    // Render targets live in the default pool, and Reset fails while one of them exists.
    pair.Release();
    EXPECT_FALSE(pair.HasTextures());
    EXPECT_FALSE(pair.Begin(device_.Get())) << "released: no composition";

    ASSERT_TRUE(SUCCEEDED(ResetDevice())) << "no default-pool object left alive";

    // Release is not final: the same object takes a new Create once the device is back.
    ASSERT_TRUE(pair.Create(device_.Get(), 64, 64));
    ASSERT_TRUE(pair.Begin(device_.Get()));
    ClearTarget(kGreen);
    pair.End(device_.Get());
    EXPECT_TRUE(ProbeTexture(pair.Current()).Near(32, 32, {0, 255, 0}));
}

}  // namespace
