// The root of the scene document and the sequencer of the show: DS_SlideShow_Light
// holds the slides and the background-music files (DS_AudioFile), chooses the current
// slide, advances on the slides' own timings and fades through black between slides
// with a full-screen overlay drawn last. LoadSceneDocument reads a document into a
// slide show and its resource manager.
//
// Sequencing, in seconds since the current slide's start time e, with the slide's
// fade-in f, display d and fade-out o: level 1 - e / f during the fade-in, 0 during the
// display, then rising to 1 over the fade-out; the first update after f + d + o
// switches to the next slide (document order, wrapping) at level 1. A held slide only
// fades in. A single slide never fades. The first slide shows at once (its fade-in
// counts as past).
//
// Called on the program's one thread from the host's frame: Update with the
// application time, then Render between BeginScene and EndScene.
//
// Index: [audio file] [slide show] [loading]
#pragma once

#include "common/ShowBudget.h"
#include "document/RefPtr.h"
#include "render/Mesh.h"
#include "render/ScreenQuad.h"
#include "slides/SlideContainer.h"
#include "stream/IOF_Item.h"
#include "stream/Records.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class DS_DocResManager;

// [audio file] -----------------------------------------------------------------
// One background-music file: the author's title and the file's path and bytes.
// Stored form, version 1: "DS_AudioFile", int32 1, string name, the data record.
class DS_AudioFile : public DS_IOF_Item {
public:
    void Write(DS_IOF_Virtual& archive) const override;
    // Class name and version (neither tested), then the fields. Null when the archive
    // was cut before the file's record was whole.
    static std::unique_ptr<DS_AudioFile> Read(DS_IOF_Virtual& archive);
    // Before playback: the file's bytes become a file the music graph can open (the
    // stored path when it still exists, else a temporary file named after entry
    // `index`); the record then names that path and drops its bytes.
    void ExtractToTempFile(size_t index);

    ds_string name;
    DataRecord file;
};

// [slide show] -----------------------------------------------------------------
class DS_SlideShow_Light : public DS_IOF_Item {
public:
    using SlideList = std::vector<RefPtr<DS_SlideContainer>>;
    using AudioList = std::vector<RefPtr<DS_AudioFile>>;

    DS_SlideShow_Light();
    DS_SlideShow_Light(const DS_SlideShow_Light&) = delete;
    DS_SlideShow_Light& operator=(const DS_SlideShow_Light&) = delete;
    ~DS_SlideShow_Light() override;

    // "DS_SlideShow_Light", version 1, the slides, the audio files.
    void Write(DS_IOF_Virtual& archive) const override;
    // The current slide, its post pass, then the fade overlay (once it exists and is
    // not transparent).
    virtual void Render(bool keepTarget);
    // Before a device reset: every slide's light resources.
    virtual void ReleaseDeviceResources();
    // After a reset: the current slide's light resources.
    virtual void RestoreDeviceResources();
    // Application time t in seconds: sequencing and the fade level, then the current
    // slide. Does nothing when the show has no slide.
    virtual void Update(double t);
    // The current slide starts: viewport from the back buffer (kept when its width is
    // 0), camera motion on, Start, the clock preset (when one is set), second list
    // enabled.
    virtual void StartSlide();
    // The back buffer's rectangle.
    virtual void GetScreenRect(ScreenQuad& quad);

    // Slide count, then that many slides by name. Stops at a cut or an unreadable name;
    // a slide that ran out or has no light is left out.
    void ReadSlides(DS_IOF_Virtual& archive);
    void ReadAudioFiles(DS_IOF_Virtual& archive);
    void WriteSlides(DS_IOF_Virtual& archive) const;
    void WriteAudioFiles(DS_IOF_Virtual& archive) const;

    // Once after loading: every slide's Init, in order, with this show's budget (and
    // `observer`, null: none).
    void InitSlides(SlideInitObserver* observer = nullptr);
    // The picture placement (0 Stretch, 1 Fit, 2 Fill) for every slide.
    void SetPlacementModeAll(int32_t mode);
    // Plays every slide as it looks after `shownSeconds` of showing without a break
    // (a one-slide show that has run that long, the worst case for long-running
    // clocks): at each slide start its clocks are preset (DS_SlideContainer::
    // PresetClocks). 0, the default, presets nothing. Sequencing is not touched. For
    // tools that replay a long run; the saver never sets it.
    void SetClockPreset(double shownSeconds) { clockPreset_ = shownSeconds; }
    double ClockPreset() const { return clockPreset_; }

    // Building shows in tools and tests (a slide without a light is not taken).
    void AddSlide(std::unique_ptr<DS_SlideContainer> slide);
    void AddAudioFile(std::unique_ptr<DS_AudioFile> file);

    const SlideList& Slides() const { return slides_; }
    const AudioList& AudioFiles() const { return audioFiles_; }
    DS_SlideContainer* CurrentSlide() const { return current_.Get(); }
    // Index of the current slide in Slides() (0 before the first update).
    size_t CurrentIndex() const;
    uint32_t NextIndex() const { return nextIndex_; }
    double StartTime() const { return startTime_; }
    double LastTime() const { return lastTime_; }
    // The overlay's level as last set (0 transparent .. 1 black).
    float FadeLevel() const { return fadeLevel_; }
    const SimpleMesh* Overlay() const { return overlay_.get(); }

    // What every live list of this show's objects and lights draws from; it outlives
    // the slides (a holder of the pointer may watch it after the show is gone).
    const std::shared_ptr<ShowBudget>& Budget() const { return budget_; }

private:
    void StartFirstSlide(double t);
    void Sequence(double t);

    std::shared_ptr<ShowBudget> budget_;  // first: released after the slides
    RefPtr<DS_SlideContainer> current_;
    SlideList slides_;
    AudioList audioFiles_;
    double startTime_ = 0;
    uint32_t nextIndex_ = 1;
    std::unique_ptr<SimpleMesh> overlay_;
    double lastTime_ = 0;
    float fadeLevel_ = 0;
    double clockPreset_ = 0;
};

// The overlay's level e seconds after a slide's start: (f - e) / f while e < f, then
// (e - (f + d)) / o once past the display unless held, else 0. Clamped to [0, 1];
// NaN (from stored timings such as 0 / 0) gives 0.
float SlideFadeLevel(double e, float fadeIn, float display, float fadeOut, bool hold);

// [loading] --------------------------------------------------------------------
// A class name and a version (neither tested), then a default show's slides and audio
// files.
std::unique_ptr<DS_SlideShow_Light> ReadRootSlideShow(DS_IOF_Virtual& archive);
// A class name (not tested) and a version, then an empty manager on g_device reads its
// body for that version.
std::unique_ptr<DS_DocResManager> ReadDocResManager(DS_IOF_Virtual& archive);

// What loading a scene document gives: on success the show (slides not yet
// initialised) and its manager, which has become g_docResManager; the caller owns both
// and keeps the manager as long as the show (clearing g_docResManager before it goes). Otherwise `result` is the failure and
// nothing else is set.
struct LoadedScene {
    HRESULT result = E_FAIL;
    std::unique_ptr<DS_DocResManager> manager;  // declared first: outlives the show
    std::unique_ptr<DS_SlideShow_Light> show;
};

// The scene document missing, unreadable or without a playable slide.
inline constexpr HRESULT kSceneDocumentMissing = static_cast<HRESULT>(0x8200000B);
// The program's resource that holds the scene document ("DDS" 107).
inline constexpr uint32_t kSceneDocumentResourceId = 107;

// Reads the document from the program's own resource "DDS" 107.
LoadedScene LoadSceneDocument();
// From resource "DDS" 107 of `module` (a data module such as the saver read by a tool).
LoadedScene LoadSceneDocument(HMODULE module);
// The one handler of the entry points that load a scene or play a frame of it (the
// host's and the scene renderer's): runs `step` and answers S_OK, or the failure an
// exception out of it stands for: E_OUTOFMEMORY for std::bad_alloc (running out of
// memory is an error the saver shows, never an exit), kSceneDocumentMissing for any
// other. What the step built stays as the exception left it: the caller drops the show.
template <class Step>
HRESULT RunSceneStep(Step&& step) noexcept
{
    try {
        step();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return kSceneDocumentMissing;
    }
}

// Sees the two phases of a document's reading: the slide show read as stored, then the
// resource manager's body (every stored picture and mask decoded onto the device). A
// tool that profiles a load brackets them. Called on the load's thread.
class SceneLoadObserver {
public:
    virtual void ShowRead() = 0;       // the show is read; the manager is next
    virtual void ResourcesRead() = 0;  // the manager is read

protected:
    ~SceneLoadObserver() = default;
};

// From `size` bytes at `data` (not kept after the call). The header string, the slide
// show and the manager are read through the bounded reader on g_device. Fails with
// kSceneDocumentMissing when there are no bytes, a class name no registry knows stands
// where data remains, or no slide with a light was read. `observer` (null: none) sees
// the end of each phase of a document that is not refused by then.
LoadedScene LoadSceneDocument(const void* data, size_t size, SceneLoadObserver* observer = nullptr);
