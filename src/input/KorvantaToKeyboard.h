#pragma once
#include <cstdint>

// The chord engine's front end: one connection to the device, its bytes collected into
// chords, each chord interpreted and typed. Runs on one thread; nothing is locked.
//
// Results: ERROR_NONE (0), or the ErrorCode of the step that failed, as an int: the
// application keeps these three calls in a table of its own.

using LockCallback = void (*)(int lockFlags);

// Starts a connection: key event pacing, typing status reset, the port opened and the
// device checked, the rule files loaded in order (`files` ends with a null entry), the
// character table loaded. On failure everything opened is closed again.
int InitializeK2K(int millis, const char* port, uint8_t repeatParam, const char* const* files,
                  LockCallback lockCallback);

// Reads and handles at most one device byte, waiting at most the port's read time-out.
// 0 after a byte or a time-out; any other code ends the connection.
int ProcessK2K();

// Lets go of every key the typing holds down (modifiers and an interrupted key), frees the rule set and closes the
// port. Returns the result of closing the port.
int TerminateK2K();

// From any thread: the chord being typed stops between two key events and types nothing
// more, and no key stays down. The thread that runs the connection still calls TerminateK2K
// as always, which ends the interrupt.
void InterruptK2K();

// Where the character table is read from at the next InitializeK2K; the default is
// "VkKeyScanChars.txt" in the working directory. The text is copied.
void SetCharacterTablePath(const char* path);
