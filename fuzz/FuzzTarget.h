#pragma once
#include <cstddef>
#include <cstdint>

// The entry point every fuzz target defines: one input, any bytes. libFuzzer calls it, and so
// does the corpus replay program of the ordinary build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
