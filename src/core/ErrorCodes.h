#pragma once

// Every failure below the application shell is one of these integer codes, passed up
// unchanged; 0 means success. Grouped by hundreds after the layer that raises them.
enum ErrorCode {
    ERROR_NONE = 0,

    // byte transport
    ERROR_PORT_OPEN = 101,
    ERROR_PORT_CONFIGURE_FIRST = 102,
    ERROR_PORT_CONFIGURE_LAST = 108,
    // the open steps after the open itself, in their order
    ERROR_PORT_READ_SETTINGS = 102,
    ERROR_PORT_WRITE_SETTINGS = 103,
    ERROR_PORT_EVENT_MASK = 104,
    ERROR_PORT_QUEUE_SIZES = 105,
    ERROR_PORT_TIMEOUTS = 106,
    ERROR_PORT_PURGE = 107,
    ERROR_PORT_CLEAR_BREAK = 108,
    ERROR_PORT_WRITE = 109,
    ERROR_PORT_WRITE_TIMEOUT = 110,
    ERROR_PORT_READ = 111,
    ERROR_PORT_READ_TIMEOUT = 112,
    ERROR_PORT_CLOSE = 113,

    // device command protocol
    ERROR_DEVICE_NO_RESET = 201,
    ERROR_DEVICE_NO_LINE_END = 202,
    ERROR_DEVICE_WRONG_VERSION = 203,
    ERROR_DEVICE_NO_REPLY = 204,

    // rule files
    ERROR_RULES_ALREADY_OPEN = 301,
    ERROR_RULES_OPEN = 302,
    ERROR_RULES_CLOSE = 303,
    ERROR_RULES_MEMORY = 304,
    ERROR_RULES_TRUNCATED = 305,
    ERROR_RULES_UNKNOWN_COMPONENT = 306,
    ERROR_RULES_BAD_STRUCTURE = 307,
    ERROR_RULES_BAD_SYMBOL_TYPE = 308,
    ERROR_RULES_NO_RULE_SET = 309,
    ERROR_RULES_BAD_VERSION = 310,

    // character table
    ERROR_CHARS_OPEN = 401,
    ERROR_CHARS_READ = 402,
    ERROR_CHARS_CLOSE = 403,
};

// A short English sentence for a code, for tools and logs; "unknown error" for codes
// outside the table.
const char* ErrorCode_describe(int code);
