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
}

void SetDelay(int millis) { delay = millis; }

void PressKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended)
{
    SendKeyEvent(virtualKeyCode, scanCode, extended ? PLATFORM_KEY_EXTENDED : 0);
}

void ReleaseKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended)
{
    SendKeyEvent(virtualKeyCode, scanCode, PLATFORM_KEY_UP | (extended ? PLATFORM_KEY_EXTENDED : 0));
}
