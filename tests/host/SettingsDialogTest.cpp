// The settings, sound and display-settings dialogs, driven by messages in this process
// with the application object, its real templates and the test prefix's registry.
// Each test writes a screenshot of the dialogs it opens under build/bin/screenshots.
#include "DialogDriver.h"
#include "HostTestSupport.h"
#include "host/DialogIds.h"
#include "host/DisplaySettingsDialog.h"
#include "host/SceneScreensaver.h"
#include "host/Settings.h"
#include "host/SettingsDialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr GUID kFirstAdapter = {0x5a5a0001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kSecondAdapter = {0x5a5a0002, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
const std::wstring kScreen1 = std::wstring(kSettingsKeyPath) + L"Screen 1";
const std::wstring kScreen2 = std::wstring(kSettingsKeyPath) + L"Screen 2";

std::optional<DWORD> StoredDword(const std::wstring& path, const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof(value), type = 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
    return value;
}

std::optional<DWORD> StoredSetting(const wchar_t* name)
{
    return StoredDword(kSettingsKeyPath, name);
}

void StoreSetting(const wchar_t* name, DWORD value)
{
    WriteSettingDword(value, name);
}

std::wstring TableText(UINT id)
{
    wchar_t text[512] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, text, 512);
    return text;
}

// What an adapter can do.
struct Abilities {
    bool hardware = true, compatibleHardware = true, software = false, compatibleSoftware = false;
};

// Monitor record `monitor` on a new adapter record `index` with the modes 640 x 480,
// 800 x 600 and 1024 x 768 (X8R8G8B8) on its one device type.
AdapterRecord& AddAdapter(CD3DScreensaver& saver, uint32_t index, int32_t monitor, const wchar_t* name,
                          const GUID& id, Abilities abilities = {})
{
    saver.adapters[index] = std::make_unique<AdapterRecord>();
    AdapterRecord& adapter = *saver.adapters[index];
    saver.adapterCount = std::max(saver.adapterCount, index + 1);
    adapter.monitorIndex = monitor;
    if (monitor >= 0) {
        saver.monitorCount = std::max(saver.monitorCount, static_cast<uint32_t>(monitor) + 1);
        saver.monitors[monitor].adapterIndex = static_cast<int32_t>(index);
        wcscpy(saver.monitors[monitor].adapterName, name);
    }
    adapter.identifier.DeviceIdentifier = id;
    adapter.hasHardware = abilities.hardware;
    adapter.hasCompatibleHardware = abilities.compatibleHardware;
    adapter.hasSoftware = abilities.software;
    adapter.hasCompatibleSoftware = abilities.compatibleSoftware;
    DeviceRecord& device = adapter.devices[0];
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& size : sizes) device.modes[device.modeCount++] = {size[0], size[1], D3DFMT_X8R8G8B8, 0, D3DFMT_D16};
    adapter.deviceCount = 1;
    return adapter;
}

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        ResetPicturePlacementCache();
        app_ = std::make_unique<CSceneScreensaver>();
        app_->instance = GetModuleHandleW(nullptr);
    }
    void TearDown() override
    {
        app_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        ResetPicturePlacementCache();
    }
    CSceneScreensaver& App() { return *app_; }
    // Runs the settings dialog with `steps`, the first of which drives dialog 106.
    void RunSettings(std::vector<DialogDriver::Step> steps)
    {
        const size_t count = steps.size();
        DialogDriver driver(std::move(steps));
        App().ShowConfigDialog();
        EXPECT_EQ(driver.stepsRun, count);
        EXPECT_EQ(driver.unexpected, 0u);
    }
    static void Screenshot(HWND dialog, const wchar_t* name)
    {
        EXPECT_TRUE(SaveWindowPicture(dialog, ScreenshotFolder() + name)) << Narrow(name);
    }

private:
    std::unique_ptr<CSceneScreensaver> app_;
};

// [settings dialog] -----------------------------------------------------------
// A fresh user: opening creates the key with "AllScreensSame" and the monitor's values,
// the list offers the three placements with Fill chosen; Cancel writes nothing more.
TEST_F(SettingsDialogTest, OpeningWritesTheDisplayValuesAndCancelNothingMore)
{
    AddAdapter(App(), 0, 0, L"Test Adapter", kFirstAdapter);
    RunSettings({[&](HWND dialog) {
        wchar_t caption[200] = {};
        GetWindowTextW(dialog, caption, 200);
        EXPECT_STREQ(caption, L"Lumenforge");
        EXPECT_EQ(ListItems(dialog, IDC_PICTURE_POSITION), (std::vector<std::wstring>{L"Stretch", L"Fit", L"Fill"}));
        EXPECT_EQ(ListSelection(dialog, IDC_PICTURE_POSITION), 2);
        EXPECT_EQ(StoredSetting(kAllScreensSameValue), 0u);
        for (const wchar_t* name : {kLeaveBlackValue, kDisableHardwareValue, kWidthValue, kHeightValue, kFormatValue})
            EXPECT_EQ(StoredDword(kScreen1, name), 0u) << Narrow(name);
        Choose(dialog, IDC_PICTURE_POSITION, 0);
        Press(dialog, IDCANCEL);
    }});
    EXPECT_FALSE(StoredSetting(kPicPosValue).has_value());
    for (const wchar_t* name : {kSoundVolumeValue, kSoundBalanceValue, kMuteSoundValue})
        EXPECT_FALSE(StoredSetting(name).has_value()) << Narrow(name);
    EXPECT_EQ(StoredSetting(kAllScreensSameValue), 0u);
}

// OK stores the chosen placement, which the saver's next run reads (the reader the
// scene load uses, with a fresh process cache); the stored placement is shown on opening.
TEST_F(SettingsDialogTest, OkStoresThePlacementTheSaverThenUses)
{
    for (int placement : {0, 1, 2}) {
        StoreSetting(kPicPosValue, static_cast<DWORD>((placement + 1) % 3));
        ResetPicturePlacementCache();
        RunSettings({[&](HWND dialog) {
            EXPECT_EQ(ListSelection(dialog, IDC_PICTURE_POSITION), (placement + 1) % 3);
            Choose(dialog, IDC_PICTURE_POSITION, placement);
            Press(dialog, IDOK);
        }});
        EXPECT_EQ(StoredSetting(kPicPosValue), static_cast<DWORD>(placement));
        ResetPicturePlacementCache();
        EXPECT_EQ(GetPicturePlacementSetting(), placement);
    }
}

// The owner is the command line's window while it exists; a stale handle gives none,
// so the dialog still appears.
TEST_F(SettingsDialogTest, OwnerIsTheParentWindowWhileItExists)
{
    HWND parent = CreatePlainWindow(100, 80);
    HWND stale = CreatePlainWindow(40, 30);
    DestroyWindow(stale);
    for (HWND given : {parent, stale}) {
        App().parentWindow = given;
        RunSettings({[&](HWND dialog) {
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), given == parent ? parent : nullptr);
            if (given == parent) Screenshot(dialog, L"settings-106.png");
            Press(dialog, IDCANCEL);
        }});
    }
    DestroyWindow(parent);
}

// The custom items by type, on the sound dialog's check box and trackbar: a check box
// shows the value's low byte, a trackbar value - 1; reading takes the check state and
// position + 1. Items of type 2 and items without a control are left alone.
TEST(CustomSettingItems, ShownAndReadByType)
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SOUND_SETTINGS), nullptr,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    CustomSettingItem items[4];
    items[0].type = CustomSettingItem::kCheckBox;
    items[0].controlId = IDC_SOUND_MUTE;
    items[0].value = 0x101;
    items[1].type = CustomSettingItem::kTrackbar;
    items[1].controlId = IDC_SOUND_VOLUME;
    items[1].value = 31;
    items[2].type = CustomSettingItem::kNone;
    items[2].controlId = IDC_SOUND_MUTE;
    items[2].value = 7;
    items[3].type = CustomSettingItem::kCheckBox;
    items[3].controlId = IDC_SOUND_BALANCE;  // not in this dialog
    items[3].value = 1;
    ShowCustomSettingItems(dialog, items, 4);
    EXPECT_TRUE(ItemChecked(dialog, IDC_SOUND_MUTE));
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SOUND_VOLUME, TBM_GETPOS, 0, 0), 30);

    CheckDlgButton(dialog, IDC_SOUND_MUTE, BST_UNCHECKED);
    SendDlgItemMessageW(dialog, IDC_SOUND_VOLUME, TBM_SETPOS, TRUE, 49);
    ReadCustomSettingItems(dialog, items, 4);
    EXPECT_EQ(items[0].value, 0);
    EXPECT_EQ(items[1].value, 50);
    EXPECT_EQ(items[2].value, 7);
    EXPECT_EQ(items[3].value, 1);
    DestroyWindow(dialog);
}

// [sound dialog] ----------------------------------------------------------------
// The sound dialog from the settings dialog: the trackbar's top is full volume; OK
// writes the three values at once and the settings dialog's Cancel keeps them; the
// sound dialog's Cancel writes nothing. What is stored reads back through the saver's
// sound reader; "SoundBalance" is 0 because the dialog has no balance control.
TEST_F(SettingsDialogTest, SoundDialogWritesOnOkOnly)
{
    const struct {
        const char* what;
        std::optional<DWORD> storedVolume, storedMute;
        int shownPosition;
        bool shownMute;
        int setPosition;
        bool clickMute, ok;
        std::optional<DWORD> volume, balance, mute;  // expected afterwards
    } cases[] = {
        {"fresh, thumb at the top", {}, {}, 0, false, 0, false, true, 100, 0, 0},
        {"thumb at the bottom, muted", {}, {}, 0, false, 100, true, true, 0, 0, 1},
        {"thumb at 30", 40, 1, 60, true, 30, true, true, 70, 0, 0},
        {"cancel", 40, 1, 60, true, 80, true, false, 40, {}, 1},
        {"stored volume beyond 100 shows full, stays stored", 250, {}, 0, false, 50, false, false, 250, {}, {}},
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        if (c.storedVolume) StoreSetting(kSoundVolumeValue, *c.storedVolume);
        if (c.storedMute) StoreSetting(kMuteSoundValue, *c.storedMute);
        RunSettings({[&](HWND dialog) {
                         Press(dialog, IDC_SOUND_SETTINGS_BUTTON);
                         Press(dialog, IDCANCEL);
                     },
                     [&](HWND sound) {
                         HWND trackbar = GetDlgItem(sound, IDC_SOUND_VOLUME);
                         EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), c.shownPosition) << c.what;
                         EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), 0) << c.what;
                         EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 100) << c.what;
                         EXPECT_EQ(SendMessageW(trackbar, TBM_GETPAGESIZE, 0, 0), 10) << c.what;
                         EXPECT_EQ(ItemChecked(sound, IDC_SOUND_MUTE), c.shownMute) << c.what;
                         EXPECT_EQ(GetDlgItem(sound, IDC_SOUND_BALANCE), nullptr);
                         if (c.setPosition == 0 && !c.storedVolume) Screenshot(sound, L"sound-2214.png");
                         SendMessageW(trackbar, TBM_SETPOS, TRUE, c.setPosition);
                         if (c.clickMute) Click(sound, IDC_SOUND_MUTE);
                         Press(sound, c.ok ? IDOK : IDCANCEL);
                     }});
        EXPECT_EQ(StoredSetting(kSoundVolumeValue), c.volume) << c.what;
        EXPECT_EQ(StoredSetting(kSoundBalanceValue), c.balance) << c.what;
        EXPECT_EQ(StoredSetting(kMuteSoundValue), c.mute) << c.what;
        const SoundSettings read = ReadSoundSettings();
        EXPECT_EQ(read.volume, std::min<DWORD>(c.volume.value_or(100), 100)) << c.what;
        EXPECT_EQ(read.balance, c.balance.value_or(50)) << c.what;
        EXPECT_EQ(read.mute, c.mute.value_or(0)) << c.what;
    }
}

// [display-settings dialog] -------------------------------------------------------
// Dialog 200 shows the adapter, offers its modes and edits the record; its OK and the
// settings dialog's OK store the edits, which the saver's next preparation reads back.
TEST_F(SettingsDialogTest, DisplayEditsStoredByBothOks)
{
    AddAdapter(App(), 0, 0, L"Test Adapter", kFirstAdapter);
    RunSettings({[&](HWND dialog) {
                     EXPECT_EQ(App().ShowDisplaySettingsDialog(dialog), IDOK);
                     Press(dialog, IDOK);
                 },
                 [&](HWND display) {
                     wchar_t caption[64] = {};
                     GetWindowTextW(display, caption, 64);
                     EXPECT_STREQ(caption, L"Display Settings");
                     EXPECT_EQ(GetDlgItem(display, IDC_MONITOR_TABS), nullptr);
                     EXPECT_EQ(ItemText(display, IDC_ADAPTER_NAME), L"Test Adapter");
                     EXPECT_EQ(ItemText(display, IDC_RENDERING), TableText(IDS_RENDERING_HARDWARE));
                     EXPECT_TRUE(ItemEnabled(display, IDC_DISABLE_HARDWARE));
                     EXPECT_FALSE(ItemChecked(display, IDC_DISABLE_HARDWARE));
                     EXPECT_EQ(ListItems(display, IDC_DISPLAY_MODE),
                               (std::vector<std::wstring>{L"Automatic", L"640 by 480, 32 bit color",
                                                          L"800 by 600, 32 bit color", L"1024 by 768, 32 bit color"}));
                     EXPECT_EQ(ListSelection(display, IDC_DISPLAY_MODE), 0);
                     Screenshot(display, L"display-200.png");
                     Choose(display, IDC_DISPLAY_MODE, 2);
                     Click(display, IDC_DISABLE_HARDWARE);
                     EXPECT_EQ(ItemText(display, IDC_RENDERING), TableText(IDS_RENDERING_NONE));
                     EXPECT_TRUE(ItemChecked(display, IDC_DISABLE_HARDWARE));
                     EXPECT_EQ(ListSelection(display, IDC_DISPLAY_MODE), 2);
                     Press(display, IDOK);
                 }});
    EXPECT_EQ(StoredDword(kScreen1, kWidthValue), 800u);
    EXPECT_EQ(StoredDword(kScreen1, kHeightValue), 600u);
    EXPECT_EQ(StoredDword(kScreen1, kFormatValue), static_cast<DWORD>(D3DFMT_X8R8G8B8));
    EXPECT_EQ(StoredDword(kScreen1, kDisableHardwareValue), 1u);

    CSceneScreensaver next;
    AddAdapter(next, 0, 0, L"Test Adapter", kFirstAdapter);
    next.LoadSettings();
    EXPECT_EQ(next.adapters[0]->userWidth, 800u);
    EXPECT_EQ(next.adapters[0]->userHeight, 600u);
    EXPECT_EQ(next.adapters[0]->userFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(next.adapters[0]->disableHardware, 1);
}

// Cancel of dialog 200 puts the record back; the settings dialog's Cancel reloads what
// its opening stored, undoing an OK of dialog 200. Either way the stored values stay.
TEST_F(SettingsDialogTest, DisplayEditsUndoneByEitherCancel)
{
    for (bool displayOk : {false, true}) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        AdapterRecord& adapter = AddAdapter(App(), 0, 0, L"Test Adapter", kFirstAdapter);
        adapter.userWidth = 1024;
        adapter.userHeight = 768;
        adapter.userFormat = D3DFMT_X8R8G8B8;
        RunSettings({[&](HWND dialog) {
                         App().ShowDisplaySettingsDialog(dialog);
                         EXPECT_EQ(adapter.userWidth, displayOk ? 0u : 1024u);
                         Press(dialog, IDCANCEL);
                     },
                     [&](HWND display) {
                         EXPECT_EQ(ListSelection(display, IDC_DISPLAY_MODE), 3);
                         Choose(display, IDC_DISPLAY_MODE, 0);
                         Click(display, IDC_DISABLE_HARDWARE);
                         Press(display, displayOk ? IDOK : IDCANCEL);
                     }});
        EXPECT_EQ(adapter.userWidth, 1024u);
        EXPECT_EQ(adapter.userFormat, D3DFMT_X8R8G8B8);
        EXPECT_EQ(adapter.disableHardware, 0);
        EXPECT_EQ(StoredDword(kScreen1, kWidthValue), 1024u);
        EXPECT_EQ(StoredDword(kScreen1, kDisableHardwareValue), 0u);
    }
}

// The page by what the render adapter can do. Dialog 200 has no "nothing on this
// monitor" button, so its mode controls stay enabled even where the monitor cannot
// render (compatible hardware, disabled, and no software device).
TEST_F(SettingsDialogTest, PageShowsWhatTheAdapterCanDo)
{
    const struct {
        const char* what;
        Abilities abilities;
        int32_t disableHardware;
        UINT rendering;
        bool disableEnabled;
    } cases[] = {
        {"hardware", {true, true, false, false}, 0, IDS_RENDERING_HARDWARE, true},
        {"hardware disabled, software", {true, true, true, true}, 1, IDS_RENDERING_SOFTWARE, true},
        {"software only", {false, false, true, true}, 0, IDS_RENDERING_SOFTWARE, false},
        {"hardware disabled, no software", {true, true, false, false}, 1, IDS_RENDERING_NONE, true},
    };
    for (const auto& c : cases) {
        CSceneScreensaver app;
        app.instance = GetModuleHandleW(nullptr);
        AddAdapter(app, 0, 0, L"Test Adapter", kFirstAdapter, c.abilities).disableHardware = c.disableHardware;
        DialogDriver driver({[&](HWND display) {
            EXPECT_EQ(ItemText(display, IDC_RENDERING), TableText(c.rendering)) << c.what;
            EXPECT_EQ(ItemEnabled(display, IDC_DISABLE_HARDWARE), c.disableEnabled) << c.what;
            EXPECT_EQ(ItemChecked(display, IDC_DISABLE_HARDWARE), c.disableHardware != 0) << c.what;
            for (int id : {IDC_DISPLAY_MODE_GROUP, IDC_DISPLAY_MODE_LABEL, IDC_DISPLAY_MODE, IDC_DISPLAY_MODE_NOTE})
                EXPECT_TRUE(ItemEnabled(display, id)) << c.what << " control " << id;
            Press(display, IDCANCEL);
        }});
        EXPECT_EQ(app.ShowDisplaySettingsDialog(nullptr), IDCANCEL);
        EXPECT_EQ(driver.stepsRun, 1u);
        // The display dialog itself stores nothing, whatever button ends it.
        EXPECT_FALSE(StoredSetting(kAllScreensSameValue).has_value()) << c.what;
        EXPECT_FALSE(StoredDword(kScreen1, kDisableHardwareValue).has_value()) << c.what;
    }
}

// The page with the test prefix's real monitor and adapter, as the settings mode
// enumerates them: the adapter's name, hardware rendering, "Automatic" and every mode
// of the current device; choosing a mode makes it the user's mode.
TEST_F(SettingsDialogTest, RealAdapterOnThePage)
{
    App().EnumerateMonitors();
    App().direct3D.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(App().direct3D);
    ASSERT_EQ(App().EnumerateDevices(), S_OK);
    const int32_t adapterIndex = App().PickRenderAdapter();
    ASSERT_GE(adapterIndex, 0);
    const AdapterRecord& adapter = *App().adapters[adapterIndex];
    ASSERT_GE(adapter.monitorIndex, 0);
    const DeviceRecord& device = adapter.devices[adapter.currentDevice];
    ASSERT_GT(device.modeCount, 0u);
    const DisplayModeRecord& last = device.modes[device.modeCount - 1];
    DialogDriver driver({[&](HWND display) {
        EXPECT_EQ(ItemText(display, IDC_ADAPTER_NAME), App().monitors[adapter.monitorIndex].adapterName);
        EXPECT_EQ(ItemText(display, IDC_RENDERING), TableText(IDS_RENDERING_HARDWARE));
        const std::vector<std::wstring> items = ListItems(display, IDC_DISPLAY_MODE);
        ASSERT_EQ(items.size(), device.modeCount + 1);
        EXPECT_EQ(items[0], L"Automatic");
        EXPECT_EQ(items.back(), std::to_wstring(last.width) + L" by " + std::to_wstring(last.height) +
                                    L", 32 bit color");
        Choose(display, IDC_DISPLAY_MODE, static_cast<int>(device.modeCount));
        Press(display, IDOK);
    }});
    EXPECT_EQ(App().ShowDisplaySettingsDialog(nullptr), IDOK);
    EXPECT_EQ(driver.stepsRun, 1u);
    EXPECT_FALSE(StoredDword(kScreen1, kWidthValue).has_value());
    EXPECT_EQ(adapter.userWidth, last.width);
    EXPECT_EQ(adapter.userHeight, last.height);
    EXPECT_EQ(adapter.userFormat, last.format);
}

// The render adapter without a monitor record: the page says the saver cannot be shown
// and every control of it is disabled.
TEST_F(SettingsDialogTest, RenderAdapterWithoutMonitorDisablesThePage)
{
    AddAdapter(App(), 0, -1, L"", kFirstAdapter);
    App().monitorCount = 1;
    DialogDriver driver({[&](HWND display) {
        EXPECT_EQ(ItemText(display, IDC_ADAPTER_NAME), L"");
        EXPECT_EQ(ItemText(display, IDC_RENDERING), TableText(IDS_RENDERING_NONE));
        for (int id : {IDC_DISPLAY_HELP, IDC_DISABLE_HARDWARE, IDC_DISPLAY_MODE_GROUP, IDC_DISPLAY_MODE_LABEL,
                       IDC_DISPLAY_MODE, IDC_DISPLAY_MODE_NOTE})
            EXPECT_FALSE(ItemEnabled(display, id)) << id;
        EXPECT_EQ(ListItems(display, IDC_DISPLAY_MODE), std::vector<std::wstring>{L"Automatic"});
        Press(display, IDOK);
    }});
    EXPECT_EQ(App().ShowDisplaySettingsDialog(nullptr), IDOK);
    EXPECT_EQ(driver.stepsRun, 1u);
}

// The help text by the adapter's abilities.
TEST(DisplayHelpText, ChosenByTheAdapterAbilities)
{
    const struct {
        bool hardware, disabled, compatibleHardware, software, compatibleSoftware;
        UINT id;
    } cases[] = {
        {true, true, true, false, false, 2209},  {true, true, false, true, false, 2208},
        {true, true, true, true, true, 2207},    {true, false, true, false, false, 2200},
        {true, false, true, true, true, 2200},   {true, false, false, false, false, 2203},
        {true, false, false, true, false, 2202}, {true, false, false, true, true, 2201},
        {false, false, false, false, false, 2206}, {false, true, false, false, false, 2206},
        {false, false, false, true, false, 2205}, {false, false, false, true, true, 2204},
    };
    for (const auto& c : cases) {
        AdapterRecord adapter;
        adapter.monitorIndex = 0;
        adapter.hasHardware = c.hardware;
        adapter.disableHardware = c.disabled;
        adapter.hasCompatibleHardware = c.compatibleHardware;
        adapter.hasSoftware = c.software;
        adapter.hasCompatibleSoftware = c.compatibleSoftware;
        EXPECT_EQ(DisplayHelpTextId(&adapter), c.id) << "expected " << c.id;
        adapter.monitorIndex = -1;
        EXPECT_EQ(DisplayHelpTextId(&adapter), 2206u);
    }
    EXPECT_EQ(DisplayHelpTextId(nullptr), 2206u);
}

TEST(DisplayHelpText, PatternsTakeNumbersOnly)
{
    EXPECT_EQ(FormatNumbers(L"%d by %d, %d bit color", {800, 600, 32}), L"800 by 600, 32 bit color");
    EXPECT_EQ(FormatNumbers(L"Monitor %d", {2}), L"Monitor 2");
    EXPECT_EQ(FormatNumbers(L"%s %d %d%%", {7}), L"%s 7 %d%%");
}

// Help shows the text in a message box captioned with the adapter's name.
TEST_F(SettingsDialogTest, HelpNamesTheAdapter)
{
    AddAdapter(App(), 0, 0, L"Test Adapter", kFirstAdapter, {true, false, true, true});
    DialogDriver driver({[&](HWND display) {
                             Press(display, IDC_DISPLAY_HELP);
                             Press(display, IDOK);
                         },
                         [&](HWND box) {
                             wchar_t caption[128] = {};
                             GetWindowTextW(box, caption, 128);
                             EXPECT_STREQ(caption, L"Test Adapter");
                             EXPECT_EQ(MessageBoxText(box), TableText(IDS_HELP_HARDWARE_SOFTWARE_USED));
                             Screenshot(box, L"display-help.png");
                             PostMessageW(box, WM_COMMAND, IDOK, 0);
                         }});
    App().ShowDisplaySettingsDialog(nullptr);
    EXPECT_EQ(driver.stepsRun, 2u);
}

// Dialog 201 (reached only when the saver would use more than one screen, which it
// never does, so the test clears oneScreenOnly): a tab per monitor, the monitor usage
// and the reverse-order flag; OK keeps the edits and the settings dialog stores them,
// Cancel restores every record.
TEST_F(SettingsDialogTest, PerMonitorDialogEditsEachMonitor)
{
    for (bool ok : {true, false}) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        AddAdapter(App(), 0, 0, L"First Adapter", kFirstAdapter);
        AdapterRecord& second = AddAdapter(App(), 1, 1, L"Second Adapter", kSecondAdapter);
        App().reverseOrder = 0;
        App().oneScreenOnly = 0;
        RunSettings({[&](HWND dialog) {
                         EXPECT_EQ(App().ShowDisplaySettingsDialog(dialog), ok ? IDOK : IDCANCEL);
                         Press(dialog, IDOK);
                     },
                     [&](HWND display) {
                         HWND tabs = GetDlgItem(display, IDC_MONITOR_TABS);
                         ASSERT_NE(tabs, nullptr);
                         ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
                         wchar_t title[32] = {};
                         TCITEMW item{};
                         item.mask = TCIF_TEXT;
                         item.pszText = title;
                         item.cchTextMax = 32;
                         SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
                         EXPECT_STREQ(title, L"Monitor 2");
                         EXPECT_EQ(ItemText(display, IDC_ADAPTER_NAME), L"First Adapter");
                         EXPECT_TRUE(ItemChecked(display, IDC_SHOW_ON_MONITOR));
                         if (ok) Screenshot(display, L"display-201.png");

                         SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
                         NMHDR change{tabs, IDC_MONITOR_TABS, static_cast<UINT>(TCN_SELCHANGE)};
                         SendMessageW(display, WM_NOTIFY, IDC_MONITOR_TABS, reinterpret_cast<LPARAM>(&change));
                         EXPECT_EQ(ItemText(display, IDC_ADAPTER_NAME), L"Second Adapter");
                         Click(display, IDC_NOTHING_ON_MONITOR);
                         EXPECT_EQ(second.leaveBlack, 1);
                         EXPECT_FALSE(ItemEnabled(display, IDC_DISPLAY_MODE));
                         Click(display, IDC_REVERSE_ORDER);
                         EXPECT_EQ(App().reverseOrder, 1);
                         Press(display, ok ? IDOK : IDCANCEL);
                     }});
        EXPECT_EQ(second.leaveBlack, ok ? 1 : 0);
        EXPECT_EQ(App().reverseOrder, ok ? 1 : 0);
        EXPECT_EQ(App().adapters[0]->leaveBlack, 0);
        EXPECT_EQ(StoredDword(kScreen2, kLeaveBlackValue), ok ? 1u : 0u);
        EXPECT_EQ(StoredSetting(kAllScreensSameValue), ok ? 1u : 0u);
    }
}

}  // namespace
