#pragma once
#include <vector>

// What wakes the korvanta program's main thread: an event the controller has queued (its
// wake hook writes to an eventfd), a signal the program handles (read from a signalfd), or,
// while it waits for the keyboard, the port watch's descriptor and the end of a back-off.
// Between them the thread sleeps in one poll.

struct WakeUp {
    int events = -1;  // eventfd, written by the controller's wake hook
    int signals = -1; // signalfd
};

// What one wait brought.
struct WakeReasons {
    bool events = false;      // the controller has queued events (drain them all)
    std::vector<int> signals; // the signals received, in order
    bool port = false;        // the port watch's descriptor is ready
};

// Opens both and blocks `signals` in the calling thread, so that they are read from the
// signalfd only: call it before any other thread starts (threads inherit the blocked set).
// False when either cannot be made.
bool WakeUp_open(WakeUp& wake, const std::vector<int>& signals);

// The controller's wake hook (ControllerSetup.wake); `context` is the WakeUp. Safe on any
// thread, never waits.
void WakeUp_controllerEvent(void* context);

// Sleeps until there is something to do, and says what. `portFd` (-1: none) is polled too;
// `timeoutMilliseconds` -1 waits without a time-out.
WakeReasons WakeUp_wait(WakeUp& wake, int portFd = -1, long long timeoutMilliseconds = -1);

void WakeUp_close(WakeUp& wake);
