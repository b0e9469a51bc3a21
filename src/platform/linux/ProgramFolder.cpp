/*
 * Finds the program's data folder two levels up from its executable. The running program's own
 * path is read from /proc/self/exe.
 */
#include "platform/linux/ProgramFolder.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

std::string ProgramFolder_find(const char* executablePath)
{
    if (!executablePath || !*executablePath)
        return std::string();
    std::error_code error;
    // Links are resolved first. Any error gives an empty result.
    fs::path executable = fs::weakly_canonical(fs::absolute(executablePath, error), error);
    if (error)
        return std::string();
    // For "/usr/local/bin/prog" this is "/usr/local", and the two candidates follow under it.
    const fs::path parent = executable.parent_path().parent_path();
    for (const fs::path& folder : {parent / "share" / "korvanta", parent / "korvanta"}) {
        if (fs::is_directory(folder, error)) {
            fs::path withSeparator = folder;
            withSeparator += fs::path::preferred_separator;
            return withSeparator.string();
        }
    }
    return std::string();
}

std::string ProgramFolder_findForThisProgram()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = 0;
    return ProgramFolder_find(path);
}
