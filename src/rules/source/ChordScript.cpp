/*
 * Turns chord-script text into steps and steps into the bytes a device would send.
 * ChordScript_parse strips comments and carriage returns, then hands each line to parseLine.
 * parseLine chooses the step kind by the first word and uses parseNumber for times, parseHexByte
 * for raw bytes and parseKeys for key names. The first bad line stops parsing, with its number in
 * the error. ChordScriptStep_bytes later expands one step at a time, marking releases by OR-ing
 * KORVANTA_KEY_RELEASE into a key code.
 */
#include "rules/source/ChordScript.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/KeyNames.h"

// At most nine digits keeps atoi inside int range. No sign is accepted, so "250" gives 250 while
// "-5" and "" are rejected.
static bool parseNumber(const std::string& word, int* value)
{
    if (word.empty() || word.size() > 9)
        return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    *value = std::atoi(word.c_str());
    return true;
}

// An optional 0x prefix, then one or two hex digits: "0x84" gives 0x84 and "8" gives 8. A bare
// "0x" keeps its 'x' and fails, and "0x123" is too long.
static bool parseHexByte(const std::string& word, uint8_t* value)
{
    std::string digits = word;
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
        // The loop runs to i == size so the last name in a word is flushed. '+' ends a name, so
        // "L1+M2" gives L1 then M2. Empty names from "++" or an edge '+' are skipped.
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
    // A line with no key names at all is an error, not an empty step.
    if (codes->empty()) {
        *error = "no keys";
        return false;
    }
    return true;
}

static bool parseLine(const std::string& line, int number, std::vector<ChordScriptStep>* steps, std::string* error)
{
    std::istringstream words(line);
    std::string first;
    // A blank or comment-only line adds no step and is not an error.
    if (!(words >> first))
        return true;
    // Defaults to a chord with no codes and no time, tagged with its script line.
    ChordScriptStep step{ChordScriptStep::CHORD, {}, 0, number};
    if (first == "pause" || first == "hold") {
        std::string time;
        // With no time word, time stays empty and parseNumber rejects it.
        words >> time;
        if (!parseNumber(time, &step.millis)) {
            *error = first + " needs a time in milliseconds";
            return false;
        }
        if (first == "pause") {
            step.kind = ChordScriptStep::PAUSE;
            std::string rest;
            if (words >> rest) {
                *error = "pause takes only a time";
                return false;
            }
            steps->push_back(step);
            return true;
        }
        step.kind = ChordScriptStep::HOLD;
        if (!parseKeys(words, &step.codes, error))
            return false;
    } else if (first == "press" || first == "release") {
        step.kind = ChordScriptStep::BYTES;
        if (!parseKeys(words, &step.codes, error))
            return false;
        // The same key names as press, each with the release bit set.
        if (first == "release")
            for (uint8_t& code : step.codes)
                code |= KORVANTA_KEY_RELEASE;
    } else if (first == "end") {
        step.kind = ChordScriptStep::BYTES;
        step.codes = {KORVANTA_KEY_CHORD_END};
    } else if (first == "bytes") {
        step.kind = ChordScriptStep::BYTES;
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
        // A chord line's first word is itself a key, so the whole line is read again from the
        // start.
        std::istringstream keys(line);
        if (!parseKeys(keys, &step.codes, error))
            return false;
    }
    steps->push_back(step);
    return true;
}

bool ChordScript_parse(const std::string& text, std::vector<ChordScriptStep>* steps, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // '#' truncates anywhere in the line, bytes lines included.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        if (!line.empty() && line.back() == '\r') // a script saved with Windows line ends
            line.pop_back();
        std::string reason;
        if (!parseLine(line, number, steps, &reason)) {
            *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

bool ChordScriptStep_bytes(const ChordScriptStep& step, std::vector<uint8_t>* bytes)
{
    switch (step.kind) {
    // A pause sends nothing but still succeeds, so players can keep going.
    case ChordScriptStep::PAUSE: return true;
    case ChordScriptStep::HOLD: return false;
    case ChordScriptStep::BYTES: bytes->insert(bytes->end(), step.codes.begin(), step.codes.end()); return true;
    // Example: codes [a, b] give a, b, a|RELEASE, b|RELEASE, then the chord end.
    case ChordScriptStep::CHORD:
        bytes->insert(bytes->end(), step.codes.begin(), step.codes.end());
        for (uint8_t code : step.codes)
            bytes->push_back(static_cast<uint8_t>(code | KORVANTA_KEY_RELEASE));
        bytes->push_back(KORVANTA_KEY_CHORD_END);
        return true;
    }
    // Reached only for a kind outside the four listed.
    return false;
}
