/*
 * Checks the virtual-key table: the name written for each code, lookup of names, aliases and
 * numbered forms back to codes, the US-layout character-to-key scan, and which codes count as
 * modifiers. The tables hold chosen samples, while the round-trip and modifier loops cover all 256
 * codes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/VirtualKeys.h"

namespace {

TEST(VirtualKeys, NamesKeysAsRuleSourcesWriteThem)
{
    // Codes with no name come back as VK_ followed by two upper-case hex digits, e.g. 0x3A gives
    // VK_3A.
    const std::pair<int, const char*> cases[] = {
        {0x08, "Backspace"},
        {0x0D, "Enter"},
        {0x11, "Ctrl"},
        {0x12, "Alt"},
        {0x1B, "Esc"},
        {0x21, "PageUp"},
        {0x2C, "PrintScreen"},
        {0x30, "0"},
        {0x39, "9"},
        {0x41, "A"},
        {0x5A, "Z"},
        {0x5B, "LWin"},
        {0x60, "NumPad0"},
        {0x69, "NumPad9"},
        {0x6B, "Add"},
        {0x70, "F1"},
        {0x7B, "F12"},
        {0x87, "F24"},
        {0xA5, "RAlt"},
        {0xB3, "MediaPlayPause"},
        {0xBA, "Semicolon"},
        {0xC0, "Backquote"},
        {0xDE, "Quote"},
        {0xE2, "Oem102"},
        // Codes without a key name are written by number.
        {0x00, "VK_00"},
        {0x07, "VK_07"},
        {0x3A, "VK_3A"},
        {0x88, "VK_88"},
        {0xFF, "VK_FF"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(VirtualKeys_name(static_cast<uint8_t>(code)), name) << code;
}

// Catches a name or an alias given to two codes: only the first would ever be found.
TEST(VirtualKeys, EveryNameAliasAndNumberFindsItsOwnCode)
{
    for (int code = 0; code < 256; ++code) {
        const uint8_t vk = static_cast<uint8_t>(code);
        // The name written for a code must lead back to that same code, including the VK_ form of
        // an unnamed code.
        EXPECT_EQ(VirtualKeys_find(VirtualKeys_name(vk)), code) << VirtualKeys_name(vk);
        // Unused alias slots hold null and are skipped.
        for (const char* alias : VirtualKeys_info(vk).aliases) {
            if (alias) {
                EXPECT_EQ(VirtualKeys_find(alias), code) << alias;
            }
        }
        char number[8];
        // The numbered form is built in lower case, e.g. code 165 gives vk_a5, so this also checks
        // that find ignores case there; eight bytes hold the five characters and the terminator.
        std::snprintf(number, sizeof number, "vk_%02x", code);
        EXPECT_EQ(VirtualKeys_find(number), code) << number;
    }
}

TEST(VirtualKeys, FindsAliasesIgnoringCaseAndRejectsUnknownNames)
{
    // Names must match whole, ignoring case, so Ent and Enterprise miss Enter; function keys run
    // F1 to F24 with no leading zero, NumPad stops at 9, and the numbered form needs exactly two
    // hex digits. Each miss returns -1.
    const std::pair<const char*, int> cases[] = {
        {"Control", 0x11}, {"ctrl", 0x11}, {"Return", 0x0D},   {"escape", 0x1B},  {"Back", 0x08},    {"PgDn", 0x22},
        {"Next", 0x22},    {"F1", 0x70},   {"f24", 0x87},      {"NumPad0", 0x60}, {"numpad9", 0x69}, {"a", 0x41},
        {"Z", 0x5A},       {"7", 0x37},    {"vk_a5", 0xA5},    {"RAlt", 0xA5},    {"RMenu", 0xA5},   {"Oem1", 0xBA},
        {"F25", -1},       {"F0", -1},     {"F01", -1},        {"NumPad10", -1},  {"VK_1", -1},      {"VK_GG", -1},
        {"VK_100", -1},    {"", -1},       {"Enterprise", -1}, {"Ent", -1},       {"!", -1},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(VirtualKeys_find(name), code) << name;
}

TEST(VirtualKeys, UsLayoutKeyScan)
{
    struct ScanCase {
        char c;
        // The low byte is the virtual-key code and 0x100 is added for characters typed with Shift,
        // as 'a' 0x41 against 'A' 0x141; -1 means no key on the layout gives the character.
        int16_t expected;
    };
    // Carriage return and line feed share the Enter key, but the line feed carries 0x200 on top of
    // it.
    const ScanCase cases[] = {
        {'a', 0x41},
        {'A', 0x141},
        {'z', 0x5A},
        {'5', 0x35},
        {'%', 0x135},
        {'(', 0x139},
        {')', 0x130},
        {';', 0xBA},
        {':', 0x1BA},
        {'/', 0xBF},
        {'?', 0x1BF},
        {'~', 0x1C0},
        {'"', 0x1DE},
        {' ', 0x20},
        {'\t', 0x09},
        {'\r', 0x0D},
        {'\n', 0x20D},
        {'\b', 0x08},
        {'\x1B', 0x1B},
        // Characters of the keypad come from the main keys.
        {'0', 0x30},
        {'*', 0x138},
        {'+', 0x1BB},
        {'-', 0xBD},
        {'.', 0xBE},
        {static_cast<char>(0x82), -1}, // e acute, code page 850
        {'\0', -1},
        {'\x01', -1},
        {'\x7F', -1},
    };
    for (const ScanCase& c : cases)
        EXPECT_EQ(VirtualKeys_usKeyScan(c.c), c.expected)
            << "character 0x" << std::hex << int(static_cast<unsigned char>(c.c));
}

TEST(VirtualKeys, ModifiersAreShiftControlAltAndWindowsKeys)
{
    for (int vk = 0; vk < 256; ++vk) {
        // Shift, Ctrl and Alt (0x10 to 0x12), the codes 0x5B and 0x5C, and 0xA0 to 0xA5; every
        // other code must report false.
        const bool expected =
            vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x5B || vk == 0x5C || (vk >= 0xA0 && vk <= 0xA5);
        EXPECT_EQ(VirtualKeys_isModifier(static_cast<uint8_t>(vk)), expected) << vk;
    }
}

} // namespace
