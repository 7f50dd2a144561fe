/*
 * Plays WAV bytes held in the document through a DirectSound buffer, steered by the time line's
 * state code. LoadBuffer turns the linked bytes into a filled buffer; Prepare and GetPreview call
 * it only while none is held, so a loaded sound is reused. Until a load succeeds, Update and Stop
 * do nothing.
 */
#include "audio/WavSound.h"

#include "audio/DirectSoundOutput.h"
#include "audio/SoundLevels.h"
#include "audio/WaveData.h"
#include "document/ClassRegistry.h"
#include "resources/DocResManager.h"

#include <cstring>

// The name must match the one Write stores, since ReadByName finds the reader by exact text.
LUMEN_REGISTER_OBJECT(DS_WAV_Constructor, L"DS_WAV_Constructor");

namespace {

constexpr int32_t kWavVersion = 1;
// IID_IDirectSoundBuffer8, which mingw's import libraries do not carry.
constexpr GUID kSoundBuffer8Id = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};

// Copies the samples into the whole buffer; a failed lock writes nothing.
bool FillBuffer(IDirectSoundBuffer8* buffer, const WaveData& wave)
{
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) return false;
    // The smaller of the two sizes bounds the copy, so it overruns neither the locked region nor
    // the parsed samples.
    if (first) std::memcpy(first, wave.samples, std::min<DWORD>(firstBytes, wave.sampleBytes));
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return true;
}

}  // namespace

DS_WAV_Constructor::~DS_WAV_Constructor() = default;

void DS_WAV_Constructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_WAV_Constructor");
    archive.WriteInt(kWavVersion);
    link.Write(archive);
    WriteFields(archive);
}

void DS_WAV_Constructor::ReadFields(DS_IOF_Virtual& archive, int32_t)
{
    // Same order as Write; the version is ignored, so every version is read with this one layout.
    link.Read(archive);
    DS_Sound_Ctrl::ReadFields(archive);
}

ObjectPreview DS_WAV_Constructor::GetPreview(bool play)
{
    if (play && (buffer_ || LoadBuffer())) {
        buffer_->SetCurrentPosition(0);
        buffer_->Play(0, 0, 0);
    }
    return GetPreview();
}

bool DS_WAV_Constructor::LoadBuffer()
{
    if (!g_directSound || !g_docResManager) return false;
    const ResourceRecord& record = g_docResManager->GetRawData(link);
    // The result's samples point into the record's bytes, which must stay in place until
    // FillBuffer has copied them.
    const std::optional<WaveData> wave = ParseWaveData(record.Data(), record.Size());
    if (!wave) return false;

    // For example, 441000 bytes at 176400 bytes per second give 250, or 2.5 seconds. The time line
    // keeps this even if creating the buffer then fails.
    const unsigned int duration = WaveDurationHundredths(wave->sampleBytes, wave->Format()->nAvgBytesPerSec);
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.visibleRange.minimum.SetValue(duration, nullptr);
    timeLine.visibleRange.maximum.SetValue(duration, nullptr);
    timeLine.fadeOut.SetValue(0, nullptr);
    timeLine.fadeIn.SetValue(0, nullptr);

    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC);
    // Without these two flags, SetPan and SetVolume in Prepare would be refused.
    description.dwFlags = g_soundBufferFlags | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    description.dwBufferBytes = wave->sampleBytes;
    description.lpwfxFormat = const_cast<WAVEFORMATEX*>(wave->Format());  // DirectSound copies it
    ComHolder<IDirectSoundBuffer> created;
    if (FAILED(g_directSound->CreateSoundBuffer(&description, created.Receive(), nullptr)) || !created) return false;
    ComHolder<IDirectSoundBuffer8> buffer;
    if (FAILED(created->QueryInterface(kSoundBuffer8Id, reinterpret_cast<void**>(buffer.Receive())))) return false;
    if (!FillBuffer(buffer.Get(), *wave)) return false;
    // Stored only once filled, so a failed load leaves the member empty and the next Prepare tries
    // again.
    buffer_ = std::move(buffer);
    return true;
}

void DS_WAV_Constructor::Prepare()
{
    if (!buffer_) LoadBuffer();
    if (!buffer_) return;
    buffer_->SetVolume(DirectSoundVolume(volume.value));
    buffer_->SetPan(DirectSoundPan(pan.value));
}

void DS_WAV_Constructor::Stop()
{
    if (buffer_) buffer_->Stop();
}

void DS_WAV_Constructor::Update(double)
{
    if (!buffer_) return;
    const int state = TimeLine().GetStateCode();
    DWORD status = 0;
    if (FAILED(buffer_->GetStatus(&status))) return;
    if (status & DSBSTATUS_PLAYING) {
        if (state == 1 && (status & DSBSTATUS_LOOPING)) buffer_->Stop();
        return;
    }
    // A sound played once that has run out starts again if the state is still 0.
    if (state != 0) return;
    buffer_->SetCurrentPosition(0);
    buffer_->Play(0, 0, TimeLine().mode.value == 0 ? DSBPLAY_LOOPING : 0);
}

// The copy shares this object's buffer, so position, volume and pan change for both.
std::unique_ptr<DS_Sound_Ctrl> DS_WAV_Constructor::Clone() const { return std::make_unique<DS_WAV_Constructor>(*this); }
