// Pictures decoded by D3DX from memory, files, program and module resources: sizes
// from the picture itself, pixels read back, and the null results of bad input.
#include "ResourceTestSupport.h"

#include "resources/ImageTexture.h"
#include "resources/TextureLoading.h"
#include "stream/ModuleResources.h"
#include "support/RefusedPaths.h"

namespace {

class TextureLoading : public DeviceFixture {
protected:
    // Draws `texture` over the back buffer and checks the four quadrant colours.
    void ExpectQuadrants(IDirect3DTexture9* texture, int tolerance)
    {
        DrawFullScreen(device_.Get(), texture, kWidth, kHeight);
        const PixelProbe probe = ProbeBackBuffer();
        EXPECT_TRUE(probe.Near(64, 64, kRed, tolerance));
        EXPECT_TRUE(probe.Near(192, 64, kGreen, tolerance));
        EXPECT_TRUE(probe.Near(64, 192, kBlue, tolerance));
        EXPECT_TRUE(probe.Near(192, 192, kWhite, tolerance));
    }

    void ExpectSolid(IDirect3DTexture9* texture, Rgba colour)
    {
        DrawFullScreen(device_.Get(), texture, kWidth, kHeight);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, colour, 3));
    }
};

struct Picture {
    const wchar_t* file;
    UINT width, height;
    int tolerance;  // JPEG is lossy
};
const Picture kPictures[] = {
    {L"quadrants.png", 100, 60, 3},
    {L"quadrants.jpg", 64, 48, 24},
    {L"progressive.jpg", 40, 30, 24},
};

void ExpectNoTexture(const TextureLoad& load, const char* what)
{
    EXPECT_FALSE(load.Succeeded()) << what;
    EXPECT_TRUE(FAILED(load.result)) << what;
    EXPECT_FALSE(load.texture) << what;
    EXPECT_EQ(load.info.Width, 0u) << what;
    EXPECT_EQ(load.info.Height, 0u) << what;
}

TEST_F(TextureLoading, PngAndJpegFromMemoryAndFileKeepThePicturesOwnSize)
{
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(testing::Message() << "picture " << picture.file);
        const std::vector<uint8_t> bytes = ReadDataFile(picture.file);
        ASSERT_FALSE(bytes.empty());
        const TextureLoad fromMemory = CreateTextureFromMemory(device_.Get(), bytes.data(), bytes.size());
        const TextureLoad fromFile = LoadTextureFromFile(device_.Get(), DataPath(picture.file));
        for (const TextureLoad* load : {&fromMemory, &fromFile}) {
            ASSERT_TRUE(load->Succeeded());
            EXPECT_EQ(load->info.Width, picture.width);
            EXPECT_EQ(load->info.Height, picture.height);
            EXPECT_EQ(load->texture->GetLevelCount(), 1u);
            ExpectQuadrants(load->texture.Get(), picture.tolerance);
        }
    }
}

TEST_F(TextureLoading, TheAspectComesFromThePictureNotFromTheRoundedTexture)
{
    const std::vector<uint8_t> bytes = ReadDataFile(L"quadrants.png");
    const TextureLoad load = CreateTextureFromMemory(device_.Get(), bytes.data(), bytes.size());
    ASSERT_TRUE(load.Succeeded());
    D3DSURFACE_DESC level{};
    ASSERT_TRUE(SUCCEEDED(load.texture->GetLevelDesc(0, &level)));
    EXPECT_GE(level.Width, 100u);  // 128 x 64 under Wine: rounded to powers of two

    ImageTexture image;
    image.Set(load.info, load.texture.Get());
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.height, 60u);
    EXPECT_FLOAT_EQ(image.aspect, 0.6f);
    EXPECT_EQ(image.texture.Get(), load.texture.Get());

    // A zero width gives aspect 1, never a division by zero.
    D3DXIMAGE_INFO empty{};
    empty.Height = 60;
    image.Set(empty, nullptr);
    EXPECT_FALSE(image.texture);
    EXPECT_FLOAT_EQ(image.aspect, 1.0f);
}

TEST_F(TextureLoading, GarbageAndCutPicturesGiveNoTextureAndNoSize)
{
    const std::vector<uint8_t> png = ReadDataFile(L"quadrants.png");
    const std::vector<uint8_t> jpg = ReadDataFile(L"quadrants.jpg");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"text", TextBytes("not a picture")},
        {"a PNG cut after its header", std::vector<uint8_t>(png.begin(), png.begin() + 40)},
        {"a JPEG cut to its first bytes", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 20)},
        {"eight zero bytes", std::vector<uint8_t>(8, 0)},
        {"a PNG claiming 60000 x 60000 pixels", ReadDataFile(L"huge-header.png")},
    };
    for (const Case& c : cases)
        ExpectNoTexture(CreateTextureFromMemory(device_.Get(), c.bytes.data(), c.bytes.size()), c.what);
    ExpectNoTexture(CreateTextureFromMemory(device_.Get(), nullptr, 100), "no bytes");
    ExpectNoTexture(CreateTextureFromMemory(device_.Get(), png.data(), 0), "size 0");
    ExpectNoTexture(CreateTextureFromMemory(nullptr, png.data(), png.size()), "no device");
}

TEST_F(TextureLoading, FilesThatAreMissingOrNotLocalAreNotLoaded)
{
    const wchar_t* paths[] = {
        L"",
        L"no_such_picture.png",
        L"\\\\server\\share\\quadrants.png",
        L"\\\\.\\C:\\quadrants.png",
        L"\\\\?\\C:\\quadrants.png",
        L"CON",
        L"C:\\pictures\\nul.png",
    };
    for (const wchar_t* path : paths)
        ExpectNoTexture(LoadTextureFromFile(device_.Get(), path), std::string(path, path + wcslen(path)).c_str());
    // The same existing picture, named as a document may not name it.
    const std::wstring picture = AbsolutePath(DataPath(L"quadrants.png"));
    ASSERT_TRUE(LoadTextureFromFile(device_.Get(), picture).Succeeded()) << "the plain path loads";
    for (const RefusedPathForm& form : RefusedFormsOf(picture))
        ExpectNoTexture(LoadTextureFromFile(device_.Get(), form.path), form.what);
}

TEST_F(TextureLoading, ProgramResourcesWithAndWithoutAMipmapChain)
{
    const TextureLoad lake = LoadProgramResourceTexture(device_.Get(), 2, true);
    ASSERT_TRUE(lake.Succeeded());
    EXPECT_EQ(lake.result, S_OK);
    EXPECT_GT(lake.texture->GetLevelCount(), 1u) << "a full mipmap chain";
    ExpectSolid(lake.texture.Get(), kCyan);

    const TextureLoad splash = LoadProgramResourceTexture(device_.Get(), 5, false);
    ASSERT_TRUE(splash.Succeeded());
    EXPECT_EQ(splash.texture->GetLevelCount(), 1u);
    ExpectSolid(splash.texture.Get(), kMagenta);

    EXPECT_EQ(LoadProgramResourceTexture(device_.Get(), 8, true).result, E_FAIL) << "missing resource";
    EXPECT_EQ(LoadProgramResourceTexture(device_.Get(), 0x10002, true).result, E_FAIL) << "id beyond 16 bits";
    const TextureLoad garbage = LoadProgramResourceTexture(device_.Get(), 9, true);
    EXPECT_TRUE(FAILED(garbage.result));
    EXPECT_FALSE(garbage.texture);
}

TEST_F(TextureLoading, ModuleResourcesAndTheProgramsOwnForANullModule)
{
    HMODULE module = LoadDataModule(TestModulePath());
    ASSERT_NE(module, nullptr);
    const TextureLoad fromModule = LoadModuleResourceTexture(device_.Get(), module, 5);
    ASSERT_TRUE(fromModule.Succeeded());
    EXPECT_EQ(fromModule.info.Width, 32u);
    EXPECT_EQ(fromModule.info.Height, 16u);
    ExpectSolid(fromModule.texture.Get(), kYellow);

    const TextureLoad fromProgram = LoadModuleResourceTexture(device_.Get(), nullptr, 5);
    ASSERT_TRUE(fromProgram.Succeeded());
    EXPECT_EQ(fromProgram.info.Width, 20u);
    EXPECT_EQ(fromProgram.info.Height, 40u);

    ExpectNoTexture(LoadModuleResourceTexture(device_.Get(), module, 6), "garbage resource");
    ExpectNoTexture(LoadModuleResourceTexture(device_.Get(), module, 77), "missing resource");
}

}  // namespace
