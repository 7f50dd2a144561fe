// Helpers of the host tests: a framework object with counting hooks, a catcher that
// reads and dismisses this thread's message boxes, the built saver as a child process,
// and the expected texts of the string table.
#pragma once

#include "host/ErrorCodes.h"
#include "host/Saver.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The thirteen table entries, an unknown program code and an unrelated code.
struct ExpectedMessage {
    HRESULT code;
    UINT id;
    const wchar_t* text;
};
extern const std::vector<ExpectedMessage> kExpectedMessages;
const wchar_t* ExpectedText(UINT id);

// The framework with the test program's string table and hooks that count and can fail.
class TestSaver : public CD3DScreensaver {
public:
    TestSaver();
    // Destroys the windows it opened and takes the WM_QUIT their ending may post, so
    // the next test starts with a clean queue.
    ~TestSaver();

    void ShowConfigDialog() override { ++configDialogs; }
    void ShowLinkDialog(HWND parent) override
    {
        ++linkDialogs;
        linkParent = parent;
    }
    HRESULT OnBeforeDeviceEnumeration() override { return beforeEnumerationResult; }
    HRESULT OnSaverStart() override
    {
        ++saverStarts;
        return saverStartResult;
    }
    HRESULT OnSaverEnd() override
    {
        ++saverEnds;
        return S_OK;
    }

    HRESULT beforeEnumerationResult = S_OK;
    HRESULT saverStartResult = S_OK;
    int configDialogs = 0, linkDialogs = 0, saverStarts = 0, saverEnds = 0;
    HWND linkParent = reinterpret_cast<HWND>(-1);
};

// Reads and closes (OK) every message box this thread opens while it lives.
class MessageBoxCatcher {
public:
    struct Box {
        std::wstring caption, text;
        bool errorIcon = false;
    };
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    std::vector<Box> boxes;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook_ = nullptr;
};

// A plain visible top-level window of this thread (a parent for the preview).
HWND CreatePlainWindow(int width, int height);
// Calls `action` once, from this thread's message loop, `milliseconds` from now.
void AfterDelay(UINT milliseconds, std::function<void()> action);
// Calls `action` once, from this thread's message loop, as soon as `ready` answers true
// (asked every few milliseconds), or after `limitMs` at the latest: a busy machine may be
// slow, never early.
void WhenReady(std::function<bool()> ready, std::function<void()> action, DWORD limitMs = 10000);
// Takes a pending WM_QUIT off this thread's queue; answers whether there was one.
bool TakeQuitMessage();
// Dispatches what this thread's queue holds now.
void PumpPending();

std::string ReadFileBytes(const std::wstring& path);
std::string Narrow(const std::wstring& text);
// The process's own trace log (beside the test program).
std::string ReadOwnTraceLog();

// The built saver as a child process; terminated (by its handle) if it is still running
// when the test ends.
class SaverProcess {
public:
    ~SaverProcess();
    bool Start(const std::wstring& arguments);
    // Pumps this thread's messages until the process exits; the exit code, or nothing
    // when `milliseconds` pass first.
    std::optional<DWORD> WaitForExit(DWORD milliseconds);
    // Pumps until `find` answers a window (or the process exits or time passes).
    HWND WaitFor(const std::function<HWND()>& find, DWORD milliseconds);
    // A top-level window of the process with the given class.
    HWND TopWindow(const wchar_t* className) const;
    DWORD Id() const { return info_.dwProcessId; }

    static std::wstring ProgramPath();
    static std::string ReadTraceLog();

private:
    PROCESS_INFORMATION info_{};
};
