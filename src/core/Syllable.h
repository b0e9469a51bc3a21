#pragma once
#include <cstdint>
#include "core/VirtualKey.h"

// A sequence of key instructions and the number of characters they put into the text.
// length > 0: remembered for deletion; 0: typing it clears the deletion history;
// negative: the history is left alone. `keys` is not owned.
struct syllable {
    int32_t keyCount;
    virtualKey* keys;
    int32_t length;
};
