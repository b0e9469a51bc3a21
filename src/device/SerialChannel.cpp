/*
 * Applies the shared port rules on top of the platform SerialPort calls. Failures other than a
 * time-out close the port and are reported as the generic write or read code, and a close always
 * leaves the handle invalid.
 */
#include "device/SerialChannel.h"

#include "core/ErrorCodes.h"

ErrorCode SerialChannel_open(SerialPort* port, const char* name)
{
    // Invalid before the attempt, so a failed open never leaves an old handle behind.
    port->handle = SERIAL_PORT_INVALID;
    const ErrorCode result = SerialPort_open(port, name);
    if (result != ERROR_NONE) {
        port->handle = SERIAL_PORT_INVALID;
        return result;
    }
    return ERROR_NONE;
}

ErrorCode SerialChannel_put(SerialPort* port, uint8_t b)
{
    const ErrorCode result = SerialPort_write(*port, b);
    if (result == ERROR_NONE || result == ERROR_PORT_WRITE_TIMEOUT)
        return result;
    SerialChannel_close(port);
    return ERROR_PORT_WRITE;
}

ErrorCode SerialChannel_get(SerialPort* port, uint8_t* b)
{
    uint8_t received = 0;
    const ErrorCode result = SerialPort_read(*port, &received);
    if (result == ERROR_NONE) {
        *b = received;
        return ERROR_NONE;
    }
    if (result == ERROR_PORT_READ_TIMEOUT)
        return result;
    SerialChannel_close(port);
    return ERROR_PORT_READ;
}

ErrorCode SerialChannel_close(SerialPort* port)
{
    const ErrorCode result = SerialPort_close(*port);
    port->handle = SERIAL_PORT_INVALID;
    return result == ERROR_NONE ? ERROR_NONE : ERROR_PORT_CLOSE;
}
