// The settings dialog (106) of the application: the picture placement, and the buttons
// that open the display-settings and sound dialogs. Opening it saves the display
// settings (so the key and its values exist from then on); OK saves the placement and
// the display settings, Cancel reloads the display settings from the registry. The
// handlers are CSceneScreensaver members (SceneScreensaver.h).
#pragma once

#include "host/Settings.h"

#include <windows.h>

// Dialog procedure of dialog 106: forwards to g_app's HandleConfigMessage.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows each custom item in its control by its type (check box, text, trackbar at
// value - 1); items of type 2, and items whose control the dialog lacks, show nothing.
void ShowCustomSettingItems(HWND dialog, CustomSettingItem* items, size_t count);
// Reads each custom item back from its control by its type (a trackbar: position + 1
// and the control's text).
void ReadCustomSettingItems(HWND dialog, CustomSettingItem* items, size_t count);
