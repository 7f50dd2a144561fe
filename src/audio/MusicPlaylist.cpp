/*
 * Steps through a track list, starting the next playable file when the graph reports completion.
 * Start and Advance share StartTrack, which leaves position_ one past the file it started, so a
 * position_ equal to the count marks the end of the list.
 */
#include "audio/MusicPlaylist.h"

#include "audio/MusicPlayer.h"
#include "stream/LocalPath.h"

#include <evcode.h>

void MusicPlaylist::Start(const MusicTrackList& tracks, const SoundLevelsReader& readLevels)
{
    position_ = 0;
    if (tracks.TrackCount() > 0) StartTrack(tracks, readLevels);
}

void MusicPlaylist::Advance(long eventCode, const MusicTrackList& tracks, const SoundLevelsReader& readLevels)
{
    if (eventCode != EC_COMPLETE) return;
    const size_t count = tracks.TrackCount();
    if (position_ >= count) {
        if (count == 1) {
            RewindMusic();
            return;
        }
        position_ = 0;
    }
    if (count > 0) StartTrack(tracks, readLevels);
}

void MusicPlaylist::StartTrack(const MusicTrackList& tracks, const SoundLevelsReader& readLevels)
{
    const size_t count = tracks.TrackCount();
    // The counter limits the search to one round: with 3 tracks, position 2 and track 2 refused,
    // position_ becomes 3, wraps to 0 and track 0 is tried next.
    for (size_t tried = 0; tried < count; ++tried, ++position_) {
        if (position_ >= count) position_ = 0;
        const std::wstring path = tracks.TrackPath(position_);
        if (ResolveDocumentPath(path).empty()) continue;
        PlayMusicFile(path);
        if (readLevels) g_musicLevels = readLevels();
        ApplyMusicVolume(g_musicLevels.mute);
        ++position_;
        return;
    }
}
