// The saver loop with real devices: frames on the test window, the reset road (forced
// through the test hook, and a real device loss of a full-screen device), a failed
// reset entering error mode, the Windows 9x password path, and the built saver running
// frames in /t and /s.
#include "HostTestSupport.h"

#include "host/TraceLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr DWORD kBound = 60000;  // milliseconds any single saver run may take, on a busy machine too

// A saver that counts its hooks, runs a script on each frame number and can hold a
// default-pool texture across the losing step (which makes Reset fail).
class FrameSaver : public TestSaver {
public:
    HRESULT AdvanceFrame() override
    {
        ++frames;
        if (onFrame) onFrame(frames);
        return S_OK;
    }
    HRESULT DrawUnit() override
    {
        ++draws;
        if (currentDevice) currentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        return S_OK;
    }
    HRESULT OnDeviceCreated() override
    {
        ++createdSteps;
        return S_OK;
    }
    HRESULT OnDeviceReady() override
    {
        ++readySteps;
        if (currentDevice)
            currentDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                         target.Receive(), nullptr);
        return S_OK;
    }
    HRESULT OnDeviceLosing() override
    {
        ++losingSteps;
        if (!keepTargetWhenLosing) target.Reset();
        return S_OK;
    }
    HRESULT OnDeviceReleasing() override
    {
        ++releasingSteps;
        target.Reset();
        return S_OK;
    }
    LRESULT SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Another program taking the screen without input: the device is lost, but the
        // saver is not ended by it.
        if (ignoreDeactivation && message == WM_ACTIVATEAPP && !wParam)
            return DefWindowProcW(window, message, wParam, lParam);
        return TestSaver::SaverProc(window, message, wParam, lParam);
    }

    // Enumerates the real adapter, as preparation does.
    bool UseRealAdapter()
    {
        EnumerateMonitors();
        if (OpenSaverWindows() != S_OK) return false;
        direct3D.Reset(Direct3DCreate9(D3D_SDK_VERSION));
        return direct3D && EnumerateDevices() == S_OK;
    }

    std::function<void(int)> onFrame;
    bool keepTargetWhenLosing = false;
    bool ignoreDeactivation = false;
    ComHolder<IDirect3DTexture9> target;
    int frames = 0, draws = 0, createdSteps = 0, readySteps = 0, losingSteps = 0, releasingSteps = 0;
};

TEST(Frames, TheTestWindowRendersFramesUntilClosed)
{
    FrameSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_TRUE(saver.UseRealAdapter());
    saver.onFrame = [&](int frame) {
        if (frame == 30) PostMessageW(saver.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    EXPECT_EQ(saver.frames, 30);
    EXPECT_EQ(saver.draws, 30);
    EXPECT_EQ(saver.createdSteps, 1);
    EXPECT_EQ(saver.readySteps, 1);
    EXPECT_EQ(saver.losingSteps, 1);
    EXPECT_EQ(saver.releasingSteps, 1);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_GE(saver.appTime, 0.0f);
    EXPECT_FALSE(saver.direct3D);
}

// The reset road, forced on frame 5: the losing step, Reset, the ready step; the show
// goes on drawing.
TEST(Frames, AResetKeepsTheSaverGoing)
{
    FrameSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_TRUE(saver.UseRealAdapter());
    saver.onFrame = [&](int frame) {
        if (frame == 5) saver.RequestDeviceReset();
        if (frame == 20) PostMessageW(saver.mainWindow, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    EXPECT_EQ(saver.frames, 20);
    EXPECT_EQ(saver.draws, 20);
    EXPECT_EQ(saver.readySteps, 2);
    EXPECT_EQ(saver.losingSteps, 2);  // the reset, then the end
}

// A default-pool object kept across the losing step makes Reset fail: error mode with
// the code set before (none: message 2100); the broken device draws nothing more, the
// next turn releases the devices and the box shows.
TEST(Frames, AFailedResetEntersErrorMode)
{
    FrameSaver saver;
    saver.mode = kModeTestWindow;
    saver.keepTargetWhenLosing = true;
    ASSERT_TRUE(saver.UseRealAdapter());
    saver.onFrame = [&](int frame) {
        if (frame == 3) saver.RequestDeviceReset();
    };
    WhenReady([&] { return saver.errorMode && saver.unitCount == 0 && saver.monitors[0].box.Placed(); },
              [&] { PostMessageW(saver.mainWindow, WM_CLOSE, 0, 0); });
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_EQ(saver.errorMode, 1);
    EXPECT_EQ(saver.errorCode, S_OK);
    EXPECT_EQ(saver.frames, 3);
    EXPECT_EQ(saver.draws, 2);
    EXPECT_EQ(saver.readySteps, 1);
    EXPECT_EQ(saver.releasingSteps, 1);
    EXPECT_EQ(saver.unitCount, 0u);
    EXPECT_STREQ(saver.errorText, L"There was an unspecified problem with this screen saver.");
    EXPECT_TRUE(saver.monitors[0].box.Placed());
}

// A full-screen device really lost (the window deactivated) presents nothing and draws
// nothing until it can be reset; reactivated, it is reset and the show goes on.
TEST(Frames, AReallyLostFullScreenDeviceIsResetAndGoesOn)
{
    FrameSaver saver;
    saver.mode = kModeFullScreen;
    saver.ignoreDeactivation = true;
    ASSERT_TRUE(saver.UseRealAdapter());
    int drawsWhenLost = -1, drawsBeforeRestore = -1;
    saver.onFrame = [&](int frame) {
        if (frame == 10) {
            drawsWhenLost = saver.draws;
            SendMessageW(saver.mainWindow, WM_ACTIVATEAPP, FALSE, 0);
        }
        if (frame == 20) {
            drawsBeforeRestore = saver.draws;
            SendMessageW(saver.mainWindow, WM_ACTIVATEAPP, TRUE, 0);
        }
        if (frame == 40) PostMessageW(saver.mainWindow, WM_KEYDOWN, VK_SPACE, 0);
    };
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    EXPECT_EQ(saver.frames, 40);
    EXPECT_EQ(drawsWhenLost, 9);
    EXPECT_EQ(drawsBeforeRestore, drawsWhenLost);  // lost frames draw nothing
    EXPECT_GT(saver.draws, drawsBeforeRestore);    // and after the reset the show goes on
    EXPECT_EQ(saver.readySteps, 2);
    EXPECT_EQ(saver.saverEnds, 1);
}

// Windows 9x with a password: the devices are given up for the dialog; a refused
// password brings new devices and the saver goes on; an accepted one ends it, once,
// whatever input follows.
int s_passwordCalls = 0;
int s_checkingDuringCall = 0;
BOOL WINAPI RefuseOnce(HWND)
{
    ++s_passwordCalls;
    s_checkingDuringCall += g_saver ? g_saver->checkingPassword : 0;
    return s_passwordCalls > 1;
}

TEST(Frames, Windows9xPasswordRefusedThenAccepted)
{
    s_passwordCalls = s_checkingDuringCall = 0;
    FrameSaver saver;
    saver.mode = kModeFullScreen;
    ASSERT_TRUE(saver.UseRealAdapter());
    int framesAfterRefusal = 0;
    saver.onFrame = [&](int frame) {
        if (frame == 3) {
            saver.win9x = 1;
            saver.verifyPassword = RefuseOnce;
            PostMessageW(saver.mainWindow, WM_KEYDOWN, VK_SPACE, 0);
        }
        if (s_passwordCalls == 1) ++framesAfterRefusal;
        if (framesAfterRefusal == 10) {
            PostMessageW(saver.mainWindow, WM_KEYDOWN, VK_SPACE, 0);
            PostMessageW(saver.mainWindow, WM_LBUTTONDOWN, 0, 0);
        }
    };
    EXPECT_EQ(saver.DoSaver(), S_OK);
    EXPECT_EQ(saver.errorMode, 0);
    EXPECT_EQ(s_passwordCalls, 2);
    EXPECT_EQ(s_checkingDuringCall, 2);
    EXPECT_EQ(saver.checkingPassword, 0);
    EXPECT_EQ(framesAfterRefusal, 10);
    EXPECT_EQ(saver.createdSteps, 2);
    EXPECT_EQ(saver.readySteps, 2);
    EXPECT_EQ(saver.releasingSteps, 2);
    EXPECT_EQ(saver.saverEnds, 1);
    EXPECT_EQ(saver.verifyPassword, nullptr);
}

// [the built saver] ---------------------------------------------------------
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

HWND WhenRendered(size_t frames)
{
    return CountOf(SaverProcess::ReadTraceLog(), "DoSaver() : Render3DEnvironment<BR>") >= frames
               ? reinterpret_cast<HWND>(1)
               : nullptr;
}

std::wstring HandleNumber(HWND window)
{
    return std::to_wstring(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(window)));
}

// The saver started as Windows starts it renders frame after frame until it is ended:
// the test window by closing, full screen by a key or the sixth mouse move to a new
// place, the preview by the destruction of its parent.
TEST(Frames, TheBuiltSaverRendersFramesUntilEnded)
{
    HWND parent = CreatePlainWindow(152, 112);
    ASSERT_NE(parent, nullptr);
    struct Case {
        const char* name;
        std::wstring arguments;
        std::function<void(HWND)> end;
    };
    const Case cases[] = {
        {"test window", L"/t", [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }},
        {"full screen, key", L"/s", [](HWND w) { PostMessageW(w, WM_KEYDOWN, VK_SPACE, 0); }},
        {"full screen, mouse",
         L"/s",
         [](HWND w) {
             for (int i = 0; i < 6; ++i) PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(100 + i, 100));
         }},
        {"preview", L"/p " + HandleNumber(parent), [&](HWND) { DestroyWindow(parent); }},
    };
    for (const Case& c : cases) {
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(c.arguments));
        HWND window = saver.WaitFor(
            [&] {
                return c.arguments[1] == L'p' ? FindWindowExW(parent, nullptr, kSaverWindowClass, nullptr)
                                              : saver.TopWindow(kSaverWindowClass);
            },
            kBound);
        ASSERT_NE(window, nullptr) << c.name;
        const bool rendered = saver.WaitFor([] { return WhenRendered(100); }, kBound) != nullptr;
        EXPECT_TRUE(rendered) << c.name;
        c.end(window);
        const std::optional<DWORD> code = saver.WaitForExit(kBound);
        ASSERT_TRUE(code.has_value()) << c.name;
        EXPECT_EQ(*code, 0u);
        const std::string log = SaverProcess::ReadTraceLog();
        EXPECT_EQ(log.find("DisplayErrorMsg"), std::string::npos) << c.name;
        EXPECT_NE(log.find("CD3DScreensaver::Run() : FINISH<BR></BODY></HTML>"), std::string::npos) << c.name;
    }
}

// Registry values set for one test and removed after it, also when it fails.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size)
        : path_(path), name_(name)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, path, name, type, data, size);
    }
    ~ScopedRegistryValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, path_, name_); }

private:
    const wchar_t* path_;
    const wchar_t* name_;
};

DWORD PasswordCalls()
{
    DWORD calls = 0, size = sizeof(calls);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Brindlecove\\LumenforgeTests\\Password", L"Calls", RRF_RT_REG_DWORD,
                 nullptr, &calls, &size);
    return calls;
}

// The saver as Windows 9x runs it with a screen-saver password: PASSWORD.CPL is loaded
// and asked on input; refused, the saver renders again on new devices; accepted, it ends.
TEST(Frames, TheBuiltSaverAsksWindows9xForThePassword)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brindlecove\\LumenforgeTests\\Password");
    const wchar_t win98[] = L"win98";
    ScopedRegistryValue version(L"Software\\Wine\\AppDefaults\\Lumenforge.scr", L"Version", REG_SZ, win98,
                                sizeof(win98));
    const DWORD on = 1;
    ScopedRegistryValue usePassword(L"Control Panel\\Desktop", L"ScreenSaveUsePassword", REG_DWORD, &on, sizeof(on));
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/s"));
    HWND window = saver.WaitFor([&] { return saver.TopWindow(kSaverWindowClass); }, kBound);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(saver.WaitFor([] { return WhenRendered(50); }, kBound), nullptr);
    PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_NE(saver.WaitFor([] { return PasswordCalls() == 1 ? reinterpret_cast<HWND>(1) : nullptr; }, kBound),
              nullptr);
    const size_t framesAtRefusal = CountOf(SaverProcess::ReadTraceLog(), "DoSaver() : Render3DEnvironment<BR>");
    EXPECT_NE(saver.WaitFor([&] { return WhenRendered(framesAtRefusal + 50); }, kBound), nullptr);
    PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    const std::optional<DWORD> code = saver.WaitForExit(kBound);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(PasswordCalls(), 2u);
    const std::string log = SaverProcess::ReadTraceLog();
    EXPECT_NE(log.find("CD3DScreensaver::DoSaver() : password DLL<BR>"), std::string::npos);
    EXPECT_EQ(log.find("DisplayErrorMsg"), std::string::npos);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brindlecove\\LumenforgeTests\\Password");
}

}  // namespace
