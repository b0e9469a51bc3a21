#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ErrorCodes.h"

// What the byte transport needs from the operating system: one serial line to the device.
//
// Every port is opened with the same line: 9600 baud, 8 data bits, no parity, 1 stop bit,
// output held while clear-to-send is off, data-terminal-ready and request-to-send on, raw
// bytes in both directions, for this process alone. Both queues are emptied and any break
// is cleared when the port is opened.
//
// Results are ERROR_NONE or a transport code of ErrorCodes.h (ERROR_PORT_...). None of
// these functions closes a port on its own except a failed SerialPort_open; the caller
// decides.

// How the port is reached.
enum SerialPortKind {
    SERIAL_PORT_NAMED = 0, // a serial port of the system by its name ("/dev/ttyUSB0", "COM3")
    SERIAL_PORT_USB = 1,   // a USB serial converter, by the name that SerialPort_findUsb gave
};

// The handle value of a port that is not open: all bits set.
inline constexpr intptr_t SERIAL_PORT_INVALID = -1;

// One port: how it is reached and the system's handle of it while it is open.
struct SerialPort {
    SerialPortKind kind;
    intptr_t handle;
};

// Finds the USB serial converter whose product string is `product`, byte for byte, and
// writes the name that SerialPort_open takes for it (zero-terminated) into `name`.
// Several matches: the first in a stable order. Returns ERROR_NONE, or ERROR_PORT_OPEN when
// there is none or the name does not fit into `size` bytes.
ErrorCode SerialPort_findUsb(const char* product, char* name, size_t size);

// Opens the port `name` in the way `port->kind` says, with the line settings above, and
// stores its handle in `port->handle`. Returns ERROR_NONE; or ERROR_PORT_OPEN (cannot be
// opened), ERROR_PORT_READ_SETTINGS, or the code of the configuration step that failed
// (ERROR_PORT_WRITE_SETTINGS to ERROR_PORT_CLEAR_BREAK), and then nothing stays open and
// `port->handle` is SERIAL_PORT_INVALID.
ErrorCode SerialPort_open(SerialPort* port, const char* name);

// Writes one byte. Returns ERROR_NONE once the byte has left; ERROR_PORT_WRITE_TIMEOUT when
// the line has not let it out within 2 seconds (it is then dropped and the port stays
// usable); ERROR_PORT_WRITE when writing fails.
ErrorCode SerialPort_write(SerialPort port, uint8_t b);

// Reads one byte into `*b`. Returns ERROR_NONE as soon as a byte is there;
// ERROR_PORT_READ_TIMEOUT when none came within 2 seconds (`*b` unchanged, the port stays
// usable); ERROR_PORT_READ when reading fails or the line is gone.
ErrorCode SerialPort_read(SerialPort port, uint8_t* b);

// Closes the port's handle, whatever its value. Returns ERROR_NONE, or ERROR_PORT_CLOSE when
// the system refuses (as it does for SERIAL_PORT_INVALID).
ErrorCode SerialPort_close(SerialPort port);
