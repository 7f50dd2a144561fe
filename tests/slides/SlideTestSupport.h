// What the slide tests share: a device fixture that publishes the device and a view
// as the player's globals, documents written with the classes' own Write operations
// (with solid-colour pictures embedded in the manager's body), and loading them.
#pragma once

#include "slides/SlideShow.h"
#include "slides/TestObjects.h"

#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "stream/ModuleResources.h"
#include "support/DeviceFixture.h"
#include "support/StoredArchives.h"

#include <functional>
#include <memory>
#include <vector>

// Test pictures (resources of the test program): 64 x 48, one colour each.
enum TestPicture : uint32_t { kRedPicture = 201, kGreenPicture = 202, kBluePicture = 203 };

inline const Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

struct SlideRecipe {
    TestPicture picture = kRedPicture;
    float fadeIn = 1, display = 10, fadeOut = 1;
    int hold = 0;
    std::vector<std::shared_ptr<TestObjectDoc>> objects;        // first list
    std::vector<std::shared_ptr<TestObjectDoc>> secondObjects;  // second list
};

// A test object of colour 0xAARRGGBB over (left, top) - (right, bottom).
inline std::shared_ptr<TestObjectDoc> TestObjectRecipe(int id, uint32_t colour, float left, float top, float right,
                                                     float bottom, bool needsBackground = false)
{
    auto doc = std::make_shared<TestObjectDoc>();
    doc->id = id;
    doc->colour = colour;
    doc->needsBackground = needsBackground;
    doc->rect[0] = left, doc->rect[1] = top, doc->rect[2] = right, doc->rect[3] = bottom;
    return doc;
}

class SlideFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_device = device_.Get();
        g_currentView = &view_;
        TestObjectLog().clear();
    }
    void TearDown() override
    {
        scene_.show.reset();
        g_docResManager = nullptr;
        scene_.manager.reset();
        g_currentView = nullptr;
        g_device = nullptr;
        DeviceFixture::TearDown();
    }

    // A whole document: the header, a show of `slides`, and a manager body holding
    // their pictures, written by the classes themselves.
    // `adjust` may change the show before it is written.
    std::vector<uint8_t> WriteDocument(const std::vector<SlideRecipe>& slides,
                                       const std::function<void(DS_SlideShow_Light&)>& adjust = {})
    {
        return WriteShow([&](DS_DocResManager& writer, DS_SlideShow_Light& show) {
            for (const SlideRecipe& recipe : slides) show.AddSlide(MakeSlide(writer, recipe));
            if (adjust) adjust(show);
        });
    }

    // A whole document of the show `build` fills, with the manager it links its files
    // through (current while it builds and while the document is written).
    std::vector<uint8_t> WriteShow(const std::function<void(DS_DocResManager&, DS_SlideShow_Light&)>& build)
    {
        DS_DocResManager writer(device_.Get());
        DS_DocResManager* const previous = g_docResManager;
        g_docResManager = &writer;
        DS_SlideShow_Light show;
        build(writer, show);
        SetCurrentLinkSaveRecorder(&writer);
        std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& archive) {
            archive.WriteString(L"JQX v 4.0.0");
            show.Write(archive);
            writer.Write(archive);
        });
        SetCurrentLinkSaveRecorder(nullptr);
        g_docResManager = previous;
        return bytes;
    }

    // Loads `bytes` into scene_ (replacing the previous scene) and, when it loaded,
    // initialises the slides with `placement`.
    HRESULT Load(const std::vector<uint8_t>& bytes, int32_t placement = 2)
    {
        scene_.show.reset();
        g_docResManager = nullptr;
        scene_.manager.reset();
        scene_ = LoadSceneDocument(bytes.data(), bytes.size());
        if (SUCCEEDED(scene_.result)) {
            scene_.show->InitSlides();
            scene_.show->SetPlacementModeAll(placement);
        }
        return scene_.result;
    }

    // One frame at time t: update, then draw between BeginScene and EndScene.
    void Frame(double t)
    {
        scene_.show->Update(t);
        ASSERT_TRUE(SUCCEEDED(device_->BeginScene()));
        scene_.show->Render(false);
        device_->EndScene();
    }

    DS_SlideShow_Light& Show() { return *scene_.show; }

    // Resets the device with a back buffer of width x height; fails while any
    // default-pool object lives.
    bool ResetDevice(UINT width, UINT height)
    {
        D3DPRESENT_PARAMETERS pp = PresentParameters(width, height);
        return SUCCEEDED(device_->Reset(&pp));
    }

    static std::unique_ptr<DS_SlideContainer> MakeSlide(DS_DocResManager& writer, const SlideRecipe& recipe)
    {
        auto slide = std::make_unique<DS_SlideContainer>();
        slide->fadeIn.value = recipe.fadeIn;
        slide->display.value = recipe.display;
        slide->fadeOut.value = recipe.fadeOut;
        slide->hold.value = recipe.hold;
        auto light = std::make_unique<DS_2D_Light>();
        light->imageLink = PictureLink(writer, recipe.picture);
        slide->SetLight(std::move(light));
        for (const auto& object : recipe.objects) slide->AddDocumentObject(std::make_unique<TestObjectDoc>(*object));
        for (const auto& object : recipe.secondObjects)
            slide->AddDocumentObject(std::make_unique<TestObjectDoc>(*object), true);
        return slide;
    }

    // The picture as an embedded plain file of the writer's document.
    static DS_ImageFileLink PictureLink(DS_DocResManager& writer, TestPicture picture)
    {
        const ResourceBytes png = FindModuleResource(nullptr, L"DDS", picture);
        ResourceRecord record;
        record.SetName(L"C:\\slides\\picture" + std::to_wstring(picture) + L".png");
        record.SetData(png.data, static_cast<uint32_t>(png.size));
        return writer.LinkFromRecord(record);
    }

    View2D view_;
    LoadedScene scene_;
};
