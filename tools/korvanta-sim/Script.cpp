/*
 * Parses simulator scripts into steps and expands each step into timed device bytes. Script_parse
 * cuts comments, makes one step from each non-empty line, and reports the first bad line by its
 * number. Script_play expands one step into bytes stamped with microseconds from the step's start.
 * For a held chord it adds repeat bytes at the delay and period encoded in the device's repeat
 * parameter. The step's length comes back through durationMicros.
 */
#include "Script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/KeyNames.h"
#include "device/KorvantaKeyBytes.h"

static bool parseNumber(const std::string& word, int* value)
{
    // At most nine plain digits are accepted, with no sign, so the value always fits in an int:
    // 999999999 is the largest.
    if (word.empty() || word.size() > 9)
        return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    *value = std::atoi(word.c_str());
    return true;
}

static bool parseHexByte(const std::string& word, uint8_t* value)
{
    std::string digits = word;
    // The prefix is stripped only when more follows, so "0x" alone stays two characters long and
    // fails the digit check.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 2)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *value = static_cast<uint8_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

// Key names separated by spaces or '+'.
static bool parseKeys(std::istringstream& words, std::vector<uint8_t>* codes, std::string* error)
{
    std::string word;
    while (words >> word) {
        std::string name;
        // The loop runs one position past the end so that the last name in a word is looked up as
        // well. A '+' or the end of the word closes a name, and the empty names left by "++" or a
        // leading '+' are skipped; "a+b c" yields a, b, c in order.
        for (size_t i = 0; i <= word.size(); ++i) {
            if (i < word.size() && word[i] != '+') {
                name += word[i];
                continue;
            }
            if (name.empty())
                continue;
            const int code = KeyNames_code(name.c_str());
            if (code < 0) {
                *error = "unknown key '" + name + "'";
                return false;
            }
            codes->push_back(static_cast<uint8_t>(code));
            name.clear();
        }
    }
    // A line with no key names at all, such as "hold 100" with nothing after the time, is an
    // error.
    if (codes->empty()) {
        *error = "no keys";
        return false;
    }
    return true;
}

static bool parseLine(const std::string& line, std::vector<ScriptStep>* steps, std::string* error)
{
    std::istringstream words(line);
    std::string first;
    // Blank lines, including those emptied by cutting a comment, add no step.
    if (!(words >> first))
        return true;
    // A line whose first word is no keyword is a chord of key names, which is the kind the step
    // starts with.
    ScriptStep step{ScriptStep::CHORD, {}, 0};
    if (first == "pause" || first == "hold") {
        std::string number;
        // If no number follows, the string stays empty and parseNumber rejects it.
        words >> number;
        if (!parseNumber(number, &step.millis)) {
            *error = first + " needs a time in milliseconds";
            return false;
        }
        if (first == "pause") {
            step.kind = ScriptStep::PAUSE;
            std::string rest;
            if (words >> rest) {
                *error = "pause takes only a time";
                return false;
            }
            steps->push_back(step);
            return true;
        }
        step.kind = ScriptStep::HOLD;
        if (!parseKeys(words, &step.codes, error))
            return false;
    } else if (first == "press" || first == "release") {
        step.kind = ScriptStep::BYTES;
        if (!parseKeys(words, &step.codes, error))
            return false;
        // Release bytes are the same key codes with KORVANTA_KEY_RELEASE set.
        if (first == "release")
            for (uint8_t& code : step.codes)
                code |= KORVANTA_KEY_RELEASE;
    } else if (first == "end") {
        step.kind = ScriptStep::BYTES;
        step.codes = {KORVANTA_KEY_CHORD_END};
    } else if (first == "bytes") {
        step.kind = ScriptStep::BYTES;
        std::string word;
        while (words >> word) {
            uint8_t b = 0;
            if (!parseHexByte(word, &b)) {
                *error = "'" + word + "' is not a hexadecimal byte";
                return false;
            }
            step.codes.push_back(b);
        }
    } else {
        // The line is parsed again from its start, because its first word was a key name rather
        // than a keyword.
        std::istringstream keys(line);
        if (!parseKeys(keys, &step.codes, error))
            return false;
    }
    steps->push_back(step);
    return true;
}

bool Script_parse(const std::string& text, std::vector<ScriptStep>* steps, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::string reason;
        if (!parseLine(line, steps, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

// Bits 5 and 6 choose the delay in quarter seconds: 0x00 gives 250000 and 0x60 gives 1000000
// microseconds.
long long Typematic_delayMicros(uint8_t repeatParam) { return (1 + ((repeatParam >> 5) & 3)) * 250000LL; }

long long Typematic_periodMicros(uint8_t repeatParam)
{
    // (8 + bits 0-2) * 2^(bits 3-4) * 4.1667 ms: 33.3 ms at 0, 500 ms at 31.
    const long long a = repeatParam & 7, b = (repeatParam >> 3) & 3;
    // For example, 0x0B gives a = 3 and b = 1, so (8 + 3) * 2 * 25000 / 6 = 91666 microseconds
    // after integer division.
    return (8 + a) * (1LL << b) * 25000 / 6;
}

std::vector<TimedByte> Script_play(const ScriptStep& step, uint8_t repeatParam, long long* durationMicros)
{
    std::vector<TimedByte> bytes;
    *durationMicros = 0;
    switch (step.kind) {
    case ScriptStep::PAUSE: *durationMicros = step.millis * 1000LL; break;
    case ScriptStep::BYTES:
        for (uint8_t b : step.codes)
            bytes.push_back({0, b});
        break;
    // A plain chord sends its presses, releases and chord end all at time 0, while a hold moves
    // the releases and the chord end to the hold time.
    case ScriptStep::CHORD:
    case ScriptStep::HOLD: {
        const long long held = step.kind == ScriptStep::HOLD ? step.millis * 1000LL : 0;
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
