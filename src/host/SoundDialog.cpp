// Sound dialog (2214) of the application.
#include "host/SoundDialog.h"

#include "host/DialogIds.h"
#include "host/SceneScreensaver.h"
#include "host/Settings.h"

#include <commctrl.h>

namespace {

constexpr LPARAM kTrackbarMax = 100;
constexpr LPARAM kTrackbarPage = 10;

// The range goes in before the position because a trackbar limits a new position to the range it
// has at that moment.
void SetUpTrackbar(HWND trackbar, DWORD position)
{
    SendMessageW(trackbar, TBM_SETPAGESIZE, 0, kTrackbarPage);
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, kTrackbarMax));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
}

// A trackbar's position within 0..100; 0 when the dialog lacks the control.
DWORD TrackbarPosition(HWND dialog, int id)
{
    HWND trackbar = GetDlgItem(dialog, id);
    if (!trackbar) return 0;
    const LRESULT position = SendMessageW(trackbar, TBM_GETPOS, 0, 0);
    // The clamp also keeps SaveSoundDialog's `100 - position` from wrapping around, since both
    // sides are unsigned there.
    return static_cast<DWORD>(position < 0 ? 0 : (position > kTrackbarMax ? kTrackbarMax : position));
}

// The stored volume is clamped to 0..100 when read, so the position is too.
void InitSoundDialog(HWND dialog)
{
    const SoundSettings sound = ReadSoundSettings();
    // The volume is mirrored because position 0 is the top end of the trackbar: a stored 80 gives
    // position 20. SaveSoundDialog mirrors it back.
    if (HWND volume = GetDlgItem(dialog, IDC_SOUND_VOLUME)) SetUpTrackbar(volume, 100 - sound.volume);
    if (HWND balance = GetDlgItem(dialog, IDC_SOUND_BALANCE))
        SetUpTrackbar(balance, sound.balance > 100 ? 100 : sound.balance);
    CheckDlgButton(dialog, IDC_SOUND_MUTE, sound.mute ? BST_CHECKED : BST_UNCHECKED);
}

// Without a balance trackbar (dialog 2214 has none) the balance is stored as 0.
void SaveSoundDialog(HWND dialog)
{
    // Position 20 is stored as 80. If the volume trackbar is absent, TrackbarPosition gives 0 and
    // the stored volume becomes 100.
    WriteSettingDword(100 - TrackbarPosition(dialog, IDC_SOUND_VOLUME), kSoundVolumeValue);
    WriteSettingDword(TrackbarPosition(dialog, IDC_SOUND_BALANCE), kSoundBalanceValue);
    WriteSettingDword(IsDlgButtonChecked(dialog, IDC_SOUND_MUTE) == BST_CHECKED ? 1 : 0, kMuteSoundValue);
}

}  // namespace

INT_PTR CSceneScreensaver::SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitSoundDialog(dialog);
        // TRUE lets the system give the keyboard focus to the dialog's first control.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            SaveSoundDialog(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the close box arrive here too, since the dialog manager sends them as IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK SoundDialogProcThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // While g_saver is null, FALSE leaves the message to the dialog manager's default handling.
    return g_saver ? g_saver->SoundDialogProc(dialog, message, wParam, lParam) : FALSE;
}
