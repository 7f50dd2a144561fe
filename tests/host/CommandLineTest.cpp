/*
 * Checks how a saver command line becomes a mode, a number and a parent window. A table of lines
 * runs through ParseSaverCommandLine, and a second test pins how such a number turns into a window
 * handle. The last test joins both halves: it writes the handles of a live and a destroyed window
 * into command lines and lets TestSaver::ReadCommandLine decide whether to keep them as the
 * parent.
 */
#include "HostTestSupport.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One line with the mode and number it must give; number is 0 where the line carries none.
struct CommandLineCase {
    const wchar_t* line;
    SaverMode mode;
    uint64_t number;
};

// The first switch decides: "/s /p 5" stays full screen with number 0. Text between the letter and
// the first digit is skipped, so "/p:-12" gives 12 and "/p window 7" gives 7. An unknown letter or
// a bare slash means full screen, while a line with no switch means settings.
const CommandLineCase kCommandLines[] = {
    {L"\"C:\\Program Files\\Lumen Forge.scr\" /p 1234", kModePreview, 1234},
    {L"C:\\Lumenforge.scr -S", kModeFullScreen, 0},
    {L"C:\\Lumenforge.scr /s", kModeFullScreen, 0},
    {L"C:\\Lumenforge.scr", kModeSettings, 0},
    {L"C:\\Lumenforge.scr /c:5678", kModeSettings, 5678},
    {L"C:\\Lumenforge.scr /C 5678", kModeSettings, 5678},
    {L"C:\\Lumenforge.scr /c", kModeSettings, 0},
    {L"C:\\Lumenforge.scr /x", kModeFullScreen, 0},
    {L"C:\\Lumenforge.scr -a", kModePassword, 0},
    {L"C:\\Lumenforge.scr /a 42", kModePassword, 42},
    {L"C:\\Lumenforge.scr /t", kModeTestWindow, 0},
    {L"C:\\Lumenforge.scr /r", kModeR, 0},
    {L"C:\\Lumenforge.scr /N", kModeLinkDialog, 0},
    {L"C:\\Lumenforge.scr /p", kModePreview, 0},
    {L"C:\\Lumenforge.scr /p:-12", kModePreview, 12},
    {L"C:\\Lumenforge.scr /p window 7", kModePreview, 7},
    {L"C:\\Lumenforge.scr /s /p 5", kModeFullScreen, 0},
    {L"C:\\Lumenforge.scr  /s", kModeFullScreen, 0},
    {L"C:\\Lumenforge.scr /", kModeFullScreen, 0},
    // A dash inside the program name is not a switch.
    {L"\"C:\\my-saver.scr\"", kModeSettings, 0},
    {L"C:\\my-saver.scr", kModeSettings, 0},
    // A quoted name that never closes is the whole line.
    {L"\"C:\\Program Files\\Lumenforge.scr /s", kModeSettings, 0},
    {L"\"", kModeSettings, 0},
    {L"", kModeSettings, 0},
    // Numbers beyond 32 bits are kept (the handle takes the low half); beyond 64 they saturate.
    {L"x.scr /p 4294967296", kModePreview, 4294967296ull},
    {L"x.scr /p 18446744071562067968", kModePreview, 18446744071562067968ull},
    {L"x.scr /p 99999999999999999999999", kModePreview, std::numeric_limits<uint64_t>::max()},
};

TEST(CommandLine, EveryExampleGivesItsModeAndNumber)
{
    for (const CommandLineCase& c : kCommandLines) {
        const SaverCommandLine parsed = ParseSaverCommandLine(c.line);
        EXPECT_EQ(parsed.mode, c.mode) << Narrow(c.line);
        EXPECT_EQ(parsed.windowNumber, c.number) << Narrow(c.line);
    }
    // A null line counts as one without a switch.
    EXPECT_EQ(ParseSaverCommandLine(nullptr).mode, kModeSettings);
}

TEST(CommandLine, HandleIsTheSignExtendedLowHalf)
{
    // Going through the signed LONG makes the widening copy the top bit: on a 64-bit build
    // 0x80000000 becomes 0xFFFFFFFF80000000.
    const auto handle = [](LONG value) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(value)); };
    EXPECT_EQ(WindowFromCommandLineNumber(0), nullptr);
    // 4294967296 is 2^32, so its low half is zero and the handle is null.
    EXPECT_EQ(WindowFromCommandLineNumber(4294967296ull), nullptr);
    EXPECT_EQ(WindowFromCommandLineNumber(0x10050), handle(0x10050));
    EXPECT_EQ(WindowFromCommandLineNumber(0x80000000ull), handle(static_cast<LONG>(0x80000000u)));
    EXPECT_EQ(WindowFromCommandLineNumber(0xFFFFFFFF80000000ull), handle(static_cast<LONG>(0x80000000u)));
    // The bit above the low half is dropped, which leaves 0x20.
    EXPECT_EQ(WindowFromCommandLineNumber(0x100000020ull), handle(0x20));
    EXPECT_EQ(WindowFromCommandLineNumber(std::numeric_limits<uint64_t>::max()), handle(-1));
}

// The parent is taken only when it names a live window.
TEST(CommandLine, ParentWindowOnlyWhenItIsAWindow)
{
    HWND live = CreatePlainWindow(64, 48);
    // Both windows exist at the same time before one is destroyed, so their handle values are sure
    // to differ.
    HWND stale = CreatePlainWindow(64, 48);
    ASSERT_TRUE(live && stale);
    DestroyWindow(stale);
    // Window handles have 32 significant bits; the unsigned cast keeps the decimal text free of
    // sign-extended upper bits. One case below sets those bits on purpose and must still find the
    // live window.
    const uint64_t liveNumber = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(live));
    const uint64_t staleNumber = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(stale));

    TestSaver saver;
    struct {
        std::wstring line;
        SaverMode mode;
        HWND parent;
    } cases[] = {
        {L"\"C:\\Lumen Forge.scr\" /c:" + std::to_wstring(liveNumber), kModeSettings, live},
        {L"\"C:\\Lumen Forge.scr\" /p " + std::to_wstring(liveNumber), kModePreview, live},
        {L"x.scr /a " + std::to_wstring(liveNumber), kModePassword, live},
        {L"x.scr /c:" + std::to_wstring(liveNumber | 0xFFFFFFFF00000000ull), kModeSettings, live},
        {L"x.scr /p " + std::to_wstring(staleNumber), kModePreview, nullptr},
        {L"x.scr /c:" + std::to_wstring(staleNumber), kModeSettings, nullptr},
        {L"x.scr /p", kModePreview, nullptr},
        {L"x.scr /s " + std::to_wstring(liveNumber), kModeFullScreen, nullptr},
    };
    for (const auto& c : cases) {
        // A non-null start value means that a case expecting nullptr passes only if
        // ReadCommandLine itself clears the field.
        saver.parentWindow = reinterpret_cast<HWND>(1);
        EXPECT_EQ(saver.ReadCommandLine(c.line.c_str()), c.mode) << Narrow(c.line);
        EXPECT_EQ(saver.parentWindow, c.parent) << Narrow(c.line);
    }
    DestroyWindow(live);
}

}  // namespace
