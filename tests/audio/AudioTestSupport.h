// Shared pieces of the sound tests: WAV bytes made in code, a hidden window for
// DirectSound and the music graph's notifications, a bounded message pump, and a
// resource manager holding WAV data for links.
#pragma once

#include "audio/MusicPlaylist.h"
#include "document/FileLink.h"
#include "resources/DocResManager.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// 16-bit PCM WAV bytes: RIFF "WAVE", a 16-byte "fmt " chunk, then "data" of `frames` frames.
std::vector<uint8_t> PcmWav(uint32_t rate, uint16_t channels, uint32_t frames);

// The process's hidden top-level test window. Messages it receives are handed to
// g_audioMessageHandler when one is set.
HWND AudioWindow();
extern std::function<void(UINT message, WPARAM, LPARAM)> g_audioMessageHandler;

// Dispatches messages until `done` answers true or `timeoutMs` has passed (waiting on
// the message queue, never sleeping blind); answers `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// A manager (no device) that has read one linked file per entry; made current.
std::unique_ptr<DS_DocResManager> ManagerWithFiles(const std::vector<std::pair<FileLinkKey, std::vector<uint8_t>>>& files);

// The bytes of a file next to the test program ("audio_data/<name>").
std::vector<uint8_t> TestDataFile(const std::wstring& name);
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);

// Track paths, for the playlist.
class PathList final : public MusicTrackList {
public:
    explicit PathList(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
    size_t TrackCount() const override { return paths_.size(); }
    std::wstring TrackPath(size_t index) const override { return paths_.at(index); }

private:
    std::vector<std::wstring> paths_;
};
