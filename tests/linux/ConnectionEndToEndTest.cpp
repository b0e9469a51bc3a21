// A whole connection on Linux: the device simulator on a pseudo-terminal, the real termios
// line, the chord input's connection check, rule loading, chords typed into the recording key
// output, and the end of the connection, normal or not.
#include <gtest/gtest.h>

#include <chrono>

#include "core/ErrorCodes.h"
#include "SimulatorProcess.h"
#include "fakes/HelloRules.h"
#include "fakes/RecordedText.h"
#include "fakes/TestFiles.h"
#include "input/KorvantaToKeyboard.h"
#include "output/DisplayManager.h"
#include "core/TypedText.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"

namespace {

std::string typed() { return RecordedText_typed(); }
std::vector<int> keysLeftDown() { return RecordedText_keysLeftDown(); }

class Connection : public ::testing::Test {
protected:
    SimulatorProcess sim;
    std::string rules = HelloRules_write("connection.kvf");
    std::string chars;

    void SetUp() override
    {
        RecordingKeys_reset();
        std::string printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable.push_back(static_cast<char>(c));
        chars = TestFiles_write("connection-chars.txt", printable);
        SetCharacterTablePath(chars.c_str());
    }
    void TearDown() override { SetCharacterTablePath(nullptr); }

    void start(std::vector<std::string> arguments, const std::string& script)
    {
        if (!script.empty())
            arguments.push_back(TestFiles_write("connection-script.txt", script));
        std::string error;
        ASSERT_TRUE(sim.start(arguments, &error)) << error;
    }

    int connect()
    {
        const char* files[] = {rules.c_str(), nullptr};
        return InitializeK2K(0, sim.linePath().c_str(), 0x2B, files, nullptr);
    }

    // Runs the connection until `done` holds or 10 seconds pass; the last ProcessK2K result.
    template <typename Done>
    int runUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = 0;
        while (result == 0 && !done() && std::chrono::steady_clock::now() < deadline)
            result = ProcessK2K();
        return result;
    }
};

TEST_F(Connection, TypesTheChordsOfTheDevice)
{
    start({}, "L1 M1 R1\nL1 M1 R1\nR2\nL1 M1 R1\n");
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(runUntil([] { return typed() == "Hello hello. Hello"; }), 0);
    EXPECT_EQ(typed(), "Hello hello. Hello");
    EXPECT_EQ(TerminateK2K(), 0);
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
}

TEST_F(Connection, LineDroppedWhileAModifierIsHeldLeavesNoKeyDown)
{
    // Control is held, a chord is half pressed, and the device goes away.
    start({}, "F2\npress L1 M1\npause 60000\n");
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(runUntil([] { return HasDeadKeys() == 1; }), 0);
    EXPECT_EQ(keysLeftDown(), std::vector<int>{0x11});
    sim.stop();
    EXPECT_EQ(runUntil([] { return false; }), ERROR_PORT_READ);
    TerminateK2K(); // the failed read has closed the port already: its close reports ERROR_PORT_CLOSE
    EXPECT_TRUE(keysLeftDown().empty());
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
}

struct Fault {
    const char* name;
    std::vector<std::string> arguments;
    int code;
};

void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }

class ConnectionFault : public Connection, public ::testing::WithParamInterface<Fault> {};

TEST_P(ConnectionFault, EndsWithItsCodeAndThePortClosed)
{
    start(GetParam().arguments, "");
    EXPECT_EQ(connect(), GetParam().code);
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(sim.linePath()), 0);
    EXPECT_TRUE(keysLeftDown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConnectionFault,
    ::testing::Values(Fault{"Silent", {"--silent"}, ERROR_PORT_READ_TIMEOUT},
                      Fault{"OtherVersion", {"--version-text", "Keyboard 2000"}, ERROR_DEVICE_WRONG_VERSION},
                      Fault{"Garbage", {"--garbage"}, ERROR_DEVICE_NO_REPLY},
                      Fault{"LineDroppedDuringTheCheck", {"--drop-after", "10"}, ERROR_PORT_READ}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
