#pragma once
#include <cstddef>
#include <sys/types.h>

// The file operations that the uinput key output makes, one function each, so that a test
// can link its own versions and see every ioctl and every event written. They behave as
// open(2), ioctl(2), write(2), read(2) and close(2), returning -1 with errno on failure.

// Opens the uinput device for reading and writing, non-blocking, closed on exec.
int UinputSystem_open(const char* path);
// An ioctl whose argument is a number (UI_SET_EVBIT, UI_SET_KEYBIT, ...) or none.
int UinputSystem_ioctlValue(int fd, unsigned long request, int value);
// An ioctl whose argument is a pointer (UI_DEV_SETUP, ...).
int UinputSystem_ioctlPointer(int fd, unsigned long request, void* argument);
ssize_t UinputSystem_write(int fd, const void* data, size_t size);
ssize_t UinputSystem_read(int fd, void* data, size_t size);
int UinputSystem_close(int fd);
