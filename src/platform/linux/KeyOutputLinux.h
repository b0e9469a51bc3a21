#pragma once
#include <cstddef>
#include <cstdio>

// Where the Linux program's key events go. The functions of platform/KeyOutput.h delegate
// to the output chosen here:
//   x11     the focused X window, through XTEST (XKeys.h)
//   uinput  a virtual keyboard made with /dev/uinput (UinputKeys.h)
//   text    the text the keys would type, written to a stream (TextKeys.h)
// Until an output is chosen, and after LinuxKeyOutput_close, key events go nowhere, Num Lock
// reads off and no character has a key.

enum LinuxKeyOutput {
    LINUX_KEY_OUTPUT_NONE = 0,
    LINUX_KEY_OUTPUT_X11,
    LINUX_KEY_OUTPUT_UINPUT,
    LINUX_KEY_OUTPUT_TEXT,
};

// Chooses and opens the output. `forced` names one ("x11", "uinput", "text"); null, "" or
// "auto" takes the X display when one can be reached ($DISPLAY), else /dev/uinput when it
// can be opened, else fails. Returns the output opened, or LINUX_KEY_OUTPUT_NONE with a
// message for the user in `error` (`size` bytes) that says what is missing.
LinuxKeyOutput LinuxKeyOutput_choose(const char* forced, char* error, size_t size);

// The stream of the text output; stdout unless set. Takes effect at the next choice.
void LinuxKeyOutput_setTextStream(FILE* stream);

// The uinput device file; "/dev/uinput" unless set (null restores it).
void LinuxKeyOutput_setUinputPath(const char* path);

// Lets go of the keys the output holds down and closes it.
void LinuxKeyOutput_close();

LinuxKeyOutput LinuxKeyOutput_current();

// "x11", "uinput", "text" or "none".
const char* LinuxKeyOutput_name(LinuxKeyOutput output);
