/*
 * Checks the path of an error from its code to what the user sees. The first tests compare the
 * loaded message texts with the shared table of expected messages, then catch the message boxes
 * that report them. Others move the ErrorBox by itself with hand-computed numbers, and paint it in
 * the test window, where single pixels and pixel counts tell the frame, the box and the text
 * apart. The last test feeds frame times to the statistics text without any device.
 */
#include "HostTestSupport.h"
#include "host/ErrorBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(ErrorText, EveryCodeLoadsItsMessage)
{
    TestSaver saver;
    for (const ExpectedMessage& m : kExpectedMessages) {
        // The old content shows that LoadErrorText replaces the buffer even when it returns FALSE.
        wchar_t text[400] = L"stale";
        const BOOL found = saver.LoadErrorText(m.code, text, 400);
        EXPECT_STREQ(text, m.text) << std::hex << m.code;
        // 2100 is the general message. Codes that end there still fill in a text but report FALSE,
        // for example E_FAIL.
        EXPECT_EQ(found != FALSE, m.id != 2100) << std::hex << m.code;
    }
    // Eight characters hold seven letters and the terminator, so "No preview available" is cut to
    // "No prev".
    wchar_t small[8] = {};
    saver.LoadErrorText(kErrNoPreview, small, 8);
    EXPECT_STREQ(small, L"No prev");
}

// The program itself carries the same texts and its icon.
TEST(ErrorText, TheProgramCarriesTheStringTableAndIcon)
{
    // Loaded as data: the resources can be read while none of the program's code runs.
    HMODULE program = LoadLibraryExW(SaverProcess::ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (UINT id = 2100; id <= 2112; ++id) {
        wchar_t text[400] = {};
        LoadStringW(program, id, text, 400);
        EXPECT_STREQ(text, ExpectedText(id)) << id;
    }
    wchar_t title[200] = {};
    EXPECT_GT(LoadStringW(program, kIdsSaverTitle, title, 200), 0);
    EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(kIdiSaverIcon), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)),
              nullptr);
    FreeLibrary(program);
}

TEST(ErrorMessageBox, ShowsTheMessageUnderTheTitleAndTracesIt)
{
    TestSaver saver;
    // Has to exist before the error is displayed. The message box is modal, and without the
    // catcher's OK the call below would wait for a user.
    MessageBoxCatcher catcher;
    // The code that was passed in comes back unchanged.
    EXPECT_EQ(saver.DisplayErrorMsg(kErrMediaNotFound), kErrMediaNotFound);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, L"Screen Saver");
    EXPECT_EQ(catcher.boxes[0].text, L"Could not load required media.");
    EXPECT_TRUE(catcher.boxes[0].errorIcon);
    EXPECT_NE(ReadOwnTraceLog().find("CD3DScreensaver::DisplayErrorMsg() : Could not load required media.<BR>"),
              std::string::npos);
}

// Settings mode shows a failure of preparation in a message box instead of the dialog.
TEST(ErrorMessageBox, SettingsModeShowsTheErrorInsteadOfTheDialog)
{
    // The failed round expects one box and no dialog, the other round one dialog and no box. Each
    // round has its own saver, so no error carries over.
    for (bool failed : {true, false}) {
        TestSaver saver;
        saver.mode = kModeSettings;
        if (failed) saver.EnterErrorMode(kErrNoHardwareDevice);
        MessageBoxCatcher catcher;
        EXPECT_EQ(saver.Run(), 0);
        EXPECT_EQ(saver.configDialogs, failed ? 0 : 1);
        ASSERT_EQ(catcher.boxes.size(), failed ? 1u : 0u);
        if (failed) {
            EXPECT_EQ(catcher.boxes[0].text, L"No hardware-accelerated Direct3D devices were found.");
        }
    }
}

// A failing start of the saver is shown once, not by both the loop and Run.
TEST(ErrorMessageBox, AFailedSaverStartIsShownOnce)
{
    TestSaver saver;
    saver.mode = kModeTestWindow;
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    // Set after the windows have opened, so the failure comes from starting the saver inside Run
    // and not from opening its windows.
    saver.saverStartResult = E_OUTOFMEMORY;
    MessageBoxCatcher catcher;
    // Run returns 0 although the start failed; the message box is the only sign of the error
    // checked here.
    EXPECT_EQ(saver.Run(), 0);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, L"Not enough memory.");
}

TEST(ErrorBoxMotion, StartsCentredAndMovesAcrossTheArea)
{
    ErrorBox box;
    EXPECT_FALSE(box.Placed());
    const RECT area{0, 0, 1000, 600};
    // The box is 300 by 150, so x is (1000 - 300) / 2 = 350 and y is (600 - 150) / 2 = 225. The
    // speeds match a tenth of the area's width and a twentieth of its height per second.
    box.PlaceCentred(area);
    EXPECT_FLOAT_EQ(box.x, 350.0f);
    EXPECT_FLOAT_EQ(box.y, 225.0f);
    EXPECT_FLOAT_EQ(box.width, 300.0f);
    EXPECT_FLOAT_EQ(box.height, 150.0f);
    EXPECT_FLOAT_EQ(box.velocityX, 100.0f);
    EXPECT_FLOAT_EQ(box.velocityY, 30.0f);
    box.Step(area, 1.0f);
    EXPECT_FLOAT_EQ(box.x, 450.0f);
    EXPECT_FLOAT_EQ(box.y, 255.0f);

    // At the right edge it turns back; at the bottom too.
    box.x = 660.0f;
    box.y = 440.0f;
    // The right limit for x is 1000 - 300 = 700. From 660 the step would reach 710, so the speed
    // turns first and the move is taken from the old place: 660 - 50 = 610. Likewise y would reach
    // 455, past 450, and goes to 440 - 15 = 425.
    box.Step(area, 0.5f);
    EXPECT_FLOAT_EQ(box.velocityX, -100.0f);
    EXPECT_FLOAT_EQ(box.x, 610.0f);
    EXPECT_FLOAT_EQ(box.velocityY, -30.0f);
    EXPECT_FLOAT_EQ(box.y, 425.0f);
    // Moving left past the left edge turns it again.
    box.x = 10.0f;
    // 10 - 50 would be -40, so the speed turns and x becomes 10 + 50 = 60.
    box.Step(area, 0.5f);
    EXPECT_FLOAT_EQ(box.velocityX, 100.0f);
    EXPECT_FLOAT_EQ(box.x, 60.0f);

    // A long stall never carries the box off the area.
    box.Step(area, 3600.0f);
    const RECT r = box.Rect();
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 1000);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 600);
}

TEST(ErrorBoxMotion, PreviewBoxFillsTheAreaAndRests)
{
    ErrorBox box;
    // In the preview the box takes the whole area and both speeds are zero, so later steps have
    // nothing to move it by.
    box.PlaceFilling(RECT{0, 0, 152, 112});
    const RECT r = box.Rect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 152);
    EXPECT_EQ(r.bottom, 112);
    EXPECT_EQ(box.velocityX, 0.0f);
    EXPECT_EQ(box.velocityY, 0.0f);
}

// Opens the test window in error mode with `code` and takes the first error-mode step.
bool ShowErrorInTestWindow(TestSaver& saver, HRESULT code)
{
    saver.mode = kModeTestWindow;
    if (FAILED(saver.OpenSaverWindows())) return false;
    saver.EnterErrorMode(code);
    // The first step leaves the box at its centred place, which the tests below rely on for their
    // pixel positions.
    saver.AnimateErrorBox();
    return true;
}

// Paints `window`'s error box into a 32-bit DIB of the client size.
class PaintedWindow {
public:
    PaintedWindow(CD3DScreensaver& saver, HWND window)
    {
        GetClientRect(window, &client_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = client_.right;
        // A negative height makes the rows run from the top down, so row y starts at y * width in
        // pixels_. At 32 bits a pixel the rows need no padding.
        info.bmiHeader.biHeight = -client_.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all = client_;
        // Grey is neither the black surround nor the usual box colour, so a spot that
        // PaintErrorBox leaves out does not pass for a painted one.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        saver.PaintErrorBox(window, dc_);
        // GDI may batch its drawing; the batch must be finished before the pixels are read
        // directly from memory.
        GdiFlush();
    }
    ~PaintedWindow()
    {
        // The bitmap is deselected before it is deleted. Its pixel memory goes with it, so At must
        // not be used after this.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF At(int x, int y) const
    {
        // The DIB stores red in bits 16 to 23, whereas COLORREF keeps it in the lowest byte:
        // 0x00FF0000 becomes RGB(255, 0, 0).
        const uint32_t p = pixels_[y * client_.right + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of `rect` that are neither of the two colours.
    int CountOther(const RECT& rect, COLORREF a, COLORREF b) const
    {
        // Passing the same colour twice counts every pixel that differs from that one colour. The
        // right and bottom edges are excluded, and the rectangle must lie within the client area.
        int n = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (At(x, y) != a && At(x, y) != b) ++n;
        return n;
    }
    int CountOf(const RECT& rect, COLORREF c) const
    {
        int n = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (At(x, y) == c) ++n;
        return n;
    }

private:
    RECT client_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    // Points into the memory of bitmap_ and is not freed separately.
    uint32_t* pixels_ = nullptr;
};

// Error mode in the test window: each code's message, in a window-coloured box centred
// on the 600 x 400 client area, the rest black.
TEST(ErrorMode, EachCodeIsPaintedInTheBox)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    for (const ExpectedMessage& m : kExpectedMessages) {
        TestSaver saver;
        ASSERT_TRUE(ShowErrorInTestWindow(saver, m.code));
        EXPECT_STREQ(saver.errorText, m.text);
        const ErrorBox& box = saver.monitors[0].box;
        // The 300 by 150 box is centred on 600 by 400: (600 - 300) / 2 = 150 and (400 - 150) / 2 =
        // 125. The speeds are 600 / 10 = 60 and 400 / 20 = 20.
        EXPECT_FLOAT_EQ(box.x, 150.0f);
        EXPECT_FLOAT_EQ(box.y, 125.0f);
        EXPECT_FLOAT_EQ(box.velocityX, 60.0f);
        EXPECT_FLOAT_EQ(box.velocityY, 20.0f);
        {
            PaintedWindow painted(saver, saver.mainWindow);
            EXPECT_EQ(painted.At(5, 5), RGB(0, 0, 0));
            EXPECT_EQ(painted.At(595, 395), RGB(0, 0, 0));
            EXPECT_EQ(painted.At(150, 125), RGB(0, 0, 0)) << "frame";
            EXPECT_EQ(painted.At(155, 130), window) << "box";
            EXPECT_EQ(painted.At(445, 270), window) << "box";
            // The box spans 150 to 450 and 125 to 275; one pixel less on each side leaves out the
            // black frame.
            const RECT inside{151, 126, 449, 274};
            // Smoothed letters have edge pixels of mixed colours, so pure text colour and
            // in-between colours are added together.
            EXPECT_GT(painted.CountOf(inside, textColour) + painted.CountOther(inside, window, textColour), 20)
                << "no text drawn for " << m.id;
            // The strip above the box must be black throughout.
            EXPECT_EQ(painted.CountOther(RECT{0, 0, 600, 120}, RGB(0, 0, 0), RGB(0, 0, 0)), 0);
        }
    }
}

// Longer messages draw more text: the painting follows errorText.
TEST(ErrorMode, TheDrawnTextIsTheMessage)
{
    TestSaver saver;
    ASSERT_TRUE(ShowErrorInTestWindow(saver, kErrNoPreview));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const RECT inside{151, 126, 449, 274};
    int shortText = 0, longText = 0;
    {
        PaintedWindow painted(saver, saver.mainWindow);
        shortText = painted.CountOther(inside, window, window);
    }
    // Written straight into the saver's text, so that only the message changes between the two
    // paintings while the box stays where it is.
    wcscpy(saver.errorText, ExpectedText(2107));
    {
        PaintedWindow painted(saver, saver.mainWindow);
        longText = painted.CountOther(inside, window, window);
    }
    saver.errorText[0] = L'\0';
    {
        PaintedWindow painted(saver, saver.mainWindow);
        // With no text the inside is entirely window colour, which proves that the pixels counted
        // before belong to the message.
        EXPECT_EQ(painted.CountOther(inside, window, window), 0);
    }
    EXPECT_GT(shortText, 0);
    EXPECT_GT(longText, 2 * shortText);
}

// The window's own WM_PAINT paints the same box (read back from the window).
TEST(ErrorMode, TheWindowPaintsTheBoxItself)
{
    TestSaver saver;
    ASSERT_TRUE(ShowErrorInTestWindow(saver, kErrResetFailed));
    InvalidateRect(saver.mainWindow, nullptr, FALSE);
    // Sends WM_PAINT directly to the window procedure, so no message loop is needed before the
    // pixels are read.
    UpdateWindow(saver.mainWindow);
    HDC dc = GetDC(saver.mainWindow);
    EXPECT_EQ(GetPixel(dc, 155, 130), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 445, 270), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 580, 380), RGB(0, 0, 0));
    ReleaseDC(saver.mainWindow, dc);
}

// Frame statistics: refreshed once more than a second has passed, per unit with the
// adapter's mode and the depth format.
TEST(FrameStats, RateModeAndDepthOncePerSecond)
{
    TestSaver saver;
    // The records are filled in by hand, so the text can be built without a Direct3D device.
    saver.adapters[0] = std::make_unique<AdapterRecord>();
    saver.adapterCount = 1;
    saver.adapters[0]->desktopMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    saver.windowed = 1;
    saver.unitCount = 1;
    saver.units[0].presentParameters.EnableAutoDepthStencil = TRUE;
    saver.units[0].presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    for (int frame = 1; frame <= 4; ++frame) {
        // The times run from 0.25 to 1.0. The fourth is exactly one second and must still leave
        // the text empty, since more than a second has to pass.
        saver.appTime = 0.25f * static_cast<float>(frame);
        saver.BuildFrameStatsText();
        EXPECT_STREQ(saver.units[0].frameStatsText, L"") << frame;
    }
    saver.appTime = 1.25f;
    saver.BuildFrameStatsText();
    // This is the fifth call, at 1.25 seconds: 5 / 1.25 = 4.00 frames a second. The 32 is the bit
    // depth of X8R8G8B8.
    EXPECT_STREQ(saver.units[0].frameStatsText, L"4.00 fps (1024x768x32) (D24S8)");
    EXPECT_FLOAT_EQ(saver.framesPerSecond, 4.0f);
}

}  // namespace
