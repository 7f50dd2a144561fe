// CD3DScreensaver: the screen-saver framework. It reads the command line, prepares
// (monitors, windows, Direct3D, devices, settings) and runs one mode per process:
// the settings dialog, the preview in the Display control panel, full screen, the
// test window, the password change, or nothing. Failures become result codes
// (host/ErrorCodes.h): a message box in the settings mode, error mode (the message
// painted in a box on every saver window) in the saver modes.
//
// The application (CSceneScreensaver) derives from it and fills the hooks flagged in
// the virtual table below. The object lives on WinMain's stack and is never destroyed
// through a base pointer; the window procedure reaches it through g_saver.
//
// Sources: Saver.cpp (start-up, command line, preparation, windows, Run, password
// change), SaverLoop.cpp (the saver loop and the window procedure), SaverDevices.cpp
// (monitors, adapters and render units), SaverErrors.cpp (error display and statistics
// texts), SaverScreenSettings.cpp (per-monitor registry settings),
// DisplaySettingsDialog.cpp (the display-settings dialogs).
#pragma once

#include "common/ComHolder.h"
#include "host/CommandLine.h"
#include "host/SaverClock.h"
#include "host/SaverRecords.h"

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <string>

// VerifyScreenSavePwd of PASSWORD.CPL (Windows 9x).
using VerifyPasswordFunction = BOOL(WINAPI*)(HWND);

class CD3DScreensaver {
public:
    CD3DScreensaver();
    CD3DScreensaver(const CD3DScreensaver&) = delete;
    CD3DScreensaver& operator=(const CD3DScreensaver&) = delete;

    // Virtual operations in slot order; * marks those the application overrides.
    virtual HRESULT Prepare(HINSTANCE instance);  // always 0: failures set the error state
    virtual int Run();                            // runs the mode; returns 0
    virtual void ShowConfigDialog();              // * settings mode
    virtual void ShowLinkDialog(HWND parent);     // * "n" mode
    virtual void LoadSettings();                  // * end of preparation
    virtual void PaintErrorBox(HWND window, HDC dc);
    virtual LRESULT SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR SoundDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // *
    virtual void BuildDeviceStatsText();
    virtual void BuildFrameStatsText();
    // Loads the message of `code` (2100 when the code is not in the table) into
    // `buffer` of `size` characters; FALSE when the message is 2100.
    virtual BOOL LoadErrorText(HRESULT code, wchar_t* buffer, DWORD size);
    virtual void SelectRenderUnit(uint32_t unit);  // *
    virtual HRESULT OnBeforeDeviceEnumeration();
    virtual HRESULT AcceptDevice(const D3DCAPS9& caps, DWORD behaviour, D3DFORMAT format);  // *
    virtual HRESULT AcceptCreatedDevice(IDirect3DDevice9* device);
    virtual HRESULT OnSaverStart();
    virtual HRESULT OnDeviceCreated();
    virtual HRESULT OnDeviceReady();  // *
    virtual HRESULT AdvanceFrame();
    virtual HRESULT DrawUnit();        // *
    virtual HRESULT OnDeviceLosing();  // *
    virtual HRESULT OnDeviceReleasing();
    virtual HRESULT OnSaverEnd();
    virtual void OnGraphEvent(long eventCode);  // *

    // Start-up (Saver.cpp).
    // Reads the mode from the whole command line; parentWindow := the window it names
    // when IsWindow accepts it, else null.
    SaverMode ReadCommandLine(const wchar_t* commandLine);
    // Preparation after the mode is known: monitors, windows (saver modes), the preview's
    // start delay, Direct3D, devices, settings. Never ends the program.
    HRESULT PrepareMode();
    // Registers the window class and opens the windows of the saver modes; E_FAIL when
    // there is no main window.
    HRESULT OpenSaverWindows();
    void ChangeSaverPassword();
    // Error mode with `code` as the error code; the other form keeps the code set before.
    void EnterErrorMode(HRESULT code);
    void EnterErrorMode();
    // The module that carries the string table and the dialog templates: the program.
    HINSTANCE ResourceModule() const { return instance ? instance : GetModuleHandleW(nullptr); }
    // Whether any saver window (the main window or a monitor record's) still exists.
    bool HasSaverWindow() const;

    // The saver loop (SaverLoop.cpp).
    HRESULT DoSaver();
    void Render3DEnvironment();
    void InterruptSaver();
    void EndSaver();

    // Test hook: the next frame takes every unit with a device through the reset road,
    // as if its device reported D3DERR_DEVICENOTRESET.
    void RequestDeviceReset() { resetRequested_ = true; }

    // Monitors, adapters and render units (SaverDevices.cpp).
    void EnumerateMonitors();
    // Fills the adapter records from `direct3D` (the real one, or one a test injects)
    // and links them to the monitor records; E_OUTOFMEMORY when a record cannot be made.
    HRESULT EnumerateDevices();
    // First depth format of at least minDepthBits / minStencilBits that the device
    // type takes with back-buffer `format`; false when none fits.
    bool PickDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT& depthFormat);
    // Windowed acceptance of back-buffer `format` on the adapter's current device type:
    // the behaviour and depth format to create it with.
    HRESULT TestWindowedFormat(D3DFORMAT format, UINT adapter, DWORD& behaviour, D3DFORMAT& depthFormat);
    // The adapter that renders: the first monitor's with compatible hardware, else the
    // last one's with a compatible software device; -1 when none.
    int32_t PickRenderAdapter() const;
    // Creates the render units of the mode; a failure enters error mode and answers 0
    // (the loop then shows the error).
    HRESULT Build3DEnvironment();
    HRESULT CreateFullscreenUnit(RenderUnit& unit);
    // Makes the next lower display mode of `device` current; false when none is lower.
    static bool StepDownDisplayMode(DeviceRecord& device);
    HRESULT CreateWindowedUnit(RenderUnit& unit);
    void ActivateRenderUnit(uint32_t index);
    void Release3DEnvironment();
    bool HasCompatibleAdapter() const;
    // The adapter record of monitor record `monitorIndex`; null when it has none.
    AdapterRecord* AdapterOfMonitor(uint32_t monitorIndex) const;
    void FreeAdapterRecords();

    // Error display (SaverErrors.cpp).
    HRESULT DisplayErrorMsg(HRESULT code);
    void AnimateErrorBox();

    // Per-monitor registry settings (SaverScreenSettings.cpp).
    void LoadScreenSettings(HKEY key);
    void SaveScreenSettings(HKEY key);

    // Display-settings dialogs (DisplaySettingsDialog.cpp).
    // Modal on `parent` (may be null): dialog 200 for the monitor that renders, or 201
    // with a tab per monitor when there are at least two adapters and oneScreenOnly is 0.
    // It edits the adapter records and reverseOrder; OK keeps the edits (the caller
    // saves them), Cancel puts the records back as they were. Answers IDOK, IDCANCEL,
    // or -1 when the dialog could not be made.
    INT_PTR ShowDisplaySettingsDialog(HWND parent);
    INT_PTR HandleDisplaySettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // Fields, in order, with their values after construction.
    int32_t mode = kModeSettings;
    int32_t reverseOrder = 0;       // "AllScreensSame"
    HWND mainWindow = nullptr;      // first saver window; owner of message boxes
    HWND parentWindow = nullptr;    // window given on the command line
    HINSTANCE instance = nullptr;
    int32_t waitingForPreview = 0;  // set while the preview start waits for its timer
    int32_t mouseMoves = 0;         // mouse moves to a new position
    int32_t win9x = 0;
    HMODULE passwordModule = nullptr;
    VerifyPasswordFunction verifyPassword = nullptr;
    int32_t checkingPassword = 0;
    int32_t windowed = 0;  // 1 in the preview and the test window
    int32_t errorMode = 0;
    HRESULT errorCode = S_OK;
    wchar_t errorText[400] = {};  // message shown in error mode, loaded once
    MonitorRecord monitors[kMaxMonitorRecords];
    uint32_t monitorCount = 0;
    RenderUnit units[kMaxRenderUnits];
    uint32_t unitCount = 0;
    std::unique_ptr<AdapterRecord> adapters[kMaxAdapterRecords];
    uint32_t adapterCount = 0;
    ComHolder<IDirect3D9> direct3D;
    IDirect3DDevice9* currentDevice = nullptr;  // the current unit's device (owned by the unit)
    RECT renderRect = {};
    RECT clientRect = {};
    D3DSURFACE_DESC backBufferDesc = {};
    wchar_t windowTitle[200] = L"Screen Saver";
    int32_t allowReference = 0;
    int32_t useDepthBuffer = 0;
    int32_t multithreaded = 0;
    int32_t oneScreenOnly = 1;
    std::wstring registryPath;  // settings key under HKEY_CURRENT_USER; empty: display modes are not saved
    uint32_t minDepthBits = 16;
    uint32_t minStencilBits = 0;
    D3DSWAPEFFECT fullscreenSwapEffect = D3DSWAPEFFECT_DISCARD;
    D3DSWAPEFFECT windowedSwapEffect = D3DSWAPEFFECT_COPY;
    // The clock's reading at this frame and its step since the last one (SaverClock).
    double appTime = 0.0;
    double frameTime = 0.0;
    float framesPerSecond = 0.0f;
    wchar_t deviceStatsText[90] = {};
    wchar_t frameStatsText[40] = {};

protected:
    // The application object is destroyed only as itself, at the end of WinMain.
    ~CD3DScreensaver();

private:
    void RegisterSaverWindowClass() const;
    HRESULT OpenPreviewWindow();
    HRESULT OpenFullScreenWindows();
    HRESULT OpenTestWindow();
    void WaitForPreviewStart();
    HRESULT PrepareDirect3D();
    void FinishSaver();
    LRESULT PaintSaverWindow(HWND window);
    RECT ErrorBoxArea(const MonitorRecord& record) const;
    void StepErrorBox(MonitorRecord& record, float seconds);

    HRESULT AcceptedBehaviour(const D3DCAPS9& caps, D3DFORMAT format, DWORD& behaviour);
    int32_t ChooseDeviceRecord(const AdapterRecord& adapter, bool needWindow) const;
    bool ChooseFullscreenMode(const AdapterRecord& adapter, DeviceRecord& device) const;
    void SaveChosenMode(const RenderUnit& unit, AdapterRecord& adapter, const DisplayModeRecord& chosen);
    void PlaceMonitorWindows();
    void StartDevices();
    void StartUnit(uint32_t index);
    void ResetUnit(RenderUnit& unit);
    void LoadPasswordModule();
    void CheckPasswordThenEnd();
    void ReleaseUnitDevices();
    void RecreateUnitDevices();

    int32_t DisplayedMonitor(HWND dialog) const;
    AdapterRecord* DisplayedAdapter(HWND dialog) const;
    void FillDisplayPage(HWND dialog);
    void BackUpDisplaySettings();
    void RestoreDisplaySettings();
    void FreeDisplaySettingsBackups();
    void ShowDisplayHelp(HWND dialog);
    void TakeChosenMode(HWND dialog);
    INT_PTR HandleDisplaySettingsCommand(HWND dialog, WORD id, WORD code);

    // Application clock, started when the loop starts.
    SaverClock clock_;
    // Set by RequestDeviceReset until the next frame.
    bool resetRequested_ = false;
    // The ending ran: interruption may come again before WM_QUIT is taken.
    bool saverEnded_ = false;
    // Error-box clock: the time of the previous step (timeGetTime), valid once started.
    DWORD errorBoxLastTick_ = 0;
    bool errorBoxClockStarted_ = false;
    // The display-settings dialog's copies of the adapter records and of reverseOrder,
    // made when it opens and put back by its Cancel.
    std::unique_ptr<AdapterRecord> adapterBackups_[kMaxAdapterRecords];
    int32_t reverseOrderBackup_ = 0;
    // Frame statistics: frames since the last update and the appTime of that update.
    uint32_t statsFrames_ = 0;
    double statsLastTime_ = 0.0;
};

// The one framework object (set by its constructor).
extern CD3DScreensaver* g_saver;

// Window procedure of "D3DSaverWndClass": forwards to g_saver's SaverProc and answers 1
// when the handler raises an exception.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr wchar_t kSaverWindowClass[] = L"D3DSaverWndClass";
// Timer of the preview's start delay.
inline constexpr UINT_PTR kPreviewTimerId = 1;
inline constexpr UINT kPreviewStartDelayMs = 500;
