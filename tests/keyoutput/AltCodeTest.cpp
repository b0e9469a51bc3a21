/*
 * Feeds sequences of key events through AltCode_filter and checks the keys and characters it lets
 * through against the way Windows treats Alt with keypad digits. run gives each case a freshly
 * reset AltCode, passes every event with its flags, and writes each returned step as a short
 * token. altCode and join build the event lists, and each Case pairs a name, its events and the
 * expected tokens. The first test covers numbers that become characters; the second covers Alt
 * combinations that must reach the application as ordinary presses and releases, in the order
 * listed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KeyOutput.h"
#include "platform/linux/AltCode.h"

namespace {

// The flags combine with |, for example UP | EXT for the release of an extended key.
constexpr int UP = PLATFORM_KEY_UP, EXT = PLATFORM_KEY_EXTENDED;

struct In {
    uint8_t vk;
    int flags;
};

// What comes out, written short: "+12" key 0x12 down, "-12" up, "'é'" a character.
std::string run(const std::vector<In>& events)
{
    // Each run starts from a reset state, so no Alt held in one case leaks into the next.
    AltCode alt;
    AltCode_reset(alt);
    std::string out;
    for (const In& e : events) {
        // One event can produce two steps: the release of an Alt pressed alone yields "+12 -12".
        AltCodeStep steps[2];
        const int count = AltCode_filter(alt, e.vk, e.flags, steps);
        for (int i = 0; i < count; ++i) {
            char text[32];
            // Characters print as U+ and four hex digits, and keys as a sign, two hex digits and
            // "e" when extended, each token followed by a space. So expected strings end in a
            // space, and an empty string means nothing came out.
            if (steps[i].kind == ALT_CODE_CHARACTER)
                std::snprintf(text, sizeof text, "U+%04X ", steps[i].character);
            else
                std::snprintf(text, sizeof text, "%c%02X%s ", (steps[i].flags & UP) ? '-' : '+', steps[i].vk,
                              (steps[i].flags & EXT) ? "e" : "");
            out += text;
        }
    }
    return out;
}

// Alt down, the keypad digits of `number` pressed and released, Alt up.
std::vector<In> altCode(const std::string& number, uint8_t altKey = 0x12)
{
    // Cases pass 0xA4 here to test the left Alt key by its own code.
    std::vector<In> events = {{altKey, 0}};
    for (char d : number) {
        // Keypad digit d is 0x60 + d, so '3' gives 0x63. Each digit is pressed and released before
        // the next one.
        events.push_back({static_cast<uint8_t>(0x60 + (d - '0')), 0});
        events.push_back({static_cast<uint8_t>(0x60 + (d - '0')), UP});
    }
    events.push_back({altKey, UP});
    return events;
}

std::vector<In> join(std::vector<In> a, const std::vector<In>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    std::vector<In> events;
    std::string expected;
};

TEST(AltCode, ReadsKeypadCodesAsWindowsDoes)
{
    // Worked example: "321" wraps to 321 - 256 = 65, giving U+0041, while "256" wraps to 0 and
    // types nothing.
    const Case cases[] = {
        {"code page 850: 130 is e acute", altCode("130"), "U+00E9 "},
        {"zeros inside the number count", altCode("100"), "U+0064 "},
        {"a leading zero means Windows-1252: 0233 is e acute", altCode("0233"), "U+00E9 "},
        {"Windows-1252 above 127: 0128 is the euro sign", altCode("0128"), "U+20AC "},
        {"low codes are the code page's graphic characters: 1 is a smiling face", altCode("1"), "U+263A "},
        {"numbers wrap at 256: 321 is A", altCode("321"), "U+0041 "},
        {"a number that is 0 modulo 256 types nothing", altCode("256"), ""},
        {"the left Alt key by its own code", altCode("65", 0xA4), "U+0041 "},
        {"two codes in a row", join(altCode("130"), altCode("133")), "U+00E9 U+00E0 "},
        {"digit released after Alt: its release is swallowed all the same",
         {{0x12, 0}, {0x66, 0}, {0x65, 0}, {0x65, UP}, {0x12, UP}, {0x66, UP}},
         "U+0041 "},
    };
    for (const Case& c : cases) {
        // Every case shares one EXPECT_EQ, so the trace names the case that failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.events), c.expected);
    }
}

TEST(AltCode, AltForAnythingElseReachesTheApplicationAsAlt)
{
    // Alt is held back until it is known not to start a code: in Alt + F4 nothing comes out at Alt
    // down, and "+12 +73" both come out at F4 down.
    const Case cases[] = {
        {"Alt + F4", {{0x12, 0}, {0x73, 0}, {0x73, UP}, {0x12, UP}}, "+12 +73 -73 -12 "},
        {"Alt alone is pressed and released at its release", {{0x12, 0}, {0x12, UP}}, "+12 -12 "},
        {"Shift passes at once and decides nothing",
         {{0x12, 0}, {0x10, 0}, {0x46, 0}, {0x46, UP}, {0x10, UP}, {0x12, UP}},
         "+10 +12 +46 -46 -10 -12 "},
        {"with Control down, keypad digits are keys",
         {{0x11, 0}, {0x12, 0}, {0x61, 0}, {0x61, UP}, {0x12, UP}, {0x11, UP}},
         "+11 +12 +61 -61 -12 -11 "},
        {"digits after another key pass as keys",
         {{0x12, 0}, {0x46, 0}, {0x46, UP}, {0x61, 0}, {0x61, UP}, {0x12, UP}},
         "+12 +46 -46 +61 -61 -12 "},
        {"digits before another key are dropped",
         {{0x12, 0}, {0x61, 0}, {0x61, UP}, {0x46, 0}, {0x46, UP}, {0x12, UP}},
         "+12 +46 -46 -12 "},
        {"the extended Alt (AltGr) types no codes",
         {{0x12, EXT}, {0x61, 0}, {0x61, UP}, {0x12, UP | EXT}},
         "+12e +61 -61 -12e "},
        {"keys without Alt pass untouched",
         {{0x61, 0}, {0x61, UP}, {0x41, EXT}, {0x41, UP | EXT}},
         "+61 -61 +41e -41e "},
        {"a release of Alt that was never pressed passes", {{0x12, UP}}, "-12 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.events), c.expected);
    }
}

} // namespace
