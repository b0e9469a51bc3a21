#include "platform/linux/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ProgramFolder_find(const char* executablePath)
{
    if (!executablePath || !*executablePath)
        return std::string();
    std::error_code error;
    fs::path executable = fs::weakly_canonical(fs::absolute(executablePath, error), error);
    if (error)
        return std::string();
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
