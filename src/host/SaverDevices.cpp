// Monitors, adapters and render units of the screen-saver framework: the monitor
// records, the Direct3D adapters with their accepted device types and display modes,
// the creation of one device per rendering monitor (or per preview / test window),
// the full-screen display mode with its step-down, and the units' activation and
// release. Everything Direct3D is asked goes through `direct3D`, so tests can inject
// adapters, monitors and modes.
//
// Index: [monitors] [adapters] [acceptance] [units] [full screen] [windowed] [statistics]
#include "host/Saver.h"

#include "common/NumericGuards.h"
#include "host/ErrorCodes.h"
#include "host/Settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Display modes smaller than this are not offered.
constexpr UINT kMinModeWidth = 640;
constexpr UINT kMinModeHeight = 400;
// The mode a device type starts in until a unit chooses one.
constexpr UINT kStartModeWidth = 640;
constexpr UINT kStartModeHeight = 480;
// Software devices avoid modes this high (they letterbox badly).
constexpr UINT kAvoidedSoftwareHeight = 400;
// Every display mode offered is of this format.
constexpr D3DFORMAT kModeFormat = D3DFMT_X8R8G8B8;
// Back-buffer formats tried for windowed devices after the desktop's own.
constexpr D3DFORMAT kWindowedFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};

struct DepthCandidate {
    D3DFORMAT format;
    uint32_t depthBits, stencilBits;
    bool needsNoStencil;  // only when no stencil bits are asked for
};
constexpr DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D16, 16, 0, true},    {D3DFMT_D15S1, 15, 1, false}, {D3DFMT_D24X8, 24, 0, true},
    {D3DFMT_D24S8, 24, 8, false}, {D3DFMT_D24X4S4, 24, 4, false}, {D3DFMT_D32, 32, 0, true},
};

const wchar_t* DeviceTypeName(D3DDEVTYPE type)
{
    switch (type) {
    case D3DDEVTYPE_HAL: return L"HAL";
    case D3DDEVTYPE_SW: return L"SW";
    default: return L"REF";
    }
}

uint64_t ModeArea(const DisplayModeRecord& mode)
{
    return static_cast<uint64_t>(mode.width) * mode.height;
}

// The adapter's X8R8G8B8 modes of at least 640 x 400, one per size (refresh rates fold
// together), sorted, at most kMaxDisplayModes.
std::vector<D3DDISPLAYMODE> ListAdapterModes(IDirect3D9* d3d, UINT adapter)
{
    std::vector<D3DDISPLAYMODE> modes;
    const UINT count = d3d->GetAdapterModeCount(adapter, kModeFormat);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(d3d->EnumAdapterModes(adapter, kModeFormat, i, &mode))) continue;
        if (mode.Width < kMinModeWidth || mode.Height < kMinModeHeight) continue;
        const bool known = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format;
        });
        if (!known) modes.push_back(mode);
    }
    std::sort(modes.begin(), modes.end(),
              [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return CompareDisplayModes(a, b) < 0; });
    if (modes.size() > kMaxDisplayModes) modes.resize(kMaxDisplayModes);
    return modes;
}

// The desktop format first, then every other format the modes have.
std::vector<D3DFORMAT> CandidateFormats(const D3DDISPLAYMODE& desktop, const std::vector<D3DDISPLAYMODE>& modes)
{
    std::vector<D3DFORMAT> formats{desktop.Format};
    for (const D3DDISPLAYMODE& mode : modes)
        if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end()) formats.push_back(mode.Format);
    return formats;
}

struct AcceptedFormat {
    D3DFORMAT format;
    DWORD behaviour;
    D3DFORMAT depthFormat;
};

// One back buffer of the mode's size and format (0 x 0: the window's size), no
// multisampling, the mode's depth format when a depth buffer is asked for; full screen
// presents once per refresh, windows at the default interval.
D3DPRESENT_PARAMETERS UnitPresentParameters(const DisplayModeRecord& mode, bool windowedUnit, D3DSWAPEFFECT swapEffect,
                                            HWND window, D3DMULTISAMPLE_TYPE multisample, bool depthBuffer)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = mode.width;
    pp.BackBufferHeight = mode.height;
    pp.BackBufferFormat = mode.format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = multisample;
    pp.SwapEffect = swapEffect;
    pp.hDeviceWindow = window;
    pp.Windowed = windowedUnit ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = depthBuffer ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = mode.depthStencilFormat;
    pp.PresentationInterval = windowedUnit ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
    return pp;
}

int32_t IndexOfMode(const DeviceRecord& device, UINT width, UINT height)
{
    for (uint32_t i = 0; i < device.modeCount && i < kMaxDisplayModes; ++i)
        if (device.modes[i].width == width && device.modes[i].height == height) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width) return a.Width < b.Width ? -1 : 1;
    if (a.Height != b.Height) return a.Height < b.Height ? -1 : 1;
    if (a.Format != b.Format) return a.Format > b.Format ? -1 : 1;
    return 0;
}

// [monitors] ----------------------------------------------------------------
// One record per display device that is not a mirroring driver, at most 9; devices on
// the desktop get their rectangle (the primary at (0, 0)) and monitor handle.
void CD3DScreensaver::EnumerateMonitors()
{
    monitorCount = 0;
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    for (DWORD i = 0; monitorCount < kMaxMonitorRecords && EnumDisplayDevicesW(nullptr, i, &device, 0);
         ++i, device.cb = sizeof(device)) {
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
        MonitorRecord& record = monitors[monitorCount++];
        record = MonitorRecord{};
        CopyTruncated(record.adapterName, std::size(record.adapterName), device.DeviceString);
        DISPLAY_DEVICEW monitor{};
        monitor.cb = sizeof(monitor);
        if (EnumDisplayDevicesW(device.DeviceName, 0, &monitor, 0))
            CopyTruncated(record.monitorName, std::size(record.monitorName), monitor.DeviceString);
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        DEVMODEW settings{};
        settings.dmSize = sizeof(settings);
        if (!EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &settings)) continue;
        const bool primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        const LONG left = primary ? 0 : settings.dmPosition.x;
        const LONG top = primary ? 0 : settings.dmPosition.y;
        record.rect = RECT{left, top, left + static_cast<LONG>(settings.dmPelsWidth),
                           top + static_cast<LONG>(settings.dmPelsHeight)};
        record.monitor = MonitorFromRect(&record.rect, MONITOR_DEFAULTTONULL);
    }
}

// [adapters] ----------------------------------------------------------------
HRESULT CD3DScreensaver::EnumerateDevices()
{
    if (!direct3D) return E_FAIL;
    IDirect3D9* d3d = direct3D.Get();
    std::vector<D3DDEVTYPE> types{D3DDEVTYPE_HAL, D3DDEVTYPE_SW};
    if (allowReference) types.push_back(D3DDEVTYPE_REF);
    adapterCount = 0;
    const UINT count = std::min<UINT>(d3d->GetAdapterCount(), kMaxAdapterRecords);
    for (UINT a = 0; a < count; ++a) {
        if (!adapters[a]) adapters[a].reset(new (std::nothrow) AdapterRecord());
        if (!adapters[a]) return E_OUTOFMEMORY;
        AdapterRecord& adapter = *adapters[a];
        adapter = AdapterRecord{};
        adapterCount = a + 1;
        d3d->GetAdapterIdentifier(a, 0, &adapter.identifier);
        d3d->GetAdapterDisplayMode(a, &adapter.desktopMode);
        const HMONITOR monitor = d3d->GetAdapterMonitor(a);
        for (uint32_t m = 0; monitor && m < monitorCount && m < kMaxMonitorRecords; ++m) {
            if (monitors[m].monitor != monitor) continue;
            monitors[m].adapterIndex = static_cast<int32_t>(a);
            adapter.monitorIndex = static_cast<int32_t>(m);
        }
        const std::vector<D3DDISPLAYMODE> modes = ListAdapterModes(d3d, a);
        const std::vector<D3DFORMAT> formats = CandidateFormats(adapter.desktopMode, modes);
        for (D3DDEVTYPE type : types) {
            DeviceRecord& device = adapter.devices[adapter.deviceCount];
            device = DeviceRecord{};
            device.type = type;
            CopyTruncated(device.name, std::size(device.name), DeviceTypeName(type));
            if (FAILED(d3d->GetDeviceCaps(a, type, &device.caps))) continue;
            std::vector<AcceptedFormat> accepted;
            for (D3DFORMAT format : formats) {
                if (FAILED(d3d->CheckDeviceType(a, type, format, format, FALSE))) continue;
                if (type == D3DDEVTYPE_HAL) adapter.hasHardware = 1;
                if (type == D3DDEVTYPE_SW) adapter.hasSoftware = 1;
                AcceptedFormat entry{format, 0, D3DFMT_UNKNOWN};
                if (FAILED(AcceptedBehaviour(device.caps, format, entry.behaviour))) continue;
                if (multithreaded) entry.behaviour |= D3DCREATE_MULTITHREADED;
                if (useDepthBuffer && !PickDepthFormat(a, type, format, entry.depthFormat)) continue;
                accepted.push_back(entry);
            }
            for (const D3DDISPLAYMODE& mode : modes) {
                const auto match = std::find_if(accepted.begin(), accepted.end(),
                                                [&](const AcceptedFormat& f) { return f.format == mode.Format; });
                if (match == accepted.end() || device.modeCount >= kMaxDisplayModes) continue;
                device.modes[device.modeCount++] =
                    DisplayModeRecord{mode.Width, mode.Height, mode.Format, match->behaviour, match->depthFormat};
            }
            device.currentMode = static_cast<uint32_t>(std::max(0, IndexOfMode(device, kStartModeWidth, kStartModeHeight)));
            if (!accepted.empty() && accepted.front().format == formats.front()) {
                device.canWindow = 1;
                device.windowed = 1;
            }
            if (device.modeCount == 0) continue;  // the record is reused for the next type
            ++adapter.deviceCount;
            if (type == D3DDEVTYPE_HAL) adapter.hasCompatibleHardware = 1;
            if (type == D3DDEVTYPE_SW) adapter.hasCompatibleSoftware = 1;
        }
    }
    return S_OK;
}

bool CD3DScreensaver::HasCompatibleAdapter() const
{
    for (uint32_t i = 0; i < adapterCount && i < kMaxAdapterRecords; ++i) {
        const AdapterRecord* adapter = adapters[i].get();
        if (adapter && (adapter->hasCompatibleHardware || adapter->hasCompatibleSoftware)) return true;
    }
    return false;
}

AdapterRecord* CD3DScreensaver::AdapterOfMonitor(uint32_t monitorIndex) const
{
    if (monitorIndex >= monitorCount || monitorIndex >= kMaxMonitorRecords) return nullptr;
    const int32_t adapterIndex = monitors[monitorIndex].adapterIndex;
    if (adapterIndex < 0 || static_cast<uint32_t>(adapterIndex) >= kMaxAdapterRecords) return nullptr;
    return adapters[adapterIndex].get();
}

void CD3DScreensaver::FreeAdapterRecords()
{
    for (auto& adapter : adapters) adapter.reset();
    adapterCount = 0;
}

// [acceptance] --------------------------------------------------------------
// The vertex processing to create with: pure hardware (when the caps offer it), then
// hardware, then mixed when the device transforms and lights in hardware; software
// otherwise or when the application takes none of those.
HRESULT CD3DScreensaver::AcceptedBehaviour(const D3DCAPS9& caps, D3DFORMAT format, DWORD& behaviour)
{
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        std::vector<DWORD> cascade;
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            cascade.push_back(D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING);
        cascade.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING);
        cascade.push_back(D3DCREATE_MIXED_VERTEXPROCESSING);
        for (DWORD candidate : cascade) {
            if (SUCCEEDED(AcceptDevice(caps, candidate, format))) {
                behaviour = candidate;
                return S_OK;
            }
        }
    }
    behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    return AcceptDevice(caps, behaviour, format);
}

bool CD3DScreensaver::PickDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT& depthFormat)
{
    if (!direct3D) return false;
    for (const DepthCandidate& candidate : kDepthCandidates) {
        if (minDepthBits > candidate.depthBits || minStencilBits > candidate.stencilBits) continue;
        if (candidate.needsNoStencil && minStencilBits != 0) continue;
        if (FAILED(direct3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                               candidate.format)))
            continue;
        if (FAILED(direct3D->CheckDepthStencilMatch(adapter, type, format, format, candidate.format))) continue;
        depthFormat = candidate.format;
        return true;
    }
    return false;
}

HRESULT CD3DScreensaver::TestWindowedFormat(D3DFORMAT format, UINT adapter, DWORD& behaviour, D3DFORMAT& depthFormat)
{
    if (!direct3D || adapter >= kMaxAdapterRecords || !adapters[adapter]) return E_FAIL;
    const AdapterRecord& record = *adapters[adapter];
    if (record.currentDevice >= record.deviceCount) return E_FAIL;
    const DeviceRecord& device = record.devices[record.currentDevice];
    if (FAILED(direct3D->CheckDeviceType(adapter, device.type, record.desktopMode.Format, format, TRUE))) return E_FAIL;
    if (FAILED(AcceptedBehaviour(device.caps, format, behaviour))) return E_FAIL;
    if (multithreaded) behaviour |= D3DCREATE_MULTITHREADED;
    depthFormat = D3DFMT_UNKNOWN;
    if (useDepthBuffer && !PickDepthFormat(adapter, device.type, format, depthFormat)) return E_FAIL;
    return S_OK;
}

int32_t CD3DScreensaver::PickRenderAdapter() const
{
    int32_t software = -1;
    for (uint32_t i = 0; i < monitorCount && i < kMaxMonitorRecords; ++i) {
        const AdapterRecord* adapter = AdapterOfMonitor(i);
        if (!adapter) continue;
        if (adapter->hasCompatibleHardware) return monitors[i].adapterIndex;
        if (adapter->hasCompatibleSoftware) software = monitors[i].adapterIndex;
    }
    return software;
}

// [units] -------------------------------------------------------------------
// Preview and test window: one windowed unit in the main window. Full screen: one unit
// per monitor that is not left black (with one screen only, just the render adapter's);
// the other monitors keep their black windows. Then each unit's application set-up.
HRESULT CD3DScreensaver::Build3DEnvironment()
{
    unitCount = 0;
    if (mode == kModePreview || mode == kModeTestWindow) {
        windowed = 1;
        if (mainWindow) GetClientRect(mainWindow, &renderRect);
        clientRect = renderRect;
        const int32_t render = PickRenderAdapter();
        if (render < 0) {
            EnterErrorMode(kErrCreateDeviceFailed);
        } else {
            AdapterRecord& adapter = *adapters[render];
            adapter.window = mainWindow;
            RenderUnit& unit = units[0];
            unit = RenderUnit{};
            unit.adapterIndex = static_cast<uint32_t>(render);
            unit.monitorIndex = adapter.monitorIndex >= 0 ? static_cast<uint32_t>(adapter.monitorIndex) : 0;
            if (SUCCEEDED(CreateWindowedUnit(unit)))
                unitCount = 1;
            else
                EnterErrorMode(mode == kModePreview ? kErrNoPreview : kErrCreateDeviceFailed);
        }
    } else {
        windowed = 0;
        if (oneScreenOnly) {
            for (uint32_t a = 0; a < adapterCount && a < kMaxAdapterRecords; ++a)
                if (adapters[a]) adapters[a]->leaveBlack = 1;
            const int32_t render = PickRenderAdapter();
            if (render < 0)
                EnterErrorMode(kErrNoCompatibleDevices);
            else
                adapters[render]->leaveBlack = 0;
        }
        for (uint32_t m = 0; m < monitorCount && m < kMaxMonitorRecords && unitCount < kMaxRenderUnits; ++m) {
            AdapterRecord* adapter = AdapterOfMonitor(m);
            if (!adapter) continue;
            if (adapter->disableHardware && !adapter->hasCompatibleSoftware && !allowReference) adapter->leaveBlack = 1;
            if (adapter->leaveBlack || adapter->deviceCount == 0) continue;
            adapter->window = monitors[m].window;
            RenderUnit& unit = units[unitCount];
            unit = RenderUnit{};
            unit.adapterIndex = static_cast<uint32_t>(monitors[m].adapterIndex);
            unit.monitorIndex = m;
            const HRESULT created = CreateFullscreenUnit(unit);
            if (SUCCEEDED(created)) {
                ++unitCount;
            } else {
                unit = RenderUnit{};
                // No acceptable device type keeps its own message; every other failure
                // means no mode would take a device.
                EnterErrorMode(created == kErrNoHardwareDevice ? kErrNoHardwareDevice : kErrCreateDeviceFailed);
            }
        }
    }
    PlaceMonitorWindows();
    if (!errorMode) StartDevices();
    if (!errorMode) BuildDeviceStatsText();
    mouseMoves = 0;
    return S_OK;
}

// Monitor rectangles from the system; in full screen each window covers its monitor,
// topmost, and renderRect spans the monitors that render.
void CD3DScreensaver::PlaceMonitorWindows()
{
    RECT spanned = {};
    for (uint32_t m = 0; m < monitorCount && m < kMaxMonitorRecords; ++m) {
        MonitorRecord& record = monitors[m];
        if (!record.monitor) continue;
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(record.monitor, &info)) record.rect = info.rcMonitor;
        if (windowed) continue;
        const RECT& r = record.rect;
        if (record.window)
            SetWindowPos(record.window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOACTIVATE);
        for (uint32_t u = 0; u < unitCount && u < kMaxRenderUnits; ++u)
            if (units[u].monitorIndex == m) UnionRect(&spanned, &spanned, &r);
    }
    if (!windowed) renderRect = spanned;
}

// Each unit's application set-up.
void CD3DScreensaver::StartDevices()
{
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) StartUnit(i);
}

// Activates unit `index` and runs the application's steps for its new device: created
// once OnDeviceCreated succeeds, ready once OnDeviceReady does; a failure enters error
// mode with 0x8200000D.
void CD3DScreensaver::StartUnit(uint32_t index)
{
    ActivateRenderUnit(index);
    RenderUnit& unit = units[index];
    if (FAILED(OnDeviceCreated())) {
        EnterErrorMode(kErrDeviceSetupFailed);
        return;
    }
    unit.created = 1;
    if (FAILED(OnDeviceReady())) {
        EnterErrorMode(kErrDeviceSetupFailed);
        return;
    }
    unit.ready = 1;
}

// The adapter's device record a unit uses: the first HAL one unless hardware is
// disabled, else the last software one, else (when allowed) a reference one; -1 when
// none. Windowed units need a record that can render to a window.
int32_t CD3DScreensaver::ChooseDeviceRecord(const AdapterRecord& adapter, bool needWindow) const
{
    int32_t software = -1, reference = -1;
    for (uint32_t d = 0; d < adapter.deviceCount && d < kMaxDeviceTypes; ++d) {
        const DeviceRecord& device = adapter.devices[d];
        if (needWindow && !device.canWindow) continue;
        if (device.type == D3DDEVTYPE_HAL && !adapter.disableHardware) return static_cast<int32_t>(d);
        if (device.type == D3DDEVTYPE_SW) software = static_cast<int32_t>(d);
        if (device.type == D3DDEVTYPE_REF && allowReference && reference < 0) reference = static_cast<int32_t>(d);
    }
    return software >= 0 ? software : reference;
}

// Makes a unit current: its device, (in full screen) its monitor's rectangle, its
// back-buffer description and statistics texts; then the application's selection hook.
// The back buffer is held only for its description: a kept reference would make the
// next Reset fail.
void CD3DScreensaver::ActivateRenderUnit(uint32_t index)
{
    if (index >= unitCount || index >= kMaxRenderUnits) return;
    RenderUnit& unit = units[index];
    currentDevice = unit.device.Get();
    if (!windowed && unit.monitorIndex < kMaxMonitorRecords) renderRect = monitors[unit.monitorIndex].rect;
    if (currentDevice) {
        ComHolder<IDirect3DSurface9> backBuffer;
        if (SUCCEEDED(currentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Receive())))
            backBuffer->GetDesc(&backBufferDesc);
    }
    CopyTruncated(deviceStatsText, std::size(deviceStatsText), unit.deviceStatsText);
    CopyTruncated(frameStatsText, std::size(frameStatsText), unit.frameStatsText);
    SelectRenderUnit(index);
}

// Gives every unit's device up (the application's losing and releasing steps first),
// then Direct3D itself. Safe to run again: nothing is left to release.
void CD3DScreensaver::Release3DEnvironment()
{
    ReleaseUnitDevices();
    currentDevice = nullptr;
    unitCount = 0;
    direct3D.Reset();
}

// Every unit gives its device up; the units stay, so their devices can be made again.
void CD3DScreensaver::ReleaseUnitDevices()
{
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) {
        ActivateRenderUnit(i);
        RenderUnit& unit = units[i];
        if (unit.ready) {
            OnDeviceLosing();
            unit.ready = 0;
        }
        if (unit.created) {
            OnDeviceReleasing();
            unit.created = 0;
        }
        unit.device.Reset();
    }
    currentDevice = nullptr;
}

// [full screen] -------------------------------------------------------------
HRESULT CD3DScreensaver::CreateFullscreenUnit(RenderUnit& unit)
{
    if (!direct3D || unit.adapterIndex >= kMaxAdapterRecords || !adapters[unit.adapterIndex]) return E_FAIL;
    AdapterRecord& adapter = *adapters[unit.adapterIndex];
    if (adapter.deviceCount == 0) return E_FAIL;
    const int32_t chosen = ChooseDeviceRecord(adapter, false);
    if (chosen < 0) return kErrNoHardwareDevice;
    adapter.currentDevice = static_cast<uint32_t>(chosen);
    DeviceRecord& device = adapter.devices[chosen];
    if (!ChooseFullscreenMode(adapter, device)) return E_FAIL;
    unit.deviceType = device.type;
    bool steppedDown = false;
    for (;;) {
        const DisplayModeRecord& mode = device.modes[device.currentMode];
        unit.presentParameters = UnitPresentParameters(mode, false, fullscreenSwapEffect, adapter.window,
                                                       device.multisampleType, useDepthBuffer != 0);
        unit.behaviour = mode.behaviour;
        D3DPRESENT_PARAMETERS asked = unit.presentParameters;  // CreateDevice may write into it
        HRESULT result = direct3D->CreateDevice(unit.adapterIndex, device.type, mainWindow, mode.behaviour, &asked,
                                                unit.device.Receive());
        if (SUCCEEDED(result)) result = AcceptCreatedDevice(unit.device.Get());
        if (SUCCEEDED(result)) {
            if (steppedDown) SaveChosenMode(unit, adapter, mode);
            return S_OK;
        }
        unit.device.Reset();
        if (!StepDownDisplayMode(device)) return result;
        steppedDown = true;
    }
}

// The user's mode when it is listed; otherwise a software device takes the widest of
// the lowest modes that are not 400 high and other devices the desktop's size. When
// nothing fits, the largest mode (the step-down goes on from there).
bool CD3DScreensaver::ChooseFullscreenMode(const AdapterRecord& adapter, DeviceRecord& device) const
{
    const uint32_t count = std::min(device.modeCount, kMaxDisplayModes);
    if (count == 0) return false;
    for (uint32_t i = 0; adapter.userWidth != 0 && i < count; ++i) {
        const DisplayModeRecord& mode = device.modes[i];
        if (mode.width == adapter.userWidth && mode.height == adapter.userHeight && mode.format == adapter.userFormat) {
            device.currentMode = i;
            return true;
        }
    }
    int32_t found = -1;
    if (device.type == D3DDEVTYPE_SW) {
        for (uint32_t i = 0; i < count; ++i) {
            const DisplayModeRecord& mode = device.modes[i];
            if (mode.height == kAvoidedSoftwareHeight) continue;
            if (found < 0 || mode.height <= device.modes[found].height) found = static_cast<int32_t>(i);
        }
    } else {
        found = IndexOfMode(device, adapter.desktopMode.Width, adapter.desktopMode.Height);
    }
    device.currentMode = found >= 0 ? static_cast<uint32_t>(found) : count - 1;
    return true;
}

// Among the modes of smaller area, the largest (the first in list order of equal ones).
bool CD3DScreensaver::StepDownDisplayMode(DeviceRecord& device)
{
    const uint32_t count = std::min(device.modeCount, kMaxDisplayModes);
    if (device.currentMode >= count) return false;
    const uint64_t current = ModeArea(device.modes[device.currentMode]);
    int32_t best = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t area = ModeArea(device.modes[i]);
        if (area >= current) continue;
        if (best < 0 || area > ModeArea(device.modes[best])) best = static_cast<int32_t>(i);
    }
    if (best < 0) return false;
    device.currentMode = static_cast<uint32_t>(best);
    return true;
}

// A mode reached by stepping down becomes the user's mode, so the next run starts there.
void CD3DScreensaver::SaveChosenMode(const RenderUnit& unit, AdapterRecord& adapter, const DisplayModeRecord& chosen)
{
    if (registryPath.empty()) return;
    adapter.userWidth = chosen.width;
    adapter.userHeight = chosen.height;
    adapter.userFormat = chosen.format;
    RegistryKey settings = RegistryKey::Create(HKEY_CURRENT_USER, registryPath);
    RegistryKey screen = RegistryKey::Create(settings.Get(), ScreenKeyName(unit.monitorIndex));
    if (!screen) return;
    WriteDwordValue(screen.Get(), kWidthValue, chosen.width);
    WriteDwordValue(screen.Get(), kHeightValue, chosen.height);
    WriteDwordValue(screen.Get(), kFormatValue, static_cast<DWORD>(chosen.format));
    WriteGuidValue(screen.Get(), kAdapterIdValue, adapter.identifier.DeviceIdentifier);
}

// [windowed] ----------------------------------------------------------------
HRESULT CD3DScreensaver::CreateWindowedUnit(RenderUnit& unit)
{
    if (!direct3D || unit.adapterIndex >= kMaxAdapterRecords || !adapters[unit.adapterIndex]) return E_FAIL;
    AdapterRecord& adapter = *adapters[unit.adapterIndex];
    const int32_t chosen = ChooseDeviceRecord(adapter, true);
    if (chosen < 0) return kErrNoHardwareDevice;
    adapter.currentDevice = static_cast<uint32_t>(chosen);
    const DeviceRecord& device = adapter.devices[chosen];
    std::vector<D3DFORMAT> formats{adapter.desktopMode.Format};
    formats.insert(formats.end(), std::begin(kWindowedFormats), std::end(kWindowedFormats));
    DWORD behaviour = 0;
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    const auto format = std::find_if(formats.begin(), formats.end(), [&](D3DFORMAT f) {
        return SUCCEEDED(TestWindowedFormat(f, unit.adapterIndex, behaviour, depthFormat));
    });
    if (format == formats.end()) return E_FAIL;
    unit.deviceType = device.type;
    unit.behaviour = behaviour;
    // Width and height 0: the back buffer follows the window, also across a reset.
    const DisplayModeRecord windowMode{0, 0, *format, behaviour, depthFormat};
    unit.presentParameters = UnitPresentParameters(windowMode, true, windowedSwapEffect, adapter.window,
                                                   device.multisampleType, useDepthBuffer != 0);
    D3DPRESENT_PARAMETERS asked = unit.presentParameters;
    return direct3D->CreateDevice(unit.adapterIndex, device.type, mainWindow, behaviour, &asked,
                                  unit.device.Receive());
}

// [statistics] --------------------------------------------------------------
// Per unit: device type, vertex processing and, for hardware, the adapter's description,
// cut to the unit's text. Shown nowhere.
void CD3DScreensaver::BuildDeviceStatsText()
{
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) {
        RenderUnit& unit = units[i];
        const bool hardware = unit.deviceType == D3DDEVTYPE_HAL;
        std::wstring text = DeviceTypeName(unit.deviceType);
        const DWORD b = unit.behaviour;
        const wchar_t* simulated = hardware ? L" (" : L" (simulated ";
        if ((b & D3DCREATE_PUREDEVICE) && (b & D3DCREATE_HARDWARE_VERTEXPROCESSING))
            text.append(simulated).append(L"pure hw vp)");
        else if (b & D3DCREATE_HARDWARE_VERTEXPROCESSING)
            text.append(simulated).append(L"hw vp)");
        else if (b & D3DCREATE_MIXED_VERTEXPROCESSING)
            text.append(simulated).append(L"mixed vp)");
        else
            text.append(L" (sw vp)");
        const AdapterRecord* adapter = unit.adapterIndex < kMaxAdapterRecords ? adapters[unit.adapterIndex].get() : nullptr;
        if (hardware && adapter) {
            // The description need not end in a terminator: its length is bounded.
            const char* description = adapter->identifier.Description;
            const int length = static_cast<int>(strnlen(description, sizeof(adapter->identifier.Description)));
            wchar_t wide[sizeof(adapter->identifier.Description) + 1] = {};
            MultiByteToWideChar(CP_ACP, 0, description, length, wide, static_cast<int>(std::size(wide)) - 1);
            text.append(L": ").append(wide);
        }
        CopyTruncated(unit.deviceStatsText, std::size(unit.deviceStatsText), text.c_str());
    }
}
