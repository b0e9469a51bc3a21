#pragma once

class QAction;
class QDialog;
class QMenu;
class QSocketNotifier;
class QSystemTrayIcon;
struct KorvantaEvent;
struct SetupWindow;

// The tray: the main icon (its picture shows whether the keyboard is connected, its tip the
// language), one icon for each lock that is on, the popup menu, the configuration window
// and the about box, and the error messages. It shows what the controller
// (app/KorvantaController.h) says and passes the user's choices to it; the states and what
// moves them are the controller's.
//
// The controller's worker wakes the tray through Tray_wake, which is safe on any thread;
// the events are then taken and shown on the Qt event loop's thread.
//
// The menu items, in order (the rest are separators):
//   language   the language text; checked while connected; choosing it does nothing
//   configure  "&Configure Korvanta", grayed while the configuration window is open
//   help       "&Help"
//   about      "&About", grayed while the about box is open
//   connect    "Connect", "Disconnect", ..., as the controller words the state
//   exit       "&Exit"
struct Tray {
    QSystemTrayIcon* mainIcon;
    QSystemTrayIcon* lockIcons[4]; // in the order of LOCK_NAMES
    QMenu* menu;
    QAction* languageItem;
    QAction* configureItem;
    QAction* helpItem;
    QAction* aboutItem;
    QAction* connectItem;
    QAction* exitItem;
    QSocketNotifier* wakeNotifier;
    SetupWindow* setup; // while the configuration window is open
    QDialog* about;     // while the about box is open
    int shownState;     // the state last reported on standard error
    bool shownWaiting;  // and whether it was waiting for the keyboard
    bool reportOnStderr;
    // Called at the end of every Tray_update (null: nothing), so that the program can watch
    // for the keyboard's port while the controller waits for it.
    void (*afterUpdate)(void* context);
    void* afterUpdateContext;
};

// The tray with its icons shown and its menu ready. `reportOnStderr`: also write state
// changes, lock changes and errors on standard error, one line each.
Tray* Tray_create(bool reportOnStderr);
void Tray_delete(Tray* tray);

// The controller's wake hook (ControllerSetup::wake); the context is not used.
void Tray_wake(void* context);

// Takes every event the controller has queued and shows it.
void Tray_takeEvents(Tray* tray);
// Shows one event that the controller has handled: the main icon, the lock icons (with a
// notification for each lock that came on), an error message that does not block the tray.
void Tray_showEvent(Tray* tray, const KorvantaEvent& event);
// Shows the state again: the main icon's picture and tip, and the menu items.
void Tray_update(Tray* tray);

// The menu's commands.
void Tray_openSetup(Tray* tray);
void Tray_openAbout(Tray* tray);
// Disconnects, waits a little for the connection to end, removes the icons and ends the
// event loop.
void Tray_exit(Tray* tray);
