#pragma once
#include <windows.h>

// The configuration dialog, the about box and the help command of the Windows tray program.
// All run on the main thread; both dialogs are modal.

// Loads the dialogs' icons and creates their lists; once, before the main window exists.
void InitDialogBoxResources(HINSTANCE instance);

// Runs the configuration dialog, owned by `parent` (the main window); returns when it closes.
// Apply and OK store the settings and post WM_RECONNECT to `parent`.
int SetupDialogBox(HINSTANCE instance, HWND parent);

// Runs the about box, owned by `parent`; returns when it closes.
int AboutDialogBox(HINSTANCE instance, HWND parent);

// Opens the manual (manual\index.htm in the program folder) with its default program.
void OnHelp();
