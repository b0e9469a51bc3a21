#pragma once
// What the driver script (run-under-wine.sh) hands the Windows platform tests: the serial port
// that the device simulator is reached by, the folders of the stand-in ftd2xx.dll builds, the
// stand-in's call log, and the file that asks the driver to drop the simulator's line.
#include <string>
#include <vector>

// The environment variable's text; the test fails (and this returns "") when it is not set.
std::string WineTest_require(const char* variable);

// The lines of a text file; none when it cannot be read.
std::vector<std::string> WineTest_readLines(const std::string& path);

// Asks the driver to end the simulator, which drops the line, and waits until it has.
void WineTest_dropLine();
