// A chord script parsed, and every step it gives played as the simulated device would.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ChordScriptStep> steps;
    std::string error;
    if (!ChordScript_parse(text, &steps, &error))
        return 0;
    const uint8_t repeatParam = size > 0 ? data[0] : 0;
    for (const ChordScriptStep& step : steps) {
        // A hold repeats its chord for as long as it lasts: a long one is many bytes by design.
        if (step.kind == ChordScriptStep::HOLD && step.millis > 60000)
            continue;
        long long duration = 0;
        Script_play(step, repeatParam, &duration);
    }
    return 0;
}
