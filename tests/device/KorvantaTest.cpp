/*
 * Checks how OpenKorvanta chooses between the USB lookup and a named port, and how the shared
 * open, read, write and close calls behave on success and on failure, judged by the fake serial
 * port's recorded calls. The fake's USB lookup answers /dev/ttyUSB3 unless a test clears it. In
 * the recorded calls, handles count up from 1 after each reset, and the invalid handle prints as
 * -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "device/ComKorvanta.h"
#include "device/Korvanta.h"
#include "device/UsbKorvanta.h"
#include "fakes/FakeSerialPort.h"

namespace {

using Calls = std::vector<std::string>;

class KorvantaTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeSerialPort_reset();
        FakeSerialPort_setUsbName("/dev/ttyUSB3");
    }
    void TearDown() override
    {
        // Leave both transports with invalid handles for the next test.
        CloseComKorvanta();
        CloseUsbKorvanta();
        FakeSerialPort_reset();
    }
};

struct PortCase {
    const char* port;
    Calls calls;
};

void PrintTo(const PortCase& c, std::ostream* out) { *out << '"' << c.port << '"'; }

class KorvantaPortName : public KorvantaTransport, public ::testing::WithParamInterface<PortCase> {};

// Only the exact string USB <-> Serial triggers the USB lookup; a change of case, a trailing space
// or missing spaces makes it an ordinary port name, opened as given. The write then goes to the
// handle the open returned.
TEST_P(KorvantaPortName, ChoosesTheWayByTheExactName)
{
    const PortCase& c = GetParam();
    ASSERT_EQ(OpenKorvanta(c.port), 0);
    EXPECT_EQ(PutKorvantaChar(0x41), 0);
    EXPECT_EQ(FakeSerialPort_calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Names, KorvantaPortName,
    ::testing::Values(PortCase{"USB <-> Serial", {"find USB <-> Serial", "open usb /dev/ttyUSB3 -> 1", "write 1 41"}},
                      PortCase{"usb <-> serial", {"open named usb <-> serial -> 1", "write 1 41"}},
                      PortCase{"USB <-> Serial ", {"open named USB <-> Serial  -> 1", "write 1 41"}},
                      PortCase{"USB<->Serial", {"open named USB<->Serial -> 1", "write 1 41"}},
                      PortCase{"/dev/ttyS0", {"open named /dev/ttyS0 -> 1", "write 1 41"}},
                      PortCase{"COM3", {"open named COM3 -> 1", "write 1 41"}}));

TEST_F(KorvantaTransport, NoUsbConverterIsAnOpenFailureWithNothingOpened)
{
    FakeSerialPort_setUsbName("");
    // An empty USB name makes the lookup fail, so the open returns ERROR_PORT_OPEN without opening
    // any port.
    EXPECT_EQ(OpenKorvanta("USB <-> Serial"), ERROR_PORT_OPEN);
    EXPECT_EQ(FakeSerialPort_calls(), Calls({"find USB <-> Serial"}));
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

class KorvantaOpenFailure : public KorvantaTransport, public ::testing::WithParamInterface<ErrorCode> {};

TEST_P(KorvantaOpenFailure, PassesTheCodeUpAndLeavesTheHandleInvalid)
{
    const ErrorCode code = GetParam();
    // Each listed code must come back unchanged from OpenKorvanta, with no handle left open.
    FakeSerialPort_failNextOpen(code);
    EXPECT_EQ(OpenKorvanta("/dev/ttyS1"), code);
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
    // Nothing was opened, so the close goes to the invalid handle, and the system refuses.
    EXPECT_EQ(CloseKorvanta(), ERROR_PORT_CLOSE);
    EXPECT_EQ(FakeSerialPort_calls().back(), "close -1 -> 113");
}

INSTANTIATE_TEST_SUITE_P(Codes, KorvantaOpenFailure,
                         ::testing::Values(ERROR_PORT_OPEN, ERROR_PORT_READ_SETTINGS, ERROR_PORT_WRITE_SETTINGS,
                                           ERROR_PORT_EVENT_MASK, ERROR_PORT_QUEUE_SIZES, ERROR_PORT_TIMEOUTS,
                                           ERROR_PORT_PURGE, ERROR_PORT_CLEAR_BREAK));

TEST_F(KorvantaTransport, ReadTimeOutLeavesThePortOpenAndTheByteUntouched)
{
    ASSERT_EQ(OpenKorvanta("/dev/ttyS0"), 0);
    FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT);
    FakeSerialPort_queueBytes({0x08});
    uint8_t b = 0x55;
    // A time-out leaves the caller's byte as it was and uses up only the time-out answer; the next
    // read gets the queued 0x08 from the same open port.
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ_TIMEOUT);
    EXPECT_EQ(b, 0x55);
    EXPECT_EQ(GetKorvantaChar(&b), 0);
    EXPECT_EQ(b, 0x08);
    EXPECT_EQ(FakeSerialPort_openHandles(), std::vector<intptr_t>({1}));
    EXPECT_EQ(CloseKorvanta(), 0);
}

TEST_F(KorvantaTransport, ReadFailureClosesThePortAndALaterCloseGetsTheInvalidHandle)
{
    ASSERT_EQ(OpenKorvanta("USB <-> Serial"), 0);
    FakeSerialPort_queueReadCode(ERROR_PORT_READ);
    uint8_t b = 0x55;
    // A read failure closes the port by itself, so the later CloseKorvanta meets the invalid
    // handle.
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ);
    EXPECT_EQ(b, 0x55);
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
    EXPECT_EQ(CloseKorvanta(), ERROR_PORT_CLOSE);
    EXPECT_EQ(FakeSerialPort_calls(), Calls({"find USB <-> Serial", "open usb /dev/ttyUSB3 -> 1", "read 1 -> 111",
                                             "close 1", "close -1 -> 113"}));
}

struct WriteCase {
    ErrorCode systemCode;
    // systemCode is what the fake's write reports and result is what PutKorvantaChar must return;
    // staysOpen says whether a handle remains open.
    ErrorCode result;
    bool staysOpen;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << "system code " << c.systemCode; }

class KorvantaWrite : public KorvantaTransport, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KorvantaWrite, ClosesOnlyOnFailure)
{
    const WriteCase& c = GetParam();
    ASSERT_EQ(OpenKorvanta("COM2"), 0);
    FakeSerialPort_queueWriteCode(c.systemCode);
    // A write time-out keeps the port open, while ERROR_PORT_WRITE closes it, so the fake then
    // fails the next write to the invalid handle.
    EXPECT_EQ(PutKorvantaChar(0xEE), c.result);
    EXPECT_EQ(FakeSerialPort_openHandles().size(), c.staysOpen ? 1u : 0u);
    // The next write goes out when the port is still open, and fails when it is not.
    EXPECT_EQ(PutKorvantaChar(0xF1), c.staysOpen ? 0 : ERROR_PORT_WRITE);
}

INSTANTIATE_TEST_SUITE_P(Results, KorvantaWrite,
                         ::testing::Values(WriteCase{ERROR_NONE, ERROR_NONE, true},
                                           WriteCase{ERROR_PORT_WRITE_TIMEOUT, ERROR_PORT_WRITE_TIMEOUT, true},
                                           WriteCase{ERROR_PORT_WRITE, ERROR_PORT_WRITE, false}));

TEST_F(KorvantaTransport, ClosingTwiceHandsTheInvalidHandleToTheSystem)
{
    ASSERT_EQ(OpenKorvanta("COM1"), 0);
    // The first close succeeds and leaves the handle invalid, so the second hands -1 to the fake,
    // which refuses it.
    EXPECT_EQ(CloseKorvanta(), 0);
    EXPECT_EQ(CloseKorvanta(), ERROR_PORT_CLOSE);
    EXPECT_EQ(FakeSerialPort_calls(), Calls({"open named COM1 -> 1", "close 1", "close -1 -> 113"}));
}

TEST_F(KorvantaTransport, EachOpenSwitchesTheTransportInUse)
{
    ASSERT_EQ(OpenKorvanta("USB <-> Serial"), 0);
    // Both bytes sit in the fake's single read queue: the USB port reads 0x81, then the named port
    // opened next reads 0x82 through handle 2, showing that the second open replaced the transport
    // in use.
    FakeSerialPort_queueBytes({0x81, 0x82});
    uint8_t b = 0;
    EXPECT_EQ(GetKorvantaChar(&b), 0);
    EXPECT_EQ(CloseKorvanta(), 0);
    ASSERT_EQ(OpenKorvanta("COM4"), 0);
    EXPECT_EQ(GetKorvantaChar(&b), 0);
    EXPECT_EQ(b, 0x82);
    EXPECT_EQ(CloseKorvanta(), 0);
    EXPECT_EQ(FakeSerialPort_calls(), Calls({"find USB <-> Serial", "open usb /dev/ttyUSB3 -> 1", "read 1 81",
                                             "close 1", "open named COM4 -> 2", "read 2 82", "close 2"}));
}

} // namespace
