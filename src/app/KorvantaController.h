#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "core/Status.h"
#include "input/KorvantaToKeyboard.h"

// The application's connection logic, without a window system: the connection state, the
// worker thread that runs one connection of the chord input, the count of failed attempts,
// the lock flags shown, and the events the front end shows on its main thread.
//
// Threads: the main thread (the front end's) calls every function here. A connection runs on
// a worker thread of its own; it reports only through the event queue, which the main thread
// drains with TakeKorvantaEvent. The state is written by the main thread and read by the
// worker between steps. The worker gets a copy of the settings taken when the
// connection starts, so settings applied meanwhile never reach it half-changed; they count
// from the next connection.
//
// The controller is one module, not a record: its operations are named verb first, as
// connectKorvanta and GetLanguage are.
//
// States and what moves them:
//   Disconnected  --connect------------------------------> Connecting (a worker starts)
//   Connecting    --CONNECTED event----------------------> Connected (failure count 0)
//   Connecting    --DISCONNECTED event, attempt failed---> Disconnected (failure count + 1)
//   Connected     --disconnect or exit-------------------> Disconnecting
//   Connected     --reconnect (new settings)-------------> Reconnecting
//   Connected     --DISCONNECTED event (device error)----> Disconnected
//   Disconnecting --DISCONNECTED event-------------------> Disconnected
//   Reconnecting  --DISCONNECTED event-------------------> Disconnected, then at once connect
//   Connecting, Reconnecting --exit----------------------> Disconnecting
// Every other request leaves the state alone. A CONNECTED event that comes after an exit
// (Disconnecting) leaves it Disconnecting, so that the worker stops.
//
// Waiting for the keyboard (only with the setting ReconnectWhenPresent on): a part of
// Disconnected, not a state of its own, so the menu stays as it is. It begins when a
// connection ended because the device went away (Connected, DISCONNECTED event) or an
// attempt failed (Connecting, DISCONNECTED event with param 1), and at start when the last
// attempt failed. The front end watches for the port and calls ReconnectWhenPresent, which
// connects once the port is there and the back-off (ReconnectWait.h) has passed; while such
// an attempt runs the state is Connecting as for any other. A connection that works ends the
// waiting; so do the user's disconnect and connect (which makes an attempt of its own, after
// whose failure the waiting begins afresh), and the exit.

enum KorvantaState {
    KORVANTA_DISCONNECTED = 0,
    KORVANTA_CONNECTING = 1,
    KORVANTA_CONNECTED = 2,
    KORVANTA_DISCONNECTING = 3,
    KORVANTA_RECONNECTING = 4,
};

// The four locks in the order a front end shows them: the flag (LockFlag, as the chord input
// reports the locks) and the name every front end shows for it (the tray tip and balloon).
struct LockName {
    int flag;
    const char* name;
};
inline constexpr LockName LOCK_NAMES[4] = {
    {LOCK_CAPS, "Caps Lock"},
    {LOCK_FUNC, "Func Lock"},
    {LOCK_NUM, "Num Lock"},
    {LOCK_KSHIFT, "KShift Lock"},
};

// What the controller reports to the front end (TakeKorvantaEvent).
enum KorvantaEventType {
    KORVANTA_EVENT_CONNECTED = 1,        // the chord input runs
    KORVANTA_EVENT_DISCONNECTED = 2,     // the worker has ended; param 1: the attempt failed
    KORVANTA_EVENT_LOCK_CHANGED = 3,     // param: the new lock flags
    KORVANTA_EVENT_ERROR = 4,            // an error box; param: the error code
    KORVANTA_EVENT_SETTINGS_MISSING = 5, // no connection: a setting was not read
};

// The error boxes' texts; their title is "Korvanta Error <code>".
inline constexpr char ERROR_TEXT_CONNECT[] = "Cannot connect to Korvanta";
inline constexpr char ERROR_TEXT_CONNECTION_LOST[] = "Disconnecting Korvanta because of error";
inline constexpr char ERROR_TEXT_DISCONNECT[] = "Cannot disconnect from Korvanta";

struct KorvantaEvent {
    int type = 0;
    int param = 0;
    // The lock flags shown before and after the event: the front end adds an icon, with its
    // balloon, for each flag that came on, and removes one for each that went off.
    int previousLockFlags = 0;
    int lockFlags = 0;
    // For ERROR and SETTINGS_MISSING: a message box's title and text, shown as an error.
    std::string title;
    std::string text;
    // For SETTINGS_MISSING: the setting's name (Configuration.h).
    std::string setting;
    // For ERROR: 1 when the error is that of an attempt the program made by itself while
    // waiting for the keyboard (ReconnectWhenPresent). Such an attempt fails again and again
    // while a device that does not answer is plugged in, so a front end that shows errors in
    // boxes shows only the waiting (its tip) for these; the error that began the waiting
    // was shown.
    int automaticAttempt = 0;
};

// The chord input's three calls, as the worker makes them. A null member stands for the
// real one (KorvantaToKeyboard.h).
struct ChordInput {
    int (*initialize)(int millis, const char* port, uint8_t repeatParam, const char* const* files,
                      LockCallback lockCallback);
    int (*process)();
    int (*terminate)();
};

struct ControllerSetup {
    ChordInput chordInput;
    // Called after each event is queued, on the thread that queued it (mostly the worker), so
    // a front end that waits in its own loop (a window's messages, poll) can wake up and drain
    // the queue. It must not wait for the main thread. May be null.
    void (*wake)(void* context);
    void* wakeContext;
    // Milliseconds of a clock that never goes back, for the back-off while waiting for the
    // keyboard. Null: the system's steady clock.
    long long (*now)() = nullptr;
};

// Sets the controller up (null: the real chord input, no wake-up): state Disconnected, no
// locks, no events. Returns 0 and changes nothing while a worker thread still runs.
int InitializeController(const ControllerSetup* setup);

// The program has started: connect unless the last attempt failed (the user connects by
// hand then). While a setting is unset it does not connect and queues SETTINGS_MISSING.
void StartController();

// Requests of the user and the settings dialog, main thread only:
// connect: from Disconnected only; with every setting read, starts a worker (returns 1);
//   with one unset, queues SETTINGS_MISSING and stays Disconnected (returns 0).
// disconnect: in every state but Disconnected, Disconnecting.
// reconnect: in Connected only, Reconnecting; otherwise new settings wait for the next
//   connection.
// ToggleConnection: the menu's connect item: disconnect when Connected, else connect.
int connectKorvanta();
void disconnectKorvanta();
void reconnectKorvanta();
void ToggleConnection();

// The program ends: a chord being typed stops between two key events (InterruptK2K),
// disconnect, then wait at most `waitMilliseconds` for the worker thread to end; with
// EXIT_WAIT_UNTIL_ENDED as long as it takes (the worker lets go of every key and closes the
// port, within one read time-out of the port once typing has stopped). Returns 1 when no
// worker runs any more; 0 when it still runs (it is left to end on its own: the caller must
// not close what the worker uses, such as the key output). Events still queued are not
// handled.
inline constexpr int EXIT_WAIT_UNTIL_ENDED = -1;
int ExitController(int waitMilliseconds);

// Takes the next event, waiting at most `waitMilliseconds` for one, and handles it: the
// state change, the failure count, the lock flags, a new connection after Reconnecting.
// Returns 1 with the event for the front end to show, 0 when none came.
int TakeKorvantaEvent(KorvantaEvent* event, int waitMilliseconds);

// 1 while Disconnected and waiting for the keyboard to come back.
int IsWaitingForKeyboard();
// While waiting: milliseconds until an attempt may be made once the port is there (0: at
// once). -1 when not waiting. A front end sleeps that long only while the port is there;
// while it is not, it sleeps until the port appears.
long long GetReconnectDelay();
// The front end's answer while waiting: whether the port is there now. Connects (returns 1)
// when it is and the back-off has passed; else, and when not waiting, does nothing.
int ReconnectWhenPresent(int portPresent);

// The connection state (KorvantaState).
int GetKorvantaState();
// The lock flags shown now.
int GetKorvantaLockState();

// The rule file paths of a connection, in the order of the active files: language and
// symbols files as folder, separator, name and ".kvf", booster files with ".bst" in the
// booster folder; an entry of another type is a separator and the name.
std::vector<std::string> BuildRuleFilePaths(const ConnectionSettings& settings);

// The language text of the tray icon and menu: while Connected the name of the first
// active language file, or "Korvanta connected" if there is none; while waiting for the
// keyboard "Korvanta NOT connected, waiting for the keyboard"; otherwise "Korvanta NOT
// connected". The tip is the same cut to its 127 characters.
std::string GetLanguage();
std::string GetTrayTip();

// The connect item of the menu for a state: its text, and whether it can be chosen.
const char* GetConnectItemText(int state);
int IsConnectItemEnabled(int state);

// The words every front end uses for a state ("connected", "disconnecting", ...) and for a
// set of lock flags ("Caps Lock, Num Lock", or "none").
const char* GetStateText(int state);
// The words for the controller's state now: those of GetStateText, or "waiting for the
// keyboard" while waiting.
const char* GetKorvantaStateText();
std::string GetLockText(int lockFlags);
