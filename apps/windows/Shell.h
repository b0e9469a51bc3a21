#pragma once
#include <windows.h>
#include <shellapi.h>

// The calls of the tray program whose effect a test cannot see on the screen: the tray icons,
// message boxes, the screen saver setting, the popup menu and the two dialogs. The program
// makes them through this table, so that a test can record them instead.
struct ShellCalls {
    BOOL (*notifyIcon)(DWORD message, NOTIFYICONDATAA* data);
    int (*messageBox)(HWND owner, const char* text, const char* title, UINT type);
    BOOL (*systemParametersInfo)(UINT action, UINT param, void* value, UINT winIni);
    BOOL (*setForegroundWindow)(HWND window);
    BOOL (*trackPopupMenu)(HMENU menu, UINT flags, int x, int y, HWND owner);
    int (*setupDialog)(HINSTANCE instance, HWND parent);
    int (*aboutDialog)(HINSTANCE instance, HWND parent);
};

// The table in use: the real calls until SetShellCalls replaced them.
const ShellCalls& GetShellCalls();

// Replaces the calls; a null member, or a null `calls`, stands for the real call.
void SetShellCalls(const ShellCalls* calls);
