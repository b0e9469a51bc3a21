/*
 * Routes the device channel to the USB or the named-port transport, chosen at open and kept in
 * `type`, which later puts, gets and closes follow.
 */
#include "device/Korvanta.h"

#include <cstring>

#include "device/ComKorvanta.h"
#include "device/UsbKorvanta.h"

enum { TYPE_USB = 0, TYPE_COM = 1 };

static int type = TYPE_USB;

ErrorCode OpenKorvanta(const char* port)
{
    // Only an exact byte match selects USB; any other name is opened as a system port.
    if (std::strcmp(port, KORVANTA_USB_PORT) == 0) {
        type = TYPE_USB;
        return OpenUsbKorvanta(port);
    }
    type = TYPE_COM;
    return OpenComKorvanta(port);
}

ErrorCode PutKorvantaChar(uint8_t b) { return type == TYPE_USB ? PutUsbKorvantaChar(b) : PutComKorvantaChar(b); }

ErrorCode GetKorvantaChar(uint8_t* b) { return type == TYPE_USB ? GetUsbKorvantaChar(b) : GetComKorvantaChar(b); }

ErrorCode CloseKorvanta() { return type == TYPE_USB ? CloseUsbKorvanta() : CloseComKorvanta(); }
