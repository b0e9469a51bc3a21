// A key output that only counts: benchmarks measure the engine, not a key sink.
#include <cstdint>

#include "platform/KeyOutput.h"

long benchKeyEvents = 0;

void PlatformKeys_sendKeyEvent(uint8_t, uint8_t, int) { ++benchKeyEvents; }
void PlatformKeys_flush() {}
unsigned PlatformKeys_mapVirtualKey(unsigned virtualKey) { return virtualKey & 0x7F; }
int PlatformKeys_getKeyState(int) { return 1; }
int16_t PlatformKeys_vkKeyScan(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<int16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<int16_t>(0x100 | c);
    return 0x20;
}
long PlatformClock_read() { return 1; }
