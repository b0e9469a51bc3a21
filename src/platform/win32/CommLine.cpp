/*
 * Holds the fixed line settings and time-outs given to every port that the Windows transports
 * open, the same values for a serial port and for the D2XX device.
 */
#include "platform/win32/CommLine.h"

void CommLine_setFields(DCB* settings)
{
    settings->BaudRate = 9600;
    settings->fBinary = 1;
    settings->fParity = 0;
    // Output waits while clear-to-send is off; DTR and RTS below are held on while the port is
    // open rather than driven by flow control.
    settings->fOutxCtsFlow = 1;
    settings->fOutxDsrFlow = 0;
    settings->fDtrControl = DTR_CONTROL_ENABLE;
    settings->fDsrSensitivity = 0;
    settings->fTXContinueOnXoff = 0;
    settings->fOutX = 0;
    settings->fInX = 0;
    // Without parity checking no byte is ever replaced.
    settings->fErrorChar = 1;
    settings->fNull = 0;
    settings->fRtsControl = RTS_CONTROL_ENABLE;
    settings->fAbortOnError = 0;
    settings->XonLim = 2048;
    settings->XoffLim = 512;
    settings->ByteSize = 8;
    settings->Parity = NOPARITY;
    settings->StopBits = ONESTOPBIT;
    settings->XonChar = 0x11;
    settings->XoffChar = 0x13;
    settings->ErrorChar = 0x00;
    settings->EofChar = 0x1A;
    settings->EvtChar = 0x00;
}

COMMTIMEOUTS CommLine_timeouts()
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1000;
    timeouts.ReadTotalTimeoutMultiplier = 1000;
    timeouts.ReadTotalTimeoutConstant = 1000;
    timeouts.WriteTotalTimeoutMultiplier = 1000;
    timeouts.WriteTotalTimeoutConstant = 1000;
    return timeouts;
}
