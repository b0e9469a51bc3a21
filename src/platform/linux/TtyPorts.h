#pragma once
#include "core/FileList.h"

// The serial ports of a Linux system that a device can be on, read from sysfs:
//   - ttyS<n>: a UART of the machine, listed only with real hardware behind it. The kernel
//     makes ttyS0 to ttyS31 whether or not a UART is there; a placeholder is one whose
//     "type" file reads 0 (no UART found), or, where there is no "type" file, one whose
//     device has no driver or only the "serial8250" driver that holds the unused ports;
//   - ttyUSB<n> (USB serial converters) and ttyACM<n> (USB modems and boards).
// A port is listed when sysfsRoot/class/tty/<name>/device exists and so does the device
// file devRoot/<name>. Names are the device files' paths ("/dev/ttyUSB0"), type 'c', in
// counting order (ttyS2 before ttyS10, ttyACM before ttyS before ttyUSB).
//
// Returns 1, also when sysfs cannot be read (nothing is listed then); 0 when memory ran out
// while appending (the entries appended until then stay).
int TtyPorts_find(FileList* ports, const char* sysfsRoot, const char* devRoot);
