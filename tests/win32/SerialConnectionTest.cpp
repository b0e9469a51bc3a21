// The serial-port transport under Wine: the device simulator on a pseudo-terminal that Wine
// maps as the port named by KORVANTA_TEST_PORT.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "DeviceConnection.h"
#include "WineTestEnvironment.h"
#include "core/ErrorCodes.h"
#include "device/Korvanta.h"

namespace {

TEST(SerialTransport, ReadTimesOutAndThenReads)
{
    DeviceConnection_readTimesOutAndThenReads(WineTest_require("KORVANTA_TEST_PORT").c_str());
}

TEST(SerialConnection, TypesChordsAcrossASilence)
{
    DeviceConnection_typeChordsAcrossASilence(WineTest_require("KORVANTA_TEST_PORT").c_str());
}

// What closing the invalid handle answers decides what closing a closed transport returns.
int closingTheInvalidHandle() { return CloseHandle(INVALID_HANDLE_VALUE) ? ERROR_NONE : ERROR_PORT_CLOSE; }

TEST(SerialTransportNoDevice, APortThatDoesNotExistGives101)
{
    for (const std::string& name : {std::string("COM200"), std::string("COM7x"), std::string(""),
                                    std::string(5000, 'C'), std::string("\\\\.\\COM201")}) {
        EXPECT_EQ(OpenKorvanta(name.c_str()), ERROR_PORT_OPEN) << name.substr(0, 20);
        EXPECT_EQ(CloseKorvanta(), closingTheInvalidHandle());
    }
}

TEST(SerialTransportNoDevice, ClosingTheInvalidHandleIsAnsweredAsWineDoes)
{
    // Windows takes the invalid handle value for the process itself and closes it without an
    // error; so does Wine. A transport closed twice therefore reports 0 here, not 113.
    EXPECT_EQ(closingTheInvalidHandle(), ERROR_NONE);
}

} // namespace
