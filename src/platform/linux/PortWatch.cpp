#include "platform/linux/PortWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SerialPort.h"
#include "platform/linux/UsbSerialLookup.h"

// What shows a port or a folder on its way coming, or the watched folder going.
static const uint32_t WATCH_EVENTS = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

static bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder the port's entry will appear in, or the nearest one above it that exists.
static std::string nearestFolder(const std::string& port)
{
    std::string folder = port;
    for (;;) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        folder.erase(slash == 0 ? 1 : slash);
        if (isFolder(folder))
            return folder;
        if (folder == "/")
            return folder;
    }
}

static std::string folderToWatch(const PortWatch* watch)
{
    if (watch->usb)
        return UsbSerialLookup_devRoot();
    return nearestFolder(watch->port);
}

static void unwatch(PortWatch* watch)
{
    if (watch->watch >= 0)
        inotify_rm_watch(watch->fd, watch->watch);
    watch->watch = -1;
    watch->folder.clear();
}

// Puts the watch on the folder it belongs on now. A folder that appears between finding it
// and watching its parent is found by looking once more after the watch is in place.
static int rearm(PortWatch* watch)
{
    for (int round = 0; round < 64; ++round) {
        const std::string folder = folderToWatch(watch);
        if (folder == watch->folder && watch->watch >= 0)
            return 1;
        unwatch(watch);
        const int wd = inotify_add_watch(watch->fd, folder.c_str(), WATCH_EVENTS);
        if (wd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue; // removed meanwhile: look again
            return 0;
        }
        watch->watch = wd;
        watch->folder = folder;
    }
    return watch->watch >= 0 ? 1 : 0;
}

PortWatch* PortWatch_create()
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    PortWatch* watch = new PortWatch;
    watch->fd = fd;
    return watch;
}

void PortWatch_delete(PortWatch* watch)
{
    if (!watch)
        return;
    close(watch->fd);
    delete watch;
}

int PortWatch_fd(const PortWatch* watch) { return watch->fd; }

int PortWatch_follow(PortWatch* watch, const char* port, int usb)
{
    if (watch->watch >= 0 && watch->port == port && watch->usb == (usb != 0))
        return 1;
    unwatch(watch);
    watch->port = port;
    watch->usb = usb != 0;
    return rearm(watch);
}

void PortWatch_stop(PortWatch* watch)
{
    unwatch(watch);
    watch->port.clear();
}

int PortWatch_handle(PortWatch* watch)
{
    alignas(inotify_event) char buffer[4096];
    bool folderGone = false;
    for (;;) {
        const ssize_t n = read(watch->fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only the watch in place counts: an old one's last event says nothing now.
            if (event->wd == watch->watch && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                folderGone = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (folderGone && watch->watch >= 0) {
        // The kernel has dropped (or will drop) that watch; put a new one in its place.
        inotify_rm_watch(watch->fd, watch->watch);
        watch->watch = -1;
        watch->folder.clear();
    }
    if (!watch->port.empty())
        rearm(watch);
    return PortWatch_isPresent(watch);
}

int PortWatch_isPresent(const PortWatch* watch)
{
    if (watch->port.empty())
        return 0;
    if (!watch->usb)
        return access(watch->port.c_str(), F_OK) == 0 ? 1 : 0;
    char name[4096];
    if (SerialPort_findUsb(watch->port.c_str(), name, sizeof name) != ERROR_NONE)
        return 0;
    return access(name, F_OK) == 0 ? 1 : 0;
}
