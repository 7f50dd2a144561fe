#include "host/SceneScreensaver.h"

#include "common/NumericGuards.h"
#include "host/ErrorCodes.h"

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
HRESULT CSceneScreensaver::DrawUnit()
{
    if (currentDevice) currentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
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
