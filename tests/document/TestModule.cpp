// A module with code and a resource. Loading it as data must find the resource
// without running DllMain, which would leave a mark in the process environment.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"LUMEN_TEST_MODULE_RAN", L"1");
    return TRUE;
}
