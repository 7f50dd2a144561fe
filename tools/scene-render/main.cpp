// scene-render: plays a scene document without the screen-saver host, frame by frame on
// a fixed time step, optionally writing the frames as PNG files, and reports timings.
//
//   scene-render [--document FILE] [--size WxH] [--fps N] [--seconds S]
//                [--placement 0|1|2] [--png DIR] [--every K]
//                [--window FIRST:END:STEP]... [--plain] [--start SECONDS]
//                [--slides] [--load-profile] [--decode] [--bare]
//
// Without --document it plays the scene that Lumenforge.scr beside it embeds ("DDS"
// 107), read from that file mapped as data, through the same loading code as the saver.
// Frame i is updated at t = START + i / N and drawn between BeginScene and EndScene on
// a windowed device of W x H in a hidden window.
//
// Written frames (with --png): every K-th frame, and in each window the frames FIRST,
// FIRST + STEP, ... below END, as frame-NNNNN.png. With --plain every written frame
// also gets plain-NNNNN.png: the same moment drawn by the plain picture layer alone
// (the base picture draw, also under a derived light, its borders and the fade), with
// no object of the first list. It is drawn after the frame itself from the same
// update, so the two share the scene's random sequence: objects that are left out
// still drew (and updated) exactly as in the frame, and the plain draw draws nothing.
//
// --start SECONDS (default 0): the show as it plays after that long with each slide
// showing all the time (a one-slide show that has run so long): the show time starts
// at SECONDS and every slide's clocks are preset at its start
// (DS_SlideShow_Light::SetClockPreset). The slides still come in order at the same
// offsets from the first frame as from 0. Each written frame's line
//   kept=N random=SSSSSSSS
// gives the scene's random state after its draw (hex), so runs can be checked to have
// made the same draws. The last line printed is
//   frames=F load_ms=L mean_ms=M p95_ms=P max_ms=X peak_mb=K
// (load: reading and initialising the document; per frame: update, render and Present,
// PNG writing excluded; the first 10 frames are not counted when more were drawn; peak:
// the process's peak working set in MB).
//
// --slides: the device is wrapped to time the calls into it (TimingDevice.h), and one
// line per slide played precedes the last (FrameTable.h): frames, p95 frame, p95 of the
// frame's own work (the frame less its time inside the device; D3DX's bookkeeping
// between its device calls counts as own work), worst frame.
// --load-profile: the load in phases and by class, and what the device was asked to
// create by owner (LoadProfile.h; what frames make counts for the slide drawn), printed
// after the frames.
// --decode: only the document's stored pictures decoded, as the load decodes them; one
// line (ReferenceModes.h). --bare: no document; one full-screen textured quad a frame,
// the frames timed and reported in the last line's form.
// Exit status: 0 played, 1 bad arguments or no device, 2 unreadable document, 3 a load
// or a frame that failed (an exception out of it, such as running out of memory).
//
// Index: [options] [device] [document] [frames] [main]
#include "FrameTable.h"
#include "LoadProfile.h"
#include "ReferenceModes.h"
#include "StoredNames.h"
#include "Ticks.h"
#include "TimingDevice.h"

#include "common/ComHolder.h"
#include "params/SceneRandom.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "slides/SlideShow.h"
#include "stream/LocalPath.h"
#include "stream/ModuleResources.h"

#include <d3d9.h>
#include <d3dx9tex.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitUnreadable = 2;
constexpr int kExitSceneFailed = 3;
// Frames left out of the statistics (start-up: first texture uses, shader set-up).
constexpr size_t kWarmUpFrames = 10;

// [options] --------------------------------------------------------------------
struct Options {
    std::wstring document;  // empty: the saver's embedded scene
    UINT width = 1024, height = 768;
    double fps = 30.0;
    double seconds = 10.0;
    int32_t placement = 2;
    std::wstring pngFolder;  // empty: no PNG files
    long every = 1;
    struct Window {
        size_t first = 0, end = 0, step = 1;
    };
    std::vector<Window> windows;  // frames written besides every K-th
    bool plain = false;           // a plain-picture companion of each written frame
    double start = 0.0;           // show time of frame 0, and the clock preset
    bool slides = false;          // the per-slide table
    bool loadProfile = false;     // the load's phase and owner tables
    bool decode = false;          // only the pictures decoded
    bool bare = false;            // only the bare quad drawn
};

[[noreturn]] void Fail(int status, const std::wstring& message)
{
    std::fwprintf(stderr, L"scene-render: %ls\n", message.c_str());
    std::exit(status);
}

// A load or frame that RunSceneStep answered with `result`.
[[noreturn]] void FailScene(HRESULT result, const wchar_t* step)
{
    Fail(kExitSceneFailed, std::wstring(step) + (result == E_OUTOFMEMORY ? L" ran out of memory" : L" failed"));
}

double PositiveNumber(const wchar_t* text, const wchar_t* option)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    if (!end || *end != L'\0' || !(value > 0.0) || !std::isfinite(value))
        Fail(kExitUsage, std::wstring(option) + L" needs a positive number, not \"" + text + L"\"");
    return value;
}

// A whole count of at least 1 (at most 1e9); a fraction would make a count of 0.
long PositiveWholeNumber(const wchar_t* text, const wchar_t* option)
{
    const double value = PositiveNumber(text, option);
    if (value != std::floor(value) || value > 1e9)
        Fail(kExitUsage, std::wstring(option) + L" needs a whole number from 1 to 1e9, not \"" + text + L"\"");
    return static_cast<long>(value);
}

// Seconds from 0 up to 1e9 (a longer preset would outgrow the clocks' precision).
double NonNegativeSeconds(const wchar_t* text, const wchar_t* option)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    if (!end || *end != L'\0' || !(value >= 0.0) || !(value <= 1e9))
        Fail(kExitUsage, std::wstring(option) + L" needs seconds from 0 to 1e9, not \"" + text + L"\"");
    return value;
}

// FIRST:END:STEP in frame numbers, END above FIRST, STEP at least 1.
Options::Window FrameWindow(const wchar_t* text)
{
    unsigned long long first = 0, end = 0, step = 0;
    wchar_t rest = 0;
    if (std::swscanf(text, L"%llu:%llu:%llu%lc", &first, &end, &step, &rest) != 3 || end <= first || step == 0 ||
        end > 1000000000ull || step > 1000000000ull)
        Fail(kExitUsage, L"--window needs FIRST:END:STEP frames, not \"" + std::wstring(text) + L"\"");
    return {static_cast<size_t>(first), static_cast<size_t>(end), static_cast<size_t>(step)};
}

Options ParseOptions(int argc, wchar_t** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        bool* flag = name == L"--plain"          ? &o.plain
                     : name == L"--slides"       ? &o.slides
                     : name == L"--load-profile" ? &o.loadProfile
                     : name == L"--decode"       ? &o.decode
                     : name == L"--bare"         ? &o.bare
                                                 : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        if (i + 1 >= argc) Fail(kExitUsage, L"missing value after " + name);
        const wchar_t* value = argv[++i];
        if (name == L"--document") {
            o.document = value;
        } else if (name == L"--size") {
            if (std::swscanf(value, L"%ux%u", &o.width, &o.height) != 2 || o.width == 0 || o.height == 0 ||
                o.width > 8192 || o.height > 8192)
                Fail(kExitUsage, L"--size needs WxH, not \"" + std::wstring(value) + L"\"");
        } else if (name == L"--fps") {
            o.fps = PositiveNumber(value, L"--fps");
        } else if (name == L"--seconds") {
            o.seconds = PositiveNumber(value, L"--seconds");
        } else if (name == L"--placement") {
            const std::wstring p = value;
            if (p != L"0" && p != L"1" && p != L"2") Fail(kExitUsage, L"--placement is 0, 1 or 2");
            o.placement = p[0] - L'0';
        } else if (name == L"--png") {
            o.pngFolder = value;
        } else if (name == L"--every") {
            o.every = PositiveWholeNumber(value, L"--every");
        } else if (name == L"--window") {
            o.windows.push_back(FrameWindow(value));
        } else if (name == L"--start") {
            o.start = NonNegativeSeconds(value, L"--start");
        } else {
            Fail(kExitUsage, L"unknown option " + name);
        }
    }
    return o;
}

// [device] ---------------------------------------------------------------------
struct Device {
    HWND window = nullptr;
    ComHolder<IDirect3D9> d3d;
    ComHolder<IDirect3DDevice9> device;
};

void CreateDevice(const Options& o, Device& d)
{
    d.window = CreateWindowExW(0, L"STATIC", L"scene-render", WS_POPUP, 0, 0, static_cast<int>(o.width),
                               static_cast<int>(o.height), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!d.window) Fail(kExitUsage, L"cannot create the window");
    d.d3d.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (!d.d3d) Fail(kExitUsage, L"Direct3DCreate9 failed");
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = o.width;
    pp.BackBufferHeight = o.height;
    pp.hDeviceWindow = d.window;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    const HRESULT hr = d.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d.window,
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp,
                                           d.device.Receive());
    if (FAILED(hr)) Fail(kExitUsage, L"cannot create a Direct3D 9 device");
}

// [document] -------------------------------------------------------------------
std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) Fail(kExitUnreadable, L"cannot open the document " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring SaverBesideThisProgram()
{
    return ProgramFolderPath() + L"Lumenforge.scr";
}

// The document's stored bytes: the file's, or the saver's "DDS" 107 (mapped as data).
struct DocumentBytes {
    std::vector<uint8_t> file;  // the bytes of --document
    const void* data = nullptr;
    size_t size = 0;
};

[[noreturn]] void FailUnreadable(const Options& o)
{
    if (!o.document.empty())
        Fail(kExitUnreadable, L"the document " + o.document + L" is unreadable or has no slide to play");
    Fail(kExitUnreadable, SaverBesideThisProgram() + L" embeds no playable scene document (\"DDS\" 107)");
}

DocumentBytes ReadDocumentBytes(const Options& o)
{
    DocumentBytes d;
    if (!o.document.empty()) {
        d.file = ReadFileBytes(o.document);
        d.data = d.file.data();
        d.size = d.file.size();
        return d;
    }
    const std::wstring saver = SaverBesideThisProgram();
    const HMODULE module = LoadDataModule(saver);
    if (!module) Fail(kExitUnreadable, L"cannot read " + saver);
    const ResourceBytes found = FindModuleResource(module, L"DDS", kSceneDocumentResourceId);
    if (!found) FailUnreadable(o);
    d.data = found.data;
    d.size = found.size;
    return d;
}

// [frames] ---------------------------------------------------------------------

bool IsWritten(const Options& o, size_t frame)
{
    if (o.pngFolder.empty()) return false;
    if (frame % static_cast<size_t>(o.every) == 0) return true;
    for (const Options::Window& w : o.windows)
        if (frame >= w.first && frame < w.end && (frame - w.first) % w.step == 0) return true;
    return false;
}

void WritePng(IDirect3DDevice9* device, const std::wstring& folder, const wchar_t* prefix, size_t frame)
{
    ComHolder<IDirect3DSurface9> back;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive()))) return;
    wchar_t name[40];
    std::swprintf(name, 40, L"%ls-%05zu.png", prefix, frame);
    const std::wstring path = folder + L"\\" + name;
    if (FAILED(D3DXSaveSurfaceToFileW(path.c_str(), D3DXIFF_PNG, back.Get(), nullptr, nullptr)))
        Fail(kExitUsage, L"cannot write " + path);
}

// The frame of show time t: update, then the whole draw.
void DrawFrame(DS_SlideShow_Light& show, IDirect3DDevice9* device, double t)
{
    show.Update(t);
    if (SUCCEEDED(device->BeginScene())) {
        show.Render(false);
        device->EndScene();
    }
}

// The same moment as the plain picture layer draws it: the base picture draw (also
// under a derived light, whose own drawing is skipped), its borders and the fade
// overlay; no object is drawn. Nothing here updates or draws random numbers.
void DrawPlainPicture(DS_SlideShow_Light& show, IDirect3DDevice9* device)
{
    DS_SlideContainer* slide = show.CurrentSlide();
    DS_2D_Light* light = slide ? slide->GetLight().Get() : nullptr;
    if (!light || FAILED(device->BeginScene())) return;
    light->DS_2D_Light::RenderPicture(false);
    light->DS_2D_Light::RenderPost(false);
    if (show.Overlay() && show.FadeLevel() > 0.0f) light->DS_2D_Light::DrawColourQuad(show.Overlay());
    device->EndScene();
}

// Owner labels of what frames make: the frame's until it is drawn, then its slide's.
const char* const kFrameOwner = "(this frame)";

std::string PlayingOwner(size_t slide)
{
    char label[48];
    std::snprintf(label, sizeof label, "(made while playing) slide %02zu", slide);
    return label;
}

size_t FrameCount(const Options& o)
{
    return static_cast<size_t>(std::max(1.0, std::llround(o.seconds * o.fps) * 1.0));
}

// Time spent inside the device so far, when a timing device stands for it.
double DeviceMs(const TimingDevice* timing) { return timing ? timing->DeviceMs() : 0.0; }

}  // namespace

// [main] -----------------------------------------------------------------------
// The document read and initialised (with a profile, in its phases), placement applied,
// the clock preset set.
LoadedScene LoadAndInitialise(const Options& o, const DocumentBytes& bytes, LoadProfile* profile)
{
    LoadedScene scene = profile ? profile->Load(bytes.data, bytes.size) : LoadSceneDocument(bytes.data, bytes.size);
    if (FAILED(scene.result) || !scene.show) FailUnreadable(o);
    if (!profile) scene.show->InitSlides();
    scene.show->SetPlacementModeAll(o.placement);
    scene.show->SetClockPreset(o.start);
    return scene;
}

// Every frame: drawn, written when asked (its plain companion after it), presented.
// Answers the per-frame records (PNG writing and the plain draw excluded).
std::vector<FrameRecord> PlayFrames(const Options& o, DS_SlideShow_Light& show, IDirect3DDevice9* device,
                                    TimingDevice* timing)
{
    const size_t frames = FrameCount(o);
    std::vector<FrameRecord> records;
    records.reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
        if (timing) timing->SetOwner(kFrameOwner);
        const int64_t start = Ticks();
        const double deviceAtStart = DeviceMs(timing);
        const HRESULT played = RunSceneStep([&] { DrawFrame(show, device, o.start + static_cast<double>(i) / o.fps); });
        if (FAILED(played)) FailScene(played, (L"frame " + std::to_wstring(i)).c_str());
        const int64_t drawn = Ticks();
        const double deviceDrawn = DeviceMs(timing);
        if (IsWritten(o, i)) {
            std::printf("kept=%zu random=%08X\n", i, static_cast<unsigned>(SceneRandom::State()));
            WritePng(device, o.pngFolder, L"frame", i);
            if (o.plain) {
                DrawPlainPicture(show, device);
                WritePng(device, o.pngFolder, L"plain", i);
            }
        }
        const int64_t presentStart = Ticks();
        const double devicePresentStart = DeviceMs(timing);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        FrameRecord r;
        r.ms = TicksToMs(drawn - start) + TicksToMs(Ticks() - presentStart);
        r.deviceMs = (deviceDrawn - deviceAtStart) + (DeviceMs(timing) - devicePresentStart);
        r.slide = show.CurrentIndex();
        records.push_back(r);
        // A slide starts within the frame's update, so all the frame made is its slide's.
        if (timing) timing->MoveCreated(kFrameOwner, PlayingOwner(r.slide));
    }
    return records;
}

void ReleaseScene(LoadedScene& scene)
{
    scene.show.reset();
    g_docResManager = nullptr;
    scene.manager.reset();
    g_currentView = nullptr;
    g_device = nullptr;
}

std::vector<std::string> LightNames(const DS_SlideShow_Light& show)
{
    std::vector<std::string> names;
    for (const RefPtr<DS_SlideContainer>& slide : show.Slides())
        names.push_back(slide && slide->GetLight() ? StoredClassName(*slide->GetLight()) : "(none)");
    return names;
}

std::vector<double> FrameTimes(const std::vector<FrameRecord>& records)
{
    std::vector<double> times;
    for (const FrameRecord& r : records) times.push_back(r.ms);
    return times;
}

int RunBare(const Options& o, IDirect3DDevice9* device)
{
    double setUpMs = 0;
    const std::vector<double> times = PlayBareQuad(device, FrameCount(o), setUpMs);
    PrintRunLine(times.size(), setUpMs, Summarise(times, kWarmUpFrames));
    return 0;
}

int RunDecode(const Options& o, const DocumentBytes& bytes, TimingDevice& timing)
{
    bool decoded = false;
    const HRESULT ran = RunSceneStep([&] { decoded = DecodePictures(bytes.data, bytes.size, timing); });
    if (FAILED(ran)) FailScene(ran, L"decoding the pictures");
    if (!decoded) FailUnreadable(o);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    const Options o = ParseOptions(argc, argv);
    if (!o.pngFolder.empty()) CreateDirectoryW(o.pngFolder.c_str(), nullptr);
    Device d;
    CreateDevice(o, d);
    if (o.bare) return RunBare(o, d.device.Get());

    // The device is wrapped only when something is to be timed or counted, so a plain
    // run draws on the device itself.
    ComHolder<TimingDevice> timing;
    if (o.slides || o.loadProfile || o.decode) timing.Reset(new TimingDevice(d.device.Get()));
    IDirect3DDevice9* device = timing ? static_cast<IDirect3DDevice9*>(timing.Get()) : d.device.Get();
    View2D view;
    g_device = device;
    g_currentView = &view;
    const DocumentBytes bytes = ReadDocumentBytes(o);
    if (o.decode) return RunDecode(o, bytes, *timing.Get());

    LoadProfile profile(timing.Get());
    const int64_t loadStart = Ticks();
    LoadedScene scene;
    const HRESULT loaded =
        RunSceneStep([&] { scene = LoadAndInitialise(o, bytes, o.loadProfile ? &profile : nullptr); });
    if (FAILED(loaded)) FailScene(loaded, L"loading the document");
    const double loadMs = TicksToMs(Ticks() - loadStart);
    const std::vector<FrameRecord> records = PlayFrames(o, *scene.show, device, timing.Get());

    if (o.slides) PrintSlideTable(records, LightNames(*scene.show));
    if (o.loadProfile) profile.Print(scene.show->Budget().get());
    PrintRunLine(records.size(), loadMs, Summarise(FrameTimes(records), kWarmUpFrames));
    ReleaseScene(scene);
    return 0;
}
