/*
 * Keeps the tray icons in step with the controller. TrayMessage draws the main icon from the
 * connection state, and first takes or lets go of the instance mutex so that it is held only while
 * connected. TrayLock compares the new lock flags with shownLocks and adds or deletes one icon for
 * each changed bit. The pictures, the mutex handle and shownLocks are file-level state shared by
 * these calls; the pictures stay null until LoadTrayPictures or UseTrayPictures runs.
 */
#include "TrayIcons.h"

#include <cstring>
#include <string>

#include "ResourceIds.h"
#include "Shell.h"
#include "app/KorvantaController.h"

namespace {

TrayPictures pictures{};
HANDLE instanceMutex = nullptr;
bool mutexHeld = false;
// The lock flags whose icons the shell shows now; TrayLock compares new flags against these.
int shownLocks = 0;

const UINT LOCK_ICON_IDS[4] = {IDT_CAPS_LOCK, IDT_FUNC_LOCK, IDT_NUM_LOCK, IDT_KSHIFT_LOCK};
const int LOCK_PICTURE_IDS[4] = {IDI_CAPS_LOCK, IDI_FUNC_LOCK, IDI_NUM_LOCK, IDI_KSHIFT_LOCK};

// Copies `text` into the fixed field, cut to fit with its NUL.
template <size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    // For N 8 and a 10-character text, n is 7: seven characters, then the NUL at index 7.
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

NOTIFYICONDATAA iconData(HWND window, UINT id)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return data;
}

// The mutex marks the Connected state to other programs.
void holdMutexWhileConnected()
{
    if (!instanceMutex)
        return;
    if (GetKorvantaState() == KORVANTA_CONNECTED) {
        // Waits at most one second; on a timeout the mutex stays unheld and the next TrayMessage
        // tries again.
        if (!mutexHeld && WaitForSingleObject(instanceMutex, 1000) == WAIT_OBJECT_0)
            mutexHeld = true;
    } else if (mutexHeld) {
        ReleaseMutex(instanceMutex);
        mutexHeld = false;
    }
}

HICON loadIcon(HINSTANCE instance, int id) { return LoadIconA(instance, MAKEINTRESOURCEA(id)); }

} // namespace

void LoadTrayPictures(HINSTANCE instance)
{
    TrayPictures loaded{};
    loaded.connected = loadIcon(instance, IDI_CONNECTED);
    loaded.disconnected = loadIcon(instance, IDI_DISCONNECTED);
    for (int i = 0; i < 4; ++i)
        loaded.locks[i] = loadIcon(instance, LOCK_PICTURE_IDS[i]);
    pictures = loaded;
}

void UseTrayPictures(const TrayPictures& given) { pictures = given; }

void UseInstanceMutex(HANDLE mutex)
{
    instanceMutex = mutex;
    mutexHeld = false;
}

int IsInstanceMutexHeld() { return mutexHeld ? 1 : 0; }

BOOL TrayMessage(HWND window, DWORD message)
{
    holdMutexWhileConnected();
    NOTIFYICONDATAA data = iconData(window, IDT_MAIN);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_CALLBACK;
    data.hIcon = GetKorvantaState() == KORVANTA_CONNECTED ? pictures.connected : pictures.disconnected;
    copyText(data.szTip, GetTrayTip());
    return GetShellCalls().notifyIcon(message, &data);
}

BOOL TrayLockNotifyIcon(int oldFlags, int newFlags, int bit, HWND window, UINT id, HICON picture, const char* tip)
{
    const bool was = (oldFlags & bit) != 0, is = (newFlags & bit) != 0;
    if (was == is)
        return TRUE;
    NOTIFYICONDATAA data = iconData(window, id);
    // A lock that went off needs only its window and id to be deleted.
    if (was)
        return GetShellCalls().notifyIcon(NIM_DELETE, &data);
    data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
    data.hIcon = picture;
    copyText(data.szTip, tip);
    copyText(data.szInfo, tip);
    data.szInfoTitle[0] = 0;
    data.uTimeout = 0;
    data.dwInfoFlags = NIIF_NONE;
    return GetShellCalls().notifyIcon(NIM_ADD, &data);
}

void TrayLock(HWND window, int lockFlags)
{
    for (int i = 0; i < 4; ++i)
        TrayLockNotifyIcon(shownLocks, lockFlags, LOCK_NAMES[i].flag, window, LOCK_ICON_IDS[i], pictures.locks[i],
                           LOCK_NAMES[i].name);
    shownLocks = lockFlags;
}

int GetTrayLockState() { return shownLocks; }

void RestoreTrayIcons(HWND window)
{
    const int shown = shownLocks;
    // Cleared first, so that TrayLock sees every lock that was shown as newly on and adds each
    // again with its balloon.
    shownLocks = 0;
    TrayMessage(window, NIM_ADD);
    TrayLock(window, shown);
}
