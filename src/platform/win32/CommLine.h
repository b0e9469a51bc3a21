#pragma once
#include <windows.h>

// The line that both Windows transports set up, as Windows records: 9600 baud, 8 data bits,
// no parity, 1 stop bit, output held while clear-to-send is off, data-terminal-ready and
// request-to-send on, no XON/XOFF, and a 2-second limit for each byte in either direction.

inline constexpr DWORD COMM_LINE_EVENT_MASK = EV_RXCHAR;
inline constexpr DWORD COMM_LINE_QUEUE_SIZE = 512;
inline constexpr DWORD COMM_LINE_PURGE = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Sets every line field of `settings`; the length and reserved fields keep what the port
// reported, so they go back as they were read.
void CommLine_setFields(DCB* settings);

// One byte waits at most 1000 x 1 + 1000 ms in each direction.
COMMTIMEOUTS CommLine_timeouts();
