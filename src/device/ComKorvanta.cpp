/*
 * Keeps one module-level named serial port and forwards each call to its SerialChannel counterpart
 * with that port.
 */
#include "device/ComKorvanta.h"

#include "device/SerialChannel.h"

static SerialPort h = {SERIAL_PORT_NAMED, SERIAL_PORT_INVALID};

ErrorCode OpenComKorvanta(const char* port) { return SerialChannel_open(&h, port); }
ErrorCode PutComKorvantaChar(uint8_t b) { return SerialChannel_put(&h, b); }
ErrorCode GetComKorvantaChar(uint8_t* b) { return SerialChannel_get(&h, b); }
ErrorCode CloseComKorvanta() { return SerialChannel_close(&h); }
