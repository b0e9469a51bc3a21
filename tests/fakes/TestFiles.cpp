/*
 * Keeps one scratch folder per process. It is made on first use inside the system temporary folder
 * and removed with all its contents when static objects are destroyed at exit. Every helper places
 * its files in it by name, so two tests that use the same name write the same file.
 */
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {
struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        static unsigned counter = 0;
        auto base = fs::temp_directory_path();
        // Retries with a new name until create_directory reports that it made the folder, so an
        // existing folder is never reused. The counter makes each try differ even when the random
        // number repeats.
        for (;;) {
            path =
                base / ("korvanta-tests-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
            if (fs::create_directory(path))
                break;
        }
    }
    ~ScratchFolder()
    {
        // The error_code overload keeps a failed removal at exit from throwing.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& scratch()
{
    static ScratchFolder folder;
    return folder.path;
}
} // namespace

std::string TestFiles_path(const std::string& name) { return (scratch() / name).string(); }

std::string TestFiles_write(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::string path = TestFiles_path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::string TestFiles_write(const std::string& name, const std::string& text)
{
    return TestFiles_write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string TestFiles_freshFolder(const std::string& name)
{
    const std::string folder = TestFiles_path(name);
    // remove_all also succeeds on a missing folder, so the first call and any later call both end
    // with an empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void TestFiles_makeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    fs::create_directories(folder);
    for (const std::string& name : names)
        std::ofstream(fs::path(folder) / name) << "x";
}
