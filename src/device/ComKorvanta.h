#pragma once
#include <cstdint>

#include "core/ErrorCodes.h"

// The device on a serial port of the system, opened by the port's name. Results as Korvanta.h.
ErrorCode OpenComKorvanta(const char* port);
ErrorCode PutComKorvantaChar(uint8_t b);
ErrorCode GetComKorvantaChar(uint8_t* b);
ErrorCode CloseComKorvanta();
