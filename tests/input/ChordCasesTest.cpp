// Typing cases as data: every tests/cases/*.case file, each case in it a test of its own.
// A case's rule sources are compiled with the rule compiler, its chord script becomes device
// bytes that the chord input reads from the fake serial port, and what the recording key
// output received is compared with the case's expectations. tests/cases/README.md describes
// the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/FakeSerialPort.h"
#include "fakes/RecordedText.h"
#include "fakes/TestFiles.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"
#include "rules/source/ChordScript.h"
#include "rules/source/KvfCompiler.h"
#include "core/VirtualKeys.h"
#include "rules/source/KvfWriter.h"

namespace {

// One rule source of a case: either the text of an inline rules block or a whole file named on the
// rules line. name is passed to the compiler for its diagnostics.
struct RuleSource {
    std::string name; // for diagnostics: "spacing.case:3" or the file read
    std::string text;
};

// One parsed case. The expects flags choose which of typed, events and locks the test compares. A
// non-empty error fails the test before anything is compiled. computerNumLock defaults to 1, the
// on state given to the recording key output.
struct TypingCase {
    std::string testName; // file stem and case name, as a test name
    std::string place;    // "spacing.case:12"
    std::vector<RuleSource> rules;
    std::string script;
    int scriptLine = 0; // the line of the case's first script line, for messages
    bool expectsText = false;
    std::string typed;
    bool expectsEvents = false;
    std::string events;
    bool expectsLocks = false;
    std::vector<int> locks;
    int computerNumLock = 1;
    std::string error; // a fault in the case file itself
};

// Lets GoogleTest print a case by its place instead of dumping every field.
void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.place; }

// Reads the whole file in binary. ok reports only whether the file stream is still good, so it is
// false when the file cannot be opened. An empty but readable file gives "" with ok true.
std::string readFile(const std::filesystem::path& path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    *ok = static_cast<bool>(in);
    return text.str();
}

bool indented(const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// An empty line, or a line of only spaces, tabs and a carriage return, counts as blank.
bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// A quoted text with the escapes \n \t \" \\; false when it is not one.
bool unquote(const std::string& word, std::string* text)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return false;
    text->clear();
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        char c = word[i];
        if (c == '\\') {
            // A backslash right before the closing quote has nothing to escape. For example, the
            // four characters "a\" are refused because i + 2 reaches the size 4.
            if (i + 2 >= word.size())
                return false;
            const char e = word[++i];
            // An unknown escape letter is assigned here but then refused by the check below; an
            // unescaped quote inside the text is refused too.
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            if (e != 'n' && e != 't' && e != '"' && e != '\\')
                return false;
        } else if (c == '"') {
            return false;
        }
        text->push_back(c);
    }
    return true;
}

// Every run of characters that are not letters or digits is dropped, and the character after each
// run is upper-cased, as is the first one. For example, stem "good" and name "One, two!" give
// "good_OneTwo".
std::string testNameOf(const std::string& stem, const std::string& name)
{
    std::string out = stem + "_";
    bool upper = true;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

// The cases of one file. A fault in the file becomes a case that fails with its message.
std::vector<TypingCase> parseCaseFile(const std::filesystem::path& path)
{
    const std::string fileName = path.filename().string();
    const std::string stem = path.stem().string();
    std::vector<TypingCase> cases;
    bool ok = false;
    const std::string text = readFile(path, &ok);
    if (!ok) {
        // An unreadable file still yields one case, so the failure shows as a test instead of the
        // file's cases disappearing.
        cases.push_back({testNameOf(stem, "unreadable"),
                         fileName,
                         {},
                         "",
                         0,
                         false,
                         "",
                         false,
                         "",
                         false,
                         {},
                         1,
                         "cannot read " + path.string()});
        return cases;
    }

    std::vector<std::string> lines;
    std::istringstream in(text);
    // Lines are split on newlines and a trailing carriage return is dropped, so files with CRLF
    // line ends parse the same.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }

    std::vector<RuleSource> rules;
    bool rulesUsed = false; // a case took the rules so far: the next rules line starts afresh
    std::string fault;
    // Only the first fault is kept, with its 1-based line number. Later faults are still checked
    // but not reported.
    auto fail = [&](size_t index, const std::string& message) {
        if (fault.empty())
            fault = fileName + ":" + std::to_string(index + 1) + ": " + message;
    };
    // The indented lines from `index` + 1 on (blank lines included), as one text.
    auto block = [&](size_t& index) {
        std::string body;
        // A block ends at the first line that is neither indented nor blank, so blank lines inside
        // or after it belong to it. index is left on the block's last line, and the outer loop
        // goes on after it.
        while (index + 1 < lines.size() && (indented(lines[index + 1]) || blank(lines[index + 1])))
            body += lines[++index] + "\n";
        return body;
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A # starts a comment only at the top level; inside a block, lines with # stay part of
        // the block's text.
        if (blank(line) || line[0] == '#')
            continue;
        if (indented(line)) {
            fail(i, "an indented line belongs under rules or case");
            continue;
        }
        // The first word is the keyword. The rest, trimmed of spaces and tabs at both ends, is its
        // argument, so inner spaces survive.
        std::istringstream words(line);
        std::string keyword, rest;
        words >> keyword;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(" \t"));
        rest.erase(rest.find_last_not_of(" \t") + 1);

        // Cases that follow one group of rules lines all share it. The first rules line after a
        // case starts a new list instead of adding to the one already used.
        if (keyword == "rules") {
            if (rulesUsed) {
                rules.clear();
                rulesUsed = false;
            }
            const size_t at = i;
            if (rest.empty()) {
                rules.push_back({fileName + ":" + std::to_string(at + 1), block(i)});
            } else {
                bool read = false;
                // A file named on the rules line is found relative to the case file's folder, and
                // its path becomes the source name in diagnostics.
                const std::filesystem::path source = path.parent_path() / rest;
                rules.push_back({source.string(), readFile(source, &read)});
                if (!read)
                    fail(at, "cannot read the rule source " + source.string());
            }
        } else if (keyword == "case") {
            if (rest.empty())
                fail(i, "a case needs a name");
            TypingCase c;
            c.testName = testNameOf(stem, rest);
            c.place = fileName + ":" + std::to_string(i + 1) + " (" + rest + ")";
            c.rules = rules;
            // The script starts on the line after the case line. i is 0-based, so that file line
            // is i + 2.
            c.scriptLine = static_cast<int>(i + 2);
            rulesUsed = true;
            if (rules.empty())
                fail(i, "a case needs rules before it");
            // Names are compared after testNameOf, so "a b" and "a-b" clash because both become
            // stem_AB. GoogleTest needs distinct parameter names anyway.
            for (const TypingCase& other : cases)
                if (other.testName == c.testName)
                    fail(i, "a second case named like " + other.place);
            c.script = block(i);
            cases.push_back(c);
        } else if (cases.empty()) {
            fail(i, "'" + keyword + "' before the first case");
        } else if (keyword == "typed") {
            cases.back().expectsText = true;
            if (!unquote(rest, &cases.back().typed))
                fail(i, "typed needs a text in double quotes");
        } else if (keyword == "events") {
            cases.back().expectsEvents = true;
            cases.back().events = rest;
        } else if (keyword == "locks") {
            cases.back().expectsLocks = true;
            // Each value is read with base 0, so 1, 0x02 and 017 are accepted. It must use the
            // whole word and lie in 0 to 15.
            std::istringstream values(rest);
            for (std::string v; values >> v;) {
                char* end = nullptr;
                const long flags = std::strtol(v.c_str(), &end, 0);
                if (*end != '\0' || flags < 0 || flags > 0x0F)
                    fail(i, "'" + v + "' is not a set of lock flags");
                cases.back().locks.push_back(static_cast<int>(flags));
            }
        } else if (keyword == "computer-num-lock") {
            if (rest != "on" && rest != "off")
                fail(i, "computer-num-lock is on or off");
            // A value other than on or off is reported and then stored as off.
            cases.back().computerNumLock = rest == "on";
        } else {
            fail(i, "unknown line '" + keyword + "'");
        }
    }
    // Checked only after every line is read, because expectations follow the case line. The fault
    // points at the case line, whose 0-based index is scriptLine - 2.
    for (const TypingCase& c : cases)
        if (!c.expectsText && !c.expectsEvents && !c.expectsLocks)
            fail(static_cast<size_t>(c.scriptLine - 2), "a case expects nothing");
    // One fault fails every case of the file, so the message shows whichever test is run. A file
    // with no cases still gets one failing case, named stem_File.
    if (!fault.empty()) {
        for (TypingCase& c : cases)
            c.error = fault;
        if (cases.empty())
            cases.push_back({testNameOf(stem, "file"), fileName, {}, "", 0, false, "", false, "", false, {}, 1, fault});
    }
    return cases;
}

// The error_code overload leaves a missing folder with no files instead of throwing;
// FolderHoldsTheCaseFiles reports that. Sorting makes the test order independent of the directory
// listing.
std::vector<std::filesystem::path> caseFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANTA_CASES_DIR, error))
        if (entry.path().extension() == ".case")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<TypingCase> allCases()
{
    std::vector<TypingCase> cases;
    for (const auto& file : caseFiles())
        for (TypingCase& c : parseCaseFile(file))
            cases.push_back(std::move(c));
    return cases;
}

// The recorded key events as "+Name" (down) and "-Name" (up), separated by spaces.
std::string recordedEvents()
{
    std::string out;
    for (const RecordedKeyEvent& e : RecordingKeys_events()) {
        if (!out.empty())
            out += " ";
        // For example, A pressed and released is written as "+A -A".
        out += ((e.flags & PLATFORM_KEY_UP) ? "-" : "+") + VirtualKeys_name(e.code);
    }
    return out;
}

// Every value the lock callback received during one case. It is cleared after the connection is
// set up, so reports made during InitializeK2K are not compared.
std::vector<int> lockReports;
void recordLocks(int flags) { lockReports.push_back(flags); }

// Replies the fake device gives while InitializeK2K connects; they are queued before each
// connection.
const std::vector<uint8_t> handshake = {0xEE, 0xEE, 0xFA, 'K', 'R',  '7',  '3',  '0',  '2',  '|',
                                        'H',  'W',  ':',  '1', '\r', '\n', 0xFA, 0xAA, 0xFA, 0xFA};

class ChordCase : public ::testing::TestWithParam<TypingCase> {
protected:
    // Runs even when an assertion ended the test early, so the next case starts with the default
    // character table and an empty fake port.
    void TearDown() override
    {
        SetCharacterTablePath(nullptr);
        FakeSerialPort_reset();
    }
};

TEST_P(ChordCase, TypesWhatTheCaseExpects)
{
    const TypingCase& c = GetParam();
    // A fault in the case file fails the test here, before anything is compiled.
    ASSERT_TRUE(c.error.empty()) << c.error;

    std::vector<std::string> paths;
    // Each rule source is compiled and written as case0.kvf, case1.kvf and so on. The list handed
    // to InitializeK2K ends with a null pointer, and its pointers point into the strings that
    // paths owns.
    for (size_t i = 0; i < c.rules.size(); ++i) {
        KvfFileRecords file;
        std::vector<KvfDiagnostic> diagnostics;
        const int errors = KvfCompiler_compile(c.rules[i].text, c.rules[i].name, file, diagnostics);
        std::string messages;
        for (const KvfDiagnostic& d : diagnostics)
            messages += KvfDiagnostic_format(d) + "\n";
        ASSERT_EQ(errors, 0) << messages;
        paths.push_back(TestFiles_write("case" + std::to_string(i) + ".kvf", KvfWriter_encodeFile(file)));
    }
    std::vector<const char*> files;
    for (const std::string& p : paths)
        files.push_back(p.c_str());
    files.push_back(nullptr);

    std::vector<ChordScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ChordScript_parse(c.script, &steps, &error))
        << c.place << ": script " << error << " (line 1 is file line " << c.scriptLine << ")";
    std::vector<uint8_t> bytes;
    for (const ChordScriptStep& step : steps)
        ASSERT_TRUE(ChordScriptStep_bytes(step, &bytes)) << c.place << ": held chords need a clock; write the bytes";

    // The character table holds every printable ASCII character from space to tilde, 95 in all,
    // written fresh for each case.
    std::string printable;
    for (int ch = 0x20; ch < 0x7F; ++ch)
        printable.push_back(static_cast<char>(ch));
    SetCharacterTablePath(TestFiles_write("case-chars.txt", printable).c_str());
    FakeSerialPort_reset();
    FakeSerialPort_queueBytes(handshake);
    // The handshake is queued first so InitializeK2K connects. The key output and lock reports are
    // reset only afterwards, so only what the chords did is compared.
    ASSERT_EQ(InitializeK2K(0, "/dev/ttyS0", 0x2B, files.data(), recordLocks), 0) << c.place;
    RecordingKeys_reset();
    RecordingKeys_setNumLock(c.computerNumLock);
    lockReports.clear();
    FakeSerialPort_queueBytes(bytes);
    // Each ProcessK2K consumes queued answers. The loop ends when every answer was read, and any
    // nonzero result ends the test.
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);

    // These comparisons come before TerminateK2K, so the key releases it sends at disconnection
    // are not part of the compared events.
    if (c.expectsText) {
        EXPECT_EQ(RecordedText_typed(), c.typed) << c.place;
    }
    if (c.expectsEvents) {
        EXPECT_EQ(recordedEvents(), c.events) << c.place;
    }
    if (c.expectsLocks) {
        EXPECT_EQ(lockReports, c.locks) << c.place;
    }
    EXPECT_EQ(TerminateK2K(), 0);
}

// allCases runs while the tests are registered, so case files are parsed once per process, and
// each test is named by its testName.
INSTANTIATE_TEST_SUITE_P(Cases, ChordCase, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<TypingCase>& param) { return param.param.testName; });

// A missing folder would otherwise make no tests at all, and nothing would fail.
TEST(ChordCaseFiles, FolderHoldsTheCaseFiles)
{
    const auto files = caseFiles();
    EXPECT_GE(files.size(), 5u) << "in " << KORVANTA_CASES_DIR;
}

// The format's own faults are reported with the file and line, not skipped.
TEST(ChordCaseFiles, FaultsInACaseFileNameTheLine)
{
    // Each text is written as bad.case and parsed. The expected message is matched as a substring
    // of every case's error, so it may stop before the end of that error.
    const struct {
        const char* text;
        const char* message;
    } faults[] = {
        {"case first\n    L1\ntyped \"a\"\n", "bad.case:1: a case needs rules before it"},
        {"rules\n    symbols\ncase nothing expected\n    L1\n", "bad.case:3: a case expects nothing"},
        {"rules\n    symbols\ncase a\n    L1\ntyped a\n", "bad.case:5: typed needs a text in double quotes"},
        {"rules\n    symbols\ncase a\n    L1\ntyped \"a\"\nlocks 0x10\n", "bad.case:6: '0x10' is not a set"},
        {"rules\n    symbols\ncase a\n    L1\ntyped \"a\"\nfrobnicate\n", "bad.case:6: unknown line 'frobnicate'"},
        {"rules\n    symbols\ncase a b\n    L1\ntyped \"\"\ncase a-b\n    L1\ntyped \"\"\n",
         "bad.case:6: a second case named like"},
        {"typed \"a\"\n", "bad.case:1: 'typed' before the first case"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text);
        const std::filesystem::path path = TestFiles_write("bad.case", f.text);
        const std::vector<TypingCase> cases = parseCaseFile(path);
        ASSERT_FALSE(cases.empty());
        for (const TypingCase& c : cases)
            EXPECT_NE(c.error.find(f.message), std::string::npos) << c.error;
    }
}

TEST(ChordCaseFiles, TextsAndExpectationsAreRead)
{
    // One rules block with a nested comment and a blank line, a case name with punctuation, and
    // every expectation keyword, including each escape that unquote accepts.
    const std::filesystem::path path = TestFiles_write(
        "good.case", "# comment\nrules\n    symbols\n        F1 = \"x\"\n\n    # inside\ncase One, two!\n    F1\n"
                     "    F1\ntyped \"a\\tb\\n\\\"c\\\\\"\nevents +A -A\nlocks 1 0x02\ncomputer-num-lock off\n");
    const std::vector<TypingCase> cases = parseCaseFile(path);
    ASSERT_EQ(cases.size(), 1u);
    const TypingCase& c = cases[0];
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.testName, "good_OneTwo");
    ASSERT_EQ(c.rules.size(), 1u);
    // The block keeps its indentation, the blank line and the # line, and ends before the case
    // line.
    EXPECT_EQ(c.rules[0].text, "    symbols\n        F1 = \"x\"\n\n    # inside\n");
    EXPECT_EQ(c.script, "    F1\n    F1\n");
    EXPECT_EQ(c.typed, "a\tb\n\"c\\");
    EXPECT_EQ(c.events, "+A -A");
    EXPECT_EQ(c.locks, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.computerNumLock, 0);
}

} // namespace
