#pragma once
#include <windows.h>

// The dialog procedures of the configuration dialog (resource IDD_SETUP) and the about box
// (IDD_ABOUT), for SetupDialogBox and AboutDialogBox and for tests that create the dialogs
// themselves. InitDialogBoxResources must have run before a configuration dialog is created.
INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Moves `window` to the middle of the screen, keeping its size, without repainting.
void CenterWindow(HWND window);

// The longest booster folder the dialog accepts: its search pattern, the folder + "\*.bst",
// must fit MAX_PATH bytes with its NUL.
inline constexpr int BOOSTER_FOLDER_LIMIT = MAX_PATH - 1 - 6;
