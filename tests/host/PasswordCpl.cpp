// A stand-in PASSWORD.CPL for the Windows 9x password test: VerifyScreenSavePwd counts
// its calls under the test key and refuses the first one.
#include <windows.h>

namespace {
const wchar_t kKey[] = L"Software\\Brindlecove\\LumenforgeTests\\Password";
const wchar_t kCalls[] = L"Calls";
}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return TRUE;
    DWORD calls = 0, size = sizeof(calls), type = 0;
    if (RegQueryValueExW(key, kCalls, nullptr, &type, reinterpret_cast<BYTE*>(&calls), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        calls = 0;
    ++calls;
    RegSetValueExW(key, kCalls, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof(calls));
    RegCloseKey(key);
    return calls >= 2;
}
