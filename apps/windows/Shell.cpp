/*
 * Holds the one table of shell calls the program uses. It starts as REAL_CALLS, which are thin
 * wrappers over the Win32 functions plus the two dialog boxes. SetShellCalls overwrites it member
 * by member and falls back to the real call wherever a given member, or the whole given table, is
 * null.
 */
#include "Shell.h"

#include "Dialogs.h"

namespace {

BOOL realNotifyIcon(DWORD message, NOTIFYICONDATAA* data) { return Shell_NotifyIconA(message, data); }

int realMessageBox(HWND owner, const char* text, const char* title, UINT type)
{
    return MessageBoxA(owner, text, title, type);
}

BOOL realSystemParametersInfo(UINT action, UINT param, void* value, UINT winIni)
{
    return SystemParametersInfoA(action, param, value, winIni);
}

BOOL realSetForegroundWindow(HWND window) { return SetForegroundWindow(window); }

BOOL realTrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    // No reserved value and no exclusion rectangle are passed; the chosen command still arrives at
    // `owner` as WM_COMMAND.
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

const ShellCalls REAL_CALLS = {realNotifyIcon,          realMessageBox,     realSystemParametersInfo,
                               realSetForegroundWindow, realTrackPopupMenu, SetupDialogBox,
                               AboutDialogBox};

// A copy, so replacing its members never changes REAL_CALLS, which stays the fallback.
ShellCalls calls = REAL_CALLS;

template <typename Call>
void choose(Call* chosen, Call given, Call real)
{
    *chosen = given ? given : real;
}

} // namespace

const ShellCalls& GetShellCalls() { return calls; }

void SetShellCalls(const ShellCalls* given)
{
    // A null table acts like one with every member null, so each choice below picks the real call.
    const ShellCalls none{};
    const ShellCalls& g = given ? *given : none;
    choose(&calls.notifyIcon, g.notifyIcon, REAL_CALLS.notifyIcon);
    choose(&calls.messageBox, g.messageBox, REAL_CALLS.messageBox);
    choose(&calls.systemParametersInfo, g.systemParametersInfo, REAL_CALLS.systemParametersInfo);
    choose(&calls.setForegroundWindow, g.setForegroundWindow, REAL_CALLS.setForegroundWindow);
    choose(&calls.trackPopupMenu, g.trackPopupMenu, REAL_CALLS.trackPopupMenu);
    choose(&calls.setupDialog, g.setupDialog, REAL_CALLS.setupDialog);
    choose(&calls.aboutDialog, g.aboutDialog, REAL_CALLS.aboutDialog);
}
