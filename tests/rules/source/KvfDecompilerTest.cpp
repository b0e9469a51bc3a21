#include <gtest/gtest.h>

#include "rules/SourceFixtures.h"
#include "rules/source/KvfWriter.h"

namespace {

// Decompiles, compiles the text again and expects the same values.
void expectRoundTrip(const KvfFileRecords& original, const std::string& what)
{
    const std::string text = KvfDecompiler_decompile(original);
    KvfFileRecords back;
    std::vector<KvfDiagnostic> diagnostics;
    const int errors = KvfCompiler_compile(text, what, back, diagnostics);
    // The diagnostics are formatted one per line, so a failing compile shows every message
    // followed by the printed text. ASSERT_EQ returns only from this helper, so a caller's loop
    // goes on with its next set.
    std::string shown;
    for (const KvfDiagnostic& d : diagnostics)
        shown += KvfDiagnostic_format(d) + "\n";
    ASSERT_EQ(errors, 0) << shown << text;
    EXPECT_EQ(back, original) << what << "\n" << text;
}

TEST(KvfDecompiler, EveryFeatureComesBackFromItsSource) { expectRoundTrip(everyFeature(), "every feature"); }

TEST(KvfDecompiler, RandomRuleSetsComeBackFromTheirSource)
{
    // Each seed builds its own random set. The seed is passed as the compile name, so a failure
    // names it.
    for (unsigned seed = 1; seed <= 300; ++seed)
        expectRoundTrip(randomRuleSet(seed), "seed " + std::to_string(seed));
}

// A rule file written by the writer, read back as any rule file is, printed and compiled:
// the compiled file has the same bytes as the original.
TEST(KvfDecompiler, RuleFilesDecompileToSourcesOfTheSameBytes)
{
    std::vector<KvfFileRecords> sets = {everyFeature()};
    // These seeds lie outside the 1 to 300 used by the round-trip test, so the byte check covers
    // further sets.
    for (unsigned seed = 1000; seed < 1040; ++seed)
        sets.push_back(randomRuleSet(seed));
    for (const KvfFileRecords& set : sets) {
        const std::vector<uint8_t> bytes = KvfWriter_encodeFile(set);
        const std::string path =
            TestFiles_write("decompile.kvf", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        KvfFileRecords read;
        ASSERT_EQ(KvfFileRecords_read(read, path.c_str()), 0);
        // The printer works on what the reader produced, not on the set in memory. The file format
        // must therefore carry everything the source needs.
        const KvfFileRecords compiled = compileOrFail(KvfDecompiler_decompile(read));
        EXPECT_EQ(KvfWriter_encodeFile(compiled), bytes);
    }
}

TEST(KvfDecompiler, CompileDecompileCompileGivesTheSameBytes)
{
    // A source written the way a person might: aliases, spaces for '+', flags in any order,
    // quoted names, comments. Its decompiled form is written differently but means the same.
    const std::string source = R"(symbols   # the symbols first
  shift   r1   = "."   capital-after=1 space-before=2
  F10 = keys control:press description="dead \"Ctrl\""
  F11 = keys numpad4:numlock,release,press Return:keep,press,release length=0
  NoSpace + F12 = command 4 exact-match
structure
  "left one" + middleright
language "left one"
  l1 + l2 = "ä·ö"
language middleright
  M1 R1 = "\x7F\p"
)";
    const KvfFileRecords first = compileOrFail(source);
    const std::string text = KvfDecompiler_decompile(first);
    EXPECT_NE(text, source);
    EXPECT_EQ(KvfWriter_encodeFile(compileOrFail(text)), KvfWriter_encodeFile(first)) << text;
}

TEST(KvfDecompiler, WritesReadableSource)
{
    KvfFileRecords f;
    KvfSymbolRuleRecord stop = stringSymbol(0x0001, 0x0002, ".");
    stop.spaceBefore = 2;
    stop.capitalAfter = 1;
    stop.description = "Full stop";
    KvfSymbolRuleRecord ctrl = keysSymbol(0x0200, {{0x11, 0x01}, {0x64, 0x13}, {0x0D, 0x03}, {0x41, 0x00}}, 0);
    f.components = {
        structureComponent({{"leftA", "middle B", "rightC"}}),
        languageComponent("leftA", {{0x0005, 0, 0, "sh"}, {0, 0, 0, ""}, {0x1001, 0, 0, "\xFA\x82"}}),
        symbolComponent({stop, ctrl, commandSymbol(0x0001, 3), commandSymbol(0x0002, 9)}),
    };
    // The expected text shows the layout. Sections are split by a blank line, and names are padded
    // so each '=' of a section lines up. Left bit 0x1000, which has no name, is written as a mask
    // and an empty chord as '-'. Press plus release (0x03) is written with no flags and flag 0 as
    // 'none'. Command 3 appears by its name, while 9 has no name and stays a number.
    EXPECT_EQ(KvfDecompiler_decompile(f),
              "structure\n"
              "    leftA + \"middle B\" + rightC\n"
              "\n"
              "language leftA\n"
              "    L1+L3          = \"sh\"\n"
              "    -              = \"\"\n"
              "    L1+left:0x1000 = \"\\pé\"\n"
              "\n"
              "symbols\n"
              "    Shift+R1 = \".\" space-before=2 capital-after=yes description=\"Full stop\"\n"
              "    F10      = keys Ctrl:press NumPad4:press,release,numlock Enter A:none "
              "length=0\n"
              "    F1       = command caps\n"
              "    F2       = command 9\n");
}

TEST(KvfDecompiler, QuotesEveryByteSoThatItReadsBackTheSame)
{
    std::string all;
    // Byte 0 is left out because a text cannot hold it.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (int language : {0, 1}) {
        const std::string quoted = KvfDecompiler_quote(all, language);
        // Escapes for what cannot be seen, UTF-8 for the rest; no raw control byte.
        for (char c : quoted)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << language;
        // Compiling the quoted text as a language rule output checks that the same 255 bytes come
        // back, for both values of the second argument.
        const KvfFileRecords f = compileOrFail("language leftX\n L1 = " + quoted + "\n");
        EXPECT_EQ(f.components[0].languageRules[0].output, all);
    }
    // The same byte 0xFA is quoted as the escape \p when the argument is 1, and as a printed
    // character when it is 0.
    EXPECT_EQ(KvfDecompiler_quote("\xFA"
                                  "a",
                                  1),
              "\"\\pa\"");
    EXPECT_EQ(KvfDecompiler_quote("\xFA"
                                  "a",
                                  0),
              "\"·a\"");
}

} // namespace
