#include "output/Keyboard.h"

#include <atomic>

#include "platform/KeyOutput.h"

namespace {

int delay = 0;

// Set by another thread (the program ending); read by the typing thread before every event.
std::atomic<bool> stopped{false};

// The keys pressed and not yet released, with what their key-up needs; typing thread only.
struct HeldKey {
    bool down;
    uint8_t scanCode;
    int extendedFlag;
};
HeldKey held[256];

void SendKeyEvent(uint8_t virtualKeyCode, uint8_t scanCode, int flags)
{
    // The wait is counted in clock reads, not measured; a clock that reads 0 ends it, and so
    // does a stop.
    for (int i = 0; i < delay && !stopped.load(); ++i)
        if (PlatformClock_read() == 0)
            break;
    // Once stopped, only a key that is really down may still go up; nothing new goes down.
    const bool up = (flags & PLATFORM_KEY_UP) != 0;
    if (stopped.load() && (!up || !held[virtualKeyCode].down))
        return;
    PlatformKeys_sendKeyEvent(virtualKeyCode, scanCode, flags);
    held[virtualKeyCode] = HeldKey{!up, scanCode, flags & PLATFORM_KEY_EXTENDED};
    // The wait is there for the application to see the events apart: each one leaves before
    // the next wait.
    if (delay > 0)
        PlatformKeys_flush();
}

} // namespace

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

void RequestTypingStop() { stopped = true; }

void AllowTyping() { stopped = false; }

int IsTypingStopped() { return stopped.load() ? 1 : 0; }

void ReleaseHeldKeys()
{
    for (int code = 0; code < 256; ++code)
        if (held[code].down)
            SendKeyEvent(static_cast<uint8_t>(code), held[code].scanCode, PLATFORM_KEY_UP | held[code].extendedFlag);
}
