// UnitScene: what the application keeps per render unit: the loading splash, the
// unit's slide show and resource manager, its 2D view and its place in the music
// playlist. A unit shows the splash on its first frame, loads the scene on its second
// and plays it from the third on.
//
// The show and its manager live as long as the unit's device: when the devices are
// released for good or re-created (the Windows 9x password path), the unit drops them
// and starts again from the splash on the new device, so no object of an old device
// is ever used.
#pragma once

#include "audio/MusicPlaylist.h"
#include "render/QuadHelpers.h"
#include "render/View2D.h"
#include "resources/DocResManager.h"
#include "slides/SlideShow.h"

#include <d3d9.h>

#include <cstddef>

class UnitScene {
public:
    UnitScene() = default;
    UnitScene(const UnitScene&) = delete;
    UnitScene& operator=(const UnitScene&) = delete;
    // The scene first, then the view: the globals never point at what is gone.
    ~UnitScene();

    // Frame 1: the program's splash picture, centred on black. A failed BeginScene only
    // delays it to the next frame.
    void DrawSplash(IDirect3DDevice9* device);
    // Frame 2: reads the embedded document, initialises the slides, prepares the music
    // files, applies the picture placement, starts the playlist and sets the primary
    // sound buffer's volume. On failure the result is the error to show and the unit
    // loads nothing further: an exception out of any step fails the load
    // (RunSceneStep: E_OUTOFMEMORY for std::bad_alloc) and drops what was read.
    HRESULT LoadScene();
    // Every later frame: the show's Update at application time t, then DrawScene. An
    // exception out of either is the frame's failure (RunSceneStep), for the host's
    // error mode, which releases the device and drops the show.
    HRESULT PlayFrame(IDirect3DDevice9* device, double t);
    // A music graph event: at the end of a track the next one starts (the list repeats).
    void AdvancePlaylist(long eventCode);
    // Every later frame: the show between BeginScene and EndScene (EndScene only after a
    // successful BeginScene).
    void DrawScene(IDirect3DDevice9* device);
    // Before a reset: the slides' and the manager's default-pool objects.
    void ReleaseDeviceObjects();
    // After a reset: the manager's targets, then the current slide's states.
    void RestoreDeviceObjects();
    // The device goes away: drop the scene and start again from the splash.
    void Forget();

    DS_SlideShow_Light* Scene() const { return loaded_.show.get(); }
    DS_DocResManager* Manager() const { return loaded_.manager.get(); }
    bool Running() const { return running_; }
    bool SplashShown() const { return splashShown_; }

    TexturedQuad splash;
    View2D view;
    MusicPlaylist playlist;
    // Where the scene document is read from: the program itself unless a test says so.
    HMODULE documentModule = nullptr;

private:
    HRESULT ReadAndStartScene();
    void DropScene();

    LoadedScene loaded_;
    bool running_ = false;
    bool splashShown_ = false;
};
