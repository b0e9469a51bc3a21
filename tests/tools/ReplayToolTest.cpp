// The replay tool as a user runs it: rule files made with the writer, device bytes on
// standard input, event lines and the typed text on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ErrorCodes.h"
#include "fakes/TestFiles.h"
#include "rules/source/KvfWriter.h"

namespace {

// Holds the exit status and everything the tool wrote to standard output and standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// `environment`: assignments put before the command, such as "TMPDIR=/x".
ToolRun replay(const std::string& arguments, const std::string& input, const std::string& environment = "")
{
    const std::string in = TestFiles_write("replay-input.txt", input);
    const std::string out = TestFiles_path("replay-output.txt");
    const std::string err = TestFiles_path("replay-errors.txt");
    // Runs the tool through the shell with its input and both outputs redirected to test files.
    // Assignments placed before the command apply to that command only.
    const std::string command =
        environment + " " + std::string(KORVANTA_REPLAY) + " " + arguments + " < " + in + " > " + out + " 2> " + err;
    const int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    // WEXITSTATUS takes the exit code out of the status that std::system returns.
    return {WEXITSTATUS(status), slurp(out), slurp(err)};
}

KvfSymbolRuleRecord keysRule(int16_t function, std::vector<virtualKey> keys)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 1;
    s.length = -1;
    s.keys = std::move(keys);
    return s;
}

KvfSymbolRuleRecord textRule(int16_t function, const std::string& text)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 2;
    s.text = text;
    return s;
}

// Press and release of function key n (codes 0x26 + n), then the chord end.
std::string functionChord(int n)
{
    // Key n is pressed as 0x26 + n and released as the same code with 0x80 set (0xA6 + n), and FF
    // ends the chord. For n = 0 the line is '26 A6 FF'.
    char bytes[32];
    std::snprintf(bytes, sizeof bytes, "%02X %02X FF\n", 0x26 + n, 0xA6 + n);
    return bytes;
}

TEST(ReplayTool, KeyInstructionsBecomeTheseEvents)
{
    KvfFileRecords file;
    // The cases pair chord n with the rule whose function is 1 << n. Flags follow the name table:
    // 0x01 press, 0x02 release, 0x04 keep and 0x10 numlock. So 0x03 is press and release, and 0x07
    // adds keep.
    file.components = {{"symbols",
                        {},
                        {},
                        {
                            keysRule(0x0001, {{0x10, 0x01}, {0x41, 0x03}}),
                            keysRule(0x0002, {{0x12, 0x01}, {0x62, 0x07}, {0x63, 0x07}, {0x63, 0x07}, {0x12, 0x02}}),
                            keysRule(0x0008, {{0x11, 0x01}}),
                            keysRule(0x0010, {{0x10, 0x01}, {0x24, 0x07}, {0x23, 0x07}, {0x10, 0x02}}),
                            keysRule(0x0020, {{0x10, 0x01}, {0x24, 0x07}, {0x23, 0x03}}),
                            keysRule(0x0040, {{0x64, 0x13}}),
                            keysRule(0x0004, {{0x43, 0x03}}),
                        }}};
    const std::string rules = TestFiles_path("examples.kvf");
    ASSERT_EQ(KvfWriter_saveFile(file, rules.c_str()), 1);

    struct Case {
        const char* name;
        std::string input;
        std::string numLock;
        std::string events;
    };
    // Rule 0x0020 ends on 0x23 without keep, so the held 0x10 is released before it. Rule 0x0010
    // keeps each key and releases 0x10 itself. Rule 0x0008 only presses 0x11, which stays down
    // through the next chord, or until the input ends.
    const Case cases[] = {
        {"shifted letter", functionChord(0), "on", "down 0x10\ndown 0x41\nup 0x41\nup 0x10\n"},
        {"alt code 233", functionChord(1), "on",
         "down 0x12\ndown 0x62\nup 0x62\ndown 0x63\nup 0x63\ndown 0x63\nup 0x63\nup 0x12\n"},
        {"control dead key, then c", functionChord(3) + functionChord(2), "on",
         "down 0x11\ndown 0x43\nup 0x43\nup 0x11\n"},
        {"shift held across kept keys", functionChord(4), "on",
         "down 0x10\ndown 0x24\nup 0x24\ndown 0x23\nup 0x23\nup 0x10\n"},
        {"shift let go before a key without keep", functionChord(5), "on",
         "down 0x10\ndown 0x24\nup 0x24\nup 0x10\ndown 0x23\nup 0x23\n"},
        {"keypad 4 with num lock off", functionChord(6), "off", "down 0x25\nup 0x25\n"},
        {"keypad 4 with num lock on", functionChord(6), "on", "down 0x64\nup 0x64\n"},
        {"control held when the input ends is let go", functionChord(3), "on", "down 0x11\nup 0x11\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = replay("--numlock " + c.numLock + " " + rules, c.input);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        // Only the event lines before the 'text: ' line are compared.
        const std::string out = run.out.substr(0, run.out.find("text: "));
        EXPECT_EQ(out, c.events) << c.name;
    }
}

TEST(ReplayTool, TypesTextFromLanguageRules)
{
    // "hello" on left bit 0 + middle bit 0 + right bit 0 (keys 0x08, 0x04, 0x06), "." on right
    // bit 1 (key 0x20) through empty left and middle parts.
    KvfFileRecords file;
    file.components = {
        {"structure", {}, {{{"leftmiddlerightWord"}}, {{"left-L", "middle-M", "right-R"}}}, {}},
        {"leftmiddlerightWord", {{0x0001, 0x0001, 0x0001, "hello"}}, {}, {}},
        {"left-L", {{0, 0, 0, ""}}, {}, {}},
        {"middle-M", {{0, 0, 0, ""}}, {}, {}},
        {"right-R", {{0, 0, 0x0002, "."}}, {}, {}},
    };
    const std::string rules = TestFiles_path("hello.kvf");
    ASSERT_EQ(KvfWriter_saveFile(file, rules.c_str()), 1);
    // Three keys are pressed, then each is released with 0x80 set, and FF ends the chord.
    const std::string hello = "08 04 06 88 84 86 FF  # hello\n";
    const ToolRun run = replay(rules, hello + hello + "20 A0 FF  # full stop\n" + hello);
    EXPECT_EQ(run.status, 0) << run.err;
    // Each word is expected capitalized at the start and after '.', with a space between words.
    EXPECT_NE(run.out.find("\ntext: Hello hello. Hello\n"), std::string::npos) << run.out;
}

// Without --chars the tool writes the printable characters as its table into a file of its
// own in the temporary folder, and removes it again.
TEST(ReplayTool, TheDefaultCharacterTableIsAFileOfItsOwnThatIsRemoved)
{
    KvfFileRecords file;
    file.components = {{"symbols", {}, {}, {textRule(0x0001, "ok")}}};
    const std::string rules = TestFiles_path("ok.kvf");
    ASSERT_EQ(KvfWriter_saveFile(file, rules.c_str()), 1);
    const std::filesystem::path folder = TestFiles_path("own-tmp");
    std::filesystem::create_directory(folder);

    // TMPDIR points the tool at an empty folder, so the test can see that nothing is left in it
    // afterwards.
    ToolRun run = replay(rules, functionChord(0), "TMPDIR=" + folder.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\ntext: Ok\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the table was left behind";

    // A temporary folder that does not exist makes writing the table fail: exit status 1 and an
    // error that names the character table.
    run = replay(rules, functionChord(0), "TMPDIR=" + (folder / "missing").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("character table"), std::string::npos) << run.err;
}

TEST(ReplayTool, ReportsLocksAndFailures)
{
    KvfSymbolRuleRecord caps;
    caps.function = 0x0001;
    // Command code 3 is 'caps'. Each chord toggles the lock and prints a locks line, first 0x01
    // and then 0x00, and no text is typed.
    caps.code = 3;
    KvfFileRecords file;
    file.components = {{"symbols", {}, {}, {caps}}};
    const std::string rules = TestFiles_path("caps.kvf");
    ASSERT_EQ(KvfWriter_saveFile(file, rules.c_str()), 1);
    ToolRun run = replay(rules, functionChord(0) + functionChord(0));
    EXPECT_EQ(run.out, "locks 0x01\nlocks 0x00\ntext: \n");

    // A failure to load the rules ends with status 1 and an 'error N:' line, where N is the error
    // code.
    run = replay(TestFiles_path("missing.kvf"), "FF");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error " + std::to_string(ERROR_RULES_OPEN) + ":"), std::string::npos) << run.err;

    KvfFileRecords bad;
    // A record set with version 2 still saves, so the file reaches the tool's version check.
    bad.version = 2;
    const std::string badRules = TestFiles_path("v2.kvf");
    ASSERT_EQ(KvfWriter_saveFile(bad, badRules.c_str()), 1);
    run = replay(badRules, "FF");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error " + std::to_string(ERROR_RULES_BAD_VERSION) + ":"), std::string::npos) << run.err;

    // Input that is not hexadecimal gives status 2, apart from the status 1 of rule failures.
    run = replay(rules, "0G");
    EXPECT_EQ(run.status, 2);
}

} // namespace
