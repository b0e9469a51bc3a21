#pragma once
#include <cstdint>

#include "platform/SerialPort.h"

// The open, write, read and close rules that both transports share, each over a port of
// its own. A failed read or write closes the port; a time-out leaves it open; a close
// leaves the handle invalid whatever the system answered.

// Opens `name`; on failure the port is left closed. Returns 0 or 101 to 108.
int SerialChannel_open(SerialPort* port, const char* name);

// Returns 0, 110 (timed out, still open) or 109 (failed, now closed).
int SerialChannel_put(SerialPort* port, uint8_t b);

// Returns 0 with `*b` filled, 112 (timed out, `*b` unchanged, still open) or 111 (failed,
// now closed).
int SerialChannel_get(SerialPort* port, uint8_t* b);

// Hands the handle to the system even when it is the invalid one, so closing twice reports
// the system's answer. Returns 0 or 113.
int SerialChannel_close(SerialPort* port);
