#pragma once
#include <cstdint>

#include "core/ErrorCodes.h"

// The device behind a USB serial converter, found by the converter's product string (the
// port name "USB <-> Serial"). Results as Korvanta.h.
ErrorCode OpenUsbKorvanta(const char* port);
ErrorCode PutUsbKorvantaChar(uint8_t b);
ErrorCode GetUsbKorvantaChar(uint8_t* b);
ErrorCode CloseUsbKorvanta();
