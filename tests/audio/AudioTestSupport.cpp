/*
 * Makes the inputs and the message loop that the sound tests run on. PcmWav bytes can be given to
 * ManagerWithFiles, which stores them in memory as a document would and reads them back through
 * the real manager. Messages for the window reach g_audioMessageHandler through the window
 * procedure, on the thread that dispatches them in PumpUntil.
 */
#include "AudioTestSupport.h"

#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"


std::function<void(UINT, WPARAM, LPARAM)> g_audioMessageHandler;

std::vector<uint8_t> PcmWav(uint32_t rate, uint16_t channels, uint32_t frames)
{
    const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
    const uint32_t dataBytes = frames * blockAlign;
    ByteBuilder b;
    // The RIFF size leaves out its own 8-byte header: 1600 mono frames give 3200 data bytes and a
    // stored size of 3236.
    b.Raw("RIFF", 4).U32(4 + 8 + 16 + 8 + dataBytes).Raw("WAVE", 4);
    b.Raw("fmt ", 4).U32(16).U16(WAVE_FORMAT_PCM).U16(channels).U32(rate).U32(rate * blockAlign).U16(blockAlign).U16(16);
    b.Raw("data", 4).U32(dataBytes);
    // A rising ramp that restarts every 40 samples; its peak, 39 * 800 = 31200, still fits a
    // signed 16-bit sample.
    for (uint32_t i = 0; i < frames * channels; ++i) b.U16(static_cast<uint16_t>((i % 40) * 800));
    return b.bytes;
}

namespace {

LRESULT CALLBACK AudioWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_audioMessageHandler) g_audioMessageHandler(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND AudioWindow()
{
    // Created on the first call and shared by later ones; without WS_VISIBLE it stays hidden.
    static HWND window = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = AudioWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LumenAudioTest";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, L"LumenAudioTest", L"audio", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return window;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick counter wraps.
        if (GetTickCount() - start >= timeoutMs) return done();
        // Waits at most 10 ms, so `done` is polled even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::unique_ptr<DS_DocResManager> ManagerWithFiles(const std::vector<std::pair<FileLinkKey, std::vector<uint8_t>>>& files)
{
    // Version 2: image frames, durations, linked files.
    ByteBuilder body;
    body.I32(0).I32(0).I32(static_cast<int32_t>(files.size()));
    for (const auto& [key, bytes] : files) {
        body.Str(key.path).I64(key.stamp).I32(1);
        body.U32(0).Str(L"").U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes).Str(key.path);
    }
    auto manager = std::make_unique<DS_DocResManager>(nullptr);
    StoredReader stored(body.bytes);
    manager->Read(stored.archive, 2);
    // The returned pointer stays the owner, so the caller must keep it while links are resolved
    // through the global.
    g_docResManager = manager.get();
    return manager;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    // An empty file, or one of 64 MiB or more, gives an empty vector, just as a missing file does.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 26)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}

std::vector<uint8_t> TestDataFile(const std::wstring& name)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program);
    // Keeps the trailing backslash, so the subfolder can be appended directly.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return ReadWholeFile(folder + L"audio_data\\" + name);
}
