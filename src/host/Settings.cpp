/*
 * Registry values pass through two helpers, ReadExactValue and WriteValue, and both do nothing
 * when the key is null. A key that failed to open therefore travels through the callers as an
 * empty RegistryKey, and whatever default the caller put in its variable beforehand survives. The
 * settings functions open the key for one call and let the RegistryKey destructor close it.
 * Picture placement alone is kept between calls, in a process-wide cache that the getter fills and
 * the setter overwrites.
 */
#include "host/Settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Defaults of the stored settings.
namespace {
constexpr DWORD kDefaultPicturePlacement = 2;  // Fill
constexpr DWORD kMaxPicturePlacement = 2;
constexpr DWORD kMaxSoundVolume = 100;
constexpr wchar_t kDesktopKeyPath[] = L"Control Panel\\Desktop";
constexpr wchar_t kUsePasswordValue[] = L"ScreenSaveUsePassword";

// The placement read once per process; -1 until the first read.
int s_cachedPicturePlacement = -1;

// The comparison is unsigned, so a stored 0xFFFFFFFF is out of range like 3 and gives 2, while 1
// stays 1.
int ValidPlacement(DWORD placement)
{
    return static_cast<int>(placement <= kMaxPicturePlacement ? placement : kDefaultPicturePlacement);
}

// Reads exactly `size` bytes of type `type`; the destination changes only on a match.
bool ReadExactValue(HKEY key, const wchar_t* name, DWORD type, void* destination, DWORD size)
{
    if (!key) return false;
    // The query fills a scratch buffer because it can succeed on the wrong data: a 4-byte
    // REG_BINARY under a DWORD name fits, and is turned down only by the type check below. A
    // longer value fails the query itself; a shorter one is caught by its size.
    std::vector<BYTE> data(size);
    DWORD storedType = REG_NONE;
    DWORD storedSize = size;
    if (RegQueryValueExW(key, name, nullptr, &storedType, data.data(), &storedSize) != ERROR_SUCCESS) return false;
    if (storedType != type || storedSize != size) return false;
    std::memcpy(destination, data.data(), size);
    return true;
}

void WriteValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    if (key) RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

}  // namespace

std::wstring g_settingsKeyPath;

// [keys] --------------------------------------------------------------------
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    // Without this test a self-move would close the handle and then lose it. The old handle is
    // closed before the new one is taken, or it would leak.
    if (this != &other) {
        if (key_) RegCloseKey(key_);
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

RegistryKey::~RegistryKey()
{
    if (key_) RegCloseKey(key_);
}

RegistryKey RegistryKey::Create(HKEY parent, const std::wstring& path)
{
    HKEY key = nullptr;
    if (!parent || path.empty()) return RegistryKey();
    // Settings reads also come through here, so a user denied full access gets an empty key and
    // default values.
    if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return RegistryKey();
    return RegistryKey(key);
}

RegistryKey RegistryKey::OpenForReading(HKEY parent, const std::wstring& path)
{
    HKEY key = nullptr;
    if (!parent || path.empty()) return RegistryKey();
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return RegistryKey();
    return RegistryKey(key);
}

RegistryKey RegistryKey::OpenSettings()
{
    return Create(HKEY_CURRENT_USER, g_settingsKeyPath);
}

std::wstring ScreenKeyName(uint32_t monitorIndex)
{
    // Widening before the addition keeps the largest index from wrapping to 0; index 0 gives
    // "Screen 1".
    return L"Screen " + std::to_wstring(static_cast<uint64_t>(monitorIndex) + 1);
}

// [values] ------------------------------------------------------------------
bool ReadDwordValue(HKEY key, const wchar_t* name, DWORD& value)
{
    return ReadExactValue(key, name, REG_DWORD, &value, sizeof(DWORD));
}

bool ReadGuidValue(HKEY key, const wchar_t* name, GUID& value)
{
    return ReadExactValue(key, name, REG_BINARY, &value, sizeof(GUID));
}

void WriteDwordValue(HKEY key, const wchar_t* name, DWORD value)
{
    WriteValue(key, name, REG_DWORD, &value, sizeof(value));
}

void WriteGuidValue(HKEY key, const wchar_t* name, const GUID& value)
{
    WriteValue(key, name, REG_BINARY, &value, sizeof(value));
}

void WriteFixedTextValue(HKEY key, const wchar_t* name, const wchar_t* text, size_t bytes)
{
    std::vector<BYTE> data(bytes, 0);
    // The last unit stays zero, so the stored text is always terminated.
    const size_t room = bytes / sizeof(wchar_t);
    // For 518 bytes room is 259, so at most 258 characters are copied and longer text is cut. The
    // test for room keeps room - 1 from wrapping when bytes is below 2.
    const size_t units = (text && room > 0) ? wcsnlen(text, room - 1) : 0;
    if (units > 0) std::memcpy(data.data(), text, units * sizeof(wchar_t));
    WriteValue(key, name, REG_SZ, data.data(), static_cast<DWORD>(bytes));
}

// [settings] ----------------------------------------------------------------
void WriteSettingDword(DWORD value, const wchar_t* name)
{
    RegistryKey key = RegistryKey::OpenSettings();
    WriteDwordValue(key.Get(), name, value);
}

void ReadSettingDword(DWORD& variable, const wchar_t* name)
{
    RegistryKey key = RegistryKey::OpenSettings();
    ReadDwordValue(key.Get(), name, variable);
}

SoundSettings ReadSoundSettings()
{
    SoundSettings sound;
    RegistryKey key = RegistryKey::OpenSettings();
    ReadDwordValue(key.Get(), kSoundVolumeValue, sound.volume);
    ReadDwordValue(key.Get(), kSoundBalanceValue, sound.balance);
    ReadDwordValue(key.Get(), kMuteSoundValue, sound.mute);
    // Only the returned copy is limited: a stored 250 plays as 100 and stays 250 in the registry.
    sound.volume = std::min(sound.volume, kMaxSoundVolume);
    return sound;
}

int GetPicturePlacementSetting()
{
    // A missing value caches the default too, so later registry changes made elsewhere go unseen
    // until the cache is reset.
    if (s_cachedPicturePlacement < 0) {
        DWORD stored = kDefaultPicturePlacement;
        ReadSettingDword(stored, kPicPosValue);
        s_cachedPicturePlacement = ValidPlacement(stored);
    }
    return s_cachedPicturePlacement;
}

void SetPicturePlacementSetting(int placement)
{
    // A list without a selection passes -1 and ends up as 2. The cache changes before the write,
    // so the choice holds for this process even if the write fails.
    s_cachedPicturePlacement = placement >= 0 ? ValidPlacement(static_cast<DWORD>(placement))
                                              : static_cast<int>(kDefaultPicturePlacement);
    WriteSettingDword(static_cast<DWORD>(s_cachedPicturePlacement), kPicPosValue);
}

void ResetPicturePlacementCache()
{
    s_cachedPicturePlacement = -1;
}

bool ScreenSaverPasswordRequested()
{
    RegistryKey desktop = RegistryKey::OpenForReading(HKEY_CURRENT_USER, kDesktopKeyPath);
    DWORD usePassword = 0;
    ReadDwordValue(desktop.Get(), kUsePasswordValue, usePassword);
    return usePassword != 0;
}

// [custom items] ------------------------------------------------------------
void WriteCustomSettingItems(HKEY key, const CustomSettingItem* items, size_t count)
{
    for (size_t i = 0; items && i < count; ++i) {
        const CustomSettingItem& item = items[i];
        const wchar_t* name = item.valueName.c_str();
        switch (item.type) {
        case CustomSettingItem::kCheckBox:
            // Only the low byte counts: 257 is stored as 1 and 256 as 0.
            WriteDwordValue(key, name, static_cast<DWORD>(static_cast<uint8_t>(item.value)));
            break;
        case CustomSettingItem::kText:
        case CustomSettingItem::kTextAlt:
            WriteFixedTextValue(key, name, item.text, CustomSettingItem::kTextBytes);
            break;
        case CustomSettingItem::kTrackbar:
            // The stored number is one above the control's position, as ReadCustomSettingItems
            // adds 1: position 4 is stored as 5.
            WriteDwordValue(key, name, static_cast<DWORD>(item.value));
            break;
        default:
            break;  // kNone stores nothing
        }
    }
}
