/*
 * Implements the serial port functions for tests, answering from queues the test fills and logging
 * every call as a string. All state lives in one static Fake that FakeSerialPort_reset replaces,
 * so a test that skips the reset sees earlier queues, handles and log entries. Reads take answers
 * in order from one queue shared by all handles, and writes take result codes from another. Each
 * successful open hands out the next handle number and records it as open until a close removes
 * it.
 */
#include "FakeSerialPort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "core/ErrorCodes.h"

namespace {

// One queued read answer: a byte when code is ERROR_NONE, otherwise the error the read returns,
// with the byte unused.
struct ReadAnswer {
    ErrorCode code;
    uint8_t byte;
};

struct Fake {
    std::deque<ReadAnswer> reads;
    std::deque<ErrorCode> writeCodes;
    // Applies to the next open only and then returns to ERROR_NONE.
    ErrorCode openCode = ERROR_NONE;
    std::string usbName;
    // Handles start at 1 and are not reused until the next reset.
    intptr_t nextHandle = 1;
    std::vector<intptr_t> open;
    std::vector<std::string> calls;
    // Holds only the bytes whose write succeeded.
    std::vector<uint8_t> written;
};

Fake& fake()
{
    static Fake instance;
    return instance;
}

std::string hex(uint8_t b)
{
    // Two hex digits and the terminator, enough for any uint8_t.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

std::string withCode(std::string call, ErrorCode code)
{
    // Successful calls are logged plain; failures get the numeric code appended after " -> ".
    return code == ERROR_NONE ? call : call + " -> " + std::to_string(code);
}

} // namespace

// Assigning a fresh Fake clears every queue and the log and restarts handle numbering at 1.
void FakeSerialPort_reset() { fake() = Fake{}; }

void FakeSerialPort_queueBytes(const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        fake().reads.push_back({ERROR_NONE, b});
}

void FakeSerialPort_queueText(const std::string& text)
{
    FakeSerialPort_queueBytes(std::vector<uint8_t>(text.begin(), text.end()));
}

void FakeSerialPort_queueReadCode(ErrorCode code, int times)
{
    // Each repetition is a separate answer, so the next times reads fail with this code.
    for (int i = 0; i < times; ++i)
        fake().reads.push_back({code, 0});
}

void FakeSerialPort_queueWriteCode(ErrorCode code) { fake().writeCodes.push_back(code); }

void FakeSerialPort_failNextOpen(ErrorCode code) { fake().openCode = code; }

void FakeSerialPort_setUsbName(const std::string& name) { fake().usbName = name; }

const std::vector<std::string>& FakeSerialPort_calls() { return fake().calls; }

const std::vector<uint8_t>& FakeSerialPort_written() { return fake().written; }

std::vector<intptr_t> FakeSerialPort_openHandles() { return fake().open; }

size_t FakeSerialPort_pendingReads() { return fake().reads.size(); }

ErrorCode SerialPort_findUsb(const char* product, char* name, size_t size)
{
    Fake& f = fake();
    f.calls.push_back(std::string("find ") + product);
    // Fails when there is no USB name or it would not fit in size bytes with its terminator, e.g.
    // /dev/ttyUSB3 needs 13.
    if (f.usbName.empty() || f.usbName.size() + 1 > size)
        return ERROR_PORT_OPEN;
    std::memcpy(name, f.usbName.c_str(), f.usbName.size() + 1);
    return ERROR_NONE;
}

ErrorCode SerialPort_open(SerialPort* port, const char* name)
{
    Fake& f = fake();
    const std::string call = std::string("open ") + (port->kind == SERIAL_PORT_USB ? "usb " : "named ") + name;
    const ErrorCode code = f.openCode;
    // The queued failure is used up by this open.
    f.openCode = ERROR_NONE;
    if (code != ERROR_NONE) {
        // A failed open leaves the handle invalid, so a later close of it fails.
        port->handle = SERIAL_PORT_INVALID;
        f.calls.push_back(withCode(call, code));
        return code;
    }
    port->handle = f.nextHandle++;
    f.open.push_back(port->handle);
    f.calls.push_back(call + " -> " + std::to_string(port->handle));
    return ERROR_NONE;
}

ErrorCode SerialPort_write(SerialPort port, uint8_t b)
{
    Fake& f = fake();
    ErrorCode code = ERROR_NONE;
    // A queued code is taken even when the handle check below replaces it.
    if (!f.writeCodes.empty()) {
        code = f.writeCodes.front();
        f.writeCodes.pop_front();
    }
    // Writing to a handle that is not open fails whatever code was queued.
    if (std::find(f.open.begin(), f.open.end(), port.handle) == f.open.end())
        code = ERROR_PORT_WRITE;
    f.calls.push_back(withCode("write " + std::to_string(port.handle) + " " + hex(b), code));
    if (code == ERROR_NONE)
        f.written.push_back(b);
    return code;
}

ErrorCode SerialPort_read(SerialPort port, uint8_t* b)
{
    Fake& f = fake();
    const std::string call = "read " + std::to_string(port.handle);
    // A read on a handle that is not open fails without taking any queued answer.
    if (std::find(f.open.begin(), f.open.end(), port.handle) == f.open.end()) {
        f.calls.push_back(withCode(call, ERROR_PORT_READ));
        return ERROR_PORT_READ;
    }
    // An empty queue answers a time-out, so queuing nothing acts as a silent device.
    ReadAnswer answer{ERROR_PORT_READ_TIMEOUT, 0};
    if (!f.reads.empty()) {
        answer = f.reads.front();
        f.reads.pop_front();
    }
    if (answer.code != ERROR_NONE) {
        f.calls.push_back(withCode(call, answer.code));
        return answer.code;
    }
    f.calls.push_back(call + " " + hex(answer.byte));
    *b = answer.byte;
    return ERROR_NONE;
}

ErrorCode SerialPort_close(SerialPort port)
{
    Fake& f = fake();
    const std::string call = "close " + std::to_string(port.handle);
    auto it = std::find(f.open.begin(), f.open.end(), port.handle);
    // Closing an unknown or invalid handle fails and changes nothing.
    if (it == f.open.end()) {
        f.calls.push_back(withCode(call, ERROR_PORT_CLOSE));
        return ERROR_PORT_CLOSE;
    }
    f.open.erase(it);
    f.calls.push_back(call);
    return ERROR_NONE;
}
