#pragma once
#include "core/Chars.h"
#include "core/FileList.h"

// What the configuration store needs from the operating system: a store of named text
// values that exists before the program first starts (the registry key on Windows, a
// settings file elsewhere), the program folder, and the serial ports of the machine.
//
// Results: 1 for success, 0 for failure.

// 1 when the store is there. The program never creates it.
int Settings_exists();

// Why the store is there but cannot be used, in words for the user (for example "the
// settings file /x cannot be read: Permission denied"), in `text`. 0, with `text` unchanged,
// when there is nothing to tell: the store is usable, or simply missing.
int Settings_describeProblem(Chars* text);

// Stores the text of value `name` in `value`. 0 when the store or the value is missing or
// cannot be read; `value` may then have been grown but holds no new text.
int Settings_read(const char* name, Chars* value);

// Sets value `name` to `text`, creating the value if the store has none of that name.
// 0 when the store is missing (nothing is created) or the write fails.
int Settings_write(const char* name, const char* text);

// Stores the program folder, ending in a path separator, in `folder`. 0 when it cannot be
// found.
int Settings_getProgramFolder(Chars* folder);

// Appends the machine's serial ports to `ports`, type 'c', by name. With `probe` 1 every
// possible name is tried by opening it (chosen by the "COM.txt" marker in the program
// folder); with 0 the system's list of serial devices is read. A system without such a list
// lists nothing and returns 1; a failure while reading the list returns 0 with the ports
// found until then.
int Settings_findSerialPorts(FileList* ports, int probe);
