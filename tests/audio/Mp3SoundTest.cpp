// MP3 sound objects with the real DirectShow: preparation, start and stop by state
// code and at the end, copies, the temporary file and the stored form.
#include "AudioTestSupport.h"

#include "audio/Mp3Sound.h"
#include "document/ClassRegistry.h"
#include "document/RefPtr.h"
#include "support/RefusedPaths.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

namespace {

// An upper limit for one wait, not a fixed delay: PumpUntil returns as soon as its condition
// holds.
constexpr DWORD kWaitMs = 8000;

// Builds a sound object from a document that lives only for this call. Mode 0 keeps the object
// visible all the time. Mode 2 follows the window added below, which the start and stop test sees
// as visible at 1.0, invisible at 6.0 and visible again at 11.0.
RefPtr<DS_Sound> MakeMp3(const std::vector<uint8_t>& bytes, int mode)
{
    DS_MP3_Constructor document;
    document.record.SetName(L"C:\\authoring\\clips\\short.mp3");
    document.record.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    document.TimeLine().mode.value = mode;
    document.TimeLine().period.SetValue(1000, nullptr);
    document.TimeLine().AddWindow({0.0f, 5.0f, 0.0f, 5.0f});
    document.volume.value = 50;
    document.pan.value = 0;
    return RefPtr<DS_Sound>(static_cast<DS_Sound*>(document.CreateObject()));
}

// The cast is unchecked, so pass only sounds created from a DS_MP3_Constructor.
DS_MP3_Constructor& Mp3(DS_Sound& sound) { return static_cast<DS_MP3_Constructor&>(sound.Sound()); }

// Follows the temporary file through the object's life: its name, its bytes, the length taken from
// the clip, and its removal with the last reference.
TEST(Mp3Sound, PreparedFromATemporaryFileWithItsWholeSeconds)
{
    const std::vector<uint8_t> bytes = TestDataFile(L"short.mp3");
    ASSERT_FALSE(bytes.empty());
    RefPtr<DS_Sound> sound = MakeMp3(bytes, 0);
    DS_MP3_Constructor& mp3 = Mp3(*sound);
    EXPECT_NE(mp3.TempPath().find(L"mp3-"), std::wstring::npos);
    // Ten characters are the length of "-short.mp3"; the hyphen shows that something was put
    // before the clip's own name.
    EXPECT_EQ(mp3.TempPath().substr(mp3.TempPath().size() - 10), L"-short.mp3");
    EXPECT_EQ(ReadWholeFile(mp3.TempPath()), bytes);
    EXPECT_EQ(mp3.TimeLine().visibleRange.minimum.value, 100u) << "1.3 s gives 100 hundredths";
    EXPECT_EQ(mp3.TimeLine().visibleRange.maximum.value, 100u);
    EXPECT_TRUE(mp3.Graph().IsStopped(1000)) << "prepared and stopped";

    // Copied first, because `mp3` refers into the object that the next line releases.
    const std::wstring path = mp3.TempPath();
    sound = RefPtr<DS_Sound>();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted with its object";
}

// Drives the graph by object time alone, first through the visibility window and the enabled flag,
// then through three natural ends of the clip.
TEST(Mp3Sound, StartsVisibleStopsInvisibleOrDisabledAndRestartsAfterItsEnd)
{
    RefPtr<DS_Sound> sound = MakeMp3(TestDataFile(L"short.mp3"), 2);
    MediaGraph& graph = Mp3(*sound).Graph();
    StepObjectTime(*sound, 1.0);
    EXPECT_FALSE(graph.IsStopped(1000)) << "state 0 runs the graph";
    long volume = 0, balance = 0;
    ASSERT_NE(graph.Audio(), nullptr);
    graph.Audio()->get_Volume(&volume);
    graph.Audio()->get_Balance(&balance);
    // Volume 50 is 50 steps below full at 40 each, giving -2000; pan 0 is 50 steps left of centre
    // at 80 each, giving -4000.
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(balance, -4000);

    StepObjectTime(*sound, 6.0);
    EXPECT_TRUE(graph.IsStopped(1000)) << "state 1 stops it";
    StepObjectTime(*sound, 11.0);
    EXPECT_FALSE(graph.IsStopped(1000));
    sound->SetEnabled(false);
    EXPECT_TRUE(graph.IsStopped(1000)) << "disabling stops it";
    // Enabled again so that the steps below can run the graph.
    sound->SetEnabled(true);

    // Always visible: it plays to its end, stops there and starts again from its start the
    // frame after, loop after loop, with its volume and balance.
    sound->Sound().TimeLine().mode.value = 0;
    // Time carries on from 12.0 and is never reset, so the object sees it only move forward across
    // the loops.
    double t = 12.0;
    StepObjectTime(*sound, t);
    ASSERT_FALSE(graph.IsStopped(1000));
    for (int loop = 0; loop < 3; ++loop) {
        SCOPED_TRACE(loop);
        bool endSeen = false;
        // Each poll advances the object by 0.01 and then asks, without waiting, whether the graph
        // has stopped. Polling ends on the step that sees the stop, before another step could
        // restart the clip and hide it.
        PumpUntil(
            [&] {
                StepObjectTime(*sound, t += 0.01);
                endSeen = graph.IsStopped(0);
                return endSeen;
            },
            kWaitMs);
        ASSERT_TRUE(endSeen) << "the graph stops at its end";
        // A single further step must be enough to restart the clip.
        StepObjectTime(*sound, t += 0.01);
        EXPECT_FALSE(graph.IsStopped(1000)) << "and restarts while visible";
        LONGLONG position = -1, duration = 0;
        ASSERT_TRUE(graph.GetPosition(position) && graph.GetDuration(duration));
        // The clip is already running again, so the position need not be exactly 0; the first half
        // is enough to rule out a graph still standing at its end.
        EXPECT_LT(position, duration / 2) << "from its start";
        graph.Audio()->get_Volume(&volume);
        graph.Audio()->get_Balance(&balance);
        EXPECT_EQ(volume, -2000);
        EXPECT_EQ(balance, -4000);
    }
}

// A clone takes the record but neither the running graph nor the temporary file, so destroying one
// object cannot delete the file the other plays.
TEST(Mp3Sound, CopiesShareNoGraphAndNoFile)
{
    RefPtr<DS_Sound> sound = MakeMp3(TestDataFile(L"short.mp3"), 0);
    const std::unique_ptr<DS_Sound_Ctrl> copy = sound->Sound().Clone();
    auto& mp3Copy = static_cast<DS_MP3_Constructor&>(*copy);
    EXPECT_FALSE(mp3Copy.Graph().Exists());
    EXPECT_TRUE(mp3Copy.TempPath().empty());
    EXPECT_EQ(mp3Copy.record.Size(), Mp3(*sound).record.Size());
    // Equal sizes at different addresses show that the bytes were copied, not shared.
    EXPECT_NE(mp3Copy.record.Data(), Mp3(*sound).record.Data());
}

TEST(Mp3Sound, WithoutPlayableDataItIsSilentAndCheap)
{
    // Bytes no decoder takes: the graph exists but cannot be built, so it never runs and
    // the failed rebuild is not tried frame after frame.
    const std::vector<uint8_t> junk(600, 0x5A);
    RefPtr<DS_Sound> sound = MakeMp3(junk, 0);
    DS_MP3_Constructor& mp3 = Mp3(*sound);
    // A fresh document supplies the default, so the test does not depend on its actual number.
    const unsigned int before = DS_MP3_Constructor().TimeLine().visibleRange.minimum.value;
    EXPECT_EQ(mp3.TimeLine().visibleRange.minimum.value, before) << "no duration, the time line is unchanged";
    for (int frame = 0; frame < 20; ++frame) StepObjectTime(*sound, frame * 0.02);
    EXPECT_TRUE(mp3.Graph().IsStopped(100));

    // A record without bytes whose stored path is a network path copies nothing.
    DS_MP3_Constructor remote;
    remote.record.SetName(L"\\\\server\\share\\remote.mp3");
    RefPtr<DS_Sound> quiet(static_cast<DS_Sound*>(remote.CreateObject()));
    // The check holds both for an empty path and for a path where no file was written.
    EXPECT_EQ(GetFileAttributesW(Mp3(*quiet).TempPath().c_str()), INVALID_FILE_ATTRIBUTES);
    StepObjectTime(*quiet, 0.0);

    // Nor does any other form of an existing clip that a document may not name.
    const RefPtr<DS_Sound> source = MakeMp3(TestDataFile(L"short.mp3"), 0);
    // `source` has to live through the loop: its temporary file is the existing clip that the
    // forms name, and it is deleted with the object.
    for (const RefusedPathForm& form : RefusedFormsOf(Mp3(*source).TempPath())) {
        DS_MP3_Constructor named;
        named.record.SetName(form.path);
        RefPtr<DS_Sound> silent(static_cast<DS_Sound*>(named.CreateObject()));
        EXPECT_EQ(GetFileAttributesW(Mp3(*silent).TempPath().c_str()), INVALID_FILE_ATTRIBUTES) << form.what;
    }
}

TEST(Mp3SoundStored, RoundTripsThroughTheWritingArchive)
{
    DS_MP3_Constructor source;
    source.record.SetName(L"C:\\m\\tune.mp3");
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    source.record.SetData(bytes, sizeof(bytes));
    source.volume.value = 30;
    source.name = L"Tune";
    const std::vector<uint8_t> written = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });

    StoredReader stored(written);
    // Reading goes through the registry by stored class name, so this also checks that the name
    // written is one the registry knows.
    std::unique_ptr<DS_ABObj_Constructor> read = ReadByName(GetObjectReaders(), stored.archive);
    auto* mp3 = dynamic_cast<DS_MP3_Constructor*>(read.get());
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->record.Name(), L"C:\\m\\tune.mp3");
    EXPECT_EQ(mp3->record.Size(), 5u);
    EXPECT_EQ(mp3->volume.value, 30u);
    EXPECT_EQ(mp3->name, L"Tune");
    // Writing the read object again must give identical bytes, which also covers stored fields not
    // compared one by one above.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { mp3->Write(a); }), written);
}

}  // namespace
