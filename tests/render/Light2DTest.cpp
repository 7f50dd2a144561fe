// The picture layer and render context on the real device: the picture placed by
// Stretch, Fit and Fill with its bands, the object pass with its composition steps and
// parallax, target sizes, the stored form and the registry.
#include "document/ClassRegistry.h"
#include "document/SceneObject.h"
#include "render/Light2D.h"
#include "render/RenderFixture.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "stream/ModuleResources.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <cmath>
#include <string>

namespace {

const FileLinkKey kPicture{L"C:\\pictures\\quadrants.png", 1};
const Rgba kRedTexel{255, 0, 0}, kGreenTexel{0, 255, 0}, kBlueTexel{0, 0, 255}, kWhiteTexel{255, 255, 255};

// A manager body whose only embedded file is the test program's quadrant picture.
std::vector<uint8_t> PictureBody()
{
    const ResourceBytes png = FindModuleResource(nullptr, L"DDS", 20);
    const std::vector<uint8_t> bytes(png.data, png.data + png.size);
    ByteBuilder b;
    b.I32(1).Str(kPicture.path).I64(kPicture.stamp).I32(1);
    b.U32(0).Str(L"").U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes).Str(kPicture.path);
    return b.I32(0).I32(0).I32(0).bytes;
}

// Records what the render context hands each object.
struct Visit {
    std::string name;
    IDirect3DTexture9* scene;
    bool composing;
    D3DXMATRIX parallax;
};

class ProbeObject final : public DS_ABObj {
public:
    class Document final : public DS_ABObj_Constructor {
    public:
        DS_ABObj* CreateObject() override { return nullptr; }
    };
    ProbeObject(std::string name, bool needsBackground, std::vector<Visit>* visits)
        : DS_ABObj(std::make_unique<Document>()), name_(std::move(name)), needs_(needsBackground), visits_(visits)
    {
    }
    void Render(DS_2D_Light* context) override
    {
        visits_->push_back({name_, context->GetSceneTexture(), context->IsComposing(), g_currentView->parallax});
    }
    void Notify(int) override {}
    void RecomputeLayout() override {}
    void Update(double) override {}
    bool NeedsBackground() override { return needs_; }

private:
    std::string name_;
    bool needs_;
    std::vector<Visit>* visits_;
};

class Light2DTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        g_device = device_.Get();
        g_currentView = &view_;
        manager_ = std::make_unique<DS_DocResManager>(device_.Get());
        g_docResManager = manager_.get();
        StoredReader body(PictureBody());
        manager_->Read(body.archive, 3);
        light_.imageLink.SetKey(kPicture);
    }
    void TearDown() override
    {
        light_.ReleaseDeviceResources();
        g_docResManager = nullptr;
        manager_.reset();
        g_currentView = nullptr;
        g_device = nullptr;
        RenderFixture::TearDown();
    }

    // Loads the picture, lays it out over the whole back buffer with `mode` and starts
    // the slide's states, as a slide start does.
    void Prepare(int32_t mode)
    {
        light_.CreateDeviceResources();
        light_.SetViewportSize(kWidth, kHeight);
        light_.SetPlacementMode(mode);
        light_.RestoreDeviceResources();
    }
    PixelProbe DrawPicture()
    {
        EXPECT_TRUE(SUCCEEDED(device_->BeginScene()));
        light_.RenderPicture(false);
        light_.RenderPost(false);
        device_->EndScene();
        return ProbeBackBuffer();
    }

    View2D view_;
    std::unique_ptr<DS_DocResManager> manager_;
    DS_2D_Light light_;
};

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
    EXPECT_NEAR(g_picturePlacement.fitQuad.v[1].y, 51.2f, 0.01f) << "always the Fit rectangle";
}

TEST_F(Light2DTest, AMissingPictureDrawsNothingAndStaysFinite)
{
    light_.imageLink.SetKey({L"C:\\pictures\\gone.png", 9});
    Prepare(kPlacementFill);
    const PixelProbe probe = DrawPicture();
    EXPECT_TRUE(probe.Near(128, 128, {0xF0, 0x0F, 0xFF})) << "only the clear colour shows";
    EXPECT_EQ(light_.GetImageWidth(), 0u);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(static_cast<const float*>(view_.placement)[i]));
}

TEST_F(Light2DTest, ObjectsDrawLastFirstAndConsumeCompositionSteps)
{
    Prepare(kPlacementFit);
    std::vector<Visit> visits;
    // Objects 1 and 3 need the background: two composition steps.
    std::vector<RefPtr<DS_ABObj>> objects = {RefPtr<DS_ABObj>(new ProbeObject("1", true, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("2", false, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("3", true, &visits)),
                                             RefPtr<DS_ABObj>(new ProbeObject("4", false, &visits))};
    ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
    ASSERT_TRUE(light_.BeginComposition());
    light_.RenderPicture(false);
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
    EXPECT_EQ(visits[2].scene, picture);
    EXPECT_EQ(visits[3].name, "1");
    EXPECT_NE(visits[3].scene, picture);
    EXPECT_NE(visits[3].scene, visits[1].scene) << "the second target";
    EXPECT_FALSE(visits[3].composing) << "the last step ends the composition";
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
    view_.SetCentreOffset(true, 30, 20, 100, 60);  // offset (20, 10)

    ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
    ASSERT_TRUE(light_.BeginComposition());
    light_.RenderObjects({deep, distant, quiet}, 1);
    device_->EndScene();
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].name, "distant");
    EXPECT_FALSE(light_.IsComposing()) << "the disabled object ended the composition";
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
    light_.PushTargetSize(glow, kPlacementWholeTarget);
    EXPECT_EQ(light_.ViewportWidth(), 64);
    light_.PopTargetSize();
    EXPECT_TRUE(light_.IsRenderingToTarget());
    light_.PopTargetSize();
    EXPECT_FALSE(light_.IsRenderingToTarget());
    EXPECT_EQ(light_.ViewportWidth(), static_cast<int32_t>(kWidth));
    light_.PopTargetSize();  // an empty stack: nothing happens
    EXPECT_EQ(light_.ViewportWidth(), static_cast<int32_t>(kWidth));
    EXPECT_EQ(view_.camera->placementMode, kPlacementFit) << "the saved mode comes back";
}

TEST_F(Light2DTest, StoredVersionsAndTheRegistry)
{
    DS_2D_Light source;
    source.imageLink.SetKey(kPicture);
    source.camera.mode.value = 1;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });

    StoredReader reader(bytes);
    std::unique_ptr<DS_2D_Light> read = ReadLightByName(reader.archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->imageLink.Key(), kPicture);
    EXPECT_EQ(read->camera.mode.value, 1);
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { read->Write(a); }), bytes);

    // Version 1 holds nothing; version 2 the link alone.
    StoredReader v1(ByteBuilder().Str(L"DS_2D_Light").I32(1).U32(0xABCD).bytes);
    std::unique_ptr<DS_2D_Light> old = ReadLightByName(v1.archive);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->imageLink.Key(), (FileLinkKey{L"common_res.dll", 5}));
    uint32_t next = 0;
    EXPECT_TRUE(v1.archive.ReadUInt(next) && next == 0xABCD);
    StoredReader v2(ByteBuilder().Str(L"DS_2D_Light").I32(2).Str(L"a.png").I64(3).bytes);
    EXPECT_EQ(ReadLightByName(v2.archive)->imageLink.Key(), (FileLinkKey{L"a.png", 3}));

    EXPECT_EQ(GetLightReaders().count(L"DS_2D_Light"), 1u);
    EXPECT_EQ(GetObjectReaders().count(L"DS_2D_Light"), 0u);
    EXPECT_EQ(GetSlideReaders().count(L"DS_2D_Light"), 0u);
}

}  // namespace
