#pragma once
#include <windows.h>

// The invisible main window of the tray program: it owns the tray icons, opens the menu and
// the dialogs, and shows what the connection logic (app/KorvantaController.h) reports.
// Main thread only, except the wake hook.

inline constexpr char MAIN_WINDOW_CLASS[] = "Korvanta Control Application";
inline constexpr char MAIN_WINDOW_TITLE[] = "Korvanta Control Application";

// Posted by the controller's wake hook, from any thread: events are queued for the main
// thread to take.
#define WM_CONTROLLER_EVENT (0x8000 + 110)

// The timer that brings back a wait for the keyboard once its back-off has passed.
inline constexpr UINT_PTR RECONNECT_TIMER = 1;

// How long closing the window waits for a running worker to let go of every key and close
// the port: one read wait of the port (2 s) with room to spare.
inline constexpr int EXIT_WAIT_MILLISECONDS = 5000;

// Registers the window class and creates the window, which adds the main icon and connects
// unless the last attempt failed. Sets the controller up first (InitializeController), with
// `chordInput` (null: the real chord input) and this window as the target of its wake-ups;
// the settings must have been read. Null when the class or the window cannot be made.
struct ChordInput;
HWND CreateMainWindow(HINSTANCE instance, const ChordInput* chordInput);

// Unregisters the window class after the window was destroyed, so that it can be made again.
void ForgetMainWindowClass(HINSTANCE instance);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message number the desktop shell sends when it has made its taskbar again.
UINT GetTaskbarCreatedMessage();

// 1 when the window's destruction found no worker running any more (or none was started);
// 0 when a worker was still running after EXIT_WAIT_MILLISECONDS.
int DidWorkerEnd();

// Shows an error box owned by the main window: system-modal, with the error icon, the title
// "Korvanta Error <code>".
void ShowKorvantaError(const char* message, int code);
