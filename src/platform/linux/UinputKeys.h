#pragma once
#include <cstddef>
#include <cstdint>

// A key output through a virtual keyboard made with /dev/uinput, for machines without an X
// display. Virtual keys become the evdev keys at the same place on a PC keyboard; the system
// (console, compositor) applies the user's keyboard layout to them, which this output cannot
// see, so it answers layout queries for a US layout. Alt + keypad codes are not understood
// anywhere on Linux: they are read here as Windows reads them, and a code whose character a
// US layout types is typed as that key; any other character is dropped. Num Lock is read
// from the LED state that the system sets on the virtual keyboard (off until it says).
// Key events wait until UinputKeys_flush, which writes them in one write, each key event
// followed by its own report (SYN_REPORT).

// Opens `path` and creates the virtual keyboard. 1 on success; 0 with the reason in `error`
// (`size` bytes) when the file cannot be opened or the device not created.
int UinputKeys_open(const char* path, char* error, size_t size);

// Lets go of every key still down, removes the virtual keyboard and closes the file.
void UinputKeys_close();

void UinputKeys_sendKeyEvent(uint8_t virtualKey, int flags);
void UinputKeys_flush();
int UinputKeys_numLock();
