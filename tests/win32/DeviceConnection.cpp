/*
 * Helpers for the simulator-driven connection tests. prepare resets the recorded keys, writes a
 * character table of the printable ASCII characters and returns the path of the rules file.
 * connect passes that rules file to InitializeK2K, and runUntil then drives ProcessK2K until text
 * is typed, an error comes back or time runs out. The two scenario functions build on these and
 * end by closing what they opened.
 */
#include "DeviceConnection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/ErrorCodes.h"
#include "device/Korvanta.h"
#include "fakes/HelloRules.h"
#include "fakes/RecordedText.h"
#include "fakes/TestFiles.h"
#include "input/KorvantaToKeyboard.h"
#include "platform/recording/RecordingKeyOutput.h"

using Clock = std::chrono::steady_clock;

std::string DeviceConnection_prepare()
{
    RecordingKeys_reset();
    std::string printable;
    // The printable ASCII characters from space, 0x20, through 0x7E.
    for (int c = 0x20; c < 0x7F; ++c)
        printable.push_back(static_cast<char>(c));
    // Static so the path string outlives this call, since SetCharacterTablePath is handed only its
    // c_str pointer.
    static std::string chars;
    chars = TestFiles_write("wine-connection-chars.txt", printable);
    SetCharacterTablePath(chars.c_str());

    return HelloRules_write("wine-connection.kvf");
}

int DeviceConnection_connect(const char* port, const std::string& rules)
{
    // The file list ends with nullptr, and no lock callback is passed.
    const char* files[] = {rules.c_str(), nullptr};
    return InitializeK2K(0, port, 0x2B, files, nullptr);
}

int DeviceConnection_runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    int result = 0;
    // Stops at the first non-zero result and returns it. It returns 0 both when done holds and
    // when the limit passed, so callers check the typed text separately.
    while (result == 0 && !done() && Clock::now() < deadline)
        result = ProcessK2K();
    return result;
}

void DeviceConnection_typeChordsAcrossASilence(const char* port)
{
    const std::string rules = DeviceConnection_prepare();
    ASSERT_EQ(DeviceConnection_connect(port, rules), 0);
    EXPECT_EQ(DeviceConnection_runUntil([] { return RecordedText_typed() == "Hello"; }), 0);
    ASSERT_EQ(RecordedText_typed(), "Hello");

    // The device is silent for 3 s: one read waits its 2 s and finds nothing, which is an
    // empty step for the chord input.
    long longestStep = 0;
    int result = 0;
    const auto start = Clock::now();
    // An 8 s cap ends the loop should the pause's text never change.
    while (result == 0 && RecordedText_typed() == "Hello" && Clock::now() - start < std::chrono::seconds(8)) {
        const auto before = Clock::now();
        result = ProcessK2K();
        const long step =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count());
        longestStep = std::max(longestStep, step);
    }
    EXPECT_EQ(result, 0);
    // The longest step is the read that waited out its two-second limit; the range allows for
    // scheduling around the 2000 ms.
    EXPECT_GE(longestStep, 1800);
    EXPECT_LE(longestStep, 2600);

    // The port is still open and the next bytes are read as before.
    EXPECT_EQ(DeviceConnection_runUntil([] { return RecordedText_typed() == "Hello. Hello"; }), 0);
    EXPECT_EQ(RecordedText_typed(), "Hello. Hello");
    EXPECT_TRUE(RecordedText_keysLeftDown().empty());
    EXPECT_EQ(TerminateK2K(), 0);
}

void DeviceConnection_readTimesOutAndThenReads(const char* port)
{
    ASSERT_EQ(OpenKorvanta(port), 0);
    uint8_t b = 0x55;
    const auto before = Clock::now();
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ_TIMEOUT);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    EXPECT_GE(waited, 1800);
    EXPECT_LE(waited, 2600);
    // A read that timed out leaves the byte as it was.
    EXPECT_EQ(b, 0x55);
    // The device echoes 0xEE.
    EXPECT_EQ(PutKorvantaChar(0xEE), 0);
    EXPECT_EQ(GetKorvantaChar(&b), 0);
    EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(CloseKorvanta(), 0);
}
