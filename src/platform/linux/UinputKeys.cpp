/*
 * Drives a uinput virtual keyboard. Open declares every evdev key the virtual-key map can produce,
 * plus the lock LEDs, then creates the device. Each virtual key event passes through the Alt-code
 * filter and becomes key events or a typed character, queued in `pending` until flush writes them.
 * `down` records the keys this output holds, so releases of keys never pressed are dropped and
 * close can release the rest.
 */
#include "platform/linux/UinputKeys.h"

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <linux/uinput.h>

#include "core/VirtualKeys.h"
#include "platform/linux/AltCode.h"
#include "platform/linux/UinputSystem.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/KeyOutput.h"

namespace {

// The uinput file descriptor; -1 while closed, which makes sending, flushing and LED reading do
// nothing.
int device = -1;
std::bitset<KEY_CNT> down; // evdev keys this output holds down
AltCode alt;
int numLock = 0;
std::vector<input_event> pending; // written at the next flush

void emit(unsigned type, unsigned code, int value)
{
    input_event event{};
    event.type = static_cast<uint16_t>(type);
    event.code = static_cast<uint16_t>(code);
    event.value = value;
    pending.push_back(event);
}

void sendKey(unsigned evdevKey, bool up)
{
    if (evdevKey == 0 || evdevKey >= KEY_CNT)
        return;
    if (up && !down[evdevKey])
        return;
    // A second press of a key that is down is a repeat (2): the kernel drops a plain one.
    const int value = up ? 0 : down[evdevKey] ? 2 : 1;
    down[evdevKey] = !up;
    // Each key event is a report of its own: readers may merge the keys of one report.
    emit(EV_KEY, evdevKey, value);
    emit(EV_SYN, SYN_REPORT, 0);
}

// A character from an Alt + keypad code: typed when a US layout has a key for it.
void typeCharacter(uint32_t character)
{
    if (character >= 0x80)
        return;
    const int16_t scan = VirtualKeys_usKeyScan(static_cast<char>(character));
    // No key (-1), or a result with a bit of 0x600 set, is dropped. Bit 0x100 asks for Shift,
    // which is pressed and released around the key only when neither Shift is already down.
    if (scan == -1 || (scan & 0x600) != 0)
        return;
    const unsigned key = VirtualKeyMap_evdevKey(static_cast<uint8_t>(scan & 0xFF), false);
    const bool shift = (scan & 0x100) && !down[KEY_LEFTSHIFT] && !down[KEY_RIGHTSHIFT];
    if (shift)
        sendKey(KEY_LEFTSHIFT, false);
    sendKey(key, false);
    sendKey(key, true);
    if (shift)
        sendKey(KEY_LEFTSHIFT, true);
}

void readLeds()
{
    input_event event{};
    // The device is non-blocking, so the loop ends as soon as no event waits; the last Num Lock
    // LED event read wins.
    while (UinputSystem_read(device, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
        if (event.type == EV_LED && event.code == LED_NUML)
            numLock = event.value != 0;
}

int fail(char* error, size_t size, const char* what, const char* path, int err)
{
    std::snprintf(error, size, "%s %s: %s", what, path, std::strerror(err));
    if (device >= 0)
        UinputSystem_close(device);
    device = -1;
    return 0;
}

} // namespace

int UinputKeys_open(const char* path, char* error, size_t size)
{
    UinputKeys_close();
    device = UinputSystem_open(path);
    // `errno` is read as the argument before fail closes anything, so the message keeps the open
    // failure's reason.
    if (device < 0)
        return fail(error, size, "cannot open", path, errno);

    std::bitset<KEY_CNT> keys;
    // Declares to uinput, before the device is created, each key that sendKey can be given,
    // whether the virtual key is marked extended or not.
    for (int vk = 0; vk < 256; ++vk)
        for (bool extended : {false, true})
            if (const unsigned key = VirtualKeyMap_evdevKey(static_cast<uint8_t>(vk), extended))
                keys[key] = true;
    bool ok = UinputSystem_ioctlValue(device, UI_SET_EVBIT, EV_KEY) == 0;
    // Once `ok` is false no further ioctl runs, so errno still holds the reason of the one that
    // failed.
    for (unsigned key = 0; ok && key < KEY_CNT; ++key)
        if (keys[key])
            ok = UinputSystem_ioctlValue(device, UI_SET_KEYBIT, static_cast<int>(key)) == 0;
    // The LEDs, so that the system tells this keyboard when Num Lock changes.
    ok = ok && UinputSystem_ioctlValue(device, UI_SET_EVBIT, EV_LED) == 0;
    for (int led : {LED_NUML, LED_CAPSL, LED_SCROLLL})
        ok = ok && UinputSystem_ioctlValue(device, UI_SET_LEDBIT, led) == 0;
    if (!ok)
        return fail(error, size, "cannot set up a keyboard on", path, errno);

    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.version = 1;
    std::snprintf(setup.name, sizeof setup.name, "Korvanta virtual keyboard");
    if (UinputSystem_ioctlPointer(device, UI_DEV_SETUP, &setup) != 0 ||
        UinputSystem_ioctlValue(device, UI_DEV_CREATE, 0) != 0)
        return fail(error, size, "cannot create a keyboard on", path, errno);

    // State is reset only once the device exists; Num Lock reads as off until the system sends an
    // LED event.
    down.reset();
    pending.clear();
    AltCode_reset(alt);
    numLock = 0;
    return 1;
}

void UinputKeys_close()
{
    if (device < 0)
        return;
    for (unsigned key = 0; key < KEY_CNT; ++key)
        if (down[key])
            sendKey(key, true);
    // Flushed before UI_DEV_DESTROY so that the releases are written while the keyboard still
    // exists.
    UinputKeys_flush();
    UinputSystem_ioctlValue(device, UI_DEV_DESTROY, 0);
    UinputSystem_close(device);
    device = -1;
    AltCode_reset(alt);
}

void UinputKeys_sendKeyEvent(uint8_t virtualKey, int flags)
{
    if (device < 0)
        return;
    AltCodeStep steps[2];
    // One event gives at most two steps, each either a whole character or a key event to pass on.
    const int count = AltCode_filter(alt, virtualKey, flags, steps);
    for (int i = 0; i < count; ++i) {
        if (steps[i].kind == ALT_CODE_CHARACTER)
            typeCharacter(steps[i].character);
        else
            sendKey(VirtualKeyMap_evdevKey(steps[i].vk, (steps[i].flags & PLATFORM_KEY_EXTENDED) != 0),
                    (steps[i].flags & PLATFORM_KEY_UP) != 0);
    }
}

void UinputKeys_flush()
{
    if (device < 0 || pending.empty())
        return;
    // The events have no error channel: a lost write loses them, nothing more.
    (void)UinputSystem_write(device, pending.data(), pending.size() * sizeof(input_event));
    // Cleared whatever the write returned, so a failed write is never retried at a later flush.
    pending.clear();
}

int UinputKeys_numLock()
{
    if (device >= 0)
        readLeds();
    return numLock;
}
