#pragma once
#include <windows.h>

// The tray icons of the main window: the main icon (IDT_MAIN), whose picture and tip show the
// connection, and one icon per active lock, added with a balloon. Main thread only.

// The pictures of the main icon and of the locks (in the order of LOCK_NAMES).
struct TrayPictures {
    HICON connected;
    HICON disconnected;
    HICON locks[4];
};

// Loads the pictures from the program's resources.
void LoadTrayPictures(HINSTANCE instance);
// Uses other pictures (tests tell the icons apart by them).
void UseTrayPictures(const TrayPictures& pictures);

// The named single-instance mutex, which the main thread holds exactly while connected.
// TrayMessage takes and lets go of it; forgets any previous one without closing it.
void UseInstanceMutex(HANDLE mutex);
// 1 while the main thread holds the mutex.
int IsInstanceMutexHeld();

// Adds, changes or deletes (NIM_ADD, NIM_MODIFY, NIM_DELETE) the main icon with the picture
// and tip of the connection state; takes the mutex when connected, lets it go otherwise.
// The desktop shell's result.
BOOL TrayMessage(HWND window, DWORD message);

// Shows the lock icons of `lockFlags`: adds those that came on (with a balloon) and deletes
// those that went off since the last call.
void TrayLock(HWND window, int lockFlags);

// One lock's icon: deleted when `bit` went off from `oldFlags` to `newFlags`, added with
// `picture`, `tip` and a balloon of the same text when it came on. The shell's result, or 1
// when nothing changed.
BOOL TrayLockNotifyIcon(int oldFlags, int newFlags, int bit, HWND window, UINT id, HICON picture, const char* tip);

// The lock flags whose icons are shown.
int GetTrayLockState();

// The desktop shell has made its taskbar again, without our icons: adds the main icon and
// exactly the lock icons that were shown.
void RestoreTrayIcons(HWND window);
