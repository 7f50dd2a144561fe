// Monitors, adapters and render units of the screen-saver framework.
//
// Built so far: the monitor records, and the activation and release of render units.
// Still to come: device enumeration and acceptance (EnumerateDevices lists no adapter
// yet, so preparation reports 0x82000003, "Could not find any compatible Direct3D
// devices"), device creation (Build3DEnvironment), display-mode choice and step-down,
// and the device statistics text.
//
// Index: [monitors] [adapters] [units]
#include "host/Saver.h"

#include "common/NumericGuards.h"
#include "host/ErrorCodes.h"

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
// Not built yet: no adapter is listed.
HRESULT CD3DScreensaver::EnumerateDevices()
{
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

// [units] -------------------------------------------------------------------
// Not built yet: no device can be created, which error mode reports.
HRESULT CD3DScreensaver::Build3DEnvironment()
{
    EnterErrorMode(kErrCreateDeviceFailed);
    mouseMoves = 0;
    return S_OK;
}

void CD3DScreensaver::BuildDeviceStatsText() {}

// Makes unit `index` current: its device, (in full screen) its monitor's rectangle, its
// back-buffer description and statistics texts; then the application's selection hook.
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
// then Direct3D itself.
void CD3DScreensaver::Release3DEnvironment()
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
    unitCount = 0;
    direct3D.Reset();
}
