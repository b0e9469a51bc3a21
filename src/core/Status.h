#pragma once
#include <cstdint>

// What one typed unit leaves for the next. One instance per connection, owned by the
// chord input and handed by pointer to the interpreter and the syllable output.
struct status {
    int32_t currentRepeating;
    int32_t previousRepeating;
    int32_t currentCapitalAfter;
    int32_t previousCapitalAfter;
    int32_t currentSpaceAfter;
    int32_t previousSpaceAfter;
    int32_t kshiftLock;
    int32_t capsLock;
    int32_t numLock;
    int32_t funcLock;
};

// Spacing classes: what a unit leaves for the space-before decision of the next one.
enum SpacingClass {
    SPACING_SYMBOL_1 = 1,  // symbol rule asking for a space after it
    SPACING_NONE = 2,      // start, empty history, repetition, pending dead keys
    SPACING_LEFT_ONLY = 3, // language syllable from left keys only: joined
    SPACING_MIDDLE = 4,    // language syllable with middle and no right keys
    SPACING_RIGHT = 5,     // language syllable with right keys
    SPACING_SYMBOL_6 = 6,  // symbol rule asking for class 6
};

enum LockFlag {
    LOCK_CAPS = 0x01,
    LOCK_FUNC = 0x02,
    LOCK_NUM = 0x04,
    LOCK_KSHIFT = 0x08,
};

// The start values of a connection: no repetition, a capital first, no space before the
// first unit, all locks off. The previous fields are set before every chord.
void status_reset(status& s);

// The four locks as one integer of LockFlag bits.
int calculateLockFlags(const status& s);
