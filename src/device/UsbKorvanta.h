#pragma once
#include <cstdint>

// The device behind a USB serial converter, found by the converter's product string (the
// port name "USB <-> Serial"). Results as Korvanta.h.
int OpenUsbKorvanta(const char* port);
int PutUsbKorvantaChar(uint8_t b);
int GetUsbKorvantaChar(uint8_t* b);
int CloseUsbKorvanta();
