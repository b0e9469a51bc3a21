#include <gtest/gtest.h>

#include "core/KeyNames.h"
#include "core/TypedText.h"
#include "rules/source/KvfRuleNames.h"

namespace {

TEST(KvfRuleNames, EveryVirtualKeyNameReadsBackAsItsCode)
{
    for (int code = 0; code < 256; ++code) {
        const std::string name = KvfRuleNames_virtualKey(static_cast<uint8_t>(code));
        EXPECT_EQ(KvfRuleNames_findVirtualKey(name), code) << name;
        char hex[8];
        std::snprintf(hex, sizeof hex, "VK_%02X", code);
        EXPECT_EQ(KvfRuleNames_findVirtualKey(hex), code) << hex;
    }
}

TEST(KvfRuleNames, VirtualKeysAreNamedAsTheTypedTextNamesThem)
{
    for (int code = 0; code < 256; ++code) {
        const std::string typed = TypedText_keyName(static_cast<uint8_t>(code));
        if (typed.rfind("VK_", 0) == 0)
            continue;
        EXPECT_EQ(KvfRuleNames_virtualKey(static_cast<uint8_t>(code)), typed);
    }
}

TEST(KvfRuleNames, VirtualKeyAliasesAndUnknownNames)
{
    const std::pair<const char*, int> cases[] = {
        {"Control", 0x11}, {"ctrl", 0x11},     {"Return", 0x0D},   {"escape", 0x1B}, {"Back", 0x08},
        {"PgDn", 0x22},    {"F1", 0x70},       {"f24", 0x87},      {"NumPad0", 0x60}, {"numpad9", 0x69},
        {"a", 0x41},       {"Z", 0x5A},        {"7", 0x37},        {"vk_a5", 0xA5},  {"RAlt", 0xA5},
        {"F25", -1},       {"F0", -1},         {"F01", -1},        {"NumPad10", -1}, {"VK_1", -1},
        {"VK_GG", -1},     {"", -1},           {"Enterprise", -1}, {"!", -1},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(KvfRuleNames_findVirtualKey(name), code) << name;
}

TEST(KvfRuleNames, DeviceKeysUseTheKeyNamesOfTheDevice)
{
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
    const char* const commands[] = {"delete", "kshift", "caps", "num", "reset", "func"};
    for (int code = 1; code <= 6; ++code) {
        EXPECT_STREQ(KvfRuleNames_command(code), commands[code - 1]);
        EXPECT_EQ(KvfRuleNames_findCommand(commands[code - 1]), code);
    }
    EXPECT_EQ(KvfRuleNames_command(0), nullptr);
    EXPECT_EQ(KvfRuleNames_command(7), nullptr);
    EXPECT_EQ(KvfRuleNames_findCommand("Delete"), -1);
    EXPECT_STREQ(KvfRuleNames_commandMeaning(200), "nothing");
    const char* const flags[] = {"press", "release", "keep", "extended", "numlock"};
    for (int i = 0; i < KVF_FLAG_NAME_COUNT; ++i)
        EXPECT_EQ(KvfRuleNames_findFlag(flags[i]), 1 << i);
    EXPECT_EQ(KvfRuleNames_findFlag("shift"), 0);
}

} // namespace
