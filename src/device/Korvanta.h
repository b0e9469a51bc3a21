#pragma once
#include <cstdint>

#include "core/ErrorCodes.h"

// The byte channel to the device. The port name picks the way: KORVANTA_USB_PORT exactly
// (byte for byte) is the USB serial converter, any other name a serial port of the system.
// Only one port is open at a time.
//
// Results: ERROR_NONE, or a transport code of ErrorCodes.h. A failed open leaves nothing
// open (ERROR_PORT_OPEN to ERROR_PORT_CLEAR_BREAK). A failed write (ERROR_PORT_WRITE) or
// read (ERROR_PORT_READ) closes the port; a write that timed out (ERROR_PORT_WRITE_TIMEOUT)
// or a read that got nothing within 2 seconds (ERROR_PORT_READ_TIMEOUT) leaves it open.

inline constexpr char KORVANTA_USB_PORT[] = "USB <-> Serial";

ErrorCode OpenKorvanta(const char* port);

// Writes one byte, waiting at most 2 seconds for the line to let it out.
ErrorCode PutKorvantaChar(uint8_t b);

// Reads one byte, waiting at most 2 seconds for it; `*b` is changed only on success.
ErrorCode GetKorvantaChar(uint8_t* b);

// Closes the port. Returns ERROR_PORT_CLOSE when the system refuses, also when the port was
// already closed (by a failed read or write, or an earlier close).
ErrorCode CloseKorvanta();
