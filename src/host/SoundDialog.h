// The sound dialog (2214): the volume trackbar, with full volume at its top, and the
// mute check box. OK writes "SoundVolume", "SoundBalance" and "MuteSound" at once;
// Cancel writes nothing. The handler is CSceneScreensaver::SoundDialogProc.
#pragma once

#include <windows.h>

// Dialog procedure of dialog 2214: forwards to g_saver's SoundDialogProc.
INT_PTR CALLBACK SoundDialogProcThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
