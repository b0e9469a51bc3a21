/*
 * Tests FileList, an ordered list of entries that each pair a one-character type with a name. Its
 * capacity, read from list->size, starts at 64 and grows in steps of 64. The file also tests
 * Chars, a character buffer whose capacity grows exactly to what is asked and never shrinks. Each
 * fixture makes a fresh object per test and frees it in its destructor.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Chars.h"
#include "core/FileList.h"

namespace {

// The entries as "<type><name>" texts, in order.
std::vector<std::string> entries(const FileList* list)
{
    std::vector<std::string> out;
    // The loop is bounded by the count, not the capacity, so unused slots are never read.
    for (int i = 0; i < FileList_getCount(list); ++i)
        out.push_back(std::string(1, FileList_getType(list, i)) + FileList_getName(list, i));
    return out;
}

struct ListFixture : ::testing::Test {
    FileList* list = FileList_create();
    ~ListFixture() override { FileList_delete(list); }
};

using FileListTest = ListFixture;

TEST_F(FileListTest, StartsEmptyWith64Slots)
{
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FileList_getCount(list), 0);
    EXPECT_EQ(list->size, 64);
}

TEST_F(FileListTest, InsertsAtTheEndAtTheStartAndBetween)
{
    ASSERT_EQ(FileList_addFile(list, "Alpha", 'l'), 1);
    ASSERT_EQ(FileList_insertFile(list, 1, "Gamma", 'b'), 1); // index == count appends
    ASSERT_EQ(FileList_insertFile(list, 0, "First", 's'), 1);
    // The list holds [First, Alpha, Gamma], so index 2 puts Beta before Gamma and moves Gamma to
    // index 3.
    ASSERT_EQ(FileList_insertFile(list, 2, "Beta", 'b'), 1);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"sFirst", "lAlpha", "bBeta", "bGamma"}));
}

TEST_F(FileListTest, InsertOutsideTheListFailsAndChangesNothing)
{
    FileList_addFile(list, "Alpha", 'l');
    // Valid insert indexes run from 0 to count, so with one entry both 2 and -1 are refused.
    EXPECT_EQ(FileList_insertFile(list, 2, "Beta", 'b'), 0);
    EXPECT_EQ(FileList_insertFile(list, -1, "Beta", 'b'), 0);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"lAlpha"}));
}

TEST_F(FileListTest, GrowsBy64SlotsKeepingTheOrder)
{
    std::vector<std::string> expected;
    const struct {
        int entries;
        int size;
    } steps[] = {{64, 64}, {65, 128}, {128, 128}, {129, 192}};
    int added = 0;
    for (const auto& step : steps) {
        // added carries over between steps, so each step adds only the entries it is missing.
        for (; added < step.entries; ++added) {
            std::string name = "f";
            name += std::to_string(added);
            ASSERT_EQ(FileList_addFile(list, name.c_str(), 'b'), 1);
            expected.push_back("b" + name);
        }
        EXPECT_EQ(list->size, step.size) << "after " << step.entries << " entries";
    }
    EXPECT_EQ(entries(list), expected);
}

TEST_F(FileListTest, GrowsWhenInsertingAtTheFrontOfAFullList)
{
    for (int i = 0; i < 64; ++i)
        FileList_addFile(list, std::to_string(i).c_str(), 'c');
    // The list is full at 64 entries, so this insert grows it to 128. Every entry shifts up one:
    // "0" moves to index 1 and "63" to index 64.
    ASSERT_EQ(FileList_insertFile(list, 0, "new", 'c'), 1);
    EXPECT_EQ(list->size, 128);
    EXPECT_STREQ(FileList_getName(list, 0), "new");
    EXPECT_STREQ(FileList_getName(list, 1), "0");
    EXPECT_STREQ(FileList_getName(list, 64), "63");
}

TEST_F(FileListTest, ClearEmptiesButKeepsTheSlots)
{
    for (int i = 0; i < 70; ++i)
        FileList_addFile(list, "x", 'b');
    // 70 entries had already grown the list to 128 slots, and clear keeps them.
    FileList_clear(list);
    EXPECT_EQ(FileList_getCount(list), 0);
    EXPECT_EQ(list->size, 128);
    ASSERT_EQ(FileList_addFile(list, "after", 'l'), 1);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"lafter"}));
}

TEST_F(FileListTest, DeleteRemovesOneEntryAndIgnoresIndexesOutside)
{
    for (const char* name : {"A", "B", "C"})
        FileList_addFile(list, name, 'b');
    // 3 equals the count, so it is outside the list like 4 and -1, and none of them changes it.
    for (int outside : {3, 4, -1})
        FileList_deleteFile(list, outside);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"bA", "bB", "bC"}));
    FileList_deleteFile(list, 1);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"bA", "bC"}));
    FileList_deleteFile(list, 1);
    FileList_deleteFile(list, 0);
    EXPECT_EQ(FileList_getCount(list), 0);
    // Deleting entries never lowers the capacity; this list never grew, so it stays at 64.
    EXPECT_EQ(list->size, 64);
}

TEST_F(FileListTest, ContainsNeedsTheSameTypeAndExactlyTheSameName)
{
    FileList_addFile(list, "Deutsch", 'l');
    FileList_addFile(list, "Zahlen", 's');
    const struct {
        const char* name;
        char type;
        int expected;
    } cases[] = {
        {"Deutsch", 'l', 1},  {"Zahlen", 's', 1}, {"Deutsch", 's', 0}, {"deutsch", 'l', 0},
        {"Deutsch ", 'l', 0}, {"Deutsc", 'l', 0}, {"", 'l', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileList_contains(list, c.name, c.type), c.expected) << c.name << " " << c.type;
}

TEST_F(FileListTest, AnEmptyNameIsAnEntry)
{
    ASSERT_EQ(FileList_addFile(list, "", 'b'), 1);
    EXPECT_EQ(FileList_getCount(list), 1);
    EXPECT_STREQ(FileList_getName(list, 0), "");
    EXPECT_EQ(FileList_getType(list, 0), 'b');
    EXPECT_EQ(FileList_contains(list, "", 'b'), 1);
}

TEST_F(FileListTest, KeepsItsOwnCopyOfEachName)
{
    // The caller's buffer is overwritten and freed after the add, yet the list still returns
    // "Booster", so addFile stored a copy of the name.
    char* name = static_cast<char*>(std::malloc(8));
    std::strcpy(name, "Booster");
    FileList_addFile(list, name, 'b');
    std::memset(name, 'x', 7);
    std::free(name);
    EXPECT_STREQ(FileList_getName(list, 0), "Booster");
}

TEST_F(FileListTest, UnknownTypesAreCarriedUnchanged)
{
    FileList_addFile(list, "odd", 'q');
    EXPECT_EQ(FileList_getType(list, 0), 'q');
    // An index past the count yields nullptr for the name and 0 for the type.
    EXPECT_EQ(FileList_getName(list, 1), nullptr);
    EXPECT_EQ(FileList_getType(list, 1), 0);
}

struct CharsTest : ::testing::Test {
    Chars* buffer = Chars_create(8);
    ~CharsTest() override { Chars_delete(buffer); }
};

TEST_F(CharsTest, HasExactlyTheCapacityAskedFor)
{
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Chars_getCapacity(buffer), 8);
    Chars* empty = Chars_create(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Chars_getCapacity(empty), 0);
    Chars_delete(empty);
    // A capacity of 0 is allowed, but a negative one makes create return nullptr.
    EXPECT_EQ(Chars_create(-1), nullptr);
}

TEST_F(CharsTest, SetGrowsOnlyWhenTheTextDoesNotFit)
{
    // The capacity counts the terminator, so 7 characters fit in 8. Eight characters need 9, and
    // the buffer grows to exactly 9.
    ASSERT_EQ(Chars_set(buffer, "1234567"), 1); // capacity - 1 characters
    EXPECT_EQ(Chars_getCapacity(buffer), 8);
    EXPECT_STREQ(Chars_get(buffer), "1234567");
    ASSERT_EQ(Chars_set(buffer, "12345678"), 1);
    EXPECT_EQ(Chars_getCapacity(buffer), 9);
    EXPECT_STREQ(Chars_get(buffer), "12345678");
    ASSERT_EQ(Chars_set(buffer, "ab"), 1); // never shrinks
    EXPECT_EQ(Chars_getCapacity(buffer), 9);
    EXPECT_STREQ(Chars_get(buffer), "ab");
}

TEST_F(CharsTest, EnsureCapacityNotAboveTheCapacityChangesNothing)
{
    Chars_set(buffer, "keep");
    char* block = Chars_get(buffer);
    // Any request at or below the current 8, including 0 and -3, succeeds and keeps the same
    // block.
    for (int capacity : {8, 5, 0, -3}) {
        ASSERT_EQ(Chars_ensureCapacity(buffer, capacity), 1);
        EXPECT_EQ(Chars_get(buffer), block);
        EXPECT_EQ(Chars_getCapacity(buffer), 8);
        EXPECT_STREQ(Chars_get(buffer), "keep");
    }
}

TEST_F(CharsTest, EnsureCapacityGrowsToExactlyTheSizeKeepingTheContents)
{
    // Eight unterminated bytes fill the whole capacity, and growing to 300 must keep all eight of
    // them.
    std::memcpy(Chars_get(buffer), "abcdefgh", 8); // not terminated: every byte is kept
    ASSERT_EQ(Chars_ensureCapacity(buffer, 300), 1);
    EXPECT_EQ(Chars_getCapacity(buffer), 300);
    EXPECT_EQ(std::memcmp(Chars_get(buffer), "abcdefgh", 8), 0);
}

} // namespace
