// File links: extensions and module links, key order, the constructors' stamps and the
// reset of the name-only sequence, the stored form, the save recorder, the image link's undo control and the link vector.
#include "params/ParamTestSupport.h"
#include "support/ByteBuilder.h"

#include "document/FileLink.h"
#include "params/ProcessWideState.h"
#include "stream/Records.h"
#include "support/ProgramFolder.h"
#include "support/RefusedPaths.h"

#include <windows.h>

#include <cstdio>

namespace {

// Records what link writers tell the current manager.
class RecordingRecorder : public LinkSaveRecorder {
public:
    // Entries carry a prefix and go into one log, so the tests can check the order of the two
    // kinds of call as well as their number.
    void RecordLinkedFiles(const FileLinkKey& key) override { log.push_back(L"files " + key.path); }
    void RegisterImageLinkForSave(const DS_ImageFileLink& link) override { log.push_back(L"image " + link.GetPath()); }
    std::vector<std::wstring> log;
};

// Makes `recorder` current for one scope.
struct CurrentRecorder {
    // The former recorder is not remembered, and the end of the scope sets none, so these scopes
    // must not be nested. Declare the recorder first, so that it outlives the scope that points to
    // it.
    explicit CurrentRecorder(LinkSaveRecorder* recorder) { SetCurrentLinkSaveRecorder(recorder); }
    ~CurrentRecorder() { SetCurrentLinkSaveRecorder(nullptr); }
};

TEST(FileLink, ExtensionsAndModuleLinks)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
        bool module;
    };
    // The extension is lower-cased and runs from the dot to the end of the path, even when the dot
    // belongs to a folder name. A link counts as a module link by its file name, with or without a
    // folder and in either case.
    const Case cases[] = {
        {L"C:\\pics\\a.JPG", L".jpg", false},
        {L"common_res.dll", L".dll", true},
        {L"C:\\mods\\COMMON_RES.DLL", L".dll", true},
        {L"C:\\my.dir\\file", L".dir\\file", false},
        {L"C:\\nodot\\file", L"", false},
        {L"", L"", false},
    };
    for (const Case& c : cases) {
        const DS_FileLink3 link(FileLinkKey{c.path, 0});
        EXPECT_EQ(link.GetExtension(), c.extension) << c.path;
        EXPECT_EQ(link.IsModuleLink(), c.module) << c.path;
    }
}

TEST(FileLink, KeysOrderByPathThenSignedStamp)
{
    const FileLinkKey a{L"C:\\a.png", 0}, aLater{L"C:\\a.png", 1}, aEarlier{L"C:\\a.png", -1}, longer{L"C:\\a.png2", -5};
    EXPECT_NE(a, aLater);
    EXPECT_TRUE(aEarlier < a);
    EXPECT_TRUE(a < aLater);
    // The longer path has the lower stamp, -5 against 1, and still comes second: stamps count just
    // between equal paths.
    EXPECT_TRUE(aLater < longer) << "a path that is a prefix of another orders first";
    EXPECT_FALSE(longer < a);
    EXPECT_EQ(a, (FileLinkKey{L"C:\\a.png", 0}));
    // "Z" is 0x5A and "a" is 0x61, so the capital orders first.
    EXPECT_TRUE((FileLinkKey{L"C:\\Z", 0}) < (FileLinkKey{L"C:\\a", 0})) << "code units, not case-folded";
}

TEST(FileLink, ConstructorsAndTheirStamps)
{
    const DS_FileLink3 module(5, L"common_res.dll");
    EXPECT_EQ(module.GetPath(), L"common_res.dll");
    EXPECT_EQ(module.Stamp(), 5);
    EXPECT_EQ(DS_FileLink3(static_cast<int32_t>(0x80000000u), L"m.dll").Stamp(), -2147483648LL) << "sign-extended";

    const ResourceRecord moduleRecord(0x80000000u, L"m.dll");
    const DS_FileLink3 fromModuleRecord(moduleRecord);
    // The same 32 bits gave -2147483648 through the other constructor. For ids with the top bit
    // set, the two links have different stamps and so different keys.
    EXPECT_EQ(fromModuleRecord.Stamp(), 2147483648LL) << "a record's id is zero-extended";
    EXPECT_EQ(fromModuleRecord.GetPath(), L"m.dll");

    ResourceRecord named;
    named.SetName(L"C:\\old\\frame.png");
    const DS_FileLink3 first(named), second(named), third(named);
    EXPECT_EQ(first.GetPath(), L"C:\\old\\frame.png");
    // Compared with the first stamp and not with fixed numbers, because the sequence is shared by
    // the whole process and earlier tests may have advanced it.
    EXPECT_EQ(second.Stamp(), first.Stamp() + 1) << "name-only records take the next sequence number";
    EXPECT_EQ(third.Stamp(), first.Stamp() + 2);
}

TEST(FileLink, TheNameOnlySequenceRestartsWithTheProcessWideReset)
{
    ResourceRecord named;
    named.SetName(L"C:\\old\\frame.png");
    // Two links are made so that the second has a stamp above 0 even when the sequence was still
    // at its start.
    const DS_FileLink3 earlier(named), later(named);
    ASSERT_GT(later.Stamp(), 0) << "the sequence has moved on";
    ResetProcessWideState();
    EXPECT_EQ(DS_FileLink3(named).Stamp(), 0);
    EXPECT_EQ(DS_FileLink3(named).Stamp(), 1);
}

TEST(FileLink, AFileLinkTakesTheFilesModificationTime)
{
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    // With 0 as the unique number, GetTempFileNameW creates the file as well as naming it, which
    // is why it is opened with OPEN_EXISTING next.
    ASSERT_NE(GetTempFileNameW(folder, L"lnk", 0, path), 0u);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2001-09-09 01:46:40 UTC = 1,000,000,000 s after 1970, in 100 ns units after 1601.
    const uint64_t ticks = (1000000000ULL + 11644473600ULL) * 10000000ULL;
    // A FILETIME holds the 64-bit count as a low and a high half.
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The two null arguments leave the creation and access times alone, so it is the last write
    // time that the stamp must come from.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    // The file was opened without sharing, so the handle is closed before the link looks at the
    // file.
    CloseHandle(file);

    // The stamp is in whole seconds since 1970: the ticks divided by 10,000,000, less the
    // 11,644,473,600 s between 1601 and 1970.
    EXPECT_EQ(DS_FileLink3(std::wstring(path)).Stamp(), 1000000000);
    for (const RefusedPathForm& form : RefusedFormsOf(path))
        EXPECT_EQ(DS_FileLink3(form.path).Stamp(), 0) << form.what << " of the same file is never examined";

    // A bare name lies in the program's folder, never in the current directory.
    const std::wstring name = std::wstring(path).substr(std::wstring(path).find_last_of(L'\\') + 1);
    wchar_t oldDirectory[MAX_PATH] = {};
    // The current directory belongs to the whole process, so it is kept here and put back before
    // the test ends.
    GetCurrentDirectoryW(MAX_PATH, oldDirectory);
    ASSERT_TRUE(SetCurrentDirectoryW(folder));
    // The file does exist in the directory just made current, so a stamp of 0 proves that it was
    // not looked for there.
    EXPECT_EQ(DS_FileLink3(name).Stamp(), 0) << "found in the current directory";
    const std::wstring beside = ProgramFolder() + name;
    // CopyFileW carries the modification time over, so the copy must give the same stamp. FALSE
    // lets it replace a file left from an earlier run.
    ASSERT_TRUE(CopyFileW(path, beside.c_str(), FALSE));
    EXPECT_EQ(DS_FileLink3(name).Stamp(), 1000000000) << "the program's folder";
    DeleteFileW(beside.c_str());
    SetCurrentDirectoryW(oldDirectory);

    DeleteFileW(path);
    EXPECT_EQ(DS_FileLink3(std::wstring(path)).Stamp(), 0) << "a file that cannot be examined";
    EXPECT_EQ(DS_FileLink3(std::wstring(L"\\\\server\\share\\a.png")).Stamp(), 0) << "never reaches the network";
}

TEST(FileLink, StoredFormAndDirectReads)
{
    const DS_FileLink3 link(5, L"common_res.dll");
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { link.Write(a); });
    // The path comes first and then the stamp as 64 bits, even for a small resource id such as 5.
    EXPECT_EQ(bytes, ByteBuilder().Str(L"common_res.dll").I64(5).bytes);

    std::vector<std::string> log;
    RecordingControl control("control", &log);
    DS_ImageFileLink read;
    read.AttachControl(&control);
    StoredReader stored(ByteBuilder().Str(L"C:\\pics\\b.png").I64(-7).bytes);
    read.Read(stored.archive);
    EXPECT_EQ(read.Key(), (FileLinkKey{L"C:\\pics\\b.png", -7}));
    // The attached control would have logged a notice. Code that reads a link and wants its
    // controls to follow has to notify them itself.
    EXPECT_TRUE(log.empty()) << "read values are stored directly";

    // A cut document leaves what it could not read.
    DS_FileLink3 cut(5, L"common_res.dll");
    StoredReader shortBytes(ByteBuilder().Str(L"x.dll").bytes);
    cut.Read(shortBytes.archive);
    // The fields are stored one by one: the path was complete and replaced the old one, while the
    // missing stamp stayed 5.
    EXPECT_EQ(cut.Key(), (FileLinkKey{L"x.dll", 5}));
    // A link that dies with a foreign control attached sends it a detach notice; taking the
    // control off first ends the tie quietly.
    read.RemoveControl(&control);
}

TEST(FileLink, WritersTellTheCurrentRecorder)
{
    RecordingRecorder recorder;
    CurrentRecorder current(&recorder);
    const DS_FileLink3 empty;
    const std::vector<uint8_t> emptyBytes = WrittenBytes([&](DS_IOF_Virtual& a) { empty.Write(a); });
    EXPECT_EQ(emptyBytes, ByteBuilder().Str(L"").I64(0).bytes);
    EXPECT_TRUE(recorder.log.empty()) << "an empty path records nothing";

    const DS_ImageFileLink image(DS_FileLink3(FileLinkKey{L"C:\\a.png", 1}));
    WrittenBytes([&](DS_IOF_Virtual& a) { WriteImageLink(a, image); });
    // Two entries come from one write: the image link is registered first, and then its path and
    // stamp are recorded as for a plain link.
    EXPECT_EQ(recorder.log, (std::vector<std::wstring>{L"image C:\\a.png", L"files C:\\a.png"}));
}

TEST(FileLink, CopiesTakePathAndStampButNeverControls)
{
    std::vector<std::string> log;
    RecordingControl control("control", &log);
    DS_ImageFileLink original(DS_FileLink3(FileLinkKey{L"C:\\a.png", 3}));
    original.AttachControl(&control);
    const DS_ImageFileLink copy(original);
    EXPECT_EQ(copy.Key(), original.Key());
    // A count of one shows that the control attached to the original was not carried over. The
    // copy belongs to nobody but itself until controls are attached to it.
    ASSERT_EQ(copy.ControlCount(), 1u);
    EXPECT_EQ(copy.ControlAt(0), &copy.Undo()) << "the copy's own undo control, first";
    EXPECT_EQ(copy.Undo().Cached(), original.Key());

    DS_ImageFileLink assigned;
    assigned = original;
    // Without this the undo control would still hold the key from before the assignment.
    EXPECT_EQ(assigned.Undo().Cached(), original.Key()) << "assignment re-caches the own undo control";
    EXPECT_TRUE(log.empty());
}

TEST(FileLink, TheImageLinksUndoControlRestoresKeys)
{
    std::vector<std::string> log;
    RecordingControl control("control", &log);
    DS_ImageFileLink link(DS_FileLink3(FileLinkKey{L"C:\\a.png", 1}));
    link.AttachControl(&control);
    // The state is saved before the key changes, so that Undo has a.png to return to. Once the
    // controls are notified, the undo control's cache holds the new key.
    link.Undo().SaveState();
    link.SetKey({L"C:\\b.png", 2});
    link.NotifyControls(nullptr);
    EXPECT_EQ(link.Undo().Cached(), (FileLinkKey{L"C:\\b.png", 2}));
    // Drops what the change itself logged, so the next check sees just the notices of Undo.
    log.clear();

    link.Undo().Undo();
    EXPECT_EQ(link.Key(), (FileLinkKey{L"C:\\a.png", 1}));
    // A single entry: undoing tells the foreign control once.
    EXPECT_EQ(log, (std::vector<std::string>{"control<sender"}));
    link.Undo().Redo();
    EXPECT_EQ(link.Key(), (FileLinkKey{L"C:\\b.png", 2}));

    for (int i = 0; i < 30; ++i) link.Undo().SaveState();
    // Thirty saves are more than the history keeps, so its size stays at the limit instead of
    // growing.
    EXPECT_EQ(link.Undo().History().Size(), UndoHistory<FileLinkKey>::kMaxEntries);
    link.RemoveControl(&control);
}

TEST(FileLink, ADyingImageLinkDetachesOnlyForeignControls)
{
    std::vector<std::string> log;
    // Declared outside the inner block, so the control is still alive when the dying link calls
    // it.
    RecordingControl control("control", &log);
    {
        DS_ImageFileLink link;
        link.AttachControl(&control);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"control:detach"}));
}

TEST(FileLink, ImageLinkVectors)
{
    ByteBuilder stored;
    // The stored vector is a 32-bit count, followed by path and 64-bit stamp for each link.
    stored.I32(2).Str(L"C:\\a.png").I64(1).Str(L"common_res.dll").I64(5);
    std::vector<DS_ImageFileLink> links;
    StoredReader reader(stored.bytes);
    ReadImageLinkVector(reader.archive, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].Key(), (FileLinkKey{L"common_res.dll", 5}));
    // The undo control lives inside the element, so its address must match the element's present
    // place in the vector, also after the vector has grown.
    EXPECT_EQ(links[1].ControlAt(0), &links[1].Undo()) << "each element owns its undo control";

    RecordingRecorder recorder;
    {
        CurrentRecorder current(&recorder);
        EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { WriteImageLinkVector(a, links); }), stored.bytes);
    }
    EXPECT_EQ(recorder.log.size(), 4u) << "each link registers its image and its files";

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t read;
    };
    ByteBuilder cut = stored;
    // Three bytes less leaves five of the eight bytes of the second stamp. That link is not kept,
    // although its path could be read.
    cut.bytes.resize(cut.bytes.size() - 3);
    // The huge count is followed by one whole link, yet nothing is read: such a count is turned
    // down as a whole. A believable count with too little data keeps the complete links.
    const Case cases[] = {
        {"a count beyond the data", ByteBuilder().I32(0x7FFFFFFF).Str(L"a").I64(1).bytes, 0},
        {"a negative count", ByteBuilder().I32(-1).bytes, 0},
        {"cut in the second link", cut.bytes, 1},
    };
    for (const Case& c : cases) {
        std::vector<DS_ImageFileLink> got;
        StoredReader r(c.bytes);
        ReadImageLinkVector(r.archive, got);
        EXPECT_EQ(got.size(), c.read) << c.what;
    }
}

}  // namespace
