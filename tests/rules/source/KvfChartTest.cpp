/*
 * Compiles two rule sources and checks the chart text that KvfChart_text builds from them. The
 * header names the files. Symbol rules follow load order, and a later rule with the same chord and
 * locks is marked hidden. Structure rules run from the whole-chord shape to the three-part one.
 * One component's rules from both files are listed together.
 */
#include <gtest/gtest.h>

#include "rules/SourceFixtures.h"
#include "rules/source/KvfChart.h"

namespace {

// Splits on '\n'. A trailing newline adds no empty last line, e.g. "a\n" gives {"a"}, and empty
// text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// First line containing `part`. When none does, it records a failure and returns lines.size().
size_t lineIndex(const std::vector<std::string>& lines, const std::string& part)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    ADD_FAILURE() << "no line with: " << part;
    return lines.size();
}

TEST(KvfChart, ShowsRulesInTheOrderTheyAreTriedAcrossFiles)
{
    const KvfFileRecords first = compileOrFail(R"(
structure
    leftA + middleB + rightC
    leftmiddlerightW
language leftA
    L1 = "b"
    L1 = "shadowed"
symbols
    Shift+R1 = "." space-before=2 capital-after=yes description="Full stop"
    F1 = command delete
)");
    const KvfFileRecords second = compileOrFail(R"(
language leftA
    L2 = "d"
symbols
    F1 = "later"
    F1 = "locked" func-lock
structure
    leftA + middlerightMissing
)");
    // Pairs of display name and records, in load order.
    const std::string chart = KvfChart_text({{"one.kvf", first}, {"two.bst", second}});
    const auto lines = linesOf(chart);
    EXPECT_EQ(lines[0], "Rule set: one.kvf two.bst");
    // Symbols in load order; a later rule for the same chord and locks is hidden.
    const size_t stop = lineIndex(lines, "Shift+R1");
    EXPECT_NE(lines[stop].find("\".\"  (no space before; capital after)  -- Full stop"), std::string::npos)
        << lines[stop];
    const size_t del = lineIndex(lines, "command delete");
    EXPECT_NE(lines[del].find("deletes the last syllable"), std::string::npos);
    const size_t later = lineIndex(lines, "\"later\"");
    EXPECT_NE(lines[later].find("[hidden by an earlier rule]"), std::string::npos);
    // `func-lock` makes the chord and lock pair differ from the earlier F1 rules, so this rule is
    // shown but not hidden.
    const size_t locked = lineIndex(lines, "\"locked\"");
    EXPECT_NE(lines[locked].find("func lock"), std::string::npos);
    EXPECT_EQ(lines[locked].find("hidden"), std::string::npos);
    EXPECT_LT(stop, del);
    EXPECT_LT(del, later);
    EXPECT_LT(later, locked);
    // Structure rules: the whole-chord shape first, then l+mr, then l+m+r.
    const size_t whole = lineIndex(lines, "1. leftmiddlerightW");
    const size_t split = lineIndex(lines, "2. leftA + middlerightMissing");
    const size_t three = lineIndex(lines, "3. leftA + middleB + rightC");
    EXPECT_LT(whole, split);
    EXPECT_LT(split, three);
    EXPECT_NE(lines[split].find("[no such component"), std::string::npos);
    // One component from both files, in file order, with the hidden rule marked.
    const size_t component = lineIndex(lines, "leftA (left keys)");
    // The rules follow the component line directly: first file's L1, its shadowed duplicate, then
    // the second file's L2.
    EXPECT_NE(lines[component + 1].find("L1  \"b\""), std::string::npos) << lines[component + 1];
    EXPECT_NE(lines[component + 2].find("[hidden by an earlier rule]"), std::string::npos);
    EXPECT_NE(lines[component + 3].find("L2  \"d\""), std::string::npos);
}

} // namespace
