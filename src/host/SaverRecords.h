// Records of the screen-saver framework: the monitors, the Direct3D adapters with
// their device types and display modes, and the render units (one device each).
// Plain data, zero-filled when made; the framework fills them during preparation
// and device creation, and the display-settings dialog edits the adapter records.
#pragma once

#include "common/ComHolder.h"
#include "host/ErrorBox.h"

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

// Table limits: entries beyond these are not kept.
inline constexpr uint32_t kMaxMonitorRecords = 9;
inline constexpr uint32_t kMaxAdapterRecords = 9;
inline constexpr uint32_t kMaxRenderUnits = 9;
inline constexpr uint32_t kMaxDeviceTypes = 3;
inline constexpr uint32_t kMaxDisplayModes = 150;

// One display device, attached to the desktop or not.
struct MonitorRecord {
    wchar_t adapterName[128] = {};  // device string of the display adapter
    wchar_t monitorName[128] = {};  // device string of the first monitor on it
    HMONITOR monitor = nullptr;     // null for devices not on the desktop
    RECT rect = {};                 // monitor rectangle in virtual-screen pixels
    int32_t adapterIndex = -1;      // Direct3D adapter of this monitor, -1 when none
    HWND window = nullptr;          // the saver's window on this monitor
    ErrorBox box;                   // where error mode shows its message
};

struct DisplayModeRecord {
    uint32_t width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behaviour = 0;  // D3DCREATE flags accepted for the mode's format
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

// One accepted device type of an adapter.
struct DeviceRecord {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS9 caps = {};
    wchar_t name[4] = {};  // "HAL", "SW" or "REF"
    int32_t canWindow = 0;
    uint32_t modeCount = 0;
    DisplayModeRecord modes[kMaxDisplayModes] = {};
    uint32_t currentMode = 0;
    int32_t windowed = 0;
    D3DMULTISAMPLE_TYPE multisampleType = D3DMULTISAMPLE_NONE;
};

// One Direct3D adapter.
struct AdapterRecord {
    int32_t monitorIndex = -1;  // monitor record of this adapter, -1 when none
    D3DADAPTER_IDENTIFIER9 identifier = {};
    D3DDISPLAYMODE desktopMode = {};
    uint32_t deviceCount = 0;
    DeviceRecord devices[kMaxDeviceTypes];
    int32_t hasHardware = 0, hasCompatibleHardware = 0;
    int32_t hasSoftware = 0, hasCompatibleSoftware = 0;
    uint32_t userWidth = 0, userHeight = 0;  // the user's display mode; 0 = automatic
    D3DFORMAT userFormat = D3DFMT_UNKNOWN;
    int32_t leaveBlack = 0;       // the monitor shows nothing
    int32_t disableHardware = 0;  // the user disabled hardware rendering
    uint32_t currentDevice = 0;   // index into devices used by the render unit
    HWND window = nullptr;        // window of the unit on this adapter
};

// Sort order of display modes: width ascending, then height ascending, then format
// descending. Negative, zero or positive as `a` sorts before, with or after `b`.
int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);

// One device that renders.
struct RenderUnit {
    uint32_t adapterIndex = 0;
    uint32_t monitorIndex = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    DWORD behaviour = 0;
    ComHolder<IDirect3DDevice9> device;
    D3DPRESENT_PARAMETERS presentParameters = {};
    int32_t created = 0;  // OnDeviceCreated succeeded
    int32_t ready = 0;    // OnDeviceReady succeeded
    int32_t resetFailed = 0;  // the last Reset failed: the device is not whole
    wchar_t deviceStatsText[90] = {};
    wchar_t frameStatsText[40] = {};
};
