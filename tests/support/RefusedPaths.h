// The forms of an existing local file that a document may not name: each reaches the
// same bytes by a route the player must never take (the device namespace, a network
// share, a URL that DirectShow's source filters or the URL monikers would follow).
// Tests hand these to every use site of the local-path check, so removing the check at
// a use site makes them fail.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RefusedPathForm {
    const char* what;
    std::wstring path;
    bool opensAsFile;  // CreateFileW opens it (under Wine too)
};

// `localPath` is an absolute drive-letter path ("C:\...\x.png") of an existing file.
inline std::vector<RefusedPathForm> RefusedFormsOf(const std::wstring& localPath)
{
    std::wstring forward = localPath;
    for (wchar_t& c : forward)
        if (c == L'\\') c = L'/';
    std::wstring share = localPath;
    share.replace(1, 1, L"$");  // C:\x -> C$\x
    return {
        {"the \\\\?\\ form", L"\\\\?\\" + localPath, true},
        {"the \\\\.\\ form", L"\\\\.\\" + localPath, true},
        {"the \\??\\ form", L"\\??\\" + localPath, true},
        {"a UNC path", L"\\\\localhost\\" + share, false},
        {"a file: URL", L"file:///" + forward, false},
        {"an http: URL", L"http://127.0.0.1/" + forward.substr(3), false},
    };
}

// The absolute form of a relative or absolute path.
inline std::wstring AbsolutePath(const std::wstring& path)
{
    wchar_t full[1024] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), 1024, full, nullptr);
    return length > 0 && length < 1024 ? std::wstring(full, length) : path;
}
