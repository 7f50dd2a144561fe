// Sound levels: the user's volume and mute settings and how volume and pan settings
// (0..100) become DirectSound and DirectShow values (hundredths of a decibel). Values
// above 100 are taken as 100, so no buffer is ever asked for more than 0 dB.
#pragma once

#include <algorithm>

// The sound settings as the music player and the primary buffer use them; the host
// reads them from the registry.
struct SoundLevels {
    unsigned int volume = 100;   // 0..100
    unsigned int balance = 50;   // read with the others; no effect on playback
    bool mute = false;
};

inline constexpr long kSilentVolume = -10000;

inline constexpr unsigned int CappedLevel(unsigned int setting) { return std::min(setting, 100u); }

// DirectSound buffers: volume x 50 - 5000 (100 gives 0, 0 gives -5000).
inline constexpr long DirectSoundVolume(unsigned int volume) { return static_cast<long>(CappedLevel(volume)) * 50 - 5000; }
// DirectSound pan: pan x 100 - 5000 (0 left -5000, 50 centre, 100 right 5000).
inline constexpr long DirectSoundPan(unsigned int pan) { return static_cast<long>(CappedLevel(pan)) * 100 - 5000; }
// DirectShow IBasicAudio volume: trunc((volume x 100 - 10000) x 0.4), 0 to -4000.
inline constexpr long GraphVolume(unsigned int volume)
{
    return static_cast<long>((static_cast<double>(CappedLevel(volume)) * 100.0 - 10000.0) * 0.4);
}
// DirectShow IBasicAudio balance: trunc((pan x 200 - 10000) x 0.4), -4000 to 4000.
inline constexpr long GraphBalance(unsigned int pan)
{
    return static_cast<long>((static_cast<double>(CappedLevel(pan)) * 200.0 - 10000.0) * 0.4);
}
// The primary buffer and the music: silent when muted, else the volume's formula.
inline constexpr long PrimaryBufferVolume(const SoundLevels& levels)
{
    return levels.mute ? kSilentVolume : DirectSoundVolume(levels.volume);
}
inline constexpr long MusicVolume(const SoundLevels& levels) { return levels.mute ? kSilentVolume : GraphVolume(levels.volume); }
