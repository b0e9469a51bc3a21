#include "MainWindow.h"

#include <atomic>
#include <string>

#include "Dialogs.h"
#include "PopupMenu.h"
#include "PortArrival.h"
#include "ResourceIds.h"
#include "Shell.h"
#include "TrayIcons.h"
#include "WorkingSet.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"

namespace {

HINSTANCE instance = nullptr;
HWND mainWindow = nullptr;
UINT taskbarCreated = 0;
// Where the wake hook posts; null once the window is going away.
std::atomic<HWND> wakeTarget{nullptr};

int setupDialogShown = 0;
int aboutDialogShown = 0;
// An error box is open: its own message loop must not take the next event, so that the
// disconnection that follows an error is handled only after the user closed the box.
bool showingBox = false;
bool destroyed = false;
int workerEnded = 1;

// The screen saver setting from before it was switched off for a connection.
bool screenSaverSwitchedOff = false;
BOOL wasScreenSaverActive = FALSE;

void wakeMainWindow(void*)
{
    if (HWND window = wakeTarget.load())
        PostMessageA(window, WM_CONTROLLER_EVENT, 0, 0);
}

// Announced to other programs, never stored in the user's profile.
void setScreenSaverActive(BOOL active)
{
    GetShellCalls().systemParametersInfo(SPI_SETSCREENSAVEACTIVE, active, nullptr, SPIF_SENDCHANGE);
}

void switchScreenSaverOff()
{
    if (screenSaverSwitchedOff)
        return;
    BOOL active = FALSE;
    if (!GetShellCalls().systemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0))
        active = FALSE;
    wasScreenSaverActive = active;
    screenSaverSwitchedOff = true;
    setScreenSaverActive(FALSE);
}

void restoreScreenSaver()
{
    if (!screenSaverSwitchedOff)
        return;
    screenSaverSwitchedOff = false;
    setScreenSaverActive(wasScreenSaverActive);
}

void showBox(const char* text, const char* title)
{
    showingBox = true;
    GetShellCalls().messageBox(mainWindow, text, title, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    showingBox = false;
}

void showEvent(const KorvantaEvent& event)
{
    switch (event.type) {
    case KORVANTA_EVENT_CONNECTED:
        // After an exit request the connection is not shown as made: the worker is stopping.
        if (GetKorvantaState() == KORVANTA_CONNECTED)
            switchScreenSaverOff();
        TrayMessage(mainWindow, NIM_MODIFY);
        TrayLock(mainWindow, event.lockFlags);
        break;
    case KORVANTA_EVENT_DISCONNECTED:
        restoreScreenSaver();
        TrayMessage(mainWindow, NIM_MODIFY);
        TrayLock(mainWindow, 0);
        break;
    case KORVANTA_EVENT_LOCK_CHANGED: TrayLock(mainWindow, event.lockFlags); break;
    case KORVANTA_EVENT_ERROR:
        // The attempts made while waiting for the keyboard fail quietly: the tip says that it
        // waits, and the error that began the waiting was shown.
        if (!event.automaticAttempt)
            ShowKorvantaError(event.text.c_str(), event.param);
        break;
    case KORVANTA_EVENT_SETTINGS_MISSING: showBox(event.text.c_str(), event.title.c_str()); break;
    default: break;
    }
}

// While the controller waits for the keyboard: connect when the port is there and the
// back-off has passed; while the port is there but the back-off has not passed, come back
// when it has (a timer); while it is not there, the system's device-change broadcast wakes
// us when a port arrives.
void followPort(HWND window)
{
    if (!window || destroyed)
        return;
    if (!IsWaitingForKeyboard()) {
        KillTimer(window, RECONNECT_TIMER);
        return;
    }
    const int present = IsActivePortPresent();
    if (ReconnectWhenPresent(present)) {
        KillTimer(window, RECONNECT_TIMER);
        TrayMessage(window, NIM_MODIFY);
        return;
    }
    const long long delay = GetReconnectDelay();
    if (present && delay >= 0)
        SetTimer(window, RECONNECT_TIMER, static_cast<UINT>(delay < 60000 ? delay : 60000), nullptr);
    else
        KillTimer(window, RECONNECT_TIMER);
}

// Takes the queued events in order. An error box stops the taking until it is closed; the
// events that came meanwhile are taken after it.
void takeControllerEvents()
{
    if (showingBox)
        return;
    KorvantaEvent event;
    while (!destroyed && TakeKorvantaEvent(&event, 0))
        showEvent(event);
    followPort(mainWindow);
}

void onCommand(HWND window, int id)
{
    TrimWorkingSet();
    const ShellCalls& shell = GetShellCalls();
    switch (id) {
    case IDM_CONFIGURE:
        if (setupDialogShown)
            break;
        setupDialogShown = 1;
        shell.setupDialog(instance, window);
        setupDialogShown = 0;
        break;
    case IDM_CONNECT: ToggleConnection(); break;
    case IDM_EXIT: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case IDM_HELP: OnHelp(); break;
    case IDM_ABOUT:
        if (aboutDialogShown)
            break;
        aboutDialogShown = 1;
        shell.aboutDialog(instance, window);
        aboutDialogShown = 0;
        break;
    default: break; // IDM_LANGUAGE only shows the language
    }
}

void onDestroy(HWND window)
{
    destroyed = true;
    KillTimer(window, RECONNECT_TIMER);
    wakeTarget = nullptr;
    disconnectKorvanta();
    TrayMessage(window, NIM_DELETE);
    TrayLock(window, 0);
    // Typing stops between two key events; the worker lets go of every key and closes the
    // port. A worker still running after the wait is left alone: nothing it uses is closed.
    workerEnded = ExitController(EXIT_WAIT_MILLISECONDS);
    restoreScreenSaver();
    PostQuitMessage(0);
}

} // namespace

HWND CreateMainWindow(HINSTANCE programInstance, const ChordInput* chordInput)
{
    instance = programInstance;
    mainWindow = nullptr;
    setupDialogShown = aboutDialogShown = 0;
    showingBox = destroyed = false;
    workerEnded = 1;
    screenSaverSwitchedOff = false;
    taskbarCreated = RegisterWindowMessageA("TaskbarCreated");

    ControllerSetup setup{};
    if (chordInput)
        setup.chordInput = *chordInput;
    setup.wake = wakeMainWindow;
    if (!InitializeController(&setup))
        return nullptr;

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_CONNECTED));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    if (!RegisterClassExA(&windowClass))
        return nullptr;
    // Never shown: it only receives messages.
    return CreateWindowExA(0, MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE, WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr,
                           nullptr, instance, nullptr);
}

void ForgetMainWindowClass(HINSTANCE programInstance) { UnregisterClassA(MAIN_WINDOW_CLASS, programInstance); }

UINT GetTaskbarCreatedMessage() { return taskbarCreated; }

int DidWorkerEnd() { return workerEnded; }

void ShowKorvantaError(const char* message, int code)
{
    const std::string title = "Korvanta Error " + std::to_string(code);
    showBox(message, title.c_str());
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == taskbarCreated && taskbarCreated != 0) {
        RestoreTrayIcons(window);
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        mainWindow = window;
        wakeTarget = window;
        TrayMessage(window, NIM_ADD);
        StartController();
        followPort(window);
        return 0;
    case WM_DESTROY: onDestroy(window); return 0;
    case WM_COMMAND: onCommand(window, LOWORD(wParam)); return 0;
    case WM_TRAY_CALLBACK:
        if (lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN)
            showPopupMenu(window, PopupMenuState{instance, setupDialogShown, aboutDialogShown});
        return 0;
    case WM_RECONNECT:
        // Whoever stored the new settings (the dialog, an installer) tells us so: a connection
        // that starts from now on takes them from the store.
        ReadConfiguration();
        reconnectKorvanta();
        return 0;
    case WM_CONTROLLER_EVENT: takeControllerEvents(); return 0;
    case WM_DEVICECHANGE: followPort(window); return TRUE;
    case WM_TIMER:
        if (wParam == RECONNECT_TIMER)
            followPort(window);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
