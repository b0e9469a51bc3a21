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

// The icons of the dialogs and their buttons
#define IDI_DIALOG 2002
#define IDI_UP 2007
#define IDI_DOWN 2008
#define IDI_SELECT 2009
#define IDI_UNSELECT 2010
#define IDI_BROWSE 2011
#define IDI_REFRESH 2012

// The pictures beside the repeat sliders
#define IDB_REPEAT_DELAY 3000
#define IDB_REPEAT_SPEED 3001

// The popup menu (its first sub-menu is shown) and its items
#define IDM_POPUP 5000
#define IDM_CONFIGURE 5001
#define IDM_CONNECT 5002
#define IDM_EXIT 5003
#define IDM_LANGUAGE 5004
#define IDM_HELP 5005
#define IDM_ABOUT 5006

// The dialogs
#define IDD_ABOUT 1000
#define IDD_SETUP 1001

// The configuration dialog's controls (OK 1, Cancel 2, Apply 3, Help 9 are the standard ids)
#define IDC_APPLY 3
#define IDC_HELP_BUTTON 9
#define IDC_REPEAT_SPEED 4000
#define IDC_REPEAT_DELAY 4001
#define IDC_LANGUAGE 4002
#define IDC_PORT 4003
#define IDC_SYMBOLS 4004
#define IDC_BROWSE 4010
#define IDC_REFRESH 4011
#define IDC_BOOSTER_FOLDER 4012
#define IDC_SELECTABLE 4013
#define IDC_SELECTED 4014
#define IDC_SELECT 4015
#define IDC_UNSELECT 4016
#define IDC_UP 4017
#define IDC_DOWN 4018
