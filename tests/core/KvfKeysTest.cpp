/*
 * KvfKeys_setKey ORs a key code's bit into one of five 16-bit sets (left, middle, right, function,
 * special), chosen through InputTranslation. The tests check single keys against a table, the
 * whole translation table, codes without a key, and accumulation over a chord. They also check the
 * special-set helpers and how status_reset and calculateLockFlags treat the lock fields.
 */
#include <gtest/gtest.h>

#include "core/KvfKeys.h"
#include "core/Status.h"

namespace {

keys chordOf(std::initializer_list<int> codes)
{
    // The sets start at zero, so the result is exactly the OR of each code's bit.
    keys k{};
    for (int code : codes)
        KvfKeys_setKey(k.left, k.middle, k.right, k.function, k.special, static_cast<uint8_t>(code));
    return k;
}

// Which set a single key code lands in, and with which bit.
struct KeyCase {
    int code;
    int group;
    int16_t bit;
};

class KvfKeysSingleKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KvfKeysSingleKey, SetsOneBitInOneGroup)
{
    const KeyCase c = GetParam();
    keys k = chordOf({c.code});
    // The array order matches the group index 0–4 used in the cases.
    int16_t sets[] = {k.left, k.middle, k.right, k.function, k.special};
    for (int g = 0; g < 5; ++g)
        EXPECT_EQ(sets[g], g == c.group ? c.bit : 0) << "code " << c.code << " group " << g;
}

INSTANTIATE_TEST_SUITE_P(Table, KvfKeysSingleKey,
                         ::testing::Values(KeyCase{8, 0, 0x0001}, KeyCase{4, 1, 0x0001}, KeyCase{52, 3, 0x4000},
                                           KeyCase{34, 4, 0x0002}, KeyCase{37, 4, 0x0001}, KeyCase{33, 4, 0x0004},
                                           KeyCase{35, 4, 0x0008}, KeyCase{29, 0, 0x0800}, KeyCase{18, 2, 0x0400},
                                           KeyCase{24, 1, 0x0200}, KeyCase{38, 3, 0x0001}, KeyCase{36, 0, 0x0080}),
                         [](const auto& testCase) { return "code" + std::to_string(testCase.param.code); });

TEST(KvfKeys, EveryKeyOfEveryGroupHasItsOwnBit)
{
    // The by-group reading of the translation table: each group's key codes, bit 0 upward.
    const std::vector<std::vector<int>> byGroup = {
        {8, 19, 1, 20, 10, 9, 11, 36, 2, 28, 21, 29},
        {4, 30, 12, 3, 22, 23, 13, 5, 14, 24},
        {6, 32, 25, 31, 26, 7, 27, 16, 17, 15, 18},
        {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52},
        {37, 34, 33, 35},
    };
    int seen = 0;
    for (int group = 0; group < 5; ++group)
        for (size_t bit = 0; bit < byGroup[group].size(); ++bit) {
            const KvfKeyPosition p = InputTranslation[byGroup[group][bit]];
            EXPECT_EQ(p.group, group) << "code " << byGroup[group][bit];
            EXPECT_EQ(p.bit, static_cast<int>(bit)) << "code " << byGroup[group][bit];
            ++seen;
        }
    EXPECT_EQ(seen, 52);
}

TEST(KvfKeys, CodesWithoutKeyChangeNothing)
{
    for (int code : {0, 53, 0x7F, 0x80, 0xEF, 0xFF}) {
        keys k = chordOf({code});
        EXPECT_EQ(k.left | k.middle | k.right | k.function | k.special, 0) << code;
    }
}

TEST(KvfKeys, SameKeyTwiceIsSameAsOnceAndBitsAccumulate)
{
    keys k = chordOf({8, 8, 19});
    // Code 8 is left bit 0x0001 and code 19 is 0x0002; repeating 8 adds nothing, so the result is
    // 0x0003.
    EXPECT_EQ(k.left, 0x0003);
}

TEST(KvfKeys, SpecialTestsAndChanges)
{
    // In the special set NoSpace is 0x0001, Shift 0x0002, LeftAccent 0x0004 and RightAccent
    // 0x0008. Each negative probe sets the other three bits, for example 0x000E for NoSpace.
    EXPECT_EQ(KvfKeys_hasNoSpace(0x0001), 1);
    EXPECT_EQ(KvfKeys_hasNoSpace(0x000E), 0);
    EXPECT_EQ(KvfKeys_hasShift(chordOf({34}).special), 1);
    EXPECT_EQ(KvfKeys_hasShift(0x000D), 0);
    EXPECT_EQ(KvfKeys_hasLeftAccent(0x0004), 1);
    EXPECT_EQ(KvfKeys_hasLeftAccent(0x000B), 0);
    EXPECT_EQ(KvfKeys_hasRightAccent(0x0008), 1);
    EXPECT_EQ(KvfKeys_hasRightAccent(0x0007), 0);
    // 0x0003 minus the NoSpace bit leaves Shift, 0x0002, and setting Shift on 0x0001 gives 0x0003.
    EXPECT_EQ(KvfKeys_clearNoSpace(0x0003), 0x0002);
    EXPECT_EQ(KvfKeys_setShift(0x0001), 0x0003);
}

TEST(Status, ResetAndLockFlags)
{
    status s{};
    s.capsLock = s.numLock = s.funcLock = s.kshiftLock = 1;
    s.currentSpaceAfter = 5;
    status_reset(s);
    EXPECT_EQ(s.currentRepeating, 0);
    EXPECT_EQ(s.currentCapitalAfter, 1);
    EXPECT_EQ(s.currentSpaceAfter, SPACING_NONE);
    // All four locks were set before the reset and the flags now come to 0, so status_reset clears
    // every lock.
    EXPECT_EQ(calculateLockFlags(s), 0);
    s.capsLock = 1;
    s.numLock = 1;
    // capsLock and numLock together give 0x05 and all four give 0x0F, so each lock owns one of the
    // low four bits. funcLock alone equals LOCK_FUNC.
    EXPECT_EQ(calculateLockFlags(s), 0x05);
    s.funcLock = 1;
    s.kshiftLock = 1;
    EXPECT_EQ(calculateLockFlags(s), 0x0F);
    s.capsLock = 0;
    s.numLock = 0;
    s.kshiftLock = 0;
    EXPECT_EQ(calculateLockFlags(s), LOCK_FUNC);
}

} // namespace
