// The background music with the real DirectShow: a two-track playlist driven by the
// graph's completion message, the volume reaching IBasicAudio and the primary buffer,
// and the graph after its release.
#include "AudioTestSupport.h"

#include "audio/DirectSoundOutput.h"
#include "audio/MusicPlayer.h"
#include "audio/MusicPlaylist.h"
#include "support/RefusedPaths.h"

#include <evcode.h>
#include <gtest/gtest.h>

namespace {

constexpr DWORD kWaitMs = 8000;

// Connects the window, the graph and the playlist as the program does: a notification dispatched
// by PumpUntil fetches an event, and the event advances the playlist. A test must point active_ at
// its list before it pumps messages, because the handler dereferences it.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(InitMusicGraph(AudioWindow()));
        // Two short tracks (0.2 s and 0.3 s of 8 kHz mono), written as the playlist writes them.
        const std::vector<uint8_t> one = PcmWav(8000, 1, 1600), two = PcmWav(8000, 1, 2400);
        // The stored paths are meant not to exist, so the bytes are written to the temporary
        // folder and the returned paths are the ones to play.
        tracks_ = std::make_unique<PathList>(std::vector<std::wstring>{
            ExtractMusicFile(0, L"D:\\gone\\one.wav", one.data(), one.size()),
            ExtractMusicFile(1, L"D:\\gone\\two.wav", two.data(), two.size())});
        // The saver window's handling: one event fetched per notification message.
        g_audioMessageHandler = [this](UINT message, WPARAM, LPARAM) {
            if (message != kMusicGraphMessage) return;
            const long code = FetchMusicEvent();
            // Counted before Advance, but within the same dispatch, so once a test sees the new
            // count the playlist has already moved on.
            if (code == EC_COMPLETE) ++completions_;
            playlist_.Advance(code, *active_, read_);
        };
    }
    void TearDown() override
    {
        // The handler captures this fixture while the window outlives it, so it is removed before
        // the members go.
        g_audioMessageHandler = nullptr;
        ReleaseMusicGraph();
    }

    std::unique_ptr<PathList> tracks_;
    const MusicTrackList* active_ = nullptr;
    MusicPlaylist playlist_;
    SoundLevels levels_{50, 50, false};
    // Reads levels_ when called, so a change made during a test counts from the next read.
    SoundLevelsReader read_ = [this] { return levels_; };
    int completions_ = 0;
};

// Two completions bring the list round to track 1 and a third to track 2 again.
TEST_F(MusicTest, TwoTracksPlayInTurnAndTheListLoops)
{
    active_ = tracks_.get();
    playlist_.Start(*tracks_, read_);
    EXPECT_EQ(playlist_.Position(), 1u);
    long volume = 0;
    ASSERT_NE(g_musicGraph.Audio(), nullptr);
    g_musicGraph.Audio()->get_Volume(&volume);
    EXPECT_EQ(volume, -2000) << "volume 50 from the settings";
    // The size of the chain for one track, compared later to show that chains do not pile up.
    const size_t filters = g_musicGraph.FilterCount();

    ASSERT_TRUE(PumpUntil([&] { return playlist_.Position() == 2; }, kWaitMs)) << "track 2 after track 1";
    // Track 2 has already started with the old levels; the mute is first seen when track 1 starts
    // again.
    levels_.mute = true;
    ASSERT_TRUE(PumpUntil([&] { return completions_ >= 2; }, kWaitMs));
    EXPECT_EQ(playlist_.Position(), 1u) << "back to track 1";
    g_musicGraph.Audio()->get_Volume(&volume);
    EXPECT_EQ(volume, -10000) << "muted: every track starts silent";
    EXPECT_EQ(g_musicGraph.FilterCount(), filters) << "earlier tracks' filters left the graph";
    ASSERT_TRUE(PumpUntil([&] { return completions_ >= 3; }, kWaitMs));
    EXPECT_EQ(playlist_.Position(), 2u);
}

// With a single entry the position stays 1, so the count of completions is what proves the
// repeats.
TEST_F(MusicTest, OneTrackRepeatsByRewinding)
{
    const PathList single({tracks_->TrackPath(0)});
    active_ = &single;
    playlist_.Start(single, read_);
    ASSERT_TRUE(PumpUntil([&] { return completions_ >= 3; }, kWaitMs)) << "it played to its end again and again";
    EXPECT_EQ(playlist_.Position(), 1u);
}

// A track named as a document may not name it never reaches DirectShow, which would
// open it: the playlist passes over it, and the graph refuses it when asked directly.
TEST_F(MusicTest, TracksNamedByANetworkOrDevicePathAreSkipped)
{
    const std::wstring existing = tracks_->TrackPath(0);
    for (const RefusedPathForm& form : RefusedFormsOf(existing)) {
        const PathList refusedOnly({form.path});
        // This list lives for one pass only. The loop does not pump messages itself, and active_
        // is pointed at `mixed` before PumpUntil runs.
        active_ = &refusedOnly;
        playlist_.Start(refusedOnly, read_);
        // Zero filters means that not even a source filter was added for the refused path.
        EXPECT_EQ(g_musicGraph.FilterCount(), 0u) << form.what << " reached the graph";
        PlayMusicFile(form.path);
        EXPECT_EQ(g_musicGraph.FilterCount(), 0u) << form.what << " was played";
        EXPECT_FALSE(RenderMusicFile(form.path)) << form.what;
        EXPECT_EQ(g_musicGraph.FilterCount(), 0u) << form.what << " was rendered";
    }
    const PathList mixed({RefusedFormsOf(existing).front().path, tracks_->TrackPath(1)});
    active_ = &mixed;
    playlist_.Start(mixed, read_);
    EXPECT_EQ(playlist_.Position(), 2u) << "the refused track was passed over for the next";
    EXPECT_GT(g_musicGraph.FilterCount(), 1u) << "the next track plays";
    // After the first completion the list wraps to the refused track 1, passes over it again and
    // plays track 2 once more.
    ASSERT_TRUE(PumpUntil([&] { return completions_ >= 2; }, kWaitMs)) << "and plays again at the end of the list";
    EXPECT_EQ(playlist_.Position(), 2u);
}

// Checks the two ways of starting a file separately: counts are compared only within
// RenderMusicFile or within PlayMusicFile, since the two may build chains of different sizes.
TEST_F(MusicTest, EachTrackReplacesThePreviousChain)
{
    ASSERT_TRUE(RenderMusicFile(tracks_->TrackPath(0)));
    const size_t rendered = g_musicGraph.FilterCount();
    EXPECT_GT(rendered, 1u);
    ASSERT_TRUE(RenderMusicFile(tracks_->TrackPath(1)));
    EXPECT_EQ(g_musicGraph.FilterCount(), rendered) << "the fallback does not add a second chain";
    PlayMusicFile(tracks_->TrackPath(0));
    const size_t played = g_musicGraph.FilterCount();
    PlayMusicFile(tracks_->TrackPath(1));
    EXPECT_EQ(g_musicGraph.FilterCount(), played);
}

// Runs each music call after the release, as late messages might. TearDown releases the graph
// again, so a second release must be harmless too.
TEST_F(MusicTest, AfterItsReleaseTheGraphIsSilentAndEventsAreIgnored)
{
    active_ = tracks_.get();
    playlist_.Start(*tracks_, read_);
    ReleaseMusicGraph();
    EXPECT_EQ(FetchMusicEvent(), -1);
    playlist_.Advance(EC_COMPLETE, *tracks_, read_);
    RewindMusic();
    ApplyMusicVolume(true);
    EXPECT_FALSE(g_musicGraph.Exists());
    EXPECT_FALSE(RebuildMusicGraph());
    EXPECT_FALSE(RenderMusicFile(tracks_->TrackPath(0)));
}

TEST(PrimaryBuffer, VolumeAndMuteFromTheSettings)
{
    ASSERT_TRUE(InitDirectSound(AudioWindow()));
    // The null window shows that a repeated call succeeds without needing one.
    ASSERT_TRUE(InitDirectSound(nullptr)) << "once per process";
    struct Row {
        SoundLevels levels;
        LONG expected;
    };
    // Each step below 100 costs 50 hundredths of a decibel, so 50 gives -2500; mute gives -10000
    // whatever the volume, here 80.
    const Row rows[] = {{{100, 50, false}, 0}, {{50, 50, false}, -2500}, {{0, 50, false}, -5000}, {{80, 50, true}, -10000}};
    for (const Row& row : rows) {
        ApplyPrimaryVolume(row.levels);
        // Starts at 1, a value no row expects, so a call that stored nothing could not pass.
        LONG volume = 1;
        ASSERT_EQ(g_primarySoundBuffer->GetVolume(&volume), DS_OK);
        EXPECT_EQ(volume, row.expected) << row.levels.volume;
    }
    StopPrimaryBuffer();
    LONG volume = 1;
    g_primarySoundBuffer->GetVolume(&volume);
    // The last row left the buffer muted at -10000, so 0 shows that stopping restores full volume.
    EXPECT_EQ(volume, 0);
}

}  // namespace
