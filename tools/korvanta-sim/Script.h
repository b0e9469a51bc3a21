#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rules/source/ChordScript.h"

// Playing a chord script in time, as the simulated device does once the host has set it up.

// One byte the device sends, `atMicros` after the step began.
struct TimedByte {
    long long atMicros;
    uint8_t byte;
};

// The bytes of one step, with `repeatParam` the repeat setting in force, and how long the
// step lasts (a hold as long as it is held, a pause its time, a chord no time).
std::vector<TimedByte> Script_play(const ChordScriptStep& step, uint8_t repeatParam, long long* durationMicros);

// The repeat setting byte read as a keyboard's typematic byte: the delay before the first
// repeat (bits 5-6: 250, 500, 750, 1000 ms) and the time between repeats (bits 0-4: from
// 30 repeats a second at 0 down to 2 a second at 31).
long long Typematic_delayMicros(uint8_t repeatParam);
long long Typematic_periodMicros(uint8_t repeatParam);
