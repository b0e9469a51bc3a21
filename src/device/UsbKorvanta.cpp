/*
 * Opens the USB transport by first asking the platform for the system name of the converter's
 * port, then applies the shared channel rules to its module-level port.
 */
#include "device/UsbKorvanta.h"

#include "core/ErrorCodes.h"
#include "device/SerialChannel.h"

static SerialPort h = {SERIAL_PORT_USB, SERIAL_PORT_INVALID};

ErrorCode OpenUsbKorvanta(const char* port)
{
    char name[512];
    // A failed search marks the port invalid and reports it as a failed open.
    if (SerialPort_findUsb(port, name, sizeof name) != ERROR_NONE) {
        h.handle = SERIAL_PORT_INVALID;
        return ERROR_PORT_OPEN;
    }
    return SerialChannel_open(&h, name);
}

ErrorCode PutUsbKorvantaChar(uint8_t b) { return SerialChannel_put(&h, b); }
ErrorCode GetUsbKorvantaChar(uint8_t* b) { return SerialChannel_get(&h, b); }
ErrorCode CloseUsbKorvanta() { return SerialChannel_close(&h); }
