#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <linux/input.h>

// A stand-in for /dev/uinput: records every ioctl and every event written, and answers
// reads from a queue of events (the LED changes the system would send).

struct UinputIoctl {
    unsigned long request;
    int value;        // the number given, for ioctls that take one
    std::string name; // UI_DEV_SETUP: the device name
    uint16_t bustype; // UI_DEV_SETUP: the bus
};

void FakeUinput_reset();
// The next open fails with this errno.
void FakeUinput_failOpen(int error);
// Ioctls with this request fail with this errno.
void FakeUinput_failIoctl(unsigned long request, int error);
void FakeUinput_queueRead(uint16_t type, uint16_t code, int32_t value);

const std::string& FakeUinput_openedPath();
const std::vector<UinputIoctl>& FakeUinput_ioctls();
const std::vector<input_event>& FakeUinput_events();
// Descriptors opened and not yet closed.
int FakeUinput_openCount();
