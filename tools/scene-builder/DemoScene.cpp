#include "DemoScene.h"

#include "audio/WavSound.h"
#include "document/Records.h"
#include "render/Light2D.h"

#include <cmath>
#include <cstdio>
#include <cstring>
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

// A WAV file in memory: 16-bit mono PCM.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, uint32_t rate)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::vector<uint8_t> bytes(44 + dataBytes);
    uint8_t* p = bytes.data();
    auto put32 = [&](uint32_t v) { std::memcpy(p, &v, 4), p += 4; };
    auto put16 = [&](uint16_t v) { std::memcpy(p, &v, 2), p += 2; };
    auto tag = [&](const char* t) { std::memcpy(p, t, 4), p += 4; };
    tag("RIFF"), put32(36 + dataBytes), tag("WAVE");
    tag("fmt "), put32(16), put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
    tag("data"), put32(dataBytes);
    std::memcpy(p, samples.data(), dataBytes);
    return bytes;
}

// The demo's background music: a slow, soft chord that swells and fades, made here so
// the scene carries nothing taken from elsewhere.
std::vector<uint8_t> DemoMusic()
{
    constexpr uint32_t kRate = 22050;
    constexpr double kSeconds = 12.0;
    constexpr double kPi = 3.14159265358979;
    const double chord[] = {220.0, 277.18, 329.63, 440.0};  // A major
    std::vector<int16_t> samples(static_cast<size_t>(kRate * kSeconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double swell = std::sin(kPi * t / kSeconds);  // 0 at both ends: loops cleanly
        double v = 0;
        for (double f : chord) v += std::sin(2 * kPi * f * t) * (0.6 + 0.4 * std::sin(2 * kPi * t / 3.0 + f));
        samples[i] = static_cast<int16_t>(v / 4 * swell * 9000);
    }
    return WaveFile(samples, kRate);
}

// Birdsong for the forest slide: short rising chirps in a two-second loop.
std::vector<uint8_t> DemoChirps()
{
    constexpr uint32_t kRate = 22050;
    constexpr double kPi = 3.14159265358979;
    const double starts[] = {0.10, 0.32, 0.55, 1.20, 1.38};
    std::vector<int16_t> samples(kRate * 2);
    for (double start : starts) {
        const size_t first = static_cast<size_t>(start * kRate), count = kRate / 12;
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double frequency = 2800.0 + 9000.0 * t;  // a quick upward sweep
            const double envelope = std::sin(kPi * static_cast<double>(i) / count);
            samples[first + i] = static_cast<int16_t>(std::sin(2 * kPi * frequency * t) * envelope * 5000);
        }
    }
    return WaveFile(samples, kRate);
}

// A looping sound in the slide's second list: it plays while the slide is current and
// stops when the show moves on.
void AddSecondListSound(DS_DocResManager& manager, DS_SlideContainer& slide)
{
    const std::vector<uint8_t> bytes = DemoChirps();
    ResourceRecord record;
    record.SetName(kAuthoringFolder + L"chirps.wav");
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    auto sound = std::make_unique<DS_WAV_Constructor>();
    sound->name = L"Birdsong";
    sound->link.SetKey(manager.RecordRawData(record));
    sound->volume.value = 60;
    slide.AddDocumentObject(std::move(sound), true);
}

void AddMusic(DS_SlideShow_Light& show)
{
    auto music = std::make_unique<DS_AudioFile>();
    music->name = L"Evening chord";
    const std::vector<uint8_t> bytes = DemoMusic();
    music->file.SetName(kAuthoringFolder + L"evening-chord.wav");
    music->file.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    show.AddAudioFile(std::move(music));
}

struct PictureSlide {
    const wchar_t* picture;
    int cameraMode;  // 0 still, 1 random pan
    float fadeIn, display, fadeOut;
    bool birdsong;   // a looping sound in the second list
};

bool AddPictureSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                     const PictureSlide& recipe)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, recipe.picture, light->imageLink)) return false;
    light->camera.mode.value = recipe.cameraMode;
    auto slide = std::make_unique<DS_SlideContainer>();
    slide->fadeIn.value = recipe.fadeIn;
    slide->display.value = recipe.display;
    slide->fadeOut.value = recipe.fadeOut;
    slide->SetLight(std::move(light));
    if (recipe.birdsong) AddSecondListSound(manager, *slide);
    show.AddSlide(std::move(slide));
    return true;
}

}  // namespace

bool BuildDemoScene(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    // The plain picture road: still, panned, and a picture of another aspect.
    const PictureSlide slides[] = {
        {L"dusk.jpg", 0, 1.0f, 6.0f, 1.0f, false},
        {L"clearing.jpg", 1, 1.0f, 8.0f, 1.0f, true},
        {L"night-sea.png", 1, 1.5f, 8.0f, 1.5f, false},
    };
    for (const PictureSlide& slide : slides)
        if (!AddPictureSlide(content, manager, show, slide)) return false;
    AddMusic(show);
    return true;
}
