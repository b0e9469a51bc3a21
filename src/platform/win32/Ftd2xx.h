#pragma once
#include <windows.h>

// The serial-port-like calls of the FTDI D2XX library (ftd2xx.dll), declared here from their
// documented shape; the library is loaded at run time by Ftd2xxLoader.cpp, never linked.
// Each call takes the arguments of the Windows call of the same name and answers the same
// way: a handle or all bits set from FT_W32_CreateFile, non-zero for success from the others.

using FT_HANDLE = void*;

// The library's line settings and time-outs have the layout of DCB and COMMTIMEOUTS.
using FTDCB = DCB;
using FTTIMEOUTS = COMMTIMEOUTS;

// Added to the attributes of FT_W32_CreateFile: the name is the device's product description.
inline constexpr DWORD FT_OPEN_BY_DESCRIPTION = 0x02;

// Every call below loads the library (again) while its function is missing, and then answers
// as a failed call: the invalid handle from FT_W32_CreateFile, 0 from the others.
extern "C" {
FT_HANDLE WINAPI FT_W32_CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                   DWORD creation, DWORD attributesAndFlags, HANDLE templateFile);
BOOL WINAPI FT_W32_CloseHandle(FT_HANDLE handle);
BOOL WINAPI FT_W32_ReadFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD received, LPOVERLAPPED overlapped);
BOOL WINAPI FT_W32_WriteFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
BOOL WINAPI FT_W32_ClearCommBreak(FT_HANDLE handle);
BOOL WINAPI FT_W32_GetCommState(FT_HANDLE handle, FTDCB* settings);
BOOL WINAPI FT_W32_PurgeComm(FT_HANDLE handle, DWORD flags);
BOOL WINAPI FT_W32_SetCommMask(FT_HANDLE handle, ULONG eventMask);
BOOL WINAPI FT_W32_SetCommState(FT_HANDLE handle, FTDCB* settings);
BOOL WINAPI FT_W32_SetCommTimeouts(FT_HANDLE handle, FTTIMEOUTS* timeouts);
BOOL WINAPI FT_W32_SetupComm(FT_HANDLE handle, DWORD inQueue, DWORD outQueue);
}
