#include "rules/source/KvfRuleNames.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/KeyNames.h"

namespace {

const char* const groupNames[] = {"left", "middle", "right", "function", "special"};

bool sameIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == '\0' ||
            std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return b[i] == '\0';
}

struct NamedKey {
    uint8_t code;
    const char* name;
};

// The first name of a code is the one printed; the others are accepted too.
const NamedKey virtualKeys[] = {
    {0x03, "Cancel"}, {0x08, "Backspace"}, {0x08, "Back"}, {0x09, "Tab"}, {0x0C, "Clear"}, {0x0D, "Enter"},
    {0x0D, "Return"}, {0x10, "Shift"}, {0x11, "Ctrl"}, {0x11, "Control"}, {0x12, "Alt"}, {0x12, "Menu"},
    {0x13, "Pause"}, {0x14, "CapsLock"}, {0x14, "Capital"}, {0x1B, "Esc"}, {0x1B, "Escape"}, {0x20, "Space"},
    {0x21, "PageUp"}, {0x21, "PgUp"}, {0x21, "Prior"}, {0x22, "PageDown"}, {0x22, "PgDn"}, {0x22, "Next"},
    {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"}, {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"},
    {0x29, "Select"}, {0x2A, "Print"}, {0x2B, "Execute"}, {0x2C, "PrintScreen"}, {0x2C, "Snapshot"},
    {0x2D, "Insert"}, {0x2D, "Ins"}, {0x2E, "Delete"}, {0x2E, "Del"}, {0x2F, "Help"}, {0x5B, "LWin"},
    {0x5C, "RWin"}, {0x5D, "Apps"}, {0x5F, "Sleep"}, {0x6A, "Multiply"}, {0x6B, "Add"}, {0x6C, "Separator"},
    {0x6D, "Subtract"}, {0x6E, "Decimal"}, {0x6F, "Divide"}, {0x90, "NumLock"}, {0x91, "ScrollLock"},
    {0x91, "Scroll"}, {0xA0, "LShift"}, {0xA1, "RShift"}, {0xA2, "LCtrl"}, {0xA2, "LControl"},
    {0xA3, "RCtrl"}, {0xA3, "RControl"}, {0xA4, "LAlt"}, {0xA4, "LMenu"}, {0xA5, "RAlt"}, {0xA5, "RMenu"},
    {0xAD, "VolumeMute"}, {0xAE, "VolumeDown"}, {0xAF, "VolumeUp"}, {0xB0, "MediaNext"}, {0xB1, "MediaPrev"},
    {0xB2, "MediaStop"}, {0xB3, "MediaPlayPause"}, {0xBA, "Semicolon"}, {0xBA, "Oem1"}, {0xBB, "Equals"},
    {0xBB, "OemPlus"}, {0xBC, "Comma"}, {0xBC, "OemComma"}, {0xBD, "Minus"}, {0xBD, "OemMinus"},
    {0xBE, "Period"}, {0xBE, "OemPeriod"}, {0xBF, "Slash"}, {0xBF, "Oem2"}, {0xC0, "Backquote"},
    {0xC0, "Oem3"}, {0xDB, "LeftBracket"}, {0xDB, "Oem4"}, {0xDC, "Backslash"}, {0xDC, "Oem5"},
    {0xDD, "RightBracket"}, {0xDD, "Oem6"}, {0xDE, "Quote"}, {0xDE, "Oem7"}, {0xDF, "Oem8"},
    {0xE2, "Oem102"},
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int numberAfter(const std::string& name, size_t from, int low, int high)
{
    if (name.size() <= from || name.size() > from + 2)
        return -1;
    int value = 0;
    for (size_t i = from; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    if (name[from] == '0' && name.size() > from + 1)
        return -1;
    return value >= low && value <= high ? value : -1;
}

bool startsIgnoringCase(const std::string& name, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= name.size() ||
            std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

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
    for (int code = 1; code < KVF_KEY_CODE_COUNT; ++code)
        if (InputTranslation[code].group == group && InputTranslation[code].bit == bit)
            return KeyNames_name(code);
    return nullptr;
}

int KvfRuleNames_findDeviceKey(const std::string& name, int* group, int* bit)
{
    const int code = KeyNames_code(name.c_str());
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

const char* KvfRuleNames_groupName(int group)
{
    return group >= 0 && group < 5 ? groupNames[group] : "";
}

std::string KvfRuleNames_chord(const keys& chord)
{
    const int16_t sets[5] = {chord.left, chord.middle, chord.right, chord.function, chord.special};
    static const int order[5] = {KEY_GROUP_SPECIAL, KEY_GROUP_LEFT, KEY_GROUP_MIDDLE, KEY_GROUP_RIGHT,
                                 KEY_GROUP_FUNCTION};
    std::string text;
    for (int g : order) {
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
        if (rest) {
            char raw[32];
            std::snprintf(raw, sizeof raw, "%s%s:0x%04X", text.empty() ? "" : "+", groupNames[g], rest);
            text += raw;
        }
    }
    return text.empty() ? "-" : text;
}

std::string KvfRuleNames_virtualKey(uint8_t code)
{
    for (const NamedKey& k : virtualKeys)
        if (k.code == code)
            return k.name;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    char name[16];
    if (code >= 0x60 && code <= 0x69)
        std::snprintf(name, sizeof name, "NumPad%d", code - 0x60);
    else if (code >= 0x70 && code <= 0x87)
        std::snprintf(name, sizeof name, "F%d", code - 0x70 + 1);
    else
        std::snprintf(name, sizeof name, "VK_%02X", code);
    return name;
}

int KvfRuleNames_findVirtualKey(const std::string& name)
{
    for (const NamedKey& k : virtualKeys)
        if (sameIgnoringCase(name, k.name))
            return k.code;
    if (name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
        return -1;
    }
    if (startsIgnoringCase(name, "NumPad")) {
        const int n = numberAfter(name, 6, 0, 9);
        return n < 0 ? -1 : 0x60 + n;
    }
    if (startsIgnoringCase(name, "VK_")) {
        if (name.size() != 5 || hexDigit(name[3]) < 0 || hexDigit(name[4]) < 0)
            return -1;
        return hexDigit(name[3]) * 16 + hexDigit(name[4]);
    }
    if (name[0] == 'F' || name[0] == 'f') {
        const int n = numberAfter(name, 1, 1, 24);
        return n < 0 ? -1 : 0x70 + n - 1;
    }
    return -1;
}

const char* KvfRuleNames_flag(int index)
{
    return index >= 0 && index < KVF_FLAG_NAME_COUNT ? flagNames[index] : "";
}

int KvfRuleNames_findFlag(const std::string& name)
{
    for (int i = 0; i < KVF_FLAG_NAME_COUNT; ++i)
        if (name == flagNames[i])
            return 1 << i;
    return 0;
}

const char* KvfRuleNames_command(int code)
{
    return code >= 1 && code <= 6 ? commandNames[code] : nullptr;
}

int KvfRuleNames_findCommand(const std::string& name)
{
    for (int code = 1; code <= 6; ++code)
        if (name == commandNames[code])
            return code;
    return -1;
}

const char* KvfRuleNames_commandMeaning(int code)
{
    return code >= 1 && code <= 6 ? commandMeanings[code] : commandMeanings[0];
}
