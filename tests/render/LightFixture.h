// A picture layer on the real device for render-context tests: a resource manager
// holding the test program's quadrant picture (100 x 60: red, green, blue and white
// quadrants), the light under test on it, and an object that records what the render
// context hands it.
#pragma once

#include "document/SceneObject.h"
#include "render/Light2D.h"
#include "render/RenderFixture.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "stream/ModuleResources.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <memory>
#include <string>
#include <vector>


inline const FileLinkKey kPicture{L"C:\\pictures\\quadrants.png", 1};
inline const Rgba kRedTexel{255, 0, 0}, kGreenTexel{0, 255, 0}, kBlueTexel{0, 0, 255}, kWhiteTexel{255, 255, 255};

// A manager body whose only embedded file is the test program's quadrant picture.
inline std::vector<uint8_t> PictureBody()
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

template <class Light>
class LightFixtureT : public RenderFixture {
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
    Light light_;
};

using LightFixture = LightFixtureT<DS_2D_Light>;
