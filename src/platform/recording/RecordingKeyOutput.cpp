/*
 * Records key events in one recorder for the whole process instead of sending them, and answers
 * the platform's layout, scan-code, Num Lock and clock queries from its tables. The recorder is
 * built on first use with the US tables. RecordingKeys_reset empties it and rebuilds them, and the
 * setters change single entries after that. Each event also notes how many clock reads came before
 * it.
 */
#include "platform/recording/RecordingKeyOutput.h"

#include "core/VirtualKey.h"
#include "core/VirtualKeys.h"
#include "platform/KeyOutput.h"

namespace {

// Every function here reaches this through recorder(); clockReadsBeforeEvents has exactly one
// entry per entry of events, pushed together.
struct Recorder {
    std::vector<RecordedKeyEvent> events;
    std::vector<long> clockReadsBeforeEvents;
    long clockReads = 0;
    long clockZeroFirst = 0;
    long clockZeroLast = 0;
    int numLock = 1;
    int16_t vkKeyScan[256];
    unsigned scanCodes[256];
};

// The US layout: which key types each character, and whether it needs Shift.
void defaultLayout(int16_t (&table)[256])
{
    // All 256 byte values are filled through a char cast, so a negative char reaches the same
    // entry that PlatformKeys_vkKeyScan reads through its unsigned char index.
    for (int c = 0; c < 256; ++c)
        table[c] = VirtualKeys_usKeyScan(static_cast<char>(c));
}

// Set-1 scan codes of the US layout for the keys the engine types; 0 for the others.
void defaultScanCodes(unsigned (&table)[256])
{
    for (unsigned& s : table)
        s = 0;
    const char* qwerty[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const unsigned rowStart[] = {0x10, 0x1E, 0x2C};
    // Each row counts up from its start: 'Q' gets 0x10, 'W' 0x11, 'A' 0x1E, 'Z' 0x2C.
    for (int row = 0; row < 3; ++row)
        for (int i = 0; qwerty[row][i]; ++i)
            table[static_cast<unsigned char>(qwerty[row][i])] = rowStart[row] + i;
    // '1' gets 0x02 up to '9' at 0x0A, and '0' follows them at 0x0B.
    for (int d = 1; d <= 9; ++d)
        table['0' + d] = 0x01 + d;
    table['0'] = 0x0B;

    struct Key {
        unsigned vk;
        unsigned scan;
    };
    const Key keys[] = {
        {0x08, 0x0E}, {0x09, 0x0F}, {0x0C, 0x4C}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38}, {0x14, 0x3A},
        {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0x49}, {0x22, 0x51}, {0x23, 0x4F}, {0x24, 0x47}, {0x25, 0x4B}, {0x26, 0x48},
        {0x27, 0x4D}, {0x28, 0x50}, {0x2D, 0x52}, {0x2E, 0x53}, {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D}, {0x60, 0x52},
        {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47}, {0x68, 0x48},
        {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0x35}, {0x90, 0x45}, {0x91, 0x46},
        {0xBA, 0x27}, {0xBB, 0x0D}, {0xBC, 0x33}, {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29}, {0xDB, 0x1A},
        {0xDC, 0x2B}, {0xDD, 0x1B}, {0xDE, 0x28},
    };
    for (const Key& k : keys)
        table[k.vk] = k.scan;
    // 0x70 gets 0x3B up to 0x79 at 0x44; F11 and F12 do not continue that run.
    for (unsigned f = 0; f < 10; ++f)
        table[0x70 + f] = 0x3B + f; // F1..F10
    table[0x7A] = 0x57;             // F11
    table[0x7B] = 0x58;             // F12
}

Recorder& recorder()
{
    // A function-local static is built on the first call, so both tables are filled before any
    // query or setter uses them, whatever the order of calls.
    static Recorder r = [] {
        Recorder fresh;
        defaultLayout(fresh.vkKeyScan);
        defaultScanCodes(fresh.scanCodes);
        return fresh;
    }();
    return r;
}

} // namespace

void RecordingKeys_reset()
{
    Recorder& r = recorder();
    r.events.clear();
    r.clockReadsBeforeEvents.clear();
    r.clockReads = 0;
    r.clockZeroFirst = r.clockZeroLast = 0;
    r.numLock = 1;
    defaultLayout(r.vkKeyScan);
    defaultScanCodes(r.scanCodes);
}

const std::vector<RecordedKeyEvent>& RecordingKeys_events() { return recorder().events; }

const std::vector<long>& RecordingKeys_clockReadsBeforeEvents() { return recorder().clockReadsBeforeEvents; }

long RecordingKeys_clockReads() { return recorder().clockReads; }

void RecordingKeys_setClockZero(long firstRead, long lastRead)
{
    recorder().clockZeroFirst = firstRead;
    recorder().clockZeroLast = lastRead;
}

void RecordingKeys_setNumLock(int state) { recorder().numLock = state; }

void RecordingKeys_setVkKeyScan(char c, int16_t result)
{
    recorder().vkKeyScan[static_cast<unsigned char>(c)] = result;
}

// Only the low byte picks the entry: 0x141 sets the same entry as 0x41.
void RecordingKeys_setScanCode(unsigned virtualKey, unsigned scan) { recorder().scanCodes[virtualKey & 0xFF] = scan; }

void PlatformKeys_sendKeyEvent(uint8_t virtualKey, uint8_t scanCode, int flags)
{
    Recorder& r = recorder();
    r.events.push_back(RecordedKeyEvent{virtualKey, scanCode, flags});
    // The count of reads made before this event, so a test can see where the clock was read
    // between events.
    r.clockReadsBeforeEvents.push_back(r.clockReads);
}

unsigned PlatformKeys_mapVirtualKey(unsigned virtualKey)
{
    return virtualKey < 256 ? recorder().scanCodes[virtualKey] : 0;
}

// Only Num Lock has a state; every other key reads 0.
int PlatformKeys_getKeyState(int virtualKey) { return virtualKey == VKC_NUMLOCK ? recorder().numLock : 0; }

int16_t PlatformKeys_vkKeyScan(char c) { return recorder().vkKeyScan[static_cast<unsigned char>(c)]; }

long PlatformClock_read()
{
    Recorder& r = recorder();
    // Reads count from 1 and the counter still advances during zero reads: after a reset and
    // setClockZero(2, 3), reads give 1, 0, 0, 4.
    const long number = ++r.clockReads;
    if (number >= r.clockZeroFirst && number <= r.clockZeroLast)
        return 0;
    return number;
}
