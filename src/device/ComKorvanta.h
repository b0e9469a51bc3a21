#pragma once
#include <cstdint>

// The device on a serial port of the system, opened by the port's name. Results as Korvanta.h.
int OpenComKorvanta(const char* port);
int PutComKorvantaChar(uint8_t b);
int GetComKorvantaChar(uint8_t* b);
int CloseComKorvanta();
