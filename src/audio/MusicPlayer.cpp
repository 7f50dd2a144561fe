/*
 * Forwards the background music calls to one global MediaGraph and chooses the file a playlist
 * entry plays from.
 */
#include "audio/MusicPlayer.h"

#include "audio/TempFile.h"
#include "stream/LocalPath.h"

#include <shlwapi.h>

MediaGraph g_musicGraph;
SoundLevels g_musicLevels;

bool InitMusicGraph(HWND window) { return g_musicGraph.Create(window, kMusicGraphMessage); }
void ReleaseMusicGraph() { g_musicGraph.Release(); }
void PlayMusicFile(const std::wstring& path) { g_musicGraph.PlayFile(path); }
bool RebuildMusicGraph() { return g_musicGraph.Rebuild(); }
bool RenderMusicFile(const std::wstring& path) { return g_musicGraph.RenderFile(path); }
void RewindMusic() { g_musicGraph.Rewind(); }

void ApplyMusicVolume(bool mute)
{
    // Muting works on a copy, so g_musicLevels keeps its own mute flag and volume for later calls.
    SoundLevels levels = g_musicLevels;
    levels.mute = mute;
    g_musicGraph.SetVolume(MusicVolume(levels));
}

long FetchMusicEvent() { return g_musicGraph.FetchEvent(); }

std::wstring ExtractMusicFile(size_t entryIndex, const std::wstring& storedPath, const uint8_t* bytes, size_t size)
{
    if (!bytes || size == 0) return storedPath;
    // An existing local file wins over the embedded bytes, and its resolved path is returned
    // rather than the stored text.
    if (const std::wstring local = ResolveDocumentPath(storedPath); !local.empty() && PathFileExistsW(local.c_str()))
        return local;
    const std::wstring path = TempFilePathFor(L"music", entryIndex, storedPath);
    WriteWholeFile(path, bytes, size);
    return path;
}
