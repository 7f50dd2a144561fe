// scene-render as the developers run it: a process beside the test program, given a
// document file, writing PNG frames and a timing line; an unreadable document ends it
// with status 2. The document it plays is left for the CTest entry that runs the tool
// through the emulator.
#include "slides/SlideTestSupport.h"

#include "support/ProgramFolder.h"
#include "support/SceneRenderRun.h"

#include <d3dx9tex.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }


class SceneRenderTest : public SlideFixture {
protected:
    // Two slides of 1 + 1 + 1 s, written where the CTest entry of the tool finds it.
    std::wstring WriteSceneFile()
    {
        SlideRecipe red, blue;
        blue.picture = kBluePicture;
        red.fadeIn = red.display = red.fadeOut = blue.fadeIn = blue.display = blue.fadeOut = 1;
        const std::vector<uint8_t> bytes = WriteDocument({red, blue});
        const std::wstring path = folder_ + L"\\scene.dds";
        std::ofstream(std::filesystem::path(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The pixel at the centre of a written frame, read through a lockable render target.
    Rgba FrameCentre(const std::wstring& file)
    {
        ComHolder<IDirect3DSurface9> surface;
        if (FAILED(device_->CreateRenderTarget(160, 120, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               surface.Receive(), nullptr)) ||
            FAILED(D3DXLoadSurfaceFromFileW(surface.Get(), nullptr, nullptr, file.c_str(), nullptr, D3DX_FILTER_NONE,
                                            0, nullptr))) {
            ADD_FAILURE() << "cannot read the frame back";
            return {};
        }
        return ProbeSurface(surface.Get()).At(80, 60);
    }

    const std::wstring folder_ = [] {
        const std::wstring folder = ProgramFolder() + L"scene-render-run";
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }();
};

TEST_F(SceneRenderTest, PlaysADocumentIntoPngFramesAndReportsTimes)
{
    const std::wstring document = WriteSceneFile();
    const std::wstring frames = folder_ + L"\\frames";
    const RunResult run = RunSceneRender(folder_, L"--document \"" + document + L"\" --size 160x120 --fps 10 "
                                                  L"--seconds 3 --placement 1 --png \"" + frames + L"\" --every 10");
    ASSERT_EQ(run.status, 0u) << run.err;
    std::smatch m;
    const std::regex last(R"(frames=30 load_ms=[0-9.]+ mean_ms=[0-9.]+ p95_ms=[0-9.]+ max_ms=[0-9.]+ peak_mb=([0-9.]+)\r?\n$)");
    ASSERT_TRUE(std::regex_search(run.out, m, last)) << run.out;
    EXPECT_GT(std::stod(m[1].str()), 1.0) << "a process with a device holds more than a megabyte at its peak";
    const std::regex kept(R"(kept=(\d+) random=[0-9A-F]{8}\r?\n)");
    std::vector<std::string> keptFrames;
    for (auto k = std::sregex_iterator(run.out.begin(), run.out.end(), kept); k != std::sregex_iterator(); ++k)
        keptFrames.push_back((*k)[1].str());
    EXPECT_EQ(keptFrames, (std::vector<std::string>{"0", "10", "20"})) << "the random state at each written frame";
    for (const wchar_t* name : {L"frame-00000.png", L"frame-00010.png", L"frame-00020.png"}) {
        D3DXIMAGE_INFO info{};
        ASSERT_TRUE(SUCCEEDED(D3DXGetImageInfoFromFileW((frames + L"\\" + name).c_str(), &info))) << name;
        EXPECT_EQ(info.Width, 160u);
        EXPECT_EQ(info.Height, 120u);
    }
    const Rgba shown = FrameCentre(frames + L"\\frame-00010.png");
    EXPECT_TRUE(shown.r > 240 && shown.g < 15 && shown.b < 15) << "the red picture after its fade-in: " << ToString(shown);
    EXPECT_FALSE(FileExists(frames + L"\\frame-00005.png")) << "only every 10th frame";
    EXPECT_FALSE(FileExists(frames + L"\\frame-00030.png"));
}

TEST_F(SceneRenderTest, AnUnreadableDocumentEndsWithStatusTwo)
{
    const std::wstring garbage = folder_ + L"\\garbage.dds";
    std::ofstream(std::filesystem::path(garbage), std::ios::binary) << "this is not a scene document at all";
    const RunResult run = RunSceneRender(folder_, L"--document \"" + garbage + L"\"");
    EXPECT_EQ(run.status, 2u);
    EXPECT_NE(run.err.find("unreadable"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;

    const RunResult missing = RunSceneRender(folder_, L"--document \"" + folder_ + L"\\none.dds\"");
    EXPECT_EQ(missing.status, 2u) << missing.err;
}

TEST_F(SceneRenderTest, AFractionOfAFrameCountIsRefused)
{
    for (const wchar_t* every : {L"0.5", L"1.5", L"0", L"-3"}) {
        const RunResult run = RunSceneRender(folder_, std::wstring(L"--seconds 1 --every ") + every);
        EXPECT_EQ(run.status, 1u) << "--every " << testing::PrintToString(std::wstring(every)) << ": " << run.err;
        EXPECT_NE(run.err.find("--every needs"), std::string::npos) << run.err;
    }
}

// Windows of written frames besides every K-th, each with its plain-picture companion,
// and a late start that keeps the show's timing: frame 10 still shows the first slide
// (red) and frame 25 the second (blue) fading in, as from 0.
TEST_F(SceneRenderTest, WritesWindowsWithPlainCompanionsAndStartsLateOnTheSameTiming)
{
    const std::wstring document = WriteSceneFile();
    for (const wchar_t* start : {L"0", L"604800"}) {
        const std::wstring frames = folder_ + L"\\frames-" + start;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(frames), ignored);  // frames of an earlier run
        const RunResult run =
            RunSceneRender(folder_, L"--document \"" + document + L"\" --size 160x120 --fps 10 --seconds 3 --png \"" +
                                        frames + L"\" --every 10 --window 13:20:3 --window 25:26:1 --plain --start " +
                                        start);
        ASSERT_EQ(run.status, 0u) << run.err;
        for (const wchar_t* n : {L"00000", L"00010", L"00013", L"00016", L"00019", L"00020", L"00025"}) {
            EXPECT_TRUE(FileExists(frames + L"\\frame-" + n + L".png")) << n;
            EXPECT_TRUE(FileExists(frames + L"\\plain-" + n + L".png")) << n;
        }
        for (const wchar_t* n : {L"00014", L"00022", L"00026"})
            EXPECT_FALSE(FileExists(frames + L"\\frame-" + n + L".png")) << n;
        const Rgba red = FrameCentre(frames + L"\\frame-00010.png"), plainRed = FrameCentre(frames + L"\\plain-00010.png");
        EXPECT_TRUE(red.r > 240 && red.g < 15 && red.b < 15) << start << ": " << ToString(red);
        EXPECT_TRUE(plainRed.r > 240 && plainRed.g < 15 && plainRed.b < 15) << start << ": " << ToString(plainRed);
        const Rgba blue = FrameCentre(frames + L"\\frame-00025.png");
        EXPECT_TRUE(blue.r < 15 && blue.b > 80 && blue.b < 175) << start << ": the blue slide half faded in, "
                                                                 << ToString(blue);
    }
    for (const wchar_t* bad : {L"--start -1", L"--start x", L"--window 5:5:1", L"--window 1:9:0", L"--window 1:9",
                               L"--window 1:9:2:4"}) {
        const RunResult run = RunSceneRender(folder_, std::wstring(L"--seconds 1 ") + bad);
        EXPECT_EQ(run.status, 1u) << testing::PrintToString(std::wstring(bad)) << ": " << run.err;
    }
}

// With --slides the device is timed: a row per slide played, each frame counted once, its
// own work (the frame less its device calls) within its frame time, and the frames it
// writes equal to an untimed run's byte for byte.
TEST_F(SceneRenderTest, SlidesTableRowsPerSlideAndTheTimedDeviceChangesNoPixel)
{
    const std::wstring document = WriteSceneFile();
    const std::wstring plain = folder_ + L"\\untimed", timed = folder_ + L"\\timed";
    const std::wstring common = L"--document \"" + document + L"\" --size 160x120 --fps 10 --seconds 3 --every 5 --png \"";
    const RunResult untimedRun = RunSceneRender(folder_, common + plain + L"\"");
    const RunResult run = RunSceneRender(folder_, common + timed + L"\" --slides");
    ASSERT_EQ(untimedRun.status, 0u) << untimedRun.err;
    ASSERT_EQ(run.status, 0u) << run.err;

    const std::regex row(R"(slide=(\d+) light=(\S+) frames=(\d+) p95_ms=([0-9.]+) own_p95_ms=([0-9.]+) max_ms=([0-9.]+)\r?\n)");
    std::vector<size_t> slides;
    size_t frames = 0;
    for (auto r = std::sregex_iterator(run.out.begin(), run.out.end(), row); r != std::sregex_iterator(); ++r) {
        const std::smatch& m = *r;
        slides.push_back(std::stoul(m[1].str()));
        frames += std::stoul(m[3].str());
        EXPECT_EQ(m[2].str(), "DS_2D_Light");
        EXPECT_LE(std::stod(m[5].str()), std::stod(m[4].str())) << "own work within the frame: " << m[0].str();
        EXPECT_LE(std::stod(m[4].str()), std::stod(m[6].str())) << m[0].str();
    }
    EXPECT_EQ(slides, (std::vector<size_t>{0, 1})) << "the red slide shows 2 s, then the blue one: " << run.out;
    EXPECT_EQ(frames, 30u) << run.out;
    EXPECT_NE(run.out.find("\nframes=30 "), std::string::npos) << "the last line follows the table: " << run.out;

    for (const wchar_t* n : {L"00000", L"00005", L"00010", L"00015", L"00020", L"00025"}) {
        const std::string a = FileText(plain + L"\\frame-" + n + L".png"), b = FileText(timed + L"\\frame-" + n + L".png");
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_TRUE(a == b) << "frame " << testing::PrintToString(std::wstring(n)) << " differs with the timed device";
    }
}

// The references the whole-show bench sets beside the show, each run on its own.
TEST_F(SceneRenderTest, DecodeAndBareModesPrintTheirLines)
{
    const std::wstring document = WriteSceneFile();
    struct Case {
        const wchar_t* arguments;
        const char* line;  // what the output must end with
    } const cases[] = {
        // The document stores two pictures, red and blue: two textures decoded.
        {L"--decode", R"(^pictures=2 read_ms=[0-9.]+ decode_ms=[0-9.]+ peak_mb=[0-9.]+\r?\n$)"},
        {L"--bare --fps 10 --seconds 2",
         R"(^frames=20 load_ms=[0-9.]+ mean_ms=[0-9.]+ p95_ms=[0-9.]+ max_ms=[0-9.]+ peak_mb=[0-9.]+\r?\n$)"},
    };
    for (const Case& c : cases) {
        const RunResult run =
            RunSceneRender(folder_, L"--document \"" + document + L"\" --size 160x120 " + std::wstring(c.arguments));
        EXPECT_EQ(run.status, 0u) << testing::PrintToString(std::wstring(c.arguments)) << ": " << run.err;
        EXPECT_TRUE(std::regex_search(run.out, std::regex(c.line)))
            << testing::PrintToString(std::wstring(c.arguments)) << ": " << run.out;
    }
}

}  // namespace
