/*
 * Finds the folder of the running executable and keeps it only if every path built from it still
 * fits MAX_PATH.
 */
#include "platform/win32/ProgramFolder.h"

#include <cstring>
#include <string>
#include <windows.h>

#include "platform/Settings.h"

int ProgramFolder_fromModulePath(const char* modulePath, Chars* folder)
{
    const char* lastSeparator = std::strrchr(modulePath, '\\');
    if (!lastSeparator)
        return 0;
    // The length keeps the backslash: for "C:\App\prog.exe" it is 7, giving "C:\App\"; 7 + 16 <
    // 260, so it is accepted, and >= leaves room for the NUL.
    const size_t length = static_cast<size_t>(lastSeparator - modulePath) + 1;
    if (length + std::strlen(PROGRAM_FOLDER_LONGEST_TAIL) >= MAX_PATH)
        return 0;
    return Chars_set(folder, std::string(modulePath, length).c_str());
}

int Settings_getProgramFolder(Chars* folder)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that filled the whole buffer has been cut short.
    if (length == 0 || length >= sizeof path)
        return 0;
    return ProgramFolder_fromModulePath(path, folder);
}
