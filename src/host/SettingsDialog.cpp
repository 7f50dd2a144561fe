// Settings dialog (106) of the application and its custom setting items.
#include "host/SettingsDialog.h"

#include "common/NumericGuards.h"
#include "host/DialogIds.h"
#include "host/SceneScreensaver.h"
#include "host/SoundDialog.h"

#include <commctrl.h>

#include <iterator>

namespace {

// The placements in list order: the item index is the stored "PicPos".
constexpr const wchar_t* kPlacementNames[] = {L"Stretch", L"Fit", L"Fill"};

void FillPlacementList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_PICTURE_POSITION);
    for (const wchar_t* name : kPlacementNames)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(GetPicturePlacementSetting()), 0);
}

// The list's selection; none selected is taken as Fill by the setter.
int ChosenPlacement(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_PICTURE_POSITION, CB_GETCURSEL, 0, 0));
}

}  // namespace

namespace {

// Calls `handle` (item, its control) for each item whose control the dialog has.
template <typename Handle>
void ForEachItemControl(HWND dialog, CustomSettingItem* items, size_t count, Handle handle)
{
    for (size_t i = 0; i < count; ++i)
        if (HWND control = GetDlgItem(dialog, items[i].controlId)) handle(items[i], control);
}

}  // namespace

void ShowCustomSettingItems(HWND dialog, CustomSettingItem* items, size_t count)
{
    ForEachItemControl(dialog, items, count, [](CustomSettingItem& item, HWND control) {
        switch (item.type) {
        case CustomSettingItem::kCheckBox:
            SendMessageW(control, BM_SETCHECK, (item.value & 0xFF) ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case CustomSettingItem::kText:
        case CustomSettingItem::kTextAlt:
            SetWindowTextW(control, item.text);
            break;
        case CustomSettingItem::kTrackbar:
            SendMessageW(control, TBM_SETPOS, TRUE, static_cast<LPARAM>(item.value) - 1);
            break;
        default:
            break;
        }
    });
}

void ReadCustomSettingItems(HWND dialog, CustomSettingItem* items, size_t count)
{
    ForEachItemControl(dialog, items, count, [](CustomSettingItem& item, HWND control) {
        const int textSize = static_cast<int>(std::size(item.text));
        switch (item.type) {
        case CustomSettingItem::kCheckBox:
            item.value = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
            break;
        case CustomSettingItem::kText:
        case CustomSettingItem::kTextAlt:
            GetWindowTextW(control, item.text, textSize);
            break;
        case CustomSettingItem::kTrackbar:
            item.value = static_cast<int32_t>(SendMessageW(control, TBM_GETPOS, 0, 0)) + 1;
            GetWindowTextW(control, item.text, textSize);
            break;
        default:
            break;
        }
    });
}

// Opening saves the display settings: the key and its display values exist from here on.
INT_PTR CSceneScreensaver::HandleConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextW(dialog, windowTitle);
        SaveRegistrySettings();
        FillPlacementList(dialog);
        ShowCustomSettingItems(dialog, customItems, std::size(customItems));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            ReadCustomSettingItems(dialog, customItems, std::size(customItems));
            SetPicturePlacementSetting(ChosenPlacement(dialog));
            SaveRegistrySettings();
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            // Discards the display changes made meanwhile; the sound dialog's OK stands.
            LoadRegistrySettings();
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_DISPLAY_SETTINGS_BUTTON:
            ShowDisplaySettingsDialog(dialog);
            return TRUE;
        case IDC_SOUND_SETTINGS_BUTTON:
            DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_SOUND_SETTINGS), dialog, SoundDialogProcThunk, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_app ? g_app->HandleConfigMessage(dialog, message, wParam, lParam) : FALSE;
}

// A command-line owner that no longer exists would keep the dialog from appearing.
void CSceneScreensaver::ShowConfigDialog()
{
    HWND owner = parentWindow && IsWindow(parentWindow) ? parentWindow : nullptr;
    DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_SETTINGS), owner, ConfigDialogProc, 0);
}
