// MediaGraph: one DirectShow filter graph playing one file at a time, the shared
// machinery of the background music and of each MP3 sound object.
//
// Every call is safe on a graph that was never created, was created only part-way or
// has been released: each interface is checked before use, and a missing one makes
// the call do nothing (or answer false / -1). Failures are silent: a file that cannot
// be played gives no sound. Single thread; DirectShow plays on threads of its own.
#pragma once

#include "common/ComHolder.h"

#include <windows.h>
#include <dshow.h>

#include <string>

class MediaGraph {
public:
    MediaGraph() = default;
    MediaGraph(const MediaGraph&) = delete;  // a graph has one owner
    MediaGraph& operator=(const MediaGraph&) = delete;
    ~MediaGraph() { Release(); }

    // CoInitialize, the filter graph, then its control, seeking, event and audio
    // interfaces in this order, and SetNotifyWindow(window, message, 0) (a null window:
    // no notifications). False at the first failure; what was obtained is kept.
    bool Create(HWND notifyWindow, UINT message);
    // Releases audio, events, seeking, control, the source and the graph, in this order.
    void Release();

    // Paths that ResolveDocumentPath refuses (URLs, UNC and device paths) are never
    // handed to DirectShow: such a file is not played, as one that cannot be opened. A
    // relative path lies in the program's folder.
    //
    // Plays `path` from its start: a source filter rendered through its "Output" pin,
    // else (the control stopped) DirectShow's own RenderFile. The previous track's
    // filters leave the graph first, so no old file stays open.
    void PlayFile(const std::wstring& path);
    // Empties the graph and adds the source filter for `path` (kept as the source).
    bool SetSource(const std::wstring& path);
    // Stops, disconnects every filter (removed and added again), renders the source's
    // "Output" pin, rewinds and runs. False when anything is missing or fails.
    bool Rebuild();
    // Empties the graph and lets DirectShow build it for `path`, then runs it.
    bool RenderFile(const std::wstring& path);
    // Back to the start and running: false when the graph cannot seek or run (a stopped
    // graph that is still connected seeks at once, where Rebuild takes tens of
    // milliseconds under Wine).
    bool Rewind();
    void Stop();

    void SetVolume(long hundredthsOfDecibel);
    void SetBalance(long hundredthsOfDecibel);
    // One event taken from the graph (timeout 0) and its parameters freed; -1 without one.
    long FetchEvent();
    // True when the graph reports State_Stopped within `timeoutMs` (intermediate
    // states answer their target state).
    bool IsStopped(DWORD timeoutMs);
    // True when the current position has reached the stop position.
    bool ReachedEnd();
    // The duration in 100 ns units; false (leaving `duration`) when unknown.
    bool GetDuration(LONGLONG& duration);
    // The current position in 100 ns units; false (leaving `position`) when unknown.
    bool GetPosition(LONGLONG& position);

    bool Exists() const { return static_cast<bool>(builder_); }
    bool HasControl() const { return static_cast<bool>(control_); }
    IBasicAudio* Audio() const { return audio_.Get(); }
    // The number of filters in the graph (0 without one).
    size_t FilterCount();

private:
    void RemoveAllFilters();

    ComHolder<IGraphBuilder> builder_;
    ComHolder<IMediaControl> control_;
    ComHolder<IMediaSeeking> seeking_;
    ComHolder<IMediaEventEx> events_;
    ComHolder<IBasicAudio> audio_;
    ComHolder<IBaseFilter> source_;
};
