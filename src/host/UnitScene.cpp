/*
 * Takes one render unit from a splash frame through a single scene load to playback, and back to
 * the start when its device goes away. The show and manager in loaded_ are shared by these steps;
 * loading fills them and DropScene takes them apart in a fixed order. LoadScene and PlayFrame do
 * their work inside RunSceneStep, so an exception comes back as an HRESULT. Around a device reset,
 * ReleaseDeviceObjects and RestoreDeviceObjects visit the same two objects in opposite orders.
 */
#include "host/UnitScene.h"

#include "audio/DirectSoundOutput.h"
#include "host/Settings.h"
#include "render/FixedFunction.h"
#include "resources/DocResManager.h"

namespace {

// The scene's music files as the playlist sees them.
class SceneTracks final : public MusicTrackList {
public:
    // The show is borrowed, not owned. A null show counts zero tracks, and TrackPath does not test
    // for null, so it may be asked only for an index below TrackCount.
    explicit SceneTracks(const DS_SlideShow_Light* show) : show_(show) {}
    size_t TrackCount() const override { return show_ ? show_->AudioFiles().size() : 0; }
    std::wstring TrackPath(size_t index) const override
    {
        const auto& files = show_->AudioFiles();
        return index < files.size() && files[index] ? files[index]->file.Name() : std::wstring();
    }

private:
    const DS_SlideShow_Light* show_;
};

// The user's sound settings, read again at every track start.
SoundLevels ReadSoundLevels()
{
    const SoundSettings settings = ReadSoundSettings();
    return {settings.volume, settings.balance, settings.mute != 0};
}

}  // namespace

UnitScene::~UnitScene()
{
    DropScene();
    // Another unit's view may be the current one, so the global is cleared only when it points at
    // this unit's.
    if (g_currentView == &view) g_currentView = nullptr;
}

void UnitScene::DrawSplash(IDirect3DDevice9* device)
{
    if (!device) return;
    CreateSplashQuad(device, splash);
    SetQuadRCTAlpha(splash, 1.0f);
    if (FAILED(device->BeginScene())) return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    ApplyFixedFunctionLook(device, kOpaqueTextureLook);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, splash.texture.Get());
    if (splash.vertexBuffer && splash.primitiveCount != 0) {
        SetStreamRCT(device, splash);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    device->EndScene();
    splashShown_ = true;
}

HRESULT UnitScene::LoadScene()
{
    // Set before the load and kept when it fails; Forget is what clears it.
    running_ = true;
    DropScene();
    HRESULT result = S_OK;
    // A step that throws never assigns `result`, which would still read S_OK, so the code
    // RunSceneStep returns takes precedence over it.
    const HRESULT thrown = RunSceneStep([&] { result = ReadAndStartScene(); });
    if (FAILED(thrown)) result = thrown;
    if (FAILED(result)) DropScene();
    return result;
}

HRESULT UnitScene::PlayFrame(IDirect3DDevice9* device, double t)
{
    return RunSceneStep([&] {
        if (!loaded_.show) return;
        loaded_.show->Update(t);
        DrawScene(device);
    });
}

HRESULT UnitScene::ReadAndStartScene()
{
    loaded_ = LoadSceneDocument(documentModule);
    // A load that reports success but brings no show still counts as a failure, with its own code.
    if (FAILED(loaded_.result) || !loaded_.show) return FAILED(loaded_.result) ? loaded_.result : kSceneDocumentMissing;
    DS_SlideShow_Light& show = *loaded_.show;
    show.InitSlides();
    const auto& files = show.AudioFiles();
    // Extraction comes before the playlist starts, because SceneTracks hands out these files'
    // names. Null entries keep their index and yield an empty path.
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i]) files[i]->ExtractToTempFile(i);
    show.SetPlacementModeAll(GetPicturePlacementSetting());
    playlist.Start(SceneTracks(&show), ReadSoundLevels);
    ApplyPrimaryVolume(ReadSoundLevels());
    return S_OK;
}

void UnitScene::AdvancePlaylist(long eventCode)
{
    // The track list is rebuilt from the current show on each call, so after DropScene it is
    // simply empty.
    playlist.Advance(eventCode, SceneTracks(loaded_.show.get()), ReadSoundLevels);
}

void UnitScene::DrawScene(IDirect3DDevice9* device)
{
    if (!device || FAILED(device->BeginScene())) return;
    // EndScene also when the show's render throws: the device is released in error mode.
    struct SceneEnd {
        IDirect3DDevice9* device;
        ~SceneEnd() { device->EndScene(); }
    } end{device};
    if (loaded_.show) loaded_.show->Render(false);
}

void UnitScene::ReleaseDeviceObjects()
{
    if (loaded_.show) loaded_.show->ReleaseDeviceResources();
    if (loaded_.manager) loaded_.manager->OnLostDevice();
}

void UnitScene::RestoreDeviceObjects()
{
    // The manager first: some picture lights restore their slide without it.
    if (loaded_.manager) loaded_.manager->OnResetDevice();
    if (loaded_.show) loaded_.show->RestoreDeviceResources();
}

void UnitScene::DropScene()
{
    // The show before its manager: its objects hold the manager's resources.
    loaded_.show.reset();
    // Compared before the manager is reset, while its pointer is still known; a global set to
    // another unit's manager stays untouched.
    if (g_docResManager == loaded_.manager.get()) g_docResManager = nullptr;
    loaded_.manager.reset();
}

void UnitScene::Forget()
{
    DropScene();
    splash = TexturedQuad{};
    running_ = false;
    splashShown_ = false;
}
