#include "platform/linux/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

std::string InstanceLock_path(const char* runtimeDir, unsigned userId)
{
    if (runtimeDir && runtimeDir[0] == '/')
        return std::string(runtimeDir) + "/korvanta.lock";
    return "/tmp/korvanta-" + std::to_string(userId) + ".lock";
}

int TakeInstanceLock()
{
    const std::string path = InstanceLock_path(std::getenv("XDG_RUNTIME_DIR"), getuid());
    // Kept open on purpose: the lock lasts as long as the descriptor, which is the process.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 1;
    close(fd);
    return 0;
}
