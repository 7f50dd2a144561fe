// The render context's contracts on the real device: every fixed-function draw sets its
// own states (each draw repeated after a draw that dirtied the device), the copy of a
// composed scene on both composition paths, the user's placement kept apart from the
// mode a draw lays out in, the two scope guards, and the finite-checked transform setter.
#include "render/LightFixture.h"
#include "support/NonFiniteRecorder.h"

#include <d3dx9shader.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

namespace {

// Draws with a Direct3D 9 render context and judges it by what comes back from the device: pixels,
// transforms, bound surfaces and reference counts. Pixel tests go through Frame, which resets the
// device, clears, optionally applies DeviceDirt, draws and then probes the back buffer. SlideFrame
// wraps Frame in the order of a slide: picture, objects, bands. Small DS_ABObj subclasses act as
// the objects of a pass, one drawing and dirtying the device, one copying the composed scene. The
// remaining tests change the view, target or transforms directly and check what is left
// afterwards.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Maps target pixels to clip space for a 256 x 256 target: x 0 becomes -1 and 256 becomes 1, while
// y 0 becomes 1 and 256 becomes -1, so y runs downwards. Depth spans 0 to 2, which puts the z of 1
// used by PixelQuad at 0.5, well inside the clip range.
D3DXMATRIX PixelProjection()
{
    D3DXMATRIX m;
    D3DXMatrixOrthoOffCenterLH(&m, 0.0f, 256.0f, 256.0f, 0.0f, 0.0f, 2.0f);
    return m;
}

// Exact comparison with no tolerance, for values that should have been saved and put back, not
// recomputed. A NaN element makes the result false even for a matrix compared with itself.
bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    for (int i = 0; i < 16; ++i)
        if (static_cast<const float*>(a)[i] != static_cast<const float*>(b)[i]) return false;
    return true;
}

// A one-quad DX_V::PCT sprite over picture pixels (left, top)..(right, bottom).
using Sprite = std::array<DX_V::PCT, 4>;
// Corners come in the order top left, top right, bottom left, bottom right, with texture
// coordinates from 0 to 1 across the quad. All four share one colour, whose alpha decides how much
// of the background shows through.
Sprite SpriteQuad(float left, float top, float right, float bottom, D3DCOLOR colour)
{
    return {DX_V::PCT{left, top, 0, colour, 0, 0}, DX_V::PCT{right, top, 0, colour, 1, 0},
            DX_V::PCT{left, bottom, 0, colour, 0, 1}, DX_V::PCT{right, bottom, 0, colour, 1, 1}};
}

// Identity, written out as 16 values, so sprite vertices stay in picture pixels and only the view
// and projection place them on the target.
const D3DXMATRIX kSpriteWorld{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What earlier draws of a frame can leave behind: shaders bound, blending that hides
// everything, stage 0 taking its colour from a black texture factor through generated
// and transformed coordinates, stage 1 multiplying by black, lighting, an alpha test and
// a depth test that pass nothing, and one of the two cull modes.
class DeviceDirt {
public:
    // `black`: the texture stage 1 multiplies by.
    DeviceDirt(IDirect3DDevice9* device, ComHolder<IDirect3DTexture9> black) : device_(device), black_(std::move(black))
    {
        // Paints every covered pixel magenta whatever the texture or vertex colour, so a draw that
        // forgets to unbind the pixel shader gives a plainly wrong colour.
        pixelShader_ = Assemble<IDirect3DPixelShader9>("ps_2_0\ndef c0, 1, 0, 1, 1\nmov oC0, c0\n");
        // Sends every vertex to the same point. Triangles collapse to zero area, so a draw that
        // leaves this shader bound covers no pixels.
        vertexShader_ = Assemble<IDirect3DVertexShader9>("vs_2_0\ndcl_position v0\ndef c0, 0, 0, 0, 1\nmov oPos, c0\n");
        // Scales all coordinates to zero, so a draw that leaves the texture transform on samples a
        // single point of its texture.
        D3DXMatrixScaling(&squash_, 0.0f, 0.0f, 0.0f);
    }

    // Sets each state to a value that spoils a draw relying on it. The caller picks the cull mode
    // because neither value is wrong for every winding: a draw that does not set its own can
    // survive one of them and vanish under the other.
    void Apply(D3DCULL cull) const
    {
        IDirect3DDevice9* d = device_;
        d->SetPixelShader(pixelShader_.Get());
        d->SetVertexShader(vertexShader_.Get());
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        // With these factors the result is destination times one minus source times zero, so the
        // target keeps its old colour and the draw leaves no trace.
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00000000);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        // Takes coordinates from the camera-space position instead of the vertex's own set.
        // Together with the texture transform below, this spoils sampling for a draw that resets
        // only one of the two.
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1 | D3DTSS_TCI_CAMERASPACEPOSITION);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        d->SetTransform(D3DTS_TEXTURE0, &squash_);
        d->SetTexture(1, black_.Get());
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // No depth value passes this comparison, so with the depth test on every pixel is
        // rejected, even right after the depth buffer was cleared to 1.
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
        d->SetRenderState(D3DRS_CULLMODE, cull);
    }

    // Back to what a slide start leaves, the rest at the device's defaults.
    void Undo() const
    {
        IDirect3DDevice9* d = device_;
        d->SetPixelShader(nullptr);
        d->SetVertexShader(nullptr);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTexture(1, nullptr);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

private:
    template <class Shader>
    ComHolder<Shader> Assemble(const char* source) const
    {
        // An assembly failure returns an empty holder. The token buffer is needed only until the
        // shader has been created from it and is released when this function ends.
        ComHolder<ID3DXBuffer> code;
        ComHolder<Shader> shader;
        const UINT length = static_cast<UINT>(std::strlen(source));
        if (FAILED(D3DXAssembleShader(source, length, nullptr, nullptr, 0, code.Receive(), nullptr))) return shader;
        const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        // Decided at compile time, because each branch compiles only for its own shader type: the
        // two create calls take different interface pointers.
        if constexpr (std::is_same_v<Shader, IDirect3DPixelShader9>) {
            device_->CreatePixelShader(tokens, shader.Receive());
        } else {
            device_->CreateVertexShader(tokens, shader.Receive());
        }
        return shader;
    }

    // A plain pointer that holds no reference, so the device must outlive this object.
    IDirect3DDevice9* device_;
    ComHolder<IDirect3DPixelShader9> pixelShader_;
    ComHolder<IDirect3DVertexShader9> vertexShader_;
    ComHolder<IDirect3DTexture9> black_;
    D3DXMATRIX squash_;
};

// Draws a sprite in picture pixels through the context, then leaves the device dirty.
class MarkerObject final : public DS_ABObj {
public:
    MarkerObject(const Sprite& sprite, IDirect3DTexture9* texture, const DeviceDirt& dirt)
        : DS_ABObj(std::make_unique<ProbeObject::Document>()), sprite_(sprite), texture_(texture), dirt_(dirt)
    {
    }
    void Render(DS_2D_Light* context) override
    {
        // DrawSpriteRange is given no texture, so the one to sample is bound to stage 0
        // beforehand.
        g_device->SetTexture(0, texture_);
        context->DrawSpriteRange(sprite_.data(), 1, kSpriteWorld, nullptr);
        // Comes after the object's own draw, so the sprite itself is unaffected and whatever
        // follows in the same pass, such as a scene copy or the bands, starts from spoiled states.
        dirt_.Apply(D3DCULL_CW);
    }
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double) override {}

private:
    // The sprite and the dirt are held by reference, not copied, so both must outlive the object.
    // In the tests the sprite is a local declared before the marker, and the dirt belongs to the
    // fixture.
    const Sprite& sprite_;
    IDirect3DTexture9* texture_;
    const DeviceDirt& dirt_;
};

// Asks for the composed scene (or not) and only copies it.
class CopierObject final : public DS_ABObj {
public:
    explicit CopierObject(bool asks) : DS_ABObj(std::make_unique<ProbeObject::Document>()), asks_(asks) {}
    void Render(DS_2D_Light* context) override { context->CopySceneToTarget(); }
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double) override {}
    // The number of objects in a pass that answer true here must match the composition count the
    // test hands to SlideFrame.
    bool NeedsBackground() override { return asks_; }

private:
    bool asks_;
};

class RenderContextTest : public LightFixture {
protected:
    void SetUp() override
    {
        LightFixture::SetUp();
        dirt_ = std::make_unique<DeviceDirt>(device_.Get(), SolidTexture(0xFF000000));
        white_ = SolidTexture(0xFFFFFFFF);
    }
    void TearDown() override
    {
        // The dirt holds shaders, a texture and a plain device pointer, so it is released before
        // the base fixture tears down.
        dirt_.reset();
        LightFixture::TearDown();
    }

    // One frame: clear, the slide's states, optional dirt, then `draw`.
    PixelProbe Frame(D3DCOLOR clear, const std::function<void()>& draw, const D3DCULL* dirtyCull)
    {
        // Clears away what the previous frame left, so frames do not depend on the order they run
        // in. The dirt is applied only after the clear and just before the draw, so the draw under
        // test is the first to meet it.
        dirt_->Undo();
        light_.RestoreDeviceResources();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        EXPECT_TRUE(SUCCEEDED(device_->BeginScene()));
        if (dirtyCull) dirt_->Apply(*dirtyCull);
        draw();
        device_->EndScene();
        // Read after the scene has ended, when the frame's draws are complete.
        return ProbeBackBuffer();
    }

    // The picture, the objects (last listed first) and the bands, composing when asked.
    // The back buffer starts in the picture's clear colour, which shows where the panned
    // picture leaves the target uncovered whether or not the frame composed.
    PixelProbe SlideFrame(const std::vector<RefPtr<DS_ABObj>>& objects, int compositions)
    {
        return Frame(0xFFF00FFF, [&] {
            // A composition is begun only when some object will use it. With a count of zero the
            // picture and objects go straight to the back buffer, which gives the reference frame
            // to compare against.
            if (compositions > 0) {
                EXPECT_TRUE(light_.BeginComposition());
            }
            light_.RenderPicture(false);
            light_.RenderObjects(objects, compositions);
            light_.RenderPost(false);
        }, nullptr);
    }

    std::unique_ptr<DeviceDirt> dirt_;
    ComHolder<IDirect3DTexture9> white_;
};

TEST_F(RenderContextTest, EveryFixedFunctionDrawSetsItsOwnStates)
{
    Prepare(kPlacementFit);  // the picture (100 x 60) from y 51.2 to 204.8, bands around it
    SimpleMesh overlay, colourQuad;
    CreateQuadRC(device_.Get(), overlay, 0x80000000, PixelQuad(0, 0, 256, 256));
    CreateQuadPC(device_.Get(), colourQuad, 0x800000FF, PixelQuad(0, 0, 256, 256));
    TexturedQuad faded;
    SetQuadRCTTexture(device_.Get(), faded, SolidTexture(0xFF00FF00).Get(), PixelQuad(0, 0, 256, 256));
    // Green at half alpha over white gives about 127, 255, 127, the value the textured quad row
    // expects.
    SetQuadRCTAlpha(faded, 0.5f);
    const Sprite sprite = SpriteQuad(0, 0, 100, 60, 0x80FF0000);
    TexturedMesh mesh;
    ASSERT_TRUE(IndexedMesh::CreateBuffers(device_.Get(), mesh, 4, 6));
    {
        // The locks live only in this block, so both buffers are unlocked before the mesh is
        // drawn.
        ScopedVertexLock vertices(mesh.vertexBuffer.Get());
        ScopedIndexLock indices(mesh.indexBuffer.Get());
        DX_V::PT* v = vertices.Records<DX_V::PT>(4);
        uint16_t* i = indices.Records<uint16_t>(6);
        ASSERT_TRUE(v && i);
        const float r = 10000.0f;  // far past the view whatever the placement
        v[0] = {-r, -r, 0, 0, 0};
        v[1] = {r, -r, 0, 1, 0};
        v[2] = {-r, r, 0, 0, 1};
        v[3] = {r, r, 0, 1, 1};
        // Both triangles wind the same way, so a cull mode removes the whole quad or none of it,
        // never just half.
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        std::copy(quad, quad + 6, i);
    }
    mesh.texture = SolidTexture(0x80FFFF00);

    const D3DXMATRIX identity = Identity(), projection = PixelProjection();
    struct Row {
        // Each row names a draw, the clear colour behind it and one pixel to probe.
        // Half-transparent draws start from white, so blending shows in the number: black at alpha
        // 128 leaves 255 * 127 / 255 = 127. A missing draw would leave 255, and an unblended one
        // 0.
        const char* draw;
        D3DCOLOR clear;
        std::function<void()> run;
        int x, y;
        Rgba expected;
        // Enough for rounding in the blend. The picture and band rows widen it to 24.
        int tolerance = 4;
    };
    const Row rows[] = {
        {"picture", 0xFF000000, [&] { light_.RenderPicture(false); }, 64, 90, kRedTexel, 24},
        {"picture", 0xFF000000, [&] { light_.RenderPicture(false); }, 192, 170, kWhiteTexel, 24},
        {"bands", 0xFF000000, [&] { light_.RenderPost(false); }, 128, 20, {128, 128, 128}, 24},
        {"fade overlay", 0xFFFFFFFF, [&] { light_.DrawColourQuad(&overlay); }, 128, 128, {127, 127, 127}},
        {"textured quad", 0xFFFFFFFF, [&] { light_.DrawTexturedQuad(faded); }, 128, 128, {127, 255, 127}},
        {"sprites", 0xFFFFFFFF,
         [&] {
             device_->SetTexture(0, white_.Get());
             light_.DrawSpriteRange(sprite.data(), 1, kSpriteWorld, nullptr);
         },
         128, 128, {255, 127, 127}},
        {"coloured quad", 0xFFFFFFFF,
         [&] {
             // The quad's corners are in target pixels, so all three transforms are set here;
             // DrawColourQuadPC receives only the device and the mesh.
             light_.SetTransform(D3DTS_WORLD, identity);
             light_.SetTransform(D3DTS_VIEW, identity);
             light_.SetTransform(D3DTS_PROJECTION, projection);
             DrawColourQuadPC(device_.Get(), colourQuad);
         },
         128, 128, {127, 127, 255}},
        {"textured mesh", 0xFFFFFFFF,
         [&] {
             // Only the world transform is set. The mesh reaches 10000 units each way, so it
             // covers the probed pixel under whichever view and projection are in force.
             light_.SetTransform(D3DTS_WORLD, identity);
             light_.DrawTexturedMesh(mesh);
         },
         128, 128, {255, 255, 127}},
    };
    const D3DCULL culls[] = {D3DCULL_CW, D3DCULL_CCW};
    // Each row runs three times: once clean, then once for each cull mode after the dirt. The
    // clean run separates a draw that is simply wrong from one that leans on inherited states.
    for (const Row& row : rows) {
        EXPECT_TRUE(Frame(row.clear, row.run, nullptr).Near(row.x, row.y, row.expected, row.tolerance))
            << row.draw << " on a clean device";
        for (const D3DCULL& cull : culls)
            EXPECT_TRUE(Frame(row.clear, row.run, &cull).Near(row.x, row.y, row.expected, row.tolerance))
                << row.draw << " after a draw that dirtied the device, cull mode " << cull;
    }
}

TEST_F(RenderContextTest, ACopyOfTheComposedSceneLeavesTheFrameAsWithoutTheObject)
{
    Prepare(kPlacementFill);
    view_.SetCentreOffset(true, 40, 25, 100, 60);  // the camera has panned
    const Sprite sprite = SpriteQuad(40, 20, 60, 40, 0xFFFF00FF);
    // Objects are drawn last listed first, so the marker, listed last in each row, draws before
    // the copiers. Its sprite is then part of the scene they must carry over, and its dirt is on
    // the device when they copy.
    const RefPtr<DS_ABObj> marker(new MarkerObject(sprite, white_.Get(), *dirt_));
    const PixelProbe plain = SlideFrame({marker}, 0);
    ASSERT_TRUE(plain.Valid());

    // The share of pixels that differ from the frame without the copier by more than the
    // resampling of the composed texture explains (its edges blur a little at each copy).
    const auto differing = [&](const PixelProbe& frame) {
        // Counts pixels where any real difference shows and returns them as a share of the frame,
        // so a thin line of blurred edges stays under the 0.05 limit while a lost scene does not.
        int count = 0;
        for (int y = 0; y < static_cast<int>(kHeight); ++y)
            for (int x = 0; x < static_cast<int>(kWidth); ++x)
                if (!plain.Near(x, y, frame.At(x, y), 48)) ++count;
        return static_cast<double>(count) / (kWidth * kHeight);
    };
    struct Row {
        const char* path;
        std::vector<RefPtr<DS_ABObj>> objects;
        // Equals the number of objects in the row that ask for the scene: one, two and none. In
        // the last row nothing has been composed, and the copy must leave the frame as it was.
        int compositions;
    };
    const Row rows[] = {
        {"end", {RefPtr<DS_ABObj>(new CopierObject(true)), marker}, 1},
        {"swap, then end",
         {RefPtr<DS_ABObj>(new CopierObject(true)), RefPtr<DS_ABObj>(new CopierObject(true)), marker},
         2},
        {"no composed scene", {RefPtr<DS_ABObj>(new CopierObject(false)), marker}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_LT(differing(SlideFrame(row.objects, row.compositions)), 0.05) << row.path;
        EXPECT_FALSE(light_.HasComposedScene()) << "nothing is handed on past the pass";
    }

    // Without the copy the swap path leaves a black target for the last step to show.
    struct Idle final : DS_ABObj {
        Idle() : DS_ABObj(std::make_unique<ProbeObject::Document>()) {}
        void Render(DS_2D_Light*) override {}
        void Notify(int) override {}
        void RecomputeLayout() override {}
        void Update(double) override {}
        // Asks for the scene but draws nothing, so whatever it was handed goes no further.
        bool NeedsBackground() override { return true; }
    };
    // Runs marker, Idle, copier. The copier does its part, but Idle has passed on an empty target,
    // so over half the frame must differ. This shows that the 0.05 limit above can really fail.
    EXPECT_GT(differing(SlideFrame({RefPtr<DS_ABObj>(new CopierObject(true)), RefPtr<DS_ABObj>(new Idle), marker}, 2)),
              0.5)
        << "the check above sees a missing copy";
}

TEST_F(RenderContextTest, TheObjectPassEndsWithThePicturesParallax)
{
    Prepare(kPlacementFit);
    // A pan is needed for depth to matter: the object's parallax is expected to carry a sideways
    // shift, which the check on _41 looks for.
    view_.SetCentreOffset(true, 30, 20, 100, 60);
    std::vector<Visit> visits;
    RefPtr<DS_ABObj> deep(new ProbeObject("deep", false, &visits));
    deep->Constructor().depth.value = 50;
    light_.RenderObjects({deep}, 0);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_NE(visits[0].parallax._41, 0.0f);
    // Identity is what the pass must end with, although the object drew with a shifted matrix.
    // Otherwise the bands drawn next would move with the last object.
    EXPECT_TRUE(SameMatrix(view_.parallax, Identity())) << "the post pass sees no object's parallax";
}

// Lays the picture out in Fit for its own draw, inside the view guard or not.
class SelfPlacingLight : public DS_2D_Light {
public:
    void RenderPost(bool) override
    {
        if (guarded) {
            // The guard ends at the return below, after modeInside has been read, so the recorded
            // mode is the one in force while drawing.
            ViewScopeGuard guard(*this);
            LayoutPicture(kPlacementFit, false);
            // Zoom and world transform are disturbed as well as the layout, so the guard has more
            // than the mode to put back.
            g_currentView->SetZoom(3.0f);
            SetTransform(D3DTS_WORLD, Identity());
            modeInside = DrawPlacementMode();
            return;
        }
        LayoutPicture(kPlacementFit, false);
    }
    bool guarded = true;
    // Stays -1 until a guarded RenderPost has run, so the test can tell that the guarded path was
    // really taken.
    int32_t modeInside = -1;
};

// Runs the fixture with the self-placing light as its light_, so a call to RenderPost reaches the
// override above.
class PlacementTest : public LightFixtureT<SelfPlacingLight> {};

TEST_F(PlacementTest, TheUsersPlacementSurvivesALightThatLaysOutItsOwn)
{
    Prepare(kPlacementFill);
    view_.SetCentreOffset(true, 30, 20, 100, 60);
    view_.SetZoom(2.0f);
    const D3DXMATRIX parallax = view_.parallax;
    D3DXMATRIX world;
    // Not identity, which the light sets inside the guard, so the comparison below cannot pass
    // unless the old matrix was really put back.
    D3DXMatrixTranslation(&world, 5, 6, 7);
    ASSERT_TRUE(light_.SetTransform(D3DTS_WORLD, world));

    light_.RenderPost(false);
    EXPECT_EQ(light_.modeInside, kPlacementFit);
    EXPECT_EQ(view_.camera->placementMode, kPlacementFill) << "the guard lays the view out as it found it";
    // Two modes are kept: the camera's follows each layout, while the user's choice must not. The
    // unguarded case below shows them apart, with the camera in Fit and the user's mode still
    // Fill.
    EXPECT_EQ(view_.placementMode, kPlacementFill);
    EXPECT_TRUE(SameMatrix(view_.parallax, parallax));
    D3DXMATRIX restored;
    device_->GetTransform(D3DTS_WORLD, &restored);
    EXPECT_TRUE(SameMatrix(restored, world));

    // While composing the view it finds is the whole-target one.
    ASSERT_TRUE(light_.BeginComposition());
    // The guard must return to the layout it found, not to the user's mode. Restoring Fill here
    // would draw the rest of a composition in the wrong place.
    light_.RenderPost(false);
    EXPECT_EQ(view_.camera->placementMode, kPlacementWholeTarget);
    light_.EndComposition(false);
    EXPECT_EQ(view_.camera->placementMode, kPlacementFill);

    // Unguarded, the light leaves Fit behind; the next slide start lays out in Fill.
    light_.guarded = false;
    light_.RenderPost(false);
    EXPECT_EQ(view_.camera->placementMode, kPlacementFit);
    EXPECT_EQ(light_.UserPlacementMode(), kPlacementFill);
    // These two calls stand for the start of the next slide, which lays out from the user's mode
    // and so drops the Fit left behind.
    light_.SetViewportSize(kWidth, kHeight);
    light_.SetCameraMotion(true);
    EXPECT_EQ(view_.camera->placementMode, kPlacementFill);
    ASSERT_TRUE(light_.BeginComposition());
    light_.EndComposition(false);
    EXPECT_EQ(view_.camera->placementMode, kPlacementFill) << "a composition ends in the user's placement";
    light_.guarded = true;
    // Takes the pan away first, since a shifted picture could put something else under the probed
    // corner.
    view_.SetCentreOffset(false, 0, 0, 100, 60);
    EXPECT_TRUE(DrawPicture().Near(10, 10, kRedTexel, 24)) << "Fill: the red quadrant reaches the corner";
}

TEST_F(RenderContextTest, TheTargetGuardPutsBackTargetAndDepthOnEveryPath)
{
    ComHolder<IDirect3DSurface9> target, depth;
    ASSERT_TRUE(SUCCEEDED(device_->GetRenderTarget(0, target.Receive())));
    ASSERT_TRUE(SUCCEEDED(device_->GetDepthStencilSurface(depth.Receive())));
    // Counted while the two holders above each own a reference. The same holders are alive at the
    // second count, so any difference comes from the guard.
    const ULONG targetRefs = RefCount(target.Get()), depthRefs = RefCount(depth.Get());
    RenderTargetPair pair;
    ASSERT_TRUE(pair.Create(device_.Get(), 64, 64));
    ComHolder<IDirect3DSurface9> level;
    ASSERT_TRUE(SUCCEEDED(pair.Current()->GetSurfaceLevel(0, level.Receive())));

    const auto drawElsewhere = [&](bool leaveEarly) {
        DS_2D_Light::TargetScopeGuard guard(device_.Get());
        device_->SetRenderTarget(0, level.Get());
        // Unbinds the depth surface too, so the guard must restore both bindings and not just the
        // colour target.
        device_->SetDepthStencilSurface(nullptr);
        if (leaveEarly) return;
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    };
    // Covers leaving the guarded scope by an early return and by reaching its end.
    for (bool leaveEarly : {false, true}) {
        drawElsewhere(leaveEarly);
        // Each query adds a reference to the surface it returns. These holders end with the loop
        // body, so the counts taken after the loop are not raised by them.
        ComHolder<IDirect3DSurface9> nowTarget, nowDepth;
        device_->GetRenderTarget(0, nowTarget.Receive());
        device_->GetDepthStencilSurface(nowDepth.Receive());
        EXPECT_EQ(nowTarget.Get(), target.Get()) << "early exit " << leaveEarly;
        EXPECT_EQ(nowDepth.Get(), depth.Get());
    }
    EXPECT_EQ(RefCount(target.Get()), targetRefs) << "the guard keeps no reference";
    EXPECT_EQ(RefCount(depth.Get()), depthRefs);

    // A device without a depth surface gets none back; without a device nothing happens.
    device_->SetDepthStencilSurface(nullptr);
    { DS_2D_Light::TargetScopeGuard guard(device_.Get()); }
    ComHolder<IDirect3DSurface9> none;
    // Direct3D reports a missing depth surface as a failed call, so either a failure or an empty
    // holder counts as none.
    EXPECT_TRUE(FAILED(device_->GetDepthStencilSurface(none.Receive())) || !none);
    // Binds the original depth surface again, so the device ends the test as it began.
    device_->SetDepthStencilSurface(depth.Get());
    { DS_2D_Light::TargetScopeGuard guard(nullptr); }
}

TEST_F(RenderContextTest, ANonFiniteTransformIsRefusedAndItsDrawSkipped)
{
    Prepare(kPlacementFit);
    D3DXMATRIX finite;
    D3DXMatrixTranslation(&finite, 1, 2, 3);
    // Gives the device a known matrix first. After the refusal, reading back this same translation
    // proves the device was left untouched.
    ASSERT_TRUE(light_.SetTransform(D3DTS_WORLD, finite));
    D3DXMATRIX poisoned = finite;
    // One bad element out of 16 is enough; the rest stay finite, so every element has to be
    // checked.
    poisoned._42 = std::numeric_limits<float>::quiet_NaN();

    // Created before the first refused call, so that both refusals are recorded.
    NonFiniteRecorder recorder;
    EXPECT_FALSE(light_.SetTransform(D3DTS_WORLD, poisoned));
    D3DXMATRIX kept;
    device_->GetTransform(D3DTS_WORLD, &kept);
    EXPECT_TRUE(SameMatrix(kept, finite)) << "nothing was set";

    view_.placement._11 = std::numeric_limits<float>::infinity();
    const PixelProbe frame = Frame(0xFF000000, [&] { light_.RenderPicture(true); }, nullptr);
    // Another test finds red at this pixel in the same placement. Black is the clear colour, so
    // the picture was skipped altogether.
    EXPECT_TRUE(frame.Near(64, 90, {0, 0, 0})) << "the picture is not drawn with a stale view";
    // One entry comes from the direct call and one from the picture's draw. Exactly two means the
    // draw reported once and no further bad transform followed.
    EXPECT_EQ(NonFiniteRecorder::Places(), (std::vector<std::string>{"SetFiniteTransform", "SetFiniteTransform"}));
}

}  // namespace
