#pragma once

// The Windows tray program's resource ids and window messages. Their numbers are part of
// how the program meets the shell and other programs, and do not change.

// Icons: the main icon's two pictures and one picture per lock
#define IDI_CONNECTED 2000
#define IDI_DISCONNECTED 2001
#define IDI_CAPS_LOCK 2003
#define IDI_FUNC_LOCK 2004
#define IDI_NUM_LOCK 2005
#define IDI_KSHIFT_LOCK 2006

// Tray icons: the main icon, then one per lock in the order caps, func, num, KShift
// (the order of LOCK_NAMES in app/KorvantaController.h).
#define IDT_MAIN 4005
#define IDT_CAPS_LOCK 4006
#define IDT_FUNC_LOCK 4007
#define IDT_NUM_LOCK 4008
#define IDT_KSHIFT_LOCK 4009

// Window messages (WM_APP is 0x8000)
#define WM_TRAY_CALLBACK (0x8000 + 100)
#define WM_RECONNECT (0x8000 + 101)
#define WM_CONNECTED (0x8000 + 102)
#define WM_DISCONNECTED (0x8000 + 103)
#define WM_LOCK_CHANGED (0x8000 + 104)
