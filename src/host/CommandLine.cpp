/*
 * Turns the command-line text into a mode and, for three of the letters, a window number. One
 * pointer moves forward through the text: past the program name, to the first slash or dash, then
 * to the letter and its digits; later switches are not read.
 */
#include "host/CommandLine.h"

#include <cwctype>
#include <limits>

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

const wchar_t* SkipProgramName(const wchar_t* p)
{
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;  // a missing closing quote leaves us at the end
    } else {
        while (*p && !IsBlank(*p)) ++p;
    }
    if (IsBlank(*p)) ++p;
    return p;
}

SaverMode ModeOfLetter(wchar_t letter)
{
    switch (std::towlower(letter)) {
    case L'a': return kModePassword;
    case L'c': return kModeSettings;
    case L'n': return kModeLinkDialog;
    case L'p': return kModePreview;
    case L'r': return kModeR;
    case L't': return kModeTestWindow;
    default: return kModeFullScreen;
    }
}

// Skips non-digits, then reads a decimal number that saturates at 2^64 - 1.
uint64_t ReadWindowNumber(const wchar_t* p)
{
    while (*p && !IsDigit(*p)) ++p;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t number = 0;
    for (; IsDigit(*p); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - L'0');
        // Tests before multiplying, so the product cannot wrap; once at the maximum, the number
        // stays there.
        number = (number > (kMax - digit) / 10) ? kMax : number * 10 + digit;
    }
    return number;
}

}  // namespace

SaverCommandLine ParseSaverCommandLine(const wchar_t* commandLine)
{
    SaverCommandLine result;
    if (!commandLine) return result;
    const wchar_t* p = SkipProgramName(commandLine);
    while (*p && *p != L'/' && *p != L'-') ++p;
    if (!*p) return result;  // no switch: settings
    ++p;
    // A switch character at the very end reads the terminator as its letter and gives full screen.
    result.mode = ModeOfLetter(*p);
    const wchar_t letter = static_cast<wchar_t>(std::towlower(*p));
    if (*p && (letter == L'a' || letter == L'c' || letter == L'p')) result.windowNumber = ReadWindowNumber(p + 1);
    return result;
}

HWND WindowFromCommandLineNumber(uint64_t number)
{
    // The signed step matters for high handles: 4294901760 (0xFFFF0000) becomes 0xFFFFFFFFFFFF0000
    // in a 64-bit process.
    const LONG low = static_cast<LONG>(static_cast<uint32_t>(number & 0xFFFFFFFFu));
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(low));
}
