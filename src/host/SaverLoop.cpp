// The loop of the saver modes and the window procedure of the saver windows.
//
// Built so far: the loop's message pump and error mode, the window procedure's message
// table, and the ending of the saver. Still to come with the frame and device loss:
// the application timer, rendering (Render3DEnvironment), and the Windows 9x password
// check (PASSWORD.CPL) with its device release and re-creation.
//
// Index: [loop] [window procedure] [ending]
#include "host/Saver.h"

#include "host/TraceLog.h"

#include <string>
#include <windowsx.h>

namespace {

constexpr int kMouseMovesBeforeInterrupt = 5;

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
        } else {
            TraceEntry(L"CD3DScreensaver::DoSaver", L"Render3DEnvironment");
            Render3DEnvironment();
        }
    }
    return S_OK;
}

// Rendering arrives with the render units; until then there is no unit to draw.
void CD3DScreensaver::Render3DEnvironment() {}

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
    default:
        // kMusicEventMessage: the music player's events are fetched here once it exists.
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
// User input ends the test window, and full screen while no password dialog is up.
void CD3DScreensaver::InterruptSaver()
{
    TraceEntry(L"CD3DScreensaver::InterruptSaver", L"CD3DScreensaver::InterruptSaver");
    const bool endsFullScreen = mode == kModeFullScreen && !checkingPassword;
    if (mode != kModeTestWindow && !endsFullScreen) return;
    FinishSaver();
}

// The preview or the test window lost its window.
void CD3DScreensaver::EndSaver()
{
    FinishSaver();
}

void CD3DScreensaver::FinishSaver()
{
    if (mode == kModeFullScreen) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    Release3DEnvironment();
    OnSaverEnd();
    if (passwordModule) FreeLibrary(passwordModule);
    passwordModule = nullptr;
    verifyPassword = nullptr;
    PostQuitMessage(0);
}
