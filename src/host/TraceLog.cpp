#include "host/TraceLog.h"

#include "stream/LocalPath.h"

TraceLog* g_traceLog = nullptr;

namespace {

// The log closes when static objects are destroyed at process exit.
struct TraceLogCloser {
    ~TraceLogCloser() { CloseTraceLog(); }
} s_traceLogCloser;

// `text` as UTF-8 in `out` (resized; reused capacity allocates nothing); empty on failure.
void EncodeUtf8(std::wstring_view text, std::string& out)
{
    out.clear();
    if (text.empty()) return;
    const int units = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, out.data(), bytes, nullptr, nullptr);
}

// The program's full module path with ".html" appended; empty when it cannot be read.
std::wstring TraceLogPath()
{
    const std::wstring program = ProgramFilePath();
    return program.empty() ? program : program + L".html";
}

}  // namespace

TraceLog::TraceLog(const std::wstring& path, uint64_t capBytes) : cap_(capBytes)
{
    entry_.reserve(kEntryCapacity);
    utf8_.reserve(kEntryCapacity * 3);
    if (!path.empty())
        file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    Write(kHeader);
}

TraceLog::~TraceLog()
{
    Write(kClosing);
    if (IsOpen()) CloseHandle(file_);
}

void TraceLog::Entry(std::wstring_view method, std::wstring_view detail)
{
    if (!IsOpen() || capped_) return;
    entry_.clear();
    entry_.append(method).append(L"() : ").append(detail).append(L"<BR>");
    EncodeUtf8(entry_, utf8_);
    // Room is kept for the note and the closing tag, so the file never passes the cap.
    const uint64_t reserved = kCapNote.size() + kClosing.size();
    if (written_ + utf8_.size() + reserved > cap_) {
        capped_ = true;
        Write(kCapNote);
        return;
    }
    WriteEncoded();
}

void TraceLog::Write(std::wstring_view text)
{
    EncodeUtf8(text, utf8_);
    WriteEncoded();
}

void TraceLog::WriteEncoded()
{
    if (!IsOpen()) return;
    DWORD done = 0;
    if (!utf8_.empty() && WriteFile(file_, utf8_.data(), static_cast<DWORD>(utf8_.size()), &done, nullptr))
        written_ += done;
}

TraceLog& OpenTraceLog()
{
    if (!g_traceLog) g_traceLog = new TraceLog(TraceLogPath());
    return *g_traceLog;
}

void CloseTraceLog()
{
    delete g_traceLog;
    g_traceLog = nullptr;
}

void TraceEntry(std::wstring_view method, std::wstring_view detail)
{
    OpenTraceLog().Entry(method, detail);
}
