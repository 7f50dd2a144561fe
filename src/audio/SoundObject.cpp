/*
 * Stores a sound object's volume and pan ahead of its base part, and runs the sound in a scene.
 * CreateObject hands a clone of the document object to a DS_Sound, which prepares it at
 * construction and then passes it Stop and Update calls. WriteFields and ReadFields must keep the
 * same field order.
 */
#include "audio/SoundObject.h"

#include "common/NumericGuards.h"
#include "document/FileLink.h"
#include "params/ParamArchive.h"

namespace {

constexpr unsigned int kDefaultVolume = 100;
constexpr unsigned int kDefaultPan = 50;
constexpr int32_t kSoundPartVersion = 3;
constexpr uint32_t kInvisibleScale = 100;  // stored seconds of old versions to hundredths
constexpr int32_t kPreviewResource = 2016;

unsigned int ToHundredths(uint32_t seconds)
{
    // Multiplying as double avoids 32-bit wrap-around: 12 seconds give 1200, while 50,000,000 give
    // 5,000,000,000, which no longer fits 32 bits.
    return SaturatingCast<unsigned int>(static_cast<double>(seconds) * kInvisibleScale);
}

}  // namespace

DS_Sound_Ctrl::DS_Sound_Ctrl() : volume(kDefaultVolume), pan(kDefaultPan) {}

DS_Sound_Ctrl::DS_Sound_Ctrl(const DS_Sound_Ctrl& other)
    : DS_ABObj_Constructor(other), volume(other.volume), pan(other.pan)
{
}

DS_Sound_Ctrl::~DS_Sound_Ctrl() = default;

void DS_Sound_Ctrl::Write(DS_IOF_Virtual& archive) const { WriteFields(archive); }

ObjectPreview DS_Sound_Ctrl::GetPreview()
{
    // Static because the preview returns its address, which must outlive the call.
    static DS_ImageFileLink icon(DS_FileLink3(kPreviewResource, L"common_res.dll"));
    return {&icon, 0, false, 1.0f};
}

DS_ABObj* DS_Sound_Ctrl::CreateObject() { return new DS_Sound(Clone()); }

void DS_Sound_Ctrl::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_Sound_Ctrl");
    archive.WriteInt(kSoundPartVersion);
    WriteParam(archive, volume);
    WriteParam(archive, pan);
    DS_ABObj_Constructor::WriteFields(archive);
}

void DS_Sound_Ctrl::ReadFields(DS_IOF_Virtual& archive)
{
    const int32_t version = ReadClassHeader(archive);
    ReadParamDirect(archive, volume);
    ReadParamDirect(archive, pan);
    // The unsigned comparison makes a negative version skip the old fields: -1 becomes 4294967295.
    if (static_cast<uint32_t>(version) < 3) {
        ReadParamDirect(archive, TimeLine().mode);
        uint32_t n = 0, m = 0;
        if (archive.ReadUInt(n)) TimeLine().invisibleRange.minimum.SetValue(ToHundredths(n), nullptr);
        if (archive.ReadUInt(m)) TimeLine().invisibleRange.maximum.SetValue(ToHundredths(m), nullptr);
    }
    DS_ABObj_Constructor::ReadFields(archive);
}

// The base is initialised first and takes the clone, so sound_ must come from Constructor(); the
// parameter is empty by then.
DS_Sound::DS_Sound(std::unique_ptr<DS_Sound_Ctrl> clone)
    : DS_ABObj(std::move(clone)), sound_(static_cast<DS_Sound_Ctrl*>(&Constructor()))
{
    sound_->Prepare();
}

void DS_Sound::SetEnabled(bool enabled)
{
    // Stop is called here because Update no longer reaches the sound once active_ is false.
    if (!enabled) sound_->Stop();
    active_ = enabled;
    DS_ABObj::SetEnabled(enabled);
}

void DS_Sound::Update(double objectTime)
{
    if (active_) sound_->Update(objectTime);
}
