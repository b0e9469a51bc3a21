// Our sample rules in data/: they compile cleanly, load together, decompile to sources of the
// same rule set, and type what their comments and the demo promise.
#include <gtest/gtest.h>

#include <sstream>

#include "InterpretFixture.h"
#include "SourceFixtures.h"
#include "core/KvfKeys.h"
#include "output/SyllableStack.h"
#include "rules/source/ChordScript.h"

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

// The chords of a chord script, each as the five key sets it sets.
std::vector<Chord> scriptChords(const std::string& script)
{
    std::vector<ChordScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ChordScript_parse(script, &steps, &error)) << error;
    std::vector<Chord> chords;
    for (const ChordScriptStep& step : steps) {
        EXPECT_EQ(step.kind, ChordScriptStep::CHORD) << "line " << step.line;
        Chord c;
        for (uint8_t code : step.codes)
            KvfKeys_setKey(c.left, c.middle, c.right, c.function, c.special, code);
        chords.push_back(c);
    }
    return chords;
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
        std::string script;
        for (const std::string& c : chords)
            script += c + "\n";
        for (const Chord& c : scriptChords(script))
            chord(c);
        return typed();
    }
};

// The demo chord script types the demo text: spacing, capitals, a joined syllable, an
// accented letter and a deleted word.
TEST_F(SampleTyping, DemoScriptTypesTheDemoText)
{
    const std::vector<Chord> chords = scriptChords(readTextFile(std::string(KORVANTA_DATA_DIR) + "/demo.chords"));
    for (const Chord& c : chords)
        chord(c);
    EXPECT_GT(chords.size(), 20u);
    EXPECT_EQ(typed(), readTextFile(std::string(KORVANTA_DATA_DIR) + "/demo.txt"));
}

// How the sample rules type chord by chord is in tests/cases/samples.case.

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
