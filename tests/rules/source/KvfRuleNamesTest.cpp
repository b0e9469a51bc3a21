/*
 * Checks the name tables that rule source uses for device keys, chords, commands and key flags, in
 * both directions. Device key names must match KeyNames for every key code reached through
 * InputTranslation, and chords are spelled in a fixed order. Unknown names or values give 0, -1 or
 * null.
 */
#include <gtest/gtest.h>

#include "core/KeyNames.h"
#include "rules/source/KvfRuleNames.h"

namespace {

TEST(KvfRuleNames, DeviceKeysUseTheKeyNamesOfTheDevice)
{
    // Each key code maps to a group and a bit. The name at that position must be the device's own
    // name, and finding that name must give the same position back.
    for (int code = 1; code < KVF_KEY_CODE_COUNT; ++code) {
        const KvfKeyPosition p = InputTranslation[code];
        ASSERT_NE(KvfRuleNames_deviceKey(p.group, p.bit), nullptr) << code;
        EXPECT_STREQ(KvfRuleNames_deviceKey(p.group, p.bit), KeyNames_name(code));
        int group = -1, bit = -1;
        ASSERT_EQ(KvfRuleNames_findDeviceKey(KeyNames_name(code), &group, &bit), 1);
        EXPECT_EQ(group, p.group);
        EXPECT_EQ(bit, p.bit);
    }
    int group = -1, bit = -1;
    // L13, M11 and the empty name are not key names, and left bit 12 and special bit 4 have no
    // name.
    EXPECT_EQ(KvfRuleNames_findDeviceKey("L13", &group, &bit), 0);
    EXPECT_EQ(KvfRuleNames_findDeviceKey("M11", &group, &bit), 0);
    EXPECT_EQ(KvfRuleNames_findDeviceKey("", &group, &bit), 0);
    EXPECT_EQ(KvfRuleNames_deviceKey(KEY_GROUP_LEFT, 12), nullptr);
    EXPECT_EQ(KvfRuleNames_deviceKey(KEY_GROUP_SPECIAL, 4), nullptr);
}

TEST(KvfRuleNames, ChordsListSpecialKeysFirstThenGroupsInBitOrder)
{
    struct Case {
        keys chord;
        const char* text;
    };
    // The third case traces the order. Special 0x000F gives NoSpace, Shift, LeftAccent and
    // RightAccent. Left 0x0805 sets bits 0, 2 and 11, giving L1, L3 and L12. Then come middle bit
    // 9 as M10, right bit 10 as R11 and function bit 14 as F15. Bits without a name are gathered
    // into one hexadecimal mask after the group's named keys.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, "-"},
        {{0x0001, 0, 0, 0, 0}, "L1"},
        {{0x0805, 0x0200, 0x0400, 0x4000, 0x000F}, "NoSpace+Shift+LeftAccent+RightAccent+L1+L3+L12+M10+R11+F15"},
        {{0x1001, 0, 0, 0, 0}, "L1+left:0x1000"},
        {{static_cast<int16_t>(0xF000), 0, 0, static_cast<int16_t>(0x8000), 0x0012},
         "Shift+special:0x0010+left:0xF000+function:0x8000"},
        {{0, static_cast<int16_t>(0xFC00), 0, 0, 0}, "middle:0xFC00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvfRuleNames_chord(c.chord), c.text);
}

TEST(KvfRuleNames, CommandsAndFlags)
{
    // Command codes 1 to 6 have these names in this order. Lookup is case sensitive, and the
    // meaning of an unknown code reads 'nothing'.
    const char* const commands[] = {"delete", "kshift", "caps", "num", "reset", "func"};
    for (int code = 1; code <= 6; ++code) {
        EXPECT_STREQ(KvfRuleNames_command(code), commands[code - 1]);
        EXPECT_EQ(KvfRuleNames_findCommand(commands[code - 1]), code);
    }
    EXPECT_EQ(KvfRuleNames_command(0), nullptr);
    EXPECT_EQ(KvfRuleNames_command(7), nullptr);
    EXPECT_EQ(KvfRuleNames_findCommand("Delete"), -1);
    EXPECT_STREQ(KvfRuleNames_commandMeaning(200), "nothing");
    // Flag i has the value 1 << i: press 0x01, release 0x02, keep 0x04, extended 0x08 and numlock
    // 0x10. An unknown name gives 0.
    const char* const flags[] = {"press", "release", "keep", "extended", "numlock"};
    for (int i = 0; i < KVF_FLAG_NAME_COUNT; ++i)
        EXPECT_EQ(KvfRuleNames_findFlag(flags[i]), 1 << i);
    EXPECT_EQ(KvfRuleNames_findFlag("shift"), 0);
}

} // namespace
