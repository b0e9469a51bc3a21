/*
 * Checks that the rule index gives the same answers as a linear scan. For each list of every
 * loaded structure rule, `KvfRuleIndex_findLanguage` must return the same output pointer as a scan
 * in list order. For each left and function pair, `KvfRuleIndex_findSymbols` must list the symbol
 * rules with middle and right both 0, in chain order. The rule set is generated with many repeated
 * keys, so the first match decides the result.
 */
#include <gtest/gtest.h>

#include <random>

#include "RuleFixtures.h"
#include "rules/KvfRuleIndex.h"

namespace {

// Returns the output of the first rule in list order that matches, or null when none does.
const char* scanLanguage(const KvfLanguageRule* list, int16_t l, int16_t m, int16_t r)
{
    for (; list; list = KvfLanguageRule_getNext(list))
        if (KvfLanguageRule_matches(list, l, m, r))
            return KvfLanguageRule_getOutput(list);
    return nullptr;
}

// Rules with few distinct key sets, so lists hold the same keys several times and the
// first one must win, across two files and shared components.
std::vector<KvfFileRecords> crowdedRuleSet()
{
    // A fixed seed, so every run builds the same rule set.
    std::mt19937 random(7);
    // Values from 0 to 3 give 64 possible key triples for 40 rules per component, so many triples
    // repeat. The lookups also try 4, which is never stored, to check misses.
    auto small = [&] { return static_cast<int16_t>(random() % 4); };
    std::vector<KvfFileRecords> files(2);
    for (int f = 0; f < 2; ++f) {
        for (const char* name : {"left-a", "middle-a", "right-a", "middleright-b", "leftmiddle-c", "right-c"}) {
            std::vector<KvfLanguageRuleRecord> rules;
            for (int i = 0; i < 40; ++i)
                rules.push_back(
                    {small(), small(), small(), std::string(name) + "#" + std::to_string(f) + "." + std::to_string(i)});
            files[f].components.push_back(languageComponent(name, rules));
        }
        std::vector<KvfSymbolRuleRecord> symbols;
        for (int i = 0; i < 60; ++i) {
            KvfSymbolRuleRecord s;
            s.left = small();
            s.function = small();
            s.special = small();
            s.type = 2;
            s.text = "s" + std::to_string(f) + "." + std::to_string(i);
            symbols.push_back(s);
        }
        files[f].components.push_back(symbolComponent(symbols));
    }
    // Structure rules only in the second file, naming components that both files fill.
    files[1].components.push_back(structureComponent({{"left-a", "middle-a", "right-a"},
                                                      {"left-a", "middleright-b"},
                                                      {"leftmiddle-c", "right-c"},
                                                      {"left-a", "middle-a", "right-c"}}));
    return files;
}

TEST(KvfRuleIndex, GivesWhatAScanInListOrderGives)
{
    const auto files = crowdedRuleSet();
    Loaded loaded;
    loadFiles(loaded, {writeRuleFile("crowded0.kvf", files[0]), writeRuleFile("crowded1.kvf", files[1])});
    ASSERT_EQ(loaded.error, 0);
    const KvfRuleIndex* index = loaded.logic->index;
    int found = 0;
    for (const KvfStructureRule* s = loaded.logic->structures; s; s = KvfStructureRule_getNext(s))
        for (int type = 0; type < KVF_POSITION_COUNT; ++type) {
            const KvfLanguageRule* list = KvfStructureRule_getList(s, type);
            for (int16_t l = 0; l < 5; ++l)
                for (int16_t m = 0; m < 5; ++m)
                    for (int16_t r = 0; r < 5; ++r) {
                        const char* expected = scanLanguage(list, l, m, r);
                        found += expected != nullptr;
                        // The pointers are compared, not only the text, so the index must return
                        // the very rule that the scan finds first.
                        ASSERT_EQ(KvfRuleIndex_findLanguage(index, list, l, m, r), expected);
                    }
        }
    EXPECT_GT(found, 100) << "the test looked up keys that exist";

    for (int16_t l = 0; l < 5; ++l)
        for (int16_t f = 0; f < 5; ++f) {
            std::vector<const KvfSymbolRule*> expected;
            for (const KvfSymbolRule* r = loaded.logic->symbols; r; r = KvfSymbolRule_getNext(r))
                if (r->left == l && r->middle == 0 && r->right == 0 && r->function == f)
                    expected.push_back(r);
            std::vector<const KvfSymbolRule*> actual;
            // The result is a null-terminated array, or null when nothing matches. `special` takes
            // no part in the lookup or in the expected filter, so rules that differ only in
            // `special` must all appear.
            for (KvfSymbolRule* const* c = KvfRuleIndex_findSymbols(index, l, 0, 0, f); c && *c; ++c)
                actual.push_back(*c);
            EXPECT_EQ(actual, expected) << "left " << l << " function " << f;
        }
}

} // namespace
