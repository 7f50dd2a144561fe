// Display-settings dialogs (200: the monitor that renders; 201: a tab per monitor).
//
// Index: [texts] [controls] [page] [messages] [show]
#include "host/DisplaySettingsDialog.h"

#include "host/DialogIds.h"
#include "host/Saver.h"

#include <commctrl.h>

#include <iterator>
#include <new>

namespace {

// The page's controls below the adapter name and rendering text.
constexpr int kPageControls[] = {IDC_DISPLAY_HELP,       IDC_DISABLE_HARDWARE,    IDC_MONITOR_USAGE,
                                 IDC_SHOW_ON_MONITOR,    IDC_NOTHING_ON_MONITOR,  IDC_DISPLAY_MODE_GROUP,
                                 IDC_DISPLAY_MODE_LABEL, IDC_DISPLAY_MODE,        IDC_DISPLAY_MODE_NOTE};
// The controls of the display mode, enabled unless the monitor shows nothing.
constexpr int kModeControls[] = {IDC_DISPLAY_MODE_GROUP, IDC_DISPLAY_MODE_LABEL, IDC_DISPLAY_MODE,
                                 IDC_DISPLAY_MODE_NOTE};
// Item data of the "Automatic" entry of the mode list.
constexpr LRESULT kAutomaticItem = -1;

// The mode list shows just two depths: these three formats count as 32 bits, the 24-bit
// D3DFMT_R8G8B8 among them, and other formats are listed as 16.
bool Is32BitFormat(D3DFORMAT format)
{
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

}  // namespace

// [texts] -------------------------------------------------------------------
UINT DisplayHelpTextId(const AdapterRecord* adapter)
{
    if (!adapter || adapter->monitorIndex < 0) return IDS_HELP_NO_RENDERER;
    const AdapterRecord& a = *adapter;
    // Disabled hardware is settled first, so the branch after it can take hardware as in use.
    // Whether the disabled hardware was compatible plays no part here; only the software device
    // decides among the three texts.
    if (a.hasHardware && a.disableHardware) {
        if (!a.hasSoftware) return IDS_HELP_DISABLED_NO_SOFTWARE;
        return a.hasCompatibleSoftware ? IDS_HELP_DISABLED_SOFTWARE_USED : IDS_HELP_DISABLED_SOFTWARE_INCOMPATIBLE;
    }
    // Compatible hardware wins whatever the software device can do. With hardware that is not
    // compatible and a compatible software device, the answer is IDS_HELP_HARDWARE_SOFTWARE_USED.
    if (a.hasHardware) {
        if (a.hasCompatibleHardware) return IDS_HELP_HARDWARE;
        if (!a.hasSoftware) return IDS_HELP_HARDWARE_NO_SOFTWARE;
        return a.hasCompatibleSoftware ? IDS_HELP_HARDWARE_SOFTWARE_USED : IDS_HELP_HARDWARE_NOTHING_COMPATIBLE;
    }
    // Without hardware the disableHardware flag has no effect on the text.
    if (!a.hasSoftware) return IDS_HELP_NO_RENDERER;
    return a.hasCompatibleSoftware ? IDS_HELP_SOFTWARE_USED : IDS_HELP_SOFTWARE_INCOMPATIBLE;
}

UINT RenderingTextId(const AdapterRecord* adapter)
{
    // This order of preference, hardware before software, follows the same flags as
    // AdapterCanRender. Change both together, or the page could name a renderer while its usage
    // buttons are disabled.
    if (adapter && adapter->hasHardware && !adapter->disableHardware && adapter->hasCompatibleHardware)
        return IDS_RENDERING_HARDWARE;
    if (adapter && adapter->hasCompatibleSoftware) return IDS_RENDERING_SOFTWARE;
    return IDS_RENDERING_NONE;
}

bool AdapterCanRender(const AdapterRecord* adapter)
{
    // A null adapter gives false. FillDisplayPage relies on that: it reads the adapter's
    // leaveBlack only after this has answered true.
    return adapter && ((adapter->hasCompatibleHardware && !adapter->disableHardware) || adapter->hasCompatibleSoftware);
}

std::wstring FormatNumbers(const std::wstring& pattern, std::initializer_list<long> numbers)
{
    std::wstring out;
    auto next = numbers.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // With the pattern "%d x %d" and the numbers 800 and 600 the result is "800 x 600"; a
        // third "%d" would find no number and be copied as text. A "%" at the very end has no "d"
        // after it and is copied too.
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L'd' && next != numbers.end()) {
            out += std::to_wstring(*next++);
            // Steps over the "d"; the loop's own increment has the "%" covered.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// [controls] ----------------------------------------------------------------
namespace {

// The text of a control; empty when the template lacks it.
std::wstring ItemText(HWND dialog, int id)
{
    // Zeroed so that a failed read leaves an empty string. Longer texts are cut to 255 characters
    // and the terminator.
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(std::size(text)));
    return text;
}

// Controls missing from the template are passed over.
void EnableItems(HWND dialog, const int* ids, size_t count, bool enable)
{
    for (size_t i = 0; i < count; ++i)
        if (HWND item = GetDlgItem(dialog, ids[i])) EnableWindow(item, enable ? TRUE : FALSE);
}

void SetItemTextFromTable(HWND dialog, int id, UINT stringId)
{
    // The strings come from the module the dialog was created with. The buffer starts zeroed, so
    // an id that cannot be loaded clears the control and does not leave the previous monitor's
    // text standing.
    wchar_t text[512] = {};
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    LoadStringW(module, stringId, text, static_cast<int>(std::size(text)));
    SetDlgItemTextW(dialog, id, text);
}

// Reads the button and not the record, so whoever fills the page must set the usage buttons before
// asking.
bool NothingOnMonitorChosen(HWND dialog)
{
    return IsDlgButtonChecked(dialog, IDC_NOTHING_ON_MONITOR) == BST_CHECKED;
}

void EnableModeControls(HWND dialog)
{
    EnableItems(dialog, kModeControls, std::size(kModeControls), !NothingOnMonitorChosen(dialog));
}

LRESULT AddListItem(HWND list, const std::wstring& text, LRESULT data)
{
    // The answer is the place where the entry landed, which in a sorting combo box need not be the
    // order of the calls; the item data therefore identifies the entry. Errors are negative and
    // get no item data.
    const LRESULT index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    return index;
}

// The device record whose modes the list offers; null when the adapter has none.
const DeviceRecord* ListedDevice(const AdapterRecord& adapter)
{
    // The index must lie within both the records in use and the array itself. A deviceCount of 0
    // gives null for any index.
    if (adapter.currentDevice >= adapter.deviceCount || adapter.currentDevice >= kMaxDeviceTypes) return nullptr;
    return &adapter.devices[adapter.currentDevice];
}

// "Automatic", then every mode of the adapter's current device; the user's mode is selected.
void FillModeList(HWND dialog, const AdapterRecord* adapter)
{
    HWND list = GetDlgItem(dialog, IDC_DISPLAY_MODE);
    if (!list) return;
    // The page is refilled on tab changes and on the hardware check box, so the old entries must
    // go first.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    LRESULT selected = AddListItem(list, ItemText(dialog, IDC_AUTOMATIC_TEXT), kAutomaticItem);
    const DeviceRecord* device = adapter ? ListedDevice(*adapter) : nullptr;
    const std::wstring pattern = ItemText(dialog, IDC_MODE_TEXT);
    // The item data is the mode's index in the device record, which TakeChosenMode uses to find it
    // again. Without a device the loop does not run and "Automatic" stands alone.
    for (uint32_t i = 0; device && i < device->modeCount && i < kMaxDisplayModes; ++i) {
        const DisplayModeRecord& mode = device->modes[i];
        const long bits = Is32BitFormat(mode.format) ? 32 : 16;
        const LRESULT index = AddListItem(
            list, FormatNumbers(pattern, {static_cast<long>(mode.width), static_cast<long>(mode.height), bits}),
            static_cast<LRESULT>(i));
        // Width, height and format must all match; if several modes do, the last one is selected.
        // When none matches, "Automatic" stays selected but the record keeps its stored mode.
        if (mode.width == adapter->userWidth && mode.height == adapter->userHeight &&
            mode.format == adapter->userFormat)
            selected = index;
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the list does not write to the adapter
    // record.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

}  // namespace

// [page] --------------------------------------------------------------------
// The monitor record the page shows: the one that renders when the saver uses one
// screen only, otherwise the selected tab; -1 when there is none.
int32_t CD3DScreensaver::DisplayedMonitor(HWND dialog) const
{
    int32_t monitor = -1;
    if (oneScreenOnly) {
        // PickRenderAdapter answers an index into the adapter records, while the page works by
        // monitor, so it is translated through monitorIndex.
        const int32_t adapter = PickRenderAdapter();
        if (adapter >= 0 && static_cast<uint32_t>(adapter) < kMaxAdapterRecords && adapters[adapter])
            monitor = adapters[adapter]->monitorIndex;
    } else if (HWND tabs = GetDlgItem(dialog, IDC_MONITOR_TABS)) {
        // Tabs are inserted in monitor order from 0, so the tab index is the monitor index. With
        // no tab selected the answer is -1.
        monitor = static_cast<int32_t>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    }
    // Callers index the monitor records with any result that is not negative, so every other value
    // is turned into -1 here.
    if (monitor < 0 || static_cast<uint32_t>(monitor) >= monitorCount) return -1;
    return monitor;
}

// Answers the live record, which the handlers edit directly. It is null without a displayed
// monitor and also when that monitor has no adapter record, so callers must check.
AdapterRecord* CD3DScreensaver::DisplayedAdapter(HWND dialog) const
{
    const int32_t monitor = DisplayedMonitor(dialog);
    return monitor < 0 ? nullptr : AdapterOfMonitor(static_cast<uint32_t>(monitor));
}

// Shows the displayed monitor's adapter and settings. Without a monitor record the page
// says the saver cannot be shown and offers nothing to change.
void CD3DScreensaver::FillDisplayPage(HWND dialog)
{
    const int32_t monitor = DisplayedMonitor(dialog);
    if (monitor < 0) {
        SetDlgItemTextW(dialog, IDC_ADAPTER_NAME, L"");
        SetItemTextFromTable(dialog, IDC_RENDERING, IDS_RENDERING_NONE);
        CheckDlgButton(dialog, IDC_DISABLE_HARDWARE, BST_UNCHECKED);
        FillModeList(dialog, nullptr);
        EnableItems(dialog, kPageControls, std::size(kPageControls), false);
        return;
    }
    const AdapterRecord* adapter = AdapterOfMonitor(static_cast<uint32_t>(monitor));
    SetDlgItemTextW(dialog, IDC_ADAPTER_NAME, monitors[monitor].adapterName);
    SetItemTextFromTable(dialog, IDC_RENDERING, RenderingTextId(adapter));
    // Enables everything first, since the monitor shown before may have left controls disabled;
    // the steps below then narrow it down.
    EnableItems(dialog, kPageControls, std::size(kPageControls), true);

    const int disableHardware[] = {IDC_DISABLE_HARDWARE};
    // Depends on compatible hardware alone, not on whether it is disabled; otherwise a ticked box
    // could not be unticked.
    EnableItems(dialog, disableHardware, 1, adapter && adapter->hasCompatibleHardware);
    CheckDlgButton(dialog, IDC_DISABLE_HARDWARE, adapter && adapter->disableHardware ? BST_CHECKED : BST_UNCHECKED);

    const bool canRender = AdapterCanRender(adapter);
    const int usage[] = {IDC_MONITOR_USAGE, IDC_SHOW_ON_MONITOR, IDC_NOTHING_ON_MONITOR};
    EnableItems(dialog, usage, std::size(usage), canRender);
    // The test of canRender comes first because the adapter may be null. A monitor that cannot
    // render is shown as "nothing", but its leaveBlack is left as it was.
    const bool nothing = !canRender || adapter->leaveBlack;
    CheckDlgButton(dialog, IDC_SHOW_ON_MONITOR, nothing ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, IDC_NOTHING_ON_MONITOR, nothing ? BST_CHECKED : BST_UNCHECKED);
    // Must follow the two usage buttons, whose state it reads. For a monitor that cannot render,
    // it disables the mode controls that were enabled above.
    EnableModeControls(dialog);
    FillModeList(dialog, adapter);
}

// [messages] ----------------------------------------------------------------
namespace {

void AddMonitorTabs(HWND dialog, uint32_t count)
{
    HWND tabs = GetDlgItem(dialog, IDC_MONITOR_TABS);
    if (!tabs) return;
    const std::wstring pattern = ItemText(dialog, IDC_MONITOR_TAB_TITLE);
    for (uint32_t i = 0; i < count; ++i) {
        // Titles count from 1: monitor record 0 gets the number 1. The string must be writable
        // because pszText is not a pointer to const.
        std::wstring title = FormatNumbers(pattern, {static_cast<long>(i + 1)});
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the caller has to fill the page itself.
    SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
}

}  // namespace

void CD3DScreensaver::BackUpDisplaySettings()
{
    for (uint32_t i = 0; i < kMaxAdapterRecords; ++i) {
        // Drops any older copy first, so a slot without an adapter, or one whose copy fails for
        // lack of memory, ends up empty and is passed over when restoring.
        adapterBackups_[i].reset();
        if (adapters[i]) adapterBackups_[i].reset(new (std::nothrow) AdapterRecord(*adapters[i]));
    }
    reverseOrderBackup_ = reverseOrder;
}

// Puts back what the backups hold (a record that could not be backed up keeps its
// edits), then frees them.
void CD3DScreensaver::RestoreDisplaySettings()
{
    // Copies the contents back into the existing record, so pointers to that record stay valid.
    for (uint32_t i = 0; i < kMaxAdapterRecords; ++i)
        if (adapters[i] && adapterBackups_[i]) *adapters[i] = *adapterBackups_[i];
    reverseOrder = reverseOrderBackup_;
    FreeDisplaySettingsBackups();
}

void CD3DScreensaver::FreeDisplaySettingsBackups()
{
    for (std::unique_ptr<AdapterRecord>& backup : adapterBackups_) backup.reset();
}

void CD3DScreensaver::ShowDisplayHelp(HWND dialog)
{
    // With no displayed monitor the adapter is null as well, which selects the
    // IDS_HELP_NO_RENDERER text.
    const int32_t monitor = DisplayedMonitor(dialog);
    const AdapterRecord* adapter = DisplayedAdapter(dialog);
    wchar_t text[512] = {};
    LoadStringW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), DisplayHelpTextId(adapter),
                text, static_cast<int>(std::size(text)));
    MessageBoxW(dialog, text, monitor >= 0 ? monitors[monitor].adapterName : L"", MB_OK | MB_ICONINFORMATION);
}

// A mode-list choice: "Automatic" clears the user's mode, another item takes its mode.
void CD3DScreensaver::TakeChosenMode(HWND dialog)
{
    AdapterRecord* adapter = DisplayedAdapter(dialog);
    HWND list = GetDlgItem(dialog, IDC_DISPLAY_MODE);
    if (!adapter || !list) return;
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const LRESULT data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    const DeviceRecord* device = ListedDevice(*adapter);
    // CB_ERR is -1, the same value as kAutomaticItem, so a failed read also counts as "Automatic".
    // The remaining tests keep the index within the device's modes.
    if (data == kAutomaticItem || !device || data < 0 || static_cast<uint32_t>(data) >= device->modeCount) {
        // FillModeList finds no user mode in a size of 0 x 0 with an unknown format, and so
        // selects "Automatic" again.
        adapter->userWidth = adapter->userHeight = 0;
        adapter->userFormat = D3DFMT_UNKNOWN;
        return;
    }
    const DisplayModeRecord& mode = device->modes[data];
    adapter->userWidth = mode.width;
    adapter->userHeight = mode.height;
    adapter->userFormat = mode.format;
}

INT_PTR CD3DScreensaver::HandleDisplaySettingsCommand(HWND dialog, WORD id, WORD code)
{
    AdapterRecord* adapter = DisplayedAdapter(dialog);
    switch (id) {
    case IDC_DISPLAY_HELP:
        ShowDisplayHelp(dialog);
        return TRUE;
    case IDC_DISABLE_HARDWARE:
        if (adapter) adapter->disableHardware = IsDlgButtonChecked(dialog, IDC_DISABLE_HARDWARE) == BST_CHECKED;
        // The whole page depends on this flag. If compatible hardware is the adapter's only
        // renderer, ticking the box turns the rendering text to none, selects "nothing" and
        // disables the usage and mode controls. Since leaveBlack is not touched, unticking brings
        // the earlier choice back.
        FillDisplayPage(dialog);
        return TRUE;
    case IDC_SHOW_ON_MONITOR:
    case IDC_NOTHING_ON_MONITOR:
        if (adapter) adapter->leaveBlack = NothingOnMonitorChosen(dialog) ? 1 : 0;
        EnableModeControls(dialog);
        return TRUE;
    case IDC_DISPLAY_MODE:
        // The list's other notifications are answered as handled but change nothing.
        if (code == CBN_SELCHANGE) TakeChosenMode(dialog);
        return TRUE;
    case IDC_REVERSE_ORDER:
        reverseOrder = IsDlgButtonChecked(dialog, IDC_REVERSE_ORDER) == BST_CHECKED ? 1 : 0;
        return TRUE;
    case IDOK:
        // The edits went into the live records as they were made, so OK only has to drop the
        // copies.
        FreeDisplaySettingsBackups();
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        // Also reached by Escape and the close box, which Windows turns into IDCANCEL.
        RestoreDisplaySettings();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CD3DScreensaver::HandleDisplaySettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The tabs must exist before FillDisplayPage asks which one is selected, and the backup
        // must be taken before the user can edit a record.
        AddMonitorTabs(dialog, monitorCount);
        BackUpDisplaySettings();
        FillDisplayPage(dialog);
        CheckDlgButton(dialog, IDC_REVERSE_ORDER, reverseOrder ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        return HandleDisplaySettingsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The new tab is already selected when this arrives, so refilling shows the right monitor.
        // Nothing needs collecting from the tab being left, as its edits are already in its
        // record.
        if (header && header->idFrom == IDC_MONITOR_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
            FillDisplayPage(dialog);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_saver ? g_saver->HandleDisplaySettingsMessage(dialog, message, wParam, lParam) : FALSE;
}

// [show] --------------------------------------------------------------------
INT_PTR CD3DScreensaver::ShowDisplaySettingsDialog(HWND parent)
{
    // oneScreenOnly also decides in DisplayedMonitor whether the renderer's monitor or the
    // selected tab is shown, so it must not change while the dialog is open.
    const bool perMonitor = adapterCount >= 2 && !oneScreenOnly;
    const int templateId = perMonitor ? IDD_DISPLAY_SETTINGS_MONITORS : IDD_DISPLAY_SETTINGS;
    // No parameter is passed because the dialog procedure reaches this object through g_saver. The
    // call returns when a handler calls EndDialog, with the value given there.
    return DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(templateId), parent, DisplaySettingsDialogProc, 0);
}
