#pragma once
#include <cstdint>

#include "core/ErrorCodes.h"

// The device's command exchanges over the byte channel of Korvanta.h. Each sends a command
// byte (and, for two of them, a parameter byte after the acknowledge) and waits for the
// replies; a wait reads at most 50 bytes, drops every byte that is not the one it waits for
// (key bytes included) and ends at the first read code, ERROR_PORT_READ_TIMEOUT too.
//
// Results: ERROR_NONE, a device code (ERROR_DEVICE_..., below), or the channel's code
// unchanged (ERROR_PORT_WRITE to ERROR_PORT_READ_TIMEOUT).
// Nothing is retried and the channel is never closed here, except by the channel itself on
// a failed read or write.

// The device's command and reply bytes.
enum KorvantaByte : uint8_t {
    KORVANTA_CMD_SET_INDICATORS = 0xED,
    KORVANTA_CMD_ECHO = 0xEE,
    KORVANTA_CMD_VERSION = 0xF1,
    KORVANTA_CMD_IDENTIFY = 0xF2,
    KORVANTA_CMD_SET_REPEAT = 0xF3,
    KORVANTA_CMD_RESET = 0xFF,

    KORVANTA_REPLY_ACK = 0xFA,
    KORVANTA_REPLY_SELF_TEST_PASSED = 0xAA,
    KORVANTA_REPLY_ECHO = 0xEE,
    KORVANTA_REPLY_ID_FIRST = 0xAB,
    KORVANTA_REPLY_ID_SECOND = 0x83,
};

// The text that every Korvanta's version line contains.
inline constexpr char KORVANTA_DEVICE_ID[] = "KR7302|HW:";

// Reset: the acknowledge, then up to 60 reads for the self-test byte 0xAA, where a read
// time-out counts as one read and reading goes on. ERROR_DEVICE_NO_RESET when it does not
// come.
ErrorCode ResetKorvanta();

// Repeat delay (bits 5 and 6) and rate (bits 0 to 4) of a held chord, sent unchanged.
ErrorCode SetKorvantaRepeatParam(uint8_t b);

// Asks for the identity bytes 0xAB 0x83.
ErrorCode IdentifyKorvanta();

// Reads the version line into `version` (`size` bytes, at least 2): the printable bytes
// (0x20 to 0x7E) before the line feed, zero-terminated; other bytes are dropped but count
// toward the `size` - 1 bytes read at most. ERROR_DEVICE_NO_LINE_END when no line feed came
// within them, ERROR_DEVICE_WRONG_VERSION when the text lacks KORVANTA_DEVICE_ID. After a
// channel code the text is of no use.
ErrorCode GetKorvantaVersion(char* version, int size);

// Sends the echo byte and waits for it to come back.
ErrorCode KorvantaEcho();

// Sets the device's indicators (bit 1 Num Lock, bit 2 Caps Lock), sent unchanged.
ErrorCode SetKorvantaIndicators(uint8_t b);
