/*
 * Shared tools for the host tests. They hold the expected error messages, clean up after a saver,
 * answer message boxes through a CBT hook, and run actions later through thread timers.
 * SaverProcess starts the real program and waits for its exit or for one of its windows, pumping
 * this thread's messages meanwhile. The hook and the timers reach their data through statics and
 * depend on the calling thread's message loop, so they belong to the thread that set them up.
 */
#include "HostTestSupport.h"

#include "support/ProgramFolder.h"

#include <fstream>
#include <memory>
#include <sstream>

// The last two codes have no message of their own and share the general text 2100 with E_FAIL.
// LoadErrorText is expected to return FALSE for these three.
const std::vector<ExpectedMessage> kExpectedMessages = {
    {E_FAIL, 2100, L"There was an unspecified problem with this screen saver."},
    {kErrNoDirect3D, 2101,
     L"Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
    {kErrInitFailed, 2102, L"Could not initialize the screen saver."},
    {kErrCreateDeviceFailed, 2103, L"Could not create the Direct3D device."},
    {kErrNoCompatibleDevices, 2104, L"Could not find any compatible Direct3D devices."},
    {kErrNoHardwareDevice, 2105, L"No hardware-accelerated Direct3D devices were found."},
    {kErrMissingHardwareFeature, 2106,
     L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator."},
    {kErrMissingFeatureAtDesktopMode, 2107,
     L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator with "
     L"the current desktop display settings."},
    {kErrMediaNotFound, 2108, L"Could not load required media."},
    {kErrResetFailed, 2109, L"Could not reset the Direct3D device."},
    {E_OUTOFMEMORY, 2110, L"Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, 2111, L"Not enough video memory."},
    {kErrNoPreview, 2112, L"No preview available"},
    {kErrDeviceSetupFailed, 2100, L"There was an unspecified problem with this screen saver."},
    {static_cast<HRESULT>(0x80070005), 2100, L"There was an unspecified problem with this screen saver."},
};

const wchar_t* ExpectedText(UINT id)
{
    // The first match wins; 2100 occurs several times, but with the same text. An unknown id gives
    // an empty string.
    for (const ExpectedMessage& m : kExpectedMessages)
        if (m.id == id) return m.text;
    return L"";
}

TestSaver::TestSaver()
{
    instance = GetModuleHandleW(nullptr);
}

TestSaver::~TestSaver()
{
    // IsWindow passes over handles whose windows were already destroyed during the test.
    for (MonitorRecord& record : monitors)
        if (record.window && IsWindow(record.window)) DestroyWindow(record.window);
    if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
    // Messages left in the thread's queue, above all WM_QUIT, would otherwise reach the next test
    // and could end its message loop early.
    PumpPending();
    TakeQuitMessage();
}

// [message boxes] -----------------------------------------------------------
namespace {
// The hook gets no context pointer and finds the catcher here, so only one catcher may be alive at
// a time.
MessageBoxCatcher* s_catcher = nullptr;

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM param)
{
    auto* box = reinterpret_cast<MessageBoxCatcher::Box*>(param);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Static") != 0) return TRUE;
    // The icon only sets the flag. Among the remaining statics the longest text is taken as the
    // message.
    if (GetWindowLongW(child, GWL_STYLE) & SS_ICON)
        box->errorIcon = true;
    else if (const std::wstring text = WindowText(child); text.size() > box->text.size())
        box->text = text;
    return TRUE;
}
}  // namespace

MessageBoxCatcher::MessageBoxCatcher()
{
    s_catcher = this;
    // Installed for this thread only; boxes opened by a SaverProcess are not caught.
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    if (hook_) UnhookWindowsHookEx(hook_);
    s_catcher = nullptr;
}

LRESULT CALLBACK MessageBoxCatcher::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && s_catcher) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (std::wstring(className) == L"#32770") {
            Box box;
            box.caption = WindowText(window);
            // The controls already exist when the box is activated, so its texts can be read
            // before it is closed.
            EnumChildWindows(window, CollectStatic, reinterpret_cast<LPARAM>(&box));
            s_catcher->boxes.push_back(box);
            // Posted and not sent: the box finishes opening, then its own loop handles OK and the
            // call that opened it returns.
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// [windows and messages] ----------------------------------------------------
namespace {
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Actions waiting for their timer, keyed by timer id, because a thread timer cannot carry a
// pointer of its own.
std::vector<std::pair<UINT_PTR, std::function<void()>>> s_delayed;

void CALLBACK DelayedTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer would repeat; each action is meant to run once.
    KillTimer(nullptr, id);
    for (auto it = s_delayed.begin(); it != s_delayed.end(); ++it) {
        if (it->first != id) continue;
        auto action = std::move(it->second);
        // The entry is removed before the action runs. The action may call AfterDelay, which adds
        // to this vector and would invalidate the iterator.
        s_delayed.erase(it);
        action();
        return;
    }
}
}  // namespace

HWND CreatePlainWindow(int width, int height)
{
    static bool registered = false;
    // A class name can be registered only once per process. If registration fails the flag stays
    // false and the next call tries again.
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"HostTestPlainWindow";
        registered = RegisterClassW(&windowClass) != 0;
    }
    RECT rect{0, 0, width, height};
    // Grows the rectangle by whatever frame the style has, so that width and height describe the
    // client area.
    AdjustWindowRect(&rect, WS_POPUP, FALSE);
    return CreateWindowExW(0, L"HostTestPlainWindow", L"host test parent", WS_POPUP | WS_VISIBLE, 10, 10,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void AfterDelay(UINT milliseconds, std::function<void()> action)
{
    const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, DelayedTimerProc);
    // The timer fires only when this thread dispatches messages, so the entry is in place before
    // DelayedTimerProc can look for it.
    s_delayed.emplace_back(id, std::move(action));
}

void WhenReady(std::function<bool()> ready, std::function<void()> action, DWORD limitMs)
{
    // The unsigned difference of two tick counts stays right even when the counter wraps around
    // between them.
    const DWORD start = GetTickCount();
    // The poll has to schedule itself again, so it holds a shared pointer to its own function.
    // That cycle keeps it alive between timers until the last round clears it.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=, ready = std::move(ready), action = std::move(action)] {
        // The action also runs when the limit has passed without ready() turning true, so it must
        // cope with that case.
        if (ready() || GetTickCount() - start >= limitMs) {
            action();
            *poll = nullptr;  // the running copy keeps what it needs; the stored one goes
        } else {
            AfterDelay(10, *poll);
        }
    };
    AfterDelay(10, *poll);
}

bool TakeQuitMessage()
{
    MSG message{};
    // The filter takes out a WM_QUIT alone and leaves the other messages queued; the result tells
    // whether there was one.
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

void PumpPending()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped, so a quit request does not stop the rest of the queue from being handled.
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// [files] -------------------------------------------------------------------
std::string ReadFileBytes(const std::wstring& path)
{
    // Sharing for write and delete lets a log be read while another handle still has it open. A
    // file that cannot be opened gives the same empty result as an empty one.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::string Narrow(const std::wstring& text)
{
    // With length -1 the count includes the terminator: "abc" needs 4 bytes and gives a string of
    // 3. A failed conversion returns 0 and ends as an empty string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string ReadOwnTraceLog()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return ReadFileBytes(std::wstring(path) + L".html");
}

// [saver process] -----------------------------------------------------------
SaverProcess::~SaverProcess()
{
    // Nothing was started, so there is nothing to close.
    if (!info_.hProcess) return;
    // A wait of zero only asks whether the process still runs. If so it is ended, and up to five
    // seconds are allowed for it to be gone, so that it does not linger into the next test.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

std::wstring SaverProcess::ProgramPath()
{
    return ProgramFolder() + L"Lumenforge.scr";
}

std::string SaverProcess::ReadTraceLog()
{
    return ReadFileBytes(ProgramPath() + L".html");
}

bool SaverProcess::Start(const std::wstring& arguments)
{
    const std::wstring program = ProgramPath();
    // The path is quoted because it may contain spaces. The string is not const, as CreateProcessW
    // may write into the command line it is given.
    std::wstring line = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info_) != 0;
}

std::optional<DWORD> SaverProcess::WaitForExit(DWORD milliseconds)
{
    // A fixed deadline: every message wakes the wait early, and counting the full time anew each
    // round could wait forever. With 0 milliseconds the result is nullopt at once, even for a
    // finished process.
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return std::nullopt;
        const DWORD wait = MsgWaitForMultipleObjects(1, &info_.hProcess, FALSE,
                                                     static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) break;
        // Answering messages while waiting matters when the process sends some to a window of this
        // thread, such as its parent; it would block otherwise.
        PumpPending();
    }
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

HWND SaverProcess::WaitFor(const std::function<HWND()>& find, DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (GetTickCount64() < deadline) {
        if (HWND found = find()) return found;
        // Wakes after at most 20 ms to search again. Once the process has ended no new window can
        // come, so one last search settles the result.
        if (MsgWaitForMultipleObjects(1, &info_.hProcess, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) return find();
        PumpPending();
    }
    return nullptr;
}

HWND SaverProcess::TopWindow(const wchar_t* className) const
{
    struct Search {
        DWORD process;
        const wchar_t* className;
        HWND found;
    } search{info_.dwProcessId, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            // Both the process and the exact class name must match, so a window of the same class
            // in another process is passed over.
            if (owner == s->process && std::wstring(name) == s->className) {
                s->found = window;
                // Ends the enumeration at the first match. EnumWindows then returns FALSE as well,
                // so its result says nothing about success and is not used.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
