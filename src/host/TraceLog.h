// The HTML trace log: always on, written beside the program as "<module path>.html",
// truncated when opened. Each entry is "method() : detail<BR>", written with one call
// to the file so nothing waits in a buffer. The text is UTF-8 without a byte-order
// mark (plain ASCII for every entry the host writes).
//
// A saver runs all night and writes entries per loop turn and per window message, so
// the log stops adding entries once it reaches its size cap; it then notes the cut
// once, and its header and closing tag are always kept.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

class TraceLog {
public:
    static constexpr uint64_t kDefaultCapBytes = 4u * 1024u * 1024u;
    static constexpr std::wstring_view kHeader =
        L"<HTML><BODY><style>body { background-color: white; color: black; font-family: arial; font-size: 11}</style>";
    static constexpr std::wstring_view kClosing = L"</BODY></HTML>";
    // Written once, in place of the first entry that would pass the cap.
    static constexpr std::wstring_view kCapNote = L"TraceLog() : size limit reached, later entries are not written<BR>";

    // Creates or truncates the file at `path` (shared for reading and writing) and
    // writes the header. When the file cannot be opened every later write does nothing.
    explicit TraceLog(const std::wstring& path, uint64_t capBytes = kDefaultCapBytes);
    // Writes the closing tag and closes the file.
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
    void Entry(std::wstring_view method, std::wstring_view detail);
    uint64_t BytesWritten() const { return written_; }

private:
    void Write(std::wstring_view text);
    // Writes the UTF-8 bytes of utf8_.
    void WriteEncoded();

    // The entry being written and its UTF-8 bytes: kept between entries, so an entry that
    // fits their capacity (every one the saver writes per frame) allocates nothing.
    static constexpr size_t kEntryCapacity = 512;
    std::wstring entry_;
    std::string utf8_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t written_ = 0;
    uint64_t cap_ = 0;
    bool capped_ = false;
};

// The process's log: null until the first entry, closed at process exit.
extern TraceLog* g_traceLog;

// Opens the process's log on first use (beside the program) and returns it.
TraceLog& OpenTraceLog();
// Writes the closing tag and clears g_traceLog; runs as a static destructor.
void CloseTraceLog();
// One entry in the process's log.
void TraceEntry(std::wstring_view method, std::wstring_view detail);
