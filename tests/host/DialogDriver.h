// Drives this thread's modal dialogs by messages, as a user would: each dialog or
// message box that opens while a driver lives is handed the next step of its script,
// which runs from that dialog's own message loop once the dialog is up and painted. A
// step that opens a nested dialog (by pressing a button) drives it with the steps that
// follow. A dialog that opens after the script ran out is cancelled.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class DialogDriver {
public:
    using Step = std::function<void(HWND dialog)>;
    explicit DialogDriver(std::vector<Step> steps);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Dialogs that opened and got a step.
    size_t stepsRun = 0;
    // Dialogs that opened after the script ran out.
    size_t unexpected = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);

    HHOOK hook_ = nullptr;
    std::deque<Step> steps_;
    std::vector<HWND> seen_;
    std::deque<HWND> pending_;
};

// Presses button `id` (a push button, or the dialog's OK and Cancel).
void Press(HWND dialog, int id);
// Clicks check box or radio button `id` as the mouse would (it toggles and notifies).
void Click(HWND dialog, int id);
// Selects item `index` of drop-down list `id` and notifies the dialog.
void Choose(HWND dialog, int id, int index);
std::wstring ItemText(HWND dialog, int id);
// The items of drop-down list `id`, in order.
std::vector<std::wstring> ListItems(HWND dialog, int id);
int ListSelection(HWND dialog, int id);
bool ItemEnabled(HWND dialog, int id);
bool ItemChecked(HWND dialog, int id);
// The texts of a message box: its caption and its longest static text.
std::wstring MessageBoxText(HWND box);

// Writes what the screen shows of `window` as a PNG file; false when it could not.
bool SaveWindowPicture(HWND window, const std::wstring& path);
// The folder for the tests' screenshots ("screenshots" beside the test program).
std::wstring ScreenshotFolder();
