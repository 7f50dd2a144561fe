// The process-wide DirectSound device and its primary buffer, through which every WAV
// sound object plays. Created once per process (InitDirectSound) when the first device
// is ready; the holders release both at process exit.
#pragma once

#include "audio/SoundLevels.h"
#include "common/ComHolder.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

extern ComHolder<IDirectSound8> g_directSound;
extern ComHolder<IDirectSoundBuffer> g_primarySoundBuffer;
// DSBCAPS flags added to every buffer (DSBCAPS_GETCURRENTPOSITION2 once initialised).
extern DWORD g_soundBufferFlags;

// Once per process (true at once when the device exists): the default device at normal
// co-operation with `window`, the primary buffer with volume control, playing looped.
// False on any failure; a later call tries again only when no device was made.
bool InitDirectSound(HWND window);
// The primary buffer's volume from the user's settings (silent when muted).
void ApplyPrimaryVolume(const SoundLevels& levels);
// Before a device reset: the primary buffer's volume set to 0 and the buffer stopped.
void StopPrimaryBuffer();
