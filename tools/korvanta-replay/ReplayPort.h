#pragma once
#include <cstdint>
#include <vector>

// A serial port that answers the device's connection handshake as a Korvanta would, and
// then hands out the given bytes; after the last one the line is gone (ERROR_PORT_READ).
void ReplayPort_setInput(std::vector<uint8_t> bytes);
