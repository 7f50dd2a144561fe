// Result codes the host raises. Each selects a message of the program's string
// table (ids 2100-2112) through the lookup in CD3DScreensaver::LoadErrorText; a code
// outside that table shows message 2100.
#pragma once

#include <windows.h>

inline constexpr HRESULT kErrNoDirect3D = static_cast<HRESULT>(0x82000001);          // 2101
inline constexpr HRESULT kErrNoCompatibleDevices = static_cast<HRESULT>(0x82000003);  // 2104
inline constexpr HRESULT kErrNoHardwareDevice = static_cast<HRESULT>(0x82000005);     // 2105
inline constexpr HRESULT kErrMissingHardwareFeature = static_cast<HRESULT>(0x82000006);          // 2106
inline constexpr HRESULT kErrInitFailed = static_cast<HRESULT>(0x82000007);                      // 2102
inline constexpr HRESULT kErrMissingFeatureAtDesktopMode = static_cast<HRESULT>(0x82000009);     // 2107
inline constexpr HRESULT kErrMediaNotFound = static_cast<HRESULT>(0x8200000B);        // 2108
inline constexpr HRESULT kErrResetFailed = static_cast<HRESULT>(0x8200000C);          // 2109
inline constexpr HRESULT kErrDeviceSetupFailed = static_cast<HRESULT>(0x8200000D);    // not in the table: 2100
inline constexpr HRESULT kErrCreateDeviceFailed = static_cast<HRESULT>(0x8200000E);   // 2103
inline constexpr HRESULT kErrNoPreview = static_cast<HRESULT>(0x8200000F);            // 2112

// String-table ids of the messages.
inline constexpr UINT kIdsUnspecifiedError = 2100;
inline constexpr UINT kIdsLastErrorMessage = 2112;
// The saver's own title (captions its windows and message boxes).
inline constexpr UINT kIdsSaverTitle = 1000;
// The program's icon.
inline constexpr UINT kIdiSaverIcon = 101;
