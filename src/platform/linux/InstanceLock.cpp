/*
 * Takes a per-user single-instance lock. The lock file's path comes from the first absolute folder
 * among three environment variables. The folder is then made and checked, and the file is opened
 * and checked. A non-blocking exclusive flock on it returns taken, held or unknown. On success the
 * descriptor stays open, so the lock lasts until the process ends.
 */
#include "platform/linux/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// Makes the folder and any missing parent, each 0700.
bool makeFolders(const std::string& folder)
{
    // The search starts at index 1 to skip the leading slash, and each round makes one more
    // prefix: "/a/b" makes "/a", then "/a/b" once find returns npos. EEXIST counts as success, so
    // mode 0700 applies only to folders made here.
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            return true;
    }
}

std::string because(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The folder must be the user's and closed to others, or another user could replace the
// lock file.
bool folderIsPrivate(const std::string& folder, std::string* why)
{
    struct stat st {};
    // lstat rather than stat, so a symbolic link to a folder fails S_ISDIR and is refused.
    if (lstat(folder.c_str(), &st) != 0) {
        *why = because(folder, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        *why = folder + " is not a folder that only this user can write to";
        return false;
    }
    return true;
}

} // namespace

// The variables are tried in a fixed order, and a null or relative one is skipped: runtimeDir
// "tmp" with home "/home/u" yields the HOME-based path.
std::string InstanceLock_path(const char* runtimeDir, const char* stateHome, const char* home)
{
    if (isAbsolute(runtimeDir))
        return std::string(runtimeDir) + "/korvanta.lock";
    if (isAbsolute(stateHome))
        return std::string(stateHome) + "/korvanta/korvanta.lock";
    if (isAbsolute(home))
        return std::string(home) + "/.local/state/korvanta/korvanta.lock";
    return "";
}

int InstanceLock_take(const std::string& path, std::string* why)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) {
        *why = "no folder for a lock file (neither XDG_RUNTIME_DIR nor HOME is set)";
        return INSTANCE_LOCK_UNKNOWN;
    }
    const std::string folder = path.substr(0, slash);
    if (!makeFolders(folder)) {
        *why = because("cannot make " + folder, errno);
        return INSTANCE_LOCK_UNKNOWN;
    }
    if (!folderIsPrivate(folder, why))
        return INSTANCE_LOCK_UNKNOWN;
    // Kept open on purpose: the lock lasts as long as the descriptor, which is the process.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        *why = because("cannot open " + path, errno);
        return INSTANCE_LOCK_UNKNOWN;
    }
    struct stat st {};
    // The checks run on the opened descriptor, so they cover the very file that will be locked,
    // not whatever the path names later.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        *why = path + " is not a file of this user";
        return INSTANCE_LOCK_UNKNOWN;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. Every path that
    // does not take the lock closes the descriptor.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return INSTANCE_LOCK_TAKEN;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK)
        return INSTANCE_LOCK_HELD;
    *why = because("cannot lock " + path, error);
    return INSTANCE_LOCK_UNKNOWN;
}

int TakeInstanceLock(std::string* why)
{
    return InstanceLock_take(
        InstanceLock_path(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME")), why);
}
