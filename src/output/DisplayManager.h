#pragma once
#include "core/ErrorCodes.h"
#include "core/Status.h"
#include "core/Syllable.h"
#include "core/VirtualKey.h"

// Typing text into the focused application.
//
// The syllable side composes text into key instructions, types syllables and remembers
// their character counts so that the last ones can be deleted again. The emitter side sends
// single instructions as key events, holding modifier keys (Shift, Control, Alt and both
// Windows keys) down between instructions -- "dead keys" -- and releasing them by rule, and
// turning keypad codes into navigation keys while Num Lock is off.
//
// Everything here runs on the one thread that types; nothing is locked.

// ---- syllable side ----

// Clears the deletion history and forgets the held modifiers (no key events), then loads the
// character table from the first 256 bytes of the file. Returns ERROR_NONE,
// ERROR_CHARS_OPEN, ERROR_CHARS_READ or ERROR_CHARS_CLOSE.
ErrorCode InitializeDisplayManager(const char* vkKeyScanFile);

// Clears the deletion history and releases every held modifier with key-up events.
void ResetDisplayManager();

// Types a syllable, with a space before it when `currentSpaceBefore` is non-zero, and records
// its length for deletion. Reads and updates the repetition and space-after fields of `st`.
void AddSyllable(syllable s, int currentSpaceBefore, status* st);

// Types as many backspaces as the most recent recorded syllable had characters, and forgets it.
void DeleteSyllable();

// Composes the text (zero-terminated, single-byte characters) into key instructions and types
// them as AddSyllable does; types nothing if the instructions do not fit into memory.
void MakeAndAddSyllable(const char* string, int currentSpaceBefore, status* st);

// ---- emitter side ----

// Sends one instruction under the dead-key and Num Lock rules.
void SendKeyWithDeadKeysToApp(virtualKey key);

// Key-up for held modifiers, in the order Alt, Shift, Control, left Windows, right Windows:
// all of them when `allways` is non-zero, else only those held across a key with the keep bit.
void ResetDeadKeys(int allways);

// Key-up for every held modifier; for the chord input when a connection ends.
void ReleaseDeadKeys();

// 1 if the emitter holds any modifier down, else 0.
int HasDeadKeys();

// The code to send for a key with the numlock bit: keypad codes 0x60..0x6F become navigation
// keys while Num Lock is off; every other code, and every code while it is on, is unchanged.
unsigned TranslateNumlockVirtualKey(unsigned key);

// 1 if Num Lock is on, else 0; read from the platform on every call.
int NumlockActive();

// One key-down / key-up event with the key's scan code in the current layout.
void PressVirtualKey(unsigned key, int extended);
void ReleaseVirtualKey(unsigned key, int extended);
