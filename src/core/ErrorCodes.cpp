/*
 * Maps each error code to a fixed English sentence through one switch; the texts are string
 * literals, so callers may keep the pointer and never free it.
 */
#include "core/ErrorCodes.h"

const char* ErrorCode_describe(int code)
{
    // ERROR_PORT_CONFIGURE_FIRST and ERROR_PORT_CONFIGURE_LAST share the values 102 and 108 with
    // the read-settings and clear-break codes, so they get those texts; they cannot be case labels
    // of their own, as C++ forbids two cases with one value.
    switch (code) {
    // Success has a sentence too, so a log line can print any result without testing it first.
    case ERROR_NONE: return "no error";
    case ERROR_PORT_OPEN: return "the port cannot be opened";
    case ERROR_PORT_READ_SETTINGS: return "the port's line settings cannot be read";
    case ERROR_PORT_WRITE_SETTINGS: return "the port's line settings cannot be set";
    case ERROR_PORT_EVENT_MASK: return "the port's events cannot be chosen";
    case ERROR_PORT_QUEUE_SIZES: return "the port's queue sizes cannot be set";
    case ERROR_PORT_TIMEOUTS: return "the port's time-outs cannot be set";
    case ERROR_PORT_PURGE: return "the port's queues cannot be emptied";
    case ERROR_PORT_CLEAR_BREAK: return "the port's break state cannot be cleared";
    case ERROR_PORT_WRITE: return "a byte cannot be written to the port";
    case ERROR_PORT_WRITE_TIMEOUT: return "writing a byte to the port timed out";
    case ERROR_PORT_READ: return "a byte cannot be read from the port";
    case ERROR_PORT_READ_TIMEOUT: return "no byte came from the port in time";
    case ERROR_PORT_CLOSE: return "the port cannot be closed";
    case ERROR_DEVICE_NO_RESET: return "the device did not complete its reset";
    case ERROR_DEVICE_NO_LINE_END: return "the device's version text has no line end";
    case ERROR_DEVICE_WRONG_VERSION: return "the device is not a Korvanta";
    case ERROR_DEVICE_NO_REPLY: return "the device did not give the expected reply";
    case ERROR_RULES_ALREADY_OPEN: return "a rule file was opened while another one is open";
    case ERROR_RULES_OPEN: return "a rule file cannot be opened";
    case ERROR_RULES_CLOSE: return "a rule file cannot be closed";
    case ERROR_RULES_MEMORY: return "out of memory while loading the rules";
    case ERROR_RULES_TRUNCATED: return "a rule file is truncated or damaged";
    case ERROR_RULES_UNKNOWN_COMPONENT: return "a structure rule names a component that no rule file defines";
    case ERROR_RULES_BAD_STRUCTURE: return "a structure rule has an invalid shape";
    case ERROR_RULES_BAD_SYMBOL_TYPE: return "a symbol rule has an invalid output type";
    case ERROR_RULES_NO_RULE_SET: return "no rule set was loaded";
    case ERROR_RULES_BAD_VERSION: return "a rule file has an unsupported version";
    case ERROR_CHARS_OPEN: return "the character table file cannot be opened";
    case ERROR_CHARS_READ: return "the character table file cannot be read";
    case ERROR_CHARS_CLOSE: return "the character table file cannot be closed";
    }
    // Any int outside the enumeration reaches this line, negative ones included, as does an
    // enumerator that has no case in the switch.
    return "unknown error";
}
