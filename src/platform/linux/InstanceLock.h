#pragma once
#include <string>

// One copy per user of the Korvanta programs (the headless korvanta and the tray program
// alike, so that they never both hold the port): a lock on a file, held for as long as the
// process lives and let go by the system when it ends, however it ends.
//
// The file lies where only the user can write: $XDG_RUNTIME_DIR/korvanta.lock, else
// korvanta.lock in $XDG_STATE_HOME/korvanta, else in ~/.local/state/korvanta (the folder made
// with mode 0700). A variable that is not an absolute path counts as unset.

enum InstanceLockResult {
    INSTANCE_LOCK_TAKEN = 0,   // this process holds the lock now
    INSTANCE_LOCK_HELD = 1,    // another process holds it: another copy runs
    INSTANCE_LOCK_UNKNOWN = 2, // no lock could be taken, so it cannot tell (the reason says why)
};

// The lock file for the given XDG_RUNTIME_DIR, XDG_STATE_HOME and HOME (each null when
// unset); empty when none of them is an absolute path.
std::string InstanceLock_path(const char* runtimeDir, const char* stateHome, const char* home);

// Takes the lock on `path`, making its folder (0700) when it is missing. The file is opened
// without following a symbolic link; a file or folder another user owns, or a folder that
// others can write to, is refused. On INSTANCE_LOCK_UNKNOWN, `why` names the reason.
int InstanceLock_take(const std::string& path, std::string* why);

// InstanceLock_take on this user's file, from the environment.
int TakeInstanceLock(std::string* why);
