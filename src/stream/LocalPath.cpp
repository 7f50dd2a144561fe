#include "stream/LocalPath.h"

#include <windows.h>

#include <cwctype>
#include <string_view>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:" and the like: an ASCII letter then a colon.
bool IsDriveLetterPrefix(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// A port's number as Windows reads it: 0-9 and the superscript digits 1-3 (which
// Windows also maps to COM and LPT ports).
bool IsPortDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and LPT with a port digit, also with an
// extension ("nul.txt") or trailing dots and spaces, which Windows strips.
bool IsReservedDeviceName(std::wstring component)
{
    const size_t dot = component.find(L'.');
    if (dot != std::wstring::npos) component.resize(dot);
    while (!component.empty() && (component.back() == L' ' || component.back() == L'.')) component.pop_back();
    for (wchar_t& c : component) c = static_cast<wchar_t>(std::towupper(c));
    if (component == L"CON" || component == L"PRN" || component == L"AUX" || component == L"NUL" ||
        component == L"CONIN$" || component == L"CONOUT$")
        return true;
    if (component.size() == 4 && (component.compare(0, 3, L"COM") == 0 || component.compare(0, 3, L"LPT") == 0))
        return IsPortDigit(component[3]);
    return false;
}

}  // namespace

bool IsLocalPlainPath(const std::wstring& path)
{
    if (path.empty()) return false;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return false;
    if (path.compare(0, 4, L"\\??\\") == 0) return false;
    // Any colon but a drive letter's: URL schemes ("http:", "file:", "mms:"), which
    // DirectShow's source filters would open, and alternate data streams.
    const size_t colon = path.find(L':', IsDriveLetterPrefix(path) ? 2 : 0);
    if (colon != std::wstring::npos) return false;

    if (IsDriveLetterPrefix(path)) {
        const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) == DRIVE_REMOTE) return false;
    }

    size_t start = path.find_last_of(L"\\/:");
    start = (start == std::wstring::npos) ? 0 : start + 1;
    return !IsReservedDeviceName(path.substr(start));
}

std::wstring ProgramFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolderPath()
{
    const std::wstring program = ProgramFilePath();
    const size_t separator = program.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : program.substr(0, separator + 1);
}

std::wstring ResolveDocumentPath(const std::wstring& path)
{
    if (!IsLocalPlainPath(path)) return {};
    if (IsDriveLetterPrefix(path)) return path.size() > 2 && IsSeparator(path[2]) ? path : std::wstring();
    const std::wstring folder = ProgramFolderPath();
    if (folder.empty()) return {};
    if (!IsSeparator(path[0])) return folder + path;
    // Rooted on the program's drive; a program on a share has no drive to root it on.
    return IsDriveLetterPrefix(folder) ? folder.substr(0, 2) + path : std::wstring();
}

namespace {

constexpr size_t kMaxTempNameChars = 96;

bool IsFileNameCharacter(wchar_t c)
{
    return c >= 32 && std::wstring_view(L"<>:\"/\\|?*").find(c) == std::wstring_view::npos;
}

}  // namespace

std::wstring SanitisedTempFileName(const std::wstring& kind, size_t entryIndex, const std::wstring& documentPath)
{
    const size_t separator = documentPath.find_last_of(L"\\/:");
    std::wstring name = documentPath.substr(separator == std::wstring::npos ? 0 : separator + 1);
    for (wchar_t& c : name)
        if (!IsFileNameCharacter(c)) c = L'_';
    if (name.size() > kMaxTempNameChars) name.erase(0, name.size() - kMaxTempNameChars);  // keeps the extension
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
    return kind + L"-" + std::to_wstring(entryIndex) + L"-" + name;
}
