// CSceneScreensaver: the application, the framework with the hooks that make it a
// player of the embedded scene. Lives on WinMain's stack for the whole process.
//
// For every render unit it keeps a UnitScene (splash, slide show, resource manager,
// view, playlist). Selecting a unit publishes g_device, g_currentView and
// g_docResManager to the scene code. The settings and sound dialogs live in
// SettingsDialog.cpp and SoundDialog.cpp.
#pragma once

#include "host/Saver.h"
#include "host/Settings.h"
#include "host/UnitScene.h"

class CSceneScreensaver : public CD3DScreensaver {
public:
    static constexpr size_t kCustomItemCount = 3;

    CSceneScreensaver();

    // Settings mode: dialog 106, modal on parentWindow (no owner when that window is gone).
    void ShowConfigDialog() override;
    INT_PTR HandleConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Handler of the sound dialog (2214); OK writes the three sound values at once.
    INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowLinkDialog(HWND parent) override;
    void LoadSettings() override;
    // Devices must offer bump-environment mapping with V8U8 textures.
    HRESULT AcceptDevice(const D3DCAPS9& caps, DWORD behaviour, D3DFORMAT format) override;
    // Publishes the unit's device, view and resource manager to the scene code.
    void SelectRenderUnit(uint32_t unit) override;
    // Frame 1 the splash, frame 2 the scene loads, then the show plays.
    HRESULT DrawUnit() override;
    // After each device creation and successful reset: the scene's device objects back.
    HRESULT OnDeviceReady() override;
    // Before a reset, the password check and shutdown: the scene's default-pool objects go.
    HRESULT OnDeviceLosing() override;
    // The device itself goes: the unit starts again from its splash on the next device.
    HRESULT OnDeviceReleasing() override;
    // The music graph's event: the current unit's playlist advances at a track's end.
    void OnGraphEvent(long eventCode) override;

    // Opens the settings key, reads the display settings, closes.
    void LoadRegistrySettings();
    // Opens the settings key, writes the custom items and the display settings, closes.
    void SaveRegistrySettings();

    UnitScene unitScenes[kMaxRenderUnits];
    UnitScene* currentScene = nullptr;
    CustomSettingItem customItems[kCustomItemCount];
};

// The application object (set by its constructor), for the settings dialogs.
extern CSceneScreensaver* g_app;
