// Parsing of the screen saver's command line, as GetCommandLineW() gives it (program
// name included). The one place that turns command-line text into a mode and a window.
#pragma once

#include <windows.h>

#include <cstdint>

// The modes a process runs; one per process.
enum SaverMode : int32_t {
    kModeSettings = 0,    // no switch, or "c": the settings dialog
    kModePreview = 1,     // "p": drawn inside the Display control panel
    kModeFullScreen = 2,  // "s" and every unknown letter
    kModeTestWindow = 3,  // "t"
    kModePassword = 4,    // "a": change the screen-saver password
    kModeR = 5,           // "r": ends at once
    kModeLinkDialog = 6,  // "n": the link dialog (the application shows nothing)
};

struct SaverCommandLine {
    SaverMode mode = kModeSettings;
    // The decimal number after "a", "c" or "p", saturated at 2^64 - 1; 0 when there is none.
    uint64_t windowNumber = 0;
};

// Skips the program name (quoted up to its closing quote, which may be missing, or up to
// the first blank) and one blank, then reads the first "/" or "-" switch.
SaverCommandLine ParseSaverCommandLine(const wchar_t* commandLine);

// The window handle a command-line number names: its low 32 bits, sign-extended as
// 64-bit Windows extends 32-bit handles. Null when the number is 0.
HWND WindowFromCommandLineNumber(uint64_t number);
