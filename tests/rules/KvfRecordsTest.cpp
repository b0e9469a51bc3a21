/*
 * Tests decoding of single records: byte streams are built with the writer helpers, written to a
 * file, opened through `KvfFile_create` on the fixture's arena, and read back with the `create`
 * function of one record type. Failures are seen as a null record together with the error stored
 * in the arena. Cases in a loop create a new arena each time, so the error of one case cannot
 * carry over into the next, and `TearDown` deletes the last arena.
 */
#include <gtest/gtest.h>

#include "core/ErrorCodes.h"
#include "RuleFixtures.h"
#include "rules/KvfLanguageRule.h"
#include "rules/KvfStructureRule.h"
#include "rules/KvfSymbolRule.h"

namespace {

class KvfRecordsTest : public ::testing::Test {
protected:
    KvfResources* resources = KvfResources_create();
    KvfFile* file = nullptr;

    // Writes the bytes to records.bin and opens them for reading through the current arena. The
    // `ASSERT` returns only from this helper, so a test still goes on after a failed open.
    void open(const KvfSymbols& symbols)
    {
        file = KvfFile_create(writeSymbolFile("records.bin", symbols).c_str(), resources);
        ASSERT_NE(file, nullptr);
    }
    int error() const { return KvfResources_getError(resources); }
    void TearDown() override { KvfResources_delete(resources); }
};

struct ShapeCase {
    std::vector<std::string> names; // as stored
    std::vector<int> positions;     // expected position of each name; empty: ERROR_RULES_BAD_STRUCTURE
};

// Where each stored name lands: a single name goes to 0, leftmiddle+right to 1 and 5,
// left+middleright to 2 and 3, and three names to 2, 4 and 5. Prefixes are case sensitive and must
// come in this order, so "Left", a lone middle or right, and a repeated left are all refused.
TEST_F(KvfRecordsTest, StructureRuleShapes)
{
    const ShapeCase cases[] = {
        {{"leftmiddleright"}, {0}},
        {{"leftmiddlerightX"}, {0}},
        {{"leftmiddleA", "rightB"}, {1, 5}},
        {{"leftA", "middlerightB"}, {2, 3}},
        {{"leftA", "middleB", "rightC"}, {2, 4, 5}},
        {{"leftA", "rightB"}, {}},
        {{"middleA"}, {}},
        {{"rightA"}, {}},
        {{"leftmiddleA", "middleB"}, {}},
        {{"Left"}, {}},
        {{"leftA", "middleB", "leftC"}, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.names[0] + (c.names.size() > 1 ? "," + c.names[1] : std::string()));
        // A new arena for each case, so that the error of a refused shape does not affect the next
        // case.
        KvfResources_delete(resources);
        resources = KvfResources_create();
        KvfSymbols symbols;
        KvfWriter_putStructureRule(symbols, {c.names});
        // A trailing string that must still be readable after the rule, to prove that the rule
        // consumed its names and nothing more.
        KvfWriter_putString(symbols, "end");
        open(symbols);
        KvfStructureRule* rule = KvfStructureRule_create(file, resources);
        if (c.positions.empty()) {
            EXPECT_EQ(rule, nullptr);
            EXPECT_EQ(error(), ERROR_RULES_BAD_STRUCTURE);
            continue;
        }
        ASSERT_NE(rule, nullptr);
        int used = 0;
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(KvfStructureRule_getName(rule, c.positions[i]), c.names[i]);
        for (int type = 0; type < KVF_POSITION_COUNT; ++type) {
            used += KvfStructureRule_getName(rule, type) != nullptr;
            // Lists are null straight after `create`: names are resolved to components only by the
            // loader.
            EXPECT_EQ(KvfStructureRule_getList(rule, type), nullptr);
        }
        EXPECT_EQ(used, static_cast<int>(c.positions.size()));
        EXPECT_STREQ(KvfFile_readString(file), "end") << "the rule read exactly its own names";
    }
}

// The two flag bytes after the key sets decode into seven fields. Each case lists the bytes and
// the values they must give.
TEST_F(KvfRecordsTest, SymbolRuleFlagBytes)
{
    struct FlagCase {
        int first, second;
        int capitalAfter, spaceAfter, spaceBefore, type, numLock, funcLock, exactMatch;
    };
    const FlagCase cases[] = {
        {0xFF, 0xE1, 3, 7, 8, 1, 1, 1, 1},
        {0x00, 0x1C, 0, 0, 1, 0, 0, 0, 0},
        {0x2D, 0x42, 1, 3, 2, 2, 0, 1, 0},
        {0xC6, 0xA0, 2, 1, 7, 0, 1, 0, 1},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.first * 256 + c.second);
        KvfResources_delete(resources);
        resources = KvfResources_create();
        KvfSymbols symbols;
        // The five key sets are written in the order left, middle, right, function, special, as
        // the checks below read them.
        for (int set : {0x0001, 0x0102, 0x0403, 0x4000, 0x000F})
            KvfWriter_putInt2(symbols, set);
        KvfWriter_putInt1(symbols, c.first);
        KvfWriter_putInt1(symbols, c.second);
        // What follows the flag bytes depends on the type: a one-byte code for type 0, a length
        // and then a key count for type 1, and a string for type 2.
        if (c.type == 0)
            KvfWriter_putInt1(symbols, 5);
        else if (c.type == 1) {
            KvfWriter_putInteger(symbols, 0); // length -1
            KvfWriter_putInteger(symbols, 0); // no keys
        } else
            KvfWriter_putString(symbols, "xy");
        // The description comes after the output in every case.
        KvfWriter_putString(symbols, "described");
        open(symbols);
        KvfSymbolRule* rule = KvfSymbolRule_create(file, resources);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->left, 0x0001);
        EXPECT_EQ(rule->middle, 0x0102);
        EXPECT_EQ(rule->right, 0x0403);
        EXPECT_EQ(rule->function, 0x4000);
        EXPECT_EQ(rule->special, 0x000F);
        EXPECT_EQ(rule->output.capitalAfter, c.capitalAfter);
        EXPECT_EQ(rule->output.spaceAfter, c.spaceAfter);
        EXPECT_EQ(rule->output.spaceBefore, c.spaceBefore);
        EXPECT_EQ(rule->output.type, c.type);
        EXPECT_EQ(rule->numLock, c.numLock);
        EXPECT_EQ(rule->funcLock, c.funcLock);
        EXPECT_EQ(rule->exactMatch, c.exactMatch);
        EXPECT_STREQ(KvfSymbolRule_getDescription(rule), "described");
        if (c.type == 0)
            EXPECT_EQ(rule->output.data.code, 5);
        else if (c.type == 1) {
            EXPECT_EQ(rule->output.data.syllable.length, -1);
            EXPECT_EQ(rule->output.data.syllable.keyCount, 0);
            // The key array is not null even when there are no keys.
            EXPECT_NE(rule->output.data.syllable.keys, nullptr);
        } else
            EXPECT_STREQ(rule->output.data.string, "xy");
        EXPECT_EQ(KvfSymbolRule_getNext(rule), nullptr);
    }
}

// Syllable keys are read in order, each as a code byte followed by a flags byte, and the length is
// read back as the stored value minus one.
TEST_F(KvfRecordsTest, SyllableOutputLengthsAndKeys)
{
    KvfSymbolRuleRecord rule;
    rule.type = 1;
    rule.length = 0; // stored as 1
    rule.keys = {{0x11, 0x01}, {0x43, 0x03}, {0x64, 0x13}};
    KvfSymbols symbols;
    KvfWriter_putSymbolRule(symbols, rule);
    open(symbols);
    KvfSymbolRule* read = KvfSymbolRule_create(file, resources);
    ASSERT_NE(read, nullptr);
    const syllable& syl = read->output.data.syllable;
    EXPECT_EQ(syl.length, 0);
    ASSERT_EQ(syl.keyCount, 3);
    EXPECT_EQ(syl.keys[0].code, 0x11);
    EXPECT_EQ(syl.keys[0].flags, 0x01);
    EXPECT_EQ(syl.keys[2].code, 0x64);
    EXPECT_EQ(syl.keys[2].flags, 0x13);
}

// Type 3 is refused even though the rest of the record is well formed.
TEST_F(KvfRecordsTest, SymbolRuleOfTypeThreeIsRefused)
{
    KvfSymbolRuleRecord rule;
    rule.type = 3;
    KvfSymbols symbols;
    KvfWriter_putSymbolRule(symbols, rule);
    KvfWriter_putString(symbols, "well formed otherwise");
    open(symbols);
    EXPECT_EQ(KvfSymbolRule_create(file, resources), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_BAD_SYMBOL_TYPE);
}

// A key count far larger than the two bytes left in the file must end as truncated, not as a
// memory error.
TEST_F(KvfRecordsTest, KeyCountBeyondTheFileIsRefusedBeforeAllocating)
{
    KvfSymbols symbols;
    for (int i = 0; i < 5; ++i)
        KvfWriter_putInt2(symbols, 0);
    KvfWriter_putInt1(symbols, 0);
    KvfWriter_putInt1(symbols, 1);             // syllable output
    KvfWriter_putInteger(symbols, 2);          // length 1
    KvfWriter_putInteger(symbols, 0x7FFFFFFF); // keys that would need 4 GiB
    KvfWriter_putInt1(symbols, 0x41);
    KvfWriter_putInt1(symbols, 0x03);
    open(symbols);
    EXPECT_EQ(KvfSymbolRule_create(file, resources), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
}

// A rule matches only when all three key sets are equal. Changing any one of them, as the three
// checks below do, makes it fail.
TEST_F(KvfRecordsTest, LanguageRuleReadsAndMatchesExactly)
{
    KvfSymbols symbols;
    KvfWriter_putLanguageRule(symbols, {0x0003, 0x0010, 0x0400, "ba\xFA\x82"});
    open(symbols);
    KvfLanguageRule* rule = KvfLanguageRule_create(file, resources);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(KvfLanguageRule_getOutput(rule), "ba\xFA\x82");
    EXPECT_EQ(KvfLanguageRule_matches(rule, 0x0003, 0x0010, 0x0400), 1);
    EXPECT_EQ(KvfLanguageRule_matches(rule, 0x0001, 0x0010, 0x0400), 0);
    EXPECT_EQ(KvfLanguageRule_matches(rule, 0x0003, 0x0000, 0x0400), 0);
    EXPECT_EQ(KvfLanguageRule_matches(rule, 0x0003, 0x0010, 0x0000), 0);
    EXPECT_EQ(KvfLanguageRule_getNext(rule), nullptr);
}

TEST_F(KvfRecordsTest, TruncatedRecordIsNotCreated)
{
    // Key sets, then a text whose terminating zero never comes: the tree has no leaf for 0,
    // so no padding bit can end it either.
    KvfSymbols symbols = {1, 1, 2, 2, 3, 3};
    // Ten text bytes with no terminating zero after them.
    for (char c : std::string("abcdefghij"))
        KvfWriter_putInt1(symbols, c);
    open(symbols);
    EXPECT_EQ(KvfLanguageRule_create(file, resources), nullptr);
    EXPECT_EQ(error(), ERROR_RULES_TRUNCATED);
}

} // namespace
