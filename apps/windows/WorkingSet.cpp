#include "WorkingSet.h"

#include <windows.h>

void TrimWorkingSet()
{
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    if (!process)
        return;
    // Both limits all ones: remove as many pages as possible.
    SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    CloseHandle(process);
}
