/*
 * Runs a script of steps against the modal dialogs of the current thread. A CBT hook notices each
 * newly activated dialog, queues it and starts a timer; the timer callback then pairs the oldest
 * queued dialog with the next step. Both callbacks reach the driver through one static pointer, so
 * drivers must not overlap. The free functions are the tools a step uses to operate controls, read
 * them back and save a picture of the window.
 */
#include "DialogDriver.h"

#include "support/ProgramFolder.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>

namespace {
// Neither the hook nor the timer callback receives a context pointer, so this is their way to the
// driver. The constructor sets it and the destructor clears it.
DialogDriver* s_driver = nullptr;

bool IsDialogWindow(HWND window)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // #32770 is the system's window class for dialogs, message boxes included.
    return std::wstring(className) == L"#32770";
}
}  // namespace

DialogDriver::DialogDriver(std::vector<Step> steps) : steps_(steps.begin(), steps.end())
{
    s_driver = this;
    // Limited to the current thread, so dialogs of other threads and processes never reach the
    // hook.
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

DialogDriver::~DialogDriver()
{
    if (hook_) UnhookWindowsHookEx(hook_);
    // A timer that is still due after this finds no driver and does nothing but stop itself.
    s_driver = nullptr;
}

// A dialog is activated once its WM_INITDIALOG has run; a zero-delay thread timer then
// runs its step from the dialog's own loop, after its pending paints.
LRESULT CALLBACK DialogDriver::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && s_driver && IsDialogWindow(window) &&
        std::find(s_driver->seen_.begin(), s_driver->seen_.end(), window) == s_driver->seen_.end()) {
        // A dialog is activated again when a nested one closes; remembering it here stops it from
        // using up a second step.
        s_driver->seen_.push_back(window);
        s_driver->pending_.push_back(window);
        // Without a window the system chooses the timer id, which Tick receives and needs to stop
        // the timer.
        SetTimer(nullptr, 0, 0, Tick);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR id, DWORD)
{
    // Timers repeat until killed. This one has to go before the step runs, as a step that opens a
    // nested dialog pumps messages and would let it fire again.
    KillTimer(nullptr, id);
    if (!s_driver || s_driver->pending_.empty()) return;
    const HWND dialog = s_driver->pending_.front();
    s_driver->pending_.pop_front();
    // A dialog that closed before its tick uses up no step.
    if (!IsWindow(dialog)) return;
    if (s_driver->steps_.empty()) {
        ++s_driver->unexpected;
        // Posted, so the dialog handles the cancel from its own loop after this callback has
        // returned.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    Step step = std::move(s_driver->steps_.front());
    // The step leaves the queue before it runs: a nested dialog opened by it ticks while it is
    // still running and must find the following step at the front.
    s_driver->steps_.pop_front();
    ++s_driver->stepsRun;
    step(dialog);
}

void Press(HWND dialog, int id)
{
    // Sends the notification straight to the dialog without touching the button. The call returns
    // only when the dialog has handled it, including any nested modal dialog that this opens.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void Choose(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
    // user's choice would cause is sent by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

std::vector<std::wstring> ListItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. An item of 256
        // characters or more is added as an empty string, which keeps the positions in the result
        // equal to the list's indexes.
        if (SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 256)
            SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

int ListSelection(HWND dialog, int id)
{
    // Gives -1 (CB_ERR) when nothing is selected.
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

bool ItemEnabled(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    // A control that does not exist counts as disabled.
    return item && IsWindowEnabled(item);
}

bool ItemChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

namespace {
BOOL CALLBACK LongestStatic(HWND child, LPARAM param)
{
    auto* text = reinterpret_cast<std::wstring*>(param);
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0 || (GetWindowLongW(child, GWL_STYLE) & SS_ICON)) return TRUE;
    wchar_t buffer[1024] = {};
    GetWindowTextW(child, buffer, 1024);
    // Only a strictly longer text replaces the earlier one, so the first of equally long texts
    // stays.
    if (wcslen(buffer) > text->size()) *text = buffer;
    return TRUE;
}
}  // namespace

std::wstring MessageBoxText(HWND box)
{
    // Stays empty when the box has no static text; the caption is not part of the result.
    std::wstring text;
    EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

// [pictures] ----------------------------------------------------------------
namespace {
bool PngEncoder(CLSID& encoder)
{
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // The size is in bytes and exceeds count records, because the strings the records point to lie
    // in the same buffer. The CLSID is therefore copied out before the buffer goes.
    std::vector<BYTE> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            encoder = codecs[i].Clsid;
            return true;
        }
    return false;
}

// GDI+ for the life of the test program.
bool StartGdiplus()
{
    // Initialised on the first call only, so a failed start is remembered as well and not tried
    // again.
    static bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}
}  // namespace

bool SaveWindowPicture(HWND window, const std::wstring& path)
{
    if (!StartGdiplus()) return false;
    // RDW_UPDATENOW makes the window and its children paint before the call returns, so the copy
    // below does not pick up stale pixels.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    // The window's own surface, which its controls paint into: what the screen shows
    // once the surface reaches the display.
    HDC screen = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before GDI+ may read it.
    SelectObject(memory, old);
    bool saved = false;
    CLSID encoder{};
    if (PngEncoder(encoder)) {
        // Lives in this inner block so that it is gone before the GDI bitmap it was made from is
        // deleted.
        Gdiplus::Bitmap picture(bitmap, nullptr);
        saved = picture.Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return saved;
}

std::wstring ScreenshotFolder()
{
    const std::wstring folder = ProgramFolder() + L"screenshots\\";
    // The result is ignored because the folder usually exists from an earlier call; a real failure
    // shows up when a picture is saved.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}
