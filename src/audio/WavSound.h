// DS_WAV_Constructor: a sound object playing WAV data of the document from memory
// through a DirectSound secondary buffer of the process-wide device.
//
// Stored form: "DS_WAV_Constructor", int32 version 1, the file link (string path,
// int64 stamp), then the DS_Sound_Ctrl part.
//
// Per frame with state code s: a buffer that is not playing starts from position 0
// when s = 0 (looping in time-line mode 0, else once); a looping buffer stops at s = 1;
// a sound playing once is never cut off.
#pragma once

#include "audio/SoundObject.h"
#include "common/ComHolder.h"
#include "document/FileLink.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

class DS_WAV_Constructor final : public DS_Sound_Ctrl {
public:
    DS_WAV_Constructor() = default;
    // The base part, the link and the same buffer (one more reference).
    DS_WAV_Constructor(const DS_WAV_Constructor& other) = default;
    ~DS_WAV_Constructor() override;

    void Write(DS_IOF_Virtual& archive) const override;
    // The link, then the DS_Sound_Ctrl part (the registry has read name and version).
    void ReadFields(DS_IOF_Virtual& archive, int32_t version);
    using DS_Sound_Ctrl::GetPreview;
    // With `play`: prepares the buffer if needed and plays it once from its start.
    ObjectPreview GetPreview(bool play);

    void Prepare() override;
    void Stop() override;
    void Update(double objectTime) override;
    std::unique_ptr<DS_Sound_Ctrl> Clone() const override;

    // From g_docResManager's raw data of the link: the time line's visible range set to
    // the sound's duration with no fades, and a secondary buffer filled with the samples.
    // False (no buffer) without a DirectSound device, without data, for WAV data that
    // does not parse, or when DirectSound refuses the format.
    bool LoadBuffer();

    IDirectSoundBuffer8* Buffer() const { return buffer_.Get(); }

    DS_FileLink3 link;

private:
    ComHolder<IDirectSoundBuffer8> buffer_;
};
