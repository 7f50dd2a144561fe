// The saver's registry settings under HKEY_CURRENT_USER, and the one place that reads
// and writes registry values. A stored value is used only with its expected type and
// size (a 4-byte REG_DWORD, a 16-byte REG_BINARY adapter id); anything else counts as
// missing and the setting keeps its default. Out-of-range values are clamped or
// defaulted where each setting says so, and reading never rewrites what is stored.
// Registry failures are ignored: the defaults stay in force.
//
// Index: [names] [keys] [values] [settings] [custom items]
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// [names] -------------------------------------------------------------------
inline constexpr wchar_t kSettingsKeyPath[] = L"Software\\Brindlecove\\Lumenforge\\Screensaver\\";
// These four value names carry their double-quote characters.
inline constexpr wchar_t kSoundVolumeValue[] = L"\"SoundVolume\"";
inline constexpr wchar_t kSoundBalanceValue[] = L"\"SoundBalance\"";
inline constexpr wchar_t kMuteSoundValue[] = L"\"MuteSound\"";
inline constexpr wchar_t kPicPosValue[] = L"\"PicPos\"";
inline constexpr wchar_t kAllScreensSameValue[] = L"AllScreensSame";
// Values of the per-monitor "Screen %d" subkeys.
inline constexpr wchar_t kAdapterIdValue[] = L"Adapter ID";
inline constexpr wchar_t kLeaveBlackValue[] = L"Leave Black";
inline constexpr wchar_t kDisableHardwareValue[] = L"Disable Hardware";
inline constexpr wchar_t kWidthValue[] = L"Width";
inline constexpr wchar_t kHeightValue[] = L"Height";
inline constexpr wchar_t kFormatValue[] = L"Format";

// The settings key path under HKEY_CURRENT_USER, set by the application's constructor.
// While it is empty the settings functions neither read nor write anything.
extern std::wstring g_settingsKeyPath;

// [keys] --------------------------------------------------------------------
// Owns an open registry key.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(RegistryKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    ~RegistryKey();

    // Opens `path` below `parent` with full access, creating it when missing.
    // An empty path gives no key (it would name `parent` itself).
    static RegistryKey Create(HKEY parent, const std::wstring& path);
    // Opens `path` below `parent` for reading only; never creates it.
    static RegistryKey OpenForReading(HKEY parent, const std::wstring& path);
    // The settings key (g_settingsKeyPath under HKEY_CURRENT_USER), created when missing.
    static RegistryKey OpenSettings();

    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

// Name of the subkey of monitor record `monitorIndex`: "Screen %d" with n = index + 1.
std::wstring ScreenKeyName(uint32_t monitorIndex);

// [values] ------------------------------------------------------------------
// Reads a 4-byte REG_DWORD into `value`; any other type or size, or a missing value,
// leaves `value` unchanged and answers false.
bool ReadDwordValue(HKEY key, const wchar_t* name, DWORD& value);
// Reads a 16-byte REG_BINARY into `value`; otherwise leaves it unchanged and answers false.
bool ReadGuidValue(HKEY key, const wchar_t* name, GUID& value);
void WriteDwordValue(HKEY key, const wchar_t* name, DWORD value);
void WriteGuidValue(HKEY key, const wchar_t* name, const GUID& value);
// Writes `text` as REG_SZ of exactly `bytes` bytes (the text, zero-padded or cut).
void WriteFixedTextValue(HKEY key, const wchar_t* name, const wchar_t* text, size_t bytes);

// [settings] ----------------------------------------------------------------
// Opens the settings key, writes `value` as REG_DWORD under `name`, closes.
void WriteSettingDword(DWORD value, const wchar_t* name);
// Opens the settings key and reads `name` into `variable`; a missing or malformed
// value leaves `variable` (its default) unchanged.
void ReadSettingDword(DWORD& variable, const wchar_t* name);

// The sound settings with their defaults; the volume is clamped to 0..100 when read.
struct SoundSettings {
    DWORD volume = 100;  // 0..100
    DWORD balance = 50;  // stored and read back; no effect on playback
    DWORD mute = 0;      // non-zero silences music and the primary sound buffer
};
SoundSettings ReadSoundSettings();

// Picture placement 0 Stretch, 1 Fit, 2 Fill (the default). Read from "PicPos" once per
// process and cached; a stored value outside 0..2 reads as 2.
int GetPicturePlacementSetting();
// Caches `placement` and writes it to "PicPos"; a placement outside 0..2 is taken as 2.
void SetPicturePlacementSetting(int placement);
// Forgets the cached placement so that the next read goes to the registry (for tests).
void ResetPicturePlacementCache();

// Whether Windows 9x asks for the screen-saver password: a non-zero 4-byte REG_DWORD
// "ScreenSaveUsePassword" under HKEY_CURRENT_USER "Control Panel\Desktop", which is
// only read, never created or written.
bool ScreenSaverPasswordRequested();

// [custom items] ------------------------------------------------------------
// One typed setting item of the settings dialog.
struct CustomSettingItem {
    enum Type : int32_t { kCheckBox = 0, kText = 1, kNone = 2, kTextAlt = 3, kTrackbar = 4 };
    static constexpr size_t kTextBytes = 518;

    int32_t type = kNone;
    int32_t value = 0;  // a byte for a check box
    wchar_t text[260] = {};
    int controlId = 0;
    std::wstring valueName;
};

// Writes each item under the settings key `key` by its type: a check box as REG_DWORD
// of its byte, a text as REG_SZ of 518 bytes, a trackbar as REG_DWORD; type 2 stores nothing.
void WriteCustomSettingItems(HKEY key, const CustomSettingItem* items, size_t count);
