#include "DemoScene.h"

#include "document/Records.h"
#include "render/Light2D.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Where the authoring machine kept the demo's files: the paths the document names.
const std::wstring kAuthoringFolder = L"C:\\Lumenforge\\demo\\";

bool ReadFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) {
        std::fwprintf(stderr, L"scene-builder: cannot read %ls\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

// A picture of the content folder, embedded under its authoring path.
bool LinkPicture(const DemoContent& content, DS_DocResManager& manager, const std::wstring& name,
                 DS_ImageFileLink& link)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.picturesDir + L"\\" + name, bytes)) return false;
    ResourceRecord record;
    record.SetName(kAuthoringFolder + name);
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    link = manager.LinkFromRecord(record);
    return true;
}

struct PictureSlide {
    const wchar_t* picture;
    int cameraMode;  // 0 still, 1 random pan
    float fadeIn, display, fadeOut;
};

bool AddPictureSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                     const PictureSlide& spec)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, spec.picture, light->imageLink)) return false;
    light->camera.mode.value = spec.cameraMode;
    auto slide = std::make_unique<DS_SlideContainer>();
    slide->fadeIn.value = spec.fadeIn;
    slide->display.value = spec.display;
    slide->fadeOut.value = spec.fadeOut;
    slide->SetLight(std::move(light));
    show.AddSlide(std::move(slide));
    return true;
}

}  // namespace

bool BuildDemoScene(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    // The plain picture road: still, panned, and a picture of another aspect.
    const PictureSlide slides[] = {
        {L"dusk.jpg", 0, 1.0f, 6.0f, 1.0f},
        {L"clearing.jpg", 1, 1.0f, 8.0f, 1.0f},
        {L"night-sea.png", 1, 1.5f, 8.0f, 1.5f},
    };
    for (const PictureSlide& slide : slides)
        if (!AddPictureSlide(content, manager, show, slide)) return false;
    return true;
}
