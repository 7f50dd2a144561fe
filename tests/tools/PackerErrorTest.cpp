// Malformed descriptions: each error names the file and line to mend, and the packer
// produces nothing. The program itself exits non-zero and leaves no output.
#include "EffectPacker.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace {

// A pass around some pixel shader lines; the first of them is line 7.
std::string ShaderDescription(const std::string& body)
{
    return "float4 Tint = 1, 1, 1, 1\n"
           "texture Tex\n"
           "technique Main\n"
           "pass P0\n"
           "pixelshader\n"
           "ps_2_0\n" +
           body +
           "\nmov oC0, r0\n"
           "end\nend\nend\n";
}

// One malformed description and the first diagnostic it must produce; `what` only labels failure
// output.
struct ErrorCase {
    const char* what;
    std::string text;
    const char* where;     // "file:line"
    const char* message;   // a fragment of the message
};

const ErrorCase kCases[] = {
    {"unknown statement", "float4 A = 0, 0, 0, 0\nfloat5 B\n", "test.fxd:2", "unknown statement 'float5'"},
    {"wrong value count", "float2 offset = 1, 2, 3\n", "test.fxd:1", "needs 2 finite numbers"},
    {"non-finite value", "float f = nan\n", "test.fxd:1", "needs 1 finite numbers"},
    {"duplicate name", "float a\n\nfloat a\n", "test.fxd:3", "already declared at test.fxd:1"},
    {"sampler of a non-texture", "float4 T\nsampler S = T\nend\n", "test.fxd:2", "not a texture parameter"},
    {"unknown sampler state", "texture T\nsampler S = T\n  AddresU = CLAMP\nend\n", "test.fxd:3",
     "unknown sampler state 'AddresU'"},
    {"unknown pass state", "technique M\npass P\nCullMod = NONE\nend\nend\n", "test.fxd:3", "unknown pass state"},
    {"bad state value", "technique M\npass P\nSrcBlend = PURPLE\nend\nend\n", "test.fxd:3", "not a value of SrcBlend"},
    {"stage state without stage", "technique M\npass P\nTexCoordIndex = 0\nend\nend\n", "test.fxd:3", "needs a stage"},
    {"blending without its factors", "technique M\npass P\nAlphaBlendEnable = TRUE\nSrcBlend = ONE\nend\nend\n",
     "test.fxd:2", "set SrcBlend and DestBlend"},
    {"technique without end", "float a\ntechnique M\npass P\nend\n", "test.fxd:2", "technique 'M' has no 'end'"},
    {"no technique", "float a\n", "test.fxd:1", "no technique"},
    {"missing include", "float a\ninclude \"nothere.fxs\"\n", "test.fxd:2", "cannot read 'nothere.fxs'"},
    {"unknown symbol", ShaderDescription("mov r0, $Tnt"), "test.fxd:7", "'$Tnt' is neither"},
    {"texture used as a register", ShaderDescription("mov r0, $Tex"), "test.fxd:7", "sample it through a sampler"},
    {"hand-written register", ShaderDescription("mov r0, c3"), "test.fxd:7", "'c3': use parameters"},
    {"hand-written def", ShaderDescription("def c0, 1, 1, 1, 1"), "test.fxd:7", "write literals as a 'const'"},
    {"assembler error", ShaderDescription("mov r0, $Tint\nfoo r1, r0"), "test.fxd:8", "assembler:"},
    {"missing version", "technique M\npass P\npixelshader\nmov oC0, r0\nend\nend\nend\n", "test.fxd:4",
     "must start with its version"},
    {"unknown snippet", ShaderDescription("@nothing r0"), "test.fxd:7", "unknown snippet '@nothing'"},
    {"snippet argument count", "snippet two a, b\nmov %a, %b\nend\n" + ShaderDescription("@two r0"), "test.fxd:10",
     "takes 2 arguments, got 1"},
    // An error inside a snippet names the snippet's line and where it was used.
    {"error inside a snippet", "snippet bad d\nmov %d, $Missing\nend\n" + ShaderDescription("@bad r0"), "test.fxd:2",
     "used at test.fxd:10"},
};

class PackerErrors : public ::testing::TestWithParam<ErrorCase> {};

// Packs one case from memory and checks only the first diagnostic, so later errors that follow
// from it don't matter.
TEST_P(PackerErrors, ReportFileAndLine)
{
    const ErrorCase& c = GetParam();
    MemorySourceProvider files;
    files.Add("test.fxd", c.text);
    const PackResult result = PackEffect("test.fxd", files);
    EXPECT_TRUE(result.bytes.empty()) << c.what;
    // Must stop here when there are no errors, because front() on an empty list is undefined.
    ASSERT_FALSE(result.errors.Empty()) << c.what;
    const std::string first = FormatDiagnostic(result.errors.Items().front());
    // rfind with position 0 can match only at the start, making this a prefix test. The colon
    // after the line number keeps test.fxd:1 from matching test.fxd:10.
    EXPECT_EQ(first.rfind(std::string(c.where) + ": error: ", 0), 0u) << c.what << ": " << first;
    EXPECT_NE(first.find(c.message), std::string::npos) << c.what << ": " << first;
}

// Tests are numbered by their row in kCases, so inserting a row in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Malformed, PackerErrors, ::testing::ValuesIn(kCases));

TEST(PackerIncludes, ErrorInAnIncludedFileNamesThatFile)
{
    MemorySourceProvider files;
    files.Add("effects/top.fxd", "float a\ninclude \"shared.fxs\"\ntechnique M\npass P\nend\nend\n");
    files.Add("effects/shared.fxs", "const One = 1\nconst Bad = 1, x\n");
    const PackResult result = PackEffect("effects/top.fxd", files);
    ASSERT_FALSE(result.errors.Empty());
    EXPECT_EQ(result.errors.Items().front().where.file, "effects/shared.fxs");
    EXPECT_EQ(result.errors.Items().front().where.line, 2);
}

TEST(PackerIncludes, CircularIncludeIsAnError)
{
    MemorySourceProvider files;
    files.Add("a.fxs", "include \"b.fxs\"\n");
    files.Add("b.fxs", "include \"a.fxs\"\n");
    const PackResult result = PackEffect("a.fxs", files);
    ASSERT_FALSE(result.errors.Empty());
    EXPECT_NE(result.errors.Text().find("b.fxs:1: error: include of 'a.fxs'"), std::string::npos)
        << result.errors.Text();
}

// The build relies on the exit status: a bad description stops it and leaves no .fxo.
DWORD RunPacker(const std::wstring& arguments)
{
    // The quotes keep a program folder with spaces in one piece. CreateProcessW may write to the
    // command line, so it needs this mutable string, not a literal.
    std::wstring command = L"\"" + ProgramFolder() + L"effectpack.exe\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    // Waits at most a minute. A process still running then reports STILL_ACTIVE (259), which also
    // matches neither expected status.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &status);
    // The caller owns both the thread and the process handle.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(PackerProgram, ExitStatusAndOutputs)
{
    const std::wstring folder = ProgramFolder() + L"effectpack_run";
    // Fails harmlessly when the folder is left from an earlier run, which is why both outputs are
    // put into a known state below.
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring good = folder + L"\\good.fxd", bad = folder + L"\\bad.fxd";
    // `$One` is used before its const is declared, so this also needs the packer to accept later
    // declarations. The temporary stream closes at the end of the statement, so the file is
    // complete before the packer reads it.
    std::ofstream(std::filesystem::path(good)) << "technique M\npass P\npixelshader\nps_2_0\nmov r0, $One\nmov oC0, r0\nend\nend\nend\n"
                           "const One = 1, 1, 1, 1\n";
    std::ofstream(std::filesystem::path(bad)) << "technique M\npass P\nSrcBlend = PURPLE\nend\nend\n";
    // Without this, an output from an earlier run would satisfy the existence check.
    DeleteFileW((folder + L"\\good.fxo").c_str());
    // The reverse setup: an old output is planted so that the failing run has to remove it, not
    // merely write nothing.
    std::ofstream(std::filesystem::path(folder + L"\\bad.fxo")) << "stale";

    EXPECT_EQ(RunPacker(L"--out \"" + folder + L"\" \"" + good + L"\""), 0u);
    EXPECT_NE(GetFileAttributesW((folder + L"\\good.fxo").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(RunPacker(L"--out \"" + folder + L"\" \"" + bad + L"\""), 1u);
    EXPECT_EQ(GetFileAttributesW((folder + L"\\bad.fxo").c_str()), INVALID_FILE_ATTRIBUTES) << "stale output left";
}

}  // namespace
