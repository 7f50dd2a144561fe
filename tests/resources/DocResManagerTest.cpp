// The resource manager's stored body (versions, tables, duplicates, round trip, hostile
// bodies) and its lookups of images, packages, meshes and raw data.
#include "DocResTestSupport.h"

namespace {

// Builds stored bodies byte by byte, reads them into the manager and checks its lookups, its
// tables and what it writes again. The tables come in a fixed order: image frames, frame
// durations, linked files, masks. An entry is found by path and stamp together, or by GUID for a
// mask. Reading turns frames into image sets and masks into texture slots, while lookups not met
// by the body fall back to a module's resource. Saving needs the links written first, while the
// manager is the current recorder, and then the manager itself.
const std::wstring kPicA = L"C:\\pics\\a.png";
const std::wstring kPicB = L"C:\\pics\\b.png";
const std::wstring kEffect = L"C:\\fx\\e.fxo";
const std::wstring kSound = L"C:\\snd\\s.wav";
// A module that cannot be loaded, so a link to it has only the stored bytes to fall back on.
constexpr const wchar_t* kMissingModule = L"no_such_module.dll";
// {8F7E6D5C-4B3A-2918-0706-050403020100}
constexpr GUID kMaskGuid = {0x8F7E6D5C, 0x4B3A, 0x2918, {0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00}};

class DocResBodyTest : public ManagerFixture {};

// All four tables: picture a (one frame, one duration), sound s among the linked files,
// one mask.
std::vector<uint8_t> FourTableBody()
{
    // The tables are simply appended, so a reader that stops after two or three of them leaves the
    // rest of the bytes unread.
    ByteBuilder b;
    NamedEntry(b.I32(1), kPicA, 100, {ReadDataFile(L"quadrants.png")});
    b.I32(1).Str(kPicA).I64(100).I32(1).F32(0.5f);
    NamedEntry(b.I32(1), kSound, 7, {TextBytes("RIFF")});
    b.I32(1).Str(GuidText(kMaskGuid)).Str(L"mask").Bool(true);
    const std::vector<uint8_t> mask = ReadDataFile(L"module.png");
    // A picture inside a mask entry is its length, its bytes and then its file name.
    b.U32(static_cast<uint32_t>(mask.size())).Bytes(mask).Str(L"mask.png");
    return b.bytes;
}

TEST_F(DocResBodyTest, ReadsTheTablesItsVersionHas)
{
    struct Case {
        int32_t version;
        bool linkedFiles, masks;
    };
    // Version 1 ends after the durations, version 2 adds the linked files and version 3 the masks.
    // The unknown versions 0, 4 and -1 are read with all four tables, like version 3.
    const Case cases[] = {{1, false, false}, {2, true, false}, {3, true, true},
                          {0, true, true},   {4, true, true},  {-1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        ReadBody(FourTableBody(), c.version);
        EXPECT_EQ(manager_->GetImageSet(ImageLink(kPicA, 100)).frames.size(), 1u);
        EXPECT_EQ(Tables().frameDurations.count({kPicA, 100}), 1u) << "durations are kept";
        EXPECT_TRUE(Tables().imageFrames.empty()) << "emptied once read";
        // The sound's four bytes are found only where the linked files were read; otherwise the
        // lookup gives an empty record and no error.
        EXPECT_EQ(manager_->GetRawData(DS_FileLink3(FileLinkKey{kSound, 7})).Size(), c.linkedFiles ? 4u : 0u);
        EXPECT_EQ(Tables().linkedFiles.size(), c.linkedFiles ? 1u : 0u);
        TextureKey key;
        key.guid = kMaskGuid;
        EXPECT_EQ(static_cast<bool>(manager_->TextureSlot(key)), c.masks);
        EXPECT_TRUE(Tables().masks.empty()) << "emptied once read";
    }
}

TEST_F(DocResBodyTest, StoredFramesBecomeImageSetsWithThePicturesOwnSize)
{
    const std::wstring module = TestModulePath();
    ByteBuilder b;
    // Four entries follow: a single picture, an animation of three frames, and two module links of
    // which only the first can be loaded.
    b.I32(4);
    NamedEntry(b, kPicA, 1, {ReadDataFile(L"quadrants.png")});
    NamedEntry(b, kPicB, 2, {ReadDataFile(L"quadrants.jpg"), ReadDataFile(L"module.png"), ReadDataFile(L"quadrants.png")});
    // Module links: their own resource when the module maps, else the stored bytes.
    StoredRecord(EntryHeader(b, module, 5, 1), 5, module, ReadDataFile(L"quadrants.png"), L"");
    StoredRecord(EntryHeader(b, kMissingModule, 5, 1), 5, kMissingModule, ReadDataFile(L"quadrants.png"), L"");
    b.I32(1).Str(kPicB).I64(2).I32(3).F32(0.1f).F32(0.2f).F32(0.3f);
    ReadBody(b.bytes, 1);

    const ImageSet& a = manager_->GetImageSet(ImageLink(kPicA, 1));
    ASSERT_EQ(a.frames.size(), 1u);
    // Only picture b has an entry in the durations table.
    EXPECT_TRUE(a.durations.empty());
    EXPECT_EQ(a.width, 100u);
    EXPECT_EQ(a.height, 60u);
    // The aspect is height over width: 60 / 100 = 0.6. A texture rounded up to 128 x 64 would give
    // 0.5.
    EXPECT_FLOAT_EQ(a.aspect, 0.6f) << "the picture's size, not the texture's power-of-two size";
    EXPECT_TRUE(ShowsColour(a.frames[0].Get(), kWhite));

    ImageSet& animated = manager_->GetImageSet(ImageLink(kPicB, 2));
    ASSERT_EQ(animated.frames.size(), 3u);
    EXPECT_EQ(animated.durations, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(animated.width, 100u) << "the last frame's size remains";
    uint32_t shown[4] = {};
    // Each time is long enough for exactly one step past the durations 0.1, 0.2 and 0.3: frame 0
    // to 1, 1 to 2, and 2 back to 0.
    const float times[] = {0.15f, 0.4f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        animated.StepForward(times[i]);
        shown[i + 1] = animated.current;
    }
    EXPECT_EQ(shown[1], 1u);
    EXPECT_EQ(shown[2], 2u);
    EXPECT_EQ(shown[3], 0u) << "wraps";

    const ImageSet& fromModule = manager_->GetImageSet(ImageLink(module, 5));
    // The module's picture is 32 wide and the stored one 100, so the width tells which source was
    // used.
    EXPECT_EQ(fromModule.width, 32u) << "the module's picture wins over the stored bytes";
    EXPECT_TRUE(ShowsColour(fromModule.frames[0].Get(), kYellow));
    EXPECT_EQ(manager_->GetImageSet(ImageLink(kMissingModule, 5)).width, 100u) << "no module: the stored bytes";
}

TEST_F(DocResBodyTest, TheFirstEntryOfAKeyWinsAndImageFramesWinOverLinkedFiles)
{
    // Duplicates carry different contents, so that size or colour shows which one was kept:
    // quadrants.png is 100 wide, module.png is 32 wide and yellow.
    ByteBuilder b;
    b.I32(2);
    NamedEntry(b, kPicA, 1, {ReadDataFile(L"quadrants.png")});
    NamedEntry(b, kPicA, 1, {ReadDataFile(L"module.png")});
    b.I32(0);
    b.I32(3);
    NamedEntry(b, kPicA, 1, {TextBytes("linked copy")});
    NamedEntry(b, kSound, 1, {TextBytes("first")});
    NamedEntry(b, kSound, 1, {TextBytes("second")});
    b.I32(2);
    const std::vector<uint8_t> yellow = ReadDataFile(L"module.png"), quadrants = ReadDataFile(L"quadrants.png");
    b.Str(GuidText(kMaskGuid)).Str(L"first").Bool(true).U32(static_cast<uint32_t>(yellow.size())).Bytes(yellow).Str(L"");
    b.Str(GuidText(kMaskGuid)).Str(L"second").Bool(true).U32(static_cast<uint32_t>(quadrants.size()))
        .Bytes(quadrants).Str(L"");
    ReadBody(b.bytes, 3);

    EXPECT_EQ(manager_->GetImageSet(ImageLink(kPicA, 1)).width, 100u);
    // The key is also in the linked files, as "linked copy". The size of the picture shows that
    // the later table did not replace the bytes taken from the image frames.
    EXPECT_EQ(manager_->GetRawData(ImageLink(kPicA, 1)).Size(), quadrants.size()) << "image frames win";
    const ResourceRecord& sound = manager_->GetRawData(DS_FileLink3(FileLinkKey{kSound, 1}));
    EXPECT_EQ(std::string(sound.Data(), sound.Data() + sound.Size()), "first");
    TextureKey key;
    key.guid = kMaskGuid;
    EXPECT_TRUE(ShowsColour(manager_->TextureSlot(key).Get(), kYellow));
}

// What a writer of the whole document produces: the links, then the manager.
TEST_F(DocResBodyTest, AVersion3DocumentRoundTripsByteExact)
{
    const std::vector<uint8_t> a = ReadDataFile(L"quadrants.png"), b1 = ReadDataFile(L"quadrants.jpg"),
                               b2 = ReadDataFile(L"module.png");
    // The expected document is put together by hand and not by the writer, so an error made alike
    // in reading and writing cannot cancel out.
    ByteBuilder doc;
    doc.Str(kPicA).I64(11).Str(kPicB).I64(12).Str(kEffect).I64(13).Str(kSound).I64(14);
    doc.Str(L"DS_DocResManager").I32(3);
    NamedEntry(doc.I32(2), kPicA, 11, {a});
    NamedEntry(doc, kPicB, 12, {b1, b2});
    doc.I32(1).Str(kPicB).I64(12).I32(2).F32(0.25f).F32(0.5f);
    // The linked files repeat both pictures, since every written link has its files stored here.
    // The order is that of the paths: fx, pics a, pics b, snd.
    NamedEntry(doc.I32(4), kEffect, 13, {TextBytes("not an effect")});
    NamedEntry(doc, kPicA, 11, {a});
    NamedEntry(doc, kPicB, 12, {b1, b2});
    NamedEntry(doc, kSound, 14, {TextBytes("RIFF....WAVE")});
    doc.I32(1).Str(GuidText(kMaskGuid)).Str(L"mask").Bool(false);
    doc.U32(static_cast<uint32_t>(b2.size())).Bytes(b2).Str(L"mask.png");

    StoredReader stored(doc.bytes);
    DS_ImageFileLink picA, picB;
    DS_HLSLEffectFile effect;
    DS_FileLink3 sound;
    // The archive is read front to back, so the links must be read in the order in which the
    // document holds them.
    picA.Read(stored.archive);
    picB.Read(stored.archive);
    effect.Read(stored.archive);
    sound.Read(stored.archive);
    // Class name and version belong to the caller. The manager's Read starts at the first table
    // and gets the version as an argument.
    ds_string className;
    int32_t version = 0;
    stored.archive.ReadString(className);
    stored.archive.ReadInt(version);
    ASSERT_EQ(className, L"DS_DocResManager");
    manager_ = std::make_unique<DS_DocResManager>(device_.Get());
    manager_->Read(stored.archive, version);
    EXPECT_FALSE(stored.buffer.Exhausted());
    // Nothing left over and no read past the end: the four tables account for all the bytes.
    EXPECT_EQ(stored.buffer.Remaining(), 0u);
    // The failed effect is asked for on purpose before saving; its bytes must still be written
    // unchanged.
    EXPECT_FALSE(manager_->GetEffect(effect)) << "garbage bytes make no effect";

    // The owners' writers: links register themselves, the mask's owner stores its file.
    ByteSink sink;
    ArchiveWriter writer(&sink);
    // While the manager is the recorder, writing a link also registers it there. A link written
    // without a recorder would leave its files out of the tables.
    SetCurrentLinkSaveRecorder(manager_.get());
    WriteImageLink(writer, picA);
    WriteImageLink(writer, picB);
    effect.Write(writer);
    sound.Write(writer);
    TextureKey maskKey;
    maskKey.guid = kMaskGuid;
    maskKey.name = L"mask";
    maskKey.flag = false;
    DataRecord maskFile;
    maskFile.SetName(L"mask.png");
    maskFile.SetData(b2.data(), static_cast<uint32_t>(b2.size()));
    // The manager empties its mask records after reading, so the owner has to supply key and file
    // again before each save.
    manager_->RegisterMaskForSave(maskKey, maskFile);
    // The manager comes last, because its tables are made from the links and masks registered so
    // far.
    manager_->Write(writer);
    // The recorder is a global pointer that does not own the manager, so it is cleared as soon as
    // the save is done.
    SetCurrentLinkSaveRecorder(nullptr);
    EXPECT_EQ(sink.Bytes(), doc.bytes);
}

// The writers' side: files and frames kept under a link are stored under exactly its
// path and stamp, plain file or module, where the reader of the body looks them up.
TEST_F(DocResBodyTest, FilesKeptUnderALinkAreStoredWhereTheReaderFindsThem)
{
    const std::vector<uint8_t> png = ReadDataFile(L"quadrants.png"), jpg = ReadDataFile(L"quadrants.jpg");
    const std::vector<uint8_t> plainBytes = TextBytes("plain effect"), moduleBytes = TextBytes("module effect");
    // Two keys share the path "common_res.dll" and differ only in the stamp, 75 and 601. They must
    // stay separate entries.
    const FileLinkKey plainEffect{kEffect, 13}, moduleEffect{L"common_res.dll", 75}, package{L"common_res.dll", 601};
    const ResourceRecord frame0 = NamedRecord(L"C:\\pics\\f0.png", png), frame1 = NamedRecord(L"C:\\pics\\f1.jpg", jpg);
    // The key comes back unchanged, so the caller can build its link from it.
    EXPECT_EQ(manager_->RecordLinkData(plainEffect, plainBytes.data(), uint32_t(plainBytes.size())), plainEffect);
    manager_->RecordLinkData(moduleEffect, moduleBytes.data(), uint32_t(moduleBytes.size()));
    manager_->RecordLinkData(moduleEffect, png.data(), uint32_t(png.size()));  // kept: the first wins
    const DS_ImageFileLink picture = manager_->LinkImageFrames({kPicA, 11}, {NamedRecord(kPicA, png)}, {});
    const DS_ImageFileLink frames = manager_->LinkImageFrames(package, {frame0, frame1}, {0.25f, 0.5f});
    EXPECT_EQ(frames.Key(), package);

    ByteSink sink;
    ArchiveWriter writer(&sink);
    SetCurrentLinkSaveRecorder(manager_.get());
    DS_HLSLEffectFile(plainEffect).Write(writer);
    DS_HLSLEffectFile(moduleEffect).Write(writer);
    WriteImageLink(writer, picture);
    WriteImageLink(writer, frames);
    // Remembers where the links end, so that only the manager's part is compared below.
    const size_t linksEnd = sink.Bytes().size();
    manager_->Write(writer);
    SetCurrentLinkSaveRecorder(nullptr);

    // Image frames and durations, then every written link's files, in key order.
    ByteBuilder tables;
    NamedEntry(tables.I32(2), kPicA, 11, {png});
    EntryHeader(tables, L"common_res.dll", 601, 2);
    // The frames of a package are stored with number 0 and no module, and keep their own file
    // names. The module's single effect further down carries 75 and the module's name instead.
    StoredRecord(StoredRecord(tables, 0, L"", png, frame0.Name()), 0, L"", jpg, frame1.Name());
    tables.I32(1).Str(L"common_res.dll").I64(601).I32(2).F32(0.25f).F32(0.5f);
    // Entries are sorted by path first and stamp second. The comparison respects case, so "C:"
    // comes before "common_res.dll", and there 75 comes before 601.
    NamedEntry(tables.I32(4), kEffect, 13, {plainBytes});
    NamedEntry(tables, kPicA, 11, {png});
    StoredRecord(EntryHeader(tables, L"common_res.dll", 75, 1), 75, L"common_res.dll", moduleBytes, L"");
    EntryHeader(tables, L"common_res.dll", 601, 2);
    StoredRecord(StoredRecord(tables, 0, L"", png, frame0.Name()), 0, L"", jpg, frame1.Name());
    tables.I32(0);
    ByteBuilder body;
    body.Str(L"DS_DocResManager").I32(3).Bytes(tables.bytes);
    EXPECT_EQ(std::vector<uint8_t>(sink.Bytes().begin() + linksEnd, sink.Bytes().end()), body.bytes);

    // Reads only the tables, without class name and version, which are not part of the body.
    ReadBody(tables.bytes, 3);
    EXPECT_EQ(manager_->GetRawData(DS_FileLink3(plainEffect)).Size(), plainBytes.size());
    // The size is that of the effect text and not of the picture recorded second under the same
    // key.
    EXPECT_EQ(manager_->GetRawData(DS_FileLink3(moduleEffect)).Size(), moduleBytes.size());
    EXPECT_EQ(manager_->GetImageSet(ImageLink(kPicA, 11)).width, 100u);
    const ImageSet& read = manager_->GetModuleImageSet(frames);
    EXPECT_EQ(read.frames.size(), 2u) << "the package needs no module";
    EXPECT_EQ(read.durations, (std::vector<float>{0.25f, 0.5f}));
}

TEST_F(DocResBodyTest, AnEmptyManagerWritesVersion3WithFourEmptyTables)
{
    // Neither call may leave an entry behind: the first link has an empty path, and no data was
    // recorded for the second.
    manager_->RegisterImageLinkForSave(ImageLink(L"", 5));
    manager_->RecordLinkedFiles({L"C:\\never\\read.png", 1});
    ByteSink sink;
    ArchiveWriter writer(&sink);
    manager_->Write(writer);
    ByteBuilder expected;
    // An empty table is still written as a count of 0, since the reader expects all four in
    // version 3.
    expected.Str(L"DS_DocResManager").I32(3).I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(sink.Bytes(), expected.bytes);
}

TEST_F(DocResBodyTest, HostileBodiesAreReadWithoutACrash)
{
    const std::vector<uint8_t> picture = ReadDataFile(L"quadrants.png");
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        size_t sets;  // image sets made while reading
    };
    ByteBuilder hugeTable, hugeRecords, hugeSize, cutSecond, garbage, negative, hugeValues;
    // A count of over two billion with nothing after it. Reserving memory by the stored count
    // before checking it against the remaining bytes would fail here.
    hugeTable.I32(0x7FFFFFFF);
    EntryHeader(hugeRecords.I32(1), kPicA, 1, 0x40000000);
    // A record that claims 0xFFFFFFF0 bytes and has one. Adding such a size to a 32-bit position
    // would wrap.
    EntryHeader(hugeSize.I32(1), kPicA, 1, 1).U32(0).Str(L"").U32(0xFFFFFFF0u).U8(1);
    NamedEntry(cutSecond.I32(2), kPicA, 1, {picture});
    // Takes the last ten bytes off the second entry; the first stays whole.
    NamedEntry(cutSecond, kPicB, 1, {picture}).bytes.resize(cutSecond.bytes.size() - 10);
    NamedEntry(garbage.I32(1), kPicA, 1, {TextBytes("not a picture")});
    // The picture is followed by the other three tables, all with negative counts, which must not
    // turn into huge unsigned ones.
    NamedEntry(negative.I32(1), kPicA, 1, {picture}).I32(-1).I32(-5).I32(-7);
    // Two good frames, then a duration entry whose count has no values behind it.
    NamedEntry(hugeValues.I32(1), kPicA, 1, {picture, picture}).I32(1).Str(kPicA).I64(1).I32(0x7FFFFFF0);
    // The last number shows how far reading got. A table count alone makes no set, but a complete
    // entry header does, even if none of its records can be read, so "record count beyond the
    // data" expects 1.
    const Case cases[] = {
        {"table count beyond the data", hugeTable.bytes, 0},
        {"record count beyond the data", hugeRecords.bytes, 1},
        {"record size beyond the data", hugeSize.bytes, 1},
        {"cut in the second entry", cutSecond.bytes, 2},
        {"garbage picture bytes", garbage.bytes, 1},
        {"negative counts are 0", negative.bytes, 1},
        {"duration count beyond the data", hugeValues.bytes, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBody(c.body, 3);
        EXPECT_EQ(Tables().imageSets.size(), c.sets);
    }

    // What was read before each cut is kept.
    ReadBody(cutSecond.bytes, 3);
    EXPECT_NE(manager_->GetImageSet(ImageLink(kPicA, 1)).CurrentFrame(), nullptr);
    // The key was read before the cut, so the set exists; only its frame is dropped.
    EXPECT_TRUE(manager_->GetImageSet(ImageLink(kPicB, 1)).frames.empty()) << "the cut record is not kept";
    ReadBody(garbage.bytes, 3);
    const ImageSet& undecoded = manager_->GetImageSet(ImageLink(kPicA, 1));
    // Complete bytes that are no picture keep their place as a frame without texture, unlike a
    // record that was cut. Frame numbers therefore still match the stored list.
    ASSERT_EQ(undecoded.frames.size(), 1u);
    EXPECT_EQ(undecoded.CurrentFrame(), nullptr) << "a frame without texture";
    ReadBody(hugeValues.bytes, 3);
    // The durations are dropped as a whole, and the entry's two frames do not depend on them.
    EXPECT_TRUE(manager_->GetImageSet(ImageLink(kPicA, 1)).durations.empty());
}

class DocResLookupTest : public ManagerFixture {};

TEST_F(DocResLookupTest, ModuleImageLinksLoadTheirResourceOnce)
{
    // The reference is kept over the later lookups, which must neither move the set nor make it
    // again.
    ImageSet& set = manager_->GetImageSet(ImageLink(TestModulePath(), 5));
    ASSERT_EQ(set.frames.size(), 1u);
    EXPECT_EQ(set.width, 32u);
    // 16 / 32, again height over width.
    EXPECT_FLOAT_EQ(set.aspect, 0.5f);
    EXPECT_TRUE(ShowsColour(set.CurrentFrame(), kYellow));
    EXPECT_EQ(&manager_->GetImageSet(ImageLink(TestModulePath(), 5)), &set);
    EXPECT_EQ(Tables().rawData.at({TestModulePath(), 5}).size(), 1u);

    // No such module and no stored bytes: one frame without texture, 800 x 600, kept.
    ImageSet& missing = manager_->GetImageSet(ImageLink(kMissingModule, 5));
    // A module link that finds nothing still gets a set with one frame, so callers have a size to
    // lay out with: 600 / 800 = 0.75.
    ASSERT_EQ(missing.frames.size(), 1u);
    EXPECT_EQ(missing.CurrentFrame(), nullptr);
    EXPECT_EQ(missing.width, 800u);
    EXPECT_FLOAT_EQ(missing.aspect, 0.75f);
    EXPECT_EQ(&manager_->GetImageSet(ImageLink(kMissingModule, 5)), &missing);

    // An empty path names the program itself: its splash picture.
    const ImageSet& program = manager_->GetImageSet(ImageLink(L"", 5));
    EXPECT_EQ(program.height, 40u);
    EXPECT_TRUE(ShowsColour(program.CurrentFrame(), kMagenta));

    const std::vector<DS_ImageFileLink> links = {ImageLink(L"", 5), ImageLink(TestModulePath(), 5)};
    // The pointers come back in the order of the links, so the second one is the module's set from
    // above.
    const std::vector<ImageSet*> sets = manager_->GetImageSets(links);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1], &set);
}

TEST_F(DocResLookupTest, APlainFileTheDocumentDoesNotEmbedHasNoFramesAndNoData)
{
    const DS_ImageFileLink link = ImageLink(L"C:\\pics\\absent.png", 3);
    // Unlike a module link, a plain file gets no placeholder frame.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(manager_->GetImageSet(link).frames.empty());
    const ResourceRecord& raw = manager_->GetRawData(link);
    EXPECT_EQ(raw.Data(), nullptr);
    EXPECT_EQ(raw.Size(), 0u);
    // The lookup leaves no entry in the table, so asking for absent data does not make it grow.
    EXPECT_EQ(Tables().rawData.count(link.Key()), 0u);
}

TEST_F(DocResLookupTest, ModuleImagePackages)
{
    ImageSet& package = manager_->GetModuleImageSet(ImageLink(TestModulePath(), 8));
    ASSERT_EQ(package.frames.size(), 2u);
    // The package stores more durations than frames, and both lists are kept as they are.
    EXPECT_EQ(package.durations, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(package.width, 32u) << "the last frame's size";
    EXPECT_EQ(Tables().rawData.at({TestModulePath(), 8}).size(), 2u);
    EXPECT_TRUE(ShowsColour(package.Frame(1), kYellow));
    EXPECT_EQ(&manager_->GetModuleImageSet(ImageLink(TestModulePath(), 8)), &package);
    // Three durations for two frames: the third step shows no texture.
    for (float t : {0.3f, 0.9f}) package.StepForward(t);
    // Stepping counts along the durations, so `current` reaches 2 although the frames end at 1.
    // CurrentFrame must check the range and answer null there.
    EXPECT_EQ(package.current, 2u);
    EXPECT_EQ(package.CurrentFrame(), nullptr);

    // The default package link with no "common_res.dll": the program's splash PNG is
    // read as a package; its first bytes give a count beyond the data.
    const DS_ImageFileLink fallback(DS_FileLink3(5, L"common_res.dll"));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(manager_->GetModuleImageSet(fallback).frames.empty());
    // An unreadable package leaves no raw bytes behind, and the second request gives the same
    // empty result.
    EXPECT_EQ(Tables().rawData.count(fallback.Key()), 0u);
    EXPECT_TRUE(manager_->GetModuleImageSet(ImageLink(TestModulePath(), 77)).frames.empty()) << "no resource";
    // The failed link keeps its place in the result, so the package stays at index 1.
    EXPECT_EQ(manager_->GetModuleImageSets({fallback, ImageLink(TestModulePath(), 8)})[1], &package);
}

TEST_F(DocResLookupTest, MeshesFromStoredBytesAndModules)
{
    ByteBuilder b;
    // No image frames and no durations; the meshes are the two linked files.
    b.I32(0).I32(0).I32(2);
    // The broken mesh comes before the good one, so its failure must not affect the entry after
    // it.
    NamedEntry(b, L"C:\\meshes\\bad.x", 1, {TextBytes("xof garbage")});
    NamedEntry(b, L"C:\\meshes\\square.x", 1, {ReadDataFile(L"square.x")});
    ReadBody(b.bytes, 3);

    MeshRecord& square = manager_->GetMesh(DS_MeshFile(FileLinkKey{L"C:\\meshes\\square.x", 1}), kMeshVertexSize);
    EXPECT_FALSE(square.Empty());
    // The second request returns the same record, so the mesh is not built twice.
    EXPECT_EQ(&manager_->GetMesh(DS_MeshFile(FileLinkKey{L"C:\\meshes\\square.x", 1}), kMeshVertexSize), &square);

    const MeshRecord& pyramid = manager_->GetMesh(DS_MeshFile(4, TestModulePath()), kMeshVertexSize);
    EXPECT_FALSE(pyramid.Empty()) << "not embedded: the module's resource";

    const DS_MeshFile bad(FileLinkKey{L"C:\\meshes\\bad.x", 1});
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(manager_->GetMesh(bad, kMeshVertexSize).Empty());
    const DS_MeshFile missing(19, kMissingModule);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(manager_->GetMesh(missing, kMeshVertexSize).Empty());
    // The module's missing resource is remembered as one record, and the second request does not
    // add to it.
    EXPECT_EQ(Tables().rawData.at(missing.Key()).size(), 1u) << "the module is looked up once";
}

TEST_F(DocResLookupTest, RawDataOfModuleLinks)
{
    const ResourceRecord& bytes = manager_->GetRawData(DS_FileLink3(6, TestModulePath()));
    // Raw data is handed out undecoded, so bytes that are no picture come back as they are.
    EXPECT_EQ(std::string(bytes.Data(), bytes.Data() + bytes.Size()), std::string("not a picture"));
    const ResourceRecord& none = manager_->GetRawData(DS_FileLink3(77, TestModulePath()));
    EXPECT_EQ(none.Size(), 0u) << "a module link without such a resource";
}

TEST_F(DocResLookupTest, LegacyRecordsBecomeLinks)
{
    const ResourceRecord frame = NamedRecord(L"C:\\old\\frame.png", ReadDataFile(L"quadrants.png"));
    // The record's name becomes the link's path, and its bytes are kept under that link for images
    // and raw data alike.
    const DS_ImageFileLink single = manager_->LinkFromRecord(frame);
    EXPECT_EQ(single.GetPath(), L"C:\\old\\frame.png");
    EXPECT_EQ(manager_->GetImageSet(single).width, 100u);
    EXPECT_EQ(manager_->GetRawData(single).Size(), frame.Size());

    const std::vector<ResourceRecord> frames = {NamedRecord(L"C:\\old\\f0.png", ReadDataFile(L"module.png")),
                                                NamedRecord(L"C:\\old\\f1.png", ReadDataFile(L"quadrants.jpg"))};
    const DS_ImageFileLink animated = manager_->LinkFromRecordList(frames, {0.1f, 0.2f});
    // A list of records gets one link, named after the first frame.
    EXPECT_EQ(animated.GetPath(), L"C:\\old\\f0.png");
    const ImageSet& set = manager_->GetImageSet(animated);
    EXPECT_EQ(set.frames.size(), 2u);
    EXPECT_EQ(set.durations.size(), 2u);
    // The size of the last frame counts: quadrants.jpg is 64 wide, module.png only 32.
    EXPECT_EQ(set.width, 64u);
    EXPECT_EQ(Tables().rawData.at(animated.Key()).size(), 2u);
    // An empty list gives a link with an empty path and must not look for a first frame.
    EXPECT_TRUE(manager_->LinkFromRecordList({}, {}).GetPath().empty());

    // A file of the authoring machine that the document does not embed: no frames, but
    // the duration is kept for the writer.
    const DS_ImageFileLink file = manager_->LinkFromFile(0.5f, DataPath(L"quadrants.png"));
    EXPECT_NE(file.Stamp(), 0) << "the file's modification time";
    // The file exists on this disk, yet its picture is not loaded, because a lookup of a plain
    // file uses only what the document embeds.
    EXPECT_TRUE(manager_->GetImageSet(file).frames.empty());
    EXPECT_EQ(manager_->GetImageSet(file).durations, std::vector<float>{0.5f});
}

TEST_F(DocResLookupTest, ADestroyedManagerStopsRecordingLinks)
{
    SetCurrentLinkSaveRecorder(manager_.get());
    manager_.reset();
    // The manager's destructor must take itself out of the global recorder; otherwise the next
    // link written would call into a destroyed object.
    EXPECT_EQ(CurrentLinkSaveRecorder(), nullptr);
}

}  // namespace
