// Module resources: data-only loading, 16-bit ids, and the path check every
// document path passes.
#include "stream/LocalPath.h"
#include "stream/ModuleResources.h"
#include "stream/Records.h"
#include "support/ProgramFolder.h"
#include "support/RefusedPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Bytes of the "DDS" 5 resource that the test program embeds.
constexpr char kEmbedded[] = "lumenforge test resource";

// A null module stands for the test program itself. The string is built from the returned size, so
// the comparison also fails if the size is off by one or counts a terminating null.
TEST(ModuleResources, ProgramResourcesAndSixteenBitIds)
{
    const ResourceBytes found = FindModuleResource(nullptr, L"DDS", 5);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.size), kEmbedded);

    // 0x10005 would be taken as a string pointer by FindResourceW; masking it would
    // wrongly find id 5. It is a missing resource.
    EXPECT_FALSE(FindModuleResource(nullptr, L"DDS", 0x10005));
    EXPECT_FALSE(FindModuleResource(nullptr, L"DDS", 0xFFFFFFFFu));
    EXPECT_FALSE(FindModuleResource(nullptr, L"DDS", 0));
    EXPECT_FALSE(FindModuleResource(nullptr, L"DDS", 6));
}

TEST(ModuleResources, ModulesAreMappedAsDataAndTheirCodeNeverRuns)
{
    // Deletes the variable first, so a value inherited from the environment cannot look like the
    // module's own mark.
    SetEnvironmentVariableW(L"LUMEN_TEST_MODULE_RAN", nullptr);
    const std::wstring path = ProgramFolder() + L"test_module.dll";
    HMODULE module = LoadDataModule(path);
    ASSERT_NE(module, nullptr);
    const ResourceBytes found = FindModuleResource(module, L"DDS", 3);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.size), "bytes of the module");
    // With no buffer the call returns the size needed, which is at least 1 for an existing
    // variable, even an empty one. So 0 means that it was not set.
    EXPECT_EQ(GetEnvironmentVariableW(L"LUMEN_TEST_MODULE_RAN", nullptr, 0), 0u) << "the module's DllMain ran";

    // The record takes the same path and id through its own loading, and must end up with the same
    // bytes as the direct lookup above.
    ResourceRecord record(3, path);
    ASSERT_TRUE(record.LoadFromModule());
    EXPECT_EQ(record.Size(), std::strlen("bytes of the module"));

    // These forms are derived from the path that has just loaded. Both the bare loader and the
    // record must refuse each of them.
    for (const RefusedPathForm& form : RefusedFormsOf(path)) {
        EXPECT_EQ(LoadDataModule(form.path), nullptr) << form.what;
        ResourceRecord refused(3, form.path);
        EXPECT_FALSE(refused.LoadFromModule()) << form.what;
    }
}

TEST(ModuleResources, AMissingModuleFallsBackToTheProgram)
{
    // The program holds id 5 but the named module does not exist, so the 24 bytes that arrive can
    // only be the program's own.
    ResourceRecord record(5, L"no_such_module.dll");
    ASSERT_TRUE(record.LoadFromModule());
    EXPECT_EQ(record.Size(), std::strlen(kEmbedded));

    // Id 77 is found neither in a module nor in the program. The two old bytes are put in first to
    // tell a record left alone (size 2) from one that was cleared (size 0).
    ResourceRecord missing(77, L"no_such_module.dll");
    const uint8_t old[] = {1, 2};
    missing.SetData(old, 2);
    EXPECT_FALSE(missing.LoadFromModule());
    EXPECT_EQ(missing.Size(), 2u) << "a failed load leaves the record unchanged";
}

TEST(LocalPaths, DocumentPathsThatReachTheNetworkOrADeviceAreRefused)
{
    struct Case {
        const wchar_t* path;
        bool allowed;
    };
    // Some neighbouring cases mark the edges of the rules. An extension does not make a device
    // name acceptable, but a longer name does: COM1.dll is refused, console.dll and com10 pass.
    // The superscripts 1 to 3 count as device digits, while superscript 4 (U+2074) does not. A
    // colon passes only right after a leading drive letter, so 1:x.dll and lake.png:hidden are
    // both refused.
    const Case cases[] = {
        {L"common_res.dll", true},
        {L"C:\\scenes\\lake.png", true},
        {L"pictures/lake.jpg", true},
        {L"\\\\server\\share\\common_res.dll", false},
        {L"//server/share/common_res.dll", false},
        {L"\\/server\\x.dll", false},
        {L"\\\\.\\PhysicalDrive0", false},
        {L"\\\\?\\C:\\x.dll", false},
        {L"\\??\\C:\\x.dll", false},
        {L"C:\\scenes\\NUL", false},
        {L"con", false},
        {L"COM1.dll", false},
        {L"C:\\dir\\lpt9.txt", false},
        {L"COM0", false},
        {L"lpt0.dll", false},
        {L"C:\\dir\\COM\u00B9", false},
        {L"com\u00B2.txt", false},
        {L"LPT\u00B3", false},
        {L"C:\\dir\\lpt\u00B9.dll", false},
        {L"COM\u2074", true},
        {L"C:\\dir\\com10", true},
        {L"C:\\console.dll", true},
        {L"c:relative.dll", true},
        {L"http://host/x.mp3", false},
        {L"file:///C:/x.png", false},
        {L"mms:x.wma", false},
        {L"C:\\scenes\\lake.png:hidden", false},
        {L"1:x.dll", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLocalPlainPath(c.path), c.allowed) << testing::PrintToString(c.path);
    EXPECT_EQ(LoadDataModule(L"\\\\server\\share\\common_res.dll"), nullptr);
    EXPECT_EQ(LoadDataModule(L"COM\u00B9"), nullptr);
}

// An empty result means that the path has no usable place. That is stricter than IsLocalPlainPath,
// which accepts c:relative.dll while this resolves it to nothing. Accepted paths are joined as
// text: the .. parts and forward slashes stay as they were written.
TEST(LocalPaths, RelativeDocumentPathsLieInTheProgramFolder)
{
    const std::wstring folder = ProgramFolder();
    // The folder must hold at least a drive and a separator, such as C:\, before its first two
    // characters are taken as the drive. A path with one leading backslash is put on that drive:
    // for a program in D:\app\, \scenes\lake.png becomes D:\scenes\lake.png.
    ASSERT_GE(folder.size(), 3u);
    const std::wstring drive = folder.substr(0, 2);
    struct Case {
        std::wstring path;
        std::wstring resolved;
    };
    const Case cases[] = {
        {L"common_res.dll", folder + L"common_res.dll"},
        {L"pictures/lake.jpg", folder + L"pictures/lake.jpg"},
        {L"..\\music\\track.mp3", folder + L"..\\music\\track.mp3"},
        {L"\\scenes\\lake.png", drive + L"\\scenes\\lake.png"},
        {L"C:\\scenes\\lake.png", L"C:\\scenes\\lake.png"},
        {L"c:/scenes/lake.png", L"c:/scenes/lake.png"},
        {L"c:relative.dll", L""},  // the drive's own current directory
        {L"\\\\server\\share\\x.dll", L""},
        {L"COM0", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveDocumentPath(c.path), c.resolved) << testing::PrintToString(c.path);
}

// A copy of the test module at `path` for one test, deleted with it.
class ModuleCopy {
public:
    explicit ModuleCopy(std::wstring path) : path_(std::move(path))
    {
        // FALSE lets the copy overwrite an existing file, so a leftover of an earlier run does no
        // harm. Callers must check Copied() before they rely on the file.
        copied_ = CopyFileW((ProgramFolder() + L"test_module.dll").c_str(), path_.c_str(), FALSE) != 0;
    }
    // Windows does not delete a DLL that is still mapped, so a module loaded from this copy has to
    // be freed before the object goes out of scope.
    ~ModuleCopy() { DeleteFileW(path_.c_str()); }
    bool Copied() const { return copied_; }

private:
    std::wstring path_;
    bool copied_ = false;
};

// A fresh folder under the temporary folder, removed (when empty) at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The path keeps its trailing backslash, so callers append a file name directly. A folder
        // that already exists is used as it is.
        path_ = std::wstring(temp) + name + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveDirectoryW(path_.c_str()); }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// A stored module name ("common_res.dll" in every real document) is found in the
// program's folder and nowhere else: not in the current directory, not on PATH.
TEST(LocalPaths, AModuleNameIsLookedForOnlyInTheProgramFolder)
{
    wchar_t oldDirectory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, oldDirectory);
    // 32767 characters is the Windows limit for an environment variable. On success the call
    // returns the length without the terminating null, so the resize trims the string to the exact
    // value to restore later.
    std::wstring oldPath(32767, L'\0');
    oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), static_cast<DWORD>(oldPath.size())));

    // The folders are declared outside the inner block on purpose. The copies are deleted at its
    // end, then the current directory is moved back, and only then are the folders removed;
    // Windows removes neither a filled folder nor the process's current directory.
    const ScratchFolder current(L"lumen-current-dir"), onPath(L"lumen-on-path");
    {
        // Each copy has a name that exists in one place only, so a successful load tells which
        // place was searched.
        const ModuleCopy inCurrent(current.Path() + L"lumen_current_only.dll");
        const ModuleCopy inPath(onPath.Path() + L"lumen_path_only.dll");
        const ModuleCopy beside(ProgramFolder() + L"lumen_beside.dll");
        ASSERT_TRUE(inCurrent.Copied() && inPath.Copied() && beside.Copied());
        ASSERT_TRUE(SetCurrentDirectoryW(current.Path().c_str()));
        SetEnvironmentVariableW(L"PATH", (onPath.Path() + L";" + oldPath).c_str());

        EXPECT_EQ(LoadDataModule(L"lumen_current_only.dll"), nullptr) << "found in the current directory";
        EXPECT_EQ(LoadDataModule(L"lumen_path_only.dll"), nullptr) << "found on PATH";
        // A record whose module is missing falls back to the program, so this expects the program
        // to have no "DDS" resource 3 of its own.
        ResourceRecord fromPath(3, L"lumen_path_only.dll");
        EXPECT_FALSE(fromPath.LoadFromModule()) << "found on PATH";

        HMODULE module = LoadDataModule(L"lumen_beside.dll");
        ASSERT_NE(module, nullptr) << "the program's own folder";
        const ResourceBytes found = FindModuleResource(module, L"DDS", 3);
        ASSERT_TRUE(found);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.size), "bytes of the module");
        FreeLibrary(module);  // so that its copy can go
    }
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    SetCurrentDirectoryW(oldDirectory);
}

// The refused forms the use sites' tests hand over reach an existing file: each would
// open if its check were gone, so those tests cannot pass by the file's absence.
TEST(LocalPaths, TheRefusedFormsOfAFileWouldOpenIt)
{
    const std::wstring path = ProgramFolder() + L"test_module.dll";
    for (const RefusedPathForm& form : RefusedFormsOf(path)) {
        EXPECT_FALSE(IsLocalPlainPath(form.path)) << form.what;
        // Forms not marked as opening are checked for refusal only; the rest must open here with a
        // plain CreateFileW.
        if (!form.opensAsFile) continue;
        HANDLE file = CreateFileW(form.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << form.what;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
}

}  // namespace
