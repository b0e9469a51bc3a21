#pragma once

// Registry keys under HKEY_LOCAL_MACHINE that the program reads and never creates.

// The settings, put there by the installer: six string values.
inline constexpr char REGISTRY_SETTINGS_KEY[] = "Software\\Korvanta\\Korvanta\\Keyboard";

// The system's serial ports: each value's data is a port name such as "COM3".
inline constexpr char REGISTRY_SERIAL_PORTS_KEY[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
