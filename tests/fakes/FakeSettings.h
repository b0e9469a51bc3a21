#pragma once
#include <optional>
#include <string>
#include <vector>

// A settings store in memory, standing in for the functions of platform/Settings.h: the
// named values, the program folder and the serial ports it answers are set by the test,
// and every write is recorded. Like the real stores, a write creates a missing value but
// never the store itself.

// An empty store that exists, writes that succeed, no program folder, no serial ports.
void FakeSettings_reset();

void FakeSettings_set(const std::string& name, const std::string& value);
void FakeSettings_remove(const std::string& name);
// The value now in the store, or nothing.
std::optional<std::string> FakeSettings_get(const std::string& name);

// Without a store every read and write fails and nothing is created.
void FakeSettings_setExists(bool exists);
// What Settings_describeProblem tells while the store does not exist; empty: nothing.
void FakeSettings_setProblem(const std::string& problem);
// Writes fail (and change nothing) while this is on.
void FakeSettings_failWrites(bool fail);

// The program folder the store answers (it should end in a separator); empty: unknown.
void FakeSettings_setProgramFolder(const std::string& folder);

// The serial ports the system lists, and whether listing them succeeds (ports are listed
// before a failure is reported).
void FakeSettings_setSerialPorts(const std::vector<std::string>& ports, bool succeed = true);
// The `probe` argument of the last search for serial ports; -1 when there was none.
int FakeSettings_lastProbe();

// Every write asked for, in order, as "Name=text", whether it succeeded or not.
std::vector<std::string> FakeSettings_writes();
