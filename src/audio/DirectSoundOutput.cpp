/*
 * Brings up one DirectSound device and its looping primary buffer in global holders, then sets
 * that buffer's volume or stops it. InitDirectSound comes first; until it has filled the buffer
 * holder, the other two functions do nothing.
 */
#include "audio/DirectSoundOutput.h"

ComHolder<IDirectSound8> g_directSound;
ComHolder<IDirectSoundBuffer> g_primarySoundBuffer;
DWORD g_soundBufferFlags = 0;

bool InitDirectSound(HWND window)
{
    if (g_directSound) return true;
    g_soundBufferFlags = DSBCAPS_GETCURRENTPOSITION2;
    if (FAILED(DirectSoundCreate8(nullptr, g_directSound.Receive(), nullptr)) || !g_directSound) return false;
    if (FAILED(g_directSound->SetCooperativeLevel(window, DSSCL_NORMAL))) return false;

    // Zero-initialised because a primary buffer must be described with no size and no format.
    // DSBCAPS_CTRLVOLUME below is what lets the later SetVolume calls work.
    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = g_soundBufferFlags | DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    g_primarySoundBuffer.Reset();
    if (FAILED(g_directSound->CreateSoundBuffer(&description, g_primarySoundBuffer.Receive(), nullptr)) ||
        !g_primarySoundBuffer)
        return false;
    return SUCCEEDED(g_primarySoundBuffer->Play(0, 0, DSBPLAY_LOOPING));
}

void ApplyPrimaryVolume(const SoundLevels& levels)
{
    if (g_primarySoundBuffer) g_primarySoundBuffer->SetVolume(PrimaryBufferVolume(levels));
}

void StopPrimaryBuffer()
{
    if (!g_primarySoundBuffer) return;
    g_primarySoundBuffer->SetVolume(0);
    g_primarySoundBuffer->Stop();
}
