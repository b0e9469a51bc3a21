#pragma once
#include "core/Syllable.h"

// What a symbol rule produces.
enum KvfOutputType { OUTPUT_CODE = 0, OUTPUT_SYLLABLE = 1, OUTPUT_STRING = 2 };

// Command numbers of OUTPUT_CODE; any other number does nothing.
enum KvfCommand {
    COMMAND_DELETE_SYLLABLE = 1,
    COMMAND_TOGGLE_KSHIFT = 2,
    COMMAND_TOGGLE_CAPS = 3,
    COMMAND_TOGGLE_NUM = 4,
    COMMAND_RESET = 5,
    COMMAND_TOGGLE_FUNC = 6,
};

struct output {
    int type;         // KvfOutputType
    int spaceBefore;  // 1..8
    int spaceAfter;   // 1..6 a spacing class; 0 and 7 carry the previous class over
    int capitalAfter; // 1 capital, 2 none, 0 and 3 carry over
    union {
        int code;
        const char* string;
        struct syllable syllable;
    } data;
};
