// ftd2xx.dll, loaded on first need: each call looks its function up again (loading the library
// again) while the function is missing, so a library that appears later is used, and a
// library without one function fails only the calls that need that function.

#include "platform/win32/Ftd2xx.h"

using CreateFileCall = FT_HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using HandleCall = BOOL(WINAPI*)(FT_HANDLE);
using TransferCall = BOOL(WINAPI*)(FT_HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using StateCall = BOOL(WINAPI*)(FT_HANDLE, FTDCB*);
using FlagsCall = BOOL(WINAPI*)(FT_HANDLE, DWORD);
using MaskCall = BOOL(WINAPI*)(FT_HANDLE, ULONG);
using TimeoutsCall = BOOL(WINAPI*)(FT_HANDLE, FTTIMEOUTS*);
using QueuesCall = BOOL(WINAPI*)(FT_HANDLE, DWORD, DWORD);

static CreateFileCall P_FT_W32_CreateFile;
static HandleCall P_FT_W32_CloseHandle;
static TransferCall P_FT_W32_ReadFile;
static TransferCall P_FT_W32_WriteFile;
static HandleCall P_FT_W32_ClearCommBreak;
static StateCall P_FT_W32_GetCommState;
static FlagsCall P_FT_W32_PurgeComm;
static MaskCall P_FT_W32_SetCommMask;
static StateCall P_FT_W32_SetCommState;
static TimeoutsCall P_FT_W32_SetCommTimeouts;
static QueuesCall P_FT_W32_SetupComm;

template <typename Call>
static void lookUp(HMODULE library, const char* name, Call* pointer)
{
    // Through the one function type that a cast from FARPROC may take without a warning.
    *pointer = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The library is never unloaded: every successful load is kept for the life of the process.
static void initialize()
{
    HMODULE library = LoadLibraryA("ftd2xx.dll");
    if (!library)
        return;
    lookUp(library, "FT_W32_CreateFile", &P_FT_W32_CreateFile);
    lookUp(library, "FT_W32_CloseHandle", &P_FT_W32_CloseHandle);
    lookUp(library, "FT_W32_ReadFile", &P_FT_W32_ReadFile);
    lookUp(library, "FT_W32_WriteFile", &P_FT_W32_WriteFile);
    lookUp(library, "FT_W32_ClearCommBreak", &P_FT_W32_ClearCommBreak);
    lookUp(library, "FT_W32_GetCommState", &P_FT_W32_GetCommState);
    lookUp(library, "FT_W32_PurgeComm", &P_FT_W32_PurgeComm);
    lookUp(library, "FT_W32_SetCommMask", &P_FT_W32_SetCommMask);
    lookUp(library, "FT_W32_SetCommState", &P_FT_W32_SetCommState);
    lookUp(library, "FT_W32_SetCommTimeouts", &P_FT_W32_SetCommTimeouts);
    lookUp(library, "FT_W32_SetupComm", &P_FT_W32_SetupComm);
}

// Whether the library's function is there, loading the library again while it is not.
template <typename Call>
static bool available(const Call& pointer)
{
    if (!pointer)
        initialize();
    return pointer != nullptr;
}

FT_HANDLE WINAPI FT_W32_CreateFile(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                   DWORD creation, DWORD attributesAndFlags, HANDLE templateFile)
{
    if (!available(P_FT_W32_CreateFile))
        return INVALID_HANDLE_VALUE;
    return P_FT_W32_CreateFile(name, access, shareMode, security, creation, attributesAndFlags, templateFile);
}

BOOL WINAPI FT_W32_CloseHandle(FT_HANDLE handle)
{
    return available(P_FT_W32_CloseHandle) ? P_FT_W32_CloseHandle(handle) : FALSE;
}

BOOL WINAPI FT_W32_ReadFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD received, LPOVERLAPPED overlapped)
{
    return available(P_FT_W32_ReadFile) ? P_FT_W32_ReadFile(handle, buffer, size, received, overlapped) : FALSE;
}

BOOL WINAPI FT_W32_WriteFile(FT_HANDLE handle, LPVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    return available(P_FT_W32_WriteFile) ? P_FT_W32_WriteFile(handle, buffer, size, written, overlapped) : FALSE;
}

BOOL WINAPI FT_W32_ClearCommBreak(FT_HANDLE handle)
{
    return available(P_FT_W32_ClearCommBreak) ? P_FT_W32_ClearCommBreak(handle) : FALSE;
}

BOOL WINAPI FT_W32_GetCommState(FT_HANDLE handle, FTDCB* settings)
{
    return available(P_FT_W32_GetCommState) ? P_FT_W32_GetCommState(handle, settings) : FALSE;
}

BOOL WINAPI FT_W32_PurgeComm(FT_HANDLE handle, DWORD flags)
{
    return available(P_FT_W32_PurgeComm) ? P_FT_W32_PurgeComm(handle, flags) : FALSE;
}

BOOL WINAPI FT_W32_SetCommMask(FT_HANDLE handle, ULONG eventMask)
{
    return available(P_FT_W32_SetCommMask) ? P_FT_W32_SetCommMask(handle, eventMask) : FALSE;
}

BOOL WINAPI FT_W32_SetCommState(FT_HANDLE handle, FTDCB* settings)
{
    return available(P_FT_W32_SetCommState) ? P_FT_W32_SetCommState(handle, settings) : FALSE;
}

BOOL WINAPI FT_W32_SetCommTimeouts(FT_HANDLE handle, FTTIMEOUTS* timeouts)
{
    return available(P_FT_W32_SetCommTimeouts) ? P_FT_W32_SetCommTimeouts(handle, timeouts) : FALSE;
}

BOOL WINAPI FT_W32_SetupComm(FT_HANDLE handle, DWORD inQueue, DWORD outQueue)
{
    return available(P_FT_W32_SetupComm) ? P_FT_W32_SetupComm(handle, inQueue, outQueue) : FALSE;
}
