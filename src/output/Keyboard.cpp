#include "output/Keyboard.h"

#include "platform/KeyOutput.h"

static int delay = 0;

static void SendKeyEvent(uint8_t virtualKeyCode, uint8_t scanCode, int flags)
{
    // The wait is counted in clock reads, not measured; a clock that reads 0 ends it.
    for (int i = 0; i < delay; ++i)
        if (PlatformClock_read() == 0)
            break;
    PlatformKeys_sendKeyEvent(virtualKeyCode, scanCode, flags);
    // The wait is there for the application to see the events apart: each one leaves before
    // the next wait.
    if (delay > 0)
        PlatformKeys_flush();
}

void SetDelay(int millis) { delay = millis; }

void FlushKeyEvents() { PlatformKeys_flush(); }

void PressKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended)
{
    SendKeyEvent(virtualKeyCode, scanCode, extended ? PLATFORM_KEY_EXTENDED : 0);
}

void ReleaseKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended)
{
    SendKeyEvent(virtualKeyCode, scanCode, PLATFORM_KEY_UP | (extended ? PLATFORM_KEY_EXTENDED : 0));
}
