#pragma once
// Rule sets for the compiler and decompiler tests: one with every feature a rule file can
// hold, random ones from a fixed seed, and helpers to compile and read sample sources.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RuleFixtures.h"
#include "rules/source/KvfCompiler.h"
#include "rules/source/KvfDecompiler.h"

// A command symbol: type 0 with the command number in `code`, triggered by the `function` key
// bits. Every other field keeps its default.
inline KvfSymbolRuleRecord commandSymbol(int16_t function, int code)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 0;
    s.code = code;
    return s;
}

// A text symbol: type 2 with the chord taken from the right and special key bits only. Spacing and
// capital fields keep their defaults unless the caller sets them.
inline KvfSymbolRuleRecord stringSymbol(int16_t right, int16_t special, const std::string& text)
{
    KvfSymbolRuleRecord s;
    s.right = right;
    s.special = special;
    s.type = 2;
    s.text = text;
    return s;
}

// A key-sequence symbol: type 1 with the virtual keys sent in order and `length`. The callers pass
// -1 as well as ordinary values for `length`.
inline KvfSymbolRuleRecord keysSymbol(int16_t function, std::vector<virtualKey> keys, int length)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 1;
    s.keys = std::move(keys);
    s.length = length;
    return s;
}

// Every kind of component, rule, field value and text byte, in an order no tool would
// choose: symbols first, a component name twice, an empty component, key bits that no
// device key sets, every flag, command and attribute value.
inline KvfFileRecords everyFeature()
{
    KvfFileRecords f;
    std::vector<KvfSymbolRuleRecord> symbols;
    // The function bit is 1 << (code % 15). So 255 % 15 = 0 gives bit 0x0001, the same chord as
    // code 0, and the shift never reaches bit 15.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 255})
        symbols.push_back(commandSymbol(static_cast<int16_t>(1 << (code % 15)), code));
    // 8 × 8 = 64 text symbols cover every spaceBefore 1..8 with every spaceAfter 0..7. Right and
    // special equal those two numbers, so no two chords match. capitalAfter cycles through 0..3,
    // e.g. before 3 and after 2 give (3 + 2) % 4 = 1.
    for (int before = 1; before <= 8; ++before)
        for (int after = 0; after <= 7; ++after) {
            KvfSymbolRuleRecord s = stringSymbol(static_cast<int16_t>(before), static_cast<int16_t>(after), "x");
            s.spaceBefore = before;
            s.spaceAfter = after;
            s.capitalAfter = (before + after) % 4;
            symbols.push_back(s);
        }
    // The text holds a quote and a backslash, which source text must escape, plus high bytes. The
    // three lock and match flags are all set.
    KvfSymbolRuleRecord flagged = stringSymbol(0x0400, 0x000F, "quote \" backslash \\ marker \xFA\x82 end");
    flagged.exactMatch = 1;
    flagged.funcLock = 1;
    flagged.numLock = 1;
    flagged.left = 0x0FFF;
    flagged.middle = 0x03FF;
    flagged.function = 0x7FFF;
    flagged.description = "a \"described\" rule \xFA with \x01 control, tab\t and \xFF";
    symbols.push_back(flagged);
    // Each mask of `raw` is the complement of the one in `flagged`: 0x0FFF | 0xF000, 0x03FF |
    // 0xFC00 and 0x7FFF | 0x8000 all give 0xFFFF. The text is empty.
    KvfSymbolRuleRecord raw = stringSymbol(static_cast<int16_t>(0x8800), static_cast<int16_t>(0xFFF0), "");
    raw.left = static_cast<int16_t>(0xF000);
    raw.middle = static_cast<int16_t>(0xFC00);
    raw.function = static_cast<int16_t>(0x8000);
    symbols.push_back(raw);
    std::vector<virtualKey> everyFlag;
    // flags and code step together through 0, 7, 14 … 252 (37 entries), then the all-ones pair and
    // two fixed pairs.
    for (int flags = 0; flags < 256; flags += 7)
        everyFlag.push_back({static_cast<uint8_t>(flags), static_cast<uint8_t>(flags)});
    everyFlag.push_back({0xFF, 0xFF});
    everyFlag.push_back({0x11, 0x01});
    everyFlag.push_back({0x0D, 0x03});
    symbols.push_back(keysSymbol(0x0001, everyFlag, 5));
    // An empty key list with length -1, one key with length 0, and 2147483646, the largest length
    // the compiler accepts.
    symbols.push_back(keysSymbol(0x0002, {}, -1));
    symbols.push_back(keysSymbol(0x0003, {{0x64, 0x13}}, 0));
    symbols.push_back(keysSymbol(0x0004, {{0x41, 0x00}}, 2147483646));
    f.components.push_back(symbolComponent(symbols));

    f.components.push_back(languageComponent("leftA", {{0x0001, 0, 0, "b"}, {0, 0, 0, ""}}));
    // The literal is split after "\xFA" so the hex escape does not swallow the following C, which
    // is itself a hex digit.
    f.components.push_back(structureComponent({{"leftA", "middle B",
                                                "right\xFA"
                                                "C"},
                                               {"leftmiddleright"},
                                               {"leftA", "middlerightD"},
                                               {"leftmiddleE", "right"},
                                               {"leftmiddlerightF+G"}}));
    // "\xFA" "a\xFA" is split for the same reason: 'a' is a hex digit and would join the escape.
    f.components.push_back(languageComponent("middle B", {{0, 0x0001, 0, "\x82\x8A\x88\x89\xA4"},
                                                          {0, 0x0200, 0,
                                                           "\xFA"
                                                           "a\xFA"},
                                                          {static_cast<int16_t>(0x9000), 0x0400, 0, "raw bits"}}));
    // A second component named "leftA", kept apart from the first one.
    f.components.push_back(languageComponent("leftA", {{0x0002, 0, 0, "again"}}));
    f.components.push_back(languageComponent("", {}));
    f.components.push_back(languageComponent("-", {{0, 0, 0x0001, "\t\n\r\x01\x1F\x7F\xF0\xFF\\\""}}));
    f.components.push_back(languageComponent("language", {}));
    // 0xFFFF cast to int16_t is -1, every right key bit.
    f.components.push_back(languageComponent("right\x8E", {{0, 0, static_cast<int16_t>(0xFFFF), "all bits"}}));
    f.components.push_back(symbolComponent({}));
    f.components.push_back(structureComponent({}));
    return f;
}

// A random rule set that a valid rule file could hold, from `seed`.
inline KvfFileRecords randomRuleSet(unsigned seed)
{
    // A seed fixes the draws for one standard library. uniform_int_distribution's mapping from the
    // engine is left to each implementation.
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Texts of 0..maxLength bytes: one draw in four is any byte 1..255, never 0, and the rest are
    // lower-case letters.
    auto bytes = [&](int maxLength) {
        std::string s;
        const int n = pick(0, maxLength);
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(pick(0, 3) == 0 ? pick(1, 255) : pick('a', 'z'));
        return s;
    };
    // One key set in four is any 16-bit value. Otherwise it is one bit of the low twelve, e.g.
    // pick 3 gives 0x0008.
    auto keySet = [&]() { return static_cast<int16_t>(pick(0, 3) == 0 ? pick(0, 0xFFFF) : 1 << pick(0, 11)); };
    static const char* const positionPrefixes[] = {"leftmiddleright", "leftmiddle", "left",
                                                   "middleright",     "middle",     "right"};

    KvfFileRecords f;
    // Up to six components of three evenly chosen kinds, each with up to six rules. A seed may
    // give an empty file.
    const int components = pick(0, 6);
    for (int c = 0; c < components; ++c) {
        const int kind = pick(0, 2);
        KvfComponentRecords component;
        const int rules = pick(0, 6);
        if (kind == 0) {
            component.name = "symbols";
            for (int r = 0; r < rules; ++r) {
                KvfSymbolRuleRecord s;
                s.left = keySet();
                s.middle = keySet();
                s.right = keySet();
                s.function = keySet();
                s.special = static_cast<int16_t>(pick(0, 0xFFFF));
                s.exactMatch = pick(0, 1);
                s.funcLock = pick(0, 1);
                s.numLock = pick(0, 1);
                // Attribute values stay within the ranges the compiler accepts: spaceBefore 1..8,
                // spaceAfter 0..7, capitalAfter 0..3.
                s.spaceBefore = pick(1, 8);
                s.spaceAfter = pick(0, 7);
                s.capitalAfter = pick(0, 3);
                s.type = pick(0, 2);
                if (s.type == 0) {
                    s.code = pick(0, 255);
                } else if (s.type == 1) {
                    // Each pick draws afresh: a third of lengths are -1, two ninths are up to
                    // 0x7FFFFFFE, and the rest are 0..9.
                    s.length = pick(0, 2) == 0 ? -1 : pick(0, 2) == 0 ? pick(0, 0x7FFFFFFE) : pick(0, 9);
                    const int keys = pick(0, 5);
                    for (int k = 0; k < keys; ++k)
                        s.keys.push_back({static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255))});
                } else {
                    s.text = bytes(12);
                }
                if (pick(0, 1))
                    s.description = bytes(20);
                component.symbolRules.push_back(s);
            }
        } else if (kind == 1) {
            component.name = "structure";
            for (int r = 0; r < rules; ++r) {
                // Indexes into positionPrefixes: {0} is leftmiddleright alone, {1,5} is
                // leftmiddle+right, {2,3} is left+middleright and {2,4,5} is left+middle+right.
                static const std::vector<std::vector<int>> shapes = {{0}, {1, 5}, {2, 3}, {2, 4, 5}};
                KvfStructureRuleRecord s;
                for (int position : shapes[pick(0, 3)]) {
                    std::string suffix = bytes(5);
                    // A suffix must not turn "left..." into "leftmiddle...", or "middle..." into
                    // "middleright...": the name would stand at another position.
                    if (position == 2 || position == 4)
                        suffix = "_" + suffix;
                    s.names.push_back(positionPrefixes[position] + suffix);
                }
                component.structureRules.push_back(s);
            }
        } else {
            // Half the names start with a position prefix and half are up to six random bytes,
            // possibly empty. A name equal to a reserved component word is drawn again.
            do
                component.name = pick(0, 1) ? positionPrefixes[pick(0, 5)] + bytes(4) : bytes(6);
            while (component.name == "symbols" || component.name == "structure");
            for (int r = 0; r < rules; ++r)
                component.languageRules.push_back({keySet(), keySet(), keySet(), bytes(10)});
        }
        f.components.push_back(component);
    }
    return f;
}

// Compiles source text; a test fails on any error and shows the diagnostics.
inline KvfFileRecords compileOrFail(const std::string& text, const std::string& name = "test.rules")
{
    // The file is returned even when errors occurred. EXPECT rather than ASSERT lets the caller
    // carry on and compare the result.
    KvfFileRecords file;
    std::vector<KvfDiagnostic> diagnostics;
    const int errors = KvfCompiler_compile(text, name, file, diagnostics);
    std::string shown;
    for (const KvfDiagnostic& d : diagnostics)
        shown += KvfDiagnostic_format(d) + "\n";
    EXPECT_EQ(errors, 0) << shown << "--- source:\n" << text;
    return file;
}

inline std::string readTextFile(const std::string& path)
{
    // Binary mode keeps bytes and line endings unchanged. A missing file records a failure and
    // yields an empty string.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifdef KORVANTA_DATA_DIR
// The sample rule sources: folder of the program layout, source path, compiled file name.
struct SampleRules {
    const char* folder;
    const char* source;
    const char* file;
};
inline const std::vector<SampleRules>& sampleRules()
{
    // Built once on first use. The order language, symbols, boosters is relied on by callers that
    // index the list, e.g. [1] for the symbols.
    static const std::vector<SampleRules> samples = {
        {"language", "language/english.rules", "english.kvf"},
        {"symbols", "symbols/standard.rules", "standard.kvf"},
        {"boosters", "boosters/words.rules", "words.bst"},
    };
    return samples;
}

inline std::string sampleSource(const SampleRules& sample)
{
    return readTextFile(std::string(KORVANTA_DATA_DIR) + "/" + sample.source);
}
#endif
