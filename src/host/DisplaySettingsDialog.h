// The display-settings dialogs of the screen-saver framework: dialog 200 for the one
// monitor that renders, dialog 201 with a tab per monitor. Both edit the adapter
// records (hardware use, monitor usage, display mode) and the reverse-order flag of
// CD3DScreensaver; the settings dialog that opens them saves or reloads the edits.
// The handlers themselves are CD3DScreensaver members (Saver.h).
#pragma once

#include "host/SaverRecords.h"

#include <windows.h>

#include <initializer_list>
#include <string>

// Dialog procedure of dialogs 200 and 201: forwards to g_saver's
// HandleDisplaySettingsMessage.
INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The string id of the help text for `adapter` (IDS_HELP_*): what its hardware and
// software device types can do. No adapter, or one without a monitor record, gives
// IDS_HELP_NO_RENDERER.
UINT DisplayHelpTextId(const AdapterRecord* adapter);
// The string id of the "Rendering:" text (IDS_RENDERING_*) for `adapter` (may be null).
UINT RenderingTextId(const AdapterRecord* adapter);
// Whether the monitor of `adapter` can show the saver: compatible hardware that is not
// disabled, or a compatible software device.
bool AdapterCanRender(const AdapterRecord* adapter);

// `pattern` with each "%d" replaced by the next of `numbers` (a "%d" beyond them stays
// as it is); every other character, "%" included, is copied. Patterns come from the
// dialog templates, so they are never handed to a printf-style formatter.
std::wstring FormatNumbers(const std::wstring& pattern, std::initializer_list<long> numbers);
