#pragma once
#include <cstdint>

// What the key output needs from the operating system. Key codes are Windows virtual-key
// codes on every platform; an implementation elsewhere maps them to its own keys.

constexpr int PLATFORM_KEY_EXTENDED = 0x0001;
constexpr int PLATFORM_KEY_UP = 0x0002;

// One key event into the system's input stream: flags 0 is a key-down, PLATFORM_KEY_UP a
// key-up, PLATFORM_KEY_EXTENDED marks an extended key.
void PlatformKeys_sendKeyEvent(uint8_t virtualKey, uint8_t scanCode, int flags);

// The key events sent so far leave for the system now, in their order. An output may hold
// events back until this call, so that the events of one chord leave together; the engine
// calls it once a chord's typing is done, before it waits for the device again.
void PlatformKeys_flush();

// The scan code of a virtual key in the current layout (the low byte is the code); 0 if none.
unsigned PlatformKeys_mapVirtualKey(unsigned virtualKey);

// The state of a key; for a toggle key such as Num Lock (0x90) bit 0 is 1 while it is on.
int PlatformKeys_getKeyState(int virtualKey);

// The key that types a character in the current layout: the low byte is the virtual-key
// code, bit 8 Shift, bit 9 Control, bit 10 Alt; -1 when the layout has no key for it.
int16_t PlatformKeys_vkKeyScan(char c);

// The process clock.
long PlatformClock_read();
