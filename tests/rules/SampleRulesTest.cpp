// Our sample rules in data/: they compile cleanly, load together, decompile to sources of the
// same rule set, and type what their comments and the demo promise.
#include <gtest/gtest.h>

#include <sstream>

#include "InterpretFixture.h"
#include "SourceFixtures.h"
#include "core/KeyNames.h"
#include "core/KvfKeys.h"
#include "output/SyllableStack.h"

namespace {

KvfFileRecords compileSample(const SampleRules& sample) { return compileOrFail(sampleSource(sample), sample.source); }

TEST(SampleRules, CompileWithoutErrorsOrWarnings)
{
    for (const SampleRules& sample : sampleRules()) {
        KvfFileRecords file;
        std::vector<KvfDiagnostic> diagnostics;
        EXPECT_EQ(KvfCompiler_compile(sampleSource(sample), sample.source, file, diagnostics), 0);
        for (const KvfDiagnostic& d : diagnostics)
            ADD_FAILURE() << KvfDiagnostic_format(d);
        EXPECT_FALSE(file.components.empty()) << sample.source;
    }
}

TEST(SampleRules, DecompileAndCompileToTheSameRulesAndBytes)
{
    for (const SampleRules& sample : sampleRules()) {
        const KvfFileRecords first = compileSample(sample);
        const KvfFileRecords second = compileOrFail(KvfDecompiler_decompile(first), sample.source);
        EXPECT_EQ(second, first) << sample.source;
        EXPECT_EQ(KvfWriter_encodeFile(second), KvfWriter_encodeFile(first)) << sample.source;
    }
}

#ifdef KORVANTA_SAMPLES_DIR
std::string compiledPath(const SampleRules& sample)
{
    return std::string(KORVANTA_SAMPLES_DIR) + "/" + sample.folder + "/" + sample.file;
}

// The files the build compiled with kvfc are exactly the sources compiled here, and each
// decompiles to a source of the same rule set.
TEST(SampleRules, CompiledFilesInTheBuildTreeMatchTheirSources)
{
    for (const SampleRules& sample : sampleRules()) {
        const std::string bytes = readTextFile(compiledPath(sample));
        const std::vector<uint8_t> expected = KvfWriter_encodeFile(compileSample(sample));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected) << compiledPath(sample);

        KvfFileRecords read;
        ASSERT_EQ(KvfFileRecords_read(read, compiledPath(sample).c_str()), 0) << compiledPath(sample);
        EXPECT_EQ(compileOrFail(KvfDecompiler_decompile(read)), read) << compiledPath(sample);
    }
}

TEST(SampleRules, CompiledFilesLoadTogetherInTheProgramsOrder)
{
    Loaded loaded;
    std::vector<std::string> paths;
    for (const SampleRules& sample : sampleRules())
        paths.push_back(compiledPath(sample));
    loadFiles(loaded, paths);
    EXPECT_EQ(loaded.error, 0);
    EXPECT_NE(loaded.logic, nullptr);
}
#endif

TEST(SampleRules, SymbolsHaveEveryCommand)
{
    const KvfFileRecords symbols = compileSample(sampleRules()[1]);
    std::vector<int> codes;
    for (const KvfComponentRecords& c : symbols.components)
        for (const KvfSymbolRuleRecord& r : c.symbolRules)
            if (r.type == 0)
                codes.push_back(r.code);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// Chords written as in the simulator's scripts: key names separated by spaces or '+'.
Chord chordOf(const std::string& text)
{
    Chord c;
    std::string word;
    std::istringstream words(text);
    while (words >> word) {
        size_t start = 0;
        while (start <= word.size()) {
            const size_t plus = std::min(word.find('+', start), word.size());
            const std::string name = word.substr(start, plus - start);
            if (!name.empty()) {
                const int code = KeyNames_code(name.c_str());
                EXPECT_GT(code, 0) << name;
                KvfKeys_setKey(c.left, c.middle, c.right, c.function, c.special, static_cast<uint8_t>(code));
            }
            start = plus + 1;
        }
    }
    return c;
}

class SampleTyping : public InterpretFixture {
protected:
    void SetUp() override
    {
        std::vector<KvfFileRecords> files;
        for (const SampleRules& sample : sampleRules())
            files.push_back(compileSample(sample));
        load(files);
    }

    std::string type(const std::vector<std::string>& chords)
    {
        for (const std::string& c : chords)
            chord(chordOf(c));
        return typed();
    }
};

// The demo chord script types the demo text: spacing, capitals, a joined syllable, an
// accented letter and a deleted word.
TEST_F(SampleTyping, DemoScriptTypesTheDemoText)
{
    std::istringstream script(readTextFile(std::string(KORVANTA_DATA_DIR) + "/demo.chords"));
    std::string line;
    int chords = 0;
    while (std::getline(script, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        chord(chordOf(line));
        ++chords;
    }
    EXPECT_GT(chords, 20);
    EXPECT_EQ(typed(), readTextFile(std::string(KORVANTA_DATA_DIR) + "/demo.txt"));
}

TEST_F(SampleTyping, SyllablesJoinAndSpaceByTheirKeys)
{
    // "str" (onset alone) joins the next syllable; "s" (coda alone) joins the one before.
    EXPECT_EQ(type({"L1 L2 L7", "M3 R3 R9", "L1 L5 M1 R2", "R1", "M4 R3"}), "String cats on");
}

TEST_F(SampleTyping, FullStopCapitalisesAndQuestionMarkToo)
{
    EXPECT_EQ(type({"L1 L5 M1 R2", "Shift R1", "L2 L4 M2", "Shift R3", "L9 M1 R2"}), "Cat. The? Mat");
}

TEST_F(SampleTyping, ExactRulesSeeTheNoSpaceKeyOthersIgnoreIt)
{
    EXPECT_EQ(
        type({"L1 L5 M1 R2", "NoSpace Shift R1", "Shift R11", "L2 L4 M2", "NoSpace Shift R11", "NoSpace Shift R2"}),
        "Cat... \"the\",");
}

TEST_F(SampleTyping, ControlIsHeldForTheNextKey) { EXPECT_EQ(type({"L1 L5 M1 R2", "F10", "L1 L5"}), "Cat{Ctrl+C}"); }

TEST_F(SampleTyping, CursorKeysGoThroughTheKeypad)
{
    RecordingKeys_setNumLock(0);
    EXPECT_EQ(type({"F11", "F12", "F13", "F14", "F6", "F11", "F12", "F13", "F14"}),
              "{Left}{Right}{Up}{Down}{Home}{End}{PageUp}{PageDown}");
}

TEST_F(SampleTyping, KeypadKeysTypeDigitsWhileNumLockIsOn)
{
    RecordingKeys_setNumLock(1);
    EXPECT_EQ(type({"F11", "F12"}), "46");
}

TEST_F(SampleTyping, NumLockPutsDigitsOnTheMiddleKeys)
{
    EXPECT_EQ(type({"L1 L5 M1 R2", "F4", "M1", "M2", "M10", "F4", "M1"}), "Cat 120 a");
}

TEST_F(SampleTyping, EditingKeys)
{
    EXPECT_EQ(type({"L1 L5 M1 R2", "F7", "L2 L4 M2", "F8", "M1 R2", "F15", "M4 R3"}), "Cat\nthe\tat on");
}

TEST_F(SampleTyping, EnterIsRememberedAsOneCharacterForDeletion)
{
    // Two deletions take back Enter and "Cat"; the capital of the first word is not given
    // back by deleting it.
    EXPECT_EQ(type({"L1 L5 M1 R2", "F7", "F1", "F1", "L9 M1 R2"}), "mat");
}

TEST_F(SampleTyping, LocksAndReset)
{
    // Caps lock: every letter of a syllable upper-case. KShift lock: punctuation without
    // Shift, so R1 alone is the full stop. After the reset R1 is the coda "s" again; the
    // reset also forgot the typed syllables, so it is joined, and takes the full stop's capital.
    EXPECT_EQ(type({"F3", "L1 L5 M1 R2", "F3", "F2", "L9 M1 R2", "R1", "F5", "R1"}), "CAT mat.S");
}

TEST_F(SampleTyping, AccentKeysPlaceTheirAccentOnTheVowel)
{
    EXPECT_EQ(type({"LeftAccent L1 L5 M1 R2", "RightAccent L2 L4 M2", "LeftAccent RightAccent M4 R3",
                    "LeftAccent Shift L10 M1", "RightAccent Shift L9 M2"}),
              "Cát thè ôn ña më");
}

TEST_F(SampleTyping, BoosterWordsJoinTheLanguagesWholeWords)
{
    EXPECT_EQ(type({"L5 L7 M1 M4 R2 R3", "L5 M4 R6 R8 R11", "L3 L8 M2 M7 R10 R6", "F15 Shift", "L2 L6 M4"}),
              "Korvanta keyboard people Kind regards, Two");
}

} // namespace

namespace {

// The example of the manual page compiles and types what the page says.
class ManualExample : public SampleTyping {
protected:
    void SetUp() override
    {
        const std::string manual = readTextFile(std::string(KORVANTA_DATA_DIR) + "/manual/rules.md");
        const size_t start = manual.find("    # cat.rules");
        ASSERT_NE(start, std::string::npos);
        // The indented block: up to the first line that is neither blank nor indented.
        std::string source;
        std::istringstream lines(manual.substr(start));
        std::string line;
        while (std::getline(lines, line) && (line.empty() || line.rfind("    ", 0) == 0))
            source += line + "\n";
        load({compileOrFail(source, "rules.md")});
    }
};

TEST_F(ManualExample, TypesWhatThePageSays)
{
    EXPECT_EQ(type({"L1 M1 R1", "L2 M2 R2", "L1 M1", "L1+L2 M1 R2", "LeftAccent L2 M2 R1", "Shift+R1", "F1"}),
              "Cat sen ca scan sét");
}

} // namespace
