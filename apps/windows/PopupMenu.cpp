#include "PopupMenu.h"

#include <string>

#include "ResourceIds.h"
#include "Shell.h"
#include "app/KorvantaController.h"

namespace {

// Changes an item that can be read; one that cannot stays as the resource made it.
void setItem(HMENU menu, UINT id, const char* text, UINT state)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoA(menu, id, FALSE, &info))
        return;
    info.fMask = MIIM_STATE;
    info.fState = state;
    char itemText[256];
    if (text) {
        MenuItemText(text, itemText, sizeof itemText);
        info.fMask |= MIIM_STRING;
        info.dwTypeData = itemText;
    }
    SetMenuItemInfoA(menu, id, FALSE, &info);
}

UINT enabledUnless(int grayed) { return grayed ? MFS_GRAYED : MFS_ENABLED; }

} // namespace

void MenuItemText(const char* text, char* item, size_t size)
{
    if (size == 0)
        return;
    size_t n = 0;
    for (const char* c = text; *c; ++c) {
        const size_t needed = *c == '&' ? 2 : 1;
        if (n + needed >= size)
            break;
        item[n++] = *c;
        if (*c == '&')
            item[n++] = '&';
    }
    item[n] = 0;
}

void showPopupMenu(HWND window, const PopupMenuState& shown)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    HMENU menu = LoadMenuA(shown.instance, MAKEINTRESOURCEA(IDM_POPUP));
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    if (!popup) {
        DestroyMenu(menu);
        return;
    }
    const int state = GetKorvantaState();
    setItem(popup, IDM_CONNECT, GetConnectItemText(state), enabledUnless(!IsConnectItemEnabled(state)));
    const std::string language = GetLanguage();
    setItem(popup, IDM_LANGUAGE, language.c_str(),
            MFS_ENABLED | (state == KORVANTA_CONNECTED ? MFS_CHECKED : MFS_UNCHECKED));
    setItem(popup, IDM_CONFIGURE, nullptr, enabledUnless(shown.setupDialogShown));
    setItem(popup, IDM_ABOUT, nullptr, enabledUnless(shown.aboutDialogShown));

    // A popup menu of a window that is not in the foreground does not close when the user
    // clicks elsewhere; the posted WM_NULL lets it close properly.
    const ShellCalls& shell = GetShellCalls();
    shell.setForegroundWindow(window);
    shell.trackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, window);
    PostMessageA(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}
