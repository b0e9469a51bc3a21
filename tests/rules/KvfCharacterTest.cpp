/*
 * Tests two single-byte character helpers. KvfCharacter_toUpper maps each lower-case byte of a
 * fixed table to its partner and returns every other byte unchanged. KvfCharacter_processAccents
 * rewrites a zero-terminated buffer in place for the accent that the special-key bits select. When
 * no letter can take that accent, it returns the accent as a character so the caller can append
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/KvfCharacter.h"

namespace {

// Special-key bits as processAccents reads them. By the case names below, LEFT selects acute,
// LEFT|SHIFT tilde, RIGHT grave, LEFT|RIGHT circumflex and RIGHT|SHIFT diaeresis, while all three
// together or SHIFT alone select no accent.
constexpr int16_t LEFT = 0x0004;
constexpr int16_t RIGHT = 0x0008;
constexpr int16_t SHIFT = 0x0002;

TEST(KvfCharacter, ToUpper)
{
    // Digits, control bytes, punctuation, 0xFF and bytes already upper case come back unchanged; a
    // table byte maps to its partner, for example 0x82 to 0x90.
    const std::pair<unsigned char, unsigned char> cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {1, 1},       {'{', '{'},   {0x82, 0x90}, {0x90, 0x90},
        {0x86, 0x8F}, {0xFA, 0xFA}, {0xE7, 0xE8}, {0x87, 0x80}, {0xA4, 0xA5}, {0xEC, 0xED}, {0xFF, 0xFF}, {0xE1, 0xE1},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(static_cast<unsigned char>(KvfCharacter_toUpper(static_cast<char>(in))), out) << int(in);
}

TEST(KvfCharacter, EveryLowerCaseLetterOfTheTableHasItsUpperCase)
{
    // lower[i] and upper[i] are paired by position, and the loop runs over lower only, so both
    // arrays must keep the same length and order.
    const unsigned char lower[] = {0xA0, 0x85, 0x83, 0x84, 0xC6, 0x86, 0x91, 0x87, 0x82, 0x8A,
                                   0x88, 0x89, 0xA1, 0x8D, 0x8C, 0x8B, 0xA4, 0xA2, 0x95, 0x93,
                                   0x94, 0xE4, 0x9B, 0xA3, 0x97, 0x96, 0x81, 0xD0, 0xEC, 0xE7};
    const unsigned char upper[] = {0xB5, 0xB7, 0xB6, 0x8E, 0xC7, 0x8F, 0x92, 0x80, 0x90, 0xD4,
                                   0xD2, 0xD3, 0xD6, 0xDE, 0xD7, 0xD8, 0xA5, 0xE0, 0xE3, 0xE2,
                                   0x99, 0xE5, 0x9D, 0xE9, 0xEB, 0xEA, 0x9A, 0xD1, 0xED, 0xE8};
    for (size_t i = 0; i < sizeof lower; ++i)
        EXPECT_EQ(static_cast<unsigned char>(KvfCharacter_toUpper(static_cast<char>(lower[i]))), upper[i]) << i;
}

struct AccentCase {
    const char* name;
    std::string text;
    int16_t special;
    std::string expected;
    char returned;
};

TEST(KvfCharacter, ProcessAccents)
{
    // Each case gives the text, the special bits, the buffer expected afterwards and the returned
    // character, which is 0 when an accent was placed and the accent itself when no letter took
    // it, as with "xyz" under RIGHT.
    const AccentCase cases[] = {
        {"acute skips n", "ne", LEFT, "n\x82", 0},
        {"tilde goes on n", "ne", LEFT | SHIFT,
         "\xA4"
         "e",
         0},
        {"grave stripped, acute placed", "\x8A", LEFT, "\x82", 0},
        {"no letter takes grave", "xyz", RIGHT, "xyz", '`'},
        {"marker protects a",
         "\xFA"
         "ae",
         LEFT, "a\x82", 0},
        {"marker protects the only letter", "\xFA\x8A", LEFT, "\x8A", '\''},
        {"last marker protects nothing", "e\xFA", LEFT, "\x82", 0},
        {"two markers: the first protects only the second",
         "\xFA\xFA"
         "ae",
         LEFT,
         "\xA0"
         "e",
         0},
        {"all three keys: no accent",
         "\xFA\x82"
         "a",
         LEFT | RIGHT | SHIFT,
         "\x82"
         "a",
         0},
        {"no accent keys: own accents stay", "\x82\xFA\x8A", 0, "\x82\x8A", 0},
        {"circumflex", "ou", LEFT | RIGHT, "\x93u", 0},
        {"diaeresis", "ue", RIGHT | SHIFT,
         "\x81"
         "e",
         0},
        {"y takes acute", "by", LEFT, "b\xEC", 0},
        {"upper case neither loses nor takes",
         "\x90"
         "E",
         LEFT,
         "\x90"
         "E",
         '\''},
        {"shift alone is no accent", "ne", SHIFT, "ne", 0},
        {"letter built from nothing stays",
         "\x86"
         "a",
         RIGHT, "\x86\x85", 0},
        {"all accents stripped, one placed", "\xA0\x85\x83", RIGHT | SHIFT,
         "\x84"
         "aa",
         0},
        {"empty text returns the accent", "", LEFT, "", '\''},
        {"no-space bit does not matter", "a", LEFT | 0x0001, "\xA0", 0},
    };
    for (const AccentCase& c : cases) {
        std::string buffer = c.text;
        // processAccents works on a C string in place and may shorten it, so the buffer gets its
        // terminator here and is read back only up to the first zero.
        buffer.push_back('\0');
        char returned = KvfCharacter_processAccents(buffer.data(), c.special);
        EXPECT_EQ(std::string(buffer.c_str()), c.expected) << c.name;
        EXPECT_EQ(returned, c.returned) << c.name;
    }
}

} // namespace
