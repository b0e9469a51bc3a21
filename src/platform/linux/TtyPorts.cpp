/*
 * Walks sysfsRoot/class/tty and keeps the entries that pass isPort: a ttyS, ttyUSB or ttyACM name
 * with only digits after the prefix, a device link, a device file under devRoot and, for ttyS
 * only, not a placeholder UART. The kept names are sorted with countingOrder and appended to the
 * list as devRoot paths.
 */
#include "platform/linux/TtyPorts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool hasNumberAfter(const std::string& name, const std::string& prefix)
{
    // The name must be longer than the prefix, so a bare "ttyS" fails, and every character after
    // it must be a digit, so "ttyS1a" fails.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The number in a sysfs attribute file; -1 when it cannot be read.
long readNumber(const fs::path& file)
{
    FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f)
        return -1;
    long value = -1;
    if (std::fscanf(f, "%ld", &value) != 1)
        value = -1;
    std::fclose(f);
    return value;
}

bool isPlaceholderUart(const fs::path& tty)
{
    std::error_code error;
    const fs::path type = tty / "type";
    // A type file settles it alone: 0 is a placeholder, while any other number or an unreadable
    // file (-1) counts as a real UART.
    if (fs::exists(type, error))
        return readNumber(type) == 0;
    const fs::path driver = fs::read_symlink(tty / "device" / "driver", error);
    // Without a type file, a driver link that cannot be read counts as a placeholder, as does one
    // whose target is named serial8250.
    return error || driver.filename() == "serial8250";
}

bool isPort(const fs::path& tty, const std::string& name, const fs::path& devRoot)
{
    std::error_code error;
    const bool uart = hasNumberAfter(name, "ttyS");
    if (!uart && !hasNumberAfter(name, "ttyUSB") && !hasNumberAfter(name, "ttyACM"))
        return false;
    if (!fs::exists(tty / "device", error) || !fs::exists(devRoot / name, error))
        return false;
    return !uart || !isPlaceholderUart(tty);
}

// Orders names as people count: the digits of a name compare as a number.
bool countingOrder(const std::string& a, const std::string& b)
{
    const size_t ai = a.find_first_of("0123456789"), bi = b.find_first_of("0123456789");
    const std::string aStem = a.substr(0, ai), bStem = b.substr(0, bi);
    if (aStem != bStem)
        return aStem < bStem;
    const std::string an = a.substr(ai), bn = b.substr(bi);
    // Shorter digit runs come first: "2" against "10" has length 1 below 2, so ttyS2 sorts before
    // ttyS10; equal lengths compare as text.
    if (an.size() != bn.size())
        return an.size() < bn.size();
    return an < bn;
}

} // namespace

int TtyPorts_find(FileList* ports, const char* sysfsRoot, const char* devRoot)
{
    const fs::path ttys = fs::path(sysfsRoot) / "class" / "tty";
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets `error` before the first pass, so nothing is listed and
    // 1 is still returned; an error while stepping ends the walk with the names found so far.
    for (fs::directory_iterator it(ttys, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isPort(it->path(), name, devRoot))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), countingOrder);
    for (const std::string& name : names) {
        if (!FileList_addFile(ports, (fs::path(devRoot) / name).string().c_str(), 'c'))
            return 0;
    }
    return 1;
}
