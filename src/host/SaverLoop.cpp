// The loop of the saver modes: the message pump, the frame on every render unit with
// the lost-device and reset road, error mode, the window procedure of the saver
// windows, and the ways the saver ends (input, power, window destruction and, on
// Windows 9x, the screen-saver password check).
// The music graph's notification (kMusicGraphMessage) hands one event per message
// to the application.
//
// Index: [loop] [frame] [window procedure] [ending]
#include "host/Saver.h"

#include "audio/MusicPlayer.h"

#include "host/ErrorCodes.h"
#include "host/Settings.h"
#include "host/TraceLog.h"

#include <string>
#include <windowsx.h>

namespace {

constexpr int kMouseMovesBeforeInterrupt = 5;
// Error mode waits this long for input between steps of its box instead of spinning.
constexpr DWORD kErrorModeWaitMs = 16;

// The last mouse position, process-wide; (-1, -1) so that the first move counts.
int s_lastMouseX = -1;
int s_lastMouseY = -1;

}  // namespace

// [loop] --------------------------------------------------------------------
HRESULT CD3DScreensaver::DoSaver()
{
    TraceEntry(L"CD3DScreensaver::DoSaver", L"START");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    win9x = (GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) ? 1 : 0;
    // A mode whose windows are gone (never opened, or destroyed while the preview
    // waited to start) has nothing to show and nothing that could end it: it ends now.
    if (!HasSaverWindow()) {
        std::wstring detail = L"no saver window";
        if (errorMode) {
            wchar_t text[512] = {};
            LoadErrorText(errorCode, text, 512);
            detail.append(L": ").append(text);
        }
        TraceEntry(L"CD3DScreensaver::DoSaver", detail);
        return S_OK;
    }
    if (mode == kModeFullScreen && win9x) LoadPasswordModule();
    clock_.Start();
    if (!errorMode) {
        // Its failure is returned, and Run shows it once.
        const HRESULT started = OnSaverStart();
        if (FAILED(started)) return started;
        const HRESULT built = Build3DEnvironment();
        if (FAILED(built)) return built;
    }
    if (mode == kModeFullScreen) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    MSG message{};
    for (;;) {
        TraceEntry(L"CD3DScreensaver::DoSaver", L"PeekMessage");
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else if (errorMode) {
            // Error mode with no window left to show the box could never be ended.
            if (!HasSaverWindow()) break;
            AnimateErrorBox();
            // The box moves slowly: wait for input between steps rather than hold a core.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kErrorModeWaitMs, QS_ALLINPUT);
        } else {
            TraceEntry(L"CD3DScreensaver::DoSaver", L"Render3DEnvironment");
            Render3DEnvironment();
        }
    }
    return S_OK;
}

// Windows 9x asks for the screen-saver password through PASSWORD.CPL when the user
// turned it on; the module stays loaded until the saver ends.
void CD3DScreensaver::LoadPasswordModule()
{
    TraceEntry(L"CD3DScreensaver::DoSaver", L"password DLL");
    if (passwordModule || !ScreenSaverPasswordRequested()) return;
    passwordModule = LoadLibraryW(L"PASSWORD.CPL");
    if (!passwordModule) return;
    verifyPassword = reinterpret_cast<VerifyPasswordFunction>(
        reinterpret_cast<void*>(GetProcAddress(passwordModule, "VerifyScreenSavePwd")));
}

// [frame] -------------------------------------------------------------------
// One frame: every unit is drawn, then every unit presents. A lost device ends the
// frame before anything is presented on any unit; a device that can be reset is reset
// (the application's losing and ready steps around it) and a failed reset enters
// error mode, which releases the devices on the next loop turn; until then that unit
// neither draws nor presents.
void CD3DScreensaver::Render3DEnvironment()
{
    clock_.Advance();
    appTime = clock_.Seconds();
    frameTime = clock_.Step();
    AdvanceFrame();
    BuildFrameStatsText();
    const bool forceReset = resetRequested_;
    resetRequested_ = false;
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) {
        ActivateRenderUnit(i);
        RenderUnit& unit = units[i];
        if (unit.device) {
            HRESULT level = unit.device->TestCooperativeLevel();
            if (forceReset && SUCCEEDED(level)) level = D3DERR_DEVICENOTRESET;
            if (level == D3DERR_DEVICELOST) return;
            if (level == D3DERR_DEVICENOTRESET) ResetUnit(unit);
        }
        // A device whose reset failed is not whole: drawing on it crashes Wine's
        // device later, and error mode releases it on the next turn anyway.
        if (!unit.resetFailed) DrawUnit();
    }
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i)
        if (units[i].device && !units[i].resetFailed) units[i].device->Present(nullptr, nullptr, nullptr, nullptr);
}

// The reset road of the current unit. Windowed units first take the desktop's mode,
// which may have changed under them.
void CD3DScreensaver::ResetUnit(RenderUnit& unit)
{
    if (windowed && direct3D && unit.adapterIndex < kMaxAdapterRecords && adapters[unit.adapterIndex])
        direct3D->GetAdapterDisplayMode(unit.adapterIndex, &adapters[unit.adapterIndex]->desktopMode);
    if (unit.ready) {
        OnDeviceLosing();
        unit.ready = 0;
    }
    D3DPRESENT_PARAMETERS asked = unit.presentParameters;  // Reset may write into it
    const HRESULT reset = unit.device->Reset(&asked);
    unit.resetFailed = FAILED(reset) ? 1 : 0;
    if (SUCCEEDED(reset) && SUCCEEDED(OnDeviceReady()))
        unit.ready = 1;
    else
        EnterErrorMode();
}

// [window procedure] --------------------------------------------------------
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_saver) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return g_saver->SaverProc(window, message, wParam, lParam);
    } catch (...) {
        return 1;
    }
}

LRESULT CD3DScreensaver::SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TraceEntry(L"CD3DScreensaver::SaverProc", L"CD3DScreensaver::SaverProc");
    TraceEntry(L"CD3DScreensaver::SaverProc", L"uMsg = " + std::to_wstring(message));
    const bool interruptible = mode != kModeTestWindow;
    switch (message) {
    case WM_DESTROY:
        if (mode == kModePreview || mode == kModeTestWindow) EndSaver();
        break;
    case WM_PAINT:
        return PaintSaverWindow(window);
    case WM_ACTIVATEAPP:
        if (!wParam && interruptible) InterruptSaver();
        break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (interruptible) InterruptSaver();
        break;
    case WM_SETCURSOR:
        if (mode == kModeFullScreen && !checkingPassword) {
            SetCursor(nullptr);
            return 1;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSCOMMAND:
        if (mode == kModeFullScreen) {
            const WPARAM command = wParam & 0xFFF0;
            if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_CLOSE ||
                command == SC_SCREENSAVE)
                return 0;
        }
        break;
    case WM_TIMER:
        waitingForPreview = 0;
        KillTimer(window, kPreviewTimerId);
        break;
    case WM_MOUSEMOVE:
        if (interruptible) {
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            if (x != s_lastMouseX || y != s_lastMouseY) {
                s_lastMouseX = x;
                s_lastMouseY = y;
                if (++mouseMoves > kMouseMovesBeforeInterrupt) InterruptSaver();
            }
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND && !verifyPassword) InterruptSaver();
        break;
    case WM_USER:
        SetTimer(window, kPreviewTimerId, kPreviewStartDelayMs, nullptr);
        break;
    case kMusicGraphMessage:
        OnGraphEvent(FetchMusicEvent());
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Error mode, and every mode but the preview, paint the error box (outside error mode
// it has no size: the window is black); the preview without error is filled black.
LRESULT CD3DScreensaver::PaintSaverWindow(HWND window)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc) {
        if (errorMode || mode != kModePreview) {
            PaintErrorBox(window, dc);
        } else {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    EndPaint(window, &paint);
    return 0;
}

// [ending] ------------------------------------------------------------------
// User input ends the test window, and full screen while no password dialog is up; on
// Windows 9x with a password the user must give it first.
void CD3DScreensaver::InterruptSaver()
{
    TraceEntry(L"CD3DScreensaver::InterruptSaver", L"CD3DScreensaver::InterruptSaver");
    const bool endsFullScreen = mode == kModeFullScreen && !checkingPassword;
    if (mode != kModeTestWindow && !endsFullScreen) return;
    if (saverEnded_) return;
    if (win9x && mode == kModeFullScreen && verifyPassword) {
        CheckPasswordThenEnd();
        return;
    }
    FinishSaver();
}

// The password dialog needs the screen: the devices are given up and the windows
// restored. A refused password brings new devices, and the application starts each
// unit again from its creation steps (OnDeviceCreated, OnDeviceReady) on them.
void CD3DScreensaver::CheckPasswordThenEnd()
{
    ReleaseUnitDevices();
    for (uint32_t a = 0; a < adapterCount && a < kMaxAdapterRecords; ++a) {
        if (!adapters[a] || !adapters[a]->window) continue;
        ShowWindow(adapters[a]->window, SW_RESTORE);
        ShowWindow(adapters[a]->window, SW_SHOWMAXIMIZED);
    }
    checkingPassword = 1;
    const BOOL accepted = verifyPassword(mainWindow);
    checkingPassword = 0;
    if (accepted) {
        unitCount = 0;
        FinishSaver();
        return;
    }
    SetCursor(nullptr);
    mouseMoves = 0;
    RecreateUnitDevices();
}

void CD3DScreensaver::RecreateUnitDevices()
{
    for (uint32_t i = 0; i < unitCount && i < kMaxRenderUnits; ++i) {
        RenderUnit& unit = units[i];
        D3DPRESENT_PARAMETERS asked = unit.presentParameters;
        if (!direct3D || FAILED(direct3D->CreateDevice(unit.adapterIndex, unit.deviceType, mainWindow, unit.behaviour,
                                                       &asked, unit.device.Receive()))) {
            EnterErrorMode(kErrCreateDeviceFailed);
            continue;
        }
        StartUnit(i);
    }
}

// The preview or the test window lost its window.
void CD3DScreensaver::EndSaver()
{
    FinishSaver();
}

// Runs once: interruption may come again (more input, the window's destruction)
// before the loop takes WM_QUIT, and the application's end and the password module
// must not be touched twice.
void CD3DScreensaver::FinishSaver()
{
    if (saverEnded_) return;
    saverEnded_ = true;
    if (mode == kModeFullScreen) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    Release3DEnvironment();
    OnSaverEnd();
    if (passwordModule) FreeLibrary(passwordModule);
    passwordModule = nullptr;
    verifyPassword = nullptr;
    PostQuitMessage(0);
}
