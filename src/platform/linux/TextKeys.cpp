#include "platform/linux/TextKeys.h"

#include <string>

#include "core/TypedText.h"
#include "platform/KeyOutput.h"

namespace {

FILE* out = nullptr;
TypedText typed;
size_t written = 0;    // units of `typed` already written
bool lineOpen = false; // text written since the last line end
int numLock = 1;

} // namespace

void TextKeys_open(FILE* stream)
{
    out = stream;
    TypedText_reset(typed);
    written = 0;
    lineOpen = false;
    numLock = 1;
}

void TextKeys_close()
{
    if (out && lineOpen) {
        std::fputc('\n', out);
        std::fflush(out);
    }
    out = nullptr;
    TypedText_reset(typed);
    written = 0;
    lineOpen = false;
}

void TextKeys_sendKeyEvent(uint8_t virtualKey, int flags)
{
    const bool up = (flags & PLATFORM_KEY_UP) != 0;
    if (virtualKey == 0x90 && !up)
        numLock = !numLock;
    if (!out)
        return;
    TypedText_keyEvent(typed, virtualKey, up);
    // One event adds one unit or takes the last one back.
    if (typed.units.size() < written) {
        for (; written > typed.units.size(); --written)
            std::fputs("\b \b", out);
    }
    for (; written < typed.units.size(); ++written) {
        const std::string& unit = typed.units[written];
        std::fputs(unit.c_str(), out);
        lineOpen = unit != "\n";
    }
    // Keep the memory bounded. Backspaces can only take back what the engine remembers (a few
    // dozen syllables), so the last 2048 units are more than enough to keep.
    if (typed.units.size() > 4096) {
        typed.units.erase(typed.units.begin(), typed.units.begin() + 2048);
        written -= 2048;
    }
    std::fflush(out);
}

int TextKeys_numLock() { return numLock; }
