/*
 * Stands in for the serial port with a scripted device. Each written command byte queues the
 * replies a Korvanta would send, and reads drain that queue first. Once the repeat parameter has
 * been acknowledged the handshake is done. After that, reads hand out the bytes given to
 * ReplayPort_setInput in order and fail with ERROR_PORT_READ after the last one. Before the
 * handshake is done, an empty queue reads as a timeout.
 */
#include "ReplayPort.h"

#include <cstring>
#include <deque>

#include "core/ErrorCodes.h"
#include "device/KorvantaCommands.h"
#include "platform/SerialPort.h"

namespace {

// These are the bytes owed for commands already written; they always go out before any input byte.
std::deque<uint8_t> replies;
std::vector<uint8_t> input;
size_t inputPosition = 0;
bool handshakeDone = false;
bool parameterExpected = false;
bool repeatParameter = false;

void reply(std::initializer_list<uint8_t> bytes) { replies.insert(replies.end(), bytes); }

void answer(uint8_t b)
{
    // The byte after a set-repeat or set-indicators command is its parameter, not a command, so it
    // is acknowledged whatever its value.
    if (parameterExpected) {
        parameterExpected = false;
        reply({KORVANTA_REPLY_ACK});
        if (repeatParameter)
            handshakeDone = true; // the repeat parameter is the handshake's last step
        return;
    }
    switch (b) {
    case KORVANTA_CMD_ECHO: reply({KORVANTA_REPLY_ECHO}); break;
    case KORVANTA_CMD_VERSION: {
        reply({KORVANTA_REPLY_ACK});
        const char* line = "KR7302|HW:replay\r\n";
        replies.insert(replies.end(), line, line + std::strlen(line));
        break;
    }
    case KORVANTA_CMD_RESET: reply({KORVANTA_REPLY_ACK, KORVANTA_REPLY_SELF_TEST_PASSED}); break;
    case KORVANTA_CMD_IDENTIFY: reply({KORVANTA_REPLY_ACK, KORVANTA_REPLY_ID_FIRST, KORVANTA_REPLY_ID_SECOND}); break;
    case KORVANTA_CMD_SET_REPEAT:
    case KORVANTA_CMD_SET_INDICATORS:
        reply({KORVANTA_REPLY_ACK});
        parameterExpected = true;
        repeatParameter = b == KORVANTA_CMD_SET_REPEAT;
        break;
    default: break;
    }
}

} // namespace

void ReplayPort_setInput(std::vector<uint8_t> bytes)
{
    input = std::move(bytes);
    inputPosition = 0;
}

ErrorCode SerialPort_findUsb(const char*, char* name, size_t size)
{
    // The buffer needs room for the six letters of "replay" and the terminating zero.
    if (size < 7)
        return ERROR_PORT_OPEN;
    std::strcpy(name, "replay");
    return ERROR_NONE;
}

ErrorCode SerialPort_open(SerialPort* port, const char*)
{
    port->handle = 1;
    replies.clear();
    handshakeDone = parameterExpected = false;
    return ERROR_NONE;
}

ErrorCode SerialPort_write(SerialPort, uint8_t b)
{
    answer(b);
    return ERROR_NONE;
}

ErrorCode SerialPort_read(SerialPort, uint8_t* b)
{
    if (!replies.empty()) {
        *b = replies.front();
        replies.pop_front();
        return ERROR_NONE;
    }
    // Until the handshake is done, an empty queue behaves like a silent device, so reads time out
    // instead of returning input bytes.
    if (!handshakeDone)
        return ERROR_PORT_READ_TIMEOUT;
    if (inputPosition == input.size())
        return ERROR_PORT_READ; // end of input: the line is gone
    *b = input[inputPosition++];
    return ERROR_NONE;
}

ErrorCode SerialPort_close(SerialPort port) { return port.handle == 1 ? ERROR_NONE : ERROR_PORT_CLOSE; }
