/*
 * Maps between the numbers a rule file stores and the words rule source uses: device keys by group
 * and bit through the InputTranslation table and KeyNames, key groups, key flags and commands.
 * Lookups by name return -1 or 0 for unknown input, and lookups by number return null or an empty
 * string. KvfRuleNames_chord builds a whole chord's text from the per-key lookup.
 */
#include "rules/source/KvfRuleNames.h"

#include <cstdio>

#include "core/KeyNames.h"

namespace {

const char* const groupNames[] = {"left", "middle", "right", "function", "special"};

// Indexed by command code; slot 0 is null because code 0 has no name, while commandMeanings uses
// slot 0 for "nothing".
const char* const commandNames[] = {nullptr, "delete", "kshift", "caps", "num", "reset", "func"};
const char* const commandMeanings[] = {"nothing",
                                       "deletes the last syllable",
                                       "toggles the KShift lock",
                                       "toggles the caps lock",
                                       "toggles the num lock",
                                       "releases all locks and held keys",
                                       "toggles the func lock"};

const char* const flagNames[KVF_FLAG_NAME_COUNT] = {"press", "release", "keep", "extended", "numlock"};

} // namespace

const char* KvfRuleNames_deviceKey(int group, int bit)
{
    // Scans codes from 1 upward, so if several keys set the same group and bit, the lowest code's
    // name is returned.
    for (int code = 1; code < KVF_KEY_CODE_COUNT; ++code)
        if (InputTranslation[code].group == group && InputTranslation[code].bit == bit)
            return KeyNames_name(code);
    return nullptr;
}

int KvfRuleNames_findDeviceKey(const std::string& name, int* group, int* bit)
{
    const int code = KeyNames_code(name.c_str());
    // Codes outside the table and keys with a negative group are rejected.
    if (code <= 0 || code >= KVF_KEY_CODE_COUNT || InputTranslation[code].group < 0)
        return 0;
    *group = InputTranslation[code].group;
    *bit = InputTranslation[code].bit;
    return 1;
}

int KvfRuleNames_findGroup(const std::string& name)
{
    for (int g = 0; g < 5; ++g)
        if (name == groupNames[g])
            return g;
    return -1;
}

const char* KvfRuleNames_groupName(int group) { return group >= 0 && group < 5 ? groupNames[group] : ""; }

std::string KvfRuleNames_chord(const keys& chord)
{
    const int16_t sets[5] = {chord.left, chord.middle, chord.right, chord.function, chord.special};
    static const int order[5] = {KEY_GROUP_SPECIAL, KEY_GROUP_LEFT, KEY_GROUP_MIDDLE, KEY_GROUP_RIGHT,
                                 KEY_GROUP_FUNCTION};
    std::string text;
    for (int g : order) {
        // The cast through uint16_t keeps a negative word (bit 15 set) from spreading its sign
        // into bits above 15.
        const unsigned set = static_cast<uint16_t>(sets[g]);
        unsigned rest = 0;
        for (int b = 0; b < 16; ++b) {
            if (!(set & (1u << b)))
                continue;
            if (const char* name = KvfRuleNames_deviceKey(g, b)) {
                if (!text.empty())
                    text += '+';
                text += name;
            } else {
                rest |= 1u << b;
            }
        }
        // A group's unnamed bits go into one raw part after its named keys, e.g. left bits 0x1001
        // where only bit 0 has a name K give "K+left:0x1000".
        if (rest) {
            char raw[32];
            std::snprintf(raw, sizeof raw, "%s%s:0x%04X", text.empty() ? "" : "+", groupNames[g], rest);
            text += raw;
        }
    }
    return text.empty() ? "-" : text;
}

const char* KvfRuleNames_flag(int index) { return index >= 0 && index < KVF_FLAG_NAME_COUNT ? flagNames[index] : ""; }

// The comparison is exact, so "Press" gives 0.
int KvfRuleNames_findFlag(const std::string& name)
{
    for (int i = 0; i < KVF_FLAG_NAME_COUNT; ++i)
        if (name == flagNames[i])
            return 1 << i;
    return 0;
}

const char* KvfRuleNames_command(int code) { return code >= 1 && code <= 6 ? commandNames[code] : nullptr; }

int KvfRuleNames_findCommand(const std::string& name)
{
    for (int code = 1; code <= 6; ++code)
        if (name == commandNames[code])
            return code;
    return -1;
}

const char* KvfRuleNames_commandMeaning(int code)
{
    // Codes out of range, including 0, fall back to slot 0.
    return code >= 1 && code <= 6 ? commandMeanings[code] : commandMeanings[0];
}
