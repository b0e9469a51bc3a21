#include "Script.h"

long long Typematic_delayMicros(uint8_t repeatParam) { return (1 + ((repeatParam >> 5) & 3)) * 250000LL; }

long long Typematic_periodMicros(uint8_t repeatParam)
{
    // (8 + bits 0-2) * 2^(bits 3-4) * 4.1667 ms: 33.3 ms at 0, 500 ms at 31.
    const long long a = repeatParam & 7, b = (repeatParam >> 3) & 3;
    return (8 + a) * (1LL << b) * 25000 / 6;
}

std::vector<TimedByte> Script_play(const ChordScriptStep& step, uint8_t repeatParam, long long* durationMicros)
{
    std::vector<TimedByte> bytes;
    *durationMicros = 0;
    switch (step.kind) {
    case ChordScriptStep::PAUSE: *durationMicros = step.millis * 1000LL; break;
    case ChordScriptStep::BYTES:
        for (uint8_t b : step.codes)
            bytes.push_back({0, b});
        break;
    case ChordScriptStep::CHORD:
    case ChordScriptStep::HOLD: {
        const long long held = step.kind == ChordScriptStep::HOLD ? step.millis * 1000LL : 0;
        for (uint8_t code : step.codes)
            bytes.push_back({0, code});
        if (held > 0)
            for (long long t = Typematic_delayMicros(repeatParam); t < held; t += Typematic_periodMicros(repeatParam))
                bytes.push_back({t, KORVANTA_KEY_REPEAT});
        for (uint8_t code : step.codes)
            bytes.push_back({held, static_cast<uint8_t>(code | KORVANTA_KEY_RELEASE)});
        bytes.push_back({held, KORVANTA_KEY_CHORD_END});
        *durationMicros = held;
        break;
    }
    }
    return bytes;
}
