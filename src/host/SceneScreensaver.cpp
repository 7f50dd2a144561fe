#include "host/SceneScreensaver.h"

#include "audio/DirectSoundOutput.h"
#include "audio/MusicPlayer.h"
#include "common/NumericGuards.h"
#include "host/ErrorCodes.h"
#include "resources/DocResManager.h"

#include <commctrl.h>
#include <iterator>

CSceneScreensaver* g_app = nullptr;

namespace {

// The three custom items: none has a type that shows, reads or stores anything.
void InitCustomItems(CustomSettingItem (&items)[CSceneScreensaver::kCustomItemCount])
{
    const wchar_t* const names[] = {L"Path", L"URL1", L"file_path"};
    for (size_t i = 0; i < std::size(items); ++i) {
        items[i].type = CustomSettingItem::kNone;
        items[i].valueName = names[i];
    }
    CopyTruncated(items[0].text, std::size(items[0].text), L"C://");
}

}  // namespace

CSceneScreensaver::CSceneScreensaver()
{
    InitCustomItems(customItems);
    g_app = this;
    InitCommonControls();
    registryPath = kSettingsKeyPath;
    g_settingsKeyPath = kSettingsKeyPath;
    // The title names the scene the program carries; "Screen Saver" stays without it.
    constexpr size_t kTitleSize = sizeof(windowTitle) / sizeof(windowTitle[0]);
    wchar_t title[kTitleSize] = {};
    if (LoadStringW(GetModuleHandleW(nullptr), kIdsSaverTitle, title, static_cast<int>(kTitleSize)) > 0)
        CopyTruncated(windowTitle, kTitleSize, title);
    useDepthBuffer = 1;
}

// The link dialog has no visible action in this application.
void CSceneScreensaver::ShowLinkDialog(HWND) {}

HRESULT CSceneScreensaver::AcceptDevice(const D3DCAPS9& caps, DWORD, D3DFORMAT format)
{
    if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) || !direct3D) return E_FAIL;
    return SUCCEEDED(direct3D->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, format, 0, D3DRTYPE_TEXTURE,
                                                 D3DFMT_V8U8))
               ? S_OK
               : E_FAIL;
}

// Until the unit's scene exists each frame is black.
void CSceneScreensaver::SelectRenderUnit(uint32_t unit)
{
    if (unit >= kMaxRenderUnits) return;
    currentScene = &unitScenes[unit];
    g_device = currentDevice;
    g_currentView = &currentScene->view;
    if (DS_DocResManager* manager = currentScene->Manager()) g_docResManager = manager;
}

HRESULT CSceneScreensaver::DrawUnit()
{
    if (!currentScene) return S_OK;
    if (currentScene->Running()) {
        const HRESULT played = currentScene->PlayFrame(currentDevice, appTime);
        if (FAILED(played)) EnterErrorMode(played);
    } else if (currentScene->SplashShown()) {
        const HRESULT loaded = currentScene->LoadScene();
        if (FAILED(loaded)) EnterErrorMode(loaded);
    } else {
        currentScene->DrawSplash(currentDevice);
    }
    return S_OK;
}

HRESULT CSceneScreensaver::OnDeviceReady()
{
    InitDirectSound(mainWindow);  // once per process
    // Scene code re-creates its targets here, inside the frame's reset road.
    const HRESULT restored = RunSceneStep([&] {
        if (currentScene) currentScene->RestoreDeviceObjects();
    });
    if (FAILED(restored)) EnterErrorMode(restored);
    return S_OK;
}

HRESULT CSceneScreensaver::OnDeviceLosing()
{
    StopPrimaryBuffer();
    // The music stops for the rest of the run: the graph is not made again.
    g_musicGraph.Stop();
    ReleaseMusicGraph();
    if (currentScene) currentScene->ReleaseDeviceObjects();
    return S_OK;
}

void CSceneScreensaver::OnGraphEvent(long eventCode)
{
    if (currentScene) currentScene->AdvancePlaylist(eventCode);
}

HRESULT CSceneScreensaver::OnDeviceReleasing()
{
    if (currentScene) currentScene->Forget();
    return S_OK;
}

void CSceneScreensaver::LoadSettings()
{
    LoadRegistrySettings();
}

void CSceneScreensaver::LoadRegistrySettings()
{
    RegistryKey key = RegistryKey::OpenSettings();
    LoadScreenSettings(key.Get());
}

void CSceneScreensaver::SaveRegistrySettings()
{
    RegistryKey key = RegistryKey::OpenSettings();
    if (!key) return;
    WriteCustomSettingItems(key.Get(), customItems, std::size(customItems));
    SaveScreenSettings(key.Get());
}
