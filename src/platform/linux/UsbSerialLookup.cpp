// Finds the tty of a USB serial converter by the product string its USB device reports:
// /sys/class/tty/<name>/device leads into the USB interface, whose parent USB device (the
// first folder up that has an idVendor file) holds the product string.

#include "platform/linux/UsbSerialLookup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/ErrorCodes.h"
#include "platform/SerialPort.h"

namespace fs = std::filesystem;

// Where the lookup looks; UsbSerialLookup_setRoots changes them, and null there restores "/sys" or
// "/dev".
static std::string sysfsRoot = "/sys";
static std::string devRoot = "/dev";

void UsbSerialLookup_setRoots(const char* sysfs, const char* dev)
{
    sysfsRoot = sysfs ? sysfs : "/sys";
    devRoot = dev ? dev : "/dev";
}

// The pointer is into the static string and stays valid until the next UsbSerialLookup_setRoots.
const char* UsbSerialLookup_devRoot() { return devRoot.c_str(); }

// The USB device's product string; nothing when the tty is not on a USB device or it has none.
static std::optional<std::string> productOf(const fs::path& tty, const fs::path& root)
{
    std::error_code error;
    // canonical resolves the device link, so the climb below walks the real device tree instead of
    // the class folder.
    fs::path folder = fs::canonical(tty / "device", error);
    if (error)
        return std::nullopt;
    // Climbs one folder at a time, stopping at the canonical sysfs root, at an empty path, or at
    // the filesystem root, where a path equals its parent.
    for (; !folder.empty() && folder != root && folder != folder.parent_path(); folder = folder.parent_path()) {
        if (!fs::exists(folder / "idVendor", error))
            continue;
        std::ifstream file(folder / "product", std::ios::binary);
        // The first folder with idVendor decides: without a readable product file the answer is
        // nothing, and no folder further up is tried.
        if (!file)
            return std::nullopt;
        std::string product((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!product.empty() && product.back() == '\n')
            product.pop_back();
        return product;
    }
    return std::nullopt;
}

// Orders names as people count: ttyUSB2 before ttyUSB10.
static bool countingOrder(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            // Leading zeros are dropped, then a shorter number is smaller: "2" against "10" puts
            // ttyUSB2 first, while "02" and "2" tie and the walk goes on.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // After a common stretch the shorter rest comes first; plain text order breaks any remaining
    // tie, such as "x02" against "x2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

ErrorCode SerialPort_findUsb(const char* product, char* name, size_t size)
{
    std::error_code error;
    // Made canonical so that productOf's stop test meets the same resolved path that its climb
    // produces.
    const fs::path root = fs::canonical(sysfsRoot, error);
    if (error)
        return ERROR_PORT_OPEN;
    std::vector<std::string> ttys;
    for (fs::directory_iterator it(root / "class" / "tty", error), end; !error && it != end; it.increment(error))
        ttys.push_back(it->path().filename().string());
    // Sorted so that, when several converters report the same product, the first in counting order
    // is chosen.
    std::sort(ttys.begin(), ttys.end(), countingOrder);
    for (const std::string& tty : ttys) {
        if (productOf(root / "class" / "tty" / tty, root) != product)
            continue;
        const std::string path = (fs::path(devRoot) / tty).string();
        // The path and its terminating zero must fit: "/dev/ttyUSB0" has 12 characters, so `size`
        // must be at least 13.
        if (path.size() + 1 > size)
            return ERROR_PORT_OPEN;
        std::memcpy(name, path.c_str(), path.size() + 1);
        return ERROR_NONE;
    }
    return ERROR_PORT_OPEN;
}
