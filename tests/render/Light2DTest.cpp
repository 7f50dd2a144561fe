// The picture layer and render context on the real device: the picture placed by
// Stretch, Fit and Fill with its bands, the object pass with its composition steps and
// parallax, target sizes, the stored form and the registry.
#include "document/ClassRegistry.h"
#include "render/LightFixture.h"
#include "render/QuadHelpers.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Light2DTest = LightFixture;

TEST_F(Light2DTest, PicturePlacedByStretchFitAndFill)
{
    struct Sample {
        int x, y;
        Rgba colour;
    };
    struct Case {
        int32_t mode;
        std::vector<Sample> samples;
    };
    // 100 x 60 in 256 x 256. Fit: 256 x 153.6 from y 51.2, grey bands (the picture's
    // centre texel, where all four quadrants meet) above and below. Fill: 426.7 wide from
    // x -85.3. Stretch: the quadrants become squares.
    const Rgba bandGrey{128, 128, 128};
    // Fit takes the smaller scale, 256 / 100 = 2.56: the height becomes 60 x 2.56 = 153.6 and half
    // of the remaining 102.4 gives y 51.2. Fill takes the larger, 256 / 60 = 4.267: the width
    // becomes 426.7 and half of the excess 170.7 gives x -85.3. Both stay centred, so the
    // quadrants meet at (128, 128) in every mode and each sample lies well inside one colour.
    const Case cases[] = {
        {kPlacementFit, {{64, 90, kRedTexel}, {192, 90, kGreenTexel}, {64, 170, kBlueTexel}, {192, 170, kWhiteTexel}, {128, 20, bandGrey},
                         {128, 236, bandGrey}}},
        {kPlacementFill, {{10, 10, kRedTexel}, {245, 10, kGreenTexel}, {10, 245, kBlueTexel}, {245, 245, kWhiteTexel}}},
        {kPlacementStretch, {{64, 64, kRedTexel}, {192, 64, kGreenTexel}, {64, 192, kBlueTexel}, {192, 192, kWhiteTexel}}},
    };
    for (const Case& c : cases) {
        Prepare(c.mode);
        const PixelProbe probe = DrawPicture();
        for (const Sample& s : c.samples)
            EXPECT_TRUE(probe.Near(s.x, s.y, s.colour, 24)) << "mode " << c.mode << " at " << s.x << ", " << s.y;
    }
    EXPECT_EQ(light_.GetImageWidth(), 100u) << "the picture's own size, not the texture's";
    EXPECT_EQ(g_picturePlacement.pictureWidth, 100u);
    // Stretch was the last mode prepared, so a fit quad that followed the current mode would have
    // its top edge at 0 here instead of 51.2.
    EXPECT_NEAR(g_picturePlacement.fitQuad.v[1].y, 51.2f, 0.01f) << "always the Fit rectangle";
}

TEST_F(Light2DTest, AMissingPictureDrawsNothingAndStaysFinite)
{
    light_.imageLink.SetKey({L"C:\\pictures\\gone.png", 9});
    Prepare(kPlacementFill);
    const PixelProbe probe = DrawPicture();
    EXPECT_TRUE(probe.Near(128, 128, {0xF0, 0x0F, 0xFF})) << "only the clear colour shows";
    EXPECT_EQ(light_.GetImageWidth(), 0u);
    // With a picture size of 0, a scale such as 256 / 0 would be infinite and could spread as NaN
    // through later products. All 16 floats of the placement matrix are therefore checked, not
    // just the scale.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(static_cast<const float*>(view_.placement)[i]));
}

TEST_F(Light2DTest, ObjectsDrawLastFirstAndConsumeCompositionSteps)
{
    Prepare(kPlacementFit);
    // The probe objects write to this list through a pointer, so it is declared before them and
    // outlives them.
    std::vector<Visit> visits;
    // Objects 1 and 3 need the background: two composition steps.
    std::vector<RefPtr<DS_ABObj>> objects = {RefPtr<DS_ABObj>(new ProbeObject("1", true, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("2", false, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("3", true, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("4", false, &visits))};
    ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
    // The composition begins before the picture is drawn, so that the picture lands in the target
    // object 3 later reads. Started after RenderPicture, the composed texture would lack it.
    ASSERT_TRUE(light_.BeginComposition());
    light_.RenderPicture(false);
    // The 2 is the number of objects that need the background. From the end of the list: 4 draws
    // over the picture; 3 takes the first step, which swaps targets and hands it what was drawn so
    // far; 2 draws on into the new target; 1 takes the last step, reads that second target and
    // draws with the composition ended.
    light_.RenderObjects(objects, 2);
    device_->EndScene();

    ASSERT_EQ(visits.size(), 4u);
    IDirect3DTexture9* picture = light_.Picture().texture.Get();
    EXPECT_EQ(visits[0].name, "4");
    EXPECT_EQ(visits[0].scene, picture);
    EXPECT_TRUE(visits[0].composing);
    EXPECT_EQ(visits[1].name, "3");
    EXPECT_NE(visits[1].scene, picture) << "object 3 reads the picture and object 4";
    EXPECT_TRUE(visits[1].composing) << "a swap keeps composing";
    EXPECT_EQ(visits[2].name, "2");
    // The composed texture is lent only to the object that asked for it: the next one finds the
    // plain picture as its scene again.
    EXPECT_EQ(visits[2].scene, picture);
    EXPECT_EQ(visits[3].name, "1");
    EXPECT_NE(visits[3].scene, picture);
    // The first swap made the other target the one drawn into, so the second step must hand over
    // that one. Getting the first texture again would lose objects 3 and 2.
    EXPECT_NE(visits[3].scene, visits[1].scene) << "the second target";
    EXPECT_FALSE(visits[3].composing) << "the last step ends the composition";
    // The scene texture is put back after the last object too, so later draws do not keep reading
    // a composition target.
    EXPECT_EQ(light_.GetSceneTexture(), picture);
}

TEST_F(Light2DTest, DisabledObjectsStillConsumeTheirStepAndDepthSetsParallax)
{
    Prepare(kPlacementFit);
    std::vector<Visit> visits;
    RefPtr<DS_ABObj> quiet(new ProbeObject("quiet", true, &visits));
    quiet->SetEnabled(false);
    RefPtr<DS_ABObj> deep(new ProbeObject("deep", false, &visits));
    deep->Constructor().depth.value = 50;
    RefPtr<DS_ABObj> distant(new ProbeObject("distant", false, &visits));
    distant->Constructor().depth.value = 200;
    // The offset is the picture centre minus the given position: (100 / 2 - 30, 60 / 2 - 20) =
    // (20, 10).
    view_.SetCentreOffset(true, 30, 20, 100, 60);  // offset (20, 10)

    ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
    ASSERT_TRUE(light_.BeginComposition());
    // quiet is last in the list and so comes first. Its step is the only one, which means the
    // composition has already ended when distant and deep are drawn. If a disabled object kept its
    // step, the composition would still be open after the pass and the frame would stay in the
    // target.
    light_.RenderObjects({deep, distant, quiet}, 1);
    device_->EndScene();
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].name, "distant");
    EXPECT_FALSE(light_.IsComposing()) << "the disabled object ended the composition";
    // The expected shifts follow (100 / depth - 1) x offset, the movement relative to the picture
    // itself. Depth 200 gives (0.5 - 1) x 20 = -10, depth 50 gives (2 - 1) x 20 = 20, and a depth
    // of 100 would give 0.
    EXPECT_FLOAT_EQ(visits[0].parallax._41, -0.5f * 20) << "depth 200 moves half as much";
    EXPECT_EQ(visits[1].name, "deep");
    EXPECT_FLOAT_EQ(visits[1].parallax._41, 1.0f * 20) << "depth 50 moves twice as much";
    EXPECT_FLOAT_EQ(visits[1].parallax._42, 1.0f * 10);
}

TEST_F(Light2DTest, NoCompositionWithoutTargets)
{
    light_.CreateDeviceResources();
    light_.SetViewportSize(kWidth, kHeight);  // no slide start: the pair has no textures
    EXPECT_FALSE(light_.BeginComposition());
    EXPECT_FALSE(light_.IsComposing());
    EXPECT_EQ(light_.GetCompositionTexture(), nullptr);
    std::vector<Visit> visits;
    // A step count of 1 is passed although no composition is open: the object must still be drawn,
    // and the step must not hand it a target that does not exist.
    light_.RenderObjects({RefPtr<DS_ABObj>(new ProbeObject("o", true, &visits))}, 1);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].scene, light_.Picture().texture.Get()) << "it reads the plain picture";
}

TEST_F(Light2DTest, TargetSizesNest)
{
    Prepare(kPlacementFit);
    RenderTargetPair glow;
    ASSERT_TRUE(glow.Create(device_.Get(), 64, 32));
    light_.PushTargetSize(glow, kPlacementWholeTarget);
    // The same pair is pushed twice so that a nested push can be told from a simple flag: after
    // one pop the context must still be rendering to a target, and only the second pop restores
    // the back buffer size.
    light_.PushTargetSize(glow, kPlacementWholeTarget);
    EXPECT_EQ(light_.ViewportWidth(), 64);
    light_.PopTargetSize();
    EXPECT_TRUE(light_.IsRenderingToTarget());
    light_.PopTargetSize();
    EXPECT_FALSE(light_.IsRenderingToTarget());
    EXPECT_EQ(light_.ViewportWidth(), static_cast<int32_t>(kWidth));
    light_.PopTargetSize();  // an empty stack: nothing happens
    EXPECT_EQ(light_.ViewportWidth(), static_cast<int32_t>(kWidth));
    // Both pushes set kPlacementWholeTarget, so the second one saved that mode and the first one
    // saved Fit. Popping in reverse order ends with Fit, and the extra pop must not disturb it.
    EXPECT_EQ(view_.camera->placementMode, kPlacementFit) << "the saved mode comes back";
}

// Meshes whose primitive counts claim far more than their four-vertex buffers hold
// draw their quad and nothing read from beyond the buffer.
TEST_F(Light2DTest, QuadDrawsServeOnlyThePrimitivesTheirBuffersHold)
{
    ScreenQuad centre;
    InitScreenQuad(centre);
    SetScreenQuadCorners(centre, 64.0f, 64.0f, 128.0f, 128.0f);
    SimpleMesh colour;
    CreateQuadRC(device_.Get(), colour, D3DCOLOR_XRGB(255, 0, 0), centre);
    TexturedQuad textured;
    const ComHolder<IDirect3DTexture9> green = SolidTexture(D3DCOLOR_XRGB(0, 255, 0));
    SetQuadRCTTexture(device_.Get(), textured, green.Get(), centre);
    ASSERT_TRUE(colour.vertexBuffer && textured.vertexBuffer);
    struct Case {
        const char* what;
        std::function<void(uint32_t)> draw;
        Rgba inside;
    };
    // Only the claimed count is changed before each draw; the vertex buffers stay as they were
    // made. The draw therefore has to take its limit from the buffer and not from the mesh's own
    // field.
    const Case cases[] = {
        {"colour quad", [&](uint32_t claimed) { colour.primitiveCount = claimed; light_.DrawColourQuad(&colour); }, {255, 0, 0}},
        {"textured quad", [&](uint32_t claimed) { textured.primitiveCount = claimed; light_.DrawTexturedQuad(textured); }, {0, 255, 0}},
    };
    for (const Case& c : cases)
        for (uint32_t claimed : {3u, 1000u, 0x7FFFFFFFu}) {
            // Cleared for each count, so a quad left from the previous round cannot satisfy the
            // check at the centre.
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
            ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
            c.draw(claimed);
            device_->EndScene();
            const PixelProbe probe = ProbeBackBuffer();
            EXPECT_TRUE(probe.Near(128, 128, c.inside)) << c.what << " claiming " << claimed;
            for (const auto& [x, y] : {std::pair{20, 20}, {236, 20}, {20, 236}, {236, 236}, {128, 30}, {30, 128}})
                EXPECT_TRUE(probe.Near(x, y, {0, 0, 255})) << c.what << " claiming " << claimed << " drew outside";
        }
}

// A 3D array's mesh of a quarter of the face limit (one quad over the view, repeated):
// four children reach the face limit, so a fifth is not drawn; with four, the last is.
// Every child counts, an empty one too.
TEST_F(Light2DTest, NodeArraysStopAtTheFaceLimit)
{
    constexpr uint32_t kTriangles = DS_2D_Light::kMaxNodeArrayFaces / 4;
    TexturedMesh mesh;
    ASSERT_TRUE(SUCCEEDED(device_->CreateVertexBuffer(4 * sizeof(DX_V::PNT), 0, DX_V::PNT::kFVF, D3DPOOL_MANAGED,
                                                      mesh.vertexBuffer.Receive(), nullptr)));
    ASSERT_TRUE(SUCCEEDED(device_->CreateIndexBuffer(kTriangles * 3 * sizeof(uint16_t), 0, D3DFMT_INDEX16,
                                                     D3DPOOL_MANAGED, mesh.indexBuffer.Receive(), nullptr)));
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(mesh.vertexBuffer->Lock(0, 0, &data, 0)));
    // Far larger than the view, so that the quad still covers the sampled centre after the view's
    // scaling and shift.
    const float e = 1e4f;
    const DX_V::PNT corners[4] = {{-e, -e, 0, 0, 0, -1, 0, 0}, {e, -e, 0, 0, 0, -1, 1, 0},
                                  {-e, e, 0, 0, 0, -1, 0, 1}, {e, e, 0, 0, 0, -1, 1, 1}};
    std::memcpy(data, corners, sizeof(corners));
    mesh.vertexBuffer->Unlock();
    ASSERT_TRUE(SUCCEEDED(mesh.indexBuffer->Lock(0, 0, &data, 0)));
    auto* indices = static_cast<uint16_t*>(data);
    const uint16_t pair[6] = {0, 1, 2, 2, 1, 3};
    // The six indices of one quad repeat to the end of the buffer. Every index stays below 4, so a
    // mesh with a huge face count needs only four vertices, and each child costs kTriangles faces
    // while showing the same picture.
    for (uint32_t i = 0; i < kTriangles * 3; ++i) indices[i] = pair[i % 6];
    mesh.indexBuffer->Unlock();
    mesh.vertexCount = 4;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
    mesh.triangleCount = kTriangles;
    mesh.texture = SolidTexture(D3DCOLOR_XRGB(0, 255, 0));
    // The division by 4 rounds down, and a large remainder could leave room for a fifth child.
    // With a limit of 7, for example, kTriangles would be 1 and seven children would fit.
    ASSERT_EQ(DS_2D_Light::kMaxNodeArrayFaces / kTriangles, 4u);

    DS_Frame here;  // empty slots first (they count, drawing nothing), then one over the view
    // DrawNodeArray is called without an UpdateWorld before it, so the world matrix is set
    // directly.
    D3DXMatrixIdentity(&here.world);
    for (const auto& [children, shown] : {std::pair{4, true}, {5, false}}) {
        // The visible child goes last, behind children - 1 empty slots. With 4, the slots use 3 x
        // kTriangles faces and the child brings the total to 4 x kTriangles, still within the
        // limit. With 5, the slots alone use 4 x kTriangles, so the child is dropped and the blue
        // clear colour remains. If empty slots were free, the child would show in both cases.
        mesh.children.assign(static_cast<size_t>(children - 1), nullptr);
        mesh.children.push_back(&here);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        light_.DrawNodeArray(mesh);
        device_->EndScene();
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, shown ? Rgba{0, 255, 0} : Rgba{0, 0, 255}))
            << children << " children: the last is " << (shown ? "within" : "past") << " the face limit";
    }
}

TEST_F(Light2DTest, StoredVersionsAndTheRegistry)
{
    DS_2D_Light source;
    source.imageLink.SetKey(kPicture);
    source.camera.mode.value = 1;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });

    StoredReader reader(bytes);
    // The reader takes the class name from the stream first and uses it to choose what to create,
    // so the stored bytes must begin with that name.
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(reader.archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->imageLink.Key(), kPicture);
    EXPECT_EQ(read->camera.mode.value, 1);
    // Writing the copy again and comparing all bytes also covers the stored fields that are not
    // compared one by one above.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), bytes);

    // Version 1 holds nothing; version 2 the link alone.
    StoredReader v1(ByteBuilder().Str(L"DS_2D_Light").I32(1).U32(0xABCD).bytes);
    std::unique_ptr<DS_2D_Light> old = ReadLightByName(v1.archive);
    ASSERT_TRUE(old);
    // Nothing was stored for the link, so this key is the default and not a value from the stream.
    EXPECT_EQ(old->imageLink.Key(), (FileLinkKey{L"common_res.dll", 5}));
    uint32_t next = 0;
    // The marker directly follows the version number. Reading it intact shows that version 1
    // consumed nothing more; a reader that tried to take a link would have moved past it.
    EXPECT_TRUE(v1.archive.ReadUInt(next) && next == 0xABCD);
    StoredReader v2(ByteBuilder().Str(L"DS_2D_Light").I32(2).Str(L"a.png").I64(3).bytes);
    EXPECT_EQ(ReadLightByName(v2.archive)->imageLink.Key(), (FileLinkKey{L"a.png", 3}));

    // The class is registered as a light and nowhere else, so its name in a place where an object
    // or a slide is expected finds no reader.
    EXPECT_EQ(GetLightReaders().count(L"DS_2D_Light"), 1u);
    EXPECT_EQ(GetObjectReaders().count(L"DS_2D_Light"), 0u);
    EXPECT_EQ(GetSlideReaders().count(L"DS_2D_Light"), 0u);
}

}  // namespace
