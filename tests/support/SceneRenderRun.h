// Runs the scene-render tool beside the test program as a process, its standard output
// and error captured in files of `folder`.
#pragma once

#include "support/ProgramFolder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
    DWORD status = 0xFFFFFFFF;
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string FileText(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline HANDLE InheritableFile(const std::wstring& path)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
}

// Waits up to `waitMs` for the run; a run still going then is ended (status 0xFFFFFFFF)
// so that no tool outlives its test.
inline RunResult RunSceneRender(const std::wstring& folder, const std::wstring& arguments, DWORD waitMs = 120000)
{
    const std::wstring outPath = folder + L"\\stdout.txt", errPath = folder + L"\\stderr.txt";
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + ProgramFolder() + L"scene-render.exe\" " + arguments;
    PROCESS_INFORMATION process{};
    RunResult result;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, waitMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &result.status);
        } else {
            TerminateProcess(process.hProcess, result.status);
            WaitForSingleObject(process.hProcess, 5000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    result.out = FileText(outPath);
    result.err = FileText(errPath);
    return result;
}
