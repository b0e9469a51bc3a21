#pragma once
#include <windows.h>

// The tray icon's popup menu (menu resource IDM_POPUP, its first sub-menu), set up for the
// connection state and the open dialogs, shown at the cursor. The chosen item arrives at
// `window` as WM_COMMAND.
struct PopupMenuState {
    HINSTANCE instance;
    int setupDialogShown;
    int aboutDialogShown;
};

void showPopupMenu(HWND window, const PopupMenuState& state);

// A text for a menu item that shows `text` as it is: its '&' would mark a shortcut letter.
void MenuItemText(const char* text, char* item, size_t size);
