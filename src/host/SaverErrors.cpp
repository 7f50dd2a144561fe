// Error display of the screen-saver framework: result code to message, the message
// box, error mode's moving box, and the statistics texts.
//
// Index: [messages] [error mode] [statistics]
#include "host/Saver.h"

#include "common/NumericGuards.h"
#include "host/ErrorCodes.h"
#include "host/TraceLog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <mmsystem.h>

namespace {

struct ErrorMessage {
    HRESULT code;
    UINT messageId;
};

// Result code to string-table message; every other code shows 2100.
constexpr ErrorMessage kErrorMessages[] = {
    {E_FAIL, 2100},
    {kErrNoDirect3D, 2101},
    {kErrInitFailed, 2102},
    {kErrCreateDeviceFailed, 2103},
    {kErrNoCompatibleDevices, 2104},
    {kErrNoHardwareDevice, 2105},
    {kErrMissingHardwareFeature, 2106},
    {kErrMissingFeatureAtDesktopMode, 2107},
    {kErrMediaNotFound, 2108},
    {kErrResetFailed, 2109},
    {E_OUTOFMEMORY, 2110},
    {D3DERR_OUTOFVIDEOMEMORY, 2111},
    {kErrNoPreview, 2112},
};

constexpr DWORD kMessageBoxTextSize = 512;
constexpr float kStatsIntervalSeconds = 1.0f;

UINT MessageIdOf(HRESULT code)
{
    for (const ErrorMessage& entry : kErrorMessages)
        if (entry.code == code) return entry.messageId;
    return kIdsUnspecifiedError;
}

const wchar_t* DepthSuffix(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return L" (D16)";
    case D3DFMT_D15S1: return L" (D15S1)";
    case D3DFMT_D24X8: return L" (D24X8)";
    case D3DFMT_D24S8: return L" (D24S8)";
    case D3DFMT_D24X4S4: return L" (D24X4S4)";
    case D3DFMT_D32: return L" (D32)";
    default: return L"";
    }
}

}  // namespace

// [messages] ----------------------------------------------------------------
BOOL CD3DScreensaver::LoadErrorText(HRESULT code, wchar_t* buffer, DWORD size)
{
    const UINT id = MessageIdOf(code);
    if (buffer && size > 0) {
        buffer[0] = L'\0';
        LoadStringW(ResourceModule(), id, buffer, static_cast<int>(std::min<DWORD>(size, INT_MAX)));
    }
    return id != kIdsUnspecifiedError;
}

// Traces the message and shows it in a message box owned by the main window (when it
// still exists). Returns `code`.
HRESULT CD3DScreensaver::DisplayErrorMsg(HRESULT code)
{
    wchar_t text[kMessageBoxTextSize] = {};
    LoadErrorText(code, text, kMessageBoxTextSize);
    TraceEntry(L"CD3DScreensaver::DisplayErrorMsg", text);
    const HWND owner = (mainWindow && IsWindow(mainWindow)) ? mainWindow : nullptr;
    MessageBoxW(owner, text, windowTitle, MB_ICONERROR);
    return code;
}

// [error mode] --------------------------------------------------------------
// One step of error mode: the devices go first; then every saver window's box is
// placed (first step) or moved by the time since the previous step.
void CD3DScreensaver::AnimateErrorBox()
{
    if (unitCount > 0) Release3DEnvironment();
    const DWORD now = timeGetTime();
    // Unsigned difference: right across the 49-day wrap of the millisecond clock.
    const float seconds = errorBoxClockStarted_ ? static_cast<float>(now - errorBoxLastTick_) * 0.001f : 0.0f;
    errorBoxLastTick_ = now;
    errorBoxClockStarted_ = true;
    if (errorText[0] == L'\0') LoadErrorText(errorCode, errorText, static_cast<DWORD>(std::size(errorText)));
    for (MonitorRecord& record : monitors)
        if (record.window) StepErrorBox(record, seconds);
}

// Full screen: the monitor rectangle in the window's client coordinates; otherwise renderRect.
RECT CD3DScreensaver::ErrorBoxArea(const MonitorRecord& record) const
{
    if (mode != kModeFullScreen) return renderRect;
    RECT area = record.rect;
    MapWindowPoints(HWND_DESKTOP, record.window, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

void CD3DScreensaver::StepErrorBox(MonitorRecord& record, float seconds)
{
    const RECT area = ErrorBoxArea(record);
    ErrorBox& box = record.box;
    if (!box.Placed()) {
        if (mode == kModePreview) {
            box.PlaceFilling(area);
            InvalidateRect(record.window, nullptr, FALSE);
            UpdateWindow(record.window);
        } else {
            box.PlaceCentred(area);
        }
        return;
    }
    if (mode == kModePreview) return;
    const RECT before = box.Rect();
    box.Step(area, seconds);
    const RECT after = box.Rect();
    if (before.left != after.left || before.top != after.top) {
        InvalidateRect(record.window, &before, FALSE);
        InvalidateRect(record.window, &after, FALSE);
        UpdateWindow(record.window);
    }
}

// The box of the window's monitor record, filled with the window colour, framed in
// black, with the message centred in it; everything else black.
void CD3DScreensaver::PaintErrorBox(HWND window, HDC dc)
{
    const MonitorRecord* record = nullptr;
    for (const MonitorRecord& candidate : monitors)
        if (candidate.window && candidate.window == window) record = &candidate;
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    for (uint32_t i = 0; !record && monitor && i < monitorCount && i < kMaxMonitorRecords; ++i)
        if (monitors[i].monitor == monitor) record = &monitors[i];
    if (!record) return;

    const int saved = SaveDC(dc);
    RECT box = record->box.Rect();
    FillRect(dc, &box, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT text = box;
    DrawTextW(dc, errorText, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    const LONG textHeight = text.bottom - text.top;
    text = box;
    text.top = (box.top + box.bottom - textHeight) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, errorText, -1, &text, DT_WORDBREAK | DT_CENTER);
    ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(dc, saved);
}

// [statistics] --------------------------------------------------------------
// Frames per second, refreshed once a second, and per unit "%.02f fps (WxHxBPP)" with
// the unit's depth format. Shown nowhere.
void CD3DScreensaver::BuildFrameStatsText()
{
    ++statsFrames_;
    const double elapsed = appTime - statsLastTime_;
    if (!(elapsed > kStatsIntervalSeconds)) return;
    framesPerSecond = static_cast<float>(statsFrames_ / elapsed);
    statsFrames_ = 0;
    statsLastTime_ = appTime;
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) {
        RenderUnit& unit = units[i];
        const AdapterRecord* adapter = unit.adapterIndex < kMaxAdapterRecords ? adapters[unit.adapterIndex].get() : nullptr;
        if (!adapter) continue;
        D3DDISPLAYMODE shown = adapter->desktopMode;
        if (!windowed && adapter->currentDevice < adapter->deviceCount) {
            const DeviceRecord& device = adapter->devices[adapter->currentDevice];
            if (device.currentMode < device.modeCount) {
                shown.Width = device.modes[device.currentMode].width;
                shown.Height = device.modes[device.currentMode].height;
                shown.Format = device.modes[device.currentMode].format;
            }
        }
        const D3DPRESENT_PARAMETERS& pp = unit.presentParameters;
        const wchar_t* depth = pp.EnableAutoDepthStencil ? DepthSuffix(pp.AutoDepthStencilFormat) : L"";
        swprintf(unit.frameStatsText, std::size(unit.frameStatsText), L"%.02f fps (%ux%ux%d)%ls",
                 static_cast<double>(framesPerSecond), shown.Width, shown.Height,
                 shown.Format == D3DFMT_X8R8G8B8 ? 32 : 16, depth);
    }
}
