#pragma once

// Where the Linux settings store looks; set by the front end before the settings are read.
//
// The settings are read from `userFile` when it holds them, else from `systemFile`;
// changes go to `userFile`, which starts as a copy of `systemFile` when the user has none
// (SettingsFile.h). Null leaves a file unset. The texts are copied.
void SettingsLinux_setFiles(const char* userFile, const char* systemFile);

// The program folder, ending in '/' (ProgramFolder_find gives it); empty or null: unknown.
void SettingsLinux_setProgramFolder(const char* folder);

// Where the serial ports are looked up: the sysfs root and the device folder; null puts a
// root back to "/sys" or "/dev".
void SettingsLinux_setDeviceRoots(const char* sysfsRoot, const char* devRoot);
