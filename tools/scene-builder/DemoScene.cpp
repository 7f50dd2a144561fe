#include "DemoScene.h"

#include "DemoMeshes.h"
#include "audio/WavSound.h"
#include "common/ComHolder.h"
#include "common/NumericGuards.h"
#include "effects/fullscreen/BackgroundCopy.h"
#include "effects/fullscreen/DistortionEffects.h"
#include "effects/fullscreen/LightEffects.h"
#include "effects/fullscreen/PatternBrush.h"
#include "effects/fullscreen/WaterEffect.h"
#include "effects/fullscreen/WavesEffect.h"
#include "effects/lights/LakeLight.h"
#include "effects/lights/UnderwaterLight.h"
#include "objects/three_d/Butterfly.h"
#include "objects/three_d/Clock.h"
#include "objects/three_d/MeshArray.h"
#include "render/Light2D.h"
#include "stream/Records.h"

#include <algorithm>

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

// [effect slides] -------------------------------------------------------------
// Each effect slide is a still picture with one full-screen effect object over it. The
// effect's compiled bytes are embedded under the object's link, so the link resolves to
// the document's copy: under its default link ("common_res.dll", id), since no such
// module ships, or, for a class that presets no link, under the plain file it was packed
// to as the authoring machine kept it.

// The packed effect `name` of the effects folder, kept as the raw data of the object's
// link (given one when it has none); the link's writer then stores it in the document's
// linked-files table.
bool EmbedEffect(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, DS_FX_Constructor& object)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(content.effectsDir + L"\\" + name + L".fxo", bytes)) return false;
    if (object.effectLink.GetPath().empty())
        object.effectLink = DS_HLSLEffectFile(FileLinkKey{kAuthoringFolder + name + L".fxo", kAuthoringFileTime});
    manager.RecordLinkData(object.effectLink.Key(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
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
    const wchar_t* effectFile;  // the packed effect's name in the effects folder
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
        if (!EmbedEffect(content, manager, layer.effectFile, *layer.effect)) return false;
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

// The night sea ripples: horizontal crests run down the water and sway the moon path.
// Composed off-screen (mode 1): the waves read everything drawn below them.
bool AddWavesSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto waves = std::make_unique<DS_WavesFX>();
    waves->mode.value = 1;
    waves->speed.SetValue(60, nullptr);
    waves->amplitude.SetValue(20, nullptr);   // 0.005 of the picture
    waves->waveLength.SetValue(24, nullptr);  // crests about 0.08 picture heights apart
    waves->angle.value = 90;
    waves->UpdateVectors();
    const MaskShape sea = [](float, float v) { return Ramp(0.5f, 0.62f, v); };
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"waves", L"Sea ripples", sea}, std::move(waves));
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

// The night sea swings like a page about its horizon, composed (mode 1).
bool AddPageSlide(const DemoContent& content, DS_DocResManager& manager, DS_SlideShow_Light& show)
{
    auto page = std::make_unique<DS_PerspectiveFX>();
    page->mode.value = 1;
    page->speed.SetValue(40, nullptr);             // a swing every 7.9 s
    page->depth.SetValue(100, nullptr);            // squeezed to 1 / 1.2 at most
    page->squeeze.SetValue(0, nullptr);
    page->squeezeMode.value = 2;
    page->centre.value = D3DXVECTOR3(640, 400, 0);
    return AddEffectSlide(content, manager, show, {L"night-sea.png", L"perspective", L"Swinging page", Everywhere},
                          std::move(page));
}

// [picture slides] ------------------------------------------------------------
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

// [3D slides] -----------------------------------------------------------------
// The meshes the objects' default links name ("common_res.dll", id), embedded under
// those links as the document's copies (no such module ships).
void EmbedMesh(DS_DocResManager& manager, int32_t id, const DemoMesh& mesh)
{
    const std::string text = MeshToX(mesh);
    manager.RecordLinkData(DS_MeshFile(id, L"common_res.dll").Key(), text.data(), static_cast<uint32_t>(text.size()));
}

// A picture of the content folder as the document's copy of module picture `id`.
bool LinkModulePicture(const DemoContent& content, DS_DocResManager& manager, const wchar_t* name, uint32_t id)
{
    ResourceRecord record;
    if (!ModuleRecord(content, name, id, record)) return false;
    manager.LinkFromRecord(record);
    return true;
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
    if (!LinkModulePicture(content, manager, L"butterfly-body.png", 6) ||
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
    if (!LinkModulePicture(content, manager, L"clock-dial.png", 71) ||
        !LinkModulePicture(content, manager, L"clock-hands.png", 72))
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
    if (!ReadFile(content.picturesDir + L"\\leaf.png", leaf)) return false;
    leaves->textureRecord.SetName(kAuthoringFolder + L"leaf.png");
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
    // One slide per registered full-screen effect.
    if (!AddReflectionSlide(content, manager, show) || !AddWavesSlide(content, manager, show) ||
        !AddSunlightSlide(content, manager, show) || !AddMoonHaloSlide(content, manager, show))
        return false;
    if (!AddPatternSlide(content, manager, show) || !AddWaterSlide(content, manager, show) ||
        !AddSwellSlide(content, manager, show) || !AddBreathSlide(content, manager, show) ||
        !AddRingsSlide(content, manager, show) || !AddWheelSlide(content, manager, show) ||
        !AddWhirlSlide(content, manager, show) || !AddPageSlide(content, manager, show))
        return false;
    // One slide per picture light beyond the plain one.
    if (!AddUnderwaterSlide(content, manager, show) || !AddLakeSlide(content, manager, show)) return false;
    // The 3D objects.
    if (!AddButterflySlide(content, manager, show) || !AddClockSlide(content, manager, show)) return false;
    AddMusic(show);
    return true;
}
