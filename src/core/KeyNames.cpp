/*
 * Builds the key names once, on first use, from InputTranslation, and answers both lookups from
 * that one table; KeyNames_code scans it linearly.
 */
#include "core/KeyNames.h"

#include <array>
#include <string>

#include "core/AsciiCase.h"
#include "core/KvfKeys.h"

static const std::array<std::string, KVF_KEY_CODE_COUNT>& names()
{
    static const std::array<std::string, KVF_KEY_CODE_COUNT> table = [] {
        static const char* const groupLetter[] = {"L", "M", "R", "F"};
        static const char* const special[] = {"NoSpace", "Shift", "LeftAccent", "RightAccent"};
        std::array<std::string, KVF_KEY_CODE_COUNT> built;
        for (int code = 0; code < KVF_KEY_CODE_COUNT; ++code) {
            const KvfKeyPosition p = InputTranslation[code];
            // A position (0, 2) gives "L" plus 3, so "L3"; code 0 has group -1 and keeps an empty
            // string, which KeyNames_name turns into null.
            if (p.group >= KEY_GROUP_LEFT && p.group <= KEY_GROUP_FUNCTION)
                built[code] = groupLetter[p.group] + std::to_string(p.bit + 1);
            else if (p.group == KEY_GROUP_SPECIAL)
                built[code] = special[p.bit];
        }
        return built;
    }();
    return table;
}

const char* KeyNames_name(int code)
{
    if (code < 0 || code >= KVF_KEY_CODE_COUNT || names()[code].empty())
        return nullptr;
    return names()[code].c_str();
}

int KeyNames_code(const char* name)
{
    // Empty names are skipped so that an empty input never matches code 0.
    for (int code = 0; code < KVF_KEY_CODE_COUNT; ++code)
        if (!names()[code].empty() && AsciiCase_same(names()[code], name))
            return code;
    return -1;
}
