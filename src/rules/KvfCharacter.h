#pragma once
#include <cstdint>

// Texts are single bytes of IBM code page 850. The marker byte protects the character
// behind it from losing or taking an accent; it never reaches the output.
constexpr unsigned char KVF_ACCENT_MARKER = 0xFA;

enum KvfAccent : unsigned char {
    ACCENT_ACUTE = 0x27,
    ACCENT_GRAVE = 0x60,
    ACCENT_CIRCUMFLEX = 0x5E,
    ACCENT_TILDE = 0x7E,
    ACCENT_DIAERESIS = 0x22,
};

char KvfCharacter_toUpper(char c);

// Puts the accent the chord's special keys select on the text's first letter that takes
// it (after stripping the text's own accents) and removes the markers, in place. Returns
// the accent character when no letter could take it, else 0.
char KvfCharacter_processAccents(char* output, int16_t special);
