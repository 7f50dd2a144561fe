#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Preparation goes on past a failure: the windows of a preview without a parent fail
// (E_FAIL), a later step fails again, and the last failure is the one shown.
TEST(Preparation, TheLastFailureIsTheErrorShown)
{
    TestSaver saver;
    saver.mode = kModePreview;
    saver.beforeEnumerationResult = kErrMissingFeatureAtDesktopMode;
    // Returning at all shows it did not wait for a tick that no window can bring.
    EXPECT_EQ(saver.PrepareMode(), S_OK);
    EXPECT_EQ(saver.mainWindow, nullptr);
    EXPECT_EQ(saver.waitingForPreview, 0);
    EXPECT_EQ(saver.errorMode, 1);
    EXPECT_EQ(saver.errorCode, kErrMissingFeatureAtDesktopMode);

    // With no window to show it, the mode ends at once and the error goes to the log.
    EXPECT_EQ(saver.Run(), 0);
    EXPECT_EQ(saver.saverStarts, 0);
    EXPECT_NE(ReadOwnTraceLog().find("CD3DScreensaver::DoSaver() : no saver window: This screen saver requires "
                                     "functionality that is not available on your Direct3D hardware accelerator "
                                     "with the current desktop display settings.<BR>"),
              std::string::npos);
}

// Full screen or the test window whose windows all failed: error mode has nowhere to
// show its box and ends instead of spinning.
TEST(Preparation, ErrorModeWithoutWindowsEnds)
{
    TestSaver saver;
    saver.mode = kModeFullScreen;
    saver.monitorCount = 0;
    EXPECT_EQ(saver.OpenSaverWindows(), E_FAIL);
    saver.EnterErrorMode(E_FAIL);
    EXPECT_EQ(saver.DoSaver(), S_OK);
}

TEST(Preview, StartsHalfASecondAfterItsWindowFillingTheParent)
{
    HWND parent = CreatePlainWindow(152, 112);
    ASSERT_NE(parent, nullptr);
    TestSaver saver;
    saver.mode = kModePreview;
    saver.parentWindow = parent;
    saver.beforeEnumerationResult = kErrNoPreview;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(saver.PrepareMode(), S_OK);
    EXPECT_GE(GetTickCount64() - start, 450u);
    EXPECT_EQ(saver.waitingForPreview, 0);
    ASSERT_NE(saver.mainWindow, nullptr);
    EXPECT_EQ(GetParent(saver.mainWindow), parent);
    EXPECT_EQ(saver.monitors[0].window, saver.mainWindow);
    RECT client{};
    GetClientRect(saver.mainWindow, &client);
    EXPECT_EQ(client.right, 152);
    EXPECT_EQ(client.bottom, 112);
    EXPECT_EQ(saver.renderRect.right, 152);
    EXPECT_EQ(saver.renderRect.bottom, 112);

    // Input never ends the preview; Windows destroying its window does.
    PostMessageW(saver.mainWindow, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(saver.mainWindow, WM_LBUTTONDOWN, 0, 0);
    for (int i = 0; i < 8; ++i) PostMessageW(saver.mainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(i * 3, i));
    bool destroyedByTest = false;
    AfterDelay(150, [&] {
        destroyedByTest = true;
        DestroyWindow(parent);
    });
    EXPECT_EQ(saver.Run(), 0);
    EXPECT_TRUE(destroyedByTest);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_STREQ(saver.errorText, L"No preview available");
    const ErrorBox& box = saver.monitors[0].box;
    EXPECT_FLOAT_EQ(box.x, 0.0f);
    EXPECT_FLOAT_EQ(box.y, 0.0f);
    EXPECT_FLOAT_EQ(box.width, 152.0f);
    EXPECT_FLOAT_EQ(box.height, 112.0f);
}

// Windows destroys the parent (another saver picked) while the preview waits to start:
// the ending runs inside preparation and the program still ends.
TEST(Preview, ParentDestroyedWhileWaitingEndsTheProgram)
{
    HWND parent = CreatePlainWindow(152, 112);
    ASSERT_NE(parent, nullptr);
    TestSaver saver;
    saver.mode = kModePreview;
    saver.parentWindow = parent;
    AfterDelay(50, [&] { DestroyWindow(parent); });
    // The preview's timer dies with its window: only the ending's WM_QUIT ends the wait.
    EXPECT_EQ(saver.PrepareMode(), S_OK);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_FALSE(IsWindow(saver.mainWindow));
    EXPECT_EQ(saver.Run(), 0);
    EXPECT_EQ(saver.saverStarts, 0);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_TRUE(TakeQuitMessage());
}

// The test window ignores keys, buttons, mouse moves and deactivation; closing it ends it.
TEST(TestWindow, IgnoresInputAndEndsWhenClosed)
{
    TestSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    RECT client{};
    GetClientRect(saver.mainWindow, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    saver.EnterErrorMode(kErrCreateDeviceFailed);
    PostMessageW(saver.mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(saver.mainWindow, WM_RBUTTONDOWN, 0, 0);
    PostMessageW(saver.mainWindow, WM_ACTIVATEAPP, FALSE, 0);
    for (int i = 0; i < 10; ++i) PostMessageW(saver.mainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(i * 7, i * 5));
    bool closedByTest = false;
    AfterDelay(200, [&] {
        closedByTest = true;
        PostMessageW(saver.mainWindow, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_TRUE(closedByTest);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_STREQ(saver.errorText, L"Could not create the Direct3D device.");
    // The box left its centre and stayed in the client area.
    const ErrorBox& box = saver.monitors[0].box;
    EXPECT_TRUE(box.x != 150.0f || box.y != 125.0f);
    EXPECT_GE(box.x, 0.0f);
    EXPECT_LE(box.x + box.width, 600.0f);
}

// Full screen: a window over every monitor; five mouse moves to new positions (and any
// number to the same one) keep it running, the sixth ends it.
TEST(FullScreen, TheSixthMouseMoveEndsIt)
{
    TestSaver saver;
    saver.mode = kModeFullScreen;
    saver.EnumerateMonitors();
    ASSERT_GE(saver.monitorCount, 1u);
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    const MonitorRecord& first = saver.monitors[0];
    ASSERT_EQ(first.window, saver.mainWindow);
    RECT window{};
    GetWindowRect(saver.mainWindow, &window);
    EXPECT_TRUE(EqualRect(&window, &first.rect));
    EXPECT_TRUE(GetWindowLongW(saver.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
    saver.EnterErrorMode(kErrNoCompatibleDevices);
    PumpPending();
    saver.mouseMoves = 0;

    HWND target = saver.mainWindow;
    for (int i = 0; i < 5; ++i) {
        PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(300 + i, 200));
        PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(300 + i, 200));
    }
    bool sixthSent = false;
    AfterDelay(150, [&] {
        sixthSent = true;
        PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(400, 250));
    });
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_TRUE(sixthSent);
    EXPECT_EQ(saver.mouseMoves, 6);
    EXPECT_EQ(saver.saverEnds, 1);
    const float width = static_cast<float>(first.rect.right - first.rect.left);
    EXPECT_FLOAT_EQ(std::abs(first.box.velocityX), width / 10.0f);
}

// Error mode whose last window is destroyed under it ends instead of spinning.
TEST(FullScreen, ErrorModeEndsWhenItsWindowsAreGone)
{
    TestSaver saver;
    saver.mode = kModeFullScreen;
    saver.EnumerateMonitors();
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    saver.EnterErrorMode(kErrNoCompatibleDevices);
    AfterDelay(100, [&] {
        for (const MonitorRecord& record : saver.monitors)
            if (record.window) DestroyWindow(record.window);
    });
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_FALSE(saver.HasSaverWindow());
}

// "r" and "n" end at once, without a window.
TEST(Modes, RAndNEndAtOnceWithoutAWindow)
{
    for (SaverMode mode : {kModeR, kModeLinkDialog}) {
        TestSaver saver;
        saver.mode = mode;
        EXPECT_EQ(saver.PrepareMode(), S_OK);
        EXPECT_EQ(saver.mainWindow, nullptr);
        EXPECT_EQ(saver.Run(), 0);
        EXPECT_EQ(saver.linkDialogs, mode == kModeLinkDialog ? 1 : 0);
        if (mode == kModeLinkDialog) {
            EXPECT_EQ(saver.linkParent, nullptr);
        }
        EXPECT_EQ(saver.mainWindow, nullptr);
        EXPECT_EQ(saver.direct3D.Get(), nullptr);
        EXPECT_FALSE(TakeQuitMessage());
    }
}

}  // namespace
