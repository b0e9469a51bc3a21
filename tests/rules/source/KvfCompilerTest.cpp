/*
 * Drives KvfCompiler_compile with inline sources and checks each result. It compares the compiled
 * records field by field and checks how names and texts are read. It checks the line, column and
 * wording of the first error for each kind of mistake, and which rules give warnings. It also
 * checks that compilation goes on after a bad line. Damaged variants of a valid source must never
 * crash, and any that compile must survive a write and read back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/SourceFixtures.h"

namespace {

struct Compiled {
    KvfFileRecords file;
    std::vector<KvfDiagnostic> diagnostics;
    int errors = 0;
};

// Uses the file name "t.rules", which the error tests expect in every diagnostic.
Compiled compile(const std::string& text)
{
    Compiled c;
    c.errors = KvfCompiler_compile(text, "t.rules", c.file, c.diagnostics);
    return c;
}

std::string formatted(const std::vector<KvfDiagnostic>& diagnostics)
{
    std::string s;
    for (const KvfDiagnostic& d : diagnostics)
        s += KvfDiagnostic_format(d) + "\n";
    return s;
}

TEST(KvfCompiler, ComponentsRulesAndAttributesBecomeTheirValues)
{
    const Compiled c = compile(R"(# comment line
structure
    leftOnset + middleVowel + rightCoda   # three positions
    leftOnset middlerightRime
    leftmiddleSyl + rightCoda
    leftmiddlerightWord

language leftOnset
    -        = ""
    L1       = "b"
    L1+L3 L12 = "str"
    left:0x1000 = "raw"

symbols
    Shift+R1 = "." space-before=2 space-after=1 capital-after=yes description="Full stop"
    F1       = command delete
    F2       = command 7 capital-after=no
    F3       = keys Ctrl:press length=-1
    F4       = keys NumPad4:press,release,numlock Enter length=1 space-before=8 space-after=7 capital-after=3
    NoSpace+M1 = "x" exact-match func-lock num-lock
    F5       = keys
    function:0x8000 special:0x10 = keys VK_E5:none A:keep,0xE0
)");
    ASSERT_EQ(c.errors, 0) << formatted(c.diagnostics);
    EXPECT_TRUE(c.diagnostics.empty()) << formatted(c.diagnostics);

    KvfFileRecords expected;
    // The structure component comes first because components keep source order.
    expected.components.push_back(structureComponent({{"leftOnset", "middleVowel", "rightCoda"},
                                                      {"leftOnset", "middlerightRime"},
                                                      {"leftmiddleSyl", "rightCoda"},
                                                      {"leftmiddlerightWord"}}));
    // L1+L3 L12 sets bits 0, 2 and 11: 0x0001 | 0x0004 | 0x0800 = 0x0805.
    expected.components.push_back(languageComponent(
        "leftOnset", {{0, 0, 0, ""}, {0x0001, 0, 0, "b"}, {0x0805, 0, 0, "str"}, {0x1000, 0, 0, "raw"}}));
    // Shift+R1 gives right bit 0x0001 and special 0x0002, and capital-after=yes is stored as 1. In
    // the next record capital-after=no is stored as 2.
    KvfSymbolRuleRecord stop = stringSymbol(0x0001, 0x0002, ".");
    stop.spaceBefore = 2;
    stop.spaceAfter = 1;
    stop.capitalAfter = 1;
    stop.description = "Full stop";
    KvfSymbolRuleRecord seven = commandSymbol(0x0002, 7);
    seven.capitalAfter = 2;
    // NumPad4:press,release,numlock is flags 0x13. An Enter written without flags gets 0x03, so
    // press and release are the default.
    KvfSymbolRuleRecord arrows = keysSymbol(0x0008, {{0x64, 0x13}, {0x0D, 0x03}}, 1);
    arrows.spaceBefore = 8;
    arrows.spaceAfter = 7;
    arrows.capitalAfter = 3;
    KvfSymbolRuleRecord exact = stringSymbol(0, 0x0001, "x");
    exact.middle = 0x0001;
    exact.exactMatch = exact.funcLock = exact.numLock = 1;
    // VK_E5:none gives flags 0. A:keep,0xE0 combines both into 0xE4.
    KvfSymbolRuleRecord raw = keysSymbol(static_cast<int16_t>(0x8000), {{0xE5, 0x00}, {0x41, 0xE4}}, -1);
    raw.special = 0x0010;
    expected.components.push_back(
        symbolComponent({stop, commandSymbol(0x0001, 1), seven, keysSymbol(0x0004, {{0x11, 0x01}}, -1), arrows, exact,
                         keysSymbol(0x0010, {}, -1), raw}));
    EXPECT_EQ(c.file, expected) << KvfDecompiler_decompile(c.file);
}

TEST(KvfCompiler, NamesIgnoreLetterCaseAndAcceptAliases)
{
    // Key and virtual-key names accept other letter case and aliases, but the upper-case flag
    // PRESS is one error.
    const Compiled a = compile("symbols\n l1+m2+shift = keys control:PRESS return esc pgup f24 numpad9\n");
    // Flag names are written in lower case; the upper-case one is an error.
    EXPECT_EQ(a.errors, 1);
    const Compiled b = compile("symbols\n l1+m2+shift = keys control:press return esc pgup f24 numpad9\n");
    ASSERT_EQ(b.errors, 0) << formatted(b.diagnostics);
    const KvfSymbolRuleRecord& r = b.file.components[0].symbolRules[0];
    EXPECT_EQ(r.left, 0x0001);
    EXPECT_EQ(r.middle, 0x0002);
    EXPECT_EQ(r.special, 0x0002);
    // control gives Ctrl's code 0x11 and return gives Enter's 0x0D. Keys written without flags get
    // 0x03.
    const std::vector<std::pair<int, int>> keys = {{0x11, 0x01}, {0x0D, 0x03}, {0x1B, 0x03},
                                                   {0x21, 0x03}, {0x87, 0x03}, {0x69, 0x03}};
    ASSERT_EQ(r.keys.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(r.keys[i].code, keys[i].first) << i;
        EXPECT_EQ(r.keys[i].flags, keys[i].second) << i;
    }
}

// `written` goes between the quotes of a rule as UTF-8 source text. `stored` is the byte string
// expected in the record.
struct TextCase {
    const char* written; // between the quotes
    std::string stored;  // code page 850
};

TEST(KvfCompiler, TextsAreStoredInCodePage850)
{
    const TextCase cases[] = {
        {"plain", "plain"},
        {"café", "caf\x82"},
        {"ÀÉÎÕÜñ", "\xB7\x90\xD7\xE5\x9A\xA4"},
        {"\\pa", "\xFA"
                 "a"}, // the accent marker
        {"·a", "\xFA"
               "a"}, // the same byte written as the middle dot it shows as
        {"\\\"\\\\", "\"\\"},
        {"\\n\\t\\r", "\n\t\r"},
        {"\\x01\\x7f\\xFF", "\x01\x7F\xFF"},
        {"tab\there", "tab\there"}, // a literal tab
        {"", ""},
        {"# not a comment", "# not a comment"},
        {"½ ß µ ¿", "\xAB \xE1 \xE6 \xA8"},
    };
    for (const TextCase& t : cases) {
        // A one-rule language component, so the text lands in languageRules[0] of component 0.
        const Compiled c = compile(std::string("language leftX\n L1 = \"") + t.written + "\"\n");
        ASSERT_EQ(c.errors, 0) << t.written << "\n" << formatted(c.diagnostics);
        EXPECT_EQ(c.file.components[0].languageRules[0].output, t.stored) << t.written;
    }
}

// 1-based line and column of the first error, ignoring warnings.
struct ErrorCase {
    const char* source;
    int line;
    int column;
    const char* says; // a part of the message
};

// Lets gtest show a failing case by its source text.
void PrintTo(const ErrorCase& e, std::ostream* out) { *out << e.source; }

class KvfCompilerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KvfCompilerErrors, NameTheLineColumnAndWhatWasExpected)
{
    const ErrorCase e = GetParam();
    const Compiled c = compile(e.source);
    EXPECT_GE(c.errors, 1);
    // Warnings may come before the error, so the first diagnostic that is not a warning is the one
    // checked.
    const auto first =
        std::find_if(c.diagnostics.begin(), c.diagnostics.end(), [](const KvfDiagnostic& d) { return !d.warning; });
    ASSERT_NE(first, c.diagnostics.end());
    EXPECT_EQ(first->file, "t.rules");
    EXPECT_EQ(first->line, e.line) << formatted(c.diagnostics);
    EXPECT_EQ(first->column, e.column) << formatted(c.diagnostics);
    EXPECT_NE(first->message.find(e.says), std::string::npos) << formatted(c.diagnostics);
}

// Columns count characters. For " L1 = \"é€\"" the é is column 8 and the € column 9, where the
// error is reported.
INSTANTIATE_TEST_SUITE_P(
    TypicalMistakes, KvfCompilerErrors,
    ::testing::Values(ErrorCase{"L1 = \"a\"\n", 1, 1, "expected a component first"},
                      ErrorCase{"\n\nlanguage\n", 3, 9, "expected a component name after 'language'"},
                      ErrorCase{"language leftX extra\n", 1, 16, "expected the end of the line"},
                      ErrorCase{"language symbols\n", 1, 10, "cannot be called 'symbols'"},
                      ErrorCase{"symbols now\n", 1, 9, "expected the end of the line"},
                      ErrorCase{"language leftX\n L1 \"a\"\n", 2, 5, "expected '=' after the chord"},
                      ErrorCase{"language leftX\n L1 =\n", 2, 6, "expected the text of the rule in quotes"},
                      ErrorCase{"language leftX\n L1 = a\n", 2, 7, "expected the text of the rule in quotes"},
                      ErrorCase{"language leftX\n L1 = \"a\" \"b\"\n", 2, 11, "expected the end of the line"},
                      ErrorCase{"language leftX\n L13 = \"a\"\n", 2, 2, "unknown key 'L13'"},
                      ErrorCase{"language leftX\n L1+ = \"a\"\n", 2, 6, "expected a key name after '+'"},
                      ErrorCase{"language leftX\n L1+L1 = \"a\"\n", 2, 5, "written twice"},
                      ErrorCase{"language leftX\n = \"a\"\n", 2, 2, "expected a chord"},
                      ErrorCase{"language leftX\n F1 = \"a\"\n", 2, 2, "left, middle and right keys only"},
                      ErrorCase{"language leftX\n Shift+L1 = \"a\"\n", 2, 2, "left, middle and right keys only"},
                      ErrorCase{"language leftX\n left = \"a\"\n", 2, 7, "expected ':' and a number"},
                      ErrorCase{"language leftX\n left:0x10000 = \"a\"\n", 2, 7, "between 1 and 65535"},
                      ErrorCase{"language leftX\n left:zz = \"a\"\n", 2, 7, "expected a key set number"},
                      ErrorCase{"language leftX\n L1 = \"open\n", 2, 7, "text is not closed"},
                      ErrorCase{"language leftX\n L1 = \"ab\\q\"\n", 2, 10, "unknown escape '\\q'"},
                      ErrorCase{"language leftX\n L1 = \"\\x4\"\n", 2, 8, "two hexadecimal digits"},
                      ErrorCase{"language leftX\n L1 = \"\\x00\"\n", 2, 8, "byte 0"},
                      ErrorCase{"language leftX\n L1 = \"é€\"\n", 2, 9, "'€' (U+20AC) has no code page 850 form"},
                      ErrorCase{"language leftX\n L1 = \"\xE2\x98\xBA\"\n", 2, 8, "has no code page 850 form"},
                      ErrorCase{"language leftX\n L1 = \"a\xC3\"\n", 2, 9, "not valid UTF-8"},
                      ErrorCase{"language leftX\n L1 = \"\x01\"\n", 2, 8, "control character"},
                      ErrorCase{"language \"left\xE2\x82\xAC\"\n", 1, 15, "has no code page 850 form"},
                      ErrorCase{"language left\xE2\x82\xAC\n", 1, 10, "has no code page 850 form"},
                      ErrorCase{"structure\n middleX\n", 2, 2, "a structure rule starts with the left keys"},
                      ErrorCase{"structure\n rightX\n", 2, 2, "a structure rule starts with the left keys"},
                      ErrorCase{"structure\n leftX + rightY\n", 2, 10, "beginning with 'middleright' or 'middle'"},
                      ErrorCase{"structure\n leftX\n", 2, 7, "to complete the structure rule"},
                      ErrorCase{"structure\n leftX + middleY\n", 2, 17, "beginning with 'right'"},
                      ErrorCase{"structure\n leftX + middleY + leftZ\n", 2, 20, "beginning with 'right'"},
                      ErrorCase{"structure\n leftmiddleX + middleY\n", 2, 16, "beginning with 'right'"},
                      ErrorCase{"structure\n leftmiddlerightX + rightY\n", 2, 21, "complete after 1 name"},
                      ErrorCase{"structure\n leftX + middlerightY + rightZ\n", 2, 25, "complete after 2 names"},
                      ErrorCase{"structure\n leftX + \n", 2, 10, "expected a component name"},
                      ErrorCase{"symbols\n F1 = \n", 2, 7, "expected what the chord types"},
                      ErrorCase{"symbols\n F1 = command\n", 2, 14, "expected a command"},
                      ErrorCase{"symbols\n F1 = command boom\n", 2, 15, "expected a command"},
                      ErrorCase{"symbols\n F1 = command 256\n", 2, 15, "between 0 and 255"},
                      ErrorCase{"symbols\n F1 = keys Foo\n", 2, 12, "unknown virtual key 'Foo'"},
                      ErrorCase{"symbols\n F1 = keys F25\n", 2, 12, "unknown virtual key 'F25'"},
                      ErrorCase{"symbols\n F1 = keys Enter:\n", 2, 18, "expected a key flag"},
                      ErrorCase{"symbols\n F1 = keys Enter:press,hold\n", 2, 24, "expected a key flag"},
                      ErrorCase{"symbols\n F1 = keys Enter:0x100\n", 2, 18, "between 0 and 255"},
                      ErrorCase{"symbols\n F1 = \"x\" length=1\n", 2, 11, "belongs to a 'keys' output only"},
                      ErrorCase{"symbols\n F1 = keys Enter length=-2\n", 2, 25, "between -1 and 2147483646"},
                      ErrorCase{"symbols\n F1 = keys Enter length=2147483647\n", 2, 25, "between -1 and 2147483646"},
                      ErrorCase{"symbols\n F1 = keys Enter length\n", 2, 24, "expected '=' and a number"},
                      ErrorCase{"symbols\n F1 = \"x\" space-before=0\n", 2, 24, "between 1 and 8"},
                      ErrorCase{"symbols\n F1 = \"x\" space-before=9\n", 2, 24, "between 1 and 8"},
                      ErrorCase{"symbols\n F1 = \"x\" space-after=8\n", 2, 23, "between 0 and 7"},
                      ErrorCase{"symbols\n F1 = \"x\" capital-after=maybe\n", 2, 25, "yes, no or a number"},
                      ErrorCase{"symbols\n F1 = \"x\" capital-after=4\n", 2, 25, "between 0 and 3"},
                      ErrorCase{"symbols\n F1 = \"x\" description=plain\n", 2, 23, "a text in quotes"},
                      ErrorCase{"symbols\n F1 = \"x\" exact-match exact-match\n", 2, 23, "given twice"},
                      ErrorCase{"symbols\n F1 = \"x\" bold\n", 2, 11, "unknown attribute 'bold'"},
                      ErrorCase{"symbols\n F1 = \"x\" = \n", 2, 11, "expected an attribute"}));

TEST(KvfCompiler, EveryBrokenLineIsReportedAndTheRestStillChecked)
{
    const Compiled c =
        compile("language leftX\n L99 = \"a\"\n L1 = \"b\"\n M1 = x\nsymbols\n F1 = bogus\n F2 = \"ok\"\n");
    EXPECT_EQ(c.errors, 3) << formatted(c.diagnostics);
    std::vector<int> lines;
    for (const KvfDiagnostic& d : c.diagnostics)
        lines.push_back(d.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 6}));
}

TEST(KvfCompiler, ColumnsCountCharactersNotBytes)
{
    // "ééé" takes six bytes and three columns; the bad key stands at column 20.
    const Compiled c = compile("symbols\n F1 = \"ééé\" space-before=1 nope\n");
    ASSERT_EQ(c.errors, 1);
    EXPECT_EQ(c.diagnostics[0].column, 28);
    EXPECT_EQ(KvfDiagnostic_format(c.diagnostics[0]), "t.rules:2:28: error: unknown attribute 'nope': expected "
                                                      "space-before, space-after, capital-after, length, description, "
                                                      "exact-match, func-lock or num-lock");
}

struct WarningCase {
    const char* source;
    int line;
    const char* says;
};

TEST(KvfCompiler, RulesThatCanNeverBeUsedGiveWarningsNotErrors)
{
    // Each case compiles without errors but gives exactly one warning on the stated line.
    const WarningCase cases[] = {
        {"language leftX\n M1 = \"a\"\n", 2, "looked up with no middle keys"},
        {"language middleX\n L1+M1 = \"a\"\n", 2, "looked up with no left keys"},
        {"language rightX\n M1 = \"a\"\n", 2, "looked up with no middle keys"},
        {"language middlerightX\n L2 = \"a\"\n", 2, "looked up with no left keys"},
        {"language leftX\n L1 = \"a\"\n L1 = \"b\"\n", 3, "line 2 has the same keys"},
        {"language other\n", 1, "no structure rule can use this component"},
        {"symbols\n NoSpace+F1 = \"a\"\n", 2, "NoSpace key is left out"},
        {"symbols\n F1 = \"a\"\n F1 = command caps\n", 3, "same chord, locks and exact-match"},
    };
    for (const WarningCase& w : cases) {
        const Compiled c = compile(w.source);
        EXPECT_EQ(c.errors, 0) << w.source;
        ASSERT_EQ(c.diagnostics.size(), 1u) << w.source << formatted(c.diagnostics);
        EXPECT_EQ(c.diagnostics[0].warning, 1);
        EXPECT_EQ(c.diagnostics[0].line, w.line) << w.source;
        EXPECT_NE(c.diagnostics[0].message.find(w.says), std::string::npos) << formatted(c.diagnostics);
    }
    // The same chord under another lock, or with exact-match, is a rule of its own.
    const Compiled distinct =
        compile("symbols\n F1 = \"a\"\n F1 = \"b\" func-lock\n F1 = \"c\" num-lock\n F1 = \"d\" exact-match\n"
                "language leftX\n L1 = \"a\"\nlanguage leftX\n L1 = \"again\"\n");
    EXPECT_EQ(distinct.errors, 0);
    EXPECT_TRUE(distinct.diagnostics.empty()) << formatted(distinct.diagnostics);
}

TEST(KvfCompiler, ComponentsKeepTheirOrderAndRepeatedNamesStaySeparate)
{
    // Empty components and repeated names each stay as separate entries in source order.
    const Compiled c = compile("language leftB\n L1 = \"b\"\nsymbols\nlanguage leftA\nlanguage leftB\n L2 = \"c\"\n"
                               "structure\nsymbols\n F1 = \"x\"\n");
    ASSERT_EQ(c.errors, 0);
    std::vector<std::string> names;
    for (const KvfComponentRecords& comp : c.file.components)
        names.push_back(comp.name);
    EXPECT_EQ(names, (std::vector<std::string>{"leftB", "symbols", "leftA", "leftB", "structure", "symbols"}));
    EXPECT_EQ(c.file.components[3].languageRules.size(), 1u);
    EXPECT_EQ(c.file.components[5].symbolRules.size(), 1u);
}

TEST(KvfCompiler, LineEndingsByteOrderMarkAndEmptySources)
{
    // A UTF-8 byte order mark and CRLF line ends are accepted, and the stored text has no '\r'.
    const Compiled crlf = compile("\xEF\xBB\xBFlanguage leftX\r\n L1 = \"a\"\r\n\r\n");
    ASSERT_EQ(crlf.errors, 0) << formatted(crlf.diagnostics);
    EXPECT_EQ(crlf.file.components[0].languageRules[0].output, "a");
    for (const char* empty : {"", "\n\n", "# only a comment", "   \t  "}) {
        const Compiled c = compile(empty);
        EXPECT_EQ(c.errors, 0);
        EXPECT_TRUE(c.file.components.empty());
    }
    const Compiled zero = compile(std::string("language leftX\n L1 = \"a\0b\"\n", 27));
    ASSERT_EQ(zero.errors, 1);
    EXPECT_EQ(zero.diagnostics[0].line, 2);
    EXPECT_EQ(zero.diagnostics[0].column, 9);
}

// Damaged sources: every prefix of a valid source, and every byte replaced by characters
// that matter to the syntax. None may crash; every error has a place inside the source, and
// whatever compiles also encodes and reads back.
TEST(KvfCompiler, DamagedSourcesNeverCrashTheCompiler)
{
    const std::string good = R"(structure
    leftA + middleB + rightC
    leftmiddlerightW
language leftA
    L1+L2 = "sé\p"
symbols
    NoSpace+Shift+R1 = keys Ctrl:press,keep A length=2 space-before=2 capital-after=yes description="d"
    F1 = command 7 exact-match
    left:0x1000 = "x\x41"
)";
    // The count includes the empty line after the final newline.
    const int lines = static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 1;
    std::vector<std::string> damaged;
    // Every prefix from the empty string up to the source without its last byte.
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back(good.substr(0, n));
    const std::string replacements[] = {"\"",   "\\",   "+", "=", ":",  ",", "#", " ", "\n", std::string(1, '\0'),
                                        "\xFF", "\xC3", "x", "-", "0x", "é"};
    // Every byte is replaced in turn by each of the 16 replacements, some of them several bytes
    // long.
    for (size_t n = 0; n < good.size(); ++n)
        for (const std::string& r : replacements)
            damaged.push_back(good.substr(0, n) + r + good.substr(n + 1));

    int withErrors = 0;
    for (const std::string& source : damaged) {
        const Compiled c = compile(source);
        for (const KvfDiagnostic& d : c.diagnostics) {
            EXPECT_GE(d.line, 1);
            // lines + 1 allows for a replacement "\n", which adds a line.
            EXPECT_LE(d.line, lines + 1);
            EXPECT_GE(d.column, 1);
            EXPECT_FALSE(d.message.empty());
        }
        if (c.errors) {
            ++withErrors;
            continue;
        }
        KvfFileRecords back;
        // The file is written under one name each time, overwritten by the next source.
        const std::string path = writeRuleFile("damaged.kvf", c.file);
        ASSERT_EQ(KvfFileRecords_read(back, path.c_str()), 0) << source;
        EXPECT_EQ(back, c.file) << source;
    }
    // Most damage is an error; some (a changed comment or text) is not.
    EXPECT_GT(withErrors, static_cast<int>(damaged.size()) / 2);
}

} // namespace
