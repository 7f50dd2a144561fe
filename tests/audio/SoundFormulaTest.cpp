// Device-free parts of the sound code: the volume and pan formulas, the temporary file
// names, music-file extraction and the playlist's order and looping.
#include "AudioTestSupport.h"

#include "audio/MusicPlayer.h"
#include "audio/MusicPlaylist.h"
#include "audio/TempFile.h"
#include "stream/LocalPath.h"

#include <evcode.h>
#include <gtest/gtest.h>

namespace {

// The expected values follow four lines: (setting - 100) * 50 and (setting - 50) * 100 for
// DirectSound, (setting - 100) * 40 and (setting - 50) * 80 for the graph. Setting 1 gives -4950,
// -4900, -3960 and -3920.
TEST(SoundFormulas, VolumeAndPanSettingsToDeviceValues)
{
    struct Row {
        unsigned int setting;
        long directSoundVolume, directSoundPan, graphVolume, graphBalance;
    };
    const Row rows[] = {
        {100, 0, 5000, 0, 4000},
        {50, -2500, 0, -2000, 0},
        {0, -5000, -5000, -4000, -4000},
        {1, -4950, -4900, -3960, -3920},
        {99, -50, 4900, -40, 3920},
        {250, 0, 5000, 0, 4000},  // stored values above 100 act as 100: never above 0 dB
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        EXPECT_EQ(DirectSoundVolume(row.setting), row.directSoundVolume);
        EXPECT_EQ(DirectSoundPan(row.setting), row.directSoundPan);
        EXPECT_EQ(GraphVolume(row.setting), row.graphVolume);
        EXPECT_EQ(GraphBalance(row.setting), row.graphBalance);
    }
}

// Mute replaces the computed volume instead of lowering it. A volume of 0 without mute still gives
// -5000 and -4000, well above the -10000 of a muted row.
TEST(SoundFormulas, MuteSilencesMusicAndThePrimaryBuffer)
{
    struct Row {
        SoundLevels levels;
        long primary, music;
    };
    const Row rows[] = {
        {{100, 50, false}, 0, 0},
        {{50, 50, false}, -2500, -2000},
        {{0, 50, false}, -5000, -4000},
        {{100, 50, true}, -10000, -10000},
        {{0, 0, true}, -10000, -10000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levels.volume);
        EXPECT_EQ(PrimaryBufferVolume(row.levels), row.primary);
        EXPECT_EQ(MusicVolume(row.levels), row.music);
    }
}

// The name is what follows the last slash, backslash or colon. Characters a file name cannot hold
// become underscores, and trailing dots and spaces are dropped. The kind and index in front keep
// entries with equal names apart, and still give a usable name when nothing is left of the path.
TEST(TempFileNames, DocumentPathsBecomePlainNamesPerEntry)
{
    struct Row {
        const wchar_t* kind;
        size_t index;
        std::wstring path, expected;
    };
    const Row rows[] = {
        {L"music", 0, L"C:\\Music\\Song.mp3", L"music-0-Song.mp3"},
        {L"music", 1, L"C:\\Music\\Song.mp3", L"music-1-Song.mp3"},  // same name, another entry
        {L"music", 2, L"..\\..\\..\\Windows\\evil.mp3", L"music-2-evil.mp3"},
        {L"music", 3, L"\\\\server\\share\\net.mp3", L"music-3-net.mp3"},
        {L"mp3", 4, L"C:/a/b/forward.mp3", L"mp3-4-forward.mp3"},
        {L"mp3", 5, L"CON", L"mp3-5-CON"},  // the prefix keeps it from naming a device
        {L"mp3", 6, L"C:\\x\\song.mp3:stream", L"mp3-6-stream"},
        {L"mp3", 7, L"C:\\x\\a<b>|c?d*e\".mp3", L"mp3-7-a_b__c_d_e_.mp3"},
        {L"mp3", 8, std::wstring(L"C:\\x\\tab\there.mp3. . "), L"mp3-8-tab_here.mp3"},
        {L"music", 9, L"", L"music-9-"},
        {L"music", 10, L"C:\\dir\\", L"music-10-"},
    };
    for (const Row& row : rows) EXPECT_EQ(SanitisedTempFileName(row.kind, row.index, row.path), row.expected) << row.index;

    // The name part is 304 characters long and is cut to 96 with its extension kept, so 92 of the
    // letters remain before ".mp3".
    const std::wstring longName = L"C:\\" + std::wstring(300, L'n') + L".mp3";
    const std::wstring cut = SanitisedTempFileName(L"music", 0, longName);
    EXPECT_EQ(cut.size(), std::wstring(L"music-0-").size() + 96);
    EXPECT_EQ(cut.substr(cut.size() - 4), L".mp3");
}

// Covers where a track is played from: its stored path when that file exists, otherwise a copy of
// the record's bytes in the temporary folder.
TEST(MusicFiles, BytesGoToTheTemporaryFolderUnlessTheStoredFileExists)
{
    const std::vector<uint8_t> bytes = PcmWav(8000, 1, 100);

    // A stored path that does not exist: written under the entry's name, each run the same.
    const std::wstring written = ExtractMusicFile(4, L"Z:\\gone\\..\\track.wav", bytes.data(), bytes.size());
    EXPECT_EQ(written, TempFilePathFor(L"music", 4, L"track.wav"));
    EXPECT_EQ(ReadWholeFile(written), bytes);
    // A second extraction finds its own earlier file and must return the same path, so repeated
    // runs do not gather copies.
    EXPECT_EQ(ExtractMusicFile(4, L"Z:\\gone\\..\\track.wav", bytes.data(), bytes.size()), written);

    // A stored path that exists plays from there; nothing new is written.
    const std::wstring existing = TempFilePathFor(L"test", 0, L"existing.wav");
    // Only 10 of the 244 bytes are written, so the size check below would notice if the extraction
    // overwrote this file.
    ASSERT_TRUE(WriteWholeFile(existing, bytes.data(), 10));
    const std::wstring other = TempFilePathFor(L"music", 5, existing);
    // Removes what an earlier run may have left, or the check that nothing was written could fail
    // for an old file.
    DeleteFileW(other.c_str());
    EXPECT_EQ(ExtractMusicFile(5, existing, bytes.data(), bytes.size()), existing);
    EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadWholeFile(existing).size(), 10u);

    // A network path is never probed: its bytes are written locally.
    EXPECT_EQ(ExtractMusicFile(6, L"\\\\server\\share\\n.wav", bytes.data(), bytes.size()),
              TempFilePathFor(L"music", 6, L"n.wav"));
    // Without bytes the record is left alone.
    EXPECT_EQ(ExtractMusicFile(7, L"C:\\kept.wav", nullptr, 0), L"C:\\kept.wav");
}

// Checks the order by position and by the number of settings reads, which tells a track start from
// a rewind without any sound device.
TEST(MusicPlaylistOrder, ThreeFilesRepeatInOrderAndOneFileRewinds)
{
    int reads = 0;
    const SoundLevelsReader read = [&reads] {
        ++reads;
        return SoundLevels{};
    };
    // No graph here: starting a track moves the position and reads the settings only.
    MusicPlaylist three;
    const PathList tracks({L"a", L"b", L"c"});
    three.Start(tracks, read);
    // Holds the position after Start, then one more for each of the five completions: six entries,
    // two rounds of the list.
    std::vector<size_t> positions{three.Position()};
    for (int i = 0; i < 5; ++i) {
        three.Advance(EC_COMPLETE, tracks, read);
        positions.push_back(three.Position());
    }
    EXPECT_EQ(positions, (std::vector<size_t>{1, 2, 3, 1, 2, 3}));
    // One read for Start and one for each of the five advances.
    EXPECT_EQ(reads, 6) << "the settings are read at every track start";

    three.Advance(EC_PAUSED, tracks, read);
    // FetchMusicEvent answers -1 after the graph's release, so this code must leave the position
    // alone.
    three.Advance(-1, tracks, read);
    EXPECT_EQ(three.Position(), 3u) << "only completion events advance";

    MusicPlaylist one;
    const PathList single({L"only"});
    one.Start(single, read);
    one.Advance(EC_COMPLETE, single, read);
    one.Advance(EC_COMPLETE, single, read);
    EXPECT_EQ(one.Position(), 1u);
    // Only Start adds to the earlier 6 reads; the two completions add none.
    EXPECT_EQ(reads, 7) << "a single file rewinds; it is not started again";

    MusicPlaylist none;
    const PathList empty({});
    none.Start(empty, read);
    none.Advance(EC_COMPLETE, empty, read);
    // Positions count from 1, so 0 means that no track was started; the read count stays at 7 as
    // well.
    EXPECT_EQ(none.Position(), 0u);
    EXPECT_EQ(reads, 7);
}

}  // namespace
