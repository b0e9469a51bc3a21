/*
 * Thin wrappers that pass each call straight to the system call of the same name; the open flags
 * make a read return at once when no event waits, which readLeds relies on to stop.
 */
#include "platform/linux/UinputSystem.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int UinputSystem_open(const char* path) { return ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC); }

int UinputSystem_ioctlValue(int fd, unsigned long request, int value) { return ::ioctl(fd, request, value); }

int UinputSystem_ioctlPointer(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }

ssize_t UinputSystem_write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

ssize_t UinputSystem_read(int fd, void* data, size_t size) { return ::read(fd, data, size); }

int UinputSystem_close(int fd) { return ::close(fd); }
