// MusicPlaylist: the position in the scene's music files and what happens at the end of
// a track. The files play in document order and the list repeats forever; a list of one
// file rewinds it instead of starting it again. The application's render-unit record
// holds one and forwards the graph's events to Advance. A track whose path a document
// may not name (ResolveDocumentPath: a URL, UNC or device path) is passed over; a list
// of nothing else stays silent.
#pragma once

#include "audio/SoundLevels.h"

#include <cstddef>
#include <functional>
#include <string>

// What the playlist needs of the scene's music files: how many there are and the path
// each plays from (after ExtractMusicFile).
class MusicTrackList {
public:
    virtual size_t TrackCount() const = 0;
    virtual std::wstring TrackPath(size_t index) const = 0;

protected:
    ~MusicTrackList() = default;
};

// Reads the user's sound settings; called once per track start.
using SoundLevelsReader = std::function<SoundLevels()>;

class MusicPlaylist {
public:
    // The position goes to the first file; a non-empty list starts it (the position
    // then points at the second).
    void Start(const MusicTrackList& tracks, const SoundLevelsReader& readLevels);
    // Acts on EC_COMPLETE only: at the end of the list a single file rewinds and a longer
    // list goes back to its first file; then the file at the position starts.
    void Advance(long eventCode, const MusicTrackList& tracks, const SoundLevelsReader& readLevels);

    // The index of the next file to start.
    size_t Position() const { return position_; }

private:
    // From the position on (once round the list), the first track that may be opened:
    // PlayMusicFile, the settings read into g_musicLevels, ApplyMusicVolume, and the
    // position just past it.
    void StartTrack(const MusicTrackList& tracks, const SoundLevelsReader& readLevels);

    size_t position_ = 0;
};
