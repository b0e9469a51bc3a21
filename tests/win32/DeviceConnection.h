#pragma once
// A whole connection through the chord input over a Windows transport, for the tests that run
// against the device simulator: the rule file ("hello" on L1 M1 R1, "." on R2, Control held by
// F2), the character table, and running ProcessK2K until something is typed.
#include <chrono>
#include <functional>
#include <string>

// Resets the recording key output and sets the character table; returns the rule file.
std::string DeviceConnection_prepare();

// InitializeK2K on `port` with the rule file.
int DeviceConnection_connect(const char* port, const std::string& rules);

// ProcessK2K until `done` holds, a call returns non-zero, or `limit` passes. The last result.
int DeviceConnection_runUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds limit = std::chrono::seconds(15));

// Runs a connection on `port` against the simulator's script "L1 M1 R1, 3 s pause, R2,
// L1 M1 R1": the chords are typed, the pause gives one 112 after about 2 s, and the byte after
// it is read normally. Ends the connection with TerminateK2K.
void DeviceConnection_typeChordsAcrossASilence(const char* port);

// Opens `port` with the device simulator silent: a read gives 112 after about 2 s and leaves the
// port open, and the device's answer to an echo is read next. Closes the port.
void DeviceConnection_readTimesOutAndThenReads(const char* port);
