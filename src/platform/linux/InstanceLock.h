#pragma once
#include <string>

// One copy per user of the Korvanta programs (the headless korvanta and the tray program
// alike, so that they never both hold the port): a lock on a file, held for as long as the
// process lives and let go by the system when it ends, however it ends.
//
// The file is $XDG_RUNTIME_DIR/korvanta.lock, or /tmp/korvanta-<uid>.lock when that variable
// is unset or not an absolute path.

// The lock file for the given value of XDG_RUNTIME_DIR (null when unset) and user id.
std::string InstanceLock_path(const char* runtimeDir, unsigned userId);

// Takes the lock of this user's file. 1 when this process holds it now (or no lock file can
// be made, so that a missing runtime folder never stops anybody from typing); 0 when another
// process holds it.
int TakeInstanceLock();
