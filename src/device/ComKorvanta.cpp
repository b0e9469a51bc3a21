#include "device/ComKorvanta.h"

#include "device/SerialChannel.h"

static SerialPort h = {SERIAL_PORT_NAMED, SERIAL_PORT_INVALID};

int OpenComKorvanta(const char* port) { return SerialChannel_open(&h, port); }
int PutComKorvantaChar(uint8_t b) { return SerialChannel_put(&h, b); }
int GetComKorvantaChar(uint8_t* b) { return SerialChannel_get(&h, b); }
int CloseComKorvanta() { return SerialChannel_close(&h); }
