/*
 * Checks the HTML trace log by comparing whole files, byte for byte, with strings built from the
 * constants below. The tests that get a file let the TraceLog go out of scope first, since the
 * closing tags are written at its end, and delete the file afterwards.
 */
#include "HostTestSupport.h"
#include "host/TraceLog.h"

#include <gtest/gtest.h>

namespace {

const std::string kHeader =
    "<HTML><BODY><style>body { background-color: white; color: black; font-family: arial; font-size: 11}</style>";
const std::string kClosing = "</BODY></HTML>";
const std::string kCapNote = "TraceLog() : size limit reached, later entries are not written<BR>";

// GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
std::wstring TempLogPath(const wchar_t* name)
{
    wchar_t directory[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, directory);
    return std::wstring(directory) + name;
}

TEST(TraceLog, WritesHeaderEntriesAndClosingInUtf8)
{
    const std::wstring path = TempLogPath(L"lumen_trace_entries.html");
    {
        TraceLog log(path);
        ASSERT_TRUE(log.IsOpen());
        log.Entry(L"CD3DScreensaver::Run", L"START");
        // Each entry is in the file at once (another reader may look while it runs).
        EXPECT_EQ(ReadFileBytes(path), kHeader + "CD3DScreensaver::Run() : START<BR>");
        log.Entry(L"CD3DScreensaver::SaverProc", L"uMsg = 15");
        // The last letter is one wide character but two bytes in UTF-8, C3 A9.
        log.Entry(L"A", L"caf\u00e9");
    }
    EXPECT_EQ(ReadFileBytes(path), kHeader + "CD3DScreensaver::Run() : START<BR>" +
                                       "CD3DScreensaver::SaverProc() : uMsg = 15<BR>" + "A() : caf\xC3\xA9<BR>" +
                                       kClosing);
    DeleteFileW(path.c_str());
}

TEST(TraceLog, TruncatesAnOldLog)
{
    const std::wstring path = TempLogPath(L"lumen_trace_truncate.html");
    { TraceLog log(path); log.Entry(L"Old", std::wstring(5000, L'x')); }
    { TraceLog log(path); }
    EXPECT_EQ(ReadFileBytes(path), kHeader + kClosing);
    DeleteFileW(path.c_str());
}

// A log left running all night stops at its cap with its header, a note and its closing tag.
TEST(TraceLog, StopsAddingEntriesAtItsCap)
{
    const std::wstring path = TempLogPath(L"lumen_trace_cap.html");
    const std::string entry = "M() : 0123456789<BR>";
    // Room for exactly three entries of 20 bytes with the note and the closing tags. A fourth
    // entry would take space those two need.
    const uint64_t cap = kHeader.size() + 3 * entry.size() + kCapNote.size() + kClosing.size();
    {
        TraceLog log(path, cap);
        for (int i = 0; i < 1000; ++i) log.Entry(L"M", L"0123456789");
        // The closing tags are not written yet, so their size is added to the count.
        EXPECT_LE(log.BytesWritten() + kClosing.size(), cap);
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes, kHeader + entry + entry + entry + kCapNote + kClosing);
    EXPECT_LE(bytes.size(), cap);
    DeleteFileW(path.c_str());
}

TEST(TraceLog, AnUnwritableLogIsIgnored)
{
    // Opening a file does not create its folder, so this open fails.
    TraceLog log(TempLogPath(L"no such folder\\lumen.html"));
    EXPECT_FALSE(log.IsOpen());
    log.Entry(L"CD3DScreensaver::Run", L"START");
    EXPECT_EQ(log.BytesWritten(), 0u);
}

}  // namespace
