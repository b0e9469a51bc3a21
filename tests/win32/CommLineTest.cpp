// The line settings and time-outs that both Windows transports hand to the port.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/CommLine.h"

TEST(CommLine, SetsEveryLineFieldAndKeepsTheLengthAndReservedFields)
{
    // Filling with 0xA5 gives each field a known non-zero value, so a field the function does not
    // write still differs from what the checks expect, and the copy shows which fields were left
    // as they were.
    DCB settings;
    std::memset(&settings, 0xA5, sizeof settings);
    DCB before = settings;

    CommLine_setFields(&settings);

    EXPECT_EQ(settings.BaudRate, 9600u);
    EXPECT_EQ(settings.fBinary, 1u);
    EXPECT_EQ(settings.fParity, 0u);
    EXPECT_EQ(settings.fOutxCtsFlow, 1u);
    EXPECT_EQ(settings.fOutxDsrFlow, 0u);
    EXPECT_EQ(settings.fDtrControl, 1u);
    EXPECT_EQ(settings.fDsrSensitivity, 0u);
    EXPECT_EQ(settings.fTXContinueOnXoff, 0u);
    EXPECT_EQ(settings.fOutX, 0u);
    EXPECT_EQ(settings.fInX, 0u);
    EXPECT_EQ(settings.fErrorChar, 1u);
    EXPECT_EQ(settings.fNull, 0u);
    EXPECT_EQ(settings.fRtsControl, 1u);
    EXPECT_EQ(settings.fAbortOnError, 0u);
    EXPECT_EQ(settings.XonLim, 2048);
    EXPECT_EQ(settings.XoffLim, 512);
    EXPECT_EQ(settings.ByteSize, 8);
    EXPECT_EQ(settings.Parity, 0);
    EXPECT_EQ(settings.StopBits, 0);
    EXPECT_EQ(settings.XonChar, 0x11);
    EXPECT_EQ(settings.XoffChar, 0x13);
    EXPECT_EQ(settings.ErrorChar, 0x00);
    EXPECT_EQ(settings.EofChar, 0x1A);
    EXPECT_EQ(settings.EvtChar, 0x00);

    // The length and reserved fields come out as they went in; the function writes only the line
    // settings.
    EXPECT_EQ(settings.DCBlength, before.DCBlength);
    EXPECT_EQ(settings.fDummy2, before.fDummy2);
    EXPECT_EQ(settings.wReserved, before.wReserved);
    EXPECT_EQ(settings.wReserved1, before.wReserved1);
}

TEST(CommLine, AllowsTwoSecondsForOneByteEachWay)
{
    // For a one-byte read or write, the total limit is 1000 ms × 1 byte + 1000 ms = 2000 ms, the
    // two seconds the test name refers to.
    const COMMTIMEOUTS t = CommLine_timeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, 1000u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 1000u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 1000u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
}

TEST(CommLine, AsksForReceivedBytesQueuesOf512AndAFullPurge)
{
    // These values are the Windows flags EV_RXCHAR and, for the purge, PURGE_TXABORT |
    // PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR (1 | 2 | 4 | 8).
    EXPECT_EQ(COMM_LINE_EVENT_MASK, 0x0001u);
    EXPECT_EQ(COMM_LINE_QUEUE_SIZE, 512u);
    EXPECT_EQ(COMM_LINE_PURGE, 0x0Fu);
}
