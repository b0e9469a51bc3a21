#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/KorvantaKeyBytes.h"

// A chord script: the keys a device sends, one step a line, written with the device's key
// names. '#' starts a comment; blank lines are ignored. A line is one of:
//   L1 M2 R3           a chord (names separated by spaces or '+'): each key pressed in
//                      order, each released in the same order, then the chord end
//   hold MS KEYS       a chord held MS milliseconds, repeating as the device's typematic
//                      setting says (only a player that keeps time plays it)
//   pause MS           nothing for MS milliseconds
//   press KEYS         the press bytes alone
//   release KEYS       the release bytes alone
//   end                the chord-end byte alone
//   bytes 08 0x84 EF   any bytes, one or two hexadecimal digits each
// The simulator plays scripts in time; kvfc and the tests turn them into device bytes.

struct ChordScriptStep {
    enum Kind { CHORD, HOLD, PAUSE, BYTES } kind;
    std::vector<uint8_t> codes; // CHORD, HOLD: key codes in press order; BYTES: the bytes
    int millis;                 // HOLD, PAUSE
    int line;                   // where the step stands in the script, from 1
};

// Parses the script text, appending its steps. On an error returns false with
// "line N: ..." in `error`.
bool ChordScript_parse(const std::string& text, std::vector<ChordScriptStep>* steps, std::string* error);

// The bytes a step sends when nothing waits between them: a chord's presses, releases and
// chord end; the bytes of press, release, end and bytes lines; nothing for a pause. A held
// chord repeats only in time, so it has no such bytes: false.
bool ChordScriptStep_bytes(const ChordScriptStep& step, std::vector<uint8_t>* bytes);
