#pragma once
#include <cstdint>

// Alt + numeric keypad codes as Windows reads them, for outputs whose applications do not.
//
// Key events pass through a filter. A press of the left Alt key is held back until it is
// clear what it is for:
// - keypad digits (0x60 to 0x69) while it is held, with neither Control nor a Windows key
//   down, are collected and reach no application; at Alt's release the character with that
//   number comes out instead: the code page 850 character, or the Windows-1252 one when the
//   number began with 0; nothing for a number that is 0 modulo 256;
// - any other key pressed while it is held (a key that is not a modifier) lets the held Alt
//   press out first, then the key, so the application gets Alt + that key; digits collected
//   before it are dropped, and keypad digits that follow while Alt stays down pass as keys;
// - released with nothing between, it comes out as a press and a release.
// Shift, Control and the Windows keys pass at once and do not decide anything. The releases
// of collected digits are swallowed too.

struct AltCode {
    bool held;                // a left Alt press is being held back
    bool passed;              // the held press has gone out, Alt is down for the application
    uint8_t altKey;           // the virtual key of the Alt press (0x12 or 0xA4)
    int digits;               // keypad digits collected while held
    bool leadingZero;         // the first of them was 0
    unsigned number;          // their value modulo 256
    uint16_t swallowed;       // keypad digits whose press was collected and whose release is due
    uint8_t controlOrWinDown; // one bit for each Control and Windows key that is down
};

enum AltCodeStepKind { ALT_CODE_KEY, ALT_CODE_CHARACTER };

// What the output has to do for one incoming event: send a key event, or type a character.
struct AltCodeStep {
    AltCodeStepKind kind;
    uint8_t vk;         // ALT_CODE_KEY: the virtual key
    int flags;          // ALT_CODE_KEY: PLATFORM_KEY_UP, PLATFORM_KEY_EXTENDED
    uint32_t character; // ALT_CODE_CHARACTER: the Unicode character
};

void AltCode_reset(AltCode& alt);

// Takes one key event (flags as for PlatformKeys_sendKeyEvent) and writes what to do for it,
// in order, into `steps`; returns how many steps (0 to 2).
int AltCode_filter(AltCode& alt, uint8_t vk, int flags, AltCodeStep steps[2]);

// The Unicode character of a Windows-1252 byte (bytes that code page leaves undefined give
// the C1 control of the same number).
uint32_t AltCode_windows1252(uint8_t byte);
