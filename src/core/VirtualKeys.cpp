/*
 * Builds two 256-entry tables at compile time from the rows list. byCode maps each virtual-key
 * code to its VirtualKeyInfo, and byCharacter, derived from byCode, maps each character byte to
 * the key and modifier bits that type it. The lookups only index these tables, except
 * VirtualKeys_find, which scans byCode by name and aliases and then tries the VK_xx form. A code
 * with no row keeps a default VirtualKeyInfo, whose null name marks it as nameless.
 */
#include "core/VirtualKeys.h"

#include "core/AsciiCase.h"

#include <array>
#include <cstdio>

namespace {

// Short names for the kind bits used in the rows below.
constexpr uint8_t MOD = VIRTUAL_KEY_MODIFIER;
constexpr uint8_t PAD = VIRTUAL_KEY_KEYPAD;

// One row holds the code it fills and that code's facts. Omitted trailing fields keep
// VirtualKeyInfo's defaults, so {0x03, {"Cancel"}} types nothing and is no modifier.
struct Row {
    uint8_t code;
    VirtualKeyInfo info;
};

// Every code that names a key. The first name is the one written; the aliases are read too.
constexpr Row rows[] = {
    {0x03, {"Cancel"}},
    {0x08, {"Backspace", {"Back"}, '\b', '\b'}},
    {0x09, {"Tab", {}, '\t', '\t'}},
    {0x0C, {"Clear"}},
    {0x0D, {"Enter", {"Return"}, '\r', '\r', '\n'}},
    {0x10, {"Shift", {}, 0, 0, 0, MOD}},
    {0x11, {"Ctrl", {"Control"}, 0, 0, 0, MOD}},
    {0x12, {"Alt", {"Menu"}, 0, 0, 0, MOD}},
    {0x13, {"Pause"}},
    {0x14, {"CapsLock", {"Capital"}}},
    {0x1B, {"Esc", {"Escape"}, '\x1B', '\x1B'}},
    {0x20, {"Space", {}, ' ', ' '}},
    {0x21, {"PageUp", {"PgUp", "Prior"}}},
    {0x22, {"PageDown", {"PgDn", "Next"}}},
    {0x23, {"End"}},
    {0x24, {"Home"}},
    {0x25, {"Left"}},
    {0x26, {"Up"}},
    {0x27, {"Right"}},
    {0x28, {"Down"}},
    {0x29, {"Select"}},
    {0x2A, {"Print"}},
    {0x2B, {"Execute"}},
    {0x2C, {"PrintScreen", {"Snapshot"}}},
    {0x2D, {"Insert", {"Ins"}}},
    {0x2E, {"Delete", {"Del"}}},
    {0x2F, {"Help"}},
    {0x30, {"0", {}, '0', ')'}},
    {0x31, {"1", {}, '1', '!'}},
    {0x32, {"2", {}, '2', '@'}},
    {0x33, {"3", {}, '3', '#'}},
    {0x34, {"4", {}, '4', '$'}},
    {0x35, {"5", {}, '5', '%'}},
    {0x36, {"6", {}, '6', '^'}},
    {0x37, {"7", {}, '7', '&'}},
    {0x38, {"8", {}, '8', '*'}},
    {0x39, {"9", {}, '9', '('}},
    {0x41, {"A", {}, 'a', 'A'}},
    {0x42, {"B", {}, 'b', 'B'}},
    {0x43, {"C", {}, 'c', 'C'}},
    {0x44, {"D", {}, 'd', 'D'}},
    {0x45, {"E", {}, 'e', 'E'}},
    {0x46, {"F", {}, 'f', 'F'}},
    {0x47, {"G", {}, 'g', 'G'}},
    {0x48, {"H", {}, 'h', 'H'}},
    {0x49, {"I", {}, 'i', 'I'}},
    {0x4A, {"J", {}, 'j', 'J'}},
    {0x4B, {"K", {}, 'k', 'K'}},
    {0x4C, {"L", {}, 'l', 'L'}},
    {0x4D, {"M", {}, 'm', 'M'}},
    {0x4E, {"N", {}, 'n', 'N'}},
    {0x4F, {"O", {}, 'o', 'O'}},
    {0x50, {"P", {}, 'p', 'P'}},
    {0x51, {"Q", {}, 'q', 'Q'}},
    {0x52, {"R", {}, 'r', 'R'}},
    {0x53, {"S", {}, 's', 'S'}},
    {0x54, {"T", {}, 't', 'T'}},
    {0x55, {"U", {}, 'u', 'U'}},
    {0x56, {"V", {}, 'v', 'V'}},
    {0x57, {"W", {}, 'w', 'W'}},
    {0x58, {"X", {}, 'x', 'X'}},
    {0x59, {"Y", {}, 'y', 'Y'}},
    {0x5A, {"Z", {}, 'z', 'Z'}},
    {0x5B, {"LWin", {}, 0, 0, 0, MOD}},
    {0x5C, {"RWin", {}, 0, 0, 0, MOD}},
    {0x5D, {"Apps"}},
    {0x5F, {"Sleep"}},
    {0x60, {"NumPad0", {}, '0', '0', 0, PAD}},
    {0x61, {"NumPad1", {}, '1', '1', 0, PAD}},
    {0x62, {"NumPad2", {}, '2', '2', 0, PAD}},
    {0x63, {"NumPad3", {}, '3', '3', 0, PAD}},
    {0x64, {"NumPad4", {}, '4', '4', 0, PAD}},
    {0x65, {"NumPad5", {}, '5', '5', 0, PAD}},
    {0x66, {"NumPad6", {}, '6', '6', 0, PAD}},
    {0x67, {"NumPad7", {}, '7', '7', 0, PAD}},
    {0x68, {"NumPad8", {}, '8', '8', 0, PAD}},
    {0x69, {"NumPad9", {}, '9', '9', 0, PAD}},
    {0x6A, {"Multiply", {}, '*', '*', 0, PAD}},
    {0x6B, {"Add", {}, '+', '+', 0, PAD}},
    {0x6C, {"Separator", {}, 0, 0, 0, PAD}},
    {0x6D, {"Subtract", {}, '-', '-', 0, PAD}},
    {0x6E, {"Decimal", {}, '.', '.', 0, PAD}},
    {0x6F, {"Divide", {}, '/', '/', 0, PAD}},
    {0x70, {"F1"}},
    {0x71, {"F2"}},
    {0x72, {"F3"}},
    {0x73, {"F4"}},
    {0x74, {"F5"}},
    {0x75, {"F6"}},
    {0x76, {"F7"}},
    {0x77, {"F8"}},
    {0x78, {"F9"}},
    {0x79, {"F10"}},
    {0x7A, {"F11"}},
    {0x7B, {"F12"}},
    {0x7C, {"F13"}},
    {0x7D, {"F14"}},
    {0x7E, {"F15"}},
    {0x7F, {"F16"}},
    {0x80, {"F17"}},
    {0x81, {"F18"}},
    {0x82, {"F19"}},
    {0x83, {"F20"}},
    {0x84, {"F21"}},
    {0x85, {"F22"}},
    {0x86, {"F23"}},
    {0x87, {"F24"}},
    {0x90, {"NumLock"}},
    {0x91, {"ScrollLock", {"Scroll"}}},
    {0xA0, {"LShift", {}, 0, 0, 0, MOD}},
    {0xA1, {"RShift", {}, 0, 0, 0, MOD}},
    {0xA2, {"LCtrl", {"LControl"}, 0, 0, 0, MOD}},
    {0xA3, {"RCtrl", {"RControl"}, 0, 0, 0, MOD}},
    {0xA4, {"LAlt", {"LMenu"}, 0, 0, 0, MOD}},
    {0xA5, {"RAlt", {"RMenu"}, 0, 0, 0, MOD}},
    {0xAD, {"VolumeMute"}},
    {0xAE, {"VolumeDown"}},
    {0xAF, {"VolumeUp"}},
    {0xB0, {"MediaNext"}},
    {0xB1, {"MediaPrev"}},
    {0xB2, {"MediaStop"}},
    {0xB3, {"MediaPlayPause"}},
    {0xBA, {"Semicolon", {"Oem1"}, ';', ':'}},
    {0xBB, {"Equals", {"OemPlus"}, '=', '+'}},
    {0xBC, {"Comma", {"OemComma"}, ',', '<'}},
    {0xBD, {"Minus", {"OemMinus"}, '-', '_'}},
    {0xBE, {"Period", {"OemPeriod"}, '.', '>'}},
    {0xBF, {"Slash", {"Oem2"}, '/', '?'}},
    {0xC0, {"Backquote", {"Oem3"}, '`', '~'}},
    {0xDB, {"LeftBracket", {"Oem4"}, '[', '{'}},
    {0xDC, {"Backslash", {"Oem5"}, '\\', '|'}},
    {0xDD, {"RightBracket", {"Oem6"}, ']', '}'}},
    {0xDE, {"Quote", {"Oem7"}, '\'', '"'}},
    {0xDF, {"Oem8"}},
    {0xE2, {"Oem102"}},
};

using Table = std::array<VirtualKeyInfo, 256>;

// Each row is copied into the slot of its code. Slots with no row stay value-initialised with a
// null name.
constexpr Table byCode = [] {
    Table table{};
    for (const Row& row : rows) {
        // A throw during constant evaluation makes the initialiser fail as a constant expression,
        // so a repeated code is rejected at build time instead of overwriting the earlier row.
        if (table[row.code].name)
            throw "a code with two rows"; // stops the compilation
        table[row.code] = row.info;
    }
    return table;
}();

// VkKeyScanA's answers, found as Windows searches the layout: key by key, each key's plain,
// shifted and Control character in turn, the keypad last.
constexpr std::array<int16_t, 256> byCharacter = [] {
    std::array<int16_t, 256> scan{};
    // Every slot starts at -1, the answer for a character that no key types.
    scan.fill(-1);
    auto take = [&scan](char c, int code, int16_t modifiers) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The first key found keeps the character; byte 0 is never recorded, and later keys or
        // modifier states typing the same byte are ignored. Example: '*' is met first as the
        // shifted 8 key and stored as 0x100 | 0x38 = 0x138, so keypad Multiply (0x6A) is never
        // used for it.
        if (byte != 0 && scan[byte] < 0)
            scan[byte] = static_cast<int16_t>(modifiers | code);
    };
    // There are two passes over all codes, non-keypad keys first, so keypad keys only fill
    // characters still at -1. For example, '0' comes from key 0x30 rather than from NumPad0.
    for (const bool keypad : {false, true})
        for (int code = 0; code < 256; ++code) {
            const VirtualKeyInfo& key = byCode[code];
            // Skips the keys that belong to the other pass.
            if (((key.kind & VIRTUAL_KEY_KEYPAD) != 0) != keypad)
                continue;
            take(key.plain, code, 0);
            take(key.shifted, code, VIRTUAL_KEY_SCAN_SHIFT);
            take(key.control, code, VIRTUAL_KEY_SCAN_CONTROL);
        }
    return scan;
}();

// Value of one hexadecimal digit, or -1 for any other character.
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

// "VK_xx" with two hexadecimal digits of either case, or -1.
int hexName(const std::string& name)
{
    // Case is ignored for the prefix as well as the digits, so "vk_1b" gives 1*16 + 11 = 27.
    if (name.size() != 5 || !AsciiCase_same(name.substr(0, 3), "VK_"))
        return -1;
    const int high = hexDigit(name[3]), low = hexDigit(name[4]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

const VirtualKeyInfo& VirtualKeys_info(uint8_t code) { return byCode[code]; }

std::string VirtualKeys_name(uint8_t code)
{
    // Named codes return their table name. Others are formatted with two upper-case hex digits, so
    // code 0x07, which has no row, gives "VK_07".
    if (const char* name = byCode[code].name)
        return name;
    // Six bytes are needed: the three-letter prefix, two digits and the terminator.
    char name[8];
    std::snprintf(name, sizeof name, "VK_%02X", code);
    return name;
}

int VirtualKeys_find(const std::string& name)
{
    // Codes are tried in ascending order and the first match wins, for names and aliases alike. A
    // name matching no row falls back to the VK_xx form, so "A" and "VK_41" both give 0x41.
    for (int code = 0; code < 256; ++code) {
        const VirtualKeyInfo& key = byCode[code];
        if (!key.name)
            continue;
        if (AsciiCase_same(name, key.name))
            return code;
        for (const char* alias : key.aliases)
            if (alias && AsciiCase_same(name, alias))
                return code;
    }
    return hexName(name);
}

// The char is taken as unsigned, so bytes above 0x7F index the table instead of going negative.
int16_t VirtualKeys_usKeyScan(char c) { return byCharacter[static_cast<unsigned char>(c)]; }

// True only for codes whose row carries the modifier bit; codes without a row have kind 0.
bool VirtualKeys_isModifier(uint8_t code) { return (byCode[code].kind & VIRTUAL_KEY_MODIFIER) != 0; }
