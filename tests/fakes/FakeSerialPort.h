#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

// A scripted stand-in for the serial port functions of platform/SerialPort.h.
//
// Reads replay a queue of answers: bytes, or codes such as ERROR_PORT_READ_TIMEOUT (nothing
// within the time-out) and ERROR_PORT_READ (the read failed); once the queue is empty every read times out, like a
// silent device. Writes return 0 unless a code was queued for them. Every call is recorded.
//
// Handles: each successful open hands out the next number from 1 on; closing an open handle
// succeeds and closing anything else (SERIAL_PORT_INVALID, a closed handle) fails, as the
// system does.

void FakeSerialPort_reset();

// Read answers, in order.
void FakeSerialPort_queueBytes(const std::vector<uint8_t>& bytes);
void FakeSerialPort_queueText(const std::string& text);
void FakeSerialPort_queueReadCode(ErrorCode code, int times = 1);

// The code of the next write (ERROR_NONE for those not queued).
void FakeSerialPort_queueWriteCode(ErrorCode code);

// The result of the next SerialPort_open (then ERROR_NONE again).
void FakeSerialPort_failNextOpen(ErrorCode code);

// What SerialPort_findUsb finds: the name, or nothing (empty: ERROR_PORT_OPEN). Empty at reset.
void FakeSerialPort_setUsbName(const std::string& name);

// Every call in order, one line each: "find USB <-> Serial", "open usb /dev/ttyUSB0 -> 1",
// "write 1 EE", "write 1 EE -> 110", "read 1 FA", "read 1 -> 112", "close 1", "close -1 -> 113".
// The number after the verb is the handle that was passed; bytes are two hex digits.
const std::vector<std::string>& FakeSerialPort_calls();

// The bytes of the writes that succeeded, in order.
const std::vector<uint8_t>& FakeSerialPort_written();

// Handles that are open now.
std::vector<intptr_t> FakeSerialPort_openHandles();

// Read answers not consumed yet.
size_t FakeSerialPort_pendingReads();
