// The texture cache: which source each record loads from, what is kept and shared,
// what is retried, and the null results of missing and garbage sources.
#include "ResourceTestSupport.h"

#include "resources/TextureCache.h"

namespace {

constexpr const wchar_t* kMissingModule = L"no_such_module.dll";

class TextureCacheTest : public CacheFixture {
protected:
    // The ASSERT returns from this helper only, so a missing texture is reported here and the
    // calling test carries on. The colour is probed at one point, with a tolerance of 3.
    void ExpectSolid(const ImageTexture& image, Rgba colour)
    {
        ASSERT_TRUE(image.texture);
        DrawFullScreen(device_.Get(), image.texture.Get(), kWidth, kHeight);
        EXPECT_TRUE(ProbeBackBuffer().Near(128, 128, colour, 3));
    }
};

// The aspect is height over width: 100 x 60 gives 0.6 and 20 x 40 gives 2.0. Pictures without a
// size are expected to have aspect 1.
void ExpectSize(const ImageTexture& image, uint32_t width, uint32_t height, float aspect)
{
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_FLOAT_EQ(image.aspect, aspect);
}

TEST_F(TextureCacheTest, EmbeddedPicturesAreDecodedOncePerDistinctContent)
{
    // Two links embedding the same picture (under other names) share one texture;
    // another picture, and the same picture through LoadFromMemory, are told apart
    // by their bytes alone.
    const std::vector<uint8_t> png = ReadDataFile(L"quadrants.png");
    const ImageTexture first = cache_->GetTexture(NamedRecord(L"C:\\scenes\\quadrants.png", png));
    const ImageTexture second = cache_->GetTexture(NamedRecord(L"D:\\other\\copy.png", png));
    ASSERT_TRUE(first.texture);
    EXPECT_EQ(first.texture.Get(), second.texture.Get());
    ExpectSize(second, 100, 60, 0.6f);
    // No name is passed here, so getting the same texture shows that the bytes alone identify the
    // picture.
    EXPECT_EQ(cache_->LoadFromMemory(png.data(), png.size()).texture.Get(), first.texture.Get());

    const std::vector<uint8_t> jpeg = ReadDataFile(L"quadrants.jpg");
    const ImageTexture fromMemory = cache_->LoadFromMemory(jpeg.data(), jpeg.size());
    ASSERT_TRUE(fromMemory.texture);
    EXPECT_NE(fromMemory.texture.Get(), first.texture.Get());
    ExpectSize(fromMemory, 64, 48, 0.75f);

    // One byte changed is another picture (a different texture, even where it fails).
    std::vector<uint8_t> truncated(png.begin(), png.end() - 1);
    // The check holds whether or not the cut picture decodes: a null pointer also differs from the
    // first texture, which was asserted to be set.
    EXPECT_NE(cache_->LoadFromMemory(truncated.data(), truncated.size()).texture.Get(), first.texture.Get());
}

TEST_F(TextureCacheTest, RecordsNamingTheSameFileShareOneTexture)
{
    // The record has a path and no bytes, so the file on disk is the only source. The second
    // record is built separately, which makes the sharing depend on the path and not on the record
    // object.
    const ResourceRecord record = NamedRecord(DataPath(L"quadrants.jpg"), {});
    const ImageTexture first = cache_->GetTexture(record);
    const ImageTexture second = cache_->GetTexture(NamedRecord(DataPath(L"quadrants.jpg"), {}));
    ASSERT_TRUE(first.texture);
    EXPECT_EQ(first.texture.Get(), second.texture.Get());
    ExpectSize(second, 64, 48, 0.75f);
    EXPECT_EQ(cache_->LoadFromFile(record).texture.Get(), first.texture.Get());
}

TEST_F(TextureCacheTest, ModuleResourcesAreLoadedOncePerModuleAndId)
{
    // The record offers two sources of different size, the module's 32 x 16 picture and its own
    // 100 x 60 bytes, so the size of the result tells which one was used.
    const ResourceRecord record = ModuleRecord(5, TestModulePath(), ReadDataFile(L"quadrants.png"));
    const ImageTexture first = cache_->GetTexture(record);
    const ImageTexture second = cache_->GetTexture(record);
    ExpectSize(first, 32, 16, 0.5f);  // the module's own picture wins over the record's bytes
    EXPECT_EQ(first.texture.Get(), second.texture.Get());
    ExpectSolid(first, kYellow);

    const ModuleLookup module = cache_->GetModule(TestModulePath());
    EXPECT_TRUE(module.available);
    EXPECT_NE(module.handle, nullptr);
    EXPECT_EQ(cache_->GetModule(TestModulePath()).handle, module.handle) << "modules are mapped once";
}

TEST_F(TextureCacheTest, AModuleWithoutTheResourceFallsBackToTheRecordsBytes)
{
    // The module itself can be mapped and only id 77 is absent, which separates this fallback from
    // that of a module that cannot be mapped.
    const ResourceRecord record = ModuleRecord(77, TestModulePath(), ReadDataFile(L"quadrants.png"));
    const ImageTexture fromBytes = cache_->GetTexture(record);
    ASSERT_TRUE(fromBytes.texture);
    ExpectSize(fromBytes, 100, 60, 0.6f);

    // Garbage in the module and no bytes: no texture, the size of no picture.
    const ImageTexture garbage = cache_->GetTexture(ModuleRecord(6, TestModulePath()));
    EXPECT_FALSE(garbage.texture);
    // A module that was mapped but gave no picture ends at 0 x 0 with aspect 1, unlike the 800 x
    // 600 entry expected for a module that cannot be mapped.
    ExpectSize(garbage, 0, 0, 1.0f);
}

TEST_F(TextureCacheTest, RecordBytesStandingInForAModuleResourceAreEachRecordsOwn)
{
    // Two nameless records of one module and id the module lacks, with other pictures:
    // each gets its own bytes, not the first one's.
    const ImageTexture first = cache_->GetTexture(ModuleRecord(77, TestModulePath(), ReadDataFile(L"quadrants.png")));
    // Only the bytes differ between the two requests. A cache keyed by module and id alone would
    // answer this one with the first 100 x 60 picture.
    const ImageTexture second = cache_->GetTexture(ModuleRecord(77, TestModulePath(), ReadDataFile(L"module.png")));
    ExpectSize(first, 100, 60, 0.6f);
    ExpectSize(second, 32, 16, 0.5f);
    EXPECT_NE(first.texture.Get(), second.texture.Get());
}

TEST_F(TextureCacheTest, AnEmptyModulePathNamesTheProgramsOwnResources)
{
    // Id 5 also exists in the test module as a yellow 32 x 16 picture; the 20 x 40 magenta one
    // shows that an empty path selects the program and that the id alone does not identify a
    // picture.
    const ImageTexture splash = cache_->GetTexture(ModuleRecord(5, L""));
    ExpectSize(splash, 20, 40, 2.0f);
    ExpectSolid(splash, kMagenta);
    const ImageTexture lake = cache_->GetTexture(ModuleRecord(2, L""));
    ExpectSize(lake, 64, 32, 0.5f);
    EXPECT_EQ(cache_->GetTexture(ModuleRecord(2, L"")).texture.Get(), lake.texture.Get());

    const ModuleLookup program = cache_->GetModule(L"");
    EXPECT_TRUE(program.available);
    // A null handle stands for the program itself here, so callers must test `available`, not the
    // handle, to learn whether a lookup worked.
    EXPECT_EQ(program.handle, nullptr);
}

TEST_F(TextureCacheTest, AModuleThatCannotBeMappedUsesTheRecordsBytesAndRetries)
{
    // No bytes: {no texture, 800, 600, 0.75}, the same on the next request.
    for (int request = 0; request < 2; ++request) {
        // The second pass checks that an entry remembered without a texture still reports the same
        // placeholder size.
        const ImageTexture missing = cache_->GetTexture(ModuleRecord(5, kMissingModule));
        EXPECT_FALSE(missing.texture);
        ExpectSize(missing, 800, 600, 0.75f);
    }
    EXPECT_FALSE(cache_->GetModule(kMissingModule).available);

    // Garbage bytes decode to nothing: still the 800 x 600 entry.
    const ImageTexture garbage = cache_->GetTexture(ModuleRecord(5, kMissingModule, TextBytes("not a picture")));
    EXPECT_FALSE(garbage.texture);
    ExpectSize(garbage, 800, 600, 0.75f);

    // The entry without texture is loaded again, now from good bytes, and then kept.
    const ImageTexture loaded = cache_->GetTexture(ModuleRecord(5, kMissingModule, ReadDataFile(L"quadrants.png")));
    ASSERT_TRUE(loaded.texture);
    ExpectSize(loaded, 100, 60, 0.6f);
    // This request carries no bytes and the module is still missing, so the texture can only come
    // from the entry kept by the request before it.
    EXPECT_EQ(cache_->GetTexture(ModuleRecord(5, kMissingModule)).texture.Get(), loaded.texture.Get());
}

TEST_F(TextureCacheTest, NetworkAndDeviceModulePathsAreNeverMapped)
{
    // One path for each refused kind: a network share, a device namespace path and a reserved
    // device name with an extension.
    const wchar_t* paths[] = {L"\\\\server\\share\\common_res.dll", L"\\\\.\\pipe\\common_res.dll", L"COM1.dll"};
    for (const wchar_t* path : paths) {
        EXPECT_FALSE(cache_->GetModule(path).available);
        // Refusing the module must not lose the picture: the record's bytes are still decoded, as
        // for a module that is missing.
        const ImageTexture image = cache_->GetTexture(ModuleRecord(5, path, ReadDataFile(L"module.png")));
        ExpectSize(image, 32, 16, 0.5f);  // from the record's own bytes
    }
}

TEST_F(TextureCacheTest, MissingFilesGiveEntriesWithoutTexture)
{
    // Without bytes the name is tried as a file. The next record has bytes that do not decode, and
    // both must end in the same empty entry of 0 x 0 and aspect 1.
    const ImageTexture missing = cache_->GetTexture(NamedRecord(L"C:\\nowhere\\missing.png", {}));
    EXPECT_FALSE(missing.texture);
    ExpectSize(missing, 0, 0, 1.0f);
    const ImageTexture garbage = cache_->GetTexture(NamedRecord(L"C:\\scenes\\bad.png", TextBytes("garbage")));
    EXPECT_FALSE(garbage.texture);
    ExpectSize(garbage, 0, 0, 1.0f);
    const ImageTexture unc = cache_->GetTexture(NamedRecord(L"\\\\server\\share\\quadrants.png", {}));
    EXPECT_FALSE(unc.texture);
}

TEST_F(TextureCacheTest, TheProgramTextureIsLoadedOnceWithAFullChain)
{
    const ComHolder<IDirect3DTexture9> first = cache_->GetProgramTexture();
    ASSERT_TRUE(first);
    // A full chain has more than one level for a picture larger than 1 x 1; the exact count
    // depends on the texture's size.
    EXPECT_GT(first->GetLevelCount(), 1u);
    EXPECT_EQ(cache_->GetProgramTexture().Get(), first.Get());
}

TEST_F(TextureCacheTest, TexturesHandedOutOutliveTheCache)
{
    const ImageTexture kept = cache_->GetTexture(ModuleRecord(5, L""));
    ASSERT_TRUE(kept.texture);
    // `kept` holds its own reference, so the texture must survive this reset. The device is still
    // alive, because the fixture releases it after the test body, and resetting the empty cache_
    // again in TearDown does nothing.
    cache_.reset();
    ExpectSolid(kept, kMagenta);
}

TEST_F(TextureCacheTest, WithoutADeviceEveryLookupIsEmpty)
{
    // The sources requested below do load when there is a device, so the null device is the only
    // reason for the empty results.
    TextureCache cache(nullptr);
    EXPECT_FALSE(cache.GetTexture(ModuleRecord(5, L"")).texture);
    EXPECT_FALSE(cache.GetTexture(NamedRecord(L"x.png", ReadDataFile(L"quadrants.png"))).texture);
    EXPECT_FALSE(cache.GetProgramTexture());
    EXPECT_TRUE(cache.GetMesh(ModuleRecord(7, L""), kMeshVertexSize).Empty());
}

TEST(TextureCacheGlobal, NamesTheMostRecentlyMadeCurrentCacheAndNeverDangles)
{
    // This relies on earlier tests in the same process having left no current cache behind.
    EXPECT_EQ(g_textureCache, nullptr);
    auto first = std::make_unique<TextureCache>(nullptr);
    EXPECT_EQ(g_textureCache, nullptr) << "only the owner makes a cache current";
    first->MakeCurrent();
    EXPECT_EQ(g_textureCache, first.get());
    {
        TextureCache second(nullptr);
        // Making the second cache current replaces the first. When it is destroyed the global
        // becomes null and does not go back to the first, which is why the first is made current
        // again below.
        second.MakeCurrent();
        EXPECT_EQ(g_textureCache, &second);
    }
    EXPECT_EQ(g_textureCache, nullptr) << "destroying the current cache clears the global";
    first->MakeCurrent();
    auto other = std::make_unique<TextureCache>(nullptr);
    // This cache was never made current, so its destructor has to compare itself with the global
    // before clearing it.
    other.reset();
    EXPECT_EQ(g_textureCache, first.get()) << "destroying another cache leaves the global";
    first.reset();
    EXPECT_EQ(g_textureCache, nullptr);
}

}  // namespace
