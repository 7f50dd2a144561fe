// Per-monitor display settings of the screen-saver framework, under the settings key:
// "AllScreensSame" and one "Screen %d" subkey (n = monitor record index + 1) for every
// monitor record that has an adapter.
#include "host/Saver.h"

#include "host/Settings.h"

#include <cstring>

namespace {

bool IsZeroGuid(const GUID& id)
{
    static const GUID kZero = {};
    return std::memcmp(&id, &kZero, sizeof(GUID)) == 0;
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

void ReadFlag(HKEY key, const wchar_t* name, int32_t& flag)
{
    DWORD value = static_cast<DWORD>(flag);
    if (ReadDwordValue(key, name, value)) flag = static_cast<int32_t>(value);
}

}  // namespace

// Reads "AllScreensSame" and each monitor's values. The display choices (hardware,
// mode) are taken only when the stored "Adapter ID" is this adapter's or all zero (an
// id of any other type or size counts as missing, that is all zero); "Leave Black" is
// always taken. Missing values leave the records as they are.
void CD3DScreensaver::LoadScreenSettings(HKEY key)
{
    if (!key) return;
    ReadFlag(key, kAllScreensSameValue, reverseOrder);
    for (uint32_t i = 0; i < monitorCount && i < kMaxMonitorRecords; ++i) {
        AdapterRecord* adapter = AdapterOfMonitor(i);
        if (!adapter) continue;
        RegistryKey screen = RegistryKey::Create(key, ScreenKeyName(i));
        GUID storedId = {};
        ReadGuidValue(screen.Get(), kAdapterIdValue, storedId);
        ReadFlag(screen.Get(), kLeaveBlackValue, adapter->leaveBlack);
        if (!IsZeroGuid(storedId) && !SameGuid(storedId, adapter->identifier.DeviceIdentifier)) continue;
        ReadFlag(screen.Get(), kDisableHardwareValue, adapter->disableHardware);
        DWORD width = adapter->userWidth, height = adapter->userHeight;
        DWORD format = static_cast<DWORD>(adapter->userFormat);
        if (ReadDwordValue(screen.Get(), kWidthValue, width)) adapter->userWidth = width;
        if (ReadDwordValue(screen.Get(), kHeightValue, height)) adapter->userHeight = height;
        if (ReadDwordValue(screen.Get(), kFormatValue, format)) adapter->userFormat = static_cast<D3DFORMAT>(format);
    }
}

// Writes "AllScreensSame" and, per monitor with an adapter, its six values.
void CD3DScreensaver::SaveScreenSettings(HKEY key)
{
    if (!key) return;
    WriteDwordValue(key, kAllScreensSameValue, static_cast<DWORD>(reverseOrder));
    for (uint32_t i = 0; i < monitorCount && i < kMaxMonitorRecords; ++i) {
        const AdapterRecord* adapter = AdapterOfMonitor(i);
        if (!adapter) continue;
        RegistryKey screen = RegistryKey::Create(key, ScreenKeyName(i));
        WriteGuidValue(screen.Get(), kAdapterIdValue, adapter->identifier.DeviceIdentifier);
        WriteDwordValue(screen.Get(), kLeaveBlackValue, static_cast<DWORD>(adapter->leaveBlack));
        WriteDwordValue(screen.Get(), kDisableHardwareValue, static_cast<DWORD>(adapter->disableHardware));
        WriteDwordValue(screen.Get(), kWidthValue, adapter->userWidth);
        WriteDwordValue(screen.Get(), kHeightValue, adapter->userHeight);
        WriteDwordValue(screen.Get(), kFormatValue, static_cast<DWORD>(adapter->userFormat));
    }
}
