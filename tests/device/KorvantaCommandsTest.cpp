/*
 * Drives each Korvanta device command through the fake serial port and checks the exact bytes
 * written and read, how stray key bytes before a reply are skipped, and which error each command
 * returns when the device is silent or chatty, or the port fails. Every test opens /dev/ttyS0 in
 * SetUp, queues the replies it wants, runs one command, then inspects the recorded calls or the
 * answers left in the read queue. Parameterised suites repeat the checks over the six-entry
 * command table, the two commands that send a parameter byte, the reset's self-test wait and the
 * version line.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "device/Korvanta.h"
#include "device/KorvantaCommands.h"
#include "fakes/FakeSerialPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;

class KorvantaCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears queues, call log and handles from the previous test before the open, so the port
        // opened here gets handle 1.
        FakeSerialPort_reset();
        ASSERT_EQ(OpenKorvanta("/dev/ttyS0"), 0);
    }
    void TearDown() override
    {
        CloseKorvanta();
        FakeSerialPort_reset();
    }
    // The traffic after the open.
    static Calls traffic()
    {
        const Calls& all = FakeSerialPort_calls();
        // The open is always the first recorded call; dropping it leaves only the command's own
        // exchange to compare.
        return Calls(all.begin() + 1, all.end());
    }
    static Bytes repeated(uint8_t b, int n) { return Bytes(static_cast<size_t>(n), b); }
};

// Version reading with a 512-byte buffer, shaped as a no-argument command so it fits the table.
int version512()
{
    char text[512];
    return GetKorvantaVersion(text, sizeof text);
}

struct Command {
    const char* name;
    std::function<int()> run;
    Bytes replies;  // what a working device answers
    Calls traffic;  // the exchange with those replies
    size_t awaited; // the first replies are waited for, the rest read as they come
};

const std::vector<Command>& commands()
{
    // The Version entry waits only for the acknowledge; its eleven line bytes are then read in
    // turn, each logged in hex.
    static const std::vector<Command> all = {
        {"Echo", [] { return KorvantaEcho(); }, {0xEE}, {"write 1 EE", "read 1 EE"}, 1},
        {"Reset", [] { return ResetKorvanta(); }, {0xFA, 0xAA}, {"write 1 FF", "read 1 FA", "read 1 AA"}, 2},
        {"RepeatParam",
         [] { return SetKorvantaRepeatParam(0x2B); },
         {0xFA, 0xFA},
         {"write 1 F3", "read 1 FA", "write 1 2B", "read 1 FA"},
         2},
        {"Identify",
         [] { return IdentifyKorvanta(); },
         {0xFA, 0xAB, 0x83},
         {"write 1 F2", "read 1 FA", "read 1 AB", "read 1 83"},
         3},
        {"Indicators",
         [] { return SetKorvantaIndicators(0x06); },
         {0xFA, 0xFA},
         {"write 1 ED", "read 1 FA", "write 1 06", "read 1 FA"},
         2},
        {"Version",
         version512,
         {0xFA, 'K', 'R', '7', '3', '0', '2', '|', 'H', 'W', ':', '\n'},
         {"write 1 F1", "read 1 FA", "read 1 4B", "read 1 52", "read 1 37", "read 1 33", "read 1 30", "read 1 32",
          "read 1 7C", "read 1 48", "read 1 57", "read 1 3A", "read 1 0A"},
         1},
    };
    return all;
}

// Names each instantiated case after its table entry so a failure shows the command.
std::string commandName(const ::testing::TestParamInfo<size_t>& info) { return commands()[info.param].name; }

class EveryCommand : public KorvantaCommandsTest, public ::testing::WithParamInterface<size_t> {
protected:
    const Command& command() const { return commands()[GetParam()]; }
};

TEST_P(EveryCommand, ExchangesItsBytesInOrder)
{
    FakeSerialPort_queueBytes(command().replies);
    EXPECT_EQ(command().run(), 0);
    EXPECT_EQ(traffic(), command().traffic);
}

TEST_P(EveryCommand, DropsKeyBytesBeforeEachAwaitedReply)
{
    // A press, a release and a chord end in front of every reply that is waited for.
    Bytes replies;
    // The three bytes 0x08, 0x88, 0xFF go in front of each of the first awaited replies, e.g.
    // Reset gets them before both 0xFA and 0xAA, while replies read as they come get none.
    for (size_t i = 0; i < command().replies.size(); ++i) {
        if (i < command().awaited)
            replies.insert(replies.end(), {0x08, 0x88, 0xFF});
        replies.push_back(command().replies[i]);
    }
    FakeSerialPort_queueBytes(replies);
    EXPECT_EQ(command().run(), 0);
    // Every queued byte was read, so the command skipped the inserted bytes instead of stopping at
    // them.
    EXPECT_EQ(FakeSerialPort_pendingReads(), 0u);
}

TEST_P(EveryCommand, ReadTimeOutEndsTheFirstWait)
{
    // Nothing comes: the first wait gives up at the first time-out (the reset's acknowledge too).
    EXPECT_EQ(command().run(), ERROR_PORT_READ_TIMEOUT);
    // With the queue empty the fake answers a time-out, so the command byte is written, the first
    // read fails, and nothing further is read or written.
    EXPECT_EQ(traffic(), Calls({command().traffic[0], "read 1 -> 112"}));
}

TEST_P(EveryCommand, ReadFailureComesBackUnchangedWithThePortClosed)
{
    // The key byte is read and skipped first, so the failure arrives while the command is already
    // waiting.
    FakeSerialPort_queueBytes({0x08});
    FakeSerialPort_queueReadCode(ERROR_PORT_READ);
    EXPECT_EQ(command().run(), ERROR_PORT_READ);
    // The failed read leaves no handle open.
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

TEST_P(EveryCommand, FiftyWrongBytesAreNoReply)
{
    // Fifty wrong bytes use up the wait before any real reply is reached, so all of the command's
    // replies stay queued.
    FakeSerialPort_queueBytes(repeated(0x08, 50));
    FakeSerialPort_queueBytes(command().replies);
    EXPECT_EQ(command().run(), ERROR_DEVICE_NO_REPLY);
    EXPECT_EQ(FakeSerialPort_written().size(), 1u) << "nothing is sent after the first unanswered byte";
    EXPECT_EQ(FakeSerialPort_pendingReads(), command().replies.size());
}

TEST_P(EveryCommand, WriteCodesOfTheCommandByteComeBackWithNothingRead)
{
    // Each code gets a fresh fake and a fresh open, since a failed write can close the port.
    for (ErrorCode code : {ERROR_PORT_WRITE_TIMEOUT, ERROR_PORT_WRITE}) {
        FakeSerialPort_reset();
        ASSERT_EQ(OpenKorvanta("/dev/ttyS0"), 0);
        FakeSerialPort_queueBytes(command().replies);
        FakeSerialPort_queueWriteCode(code);
        EXPECT_EQ(command().run(), code);
        // The command stops after its first write: none of the queued replies are read.
        EXPECT_EQ(FakeSerialPort_pendingReads(), command().replies.size()) << code;
    }
}

// The range 0 to 6 must match the six entries in commands().
INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::Range<size_t>(0, 6), commandName);

TEST_F(KorvantaCommandsTest, WaitTakesItsReplyAsTheFiftiethByte)
{
    // With 49 wrong bytes the reply is the fiftieth read and is still accepted; with fifty, as in
    // FiftyWrongBytesAreNoReply, it is never reached.
    Bytes replies = repeated(0x84, 49);
    replies.push_back(0xEE);
    FakeSerialPort_queueBytes(replies);
    EXPECT_EQ(KorvantaEcho(), 0);
    EXPECT_EQ(FakeSerialPort_pendingReads(), 0u);
}

struct ParameterCase {
    const char* name;
    std::function<int(uint8_t)> run;
    uint8_t command;
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

class ParameterCommand : public KorvantaCommandsTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ParameterCommand, SendsTheParameterUnchangedOnlyAfterTheAcknowledge)
{
    const ParameterCase& c = GetParam();
    // The edge values 0x00, 0x7F and 0xFF show the parameter is sent exactly as given.
    for (uint8_t parameter : {0x00, 0x20, 0x06, 0x7F, 0xFF}) {
        FakeSerialPort_reset();
        ASSERT_EQ(OpenKorvanta("/dev/ttyS0"), 0);
        FakeSerialPort_queueBytes({0xFA, 0xFA});
        EXPECT_EQ(c.run(parameter), 0);
        // Only the command and the parameter are written, in that order.
        EXPECT_EQ(FakeSerialPort_written(), Bytes({c.command, parameter}));
    }
}

TEST_P(ParameterCommand, MissingSecondAcknowledgeIsNoReply)
{
    const ParameterCase& c = GetParam();
    // The first acknowledge arrives; fifty 0xAA bytes then use up the wait for the second.
    FakeSerialPort_queueBytes({0xFA});
    FakeSerialPort_queueBytes(repeated(0xAA, 50));
    EXPECT_EQ(c.run(0x20), ERROR_DEVICE_NO_REPLY);
}

TEST_P(ParameterCommand, WriteTimeOutOfTheParameterComesBack)
{
    const ParameterCase& c = GetParam();
    FakeSerialPort_queueBytes({0xFA, 0xFA});
    // The command byte goes out; the parameter's write then times out.
    FakeSerialPort_queueWriteCode(ERROR_NONE);
    FakeSerialPort_queueWriteCode(ERROR_PORT_WRITE_TIMEOUT);
    EXPECT_EQ(c.run(0x20), ERROR_PORT_WRITE_TIMEOUT);
    EXPECT_EQ(FakeSerialPort_pendingReads(), 1u) << "no wait after a write that did not go out";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ParameterCommand,
    ::testing::Values(ParameterCase{"RepeatParam", [](uint8_t b) { return SetKorvantaRepeatParam(b); }, 0xF3},
                      ParameterCase{"Indicators", [](uint8_t b) { return SetKorvantaIndicators(b); }, 0xED}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KorvantaCommandsTest, RepeatParamFromTheFastestSpeedAndDelayOne)
{
    FakeSerialPort_queueBytes({0xFA, 0xFA});
    const int speed = 31, delay = 1;
    // Speed 31 and delay 1 give (31 - 31) | (1 << 5) = 0x20, the byte checked below.
    EXPECT_EQ(SetKorvantaRepeatParam(static_cast<uint8_t>((31 - speed) | (delay << 5))), 0);
    EXPECT_EQ(FakeSerialPort_written(), Bytes({0xF3, 0x20}));
}

TEST_F(KorvantaCommandsTest, IdentityBytesMustComeInOrder)
{
    // 0x83 before 0xAB is dropped while waiting for 0xAB; the wait for 0x83 then times out.
    FakeSerialPort_queueBytes({0xFA, 0x83, 0xAB});
    EXPECT_EQ(IdentifyKorvanta(), ERROR_PORT_READ_TIMEOUT);
}

// The reset's wait for the self-test byte: reads, time-outs and what ends it.
struct ResetCase {
    const char* name;
    int timeouts;   // read time-outs after the acknowledge
    int otherBytes; // then this many other bytes
    int result;     // when 0xAA follows them
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }

class ResetWait : public KorvantaCommandsTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetWait, CountsTimeOutsAndBytesTogetherUpToSixty)
{
    const ResetCase& c = GetParam();
    FakeSerialPort_queueBytes({0xFA});
    // Time-outs come right after the acknowledge, then the other bytes, then the self-test byte
    // 0xAA.
    FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT, c.timeouts);
    FakeSerialPort_queueBytes(repeated(0x05, c.otherBytes));
    FakeSerialPort_queueBytes({0xAA});
    // A failure leaves queued whatever follows the 60th read, e.g. 60 time-outs and the 0xAA leave
    // 61 - 60 = 1.
    EXPECT_EQ(ResetKorvanta(), c.result);
    // Exactly the 60 reads are made when the self-test byte is missing.
    EXPECT_EQ(FakeSerialPort_pendingReads(),
              c.result == 0 ? 0u : static_cast<size_t>(c.timeouts + c.otherBytes + 1 - 60));
}

// The mixed cases show time-outs and other bytes share one count: 30 + 29 misses make 0xAA the
// 60th read and the reset succeeds, while 30 + 30 leave it unread. Unlike the first wait, this
// wait goes on after a time-out.
INSTANTIATE_TEST_SUITE_P(Cases, ResetWait,
                         ::testing::Values(ResetCase{"AtOnce", 0, 0, 0}, ResetCase{"After59TimeOuts", 59, 0, 0},
                                           ResetCase{"After60TimeOuts", 60, 0, ERROR_DEVICE_NO_RESET},
                                           ResetCase{"After59Bytes", 0, 59, 0},
                                           ResetCase{"After60Bytes", 0, 60, ERROR_DEVICE_NO_RESET},
                                           ResetCase{"After59Mixed", 30, 29, 0},
                                           ResetCase{"After60Mixed", 30, 30, ERROR_DEVICE_NO_RESET}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KorvantaCommandsTest, ResetReadFailureWhileWaitingForTheSelfTestComesBack)
{
    // The acknowledge and one other byte are read, then a time-out that the self-test wait
    // tolerates, then a read failure that ends it; the 0xAA after it is never reached.
    FakeSerialPort_queueBytes({0xFA, 0x01});
    FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT);
    FakeSerialPort_queueReadCode(ERROR_PORT_READ);
    FakeSerialPort_queueBytes({0xAA});
    EXPECT_EQ(ResetKorvanta(), ERROR_PORT_READ);
    // The read failure closed the port.
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

// The version line.
struct VersionCase {
    const char* name;
    std::string line; // after the acknowledge
    int size;
    int result;
    std::string text; // the buffer afterwards, when the line was read to its end
    size_t unread;    // line bytes not read
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class VersionLine : public KorvantaCommandsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionLine, KeepsPrintableTextUpToTheLineFeed)
{
    const VersionCase& c = GetParam();
    FakeSerialPort_queueBytes({0xFA});
    FakeSerialPort_queueText(c.line);
    // The buffer starts filled with '#', so the string read back shows whether the text ends at a
    // terminator the command wrote.
    std::vector<char> buffer(static_cast<size_t>(c.size), '#');
    EXPECT_EQ(GetKorvantaVersion(buffer.data(), c.size), c.result);
    EXPECT_EQ(std::string(buffer.data()), c.text);
    // Counts line bytes left queued, showing where reading stopped.
    EXPECT_EQ(FakeSerialPort_pendingReads(), c.unread);
}

// Ten characters; the line must hold them with case kept, and they may follow other text.
const std::string id = "KR7302|HW:";

// At most size - 1 bytes are read after the acknowledge, dropped ones included: LongestLine reads
// 500 + 10 + the line feed = 511 and succeeds with 512, while one more 'v' leaves the line feed
// unread after 511. SmallestBuffer, size 2, reads only the line feed, giving an empty text and
// leaving 'K' unread. Carriage returns, tabs and other control or non-ASCII bytes stay out of the
// text, and a wrong or empty text is still copied out along with the error.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionLine,
    ::testing::Values(
        VersionCase{"IdAfterOtherText", "Korvanta " + id + "3 FW:1.2\r\n", 512, 0, "Korvanta " + id + "3 FW:1.2", 0},
        VersionCase{"IdAlone", id + "\n", 512, 0, id, 0},
        VersionCase{"ControlBytesDropped", "\x01" + id + "\x7F\x80\xFE" + "7\t\r\n", 512, 0, id + "7", 0},
        VersionCase{"OtherDevice", "KR7301|HW:3\r\n", 512, ERROR_DEVICE_WRONG_VERSION, "KR7301|HW:3", 0},
        VersionCase{"IdInLowerCase", "kr7302|hw:3\r\n", 512, ERROR_DEVICE_WRONG_VERSION, "kr7302|hw:3", 0},
        VersionCase{"EmptyLine", "\r\n", 512, ERROR_DEVICE_WRONG_VERSION, "", 0},
        VersionCase{"LongestLine", std::string(500, 'v') + id + "\n", 512, 0, std::string(500, 'v') + id, 0},
        VersionCase{"NoLineFeedIn511Bytes", std::string(501, 'v') + id + "\n", 512, ERROR_DEVICE_NO_LINE_END,
                    std::string(501, 'v') + id, 1},
        // A dropped byte still counts toward the limit.
        VersionCase{"DroppedByteCounts", "\x01" + id + "\n", 12, ERROR_DEVICE_NO_LINE_END, id, 1},
        VersionCase{"FitsWithoutIt", id + "\n", 12, 0, id, 0},
        VersionCase{"SmallestBuffer", "\nK", 2, ERROR_DEVICE_WRONG_VERSION, "", 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KorvantaCommandsTest, VersionReadCodeInTheMiddleOfTheLineComesBack)
{
    FakeSerialPort_queueBytes({0xFA});
    FakeSerialPort_queueText("KR7302");
    FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT);
    FakeSerialPort_queueText("|HW:\n");
    // A time-out partway through the line comes back unchanged as the command's result.
    EXPECT_EQ(version512(), ERROR_PORT_READ_TIMEOUT);
}

} // namespace
