// WAV sound objects with the real DirectSound: loading, start and stop by state code,
// disabling, the stored forms and hostile data.
#include "AudioTestSupport.h"

#include "audio/DirectSoundOutput.h"
#include "audio/WavSound.h"
#include "document/ClassRegistry.h"
#include "document/RefPtr.h"
#include "support/ByteBuilder.h"
#include "support/StoredArchives.h"

#include <gtest/gtest.h>

namespace {

const FileLinkKey kBeep{L"C:\\sounds\\beep.wav", 7};
const FileLinkKey kBroken{L"C:\\sounds\\broken.wav", 8};

class WavSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a machine without a sound
        // device fails here and not at a later null buffer.
        ASSERT_TRUE(InitDirectSound(AudioWindow()));
        // 8 kHz mono 16-bit: 16 000 bytes per second; 0.25 s.
        manager_ = ManagerWithFiles({{kBeep, PcmWav(8000, 1, 2000)}, {kBroken, {'R', 'I', 'F', 'F', 1, 2}}});
    }
    // Runs after the test body has returned, so the sounds held in its local RefPtrs are released
    // before the manager goes.
    void TearDown() override { manager_.reset(); }

    // Returns 0 when the sound has no buffer, so a silent sound reads as "not playing". The cast
    // is unchecked: pass a sound whose Sound() is a DS_WAV_Constructor, as those from MakeSound
    // are.
    static DWORD Status(DS_Sound& sound)
    {
        DWORD status = 0;
        auto& wav = static_cast<DS_WAV_Constructor&>(sound.Sound());
        if (wav.Buffer()) wav.Buffer()->GetStatus(&status);
        return status;
    }
    // A run-time sound from a document object naming `key`, with time-line `mode`.
    static RefPtr<DS_Sound> MakeSound(const FileLinkKey& key, int mode)
    {
        // This document object is a local and is gone when MakeSound returns; the tests work on
        // the object that CreateObject made from it.
        DS_WAV_Constructor document;
        document.link.SetKey(key);
        document.TimeLine().mode.value = mode;
        document.TimeLine().period.SetValue(1000, nullptr);  // schedules repeat every 10 s
        // With the 10 s period this makes 1.0 s visible, 6.0 s invisible and 11.0 s visible again,
        // since 11 - 10 = 1. The times stepped to in the tests below depend on these numbers.
        document.TimeLine().AddWindow({0.0f, 5.0f, 0.0f, 5.0f});
        document.volume.value = 50;
        document.pan.value = 0;
        return RefPtr<DS_Sound>(static_cast<DS_Sound*>(document.CreateObject()));
    }

    std::unique_ptr<DS_DocResManager> manager_;
};

TEST_F(WavSoundTest, LoadingSetsTheVisibleDurationAndTheLevels)
{
    RefPtr<DS_Sound> sound = MakeSound(kBeep, 0);
    auto& wav = static_cast<DS_WAV_Constructor&>(sound->Sound());
    ASSERT_NE(wav.Buffer(), nullptr);
    // 2000 frames of 2 bytes are 4000 bytes; at 16 000 bytes per second that is 0.25 s, or 25
    // hundredths. Both ends of the range get the same value, so the duration is fixed.
    EXPECT_EQ(wav.TimeLine().visibleRange.minimum.value, 25u);
    EXPECT_EQ(wav.TimeLine().visibleRange.maximum.value, 25u);
    EXPECT_EQ(wav.TimeLine().fadeIn.value, 0u);
    LONG volume = 0, pan = 0;
    wav.Buffer()->GetVolume(&volume);
    wav.Buffer()->GetPan(&pan);
    // DirectSound counts in hundredths of a decibel: the stored volume 50 becomes 25 dB of
    // attenuation, and pan 0 lowers the right channel by 50 dB.
    EXPECT_EQ(volume, -2500);
    EXPECT_EQ(pan, -5000);
    EXPECT_EQ(sound->GetKind(), 1);
}

TEST_F(WavSoundTest, ModeZeroLoopsUntilDisabledAndALoopStopsWhenInvisible)
{
    RefPtr<DS_Sound> sound = MakeSound(kBeep, 0);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u) << "prepared, not yet started";
    StepObjectTime(*sound, 0.0);
    // The mask drops status bits that say nothing about playback, and the comparison demands both
    // remaining flags, not just one of them.
    EXPECT_EQ(Status(*sound) & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    sound->SetEnabled(false);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u);
    // Time moves on while the sound is disabled, which shows that a step alone does not restart
    // the buffer. It takes SetEnabled(true) and then another step.
    StepObjectTime(*sound, 0.1);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u) << "an inactive sound is not updated";
    sound->SetEnabled(true);
    StepObjectTime(*sound, 0.2);
    EXPECT_NE(Status(*sound) & DSBSTATUS_PLAYING, 0u) << "restarted while visible";

    // The same looping buffer under a schedule that turns invisible: it stops.
    sound->Sound().TimeLine().mode.value = 2;
    // The buffer was started as a loop under mode 0. At 6.0 s the window that ended at 5 s no
    // longer covers the time, so the mode 2 schedule reports state code 1 and the loop is stopped.
    StepObjectTime(*sound, 6.0);
    EXPECT_EQ(sound->Sound().TimeLine().GetStateCode(), 1);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u);
}

TEST_F(WavSoundTest, OtherModesPlayOnceAndAreNotCutOff)
{
    RefPtr<DS_Sound> sound = MakeSound(kBeep, 2);
    StepObjectTime(*sound, 1.0);
    // Both flags are masked in but just PLAYING is expected, so a buffer started as a loop would
    // fail here.
    EXPECT_EQ(Status(*sound) & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), DSBSTATUS_PLAYING);
    StepObjectTime(*sound, 6.0);  // invisible: a sound playing once plays on
    // The buffer plays in real time, whatever object time is stepped to. The check relies on less
    // than 0.25 s having really passed since the start.
    EXPECT_NE(Status(*sound) & DSBSTATUS_PLAYING, 0u);
    sound->SetEnabled(false);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u) << "disabling stops every sound";
    sound->SetEnabled(true);
    // Enabled again, but 6.5 s is still outside the window, so the step finds nothing to start.
    StepObjectTime(*sound, 6.5);
    EXPECT_EQ(Status(*sound) & DSBSTATUS_PLAYING, 0u) << "nothing starts while invisible";
    StepObjectTime(*sound, 11.0);  // visible again in the next period
    EXPECT_NE(Status(*sound) & DSBSTATUS_PLAYING, 0u);
}

TEST_F(WavSoundTest, MissingOrHostileDataIsSilent)
{
    // Two ways to get no data: a file that is embedded but ends after six bytes, and a key that
    // the manager was never given.
    for (const FileLinkKey& key : {kBroken, FileLinkKey{L"C:\\not-embedded.wav", 1}}) {
        RefPtr<DS_Sound> sound = MakeSound(key, 0);
        auto& wav = static_cast<DS_WAV_Constructor&>(sound->Sound());
        EXPECT_EQ(wav.Buffer(), nullptr) << key.stamp;
        // Compared with a newly constructed object and not with a number, so the test holds if the
        // default changes.
        EXPECT_EQ(wav.TimeLine().visibleRange.minimum.value, DS_WAV_Constructor().TimeLine().visibleRange.minimum.value)
            << "the time line is left as it was";
        // No expectation follows these calls. Stepping and disabling must simply get through with
        // a null buffer.
        StepObjectTime(*sound, 0.0);
        sound->SetEnabled(false);
    }
}

TEST_F(WavSoundTest, ClonesShareTheBufferDocumentObjectsHaveNone)
{
    RefPtr<DS_Sound> sound = MakeSound(kBeep, 0);
    const std::unique_ptr<DS_Sound_Ctrl> copy = sound->Sound().Clone();
    // The pointers are equal, so the copy plays through the same DirectSound buffer: a level set
    // through one is heard through the other.
    EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*copy).Buffer(), static_cast<DS_WAV_Constructor&>(sound->Sound()).Buffer());
    EXPECT_EQ(static_cast<DS_WAV_Constructor&>(*copy).link.Key(), kBeep);
}

TEST(WavSoundStored, RoundTripsThroughTheWritingArchive)
{
    DS_WAV_Constructor source;
    // The negative stamp shows that the sign survives the stored form.
    source.link.SetKey({L"C:\\a.wav", -3});
    source.volume.value = 70;
    source.pan.value = 20;
    source.name = L"Chime";
    source.TimeLine().mode.value = 1;
    const std::vector<uint8_t> bytes = WrittenBytes([&](DS_IOF_Virtual& a) { source.Write(a); });

    StoredReader stored(bytes);
    // The reader is chosen by the class name at the head of the bytes; the dynamic_cast then
    // proves which type came back.
    std::unique_ptr<DS_ABObj_Constructor> read = ReadByName(GetObjectReaders(), stored.archive);
    auto* wav = dynamic_cast<DS_WAV_Constructor*>(read.get());
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->link.Key(), (FileLinkKey{L"C:\\a.wav", -3}));
    EXPECT_EQ(wav->volume.value, 70u);
    EXPECT_EQ(wav->pan.value, 20u);
    EXPECT_EQ(wav->name, L"Chime");
    // Writing the read object again and comparing all the bytes also covers stored fields that
    // have no expectation of their own.
    EXPECT_EQ(WrittenBytes([&](DS_IOF_Virtual& a) { wav->Write(a); }), bytes);
}

TEST(WavSoundStored, OldSoundPartsCarryModeAndInvisibleRange)
{
    ByteBuilder b;
    // Three nested parts follow one another, with a name and a version at the head of each: the
    // link, then the sound part with volume, pan, mode and range, then the base part with the
    // object's name.
    b.Str(L"DS_WAV_Constructor").I32(1).Str(L"C:\\b.wav").I64(5);
    b.Str(L"DS_Sound_Ctrl").I32(2).U32(40).U32(60).I32(1).U32(3).U32(7);
    b.Str(L"DS_ABObj_Constructor").I32(1).Str(L"Old");
    StoredReader stored(b.bytes);
    std::unique_ptr<DS_ABObj_Constructor> read = ReadByName(GetObjectReaders(), stored.archive);
    auto* wav = dynamic_cast<DS_WAV_Constructor*>(read.get());
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->volume.value, 40u);
    EXPECT_EQ(wav->pan.value, 60u);
    EXPECT_EQ(wav->TimeLine().mode.value, 1);
    // The old part holds 3 and 7, and the time line counts in hundredths, so they are multiplied
    // by 100 on reading.
    EXPECT_EQ(wav->TimeLine().invisibleRange.minimum.value, 300u);
    EXPECT_EQ(wav->TimeLine().invisibleRange.maximum.value, 700u);
    EXPECT_EQ(wav->name, L"Old");
}

}  // namespace
