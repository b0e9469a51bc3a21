// The whole road on Linux: the device simulator plays chords on a pseudo-terminal, the engine
// reads them over the real serial line, interprets them with a rule file and types through
// the X key output into an X application that has the focus, which records what it got.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "core/ErrorCodes.h"
#include "XSession.h"
#include "fakes/TestFiles.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/KeyOutput.h"
#include "platform/linux/KeyOutputLinux.h"
#include "rules/source/KvfWriter.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

KvfSymbolRuleRecord symbol(int16_t function, int type)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.exactMatch = 1;
    s.type = type;
    return s;
}

// Function keys F1 to F5: delete the last syllable; hold Control for the next key; a full
// stop (capital after it); "@" joined to what comes before and after; and F24, which ends
// the recording. Left keys L1 to L7 with R1: words, three with letters no US key types (a
// chord with a right key is followed by a space).
KvfFileRecords rules()
{
    KvfSymbolRuleRecord erase = symbol(0x0001, 0);
    erase.code = 1;
    KvfSymbolRuleRecord control = symbol(0x0002, 1);
    control.length = -1;
    control.keys = {{0x11, 0x01}};
    KvfSymbolRuleRecord stop = symbol(0x0004, 2);
    stop.text = ".";
    stop.spaceBefore = 2;
    stop.capitalAfter = 1;
    KvfSymbolRuleRecord at = symbol(0x0008, 2);
    at.text = "@";
    at.spaceBefore = 2;
    at.spaceAfter = 2;
    KvfSymbolRuleRecord end = symbol(0x0010, 1);
    end.length = -1;
    end.keys = {{0x87, 0x03}};

    KvfComponentRecords symbols;
    symbols.name = "symbols";
    symbols.symbolRules = {erase, control, stop, at, end};
    KvfComponentRecords structure;
    structure.name = "structure";
    structure.structureRules = {{{"leftmiddlerightX"}}};
    KvfComponentRecords language;
    language.name = "leftmiddlerightX";
    language.languageRules = {{0x0001, 0, 0x0001, "hello"},
                              {0x0002, 0, 0x0001, "world"},
                              {0x0004, 0, 0x0001, "caf\x82"},
                              {0x0008, 0, 0x0001,
                               "\x81"
                               "ber"},
                              {0x0010, 0, 0x0001, "lazy"},
                              {0x0020, 0, 0x0001, "c"},
                              {0x0040, 0, 0x0001, "d\x82j\x85"}};
    KvfFileRecords file;
    file.components = {symbols, structure, language};
    return file;
}

// Capitals, spaces, a syllable typed and deleted again, accented letters through Alt codes,
// Control + C through the Control dead key, a character joined without spaces.
const char* const script = "L1 R1\nL2 R1\nL4 R1\nF1\nL3 R1\nF3\nL5 R1\nL7 R1\nF2\nL6 R1\nF4\nL2 R1\nF5\n";
const std::string expectedText = "Hello world caf\xC3\xA9. Lazy d\xC3\xA9j\xC3\xA0{Ctrl+C}@world";

const char* const VERSION_TEXT = "KR7302|HW:1";

std::string printableTable()
{
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c)
        printable.push_back(static_cast<char>(c));
    return TestFiles_write("e2e-chars.txt", printable);
}

class EndToEnd : public ::testing::TestWithParam<std::string> {
protected:
    XSink sink;
    ChildProcess simulator;
    std::string ruleFile, charTable, port;
    char error[512] = {};

    void SetUp() override
    {
        if (!XSession_display())
            GTEST_SKIP() << "no test display: KORVANTA_TEST_DISPLAY is set by scripts/test";
        ASSERT_TRUE(XSession_setLayout(GetParam()));
        ruleFile = TestFiles_write("e2e.kvf", KvfWriter_encodeFile(rules()));
        charTable = printableTable();
        SetCharacterTablePath(charTable.c_str());
    }
    void TearDown() override
    {
        LinuxKeyOutput_close();
        SetCharacterTablePath(nullptr);
        if (XSession_display()) {
            sink.finish(0);
            simulator.stop();
            EXPECT_TRUE(XSession_setLayout("us"));
        }
    }

    void startSimulator(const std::string& scriptText, std::vector<std::string> options)
    {
        std::vector<std::string> argv = {KORVANTA_SIM, "--version-text", VERSION_TEXT};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(TestFiles_write("e2e-script.txt", scriptText));
        std::string why;
        ASSERT_TRUE(simulator.start(argv, &why)) << why;
        ASSERT_TRUE(simulator.readLine(&port, 10000)) << "the simulator printed no line path";
    }

    int connect()
    {
        const char* files[] = {ruleFile.c_str(), nullptr};
        return InitializeK2K(0, port.c_str(), 0x2B, files, nullptr);
    }
};

TEST_P(EndToEnd, ChordsFromTheDeviceAreTypedIntoTheFocusedWindow)
{
    std::string why;
    ASSERT_TRUE(sink.start("e2e-" + GetParam(), &why, {"--stop-key", "F24"})) << why;
    startSimulator(script, {});
    ASSERT_EQ(LinuxKeyOutput_choose("x11", error, sizeof error), LINUX_KEY_OUTPUT_X11) << error;
    ASSERT_EQ(connect(), 0);
    // Until the window has had the last key; the user then disconnects.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int result = 0;
    while ((result = ProcessK2K()) == 0 && !sink.stoppedWithin(0) && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TerminateK2K(), 0);
    LinuxKeyOutput_close();
    EXPECT_EQ(sink.finish(), expectedText);
    EXPECT_EQ(XSession_pressedKeys(), "");
}

TEST_P(EndToEnd, DeviceDroppingTheLineWhileControlIsHeldLeavesNoKeyDown)
{
    std::string why;
    ASSERT_TRUE(sink.start("e2e-drop-" + GetParam(), &why)) << why;
    startSimulator("L1 R1\nF2\npause 60000\n", {});
    ASSERT_EQ(LinuxKeyOutput_choose("x11", error, sizeof error), LINUX_KEY_OUTPUT_X11) << error;
    ASSERT_EQ(connect(), 0);
    // Typing until the X server has Control down, then the device goes away.
    Display* display = XOpenDisplay(XSession_display());
    ASSERT_NE(display, nullptr);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    auto controlDown = [&] {
        char keys[32];
        XQueryKeymap(display, keys);
        return (keys[control / 8] & (1 << (control % 8))) != 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int result = 0;
    while (result == 0 && !controlDown() && std::chrono::steady_clock::now() < deadline)
        result = ProcessK2K();
    XCloseDisplay(display);
    ASSERT_EQ(result, 0);
    simulator.stop();
    for (int steps = 0; result == 0 && steps < 10; ++steps)
        result = ProcessK2K();
    EXPECT_EQ(result, ERROR_PORT_READ);
    EXPECT_NE(XSession_pressedKeys().find("Control_L"), std::string::npos) << "Control is held when the line drops";
    TerminateK2K();
    LinuxKeyOutput_close();
    EXPECT_EQ(XSession_pressedKeys(), "");
    EXPECT_EQ(sink.finish(0), "Hello");
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEnd, ::testing::Values("us", "de"),
                         [](const auto& testCase) { return testCase.param; });

// The front end with the text output, on a machine without a display as on one with it: the
// same chords give the same text, written as it is typed.
TEST(EndToEndText, TheTextOutputWritesWhatTheKeysType)
{
    ChildProcess simulator;
    std::string why, port;
    ASSERT_TRUE(simulator.start(
        {KORVANTA_SIM, "--version-text", VERSION_TEXT, TestFiles_write("e2e-text-script.txt", script)}, &why))
        << why;
    ASSERT_TRUE(simulator.readLine(&port, 10000));
    ChildProcess front;
    ASSERT_TRUE(front.start({KORVANTA_TYPE, "--output", "text", "--chars", printableTable(), port,
                             TestFiles_write("e2e-text.kvf", KvfWriter_encodeFile(rules()))},
                            &why))
        << why;
    EXPECT_TRUE(front.waitForOutput("{F24}", 30000)) << "the text comes as it is typed, before the program ends";
    EXPECT_EQ(front.stop(), 0);
    // "über" and the space before it are typed, then taken back one by one.
    const std::string erased = "\b \b\b \b\b \b\b \b\b \b";
    EXPECT_EQ(front.readAll(10000), "Hello world \xC3\xBC"
                                    "ber" +
                                        erased + " caf\xC3\xA9. Lazy d\xC3\xA9j\xC3\xA0{Ctrl+C}@world{F24}\n");
    simulator.stop();
}

} // namespace
