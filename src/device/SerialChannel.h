#pragma once
#include <cstdint>

#include "platform/SerialPort.h"

// The open, write, read and close rules that both transports share, each over a port of
// its own. A failed read or write closes the port; a time-out leaves it open; a close
// leaves the handle invalid whatever the system answered.

// Opens `name`; on failure the port is left closed. Returns ERROR_NONE or the open's code
// (ERROR_PORT_OPEN to ERROR_PORT_CLEAR_BREAK).
ErrorCode SerialChannel_open(SerialPort* port, const char* name);

// Returns ERROR_NONE, ERROR_PORT_WRITE_TIMEOUT (still open) or ERROR_PORT_WRITE (now closed).
ErrorCode SerialChannel_put(SerialPort* port, uint8_t b);

// Returns ERROR_NONE with `*b` filled, ERROR_PORT_READ_TIMEOUT (`*b` unchanged, still open)
// or ERROR_PORT_READ (now closed).
ErrorCode SerialChannel_get(SerialPort* port, uint8_t* b);

// Hands the handle to the system even when it is the invalid one, so closing twice reports
// the system's answer. Returns ERROR_NONE or ERROR_PORT_CLOSE.
ErrorCode SerialChannel_close(SerialPort* port);
