#pragma once
#include <cstdint>

// The bytes the device sends while its keys are used: a key's code when the key goes down,
// the code with KORVANTA_KEY_RELEASE set when it comes up, KORVANTA_KEY_REPEAT at the repeat
// rate while a chord is held past the repeat delay, and KORVANTA_KEY_CHORD_END once the chord
// is complete.
inline constexpr uint8_t KORVANTA_KEY_RELEASE = 0x80;
inline constexpr uint8_t KORVANTA_KEY_REPEAT = 0xEF;
inline constexpr uint8_t KORVANTA_KEY_CHORD_END = 0xFF;
