/*
 * Checks that key names and key codes map to each other both ways. The names are L1–L12, M1–M10,
 * R1–R11, F1–F15 and four named special keys, 52 in all. The full-table test ties each grouped
 * name to InputTranslation: the group letter followed by the bit index plus one. Unknown names
 * give -1, and unknown codes give nullptr.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/KeyNames.h"
#include "core/KvfKeys.h"

namespace {

struct NameCase {
    const char* name;
    int code;
};

// With PrintTo, gtest shows the key name in failure output instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class KeyNamesTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyNamesTable, NameAndCodeMatch)
{
    const NameCase c = GetParam();
    EXPECT_EQ(KeyNames_code(c.name), c.code);
    ASSERT_NE(KeyNames_name(c.code), nullptr);
    EXPECT_STREQ(KeyNames_name(c.code), c.name);
}

// The first and last key of each group, and the four special keys.
INSTANTIATE_TEST_SUITE_P(Groups, KeyNamesTable,
                         ::testing::Values(NameCase{"L1", 8}, NameCase{"L3", 1}, NameCase{"L12", 29}, NameCase{"M1", 4},
                                           NameCase{"M10", 24}, NameCase{"R1", 6}, NameCase{"R11", 18},
                                           NameCase{"F1", 38}, NameCase{"F15", 52}, NameCase{"NoSpace", 37},
                                           NameCase{"Shift", 34}, NameCase{"LeftAccent", 33},
                                           NameCase{"RightAccent", 35}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(KeyNames, EveryKeyHasItsOwnNameThatSetsItsBit)
{
    const char* groupLetter = "LMRF";
    std::set<std::string> seen;
    for (int code = 1; code < KVF_KEY_CODE_COUNT; ++code) {
        const char* name = KeyNames_name(code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(KeyNames_code(name), code) << name;
        const KvfKeyPosition p = InputTranslation[code];
        // Only groups 0–3 have letter-and-number names. Code 8 is group 0 bit 0, giving "L1"; code
        // 52 is group 3 bit 14, giving "F15". Group 4 holds the worded special keys.
        if (p.group < 4) {
            EXPECT_EQ(std::string(name), groupLetter[p.group] + std::to_string(p.bit + 1));
        }
    }
    // 12 + 10 + 11 + 15 + 4 gives 52 distinct names.
    EXPECT_EQ(seen.size(), 52u);
}

TEST(KeyNames, LetterCaseIsIgnored)
{
    EXPECT_EQ(KeyNames_code("l1"), 8);
    EXPECT_EQ(KeyNames_code("SHIFT"), 34);
    EXPECT_EQ(KeyNames_code("noSpace"), 37);
}

TEST(KeyNames, CodesWithoutKeysHaveNoName)
{
    // 0 and 53 lie just outside the key codes 1–52.
    for (int code : {-1, 0, 53, 127, 0xEF, 0xFF})
        EXPECT_EQ(KeyNames_name(code), nullptr) << code;
}

TEST(KeyNames, UnknownNamesHaveNoCode)
{
    // Each name is close to a valid one: a number out of range, a leading zero, a space, a prefix
    // or an unknown letter. Each must give -1.
    for (const char* name :
         {"", "L", "L0", "L13", "M11", "R12", "F0", "F16", "F1 ", " F1", "L01", "Shift2", "Shif", "X1"})
        EXPECT_EQ(KeyNames_code(name), -1) << '"' << name << '"';
}

} // namespace
