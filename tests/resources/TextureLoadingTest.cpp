// Pictures decoded by D3DX from memory, files, program and module resources: sizes
// from the picture itself, pixels read back, and the null results of bad input.
#include "ResourceTestSupport.h"

#include "resources/BumpDds.h"
#include "resources/ImageTexture.h"
#include "resources/TextureLoading.h"
#include "stream/ModuleResources.h"
#include "support/BumpTextures.h"
#include "support/ByteBuilder.h"
#include "support/RefusedPaths.h"

namespace {

class TextureLoading : public DeviceFixture {
protected:
    // Draws `texture` over the back buffer and checks the four quadrant colours.
    void ExpectQuadrants(IDirect3DTexture9* texture, int tolerance)
    {
        // The probes at 64 and 192 are the quarter points of a 256 pixel side, far from the
        // borders between colours where JPEG blurs most.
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

// Width and height are the picture's own, which the texture's may exceed where the device rounds
// sizes up.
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

// Failure has to be complete: a failing result, no texture and a zeroed size, so that a caller
// reading the size alone does not take a rejected picture for a loaded one. `what` names the case
// in the message.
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
        // ReadDataFile returns no bytes for a missing file, so this stops the test before a
        // missing data file looks like a decoding failure.
        ASSERT_FALSE(bytes.empty());
        const TextureLoad fromMemory = CreateTextureFromMemory(device_.Get(), bytes.data(), bytes.size());
        const TextureLoad fromFile = LoadTextureFromFile(device_.Get(), DataPath(picture.file));
        // Both ways of loading go through the same checks, so a difference between the memory and
        // file paths shows up as a failure of one of them.
        for (const TextureLoad* load : {&fromMemory, &fromFile}) {
            ASSERT_TRUE(load->Succeeded());
            EXPECT_EQ(load->info.Width, picture.width);
            EXPECT_EQ(load->info.Height, picture.height);
            // These loaders are expected to make a single level, unlike the program resource
            // loader when it is asked for a chain.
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
    // Set has to take the size from the image info: 60 / 100 gives 0.6, while a surface rounded to
    // 128 x 64 would give 0.5.
    image.Set(load.info, load.texture.Get());
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.height, 60u);
    EXPECT_FLOAT_EQ(image.aspect, 0.6f);
    EXPECT_EQ(image.texture.Get(), load.texture.Get());

    // A zero width gives aspect 1, never a division by zero.
    D3DXIMAGE_INFO empty{};
    // Only the width is zero here, so the height of 60 would reach the division if the width were
    // not checked.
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
    // Each of these three calls spoils one argument and keeps the others plausible, so each check
    // is exercised by itself.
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
    // The narrow copy works because the paths are plain ASCII, and the temporary string lives
    // until the whole call has finished, so the pointer passed as `what` stays valid.
    for (const wchar_t* path : paths)
        ExpectNoTexture(LoadTextureFromFile(device_.Get(), path), std::string(path, path + wcslen(path)).c_str());
    // The same existing picture, named as a document may not name it.
    const std::wstring picture = AbsolutePath(DataPath(L"quadrants.png"));
    // The control for the loop below: the picture exists and decodes, so a refusal there comes
    // from the form of the path.
    ASSERT_TRUE(LoadTextureFromFile(device_.Get(), picture).Succeeded()) << "the plain path loads";
    for (const RefusedPathForm& form : RefusedFormsOf(picture))
        ExpectNoTexture(LoadTextureFromFile(device_.Get(), form.path), form.what);
}

TEST_F(TextureLoading, ProgramResourcesWithAndWithoutAMipmapChain)
{
    // The last argument asks for the mipmap chain, and the level counts below confirm both
    // settings.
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
    // Resource ids have 16 bits. Cut to that width, 0x10002 would become 2 and load the lake
    // picture, so the id has to be rejected before it is converted.
    EXPECT_EQ(LoadProgramResourceTexture(device_.Get(), 0x10002, true).result, E_FAIL) << "id beyond 16 bits";
    // This resource exists but is not a picture, so only a failure code is expected, not the
    // E_FAIL of a resource that is missing.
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

    // The same id 5 gives 20 x 40 here and 32 x 16 from the module, so the sizes show which
    // resources were searched.
    const TextureLoad fromProgram = LoadModuleResourceTexture(device_.Get(), nullptr, 5);
    ASSERT_TRUE(fromProgram.Succeeded());
    EXPECT_EQ(fromProgram.info.Width, 20u);
    EXPECT_EQ(fromProgram.info.Height, 40u);

    // Resource 6 is present but does not decode, while 77 is absent; callers see the same empty
    // load for both.
    ExpectNoTexture(LoadModuleResourceTexture(device_.Get(), module, 6), "garbage resource");
    ExpectNoTexture(LoadModuleResourceTexture(device_.Get(), module, 77), "missing resource");
}

// [bump maps] -----------------------------------------------------------------------
// A bump map's DDS as documents carry it: the header fields in order, then the texels.
struct BumpDdsFields {
    // The defaults describe a valid 4 x 4 map with 16 bits per texel, so a test changes only the
    // field it is about.
    uint32_t magic = 0x20534444, size = 124, width = 4, height = 4, formatSize = 32, formatFlags = 0x80000,
             bitCount = 16, uMask = 0x00FF, vMask = 0xFF00;
};
std::vector<uint8_t> BumpDdsBytes(const BumpDdsFields& f, size_t texelBytes)
{
    ByteBuilder b;
    // The order is fixed by the DDS layout, with height before width. The calls up to the texels
    // write 8 + 11 + 8 + 5 = 32 values, or 128 bytes: the magic and the 124 byte header. The pitch
    // is two bytes per texel, so 80 for a width of 40.
    b.U32(f.magic).U32(f.size).U32(0x100F).U32(f.height).U32(f.width).U32(f.width * 2).U32(0).U32(1);
    for (int i = 0; i < 11; ++i) b.U32(0);
    b.U32(f.formatSize).U32(f.formatFlags).U32(0).U32(f.bitCount).U32(f.uMask).U32(f.vMask).U32(0).U32(0);
    b.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    // The values wrap at 256, and since 7 is odd they repeat only after 256 bytes. Shifted or
    // swapped texels therefore show up in the comparisons.
    for (size_t i = 0; i < texelBytes; ++i) b.U8(static_cast<uint8_t>(i * 7));
    return b.bytes;
}

// Wine's D3DX loads no bump DDS: the player's own reader gives the V8U8 texture with the
// file's bytes, and the writer beside it makes files that read back the same.
TEST_F(TextureLoading, BumpDdsFilesGiveV8U8TexturesOfTheirBytes)
{
    // 4 x 4 texels of two bytes make 32 bytes of data after the header, the same 32 that are
    // compared from the end of the file below.
    const std::vector<uint8_t> file = BumpDdsBytes({}, 4 * 4 * 2);
    const TextureLoad load = CreateTextureFromMemory(device_.Get(), file.data(), file.size());
    ASSERT_TRUE(load.Succeeded());
    EXPECT_EQ(load.info.Width, 4u);
    EXPECT_EQ(load.info.Height, 4u);
    EXPECT_EQ(load.info.Format, D3DFMT_V8U8);
    EXPECT_EQ(load.info.MipLevels, 1u);
    EXPECT_EQ(BumpTexels(load.texture.Get()), std::vector<uint8_t>(file.end() - 32, file.end()));
    // The whole file is compared, so the writer must also reproduce the header fields, the pitch
    // and the level count exactly as BumpDdsBytes writes them.
    EXPECT_EQ(EncodeBumpDds(load.texture.Get()), file) << "the writer makes the same file";

    // A wider map through the cache, as the resource manager loads the files it keeps.
    BumpDdsFields wide;
    // A width of 40 is not a power of two and the map is not square, so mixed-up sides or a wrong
    // row length would show. Its texels take 40 x 3 x 2 = 240 bytes.
    wide.width = 40, wide.height = 3;
    const std::vector<uint8_t> wideFile = BumpDdsBytes(wide, 40 * 3 * 2);
    TextureCache cache(device_.Get());
    const ImageTexture image = cache.LoadFromMemory(wideFile.data(), wideFile.size());
    EXPECT_EQ(image.width, 40u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(BumpTexels(image.texture.Get()), std::vector<uint8_t>(wideFile.end() - 240, wideFile.end()));

    // Both a texture of another format and a null pointer are answered with an empty file.
    EXPECT_TRUE(EncodeBumpDds(SolidTexture(0xFF102030).Get()).empty()) << "only V8U8 maps are written";
    EXPECT_TRUE(EncodeBumpDds(nullptr).empty());
}

TEST_F(TextureLoading, CutOrHostileBumpDdsHeadersGiveNoTexture)
{
    // Returns the default fields with one change applied, so that a case can spoil a header in
    // place and leave the rest valid.
    const auto with = [](auto change) {
        BumpDdsFields f;
        change(f);
        return f;
    };
    // The source of the cut cases and, at the end, the control that must load.
    const std::vector<uint8_t> valid = BumpDdsBytes({}, 32);
    // Texel data is sized so that the named fault decides. The map 1 << 20 wide brings all its 1
    // << 21 bytes, so only its width can refuse it, and 32 bits per texel brings 4 x 4 x 4 = 64.
    // For 4 x 0x80000001 the true size is 0x400000008 bytes, which wraps to 8 in 32 bits and would
    // seem to fit in the 32 bytes present, so the size must be computed in a wider type. The 31
    // byte case is one short of the 32 needed.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another magic", BumpDdsBytes(with([](auto& f) { f.magic = 0x20534445; }), 32)},
        {"header size 123", BumpDdsBytes(with([](auto& f) { f.size = 123; }), 32)},
        {"pixel format size 24", BumpDdsBytes(with([](auto& f) { f.formatSize = 24; }), 32)},
        {"no bump flag", BumpDdsBytes(with([](auto& f) { f.formatFlags = 0x40; }), 32)},
        {"32 bits", BumpDdsBytes(with([](auto& f) { f.bitCount = 32; }), 64)},
        {"masks swapped", BumpDdsBytes(with([](auto& f) { std::swap(f.uMask, f.vMask); }), 32)},
        {"width 0", BumpDdsBytes(with([](auto& f) { f.width = 0; }), 32)},
        {"height 0", BumpDdsBytes(with([](auto& f) { f.height = 0; }), 32)},
        {"wider than any texture", BumpDdsBytes(with([](auto& f) { f.width = 1u << 20, f.height = 1; }), 1u << 21)},
        {"65535 x 65535 over 32 bytes", BumpDdsBytes(with([](auto& f) { f.width = f.height = 65535; }), 32)},
        {"4 x 0x80000001 (w x h x 2 wraps in 32 bits)",
         BumpDdsBytes(with([](auto& f) { f.height = 0x80000001u; }), 32)},
        {"one texel byte short", BumpDdsBytes({}, 31)},
        {"cut inside the header", std::vector<uint8_t>(valid.begin(), valid.begin() + 60)},
        {"the magic alone", std::vector<uint8_t>(valid.begin(), valid.begin() + 4)},
    };
    for (const auto& c : cases) ExpectNoTexture(CreateTextureFromMemory(device_.Get(), c.bytes.data(), c.bytes.size()), c.what);
    // The unchanged header with its full 32 bytes loads, so the refusals above come from the
    // changes and not from the builder.
    EXPECT_TRUE(CreateTextureFromMemory(device_.Get(), valid.data(), valid.size()).Succeeded()) << "the control";
}

}  // namespace
