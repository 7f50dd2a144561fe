/*
 * Builds paths in the temporary folder and writes byte blocks to files; an empty path from the
 * first function makes the second fail.
 */
#include "audio/TempFile.h"

#include "stream/LocalPath.h"

#include <windows.h>

std::wstring TempFilePathFor(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath)
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return std::wstring();  // never a file in the current folder
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    return path + SanitisedTempFileName(kind, entryIndex, documentPath);
}

bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size)
{
    if (path.empty()) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool complete = true;
    while (size > 0 && complete) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 256 MiB: 600 MiB
        // becomes 256, 256 and 88.
        const DWORD chunk = static_cast<DWORD>(size > 0x10000000 ? 0x10000000 : size);
        DWORD written = 0;
        // A short write counts as failure and ends the loop.
        complete = WriteFile(file, bytes, chunk, &written, nullptr) && written == chunk;
        bytes += chunk;
        size -= chunk;
    }
    CloseHandle(file);
    return complete;
}
