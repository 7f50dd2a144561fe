// Index: [defaults] [audio file] [stored form] [sequencing] [drawing] [loading]
#include "slides/SlideShow.h"

#include "audio/MusicPlayer.h"
#include "render/QuadHelpers.h"
#include "render/View2D.h"
#include "resources/DeviceHelpers.h"
#include "resources/DocResManager.h"
#include "stream/ModuleResources.h"
#include "stream/ResourceBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// [defaults] -----------------------------------------------------------------
constexpr const wchar_t* kShowClassName = L"DS_SlideShow_Light";
constexpr int32_t kShowVersion = 1;
constexpr const wchar_t* kAudioClassName = L"DS_AudioFile";
constexpr int32_t kAudioVersion = 1;
// StartFirstSlide shows slide 0 itself, so the first switch goes to slide 1.
constexpr uint32_t kFirstNextIndex = 1;
// Smallest stored slide: an empty class name and a version.
constexpr uint32_t kMinStoredSlide = 4 + 4;
// Smallest stored audio file: class name, version, name, record size and record name.
constexpr uint32_t kMinStoredAudioFile = 4 + 4 + 4 + 4 + 4;
// The overlay starts transparent black.
constexpr D3DCOLOR kOverlayColour = 0x00000000;

}  // namespace

// [audio file] -----------------------------------------------------------------
void DS_AudioFile::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(kAudioClassName);
    archive.WriteInt(kAudioVersion);
    archive.WriteString(name);
    archive.WriteDataRecord(file);
}

void DS_AudioFile::ExtractToTempFile(size_t index)
{
    if (file.Size() == 0) return;
    // The bytes and the record's own name are needed for the extraction, so both are replaced only
    // after it. From then on the record's name is the path of the extracted file.
    const std::wstring path = ExtractMusicFile(index, file.Name(), file.Data(), file.Size());
    file.SetData(nullptr, 0);
    file.SetName(path);
}

std::unique_ptr<DS_AudioFile> DS_AudioFile::Read(DS_IOF_Virtual& archive)
{
    // The header is read only to move past it; the version makes no difference to the fields
    // below.
    ReadClassHeader(archive);
    auto audio = std::make_unique<DS_AudioFile>();
    archive.ReadString(audio->name);
    archive.ReadDataRecord(audio->file);
    // One test after the last field covers a cut in any of them; the half-read file is destroyed
    // on return.
    if (archive.Exhausted()) return nullptr;
    return audio;
}

// [stored form] ----------------------------------------------------------------
DS_SlideShow_Light::DS_SlideShow_Light() : budget_(std::make_shared<ShowBudget>()), nextIndex_(kFirstNextIndex) {}
DS_SlideShow_Light::~DS_SlideShow_Light() = default;

void DS_SlideShow_Light::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(kShowClassName);
    archive.WriteInt(kShowVersion);
    // Slides come before audio files, each list headed by its count, as ReadRootSlideShow expects
    // them.
    WriteSlides(archive);
    WriteAudioFiles(archive);
}

void DS_SlideShow_Light::WriteSlides(DS_IOF_Virtual& archive) const
{
    archive.WriteInt(static_cast<int32_t>(slides_.size()));
    for (const RefPtr<DS_SlideContainer>& slide : slides_) slide->Write(archive);
}

void DS_SlideShow_Light::WriteAudioFiles(DS_IOF_Virtual& archive) const
{
    archive.WriteInt(static_cast<int32_t>(audioFiles_.size()));
    for (const RefPtr<DS_AudioFile>& file : audioFiles_) file->Write(archive);
}

void DS_SlideShow_Light::ReadSlides(DS_IOF_Virtual& archive)
{
    const int32_t count = archive.ReadCount(kMinStoredSlide);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<DS_SlideContainer> slide = ReadSlideByName(archive);
        if (!slide || archive.Exhausted()) return;
        // AddSlide may leave the slide out, so the show can end up with fewer slides than the
        // stored count even when nothing was cut.
        AddSlide(std::move(slide));
    }
}

void DS_SlideShow_Light::ReadAudioFiles(DS_IOF_Virtual& archive)
{
    const int32_t count = archive.ReadCount(kMinStoredAudioFile);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<DS_AudioFile> file = DS_AudioFile::Read(archive);
        if (!file) return;
        AddAudioFile(std::move(file));
    }
}

void DS_SlideShow_Light::AddSlide(std::unique_ptr<DS_SlideContainer> slide)
{
    // Only slides with a light get into the list, so a document whose slides all lack one counts
    // as empty in LoadSceneDocument. A rejected slide is destroyed with the parameter.
    if (slide && slide->HasLight()) slides_.push_back(RefPtr<DS_SlideContainer>(slide.release()));
}

void DS_SlideShow_Light::AddAudioFile(std::unique_ptr<DS_AudioFile> file)
{
    if (file) audioFiles_.push_back(RefPtr<DS_AudioFile>(file.release()));
}

void DS_SlideShow_Light::InitSlides(SlideInitObserver* observer)
{
    // The slides receive a bare pointer, so budget_ has to live as long as their lights and
    // objects use it.
    for (const RefPtr<DS_SlideContainer>& slide : slides_) slide->Init(budget_.get(), observer);
}

void DS_SlideShow_Light::SetPlacementModeAll(int32_t mode)
{
    for (const RefPtr<DS_SlideContainer>& slide : slides_) slide->SetPlacementMode(mode);
}

size_t DS_SlideShow_Light::CurrentIndex() const
{
    // Before the first update current_ is null and matches no slide, so the result is 0, the same
    // as for the first slide.
    for (size_t i = 0; i < slides_.size(); ++i)
        if (slides_[i].Get() == current_.Get()) return i;
    return 0;
}

// [sequencing] -----------------------------------------------------------------
float SlideFadeLevel(double e, float fadeIn, float display, float fadeOut, bool hold)
{
    // The level is the opacity of the black overlay: 1 hides the slide, 0 shows it. With fade-in
    // 1, display 10 and fade-out 1, e = 0.25 gives 0.75, e = 5 gives 0 and e = 11.5 gives 0.5.
    double level = 0.0;
    if (fadeIn > e)
        level = (fadeIn - e) / fadeIn;
    else if (!hold && e > static_cast<double>(fadeIn) + display)
        level = (e - (static_cast<double>(fadeIn) + display)) / fadeOut;
    if (!(level > 0.0)) return 0.0f;  // also NaN
    // A fade-out of 0 divides a positive number by zero; the infinity ends here as 1. A time
    // before the slide's start also exceeds 1 and is cut.
    return level >= 1.0 ? 1.0f : static_cast<float>(level);
}

void DS_SlideShow_Light::Update(double t)
{
    // Stored before anything else, because StartSlide hands it to PresetClocks when this update
    // starts a slide.
    lastTime_ = t;
    if (slides_.empty()) return;
    // A show with a single slide never reaches Sequence, so its slide neither fades out nor starts
    // again.
    if (!current_ || !overlay_)
        StartFirstSlide(t);
    else if (slides_.size() >= 2)
        Sequence(t);
    // current_ is set by now, as the list is not empty. After a switch this already steps the
    // incoming slide, in the same update.
    current_->Update(t);
}

// The first slide shows at once: its fade-in counts as past.
void DS_SlideShow_Light::StartFirstSlide(double t)
{
    current_ = slides_.front();
    // With t = 5 and a fade-in of 1 the start lies at 4, so the next update finds at least 1
    // second gone and skips the fade-in branch.
    startTime_ = t - current_->fadeIn.value;
    StartSlide();
    // The overlay is made last, and Update takes its absence as a sign that the show has not
    // started.
    overlay_ = std::make_unique<SimpleMesh>();
    overlay_->primitiveType = D3DPT_TRIANGLESTRIP;
    ScreenQuad rect;
    // Without a device GetScreenRect changes nothing, and the rectangle stays as it is set here.
    InitScreenQuad(rect);
    GetScreenRect(rect);
    CreateQuadRC(g_device, *overlay_, kOverlayColour, rect);
}

// Switches after the current slide's whole time; the level is formed from the timings
// read before the switch (the outgoing slide's on the switching update).
void DS_SlideShow_Light::Sequence(double t)
{
    // This reference stays with the outgoing slide after the switch below, and the values copied
    // from it are the ones the fade level uses.
    const DS_SlideContainer& slide = *current_;
    const bool held = slide.hold.value == 1;
    const float f = slide.fadeIn.value, d = slide.display.value, o = slide.fadeOut.value;
    // The comparison is strict: with timings of 1, 10 and 1 the slide is still current at exactly
    // 12 seconds, when the overlay is fully opaque, and goes on the first update after that.
    if (!held && (o + d) + f < t - startTime_) {
        // Must come before current_ changes, since it is the outgoing slide's second list that is
        // switched off; StartSlide switches on the incoming one's.
        current_->EnableSecondList(false);
        // Its fade-out is over: its composition targets go until it starts again, so the
        // show holds one slide's targets however many slides it has shown.
        current_->ReleaseDeviceResources();
        current_ = slides_[std::min<size_t>(nextIndex_, slides_.size() - 1)];
        startTime_ = t;
        // Wraps round to the first slide: with three slides nextIndex_ runs 1, 2, 0, 1. The
        // minimum above keeps the access inside the list whatever the index holds.
        nextIndex_ = nextIndex_ + 1 < slides_.size() ? nextIndex_ + 1 : 0;
        StartSlide();
    }
    // On the switching update the elapsed time is 0, so any positive fade-in gives level 1, and
    // the new slide starts behind full black.
    fadeLevel_ = SlideFadeLevel(t - startTime_, f, d, o, held);
    SetQuadRCAlpha(*overlay_, fadeLevel_, fadeLevel_, fadeLevel_, fadeLevel_);
}

void DS_SlideShow_Light::StartSlide()
{
    if (!current_) return;
    // Without a device the description stays zero and the slide keeps the viewport it had. The
    // size is set before Start, so the light restores its device resources with the new viewport
    // already known.
    const D3DSURFACE_DESC desc = g_device ? GetBackBufferDesc(g_device) : D3DSURFACE_DESC{};
    if (desc.Width != 0)
        current_->SetViewportSize(static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height));
    if (DS_2D_Light* light = current_->GetLight().Get()) light->SetCameraMotion(true);
    current_->Start();
    // Has to follow Start, which restarts the first list's objects. With a preset of 0 the clocks
    // simply run from that restart.
    if (clockPreset_ > 0.0) current_->PresetClocks(clockPreset_, lastTime_);
    current_->EnableSecondList(true);
}

void DS_SlideShow_Light::GetScreenRect(ScreenQuad& quad)
{
    if (g_device) SetScreenQuadToBackBuffer(g_device, quad);
}

// [drawing] --------------------------------------------------------------------
void DS_SlideShow_Light::Render(bool keepTarget)
{
    if (!current_) return;
    current_->Render(keepTarget);
    // The post pass comes before the overlay, so borders and post effects fade together with the
    // picture.
    current_->RenderPost(keepTarget);
    // A transparent overlay (level 0, alpha byte 0) changes no pixel: it is not drawn,
    // which spares a blended full-screen pass in every displayed frame.
    if (overlay_ && fadeLevel_ > 0.0f)
        if (DS_2D_Light* light = current_->GetLight().Get()) light->DrawColourQuad(overlay_.get());
}

void DS_SlideShow_Light::ReleaseDeviceResources()
{
    // Every slide releases, but RestoreDeviceResources serves the current one alone; the others
    // restore theirs in Start when their turn comes.
    for (const RefPtr<DS_SlideContainer>& slide : slides_) slide->ReleaseDeviceResources();
}

void DS_SlideShow_Light::RestoreDeviceResources()
{
    if (!current_) return;
    if (DS_2D_Light* light = current_->GetLight().Get()) light->RestoreDeviceResources();
}

// [loading] --------------------------------------------------------------------
std::unique_ptr<DS_SlideShow_Light> ReadRootSlideShow(DS_IOF_Virtual& archive)
{
    ReadClassHeader(archive);
    auto show = std::make_unique<DS_SlideShow_Light>();
    show->ReadSlides(archive);
    show->ReadAudioFiles(archive);
    return show;
}

std::unique_ptr<DS_DocResManager> ReadDocResManager(DS_IOF_Virtual& archive)
{
    // The header has to be taken off the archive first, as the manager's Read is given the version
    // and continues with the body.
    const int32_t version = ReadClassHeader(archive);
    auto manager = std::make_unique<DS_DocResManager>(g_device);
    manager->Read(archive, version);
    return manager;
}

namespace {

LoadedScene Refused()
{
    LoadedScene scene;
    scene.result = kSceneDocumentMissing;
    return scene;
}

}  // namespace

LoadedScene LoadSceneDocument(const void* data, size_t size, SceneLoadObserver* observer)
{
    if (!data || size == 0) return Refused();
    ResourceBuffer buffer(data, size);
    DS_IOF_R<ResourceBuffer> archive(&buffer);
    ds_string header;  // skipped, not compared
    archive.ReadString(header);
    std::unique_ptr<DS_SlideShow_Light> show = ReadRootSlideShow(archive);
    // Tested before the manager is read, so a refused document leaves g_docResManager as it was.
    if (archive.Refused() || show->Slides().empty()) return Refused();
    if (observer) observer->ShowRead();

    // The manager body names no classes, so nothing in it can refuse the document.
    std::unique_ptr<DS_DocResManager> manager = ReadDocResManager(archive);
    if (observer) observer->ResourcesRead();
    // The global is a bare pointer to the manager that the returned scene owns. Moving the owner
    // leaves the object where it is, so the pointer holds for as long as the scene keeps its
    // manager. It is taken before the move, which leaves the local pointer empty.
    g_docResManager = manager.get();
    LoadedScene scene;
    scene.result = S_OK;
    scene.show = std::move(show);
    scene.manager = std::move(manager);
    return scene;
}

LoadedScene LoadSceneDocument(HMODULE module)
{
    const ResourceBytes bytes = FindModuleResource(module, L"DDS", kSceneDocumentResourceId);
    if (!bytes) return Refused();
    return LoadSceneDocument(bytes.data, bytes.size);
}

LoadedScene LoadSceneDocument() { return LoadSceneDocument(static_cast<HMODULE>(nullptr)); }
