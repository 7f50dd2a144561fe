// The built saver, started the way Windows starts it. The saver truncates its trace
// log when it starts, so these tests run one saver process at a time.
#include "HostTestSupport.h"
#include "host/DialogIds.h"
#include "host/Settings.h"
#include "host/TraceLog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

constexpr DWORD kBound = 60000;  // milliseconds any single saver run may take, on a busy machine too

const std::string kHeader =
    "<HTML><BODY><style>body { background-color: white; color: black; font-family: arial; font-size: 11}</style>";
const std::string kRunOnly = kHeader + "CD3DScreensaver::Run() : START<BR>CD3DScreensaver::Run() : FINISH<BR>" +
                             "</BODY></HTML>";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::wstring HandleNumber(HWND window)
{
    return std::to_wstring(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(window)));
}

// Modes without a window run and finish; the log holds exactly that.
TEST(Program, ModesWithoutWindowsLeaveExactlyRunInTheLog)
{
    for (const wchar_t* arguments : {L"/r", L"-N", L"/a", L"-a 1234"}) {
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(arguments));
        const std::optional<DWORD> code = saver.WaitForExit(kBound);
        ASSERT_TRUE(code.has_value()) << Narrow(arguments);
        EXPECT_EQ(*code, 0u) << Narrow(arguments);
        EXPECT_EQ(SaverProcess::ReadTraceLog(), kRunOnly) << Narrow(arguments);
    }
}

// A preview without a usable parent (none, a stale handle, a number that is no window)
// ends instead of waiting for a tick that never comes.
TEST(Program, PreviewWithoutAParentEnds)
{
    HWND stale = CreatePlainWindow(40, 30);
    DestroyWindow(stale);
    for (const std::wstring& arguments : {std::wstring(L"/p"), L"/p " + HandleNumber(stale), std::wstring(L"/p 0")}) {
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(arguments));
        const std::optional<DWORD> code = saver.WaitForExit(kBound);
        ASSERT_TRUE(code.has_value()) << Narrow(arguments);
        EXPECT_EQ(*code, 0u);
        const std::string log = SaverProcess::ReadTraceLog();
        EXPECT_TRUE(Contains(log, "CD3DScreensaver::DoSaver() : no saver window")) << log;
        EXPECT_TRUE(Contains(log, "CD3DScreensaver::Run() : FINISH<BR></BODY></HTML>")) << log;
    }
}

HWND PreviewChild(HWND parent)
{
    return FindWindowExW(parent, nullptr, kSaverWindowClass, nullptr);
}

// The Display control panel destroys the preview's parent, while the preview waits to
// start or once it runs; either way the saver ends.
TEST(Program, PreviewEndsWhenItsParentIsDestroyed)
{
    for (bool afterStart : {false, true}) {
        HWND parent = CreatePlainWindow(152, 112);
        ASSERT_NE(parent, nullptr);
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(L"/p " + HandleNumber(parent)));
        HWND child = saver.WaitFor([&] { return PreviewChild(parent); }, kBound);
        ASSERT_NE(child, nullptr) << "afterStart " << afterStart;
        RECT client{};
        GetClientRect(child, &client);
        EXPECT_EQ(client.right, 152);
        EXPECT_EQ(client.bottom, 112);
        if (afterStart) {
            const bool started = saver.WaitFor(
                [] {
                    return Contains(SaverProcess::ReadTraceLog(), "CD3DScreensaver::DoSaver() : START")
                               ? reinterpret_cast<HWND>(1)
                               : nullptr;
                },
                kBound) != nullptr;
            EXPECT_TRUE(started);
        }
        DestroyWindow(parent);
        const std::optional<DWORD> code = saver.WaitForExit(kBound);
        ASSERT_TRUE(code.has_value()) << "afterStart " << afterStart;
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(Contains(SaverProcess::ReadTraceLog(), "CD3DScreensaver::Run() : FINISH<BR></BODY></HTML>"));
    }
}

// Full screen covers the monitor with a topmost window and ends on a key.
TEST(Program, FullScreenEndsOnAKey)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/s"));
    HWND window = saver.WaitFor([&] { return saver.TopWindow(kSaverWindowClass); }, kBound);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    const std::optional<DWORD> code = saver.WaitForExit(kBound);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    const std::string log = SaverProcess::ReadTraceLog();
    EXPECT_TRUE(Contains(log, "CD3DScreensaver::InterruptSaver() : CD3DScreensaver::InterruptSaver<BR>"));
    EXPECT_TRUE(Contains(log, "CD3DScreensaver::SaverProc() : uMsg = 256<BR>"));
    EXPECT_TRUE(Contains(log, "CD3DScreensaver::Run() : FINISH<BR></BODY></HTML>"));
}

// The test window has a 600 x 400 client area under the saver's title and ends when closed.
TEST(Program, TestWindowEndsWhenClosed)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/t"));
    HWND window = saver.WaitFor([&] { return saver.TopWindow(kSaverWindowClass); }, kBound);
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    wchar_t title[200] = {};
    GetWindowTextW(window, title, 200);
    EXPECT_STREQ(title, L"Lumenforge");
    PostMessageW(window, WM_CLOSE, 0, 0);
    const std::optional<DWORD> code = saver.WaitForExit(kBound);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

// Settings mode, with and without the colon form Windows sends, and with a parent that
// is gone: preparation finds the adapter, so the settings dialog comes up (owned by
// the parent while it exists) instead of an error box. Choosing Fit and OK stores it
// for the saver's next run; Cancel leaves only what opening stored.
TEST(Program, SettingsModeShowsTheSettingsDialog)
{
    HWND parent = CreatePlainWindow(100, 80);
    HWND stale = CreatePlainWindow(40, 30);
    DestroyWindow(stale);
    const struct {
        std::wstring arguments;
        HWND owner;
        bool ok;
    } cases[] = {
        {L"/c:" + HandleNumber(parent), parent, true},
        {L"", nullptr, false},
        {L"/c", nullptr, true},
        {L"/c:" + HandleNumber(stale), nullptr, false},
    };
    g_settingsKeyPath = kSettingsKeyPath;
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(c.arguments));
        // Shown once its initialisation has run.
        HWND dialog = saver.WaitFor(
            [&] {
                HWND window = saver.TopWindow(L"#32770");
                return window && IsWindowVisible(window) ? window : nullptr;
            },
            kBound);
        ASSERT_NE(dialog, nullptr) << Narrow(c.arguments);
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_STREQ(caption, L"Lumenforge");
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), c.owner) << Narrow(c.arguments);
        HWND list = GetDlgItem(dialog, IDC_PICTURE_POSITION);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
        SendMessageW(list, CB_SETCURSEL, 1, 0);
        PostMessageW(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
        const std::optional<DWORD> code = saver.WaitForExit(kBound);
        ASSERT_TRUE(code.has_value()) << Narrow(c.arguments);
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(SaverProcess::ReadTraceLog(), kRunOnly) << Narrow(c.arguments);
        DWORD stored = 99, reverse = 99;
        ReadSettingDword(stored, kPicPosValue);
        ReadSettingDword(reverse, kAllScreensSameValue);
        EXPECT_EQ(stored, c.ok ? 1u : 99u) << Narrow(c.arguments);
        EXPECT_EQ(reverse, 0u) << Narrow(c.arguments);
        ResetPicturePlacementCache();
        EXPECT_EQ(GetPicturePlacementSetting(), c.ok ? 1 : 2);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    ResetPicturePlacementCache();
    DestroyWindow(parent);
}

// The shown dialog of the saver process captioned `caption`.
HWND ShownDialog(const SaverProcess& saver, const wchar_t* caption)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", caption); window;
         window = FindWindowExW(nullptr, window, L"#32770", caption)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == saver.Id() && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

// In the settings mode the sound dialog, opened from the settings dialog, stores its
// values on its OK, and the settings dialog's Cancel does not take them back.
TEST(Program, SettingsModeSoundDialogStoresAtOnce)
{
    g_settingsKeyPath = kSettingsKeyPath;
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/c"));
    HWND settings = saver.WaitFor([&] { return ShownDialog(saver, L"Lumenforge"); }, kBound);
    ASSERT_NE(settings, nullptr);
    PostMessageW(settings, WM_COMMAND, IDC_SOUND_SETTINGS_BUTTON, 0);
    HWND sound = saver.WaitFor([&] { return ShownDialog(saver, L"Sound Settings"); }, kBound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(GetWindow(sound, GW_OWNER), settings);
    SendDlgItemMessageW(sound, IDC_SOUND_VOLUME, TBM_SETPOS, TRUE, 25);
    SendDlgItemMessageW(sound, IDC_SOUND_MUTE, BM_CLICK, 0, 0);
    PostMessageW(sound, WM_COMMAND, IDOK, 0);
    saver.WaitFor([&] { return IsWindow(sound) ? nullptr : settings; }, kBound);
    PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
    const std::optional<DWORD> code = saver.WaitForExit(kBound);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    const SoundSettings read = ReadSoundSettings();
    EXPECT_EQ(read.volume, 75u);
    EXPECT_EQ(read.balance, 0u);
    EXPECT_EQ(read.mute, 1u);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
}

}  // namespace
