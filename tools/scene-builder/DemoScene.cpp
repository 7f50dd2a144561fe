#include "DemoScene.h"

#include "DemoMeshes.h"
#include "DemoFireworks.h"

#include "audio/Mp3Sound.h"
#include "audio/WavSound.h"
#include "common/ComHolder.h"
#include "common/NumericGuards.h"
#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/FireEffect.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "effects/fullscreen/WeatherEffects.h"
#include "effects/lights/FlameLight.h"
#include "effects/lights/GlassBallLight.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/MatrixCodeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "effects/lights/WaterRingLight.h"
#include "objects/generators/AirBrushes.h"
#include "objects/generators/AnimatedFont.h"
#include "objects/generators/BrownAnimation.h"
#include "objects/generators/FallingStars.h"
#include "objects/generators/PathAnimation.h"
#include "objects/generators/Smoke.h"
#include "objects/sprites/AmbientSprites.h"
#include "objects/sprites/PlacedSprites.h"
#include "objects/sprites/FishSprites.h"
#include "objects/sprites/FlowSprites.h"
#include "objects/sprites/DischargeBolt.h"
#include "objects/sprites/Explosion.h"
#include "objects/generators/Lightning.h"
#include "objects/generators/RadialRays.h"
#include "objects/generators/SingleRectGenerators.h"
#include "objects/text/TextObjects.h"
#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"
#include "render/Light2D.h"
#include "stream/Records.h"

#include <windows.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Where the authoring machine kept the demo's files: the paths the document names.
const std::wstring kAuthoringFolder = L"C:\\Lumenforge\\demo\\";
// The modification time the document gives the plain files it links by stamp, fixed so
// that every build writes the same document: 2026-01-01 00:00:00 UTC, seconds since 1970.
constexpr int64_t kAuthoringFileTime = 1767225600;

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

// A picture of the content folder as a record named by its authoring path.
bool PictureRecord(const DemoContent& content, const std::wstring& name, ResourceRecord& record)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.picturesDir + L"\\" + name, bytes)) return false;
    record.SetName(kAuthoringFolder + name);
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

// A picture of the content folder, embedded under its authoring path.
bool LinkPicture(const DemoContent& content, DS_DocResManager& manager, const std::wstring& name,
                 DS_ImageFileLink& link)
{
    ResourceRecord record;
    if (!PictureRecord(content, name, record)) return false;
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

// The sound of the surf in the second list of the sea slide: an MP3 clip the document
// embeds, played through DirectShow from the start again each time it ends.
bool AddSecondListSurf(const DemoContent& content, DS_SlideContainer& slide)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.soundsDir + L"\\surf.mp3", bytes)) return false;
    auto surf = std::make_unique<DS_MP3_Constructor>();
    surf->name = L"Surf";
    surf->record.SetName(kAuthoringFolder + L"surf.mp3");
    surf->record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    surf->volume.value = 70;
    slide.AddDocumentObject(std::move(surf), true);
    return true;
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

// [effect slides] -------------------------------------------------------------
// Each effect slide is a still picture with one full-screen effect object over it. The
// effect's compiled bytes are embedded under the object's link, so the link resolves to
// the document's copy: under its default link ("common_res.dll", id), since no such
// module ships, or, for a class that presets no link, under the plain file it was packed
// to as the authoring machine kept it.

// The packed effect `name` of the effects folder, kept as the raw data of the object's
// link (given one when it has none); the link's writer then stores it in the document's
// linked-files table.
bool EmbedEffect(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, DS_HLSLEffectFile& link)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.effectsDir + L"\\" + name + L".fxo", bytes)) return false;
    if (link.GetPath().empty()) link = DS_HLSLEffectFile(FileLinkKey{kAuthoringFolder + name + L".fxo", kAuthoringFileTime});
    manager.RecordLinkData(link.Key(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

bool EmbedEffect(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, DS_FX_Constructor& object)
{
    return EmbedEffect(content, manager, name, object.effectLink);
}

// A mask's opacity at picture fractions (u, v), 0..1.
using MaskShape = float (*)(float u, float v);

// A white mask whose alpha follows `shape`; the object's writer resamples it and stores
// it in the document under the object's mask key. Null when the device refuses it.
ComHolder<IDirect3DTexture9> MakeMask(IDirect3DDevice9* device, MaskShape shape)
{
    constexpr UINT kSide = 128;
    ComHolder<IDirect3DTexture9> mask;
    if (FAILED(device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, mask.Receive(), nullptr)))
        return mask;
    D3DLOCKED_RECT locked;
    if (FAILED(mask->LockRect(0, &locked, nullptr, 0))) return ComHolder<IDirect3DTexture9>();
    for (UINT y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<size_t>(locked.Pitch));
        for (UINT x = 0; x < kSide; ++x) {
            const uint32_t alpha = UnitToByte(shape((x + 0.5f) / kSide, (y + 0.5f) / kSide));
            row[x] = alpha << 24 | 0xFFFFFFu;
        }
    }
    mask->UnlockRect(0);
    return mask;
}

float Ramp(float from, float to, float x) { return std::clamp((x - from) / (to - from), 0.0f, 1.0f); }

// Opaque near the centre (cx, cy), fading out at `radius`; distances in picture heights.
float Glow(float u, float v, float aspect, float cx, float cy, float radius)
{
    const float dx = (u - cx) * aspect, dy = v - cy;
    const float fade = 1.0f - Ramp(0.0f, radius, std::sqrt(dx * dx + dy * dy));
    return fade * fade;
}

// A slide of 1 s fades around 7 s of display, under `light`.
std::unique_ptr<DS_SlideContainer> StillSlide(std::unique_ptr<DS_2D_Light> light)
{
    auto slide = std::make_unique<DS_SlideContainer>();
    slide->fadeIn.value = 1.0f;
    slide->display.value = 7.0f;
    slide->fadeOut.value = 1.0f;
    slide->SetLight(std::move(light));
    return slide;
}

struct EffectSlide {
    const wchar_t* picture;
    const wchar_t* effectFile;  // the packed effect's name in the effects folder
    const wchar_t* objectName;
    MaskShape mask;
};

// One effect object of a slide: its packed effect, name and mask.
struct EffectLayer {
    std::unique_ptr<DS_FX_Constructor> effect;
    const wchar_t* effectFile;  // the packed effect's name in the effects folder; null: no link
    const wchar_t* objectName;
    MaskShape mask;
};

// A still slide of `picture` with the layers over it, in the first object list (the
// first layer is drawn last).
bool AddLayeredSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                     const wchar_t* picture, std::vector<EffectLayer> layers)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, picture, light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    for (EffectLayer& layer : layers) {
        if (layer.effectFile && !EmbedEffect(content, manager, layer.effectFile, *layer.effect)) return false;
        layer.effect->name = layer.objectName;
        layer.effect->SetMaskTexture(MakeMask(manager.Device(), layer.mask).Get());
        slide->AddDocumentObject(std::move(layer.effect));
    }
    show.AddSlide(std::move(slide));
    return true;
}

// A still slide of the recipe's picture with `effect` over it, through the recipe's mask.
bool AddEffectSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                    const EffectSlide& recipe, std::unique_ptr<DS_FX_Constructor> effect)
{
    std::vector<EffectLayer> layers;
    layers.push_back({std::move(effect), recipe.effectFile, recipe.objectName, recipe.mask});
    return AddLayeredSlide(content, manager, show, recipe.picture, std::move(layers));
}

// Dusk over a lake: below the ridge line the picture mirrors itself about it. The y
// flag plus a shift of (2h - 1) picture heights mirrors about height h.
bool AddReflectionSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    constexpr float kHorizon = 0.72f;  // of the dusk picture's 768 rows
    auto copy = std::make_unique<DS_BackgroundCopy>();
    copy->yFlag.value = 1;
    copy->shift.extra2.value = static_cast<int>(std::lround((2 * kHorizon - 1) * 768));
    // Still water: a faint fade with depth below a soft shore line.
    const MaskShape water = [](float, float v) {
        return Ramp(kHorizon, kHorizon + 0.015f, v) * (0.9f - 0.3f * Ramp(kHorizon, 1.0f, v));
    };
    return AddEffectSlide(content, manager, show, {L"dusk.jpg", L"background_copy", L"Lake reflection", water},
                          std::move(copy));
}

// Horizontal crests that run down the night sea's water and sway the moon path,
// composed off-screen (mode 1): the waves read everything drawn below them.
std::unique_ptr<DS_WavesFX> SeaCrests()
{
    auto waves = std::make_unique<DS_WavesFX>();
    waves->mode.value = 1;
    waves->speed.SetValue(60, nullptr);
    waves->amplitude.SetValue(20, nullptr);   // 0.005 of the picture
    waves->waveLength.SetValue(24, nullptr);  // crests about 0.08 picture heights apart
    waves->angle.value = 90;
    waves->UpdateVectors();
    return waves;
}

// The night sea's water, below its horizon.
float SeaMask(float, float v) { return Ramp(0.5f, 0.62f, v); }

// The night sea ripples.
bool AddWavesSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"waves", L"Sea ripples", SeaMask}, SeaCrests());
}

// Sunlight breaking into the clearing: a soft pool of light that swells and fades.
bool AddSunlightSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto sun = std::make_unique<DS_LightFX>();
    sun->speed.SetValue(12, nullptr);  // a pulse about every 2.6 s
    sun->strength.SetValue(90, nullptr);
    const MaskShape pool = [](float u, float v) { return Glow(u, v, 4.0f / 3.0f, 0.45f, 0.4f, 0.75f); };
    return AddEffectSlide(content, manager, show, {L"clearing.jpg", L"light", L"Sunlight", pool}, std::move(sun));
}

// A warm halo round the moon, screened over the composed slide and slowly pulsing.
bool AddMoonHaloSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto halo = std::make_unique<DS_LightFX_II>();
    halo->mode.value = 1;
    halo->speed.SetValue(10, nullptr);  // a pulse about every 3 s
    halo->strength.SetValue(85, nullptr);
    halo->flickerMode.value = 1;        // smooth pulse
    halo->blendMode.value = 1;          // screen
    halo->colour.value = 0x0050AAFFul;  // R ff, G aa, B 50: amber
    const MaskShape round = [](float u, float v) {
        return Glow(u, v, 16.0f / 9.0f, 900.0f / 1280.0f, 180.0f / 720.0f, 0.55f);
    };
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"light", L"Moon halo", round}, std::move(halo));
}

// [light slides] --------------------------------------------------------------
// The clearing seen from under water: picture and a sunlit shimmer over it (a composing
// light effect in the first list) waver together through the light's own effect.
bool AddUnderwaterSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<FakeUndervater>();
    if (!LinkPicture(content, manager, L"clearing.jpg", light->imageLink)) return false;
    if (!EmbedEffect(content, manager, L"underwater", light->effect)) return false;
    light->effect.amplitude.SetValue(40, nullptr);  // 0.005 of the picture
    auto shimmer = std::make_unique<DS_LightFX>();
    shimmer->name = L"Shimmer";
    shimmer->mode.value = 1;
    shimmer->speed.SetValue(20, nullptr);
    shimmer->strength.SetValue(60, nullptr);
    if (!EmbedEffect(content, manager, L"light", *shimmer)) return false;
    auto slide = StillSlide(std::move(light));
    slide->AddDocumentObject(std::move(shimmer));
    show.AddSlide(std::move(slide));
    return true;
}

// A tileable ripple map: (du, dv) the gradient of a few sine waves whose periods divide
// the map's side, scaled to use most of the signed byte range. Null when the device
// refuses the format or the lock.
ComHolder<IDirect3DTexture9> MakeRippleMap(IDirect3DDevice9* device)
{
    constexpr UINT kSide = 256;
    constexpr double kPi = 3.14159265358979;
    struct Wave {
        double kx, ky, amplitude, phase;
    };
    const Wave waves[] = {{3, 1, 1.0, 0.0}, {1, 5, 0.7, 1.3}, {6, -2, 0.45, 2.1}, {2, 9, 0.3, 0.4}};
    std::vector<double> du(kSide * kSide), dv(kSide * kSide);
    double largest = 1e-9;
    for (UINT y = 0; y < kSide; ++y)
        for (UINT x = 0; x < kSide; ++x) {
            double gx = 0, gy = 0;
            for (const Wave& w : waves) {
                const double c = w.amplitude * std::cos(2 * kPi * (w.kx * x + w.ky * y) / kSide + w.phase);
                gx += c * w.kx, gy += c * w.ky;
            }
            du[y * kSide + x] = gx, dv[y * kSide + x] = gy;
            largest = std::max({largest, std::abs(gx), std::abs(gy)});
        }
    ComHolder<IDirect3DTexture9> map;
    D3DLOCKED_RECT locked{};
    if (FAILED(device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, map.Receive(), nullptr)) ||
        FAILED(map->LockRect(0, &locked, nullptr, 0)))
        return {};
    for (UINT y = 0; y < kSide; ++y) {
        auto* row = static_cast<int8_t*>(locked.pBits) + size_t{y} * locked.Pitch;
        for (UINT x = 0; x < kSide; ++x) {
            row[2 * x] = static_cast<int8_t>(std::lround(120 * du[y * kSide + x] / largest));
            row[2 * x + 1] = static_cast<int8_t>(std::lround(120 * dv[y * kSide + x] / largest));
        }
    }
    map->UnlockRect(0);
    return map;
}

// Hills over a lake: the light's horizon (value 25: 0.375 of the picture from the
// bottom) lies on the picture's shore line, and the light's writer stores the ripple map.
bool AddLakeSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<FakeLake2D>();
    if (!LinkPicture(content, manager, L"lake-shore.png", light->imageLink)) return false;
    const ComHolder<IDirect3DTexture9> ripples = MakeRippleMap(manager.Device());
    if (!ripples) return false;
    light->SetBumpTexture(ripples.Get());
    light->bumpTiling.SetValue(200, nullptr);  // the map twice across the water
    show.AddSlide(StillSlide(std::move(light)));
    return true;
}

float Everywhere(float, float) { return 1.0f; }

// A picture of the content folder as module resource `id` of "common_res.dll".
bool ModuleRecord(const DemoContent& content, const wchar_t* name, uint32_t id, ResourceRecord& record)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.picturesDir + L"\\" + name, bytes)) return false;
    record = ResourceRecord(id, L"common_res.dll");
    record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

// A picture of the content folder as the image of `link`, module resource `id` of
// "common_res.dll" (the link the classes preset for it).
bool LinkModulePicture(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, uint32_t id,
                       DS_ImageFileLink& link)
{
    ResourceRecord record;
    if (!ModuleRecord(content, name, id, record)) return false;
    link = manager.LinkFromRecord(record);
    return true;
}

// The fire's own images: its soft gradient (93) and the noise (8).
bool LinkFireImages(const DemoContent& content, DS_DocResManager& manager, DS_FireFX& fire, const wchar_t* pattern,
                    uint32_t patternId)
{
    return LinkModulePicture(content, manager, pattern, patternId, fire.patternImage) &&
           LinkModulePicture(content, manager, L"fire-noise.png", 8, fire.noiseImage);
}

// A hearth burns: the flame light's band of flames over the dark picture, the whole
// slide shimmering in the heat (its defaults, distortion on); no object in either list.
bool AddFlameSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_FlameLight>();
    if (!LinkPicture(content, manager, L"hearth.png", light->imageLink) ||
        !LinkFireImages(content, manager, light->fire, L"fire-tongues.png", 7) ||
        !EmbedEffect(content, manager, L"fire", light->fire) ||
        !LinkModulePicture(content, manager, L"heat-bump.png", 62, light->distortion.bumpImage) ||
        !EmbedEffect(content, manager, L"flame_distortion", light->distortion.effectLink))
        return false;
    show.AddSlide(StillSlide(std::move(light)));
    return true;
}

// Dusk with a fire along its lower part: one fire object over the lower 40 per cent of
// the picture, over the frame (mode 0).
bool AddFireSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto fire = std::make_unique<DS_FireFX>();
    fire->quad.SetCentred(D3DXVECTOR3(512, 768 * 0.8f, 0), 1024, 768 * 0.4f);
    fire->textureSpan.SetValue(50, nullptr);  // the flames twice as wide
    if (!LinkFireImages(content, manager, *fire, L"fire-gradient.png", 93)) return false;
    return AddEffectSlide(content, manager, show, {L"dusk.jpg", L"fire", L"Fire", Everywhere}, std::move(fire));
}

// Petals drift over the clearing: an animated pattern (two frames, 0.4 s each) in a
// soft round window that fades in and out with its cycle, over the frame (mode 0); under
// it a still lattice turned 30 degrees, composed (mode 1).
bool AddPatternSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    std::vector<ResourceRecord> frames(2);
    if (!ModuleRecord(content, L"petals-a.png", 2001, frames[0]) || !ModuleRecord(content, L"petals-b.png", 2002, frames[1]))
        return false;
    auto petals = std::make_unique<DS_PatternBrush>();
    petals->pattern = manager.LinkFromRecordList(frames, {0.4f, 0.4f});
    petals->patternScale.SetValue(150, nullptr);  // tiles half as large again
    DS_TimeLineControl& cycle = petals->TimeLine();
    cycle.mode.value = 1;                          // coupling 1 (the brush's own): alpha fades
    cycle.invisibleRange.minimum.value = cycle.invisibleRange.maximum.value = 100;
    cycle.visibleRange.minimum.value = cycle.visibleRange.maximum.value = 200;
    cycle.fadeIn.SetValue(100, nullptr);
    cycle.fadeOut.SetValue(100, nullptr);

    auto lattice = std::make_unique<DS_PatternBrushC>();
    if (!LinkPicture(content, manager, L"lattice.png", lattice->pattern)) return false;
    lattice->mode.value = 1;
    lattice->angle.value = 30;
    lattice->speed.SetValue(0, nullptr);  // a still

    const MaskShape window = [](float u, float v) { return Glow(u, v, 4.0f / 3.0f, 0.5f, 0.45f, 0.6f); };
    std::vector<EffectLayer> layers;
    layers.push_back({std::move(petals), L"pattern", L"Petals", window});
    layers.push_back({std::move(lattice), L"pattern", L"Lattice", Everywhere});
    return AddLayeredSlide(content, manager, show, L"clearing.jpg", std::move(layers));
}

// The lake below the dusk ridge turns to moving water, composed (mode 1).
bool AddWaterSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    ResourceRecord bump;
    if (!ModuleRecord(content, L"bump.png", 89, bump)) return false;
    auto water = std::make_unique<DS_WaterFX>();
    water->bumpImage = manager.LinkFromRecord(bump);  // ("common_res.dll", 89): its default link
    water->mode.value = 1;
    water->shadows.SetValue(40, nullptr);
    water->lightHeight.SetValue(5, nullptr);
    water->colour.value = 0x00E0F0FFul;  // R ff, G f0, B e0: a warm glint
    const MaskShape lake = [](float, float v) { return Ramp(0.72f, 0.76f, v); };
    return AddEffectSlide(content, manager, show, {L"dusk.jpg", L"water", L"Lake", lake}, std::move(water));
}

// The night sea heaves: the whole picture drifts sideways and back on a noisy swell,
// over the frame (mode 0).
bool AddSwellSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto swell = std::make_unique<DS_MoveFX>();
    swell->motionMode.value = 1;              // noise
    swell->amount.SetValue(60, nullptr);      // 0.012 of the picture each way
    swell->backward.SetValue(60, nullptr);
    swell->speed.SetValue(4, nullptr);        // a slow swell: noise at 4 units a second
    swell->angle.SetValue(10, nullptr);
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"move", L"Swell", Everywhere}, std::move(swell));
}

// The clearing breathes: it swells about its middle and settles back, composed (mode 1).
bool AddBreathSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto breath = std::make_unique<DS_ExpandFX>();
    breath->mode.value = 1;
    breath->waveform.value = 1;                // sine
    breath->expansion.SetValue(16, nullptr);   // up to 8 per cent larger
    breath->contraction.SetValue(0, nullptr);
    breath->centre.value = D3DXVECTOR3(512, 384, 0);
    return AddEffectSlide(content, manager, show, {L"clearing.jpg", L"expand", L"Breath", Everywhere}, std::move(breath));
}

// Rings spread from the moon's reflection across the night sea, composed (mode 1).
bool AddRingsSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto rings = std::make_unique<DS_RadialWaveFX>();
    rings->mode.value = 1;
    rings->amplitude.SetValue(24, nullptr);    // 0.006 of the picture
    rings->waveLength.SetValue(150, nullptr);  // 0.016: rings about 0.1 picture widths apart
    rings->centre.value = D3DXVECTOR3(900, 520, 0);
    const MaskShape sea = [](float, float v) { return Ramp(0.5f, 0.62f, v); };
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"radial_wave", L"Rings", sea}, std::move(rings));
}

// The dusk sky wheels slowly round the ridge's middle along a flat ellipse, composed
// (mode 1).
bool AddWheelSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto wheel = std::make_unique<DS_RotationFX>();
    wheel->mode.value = 1;
    wheel->speed.SetValue(12, nullptr);            // 0.06 radians a second
    wheel->ellipseRatio.SetValue(1500, nullptr);   // k = 1.5
    wheel->centre.value = D3DXVECTOR3(512, 420, 0);
    const MaskShape sky = [](float, float v) { return 1.0f - Ramp(0.5f, 0.7f, v); };
    return AddEffectSlide(content, manager, show, {L"dusk.jpg", L"rotation", L"Wheeling sky", sky}, std::move(wheel));
}

// A whirl in the clearing's middle: a swinging swirl on a centred quad, over the frame
// (mode 0).
bool AddWhirlSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto whirl = std::make_unique<DS_BendFX>();
    whirl->speed.SetValue(50, nullptr);            // a swing every 6.3 s
    whirl->swing1.SetValue(150, nullptr);          // 0.3 radians each way
    whirl->swing2.SetValue(150, nullptr);
    whirl->bend.SetValue(100, nullptr);            // twice the turn a picture height out
    whirl->centre.value = D3DXVECTOR3(512, 384, 0);
    whirl->quad.SetCentred(D3DXVECTOR3(512, 384, 0), 512, 512);
    const MaskShape round = [](float u, float v) { return Glow(u, v, 1.0f, 0.5f, 0.5f, 0.5f); };
    return AddEffectSlide(content, manager, show, {L"clearing.jpg", L"bend", L"Whirl", round}, std::move(whirl));
}

// A harbour of a photograph's size swings like a page about its middle, leaning one way
// and then the other, composed (mode 1).
bool AddPageSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto page = std::make_unique<DS_PerspectiveFX>();
    page->mode.value = 1;
    page->speed.SetValue(40, nullptr);             // a swing every 7.9 s
    page->depth.SetValue(100, nullptr);            // squeezed to 1 / 1.2 at most
    page->squeeze.SetValue(10, nullptr);           // the leaning side up to 1.8 times as wide
    page->squeezeMode.value = 2;
    page->centre.value = D3DXVECTOR3(960, 540, 0);
    return AddEffectSlide(content, manager, show, {L"harbour.jpg", L"perspective", L"Swinging page", Everywhere},
                          std::move(page));
}

// [sprite slides] -------------------------------------------------------------
// Each sprite slide is a still picture with sprite systems in its first list (the first
// listed is drawn last), each drawing its picture of the content folder.

// `sprites` named `name`, drawing `picture`, appended to the slide's first list.
bool AddSprites(const DemoContent& content, DS_DocResManager& manager, DS_SlideContainer& slide,
                std::unique_ptr<DS_ParticleSystemCtrl> sprites, const wchar_t* name, const wchar_t* picture)
{
    if (!LinkPicture(content, manager, picture, sprites->firstImage)) return false;
    sprites->name = name;
    slide.AddDocumentObject(std::move(sprites));
    return true;
}

// A still slide of `picture`, or null when the picture cannot be read.
std::unique_ptr<DS_SlideContainer> SpriteSlide(const DemoContent& content, DS_DocResManager& manager,
                                               const wchar_t* picture)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, picture, light->imageLink)) return nullptr;
    return StillSlide(std::move(light));
}

// An aquarium: fish swim to and fro, and bubbles rise with a wobble, fading out at the
// top to come back from the bottom after a short wait.
bool AddAquariumSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto slide = SpriteSlide(content, manager, L"aquarium.png");
    if (!slide) return false;
    auto bubbles = std::make_unique<DS_FlowConstructor>();
    bubbles->direction.value = 90;  // up
    bubbles->flowSpeed = 70.0f;
    bubbles->wobbleAmplitude.value = 8;  // 24 pixels a second sideways
    bubbles->wobbleRate.value = 6;       // a new wobble about every 0.7 s
    bubbles->spriteCount.value = 40;
    bubbles->spriteSize.value = 20;
    bubbles->scaleMin = 0.5f;
    bubbles->topFraction = 0.05f;
    bubbles->bottomFraction = 0.9f;
    DS_BoundControl& top = bubbles->edges[DS_BoundControl::kTop];
    top.fadeOutTime.value = 300;
    top.fadeInTime.value = 400;
    top.maxWait.value = 1500;
    auto fish = std::make_unique<DS_FishConstructor>();
    fish->spriteCount.value = 12;
    fish->spriteSize.value = 72;
    fish->scaleMin = 0.6f;
    fish->topFraction = 0.1f;
    fish->bottomFraction = 0.85f;
    if (!AddSprites(content, manager, *slide, std::move(bubbles), L"Bubbles", L"bubble.png") ||
        !AddSprites(content, manager, *slide, std::move(fish), L"Fish", L"fish.png"))
        return false;
    show.AddSlide(std::move(slide));
    return true;
}

// Bolts, explosions and texts over still pictures; their effects, strips, gradients,
// noise and text pictures come with the document.

// The picture `name` as the image set of module resource `id` of "common_res.dll"; the
// link's writer stores the frame with the document.
bool LinkModuleFrames(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, uint32_t id,
                       DS_ImageFileLink& link)
{
    ResourceRecord record;
    if (!ModuleRecord(content, name, id, record)) return false;
    link = manager.LinkImageFrames({L"common_res.dll", static_cast<int64_t>(id)}, {record}, {});
    return true;
}

// Two bolts crackle across the night sea: a thin white one in an orange glow (style 1)
// and a wide blue-white one in a blue glow (style 0), each with its strip and the halo.
bool AddBoltSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, L"night-sea.png", light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    struct BoltRecipe {
        int style;
        uint32_t strip;
        const wchar_t* picture;
        unsigned long glow;
        D3DXVECTOR3 start, end;
    };
    const BoltRecipe bolts[] = {{1, 95, L"bolt-strip.png", 0x3399FF, {160, 120, 0}, {1120, 560, 0}},
                                {0, 98, L"bolt-strip-wide.png", 0xFF8040, {1100, 90, 0}, {260, 620, 0}}};
    for (const BoltRecipe& recipe : bolts) {
        auto bolt = std::make_unique<DS_DischargeFXConstructor>();
        bolt->name = recipe.style ? L"Orange bolt" : L"Blue bolt";
        bolt->style.value = recipe.style;
        bolt->glowColour.value = recipe.glow;
        bolt->spriteCount.value = 12;
        bolt->spriteSize.value = 48;
        bolt->startPoint.value = recipe.start;
        bolt->endPoint.value = recipe.end;
        if (!EmbedEffect(content, manager, L"sprite_glow", bolt->effectLink) ||
            !LinkModuleFrames(content, manager, recipe.picture, recipe.strip, bolt->firstImage) ||
            !LinkPicture(content, manager, L"bolt-glow.png", bolt->secondImage))
            return false;
        slide->AddDocumentObject(std::move(bolt));
    }
    show.AddSlide(std::move(slide));
    return true;
}

// The dusk sky: birds glide over the whole picture on a sheet of four wing frames, and
// ghosts drift, fading away and appearing elsewhere on a cycle.
bool AddDuskSkySlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto slide = SpriteSlide(content, manager, L"dusk.jpg");
    if (!slide) return false;
    auto birds = std::make_unique<DS_BirdConstructor>();
    birds->spriteCount.value = 9;
    birds->spriteSize.value = 64;
    birds->scaleMin = 0.5f;
    birds->sheetFlag = true;
    birds->frameCount = 4;
    birds->framesPerSecond = 8.0f;
    auto ghosts = std::make_unique<DS_GhostConstructor>();
    ghosts->spriteCount.value = 4;
    ghosts->spriteSize.value = 110;
    DS_TimeLineControl& cycle = ghosts->TimeLine();
    cycle.mode.value = 1;
    cycle.invisibleRange.minimum.value = 50;  // hundredths of a second
    cycle.invisibleRange.maximum.value = 150;
    cycle.visibleRange.minimum.value = 200;
    cycle.visibleRange.maximum.value = 400;
    cycle.fadeIn.SetValue(150, nullptr);
    cycle.fadeOut.SetValue(150, nullptr);
    if (!AddSprites(content, manager, *slide, std::move(birds), L"Birds", L"bird-sheet.png") ||
        !AddSprites(content, manager, *slide, std::move(ghosts), L"Ghosts", L"ghost.png"))
        return false;
    show.AddSlide(std::move(slide));
    return true;
}

// Over the dusk hills: a seeded fireball that swells, churns and burns out on a cycle,
// and a smaller one whose noise comes from the running random stream.
bool AddExplosionSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, L"dusk.jpg", light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    for (int randomMode : {0, 1}) {
        auto explosion = std::make_unique<DS_ExplosionConstructor>();
        explosion->name = randomMode ? L"Wandering fire" : L"Fireball";
        explosion->seed.value = 2026;
        explosion->randomMode.value = randomMode;
        explosion->colour.value = 0x40C0FF;  // warm orange
        explosion->secondColour.value = 0x0010A0;
        explosion->position.value = randomMode ? D3DXVECTOR3(260, 300, 0) : D3DXVECTOR3(620, 380, 0);
        explosion->spriteSize.value = randomMode ? 220 : 420;
        explosion->driftDirection.value = 70;
        if (!randomMode) {
            DS_TimeLineControl& cycle = explosion->TimeLine();
            cycle.mode.value = 1;
            cycle.SetCycleMilliseconds(1500, 2500, 1500, 1000);
        }
        if (!EmbedEffect(content, manager, L"explosion", explosion->effectLink) ||
            !LinkPicture(content, manager, L"explosion-gradient.png", explosion->firstImage) ||
            !LinkPicture(content, manager, L"explosion-noise.png", explosion->secondImage))
            return false;
        slide->AddDocumentObject(std::move(explosion));
    }
    show.AddSlide(std::move(slide));
    return true;
}

// Rain on a street at night: 1500 additive streaks whose opacity pulses (a drop fading
// below its minimum falls anew elsewhere), and leaves blowing right, facing their way,
// bouncing off the left and right sides.
bool AddRainSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto slide = SpriteSlide(content, manager, L"rainy-street.png");
    if (!slide) return false;
    auto rain = std::make_unique<DS_RainConstructor>();
    rain->spriteCount.value = 1500;
    rain->spriteSize.value = 40;
    rain->blendMode.value = 1;  // additive
    rain->alphaPulseSpeed = 0.8f;
    rain->alphaMin = 0.1f;
    rain->alphaMax = 0.8f;
    auto leaves = std::make_unique<DS_FlowConstructor>();
    leaves->flowSpeed = 110.0f;  // to the right
    leaves->wobbleAmplitude.value = 20;
    leaves->wobbleRate.value = 4;
    leaves->orientation.value = DS_FlowConstructor::kFaceHorizontal;
    leaves->spriteCount.value = 14;
    leaves->spriteSize.value = 40;
    leaves->scaleMin = 0.6f;
    leaves->edges[DS_BoundControl::kLeft].mode.value = 1;
    leaves->edges[DS_BoundControl::kRight].mode.value = 1;
    if (!AddSprites(content, manager, *slide, std::move(rain), L"Rain", L"raindrop.png") ||
        !AddSprites(content, manager, *slide, std::move(leaves), L"Leaves", L"leaf.png"))
        return false;
    show.AddSlide(std::move(slide));
    return true;
}

// The one face the demo's texts are drawn in: Wine substitutes any face it lacks
// without a word, so the builder checks what it got.
constexpr const wchar_t* kTextFace = L"Liberation Sans";
constexpr int kTextWeight = 700;

// A memory device context with a 32-bit top-down DIB section selected, freed on exit.
class TextCanvas {
public:
    TextCanvas(UINT width, UINT height) : dc_(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (bitmap_) oldBitmap_ = SelectObject(dc_, bitmap_);
    }
    ~TextCanvas()
    {
        if (oldFont_) SelectObject(dc_, oldFont_);
        if (font_) DeleteObject(font_);
        if (oldBitmap_) SelectObject(dc_, oldBitmap_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    // Selects the demo's face at `pixelHeight`; false (with a message) when another
    // face answers.
    bool SelectFace(int pixelHeight)
    {
        if (!bits_) return false;
        font_ = CreateFontW(-pixelHeight, 0, 0, 0, kTextWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, kTextFace);
        if (font_) oldFont_ = SelectObject(dc_, font_);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc_, LF_FACESIZE, face);
        if (std::wcscmp(face, kTextFace) == 0) return true;
        std::fwprintf(stderr, L"scene-builder: the texts need the font \"%ls\" (fonts-liberation2), got \"%ls\"\n",
                      kTextFace, face);
        return false;
    }
    // White text on black, centred.
    void Draw(const wchar_t* text, UINT width, UINT height)
    {
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkMode(dc_, TRANSPARENT);
        RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        DrawTextW(dc_, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        GdiFlush();
    }
    const uint32_t* Pixels() const { return static_cast<const uint32_t*>(bits_); }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    void* bits_ = nullptr;
};

// The object's text picture: a white A8R8G8B8 texture of its width x height whose alpha
// is the glyphs' coverage; the object stores the face it was drawn in and a fixed key.
bool MakeTextPicture(IDirect3DDevice9* device, DS_StaticTextConstructor& object, int pixelHeight, uint8_t keyIndex)
{
    const UINT width = object.width.value, height = object.height.value;
    TextCanvas canvas(width, height);
    if (!canvas.SelectFace(pixelHeight)) return false;
    canvas.Draw(object.text.value.c_str(), width, height);
    ComHolder<IDirect3DTexture9> picture;
    D3DLOCKED_RECT locked;
    if (FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, picture.Receive(), nullptr)) ||
        FAILED(picture->LockRect(0, &locked, nullptr, 0)))
        return false;
    for (UINT y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<size_t>(locked.Pitch));
        for (UINT x = 0; x < width; ++x) row[x] = (canvas.Pixels()[size_t{y} * width + x] & 0xFFu) << 24 | 0xFFFFFFu;
    }
    picture->UnlockRect(0);
    object.SetTextTexture(picture.Get());
    object.font.height = pixelHeight;
    object.font.weight = kTextWeight;
    object.font.faceName = kTextFace;
    object.key.guid = {0x4C756D65, 0x6E66, 0x6F72, {0x67, 0x65, 0x54, 0x65, 0x78, 0x74, 0x00, keyIndex}};
    return true;
}

// Over the clearing: a still title, a ticker scrolling right to left along the bottom
// and a text link, each from its own text picture.
bool AddTextSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, L"clearing.jpg", light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    auto title = std::make_unique<DS_StaticTextConstructor>();
    auto ticker = std::make_unique<DS_ScrollingTextConstructor>();
    auto link = std::make_unique<DS_TextLinkConstructor>();
    struct TextRecipe {
        DS_StaticTextConstructor& object;
        const wchar_t* name;
        const wchar_t* text;
        D3DXVECTOR3 position;
        unsigned int width, height;
        int pixelHeight;
        unsigned long colour;
    };
    const TextRecipe texts[] = {
        {*title, L"Title", L"Lumenforge", {512, 200, 0}, 640, 120, 96, 0xE0F8FF},
        {*ticker, L"Ticker", L"Evening in the clearing \x2014 the light is going", {512, 700, 0}, 1024, 56, 36, 0xFFFFFF},
        {*link, L"Link", L"lumenforge.invalid", {512, 300, 0}, 360, 48, 30, 0xFFD0A0},
    };
    for (uint8_t i = 0; i < std::size(texts); ++i) {
        const TextRecipe& recipe = texts[i];
        recipe.object.name = recipe.name;
        recipe.object.text.value = recipe.text;
        recipe.object.position.value = recipe.position;
        recipe.object.width.value = recipe.width;
        recipe.object.height.value = recipe.height;
        recipe.object.colour.value = recipe.colour;
        recipe.object.TimeLine().mode.value = 0;
        if (!EmbedEffect(content, manager, L"text", recipe.object.effectLink) ||
            !MakeTextPicture(manager.Device(), recipe.object, recipe.pixelHeight, i))
            return false;
    }
    ticker->direction.value = DS_ScrollingTextConstructor::kLeft;
    ticker->scrollTime.value = 12;
    ticker->textureHeight = static_cast<float>(ticker->height.value);
    ticker->textureWidth = static_cast<float>(ticker->width.value);
    slide->AddDocumentObject(std::move(title));
    slide->AddDocumentObject(std::move(ticker));
    slide->AddDocumentObject(std::move(link));
    show.AddSlide(std::move(slide));
    return true;
}

// [weather slides] ------------------------------------------------------------
// Water pours down the cliff's gap: a scrolling noise shimmer and four falling layers
// over a quad on the fall, over the frame (mode 0).
bool AddWaterfallSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto fall = std::make_unique<DS_WaterfallFX>();
    fall->quad.SetCentred(D3DXVECTOR3(512, 310, 0), 300, 620);
    fall->angle.SetValue(270, nullptr);            // straight down
    fall->speed.SetValue(40, nullptr);             // a layer's fall every 1.25 s
    fall->amount.SetValue(15, nullptr);            // 6 % of the picture per fall
    fall->waveCount.value = 4;
    fall->waveFade.SetValue(40, nullptr);          // layers peak at 0.6
    fall->threshold.SetValue(300, nullptr);        // bright water shows most
    fall->baseColour.value = 0x201810;             // a cool tint
    fall->noiseAmplitude.SetValue(40, nullptr);    // 0.4 % shimmer
    if (!LinkPicture(content, manager, L"water-noise.png", fall->noiseImage)) return false;
    const MaskShape falls = [](float u, float v) {
        return (1.0f - Ramp(0.16f, 0.2f, std::fabs(u - 0.5f))) * (1.0f - Ramp(0.78f, 0.82f, v));
    };
    return AddEffectSlide(content, manager, show, {L"cliff.png", L"waterfall", L"Waterfall", falls}, std::move(fall));
}

// Grey clouds drift slowly across the sky above the horizon, on a quad over the sky
// (mode 0), stretched towards it.
bool AddCloudSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto clouds = std::make_unique<DS_CloudFX>();
    clouds->quad.SetCentred(D3DXVECTOR3(512, 350, 0), 1024, 700);
    clouds->angle.SetValue(10, nullptr);
    clouds->speed.SetValue(20, nullptr);           // 0.02 of the image a second
    clouds->firstColour.value = 0x9C8C80;          // grey-blue shade
    clouds->secondColour.value = 0xFFFFFF;
    clouds->density.SetValue(30, nullptr);         // 0.6
    clouds->threshold.SetValue(100, nullptr);      // 3: soft edges
    clouds->shape.stretch.SetValue(50, nullptr);   // twice as wide towards the horizon
    clouds->shape.height.SetValue(2, nullptr);
    if (!LinkPicture(content, manager, L"clouds.png", clouds->cloudImage)) return false;
    const MaskShape sky = [](float, float v) { return 1.0f - Ramp(0.7f, 0.9f, v); };
    return AddEffectSlide(content, manager, show, {L"sky.png", L"cloud", L"Clouds", sky}, std::move(clouds));
}

// The landscape darkens to night and back as its grade fades in and out on the time
// line's cycle; rain on glass (with no effect) composes first and adds nothing.
bool AddNightfallSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto night = std::make_unique<DS_DayToNight>();
    night->quad.SetCentred(D3DXVECTOR3(512, 384, 0), 1024, 768);
    night->multiplyColour.value = 0xA07050;        // blue dusk
    night->softLight.SetHSB(220, 40, 35);
    night->desaturation.SetValue(60, nullptr);
    DS_TimeLineControl& cycle = night->TimeLine();
    cycle.mode.value = 1;
    cycle.fadeIn.SetValue(250, nullptr);
    cycle.fadeOut.SetValue(250, nullptr);
    cycle.visibleRange.minimum.value = cycle.visibleRange.maximum.value = 150;
    cycle.invisibleRange.minimum.value = cycle.invisibleRange.maximum.value = 100;
    auto rain = std::make_unique<DS_RainOnGlass>();
    rain->mode.value = 1;
    std::vector<EffectLayer> layers;
    layers.push_back({std::move(night), L"day_to_night", L"Nightfall", Everywhere});
    layers.push_back({std::move(rain), nullptr, L"Rain on glass", Everywhere});
    return AddLayeredSlide(content, manager, show, L"landscape.png", std::move(layers));
}

// [glyph slides] --------------------------------------------------------------
// Green glyphs with pale bright heads over the picture, the strip as module resource 40
// (the light's default link, carried by the document).
std::unique_ptr<DS_MatrixCodeLight> GlyphLight(const DemoContent& content, DS_DocResManager& manager,
                                               const wchar_t* picture)
{
    auto light = std::make_unique<DS_MatrixCodeLight>();
    ResourceRecord strip;
    if (!LinkPicture(content, manager, picture, light->imageLink) || !ModuleRecord(content, L"glyphs.png", 40, strip))
        return nullptr;
    light->glyphImage = manager.LinkFromRecord(strip);
    light->glyphColour.value = 0x0040E040ul;   // R 40, G e0, B 40
    light->brightColour.value = 0x00E0FFE0ul;  // pale green-white
    return light;
}

// Dusk made of glyphs: on black, each glyph as bright as the picture beneath it, runs
// falling or scrolling at random, steady glyphs flashing.
bool AddGlyphPortraitSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = GlyphLight(content, manager, L"dusk.jpg");
    if (!light) return false;
    light->backgroundMode.value = 1;
    light->cellSize.value = 12;
    light->speed.value = 60;
    light->flicker.value = 1;
    light->rainMode.value = 2;
    show.AddSlide(StillSlide(std::move(light)));
    return true;
}

// Glyphs scroll down the night sea in columns, a third transparent.
bool AddGlyphRainSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = GlyphLight(content, manager, L"night-sea.png");
    if (!light) return false;
    light->rainMode.value = 0;
    light->speed.value = 40;
    light->transparency.SetValue(30, nullptr);
    show.AddSlide(StillSlide(std::move(light)));
    return true;
}

// [picture slides] ------------------------------------------------------------
struct PictureSlide {
    const wchar_t* picture;
    int cameraMode;  // 0 still, 1 random pan
    float fadeIn, display, fadeOut;
    enum class Sound { None, Birdsong, Surf } sound;  // a looping sound in the second list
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
    if (recipe.sound == PictureSlide::Sound::Birdsong) AddSecondListSound(manager, *slide);
    if (recipe.sound == PictureSlide::Sound::Surf && !AddSecondListSurf(content, *slide)) return false;
    show.AddSlide(std::move(slide));
    return true;
}


// [sprite slides] -------------------------------------------------------------
// A sprite controller of class T showing content picture `picture`: `count` sprites of
// `size` pixels over the fractions (left, right, top, bottom) of the slide's picture.
// Null when the picture cannot be read.
template <class T>
std::unique_ptr<T> SpriteLayer(const DemoContent& content, DS_DocResManager& manager, const wchar_t* picture,
                               const wchar_t* name, unsigned int count, unsigned int size)
{
    auto layer = std::make_unique<T>();
    if (!LinkPicture(content, manager, picture, layer->firstImage)) return nullptr;
    layer->name = name;
    layer->spriteCount.value = count;
    layer->spriteSize.value = size;
    return layer;
}

// A placed sprite of class T at (x, y) of the picture, turned by `rotation` degrees.
template <class T>
std::unique_ptr<T> PlacedLayer(const DemoContent& content, DS_DocResManager& manager, const wchar_t* picture,
                               const wchar_t* name, unsigned int size, int x, int y, unsigned int rotation = 0)
{
    auto layer = SpriteLayer<T>(content, manager, picture, name, 1, size);
    if (!layer) return nullptr;
    layer->placement.extra1.value = x;
    layer->placement.extra2.value = y;
    layer->rotation.value = rotation;
    return layer;
}

// A still slide of `picture` holding `layers` in its first list (the first drawn last);
// false when a layer is missing.
bool AddSpriteSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                    const wchar_t* picture, std::vector<std::unique_ptr<DS_ParticleSystemCtrl>> layers)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, picture, light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    for (auto& layer : layers) {
        if (!layer) return false;
        slide->AddDocumentObject(std::move(layer));
    }
    show.AddSlide(std::move(slide));
    return true;
}

// The forest clearing alive: sparkles twinkle over shafts of light at 70 degrees, grass
// sways along the bottom edge and fog drifts through the lower half.
bool AddClearingSpritesSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto sparkles = SpriteLayer<DS_SparkleConstructor>(content, manager, L"star.png", L"Sparkles", 30, 48);
    auto rays = SpriteLayer<DS_GodRayConstructor>(content, manager, L"shaft.png", L"Light shafts", 5, 160);
    auto grass = SpriteLayer<DS_GrassConstructor>(content, manager, L"blade.png", L"Grass", 140, 80);
    auto fog = SpriteLayer<DS_FogConstructor>(content, manager, L"puff.png", L"Fog", 6, 420);
    if (!sparkles || !rays || !grass || !fog) return false;
    sparkles->blendMode.value = 1;
    sparkles->alphaPulseSpeed = 0.8f;
    sparkles->scaleMin = 0.4f;
    rays->rayAngle.value = 70;
    rays->blendMode.value = 1;
    rays->alphaPulseSpeed = 0.15f;
    rays->alphaMin = 0.1f;
    rays->alphaMax = 0.5f;
    grass->scaleMin = 0.6f;
    grass->scaleMax = 1.3f;
    fog->topFraction = 0.5f;
    fog->alphaPulseSpeed = 0.1f;
    fog->alphaMax = 0.6f;
    std::vector<std::unique_ptr<DS_ParticleSystemCtrl>> layers;
    layers.push_back(std::move(sparkles));
    layers.push_back(std::move(rays));
    layers.push_back(std::move(grass));
    layers.push_back(std::move(fog));
    return AddSpriteSlide(content, manager, show, L"clearing.jpg", std::move(layers));
}

// A night meadow: lightning flashes in the sky on its own cycle, a signpost leans at 30
// degrees, flowers sway and a discharge flickers through its four frames 12 times a second.
bool AddNightMeadowSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    std::vector<std::unique_ptr<DS_ParticleSystemCtrl>> layers;
    auto lightning = SpriteLayer<DS_LightingConstructor>(content, manager, L"bolt.png", L"Lightning", 1, 320);
    if (lightning) lightning->bottomFraction = 0.6f;
    layers.push_back(std::move(lightning));
    layers.push_back(PlacedLayer<DS_StatObjConstructor>(content, manager, L"signpost.png", L"Signpost", 200, 300, 560, 30));
    const struct {
        int x, y;
        unsigned int animation;
    } flowers[] = {{520, 600, 90}, {600, 640, 100}, {680, 610, 120}};
    for (const auto& f : flowers) {
        auto flower = PlacedLayer<DS_FlowerConstructor>(content, manager, L"flower.png", L"Flower", 150, f.x, f.y);
        if (flower) flower->animationSpeed.SetValue(f.animation, nullptr);
        layers.push_back(std::move(flower));
    }
    auto discharge = PlacedLayer<DS_DischargeConstructor>(content, manager, L"sheet.png", L"Discharge", 120, 820, 420);
    if (discharge) {
        discharge->sheetFlag = true;
        discharge->frameCount = 4;
        discharge->framesPerSecond = 12.0f;
        discharge->blendMode.value = 1;
    }
    layers.push_back(std::move(discharge));
    return AddSpriteSlide(content, manager, show, L"night-meadow.jpg", std::move(layers));
}
// [3D slides] -----------------------------------------------------------------
// The meshes the objects' default links name ("common_res.dll", id), embedded under
// those links as the document's copies (no such module ships).
void EmbedMesh(DS_DocResManager& manager, int32_t id, const DemoMesh& mesh)
{
    const std::string text = MeshToX(mesh);
    manager.RecordLinkData(DS_MeshFile(id, L"common_res.dll").Key(), text.data(), static_cast<uint32_t>(text.size()));
}

// A picture of the content folder as the document's copy of module picture `id`, for
// objects whose classes preset that link.
bool EmbedModulePicture(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, uint32_t id)
{
    DS_ImageFileLink preset;
    return LinkModulePicture(content, manager, name, id, preset);
}

// A still slide of `picture` holding `objects` (the first is drawn last).
bool AddObjectSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show,
                    const wchar_t* picture, std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects)
{
    auto light = std::make_unique<DS_2D_Light>();
    if (!LinkPicture(content, manager, picture, light->imageLink)) return false;
    auto slide = StillSlide(std::move(light));
    for (auto& object : objects) slide->AddDocumentObject(std::move(object));
    show.AddSlide(std::move(slide));
    return true;
}

// Six butterflies over the garden, inside 0.1 - 0.9 x 0.2 - 0.8 of the picture.
bool AddButterflySlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    EmbedMesh(manager, kButterflyBodyMeshId, ButterflyBodyMesh());
    EmbedMesh(manager, kButterflyWingMeshId, ButterflyWingMesh());
    auto butterflies = std::make_unique<DS_ButterflyConstructor>();
    butterflies->name = L"Butterflies";
    if (!EmbedModulePicture(content, manager, L"butterfly-body.png", 6) ||
        !LinkPicture(content, manager, L"butterfly-wing.png", butterflies->texture))
        return false;
    butterflies->instanceCount.value = 6;
    butterflies->leftFraction = 0.1f, butterflies->rightFraction = 0.9f;
    butterflies->topFraction = 0.2f, butterflies->bottomFraction = 0.8f;
    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(butterflies));
    return AddObjectSlide(content, manager, show, L"garden.jpg", std::move(objects));
}

// The default clock in the middle of a brick wall (1024 x 768), autumn leaves falling
// past it.
bool AddClockSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    EmbedMesh(manager, kClockMeshId, ClockFaceMesh());
    if (!EmbedModulePicture(content, manager, L"clock-dial.png", 71) ||
        !EmbedModulePicture(content, manager, L"clock-hands.png", 72))
        return false;
    auto clock = std::make_unique<DS_ClockConstructor>();
    clock->name = L"Clock";
    clock->clockRectangle.extra1.value = 512;  // the builder has no picture to take the centre from
    clock->clockRectangle.extra2.value = 384;

    auto leaves = std::make_unique<DS_3D_in_2D_array_Constructor>();
    leaves->name = L"Falling leaves";
    const std::string mesh = MeshToX(LeafMesh());
    leaves->meshRecord.SetName(kAuthoringFolder + L"leaf.x");
    leaves->meshRecord.SetData(mesh.data(), static_cast<uint32_t>(mesh.size()));
    std::vector<uint8_t> leaf;
    if (!ReadFile(content.picturesDir + L"\\autumn-leaf.png", leaf)) return false;
    leaves->textureRecord.SetName(kAuthoringFolder + L"autumn-leaf.png");
    leaves->textureRecord.SetData(leaf.data(), static_cast<uint32_t>(leaf.size()));
    leaves->itemCount.value = 80;
    leaves->drift.direction.SetAngle(270);
    leaves->drift.speed.value = 50;
    leaves->drift.sway.value = 30;
    leaves->drift.swayChangeRate.value = 20;
    leaves->drift.spin.value = 100;
    leaves->drift.itemSize.value = 48;

    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(leaves));  // listed first: drawn above the clock
    objects.push_back(std::move(clock));
    return AddObjectSlide(content, manager, show, L"brick-wall.png", std::move(objects));
}

// [water-ring slides] ------------------------------------------------------------
// Rain on the lake below the dusk ridge: the picture lies on the water and takes the
// rings; a soft pool of evening light over the sky pulses above the water (mode 0).
bool AddWaterRingSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_WaterRingLight>();
    if (!LinkPicture(content, manager, L"dusk.jpg", light->imageLink)) return false;
    light->dropRate.SetValue(90, nullptr);  // a drop every 2/3 s
    auto glow = std::make_unique<DS_LightFX>();
    glow->name = L"Evening light";
    glow->speed.SetValue(12, nullptr);
    glow->strength.SetValue(70, nullptr);
    if (!EmbedEffect(content, manager, L"light", *glow)) return false;
    const MaskShape sky = [](float u, float v) { return Glow(u, v, 4.0f / 3.0f, 0.5f, 0.25f, 0.6f); };
    glow->SetMaskTexture(MakeMask(manager.Device(), sky).Get());
    auto slide = StillSlide(std::move(light));
    slide->AddDocumentObject(std::move(glow));
    show.AddSlide(std::move(slide));
    return true;
}

// Rain on the night sea: the sea's own crests (a composing waves effect) and the picture
// lie under the water together, and the rings bend both (mode 1).
bool AddWaterRingSeaSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_WaterRingLight>();
    if (!LinkPicture(content, manager, L"night-sea.png", light->imageLink)) return false;
    light->mode.value = 1;
    light->refractionDepth.value = 30;
    std::unique_ptr<DS_WavesFX> waves = SeaCrests();
    waves->name = L"Sea crests";
    if (!EmbedEffect(content, manager, L"waves", *waves)) return false;
    waves->SetMaskTexture(MakeMask(manager.Device(), SeaMask).Get());
    auto slide = StillSlide(std::move(light));
    slide->AddDocumentObject(std::move(waves));
    show.AddSlide(std::move(slide));
    return true;
}

// The glass ball's highlight, rim and stand as the document's copies of module pictures
// 58, 59 and 60, under the links the light presets.
bool LinkGlassBallImages(const DemoContent& content, DS_DocResManager& manager, DS_GlassBallLight& light)
{
    return LinkModulePicture(content, manager, L"glass-highlight.png", 58, light.overlayImage1) &&
           LinkModulePicture(content, manager, L"glass-rim.png", 59, light.overlayImage2) &&
           LinkModulePicture(content, manager, L"glass-stand.png", 60, light.standImage);
}

// The garden inside a glass ball on its stand, over a gradient from blue to black; the
// picture sways inside, and ripples composed over the picture bend with it.
bool AddGlassBallSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_GlassBallLight>();
    if (!LinkPicture(content, manager, L"garden.jpg", light->imageLink) ||
        !LinkGlassBallImages(content, manager, *light))
        return false;
    light->standFlag.value = 1;
    light->topColour.value = 0x00B05018;  // COLORREF 0x00BBGGRR: a deep blue
    light->bottomColour.value = 0;
    auto waves = std::make_unique<DS_WavesFX>();
    waves->mode.value = 1;
    waves->speed.SetValue(40, nullptr);
    waves->amplitude.SetValue(30, nullptr);
    waves->waveLength.SetValue(40, nullptr);
    waves->angle.value = 60;
    waves->UpdateVectors();
    if (!EmbedEffect(content, manager, L"waves", *waves)) return false;
    waves->name = L"Ripples in the glass";
    waves->SetMaskTexture(MakeMask(manager.Device(), Everywhere).Get());
    auto slide = StillSlide(std::move(light));
    slide->AddDocumentObject(std::move(waves));
    show.AddSlide(std::move(slide));
    return true;
}

// The landscape in a smaller, stronger ball left of centre, over the night sea placed as
// the show places pictures, scrolling endlessly; the ball's images as the slide before.
bool AddScrollingGlassBallSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto light = std::make_unique<DS_GlassBallLight>();
    if (!LinkPicture(content, manager, L"landscape.png", light->imageLink) ||
        !LinkPicture(content, manager, L"night-sea.png", light->backgroundImage) ||
        !LinkGlassBallImages(content, manager, *light))
        return false;
    light->backgroundMode.value = 1;
    light->motionMode.value = 1;
    light->size.value = 80;
    light->refraction.value = 50;
    light->ballPosition.value = {50, 0};
    show.AddSlide(StillSlide(std::move(light)));
    return true;
}

// [particle slides] -------------------------------------------------------------
// The content pictures `names` as the frames of one image, each a record named by its
// authoring path.
bool PictureFrames(const DemoContent& content, std::initializer_list<const wchar_t*> names,
                   std::vector<ResourceRecord>& frames)
{
    for (const wchar_t* name : names) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(content.picturesDir + L"\\" + name, bytes)) return false;
        ResourceRecord& frame = frames.emplace_back();
        frame.SetName(kAuthoringFolder + name);
        frame.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return true;
}

// The fraction of k x step: a low-discrepancy scatter of points over [0, 1).
float Scatter(int k, float step)
{
    const float x = static_cast<float>(k) * step;
    return x - std::floor(x);
}

// A night sky: sixty stars twinkle over the hills, an aurora curtain of forty strips
// waves above them, screened over the sky through the particle mask, and shooting stars
// cross the upper half of the sky with their trails, glowing through the glow mask.
bool AddNightSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto shooting = std::make_unique<DS_FallingStars>();
    shooting->name = L"Falling stars";
    for (const wchar_t* picture : {L"star.png", L"soft-dot.png", L"soft-dot.png", L"soft-dot.png"})
        if (!LinkPicture(content, manager, picture, shooting->textures.emplace_back())) return false;
    if (!EmbedEffect(content, manager, L"glow", shooting->effectLink)) return false;
    shooting->colour2.colour.value = 0x00FFD0A0;  // a pale blue halo round the white core
    shooting->colour2.alpha.SetValue(40, nullptr);
    shooting->region.SetCentred(D3DXVECTOR3(512, 192, 0), 1024, 384);
    shooting->starRate.SetValue(75, nullptr);   // 1.5 a second
    shooting->starSpeed.SetValue(40, nullptr);  // 320 px/s
    shooting->direction.SetValue(325, nullptr);  // down and to the right
    shooting->starSize.value = 24;
    shooting->haloFactor.SetValue(75, nullptr);
    shooting->fadeInTime.SetValue(20, nullptr);
    shooting->holdTime.SetValue(60, nullptr);
    shooting->fadeOutTime.SetValue(60, nullptr);
    shooting->trailSwitch.value = 1;
    shooting->trailRate.SetValue(20, nullptr);  // 40 trail particles a second
    shooting->trailSize.SetValue(40, nullptr);
    shooting->life.SetValue(60, nullptr);
    shooting->speed.SetValue(8, nullptr);

    auto stars = std::make_unique<DS_TwinklingStars>();
    stars->name = L"Twinkling stars";
    if (!LinkPicture(content, manager, L"soft-dot.png", stars->textures.emplace_back())) return false;
    stars->pointSize.value = 20;
    for (int k = 0; k < 60; ++k) {
        const D3DXVECTOR3 at(16 + 992 * Scatter(k, 0.7548777f), 12 + 520 * Scatter(k, 0.5698403f), 0);
        stars->AddPoint(at, 0.4f + 0.8f * Scatter(k, 0.381966f), 0, 0, 0);
    }

    auto aurora = std::make_unique<DS_Aurora>();
    aurora->name = L"Aurora";
    if (!LinkPicture(content, manager, L"aurora-strip.png", aurora->textures.emplace_back()) ||
        !EmbedEffect(content, manager, L"particle_mask", aurora->effectLink))
        return false;
    aurora->blendMode.value = 1;  // screen: the curtain brightens the sky
    aurora->pointSize.value = 36;
    aurora->curtainHeight.value = 240;
    const unsigned int waves[3][3] = {{30, 25, 60}, {20, 35, 90}, {25, 18, 120}};  // speed, amplitude, length
    DS_Aurora::Wave* curtain[3] = {&aurora->height, &aurora->brightness, &aurora->sway};
    for (int w = 0; w < 3; ++w) {
        curtain[w]->speed.SetValue(waves[w][0], nullptr);
        curtain[w]->amplitude.SetValue(waves[w][1], nullptr);
        curtain[w]->length.SetValue(waves[w][2], nullptr);
    }
    for (int i = 0; i < 40; ++i) {
        const float a = 0.16f * static_cast<float>(i);
        aurora->AddPoint(D3DXVECTOR3(120 + 20.0f * i, 300 - 70 * std::sin(a), 0), 1.0f, 0.75f, 0.12f * std::cos(a),
                         20.0f * i);
    }
    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(shooting));  // drawn last: in front of everything
    objects.push_back(std::move(aurora));    // in front of the stars
    objects.push_back(std::move(stars));
    return AddObjectSlide(content, manager, show, L"night-sky.png", std::move(objects));
}

// Fireworks for the festival night, both glowing through the glow effect with the soft
// dot: the real-size burst (DemoFireworks.h) and a fountain of gold sparks on the right
// (always visible, blend mode 0).
bool AddFireworks(const DemoContent& content, DS_DocResManager& manager,
                  std::vector<std::unique_ptr<DS_ABObj_Constructor>>& objects)
{
    auto burst = std::make_unique<DS_FireworkSimple>();
    burst->name = L"Firework";
    if (!LinkPicture(content, manager, L"soft-dot.png", burst->textures.emplace_back()) ||
        !EmbedEffect(content, manager, L"glow", burst->effectLink))
        return false;
    auto fountain = std::make_unique<DS_FireworkSimple>();
    fountain->name = L"Fountain";
    fountain->textures = burst->textures;
    fountain->effectLink = burst->effectLink;

    SetCelebrationBurst(*burst);

    fountain->colour1.colour.value = 0x0080FFFF;  // pale yellow cores in gold halos
    fountain->colour2.colour.value = 0x0000B0FF;
    fountain->position.value = D3DXVECTOR3(800, 600, 0);
    fountain->sparksPerBurst.value = 40;
    fountain->sparkSize.value = 5;
    fountain->burstSpeed.SetValue(25, nullptr);
    fountain->haloFactor.SetValue(75, nullptr);
    fountain->trailSwitch.value = 1;
    fountain->trailRate.SetValue(15, nullptr);
    fountain->life.SetValue(50, nullptr);
    fountain->trailSize.SetValue(5, nullptr);
    fountain->speed.SetValue(5, nullptr);
    objects.push_back(std::move(burst));
    objects.push_back(std::move(fountain));
    return true;
}

// A festival night: glints spin and sparkle over the rooftops (screened through the
// mask), a garland of confetti stars is painted with an animated brush, and the word
// "JOY" stands in animated letters, drawn twice their size about the picture's middle;
// behind them fireworks burst and a fountain of sparks flows.
bool AddCelebrationSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto glints = std::make_unique<DS_Bling>();
    glints->name = L"Glints";
    if (!LinkPicture(content, manager, L"soft-dot.png", glints->textures.emplace_back()) ||
        !LinkPicture(content, manager, L"glint-rays.png", glints->textures.emplace_back()) ||
        !EmbedEffect(content, manager, L"particle_mask", glints->effectLink))
        return false;
    glints->blendMode.value = 1;
    glints->colour2.colour.value = 0x0040C0FF;  // a warm gold halo under white rays
    glints->pointSize.value = 72;
    glints->glintSpeed.SetValue(50, nullptr);
    glints->growTime.SetValue(40, nullptr);
    glints->shrinkTime.SetValue(110, nullptr);
    glints->spinSpeed.SetValue(25, nullptr);
    for (int k = 0; k < 12; ++k) {
        const D3DXVECTOR3 at(60 + 904 * Scatter(k, 0.7548777f), 40 + 420 * Scatter(k, 0.5698403f), 0);
        glints->AddPoint(at, 0.6f + 0.8f * Scatter(k, 0.381966f), 0, Scatter(k, 0.618034f), 0);
    }

    auto garland = std::make_unique<DS_CustomAirBrush>();
    garland->name = L"Confetti garland";
    std::vector<ResourceRecord> brush;
    if (!PictureFrames(content, {L"brush-1.png", L"brush-2.png", L"brush-3.png"}, brush)) return false;
    garland->brushImage =
        manager.LinkImageFrames({kAuthoringFolder + L"confetti.ani", kAuthoringFileTime}, brush, {0.2f, 0.2f, 0.2f});
    garland->frameSpeed.SetValue(100, nullptr);
    garland->pointSize.value = 28;
    for (int k = 0; k <= 24; ++k) {
        const float t = static_cast<float>(k) / 12.0f - 1.0f;  // -1 .. 1 along the garland
        garland->AddPoint(D3DXVECTOR3(512 + 412 * t, 110 + 80 * (1 - t * t), 0), 0, 0, 0, 0);
        garland->points.back().channels[ParticleRecord::kAngle] = 0.5f * static_cast<float>(k);
    }

    auto word = std::make_unique<DS_AnimatedFont>();
    word->name = L"JOY";
    word->text.value = L"JOY";
    const struct {
        wchar_t letter;
        std::initializer_list<const wchar_t*> frames;
        float seconds;
    } letters[] = {{L'J', {L"glyph-j-1.png", L"glyph-j-2.png"}, 0.3f},
                   {L'O', {L"glyph-o-1.png", L"glyph-o-2.png", L"glyph-o-3.png"}, 0.25f},
                   {L'Y', {L"glyph-y-1.png", L"glyph-y-2.png"}, 0.4f}};
    for (size_t i = 0; i < std::size(letters); ++i) {
        std::vector<ResourceRecord> frames;
        if (!PictureFrames(content, letters[i].frames, frames)) return false;
        const FileLinkKey key{L"common_res.dll", static_cast<int64_t>(2221 + i)};
        word->glyphImages.push_back(manager.LinkImageFrames(
            key, frames, std::vector<float>(letters[i].frames.size(), letters[i].seconds)));
        word->characterMap[static_cast<int16_t>(letters[i].letter)] = key;
        word->sources.emplace_back(408.0f + 72.0f * static_cast<float>(i), 300.0f, 0.0f);
    }
    word->position.value = D3DXVECTOR3(512, 332, 0);
    word->scale.SetValue(200, nullptr);
    word->animationSpeed.SetValue(100, nullptr);

    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(word));  // drawn last, over the glints and the garland
    objects.push_back(std::move(glints));
    objects.push_back(std::move(garland));
    if (!AddFireworks(content, manager, objects)) return false;  // listed last: drawn first
    return AddObjectSlide(content, manager, show, L"festival-night.png", std::move(objects));
}

// [generator slides] ----------------------------------------------------------
// Dusk with a column of smoke rising from the bottom centre and leaning right; a flier
// zig-zagging over the sky turned along its path, another running to and fro low over the
// hills, mirrored going left; twelve fireflies wandering over the middle third. The
// fliers and fireflies are images of several frames, one file a frame; no effects.
bool AddSmokeAndFliersSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    const auto frames = [&](const wchar_t* stem, int count, float seconds, DS_ImageFileLink& link) {
        std::vector<ResourceRecord> records(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::wstring name = stem + std::to_wstring(i) + L".png";
            std::vector<uint8_t> bytes;
            if (!ReadFile(content.picturesDir + L"\\" + name, bytes)) return false;
            records[static_cast<size_t>(i)].SetName(kAuthoringFolder + name);
            records[static_cast<size_t>(i)].SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        link = manager.LinkFromRecordList(records, std::vector<float>(records.size(), seconds));
        return true;
    };
    const auto flier = [&](int orientation, std::initializer_list<D3DXVECTOR3> points, unsigned int speed) {
        auto path = std::make_unique<DS_PathAnimtion>();
        path->name = orientation == DS_PathAnimtion::kAlongTravel ? L"Zig-zag flier" : L"Level flier";
        for (const D3DXVECTOR3& p : points) path->path.push_back(PointHandle::Make(p.x, p.y, p.z));
        path->travelSpeed.SetValue(speed, nullptr);
        path->size.SetValue(100, nullptr);
        path->orientation.value = orientation;
        path->textures.emplace_back();
        return path;
    };
    auto smoke = std::make_unique<DS_Smoke>();
    smoke->name = L"Smoke";
    smoke->textures.emplace_back();
    smoke->wind.SetValue(60, nullptr);
    smoke->originsPerSecond.value = 8;
    smoke->originLife.SetValue(75, nullptr);  // 3 s
    smoke->spriteSize.value = 96;
    smoke->direction.value = 90;
    smoke->originTimeSpeed.SetValue(50, nullptr);
    smoke->position.value = D3DXVECTOR3(512, 740, 0);
    auto zigzag = flier(DS_PathAnimtion::kAlongTravel, {{100, 200, 0}, {300, 110, 0}, {500, 220, 0}, {700, 100, 0},
                                                         {920, 210, 0}}, 50);
    auto level = flier(DS_PathAnimtion::kMirrorLeft, {{140, 470, 0}, {880, 470, 0}}, 35);
    auto fireflies = std::make_unique<DS_BrownAnimation>();
    fireflies->name = L"Fireflies";
    fireflies->textures.emplace_back();
    fireflies->spriteCount.value = 12;
    fireflies->size.SetValue(100, nullptr);
    fireflies->wander.speedFactor.SetValue(25, nullptr);
    fireflies->region.SetCentred(D3DXVECTOR3(512, 384, 0), 1024.0f / 3, 768.0f / 3);
    if (!LinkPicture(content, manager, L"smoke-puff.png", smoke->textures[0]) ||
        !frames(L"flier-", 4, 0.1f, zigzag->textures[0]) || !frames(L"flier-", 4, 0.1f, level->textures[0]) ||
        !frames(L"firefly-", 3, 0.15f, fireflies->textures[0]))
        return false;
    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(zigzag));
    objects.push_back(std::move(level));
    objects.push_back(std::move(fireflies));
    objects.push_back(std::move(smoke));  // listed last: drawn first, under the rest
    return AddObjectSlide(content, manager, show, L"dusk.jpg", std::move(objects));
}

// [lightning, plant and ray slides] ------------------------------------------
// A storm: a branched bolt strikes from the cloud base to the horizon on a cycle, the
// same bolt each time (seed 7, new shape 0), glowing over the composed sky.
bool AddStormSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto bolt = std::make_unique<DS_LightningGN>();
    bolt->name = L"Lightning";
    DS_ImageFileLink strip;
    if (!LinkPicture(content, manager, L"lightning-strip.png", strip) ||
        !EmbedEffect(content, manager, L"glow", bolt->effectLink))
        return false;
    bolt->textures.push_back(strip);
    bolt->colour2.colour.value = 0x00FFB070;  // a blue halo round the white core
    bolt->start.value = D3DXVECTOR3(430, 60, 0);
    bolt->end.value = D3DXVECTOR3(560, 680, 0);
    bolt->coreWidth.value = 6;
    bolt->glowWidth.value = 48;
    bolt->detail.value = 6;
    bolt->jaggedness.SetValue(40, nullptr);
    bolt->seed.value = 7;
    bolt->newShapeEachTime.value = 0;
    bolt->branchLength.SetValue(45, nullptr);
    bolt->branchAngle.SetValue(30, nullptr);
    bolt->taper.SetValue(70, nullptr);
    bolt->branches.value = 3;
    bolt->subBranches.value = 8;
    bolt->twigs.value = 16;
    bolt->flicker.SetValue(40, nullptr);
    DS_TimeLineControl& cycle = bolt->TimeLine();
    cycle.mode.value = 1;
    cycle.invisibleRange.minimum.value = 150;
    cycle.invisibleRange.maximum.value = 350;
    cycle.visibleRange.minimum.value = 40;
    cycle.visibleRange.maximum.value = 80;
    cycle.fadeIn.SetValue(8, nullptr);
    cycle.fadeOut.SetValue(60, nullptr);
    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(bolt));
    return AddObjectSlide(content, manager, show, L"storm-sky.png", std::move(objects));
}

// A garden in the sun: a plant sways in the wind (listed first: drawn on top), a small
// picture cycles through four colours, and a fan of irregular rays turns slowly behind
// them from the sun, summed over the picture.
bool AddGardenSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto plant = std::make_unique<DS_Plant>();
    plant->name = L"Plant";
    plant->textures.emplace_back();
    if (!LinkPicture(content, manager, L"plant.png", plant->textures.back()) ||
        !EmbedEffect(content, manager, L"plant", plant->effectLink))
        return false;
    plant->rectangle.SetCentred(D3DXVECTOR3(640, 512, 0), 256, 512);
    plant->windSpeed.SetValue(50, nullptr);
    plant->frequency.SetValue(30, nullptr);
    plant->waveMagnitude.SetValue(15, nullptr);
    plant->bendMagnitude.SetValue(30, nullptr);

    auto animation = std::make_unique<DS_StaticAnimation>();
    animation->name = L"Colour cycle";
    std::vector<ResourceRecord> frames(4);
    for (int i = 0; i < 4; ++i)
        if (!PictureRecord(content, L"frame-" + std::to_wstring(i + 1) + L".png", frames[static_cast<size_t>(i)]))
            return false;
    animation->textures.push_back(manager.LinkFromRecordList(frames, {0.5f, 0.5f, 0.5f, 0.5f}));
    if (!EmbedEffect(content, manager, L"animation", animation->effectLink)) return false;
    animation->rectangle.SetCentred(D3DXVECTOR3(200, 600, 0), 64, 64);
    animation->animationSpeed.SetValue(100, nullptr);

    auto rays = std::make_unique<DS_RadialRays>();
    rays->name = L"Sun rays";
    rays->textures.emplace_back();
    if (!LinkPicture(content, manager, L"ray.png", rays->textures.back()) ||
        !EmbedEffect(content, manager, L"particle_mask", rays->effectLink))
        return false;
    rays->position.value = D3DXVECTOR3(860, 110, 0);
    rays->colour1.colour.value = 0x0060D0FF;  // warm
    rays->colour1.alpha.SetValue(40, nullptr);
    rays->blendMode.value = DS_TexParticleGenerator::kSum;
    rays->rayLength.value = 520;
    rays->rayWidth.value = 70;
    rays->rayCount.value = 14;
    rays->irregular.value = 1;
    rays->seed.value = 3;
    rays->lengthSpread.SetValue(45, nullptr);
    rays->rotationSpeed.SetValue(3, nullptr);  // 0.06 radians a second
    rays->fadeDepth.SetValue(0, nullptr);

    std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
    objects.push_back(std::move(plant));
    objects.push_back(std::move(animation));
    objects.push_back(std::move(rays));
    return AddObjectSlide(content, manager, show, L"garden.jpg", std::move(objects));
}

}  // namespace

bool BuildDemoScene(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    // The plain picture road: still, panned, and a picture of another aspect.
    const PictureSlide slides[] = {
        {L"dusk.jpg", 0, 1.0f, 6.0f, 1.0f, PictureSlide::Sound::None},
        {L"clearing.jpg", 1, 1.0f, 8.0f, 1.0f, PictureSlide::Sound::Birdsong},
        {L"night-sea.png", 1, 1.5f, 8.0f, 1.5f, PictureSlide::Sound::Surf},
    };
    for (const PictureSlide& slide : slides)
        if (!AddPictureSlide(content, manager, show, slide)) return false;
    // One slide per registered full-screen effect.
    if (!AddReflectionSlide(content, manager, show) || !AddWavesSlide(content, manager, show) ||
        !AddSunlightSlide(content, manager, show) || !AddMoonHaloSlide(content, manager, show))
        return false;
    if (!AddPatternSlide(content, manager, show) || !AddWaterSlide(content, manager, show) ||
        !AddSwellSlide(content, manager, show) || !AddBreathSlide(content, manager, show) ||
        !AddRingsSlide(content, manager, show) || !AddWheelSlide(content, manager, show) ||
        !AddWhirlSlide(content, manager, show) || !AddPageSlide(content, manager, show))
        return false;
    if (!AddWaterfallSlide(content, manager, show) || !AddCloudSlide(content, manager, show) ||
        !AddNightfallSlide(content, manager, show))
        return false;
    // One slide per picture light beyond the plain one.
    if (!AddUnderwaterSlide(content, manager, show) || !AddLakeSlide(content, manager, show)) return false;
    if (!AddFlameSlide(content, manager, show) || !AddFireSlide(content, manager, show)) return false;
    if (!AddGlyphPortraitSlide(content, manager, show) || !AddGlyphRainSlide(content, manager, show)) return false;
    // Sprite slides: ambient and placed sprites, bolts, explosions and texts, then fish,
    // birds, flows and rain.
    if (!AddClearingSpritesSlide(content, manager, show) || !AddNightMeadowSlide(content, manager, show)) return false;
    if (!AddBoltSlide(content, manager, show) || !AddExplosionSlide(content, manager, show) ||
        !AddTextSlide(content, manager, show))
        return false;
    if (!AddAquariumSlide(content, manager, show) || !AddDuskSkySlide(content, manager, show) ||
        !AddRainSlide(content, manager, show))
        return false;
    // The 3D objects.
    if (!AddButterflySlide(content, manager, show) || !AddClockSlide(content, manager, show)) return false;
    // Textured sprites: smoke, fliers on their paths, wandering fireflies.
    if (!AddSmokeAndFliersSlide(content, manager, show)) return false;
    // Lightning, then a plant, an animation and rays.
    if (!AddStormSlide(content, manager, show) || !AddGardenSlide(content, manager, show)) return false;
    // The water rings: the picture under the water with an object above it, then the
    // whole composed slide under it.
    if (!AddWaterRingSlide(content, manager, show) || !AddWaterRingSeaSlide(content, manager, show)) return false;
    // The glass ball: swaying over a gradient, then scrolling over a background picture.
    if (!AddGlassBallSlide(content, manager, show) || !AddScrollingGlassBallSlide(content, manager, show)) return false;
    // The particle generators: a painted night and a celebration.
    if (!AddNightSlide(content, manager, show) || !AddCelebrationSlide(content, manager, show)) return false;
    AddMusic(show);
    return true;
}
