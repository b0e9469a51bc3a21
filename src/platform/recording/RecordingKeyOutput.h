#pragma once
#include <cstdint>
#include <vector>

// A key output that sends nothing anywhere, for the tests and the replay tool to type through:
// it records every key event, answers the layout, scan-code and Num Lock queries from tables
// that a caller may change, and counts clock reads. Its defaults are the US keyboard layout of
// VirtualKeys.h, Num Lock on and a clock that never reads 0.

struct RecordedKeyEvent {
    uint8_t code; // virtual-key code
    uint8_t scan; // scan code
    int flags;    // PLATFORM_KEY_EXTENDED, PLATFORM_KEY_UP
    friend bool operator==(const RecordedKeyEvent&, const RecordedKeyEvent&) = default;
};

// Forgets the events and clock reads and restores every default.
void RecordingKeys_reset();

// The key events in the order they were sent.
const std::vector<RecordedKeyEvent>& RecordingKeys_events();

// For each recorded event, the number of clock reads made before it since the last reset.
const std::vector<long>& RecordingKeys_clockReadsBeforeEvents();

// Clock reads since the last reset.
long RecordingKeys_clockReads();

// Clock reads numbered firstRead to lastRead (counting from 1 after a reset) read 0; every
// other read gives its own number. (1, LONG_MAX) makes the clock read 0 always; (0, 0) never.
void RecordingKeys_setClockZero(long firstRead, long lastRead);

// The key state of Num Lock (0x90) as the platform reports it: bit 0 set while it is on; other
// bits (the platform sets the sign bit while the key is held) may be given too. 1 by default.
void RecordingKeys_setNumLock(int state);

// The layout's answer for one character: low byte the virtual-key code, bit 8 Shift; -1 none.
void RecordingKeys_setVkKeyScan(char c, int16_t result);

// The scan code returned for a virtual key (the whole value; the caller uses its low byte).
void RecordingKeys_setScanCode(unsigned virtualKey, unsigned scan);
