#pragma once
#include <cstdint>

// The byte channel to the device. The port name picks the way: KORVANTA_USB_PORT exactly
// (byte for byte) is the USB serial converter, any other name a serial port of the system.
// Only one port is open at a time.
//
// Results: 0, or a code of ErrorCodes.h. A failed open leaves nothing open (101 to 108).
// A failed write (109) or read (111) closes the port; a write that timed out (110) or a read
// that got nothing within 2 seconds (112) leaves it open.

inline constexpr char KORVANTA_USB_PORT[] = "USB <-> Serial";

int OpenKorvanta(const char* port);

// Writes one byte, waiting at most 2 seconds for the line to let it out.
int PutKorvantaChar(uint8_t b);

// Reads one byte, waiting at most 2 seconds for it; `*b` is changed only on success.
int GetKorvantaChar(uint8_t* b);

// Closes the port. Returns 113 when the system refuses, also when the port was already
// closed (by a failed read or write, or an earlier close).
int CloseKorvanta();
