#pragma once
#include <cstddef>
#include <cstdint>

// A key output into an X display through the XTEST extension, as if the keys came from the
// keyboard.
//
// Virtual keys become the keys of the active layout that type what Windows would: a letter
// key is the key that types that letter, a digit key is the key in the digit row, the
// punctuation keys are the keys that type their US character without Shift (else the key at
// the US place), and every other key is the key with its keysym (Return, Left, F5, KP_1,
// Control_L...). A virtual key that the layout has no key for types its keysym through a
// spare keycode (one that the layout leaves empty) mapped to it for the moment.
//
// Layout queries come from the server: VkKeyScanA finds the key (and Shift) that types a
// character in the active layout; a character that no key types without AltGr is lent an
// unassigned virtual key that types it through a spare keycode. MapVirtualKeyA gives the
// scan code of the key's place and Num Lock is the server's.
//
// Alt + keypad codes are read as Windows reads them (AltCode.h) and their character typed
// through a spare keycode. A spare keeps its keysym until it is needed for another one and
// the application has had time to read the event (the client looks the keysym up only when
// it reads the event); at close, after that time, spares are left empty again.

// Key events wait in the connection's buffer until XKeys_flush, so that a chord's events reach
// the server in one write; in between, the server's news of a layout change is read once,
// before the first event or query after a flush.

// Connects to `displayName` (null: $DISPLAY). 1 on success; 0 with the reason in `error`.
int XKeys_open(const char* displayName, char* error, size_t size);

// Lets go of every key this output holds down, empties the spare keycodes it used and
// disconnects.
void XKeys_close();

void XKeys_sendKeyEvent(uint8_t virtualKey, int flags);
// Sends the key events waiting in the buffer.
void XKeys_flush();
unsigned XKeys_mapVirtualKey(unsigned virtualKey);
int XKeys_numLock();
int16_t XKeys_vkKeyScan(char c);
