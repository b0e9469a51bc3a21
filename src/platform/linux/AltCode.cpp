/*
 * Filters outgoing key events so that left Alt plus keypad digits becomes one typed character,
 * keeping every decision in one AltCode state that the caller resets and then passes with each
 * event. AltCode_filter tracks Control and Windows keys, holds back the Alt press, collects digits
 * and swallows their releases, and returns up to two steps for the caller to carry out in order.
 * Bytes 0x80 to 0x9F are looked up in a 32-entry table; every other byte keeps its value.
 */
#include "platform/linux/AltCode.h"

#include "platform/KeyOutput.h"
#include "core/CodePage850.h"
#include "core/VirtualKey.h"
#include "core/VirtualKeys.h"

namespace {

// The bit of a Control or Windows key in AltCode::controlOrWinDown; 0 for other keys.
uint8_t controlOrWinBit(uint8_t vk)
{
    switch (vk) {
    case VKC_CONTROL: return 0x01;
    case VKC_LCONTROL: return 0x02;
    case VKC_RCONTROL: return 0x04;
    case VKC_LWIN: return 0x08;
    case VKC_RWIN: return 0x10;
    default: return 0;
    }
}

bool isAlt(uint8_t vk, int flags)
{
    // The extended Alt is the right one, AltGr on many layouts: it types no codes.
    return (vk == VKC_MENU && !(flags & PLATFORM_KEY_EXTENDED)) || vk == VKC_LMENU;
}

AltCodeStep key(uint8_t vk, int flags) { return AltCodeStep{ALT_CODE_KEY, vk, flags, 0}; }

} // namespace

void AltCode_reset(AltCode& alt) { alt = AltCode{}; }

uint32_t AltCode_windows1252(uint8_t byte)
{
    static const uint16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80];
    return byte;
}

int AltCode_filter(AltCode& alt, uint8_t vk, int flags, AltCodeStep steps[2])
{
    const bool up = (flags & PLATFORM_KEY_UP) != 0;
    // Control and Windows keys always pass; their down bits only stop digits from being collected
    // below.
    if (const uint8_t bit = controlOrWinBit(vk)) {
        alt.controlOrWinDown = static_cast<uint8_t>(up ? alt.controlOrWinDown & ~bit : alt.controlOrWinDown | bit);
        steps[0] = key(vk, flags);
        return 1;
    }
    const bool keypadDigit = vk >= VKC_NUMPAD0 && vk <= VKC_NUMPAD9;
    const uint16_t digitBit = keypadDigit ? static_cast<uint16_t>(1u << (vk - VKC_NUMPAD0)) : 0;

    if (isAlt(vk, flags)) {
        if (!up) {
            // A repeated Alt press is dropped while held back, and passes once Alt has gone out.
            if (alt.held) // a second press while held or down changes nothing
                return alt.passed ? (steps[0] = key(vk, flags), 1) : 0;
            alt.held = true;
            alt.passed = false;
            alt.altKey = vk;
            alt.digits = 0;
            alt.leadingZero = false;
            alt.number = 0;
            return 0;
        }
        if (!alt.held) {
            steps[0] = key(vk, flags);
            return 1;
        }
        alt.held = false;
        if (alt.passed) {
            // The stored Alt key is released, matching the press that went out.
            steps[0] = key(alt.altKey, flags);
            return 1;
        }
        if (alt.digits > 0) {
            const uint8_t byte = static_cast<uint8_t>(alt.number);
            if (byte == 0)
                return 0;
            steps[0] = AltCodeStep{ALT_CODE_CHARACTER, 0, 0,
                                   alt.leadingZero ? AltCode_windows1252(byte) : CodePage850_toUnicode(byte)};
            return 1;
        }
        // Alt alone is replayed as a press and a release, without the extended flag.
        steps[0] = key(alt.altKey, 0);
        steps[1] = key(alt.altKey, PLATFORM_KEY_UP);
        return 2;
    }

    if (up) {
        // The release of a collected digit goes nowhere, so the application sees no unmatched
        // key-up.
        if (alt.swallowed & digitBit) {
            alt.swallowed = static_cast<uint16_t>(alt.swallowed & ~digitBit);
            return 0;
        }
        steps[0] = key(vk, flags);
        return 1;
    }
    if (!alt.held || alt.passed || VirtualKeys_isModifier(vk)) {
        steps[0] = key(vk, flags);
        return 1;
    }
    if (keypadDigit && alt.controlOrWinDown == 0) {
        const unsigned digit = vk - VKC_NUMPAD0;
        if (alt.digits == 0)
            alt.leadingZero = digit == 0;
        ++alt.digits;
        // Only the low byte counts: Alt+2,5,7 gives 2, 25, then 257 % 256 = 1.
        alt.number = (alt.number * 10 + digit) % 256;
        alt.swallowed = static_cast<uint16_t>(alt.swallowed | digitBit);
        return 0;
    }
    // Alt is for this key, not for a code.
    alt.passed = true;
    // Collected digits are dropped; the held Alt goes out before the key.
    alt.digits = 0;
    steps[0] = key(alt.altKey, 0);
    steps[1] = key(vk, flags);
    return 2;
}
