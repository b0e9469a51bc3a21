// The byte transport on Windows: a serial port through the Windows comm calls, or the FTDI
// device through the same calls of the D2XX library. Both take the same steps with the same
// arguments; only the attributes of the open differ, which make the library look the device
// up by its product description.

#include "platform/SerialPort.h"

#include <cstring>

#include "core/ErrorCodes.h"
#include "platform/win32/CommLine.h"
#include "platform/win32/Ftd2xx.h"

static HANDLE handleOf(SerialPort port) { return reinterpret_cast<HANDLE>(port.handle); }

static bool isUsb(SerialPort port) { return port.kind == SERIAL_PORT_USB; }

static HANDLE openHandle(SerialPortKind kind, const char* name)
{
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    if (kind == SERIAL_PORT_USB)
        return FT_W32_CreateFile(name, access, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FT_OPEN_BY_DESCRIPTION, nullptr);
    return CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static BOOL closeHandle(SerialPort port)
{
    return isUsb(port) ? FT_W32_CloseHandle(handleOf(port)) : CloseHandle(handleOf(port));
}

static BOOL getState(SerialPort port, DCB* settings)
{
    return isUsb(port) ? FT_W32_GetCommState(handleOf(port), settings) : GetCommState(handleOf(port), settings);
}

static BOOL setState(SerialPort port, DCB* settings)
{
    return isUsb(port) ? FT_W32_SetCommState(handleOf(port), settings) : SetCommState(handleOf(port), settings);
}

static BOOL setMask(SerialPort port, DWORD mask)
{
    return isUsb(port) ? FT_W32_SetCommMask(handleOf(port), mask) : SetCommMask(handleOf(port), mask);
}

static BOOL setQueues(SerialPort port, DWORD size)
{
    return isUsb(port) ? FT_W32_SetupComm(handleOf(port), size, size) : SetupComm(handleOf(port), size, size);
}

static BOOL setTimeouts(SerialPort port, COMMTIMEOUTS* timeouts)
{
    return isUsb(port) ? FT_W32_SetCommTimeouts(handleOf(port), timeouts) : SetCommTimeouts(handleOf(port), timeouts);
}

static BOOL purge(SerialPort port, DWORD flags)
{
    return isUsb(port) ? FT_W32_PurgeComm(handleOf(port), flags) : PurgeComm(handleOf(port), flags);
}

static BOOL clearBreak(SerialPort port)
{
    return isUsb(port) ? FT_W32_ClearCommBreak(handleOf(port)) : ClearCommBreak(handleOf(port));
}

// The product description is the name: the library finds the device by it when it opens.
ErrorCode SerialPort_findUsb(const char* product, char* name, size_t size)
{
    const size_t length = std::strlen(product);
    if (length >= size)
        return ERROR_PORT_OPEN;
    std::memcpy(name, product, length + 1);
    return ERROR_NONE;
}

// A failed configuration step closes the port again; the close's answer does not matter then.
static ErrorCode failOpen(SerialPort* port, ErrorCode code)
{
    closeHandle(*port);
    port->handle = SERIAL_PORT_INVALID;
    return code;
}

ErrorCode SerialPort_open(SerialPort* port, const char* name)
{
    DCB settings;
    std::memset(&settings, 0, sizeof settings);
    port->handle = reinterpret_cast<intptr_t>(openHandle(port->kind, name));
    if (handleOf(*port) == INVALID_HANDLE_VALUE)
        return ERROR_PORT_OPEN;
    if (!getState(*port, &settings))
        return failOpen(port, ERROR_PORT_READ_SETTINGS);
    CommLine_setFields(&settings);
    if (!setState(*port, &settings))
        return failOpen(port, ERROR_PORT_WRITE_SETTINGS);
    if (!setMask(*port, COMM_LINE_EVENT_MASK))
        return failOpen(port, ERROR_PORT_EVENT_MASK);
    if (!setQueues(*port, COMM_LINE_QUEUE_SIZE))
        return failOpen(port, ERROR_PORT_QUEUE_SIZES);
    COMMTIMEOUTS timeouts = CommLine_timeouts();
    if (!setTimeouts(*port, &timeouts))
        return failOpen(port, ERROR_PORT_TIMEOUTS);
    if (!purge(*port, COMM_LINE_PURGE))
        return failOpen(port, ERROR_PORT_PURGE);
    if (!clearBreak(*port))
        return failOpen(port, ERROR_PORT_CLEAR_BREAK);
    return ERROR_NONE;
}

ErrorCode SerialPort_write(SerialPort port, uint8_t b)
{
    uint8_t out = b;
    DWORD written = 0;
    const BOOL done = isUsb(port) ? FT_W32_WriteFile(handleOf(port), &out, 1, &written, nullptr)
                                  : WriteFile(handleOf(port), &out, 1, &written, nullptr);
    if (!done)
        return ERROR_PORT_WRITE;
    return written == 0 ? ERROR_PORT_WRITE_TIMEOUT : ERROR_NONE;
}

ErrorCode SerialPort_read(SerialPort port, uint8_t* b)
{
    uint8_t in = 0;
    DWORD received = 0;
    const BOOL done = isUsb(port) ? FT_W32_ReadFile(handleOf(port), &in, 1, &received, nullptr)
                                  : ReadFile(handleOf(port), &in, 1, &received, nullptr);
    if (!done)
        return ERROR_PORT_READ;
    if (received == 0)
        return ERROR_PORT_READ_TIMEOUT;
    *b = in;
    return ERROR_NONE;
}

// Hands over whatever handle the port holds, the invalid one too: the system's answer decides.
ErrorCode SerialPort_close(SerialPort port) { return closeHandle(port) ? ERROR_NONE : ERROR_PORT_CLOSE; }
