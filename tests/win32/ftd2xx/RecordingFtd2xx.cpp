// A stand-in for ftd2xx.dll in the tests: it exports the library's serial-port-like calls,
// writes each call with its arguments as one line to the file named by KORVANTA_FTD2XX_LOG,
// and carries it out on the serial port named by KORVANTA_FTD2XX_PORT (a pseudo-terminal
// under Wine). Built once more for each call it may leave out (LEAVE_OUT_<name>).
//
// Once the file named by KORVANTA_FTD2XX_UNPLUGGED exists, reads and writes fail as the
// library's do for a device that was pulled out. (Wine reads a pseudo-terminal whose other end
// has gone as an empty, successful read, which a real line that goes away never gives.)
//
// The reserved fields of the line settings it reports are set to marks, so that the log shows
// whether the caller hands them back unchanged.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

#include "platform/win32/Ftd2xx.h"

#define EXPORT extern "C" __declspec(dllexport)

static const DWORD LENGTH_MARK = 0x7777;
static const WORD RESERVED_MARK = 0x5A5A;
static const DWORD DUMMY2_MARK = 0x15A5A; // 17 bits
static const WORD RESERVED1_MARK = 0xA5A5;

static void record(const char* format, ...)
{
    const char* path = std::getenv("KORVANTA_FTD2XX_LOG");
    if (!path)
        return;
    FILE* log = std::fopen(path, "a");
    if (!log)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
}

static bool unplugged()
{
    const char* path = std::getenv("KORVANTA_FTD2XX_UNPLUGGED");
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

static const char* pointerText(const void* p) { return p ? "set" : "null"; }

static unsigned byteOf(char c) { return static_cast<unsigned char>(c); }

static void recordSettings(const char* call, const FTDCB* s, BOOL result)
{
    record("%s DCBlength=0x%lX BaudRate=%lu fBinary=%u fParity=%u fOutxCtsFlow=%u fOutxDsrFlow=%u "
           "fDtrControl=%u fDsrSensitivity=%u fTXContinueOnXoff=%u fOutX=%u fInX=%u fErrorChar=%u fNull=%u "
           "fRtsControl=%u fAbortOnError=%u fDummy2=0x%X wReserved=0x%X XonLim=%u XoffLim=%u ByteSize=%u "
           "Parity=%u StopBits=%u XonChar=0x%02X XoffChar=0x%02X ErrorChar=0x%02X EofChar=0x%02X "
           "EvtChar=0x%02X wReserved1=0x%X -> %d",
           call, static_cast<unsigned long>(s->DCBlength), static_cast<unsigned long>(s->BaudRate),
           unsigned(s->fBinary), unsigned(s->fParity), unsigned(s->fOutxCtsFlow), unsigned(s->fOutxDsrFlow),
           unsigned(s->fDtrControl), unsigned(s->fDsrSensitivity), unsigned(s->fTXContinueOnXoff), unsigned(s->fOutX),
           unsigned(s->fInX), unsigned(s->fErrorChar), unsigned(s->fNull), unsigned(s->fRtsControl),
           unsigned(s->fAbortOnError), unsigned(s->fDummy2), unsigned(s->wReserved), unsigned(s->XonLim),
           unsigned(s->XoffLim), unsigned(s->ByteSize), unsigned(s->Parity), unsigned(s->StopBits), byteOf(s->XonChar),
           byteOf(s->XoffChar), byteOf(s->ErrorChar), byteOf(s->EofChar), byteOf(s->EvtChar), unsigned(s->wReserved1),
           result ? 1 : 0);
}

// Each call below is the Windows call of the same name, with the same arguments, on the port
// behind the stand-in.
EXPORT FT_HANDLE WINAPI FT_W32_CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                          DWORD creation, DWORD attributesAndFlags, HANDLE templateFile)
{
    const char* port = std::getenv("KORVANTA_FTD2XX_PORT");
    HANDLE h = INVALID_HANDLE_VALUE;
    if (port)
        h = CreateFileA(port, access, shareMode, security, creation, attributesAndFlags & ~FT_OPEN_BY_DESCRIPTION,
                        templateFile);
    record("FT_W32_CreateFile name=\"%s\" access=0x%08lX share=%lu security=%s creation=%lu attributes=0x%lX "
           "template=%s -> %s",
           name, static_cast<unsigned long>(access), static_cast<unsigned long>(shareMode), pointerText(security),
           static_cast<unsigned long>(creation), static_cast<unsigned long>(attributesAndFlags),
           pointerText(templateFile), h == INVALID_HANDLE_VALUE ? "invalid" : "handle");
    return h;
}

EXPORT BOOL WINAPI FT_W32_CloseHandle(FT_HANDLE handle)
{
    const BOOL result = CloseHandle(handle);
    record("FT_W32_CloseHandle handle=%s -> %d", handle == INVALID_HANDLE_VALUE ? "invalid" : "handle", result ? 1 : 0);
    return result;
}

EXPORT BOOL WINAPI FT_W32_ReadFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD received,
                                   LPOVERLAPPED overlapped)
{
    if (unplugged()) {
        *received = 0;
        record("FT_W32_ReadFile unplugged -> 0");
        return FALSE;
    }
    const BOOL result = ReadFile(handle, buffer, size, received, overlapped);
    record("FT_W32_ReadFile size=%lu overlapped=%s -> %d received=%lu", static_cast<unsigned long>(size),
           pointerText(overlapped), result ? 1 : 0, static_cast<unsigned long>(*received));
    return result;
}

#ifndef LEAVE_OUT_FT_W32_WriteFile
EXPORT BOOL WINAPI FT_W32_WriteFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD written,
                                    LPOVERLAPPED overlapped)
{
    const unsigned first = size > 0 ? *static_cast<unsigned char*>(buffer) : 0;
    if (unplugged()) {
        *written = 0;
        record("FT_W32_WriteFile unplugged -> 0");
        return FALSE;
    }
    const BOOL result = WriteFile(handle, buffer, size, written, overlapped);
    record("FT_W32_WriteFile size=%lu byte=0x%02X overlapped=%s -> %d written=%lu", static_cast<unsigned long>(size),
           first, pointerText(overlapped), result ? 1 : 0, static_cast<unsigned long>(*written));
    return result;
}
#endif

EXPORT BOOL WINAPI FT_W32_ClearCommBreak(FT_HANDLE handle)
{
    const BOOL result = ClearCommBreak(handle);
    record("FT_W32_ClearCommBreak -> %d", result ? 1 : 0);
    return result;
}

EXPORT BOOL WINAPI FT_W32_GetCommState(FT_HANDLE handle, FTDCB* settings)
{
    const BOOL result = GetCommState(handle, settings);
    settings->DCBlength = LENGTH_MARK;
    settings->wReserved = RESERVED_MARK;
    settings->fDummy2 = DUMMY2_MARK;
    settings->wReserved1 = RESERVED1_MARK;
    record("FT_W32_GetCommState -> %d", result ? 1 : 0);
    return result;
}

#ifndef LEAVE_OUT_FT_W32_PurgeComm
EXPORT BOOL WINAPI FT_W32_PurgeComm(FT_HANDLE handle, DWORD flags)
{
    const BOOL result = PurgeComm(handle, flags);
    record("FT_W32_PurgeComm flags=0x%02lX -> %d", static_cast<unsigned long>(flags), result ? 1 : 0);
    return result;
}
#endif

EXPORT BOOL WINAPI FT_W32_SetCommMask(FT_HANDLE handle, ULONG eventMask)
{
    const BOOL result = SetCommMask(handle, eventMask);
    record("FT_W32_SetCommMask mask=0x%04lX -> %d", static_cast<unsigned long>(eventMask), result ? 1 : 0);
    return result;
}

EXPORT BOOL WINAPI FT_W32_SetCommState(FT_HANDLE handle, FTDCB* settings)
{
    const BOOL result = SetCommState(handle, settings);
    recordSettings("FT_W32_SetCommState", settings, result);
    return result;
}

EXPORT BOOL WINAPI FT_W32_SetCommTimeouts(FT_HANDLE handle, FTTIMEOUTS* t)
{
    const BOOL result = SetCommTimeouts(handle, t);
    record("FT_W32_SetCommTimeouts ReadInterval=%lu ReadMultiplier=%lu ReadConstant=%lu WriteMultiplier=%lu "
           "WriteConstant=%lu -> %d",
           static_cast<unsigned long>(t->ReadIntervalTimeout),
           static_cast<unsigned long>(t->ReadTotalTimeoutMultiplier),
           static_cast<unsigned long>(t->ReadTotalTimeoutConstant),
           static_cast<unsigned long>(t->WriteTotalTimeoutMultiplier),
           static_cast<unsigned long>(t->WriteTotalTimeoutConstant), result ? 1 : 0);
    return result;
}

EXPORT BOOL WINAPI FT_W32_SetupComm(FT_HANDLE handle, DWORD inQueue, DWORD outQueue)
{
    const BOOL result = SetupComm(handle, inQueue, outQueue);
    record("FT_W32_SetupComm in=%lu out=%lu -> %d", static_cast<unsigned long>(inQueue),
           static_cast<unsigned long>(outQueue), result ? 1 : 0);
    return result;
}
