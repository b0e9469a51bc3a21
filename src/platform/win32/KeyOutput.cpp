/*
 * Windows key output: each call goes straight to the matching Win32 or C library call.
 */
#include "platform/KeyOutput.h"

#include <ctime>
#include <windows.h>

void PlatformKeys_sendKeyEvent(uint8_t virtualKey, uint8_t scanCode, int flags)
{
    // The flags go through unchanged as keybd_event's flags word.
    keybd_event(virtualKey, scanCode, static_cast<DWORD>(flags), 0);
}

// keybd_event hands each event to the system at once.
void PlatformKeys_flush() {}

unsigned PlatformKeys_mapVirtualKey(unsigned virtualKey) { return MapVirtualKeyA(virtualKey, 0); }

int PlatformKeys_getKeyState(int virtualKey) { return GetKeyState(virtualKey); }

int16_t PlatformKeys_vkKeyScan(char c) { return VkKeyScanA(c); }

// The clock counts std::clock ticks.
long PlatformClock_read() { return static_cast<long>(std::clock()); }
