#pragma once
#include <string>

#include "ChildProcess.h"

// The X display the tests type into: the one the test command started for them, named by
// KORVANTA_TEST_DISPLAY (never the user's own $DISPLAY). While a test runs, $DISPLAY is set
// to it.

// The display's name, or null when there is none to test on.
const char* XSession_display();

// Sets the keyboard layout of the display (setxkbmap); false when that fails.
bool XSession_setLayout(const std::string& layout);

// The keys the X server holds down, one "keycode N NAME" line each; empty when none.
std::string XSession_pressedKeys();

// The korvanta-xsink window with the keyboard focus, recording what is typed into it.
class XSink {
public:
    // Starts it with extra arguments and waits until it has the focus.
    bool start(const std::string& name, std::string* error, const std::vector<std::string>& extra = {});
    // Waits at most `millis` for it to stop by itself (at its --stop-key), else stops it, and
    // returns the recorded text.
    std::string finish(int millis = 10000);
    // Waits at most `millis` for it to stop by itself; true when it did.
    bool stoppedWithin(int millis);
    const std::string& eventsFile() const { return events_; }

private:
    ChildProcess process_;
    std::string output_, events_;
};
