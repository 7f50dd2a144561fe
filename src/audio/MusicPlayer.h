// The background music: one process-wide DirectShow graph that plays the scene's music
// files and reports its events to the saver window with kMusicGraphMessage.
//
// Lifecycle: InitMusicGraph during preparation in full screen and the test window only;
// ReleaseMusicGraph at the first device loss, after which every call here does nothing
// (music stops for the rest of the run). The preview has no graph.
#pragma once

#include "audio/MediaGraph.h"
#include "audio/SoundLevels.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The window message through which the music graph signals that events are waiting.
inline constexpr UINT kMusicGraphMessage = 0x8000;

extern MediaGraph g_musicGraph;
// The sound settings last read when a track started.
extern SoundLevels g_musicLevels;

// Creates the graph notifying `window`; false on failure, keeping what was obtained.
bool InitMusicGraph(HWND window);
// Releases the graph's interfaces (audio, events, seeking, control, graph); for good.
void ReleaseMusicGraph();
// Plays one file from its start (the previous track's filters are removed first).
void PlayMusicFile(const std::wstring& path);
bool RebuildMusicGraph();
bool RenderMusicFile(const std::wstring& path);
void RewindMusic();
// IBasicAudio volume: -10000 when muted, else the graph formula of g_musicLevels.volume.
void ApplyMusicVolume(bool mute);
// One event of the graph, -1 when there is none or no graph. Call once per message.
long FetchMusicEvent();

// Prepares one playlist entry (`entryIndex` in document order) for playback and answers
// the path it plays from. Without bytes: `storedPath` as it is. With bytes: the stored
// path when it names an existing local file (never a network or device path); else the
// bytes are written, as they are, to the temporary folder under the entry's sanitised
// name, which is answered (also when the write fails: the track is then silent). The
// caller drops its bytes whenever it had some and keeps the answered path. Music files
// are never deleted; the next run overwrites them.
std::wstring ExtractMusicFile(size_t entryIndex, const std::wstring& storedPath, const uint8_t* bytes, size_t size);
