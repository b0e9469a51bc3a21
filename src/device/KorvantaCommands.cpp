/*
 * Implements the device commands as exchanges on the Korvanta byte channel. Exchange writes a
 * byte, and WaitForKorvantaChar reads until the expected reply, discarding other bytes. Reset,
 * identify and version add further reads after the acknowledge, and the parameter commands chain
 * two acknowledged exchanges. Any channel code ends an exchange at once and is returned unchanged.
 */
#include "device/KorvantaCommands.h"

#include <cstring>

#include "core/ErrorCodes.h"
#include "device/Korvanta.h"

static const int REPLY_READS = 50;
static const int RESET_READS = 60;
static const uint8_t LINE_FEED = 0x0A;

// Reads until `target` arrives: at most REPLY_READS bytes, and the first read code ends it.
static ErrorCode WaitForKorvantaChar(uint8_t target)
{
    // A read time-out ends the wait here, unlike in ResetKorvanta, so one silent read fails the
    // exchange.
    for (int i = 0; i < REPLY_READS; ++i) {
        uint8_t b = 0;
        const ErrorCode result = GetKorvantaChar(&b);
        if (result != ERROR_NONE)
            return result;
        if (b == target)
            return ERROR_NONE;
    }
    return ERROR_DEVICE_NO_REPLY;
}

// Sends `b` and waits for `reply`.
static ErrorCode Exchange(uint8_t b, uint8_t reply)
{
    const ErrorCode result = PutKorvantaChar(b);
    if (result != ERROR_NONE)
        return result;
    return WaitForKorvantaChar(reply);
}

ErrorCode ResetKorvanta()
{
    const ErrorCode result = Exchange(KORVANTA_CMD_RESET, KORVANTA_REPLY_ACK);
    if (result != ERROR_NONE)
        return result;
    for (int i = 0; i < RESET_READS; ++i) {
        uint8_t b = 0;
        const ErrorCode read = GetKorvantaChar(&b);
        // A time-out uses up one of the 60 reads and reading continues, so the wait can last up to
        // 60 read time-outs.
        if (read == ERROR_PORT_READ_TIMEOUT)
            continue;
        if (read != ERROR_NONE)
            return read;
        if (b == KORVANTA_REPLY_SELF_TEST_PASSED)
            return ERROR_NONE;
    }
    return ERROR_DEVICE_NO_RESET;
}

// A command followed by its parameter byte, each acknowledged.
static ErrorCode SendWithParameter(uint8_t command, uint8_t parameter)
{
    const ErrorCode result = Exchange(command, KORVANTA_REPLY_ACK);
    if (result != ERROR_NONE)
        return result;
    // The parameter is sent only after the command's acknowledge, and it needs an acknowledge of
    // its own.
    return Exchange(parameter, KORVANTA_REPLY_ACK);
}

ErrorCode SetKorvantaRepeatParam(uint8_t b) { return SendWithParameter(KORVANTA_CMD_SET_REPEAT, b); }

ErrorCode SetKorvantaIndicators(uint8_t b) { return SendWithParameter(KORVANTA_CMD_SET_INDICATORS, b); }

ErrorCode IdentifyKorvanta()
{
    ErrorCode result = Exchange(KORVANTA_CMD_IDENTIFY, KORVANTA_REPLY_ACK);
    // Each wait runs only if the previous step succeeded, so the first failing code is returned.
    if (result == ERROR_NONE)
        result = WaitForKorvantaChar(KORVANTA_REPLY_ID_FIRST);
    if (result == ERROR_NONE)
        result = WaitForKorvantaChar(KORVANTA_REPLY_ID_SECOND);
    return result;
}

ErrorCode GetKorvantaVersion(char* version, int size)
{
    const ErrorCode result = Exchange(KORVANTA_CMD_VERSION, KORVANTA_REPLY_ACK);
    if (result != ERROR_NONE)
        return result;
    int length = 0;
    uint8_t last = 0;
    // At most size - 1 bytes are read, leaving room for the terminator. With size 4, "AB\n" fits,
    // but "ABC\n" reads A, B, C and ends with ERROR_DEVICE_NO_LINE_END.
    for (int i = 0; i < size - 1; ++i) {
        const ErrorCode read = GetKorvantaChar(&last);
        if (read != ERROR_NONE)
            return read;
        if (last == LINE_FEED)
            break;
        // Non-printable bytes are dropped but still use up one of the reads.
        if (last >= 0x20 && last <= 0x7E)
            version[length++] = static_cast<char>(last);
    }
    if (size > 0)
        version[length] = '\0';
    // The text is terminated before this check, so `version` is a string even on this error.
    if (last != LINE_FEED)
        return ERROR_DEVICE_NO_LINE_END;
    if (std::strstr(version, KORVANTA_DEVICE_ID) == nullptr)
        return ERROR_DEVICE_WRONG_VERSION;
    return ERROR_NONE;
}

ErrorCode KorvantaEcho() { return Exchange(KORVANTA_CMD_ECHO, KORVANTA_REPLY_ECHO); }
