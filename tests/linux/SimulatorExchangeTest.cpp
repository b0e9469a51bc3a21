// The whole device link on Linux: the device simulator on a pseudo-terminal, the real termios
// line, the transport modules and the command exchange of a connection.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "SimulatorProcess.h"
#include "device/Korvanta.h"
#include "device/KorvantaCommands.h"
#include "fakes/TestFiles.h"
#include "platform/linux/UsbSerialLookup.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the script into a file named after the running test. Parameterized names such as
// RepeatsAtTheDelayAndRateTheHostSet/Fastest contain a slash, which becomes a dash so the name
// stays a single file in the test folder.
std::string scriptFile(const std::string& text)
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string file = "script-" + name + ".txt";
    for (char& c : file)
        if (c == '/')
            c = '-';
    return TestFiles_write(file, text);
}

// The connection check of the chord input: echo (its result ignored), echo, version, reset,
// repeat parameter; the first failure ends it with its code.
int checkDevice(uint8_t repeatParam, std::string* version)
{
    // Zero-filled so that the version string is empty when the version call is never made or
    // writes nothing.
    char text[512] = {};
    KorvantaEcho();
    int result = KorvantaEcho();
    if (result == 0)
        result = GetKorvantaVersion(text, sizeof text);
    *version = text;
    if (result == 0)
        result = ResetKorvanta();
    if (result == 0)
        result = SetKorvantaRepeatParam(repeatParam);
    return result;
}

// Reads `count` bytes, stopping at the first code.
Bytes readBytes(size_t count, int* code)
{
    // The result holds the bytes read before the first failing read. The code stays 0 only when
    // all count bytes came, and a count of 0 gives an empty result with code 0.
    Bytes bytes;
    *code = 0;
    while (bytes.size() < count) {
        uint8_t b = 0;
        *code = GetKorvantaChar(&b);
        if (*code != 0)
            break;
        bytes.push_back(b);
    }
    return bytes;
}

class SimulatorExchange : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Closed after every test, with its result ignored because a test may have closed the line
        // already. The lookup roots go back to their defaults so a made-up sysfs tree does not
        // reach the next test.
        CloseKorvanta();
        UsbSerialLookup_setRoots(nullptr, nullptr);
    }
    void startSimulator(const std::vector<std::string>& arguments)
    {
        std::string error;
        ASSERT_TRUE(sim.start(arguments, &error)) << error;
    }
    // A fixture member, so its destructor stops the simulator after TearDown has closed the line.
    SimulatorProcess sim;
};

TEST_F(SimulatorExchange, ConnectsAndReadsTheChordsOfAScript)
{
    const std::string script = "# a short text\n"
                               "L1 M1\n"
                               "R11\n"
                               "press Shift L1   # a capital\n"
                               "release L1 Shift\n"
                               "end\n"
                               "F15+NoSpace\n";
    startSimulator({"--paced", scriptFile(script)});
    ASSERT_EQ(OpenKorvanta(sim.linePath().c_str()), 0);
    std::string version;
    ASSERT_EQ(checkDevice(0x20, &version), 0);
    EXPECT_NE(version.find("KR7302|HW:"), std::string::npos) << version;
    EXPECT_EQ(version.find('\r'), std::string::npos);

    const Bytes expected = {0x08, 0x04, 0x88, 0x84, 0xFF, // L1 M1
                            0x12, 0x92, 0xFF,             // R11
                            0x22, 0x08, 0x88, 0xA2, 0xFF, // Shift L1
                            0x34, 0x25, 0xB4, 0xA5, 0xFF};
    int code = 0;
    EXPECT_EQ(readBytes(expected.size(), &code), expected);
    EXPECT_EQ(code, 0);
    // The script is over: the device is quiet, and the line stays open.
    uint8_t b = 0;
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ_TIMEOUT);
    EXPECT_EQ(KorvantaEcho(), 0);
    EXPECT_EQ(CloseKorvanta(), 0);
    // Once the line is closed, no descriptor of this process refers to it.
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
}

TEST_F(SimulatorExchange, IdentifiesAndTakesIndicators)
{
    startSimulator({});
    ASSERT_EQ(OpenKorvanta(sim.linePath().c_str()), 0);
    EXPECT_EQ(IdentifyKorvanta(), 0);
    EXPECT_EQ(SetKorvantaIndicators(0x06), 0);
    EXPECT_EQ(KorvantaEcho(), 0);
}

// Each case gives the repeat parameter that checkDevice sends, the script's hold line, whether the
// simulator runs with --instant, and how many repeat bytes must come between the press and the
// release.
struct HoldCase {
    const char* name;
    uint8_t repeatParam;
    const char* hold;
    bool instant;
    size_t repeats;
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class SimulatorHold : public SimulatorExchange, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(SimulatorHold, RepeatsAtTheDelayAndRateTheHostSet)
{
    const HoldCase& c = GetParam();
    // The held chord comes first, then one R1 chord, whose bytes end the expected sequence.
    std::vector<std::string> arguments = {scriptFile(std::string(c.hold) + "\nR1\n")};
    if (c.instant)
        arguments.insert(arguments.begin(), "--instant");
    startSimulator(arguments);
    ASSERT_EQ(OpenKorvanta(sim.linePath().c_str()), 0);
    std::string version;
    ASSERT_EQ(checkDevice(c.repeatParam, &version), 0);

    Bytes expected = {0x08};
    // The counts fit a first repeat at the delay and then one per rate period while the hold
    // lasts. Fastest, with 0x00, has a delay of 250 ms and a period of 33.3 ms, so repeats fall at
    // 250 + 33.3k for k = 0 to 25 before 1100, which makes 26. LongestDelay, with 0x60, has bits
    // 5-6 equal to 3, giving a 1000 ms delay and repeats at 1000, 1033 and 1067 before 1090, which
    // makes 3. Slowest repeats at 250 and 750, which makes 2.
    expected.insert(expected.end(), c.repeats, 0xEF);
    expected.insert(expected.end(), {0x88, 0xFF, 0x06, 0x86, 0xFF});
    int code = 0;
    EXPECT_EQ(readBytes(expected.size(), &code), expected);
    EXPECT_EQ(code, 0);
}

// Delay: bits 5-6, 250 ms each step from 250. Rate: 0 is 30 a second (33.3 ms), 31 is 2 (500 ms).
INSTANTIATE_TEST_SUITE_P(Params, SimulatorHold,
                         ::testing::Values(HoldCase{"Fastest", 0x00, "hold 1100 L1", true, 26},
                                           HoldCase{"Slowest", 0x1F, "hold 1100 L1", true, 2},
                                           HoldCase{"LongestDelay", 0x60, "hold 1090 L1", true, 3},
                                           HoldCase{"ReleasedBeforeTheDelay", 0x7F, "hold 900 L1", true, 0},
                                           HoldCase{"TypicalSetting", 0x2B, "hold 1000 L1", true, 6},
                                           HoldCase{"InRealTime", 0x1F, "hold 600 L1\npause 100", false, 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SimulatorExchange, FindsTheSimulatedConverterByItsProductString)
{
    startSimulator({});
    // A sysfs tree with one usb-serial converter whose device file leads to the simulator.
    const fs::path root = TestFiles_path("sys-usb-" + std::to_string(getpid()));
    const fs::path dev = TestFiles_path("dev-usb-" + std::to_string(getpid()));
    // Builds a made-up sysfs tree: a usb device folder with idVendor and product files, an
    // interface folder holding ttyUSB4 with its tty entry, and the class/tty link. Beside it sits
    // a dev folder whose ttyUSB4 leads to the simulator's line.
    const fs::path usb = root / "devices" / "usb1" / "1-1";
    const fs::path port = usb / "1-1:1.0" / "ttyUSB4";
    fs::create_directories(port / "tty" / "ttyUSB4");
    fs::create_directories(root / "class" / "tty");
    fs::create_directories(dev);
    std::ofstream(usb / "idVendor") << "0403\n";
    std::ofstream(usb / "product") << "USB <-> Serial\n";
    // The relative target climbs three levels from port/tty/ttyUSB4, to the 1-1:1.0 folder, and
    // then names ttyUSB4, so the device link leads back to the port folder.
    fs::create_directory_symlink("../../../ttyUSB4", port / "tty" / "ttyUSB4" / "device");
    fs::create_directory_symlink(port / "tty" / "ttyUSB4", root / "class" / "tty" / "ttyUSB4");
    fs::create_symlink(sim.linePath(), dev / "ttyUSB4");
    UsbSerialLookup_setRoots(root.c_str(), dev.c_str());

    // Open is given the product string rather than a path and reaches the line through the lookup.
    // The /proc entry of the descriptor names the link's target, so it counts as one descriptor
    // open on the simulator's line.
    ASSERT_EQ(OpenKorvanta("USB <-> Serial"), 0);
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 1);
    EXPECT_EQ(KorvantaEcho(), 0);
    EXPECT_EQ(IdentifyKorvanta(), 0);
    EXPECT_EQ(CloseKorvanta(), 0);
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
    fs::remove_all(root);
    fs::remove_all(dev);
}

TEST_F(SimulatorExchange, ResetThatTakesOneReadTimeOutStillSucceeds)
{
    // Reset must still return 0 although it takes one read timeout, which the simulator is told to
    // cause with --reset-timeouts 1.
    startSimulator({"--reset-timeouts", "1"});
    ASSERT_EQ(OpenKorvanta(sim.linePath().c_str()), 0);
    EXPECT_EQ(ResetKorvanta(), 0);
}

// Each case gives the simulator arguments that cause one fault, the code the connection check must
// end with, and what the close call must return afterwards.
struct FaultCase {
    const char* name;
    std::vector<std::string> arguments;
    int code;        // of the connection check
    int closeResult; // ERROR_PORT_CLOSE: the line had already been closed by the failure itself
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class SimulatorFault : public SimulatorExchange, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimulatorFault, EndsTheCheckWithItsCodeAndThePortClosed)
{
    const FaultCase& c = GetParam();
    startSimulator(c.arguments);
    ASSERT_EQ(OpenKorvanta(sim.linePath().c_str()), 0);
    std::string version;
    EXPECT_EQ(checkDevice(0x20, &version), c.code);
    // The chord input closes the port after a failed check.
    EXPECT_EQ(CloseKorvanta(), c.closeResult);
    // Whether the failure closed the line or the close call did, no descriptor remains on it.
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorFault,
    ::testing::Values(FaultCase{"Silent", {"--silent"}, ERROR_PORT_READ_TIMEOUT, 0},
                      FaultCase{
                          "OtherVersion", {"--version-text", "Korvanta KR7301|HW:1"}, ERROR_DEVICE_WRONG_VERSION, 0},
                      FaultCase{"Garbage", {"--garbage"}, ERROR_DEVICE_NO_REPLY, 0},
                      FaultCase{"LineDroppedDuringVersion", {"--drop-after", "3"}, ERROR_PORT_READ, ERROR_PORT_CLOSE},
                      FaultCase{"LineDroppedDuringReset", {"--drop-after", "41"}, ERROR_PORT_READ, ERROR_PORT_CLOSE}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SimulatorOnAGivenTty, AnswersOnThatTty)
{
    // The test makes its own pseudo-terminal and hands the slave path to the simulator with --tty.
    // The simulator must then report that same path as its line.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    SimulatorProcess sim;
    std::string error;
    ASSERT_TRUE(sim.start({"--tty", slave}, &error)) << error;
    EXPECT_EQ(sim.linePath(), slave);

    const Bytes commands = {0xF2, 0xEE};
    ASSERT_EQ(write(master, commands.data(), commands.size()), 2);
    Bytes replies;
    // Up to four reply bytes are collected, each waited for at most 5000 ms. A missing reply ends
    // the loop, and the comparison then shows what came.
    while (replies.size() < 4) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1)
            break;
        uint8_t b;
        if (read(master, &b, 1) == 1)
            replies.push_back(b);
    }
    EXPECT_EQ(replies, Bytes({0xFA, 0xAB, 0x83, 0xEE}));
    // stop gives 0 only when the simulator ends by a normal exit with status 0, not when a signal
    // ends it.
    EXPECT_EQ(sim.stop(), 0);
    close(master);
}

struct ScriptError {
    const char* name;
    const char* script;
    const char* message;
};

void PrintTo(const ScriptError& c, std::ostream* out) { *out << c.name; }

class SimulatorScriptError : public ::testing::TestWithParam<ScriptError> {};

TEST_P(SimulatorScriptError, EndsWithStatus2AndNamesTheLine)
{
    const ScriptError& c = GetParam();
    const std::string script = scriptFile(c.script);
    const std::string errors = TestFiles_path(std::string("errors-") + c.name);
    // Runs through the shell, with stderr going to a file and stdout discarded.
    const std::string command = std::string(KORVANTA_SIM) + " '" + script + "' 2>'" + errors + "' >/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code is read with WIFEXITED and WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream file(errors);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, SimulatorScriptError,
                         ::testing::Values(ScriptError{"UnknownKey", "L1\nL13 M1\n", "line 2: unknown key 'L13'"},
                                           ScriptError{"HoldWithoutTime", "hold L1\n", "line 1: hold needs a time"},
                                           ScriptError{"HoldWithoutKeys", "\n\nhold 300\n", "line 3: no keys"},
                                           ScriptError{"BadByte", "bytes 08 1FF\n", "line 1: '1FF' is not"},
                                           ScriptError{"PauseWithKeys", "pause 10 L1\n", "line 1: pause takes only"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
