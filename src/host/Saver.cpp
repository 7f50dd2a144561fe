// Start-up and modes of the screen-saver framework.
//
// Index: [construction] [command line] [preparation] [windows] [run] [password]
#include "host/Saver.h"

#include "audio/MusicPlayer.h"

#include "host/ErrorCodes.h"
#include "host/TraceLog.h"

CD3DScreensaver* g_saver = nullptr;

namespace {

constexpr RECT kTestWindowClientRect = {50, 50, 650, 450};
constexpr DWORD kTestWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kPreviewWindowStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kFullScreenWindowStyle = WS_POPUP | WS_VISIBLE;

bool IsSaverMode(int32_t mode)
{
    return mode == kModePreview || mode == kModeFullScreen || mode == kModeTestWindow;
}

}  // namespace

// [construction] ------------------------------------------------------------
CD3DScreensaver::CD3DScreensaver()
{
    g_saver = this;
}

CD3DScreensaver::~CD3DScreensaver()
{
    if (g_saver == this) g_saver = nullptr;
}

// Hooks: the framework's own behaviour is to do nothing and succeed.
void CD3DScreensaver::ShowConfigDialog() {}
void CD3DScreensaver::ShowLinkDialog(HWND) {}
void CD3DScreensaver::LoadSettings() {}
INT_PTR CD3DScreensaver::SoundDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void CD3DScreensaver::SelectRenderUnit(uint32_t) {}
HRESULT CD3DScreensaver::OnBeforeDeviceEnumeration() { return S_OK; }
HRESULT CD3DScreensaver::AcceptDevice(const D3DCAPS9&, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CD3DScreensaver::AcceptCreatedDevice(IDirect3DDevice9*) { return S_OK; }
HRESULT CD3DScreensaver::OnSaverStart() { return S_OK; }
HRESULT CD3DScreensaver::OnDeviceCreated() { return S_OK; }
HRESULT CD3DScreensaver::OnDeviceReady() { return S_OK; }
HRESULT CD3DScreensaver::AdvanceFrame() { return S_OK; }
HRESULT CD3DScreensaver::DrawUnit() { return S_OK; }
HRESULT CD3DScreensaver::OnDeviceLosing() { return S_OK; }
HRESULT CD3DScreensaver::OnDeviceReleasing() { return S_OK; }
HRESULT CD3DScreensaver::OnSaverEnd() { return S_OK; }
void CD3DScreensaver::OnGraphEvent(long) {}

void CD3DScreensaver::EnterErrorMode(HRESULT code)
{
    errorMode = 1;
    errorCode = code;
}

void CD3DScreensaver::EnterErrorMode()
{
    errorMode = 1;
}

bool CD3DScreensaver::HasSaverWindow() const
{
    if (mainWindow && IsWindow(mainWindow)) return true;
    for (const MonitorRecord& record : monitors)
        if (record.window && IsWindow(record.window)) return true;
    return false;
}

// [command line] ------------------------------------------------------------
SaverMode CD3DScreensaver::ReadCommandLine(const wchar_t* commandLine)
{
    const SaverCommandLine parsed = ParseSaverCommandLine(commandLine);
    // A number that names no window (stale, or never one) gives no parent.
    const HWND named = WindowFromCommandLineNumber(parsed.windowNumber);
    parentWindow = (named && IsWindow(named)) ? named : nullptr;
    return parsed.mode;
}

// [preparation] -------------------------------------------------------------
HRESULT CD3DScreensaver::Prepare(HINSTANCE programInstance)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    instance = programInstance;
    mode = ReadCommandLine(GetCommandLineW());
    return PrepareMode();
}

HRESULT CD3DScreensaver::PrepareMode()
{
    EnumerateMonitors();
    if (IsSaverMode(mode)) {
        const HRESULT opened = OpenSaverWindows();
        if (FAILED(opened)) EnterErrorMode(opened);
    }
    if (mode == kModePreview) WaitForPreviewStart();
    if (FAILED(PrepareDirect3D())) return S_OK;
    LoadSettings();
    // Background music plays in full screen and the test window, never in the preview.
    if (mode == kModeFullScreen || mode == kModeTestWindow) InitMusicGraph(mainWindow);
    return S_OK;
}

// The preview starts half a second after its window: WM_USER asks the window procedure
// for a timer, whose first tick clears waitingForPreview. Without a window there is
// nothing to wait for (the tick would never come). A WM_QUIT, which the ending of the
// preview posts when Windows destroys its window meanwhile, ends the wait and is posted
// again for the loop.
void CD3DScreensaver::WaitForPreviewStart()
{
    if (!mainWindow || !IsWindow(mainWindow)) return;
    waitingForPreview = 1;
    if (!PostMessageW(mainWindow, WM_USER, 0, 0)) waitingForPreview = 0;
    MSG message{};
    while (waitingForPreview) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got == -1) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    waitingForPreview = 0;
}

// Direct3D and the device lists; a failure sets the error state and answers it.
HRESULT CD3DScreensaver::PrepareDirect3D()
{
    direct3D.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (!direct3D) {
        EnterErrorMode(kErrNoDirect3D);
        return kErrNoDirect3D;
    }
    HRESULT result = OnBeforeDeviceEnumeration();
    if (SUCCEEDED(result)) result = EnumerateDevices();
    if (FAILED(result)) {
        EnterErrorMode(result);
        return result;
    }
    if (!HasCompatibleAdapter()) {
        EnterErrorMode(kErrNoCompatibleDevices);
        return kErrNoCompatibleDevices;
    }
    return S_OK;
}

// [windows] -----------------------------------------------------------------
void CD3DScreensaver::RegisterSaverWindowClass() const
{
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIdiSaverIcon));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kSaverWindowClass;
    RegisterClassW(&windowClass);  // already registered (a second preparation) is fine
}

HRESULT CD3DScreensaver::OpenSaverWindows()
{
    RegisterSaverWindowClass();
    HRESULT result = S_OK;
    if (mode == kModePreview) result = OpenPreviewWindow();
    if (mode == kModeFullScreen) result = OpenFullScreenWindows();
    if (mode == kModeTestWindow) result = OpenTestWindow();
    if (FAILED(result)) return result;
    if (mode == kModePreview || mode == kModeTestWindow) {
        monitors[0].window = mainWindow;
        if (mainWindow) {
            GetClientRect(mainWindow, &renderRect);
            clientRect = renderRect;
        }
    }
    return mainWindow ? S_OK : E_FAIL;
}

// A child window filling the parent's client area; no parent, no window.
HRESULT CD3DScreensaver::OpenPreviewWindow()
{
    RECT rect{};
    if (!parentWindow || !GetClientRect(parentWindow, &rect)) return E_FAIL;
    AdjustWindowRect(&rect, kPreviewWindowStyle, FALSE);
    mainWindow = CreateWindowExW(0, kSaverWindowClass, windowTitle, kPreviewWindowStyle, 0, 0,
                                 rect.right - rect.left, rect.bottom - rect.top, parentWindow, nullptr, instance,
                                 nullptr);
    return mainWindow ? S_OK : E_FAIL;
}

// One topmost popup over every monitor on the desktop, owned by the first.
HRESULT CD3DScreensaver::OpenFullScreenWindows()
{
    for (uint32_t i = 0; i < monitorCount && i < kMaxMonitorRecords; ++i) {
        MonitorRecord& record = monitors[i];
        if (!record.monitor) continue;
        const RECT& r = record.rect;
        record.window = CreateWindowExW(WS_EX_TOPMOST, kSaverWindowClass, windowTitle, kFullScreenWindowStyle, r.left,
                                        r.top, r.right - r.left, r.bottom - r.top, mainWindow, nullptr, instance,
                                        nullptr);
        if (!record.window) return E_FAIL;
        if (!mainWindow) mainWindow = record.window;
    }
    return S_OK;
}

HRESULT CD3DScreensaver::OpenTestWindow()
{
    RECT rect = kTestWindowClientRect;
    AdjustWindowRect(&rect, kTestWindowStyle, FALSE);
    mainWindow = CreateWindowExW(0, kSaverWindowClass, windowTitle, kTestWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    return mainWindow ? S_OK : E_FAIL;
}

// [run] ---------------------------------------------------------------------
int CD3DScreensaver::Run()
{
    TraceEntry(L"CD3DScreensaver::Run", L"START");
    switch (mode) {
    case kModeSettings:
        if (errorMode)
            DisplayErrorMsg(errorCode);
        else
            ShowConfigDialog();
        break;
    case kModePreview:
    case kModeFullScreen:
    case kModeTestWindow: {
        const HRESULT result = DoSaver();
        if (FAILED(result)) DisplayErrorMsg(result);
        break;
    }
    case kModePassword:
        ChangeSaverPassword();
        break;
    case kModeLinkDialog:
        ShowLinkDialog(nullptr);
        break;
    default:
        break;  // "r": nothing
    }
    FreeAdapterRecords();
    direct3D.Reset();
    TraceEntry(L"CD3DScreensaver::Run", L"FINISH");
    return 0;
}

// [password] ----------------------------------------------------------------
void CD3DScreensaver::ChangeSaverPassword()
{
    using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
    HMODULE mpr = LoadLibraryW(L"MPR.DLL");
    if (!mpr) return;
    const auto change = reinterpret_cast<PwdChangePasswordFunction>(
        reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
    if (change) change("SCRSAVE", parentWindow, 0, nullptr);
    FreeLibrary(mpr);
}
