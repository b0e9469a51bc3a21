// The termios serial line, against pseudo-terminals: this test holds the master end, the code
// under test opens the slave end by its path as it would open /dev/ttyUSB0.

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "SimulatorProcess.h"
#include "fakes/TestFiles.h"
#include "platform/SerialPort.h"

namespace {

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Non-blocking, so readAtMaster and the drain loop never hang. O_NOCTTY keeps the
        // pseudo-terminal from becoming this process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        // The slave end can be opened only after grantpt and unlockpt. ptsname then gives its
        // path, which is copied at once into a string.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        path = ptsname(master);
    }
    void TearDown() override
    {
        // Tests that close the port themselves mark the handle invalid, so it is not closed a
        // second time here.
        if (port.handle != SERIAL_PORT_INVALID)
            SerialPort_close(port);
        if (master >= 0)
            close(master);
    }

    void openPort(SerialPortKind kind = SERIAL_PORT_NAMED)
    {
        port.kind = kind;
        ASSERT_EQ(SerialPort_open(&port, path.c_str()), 0);
        ASSERT_NE(port.handle, SERIAL_PORT_INVALID);
    }

    // The next byte at the master end, or -1 when none comes within 5 seconds.
    int readAtMaster()
    {
        pollfd ready{master, POLLIN, 0};
        // Gives up after 5000 ms or on a poll error. One byte is read per call.
        if (poll(&ready, 1, 5000) != 1)
            return -1;
        uint8_t b;
        return read(master, &b, 1) == 1 ? b : -1;
    }

    void writeAtMaster(std::vector<uint8_t> bytes)
    {
        // A short write on the non-blocking master fails the test rather than quietly sending
        // fewer bytes.
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master = -1;
    std::string path;
    SerialPort port{SERIAL_PORT_NAMED, SERIAL_PORT_INVALID};
};

TEST_F(PseudoTerminal, OpenSetsTheLineForThisProcessAlone)
{
    openPort();
    const int other = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); // root may open it anyway
    ASSERT_GE(other, 0);
    termios line{};
    ASSERT_EQ(tcgetattr(other, &line), 0);
    // Open must leave 9600 baud, 8 data bits, no parity, one stop bit, RTS/CTS flow control, the
    // receiver on and raw mode, so no byte is echoed, translated or taken as a signal.
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(line.c_cflag & CREAD, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // TIOCGEXCL, read through the second descriptor, shows the exclusive mode that open set, and
    // after close shows it cleared.
    int exclusive = 0;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    EXPECT_EQ(SerialPort_close(port), 0);
    port.handle = SERIAL_PORT_INVALID;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the port is handed back at close";
    close(other);
    // After both closes, no descriptor of this process still refers to the slave path.
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(path), 0);
}

TEST_F(PseudoTerminal, AUsbConverterThatRefusesLowLatencyStillOpens)
{
    // With the USB kind on a pseudo-terminal, open must still succeed and a byte must still reach
    // the master.
    openPort(SERIAL_PORT_USB);
    EXPECT_EQ(SerialPort_write(port, 0x41), 0);
    EXPECT_EQ(readAtMaster(), 0x41);
}

struct OpenFailure {
    const char* name;
    std::string path;
    ErrorCode code;
};

// Shows the case name in test output instead of the struct's raw bytes.
void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.name; }

class SerialPortOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(SerialPortOpenFailure, GivesItsCodeAndLeavesNothingOpen)
{
    const OpenFailure& c = GetParam();
    // An empty path in the case means a plain file made for the test.
    const std::string path = c.path.empty() ? TestFiles_write("plain-file", std::string("x")) : c.path;
    const int openBefore = SimulatorProcess_descriptorsOpenOn(path); // /dev/null may be our standard input
    // The handle starts at 42 so the test can show that a failed open sets it to the invalid
    // value.
    SerialPort port{SERIAL_PORT_NAMED, 42};
    EXPECT_EQ(SerialPort_open(&port, path.c_str()), c.code);
    EXPECT_EQ(port.handle, SERIAL_PORT_INVALID);
    EXPECT_EQ(SimulatorProcess_descriptorsOpenOn(path), openBefore);
}

// Open itself fails for a missing path or a folder. /dev/null and a plain file do open, but they
// are not terminals, so reading the settings fails.
INSTANTIATE_TEST_SUITE_P(Paths, SerialPortOpenFailure,
                         ::testing::Values(OpenFailure{"Missing", "/dev/ttyKorvantaMissing0", ERROR_PORT_OPEN},
                                           OpenFailure{"Folder", "/dev", ERROR_PORT_OPEN},
                                           OpenFailure{"NotATerminal", "/dev/null", ERROR_PORT_READ_SETTINGS},
                                           OpenFailure{"PlainFile", "", ERROR_PORT_READ_SETTINGS}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PseudoTerminal, BytesWaitingBeforeTheOpenAreDropped)
{
    // These bytes wait in the line before open. Only the byte written after open is read, so open
    // drops whatever was queued.
    writeAtMaster({0x78, 0x79, 0x7A});
    openPort();
    writeAtMaster({0x41});
    uint8_t b = 0;
    EXPECT_EQ(SerialPort_read(port, &b), 0);
    EXPECT_EQ(b, 0x41);
}

TEST_F(PseudoTerminal, EveryByteValueCrossesUnchangedBothWays)
{
    openPort();
    std::vector<uint8_t> all;
    // All 256 values, sent one by one and received as a block, show that no byte is translated,
    // stripped or swallowed in either direction.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<uint8_t>(b));
    for (uint8_t b : all)
        ASSERT_EQ(SerialPort_write(port, b), 0) << int(b);
    for (uint8_t b : all)
        ASSERT_EQ(readAtMaster(), b);
    writeAtMaster(all);
    for (uint8_t expected : all) {
        uint8_t b = 0;
        ASSERT_EQ(SerialPort_read(port, &b), 0);
        ASSERT_EQ(b, expected);
    }
}

TEST_F(PseudoTerminal, ReadTimesOutWithTheByteUntouchedAndGoesOnAfterwards)
{
    openPort();
    uint8_t b = 0x55;
    // The master has written nothing, so the read ends with the timeout code and b keeps 0x55.
    EXPECT_EQ(SerialPort_read(port, &b), ERROR_PORT_READ_TIMEOUT);
    EXPECT_EQ(b, 0x55);
    writeAtMaster({0xFA});
    EXPECT_EQ(SerialPort_read(port, &b), 0);
    EXPECT_EQ(b, 0xFA);
}

TEST_F(PseudoTerminal, WriteTimesOutWhileTheLineTakesNothingAndGoesOnAfterwards)
{
    openPort();
    // Fill the line through a second opening until it takes no more.
    const int filler = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const uint8_t x = 0x78;
    // Non-blocking writes through another opening of the slave go on until the line's buffer is
    // full and write fails with EAGAIN.
    while (write(filler, &x, 1) == 1) {
    }
    ASSERT_EQ(errno, EAGAIN);
    close(filler);

    EXPECT_EQ(SerialPort_write(port, 0xEE), ERROR_PORT_WRITE_TIMEOUT);

    uint8_t drained[4096];
    // Reading the master until it has nothing left frees the line, so the next write goes through.
    while (read(master, drained, sizeof drained) > 0) {
    }
    EXPECT_EQ(SerialPort_write(port, 0xF1), 0);
    EXPECT_EQ(readAtMaster(), 0xF1);
}

TEST_F(PseudoTerminal, AGoneLineFailsReadsAndWrites)
{
    openPort();
    // Closing the master hangs up the slave. After that, reads and writes fail, but close still
    // succeeds.
    close(master);
    master = -1;
    uint8_t b = 0x55;
    EXPECT_EQ(SerialPort_read(port, &b), ERROR_PORT_READ);
    EXPECT_EQ(b, 0x55);
    EXPECT_EQ(SerialPort_write(port, 0xEE), ERROR_PORT_WRITE);
    EXPECT_EQ(SerialPort_close(port), 0);
    port.handle = SERIAL_PORT_INVALID;
}

TEST(SerialPortClose, TheInvalidHandleIsRefused)
{
    // Each of the three calls refuses the invalid handle with its own code.
    EXPECT_EQ(SerialPort_close(SerialPort{SERIAL_PORT_NAMED, SERIAL_PORT_INVALID}), ERROR_PORT_CLOSE);
    uint8_t b = 0;
    EXPECT_EQ(SerialPort_read(SerialPort{SERIAL_PORT_NAMED, SERIAL_PORT_INVALID}, &b), ERROR_PORT_READ);
    EXPECT_EQ(SerialPort_write(SerialPort{SERIAL_PORT_NAMED, SERIAL_PORT_INVALID}, 0xEE), ERROR_PORT_WRITE);
}

} // namespace
