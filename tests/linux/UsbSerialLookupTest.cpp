// Finding the USB serial converter by its product string, in made-up sysfs trees laid out as
// the kernel lays out usb-serial (ttyUSB), CDC ACM (ttyACM), platform UARTs and virtual ttys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ErrorCodes.h"
#include "fakes/TestFiles.h"
#include "platform/SerialPort.h"
#include "platform/linux/UsbSerialLookup.h"

namespace fs = std::filesystem;

namespace {

// The product string every lookup in this file searches for. Per the Products cases below, a
// device's product file must equal it exactly, with at most one trailing newline allowed.
const char* const FTDI = "USB <-> Serial";

// Each test gets its own sysfs tree with a class/tty folder and a USB host controller hub. The
// lookup is pointed at that tree for the whole test and reset in TearDown.
class UsbSerialLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and the test name in the folder name keep parallel runs and different
        // tests apart. The remove_all below also clears a tree left behind by an earlier run that
        // stopped before TearDown.
        root = fs::path(TestFiles_path("sys-" + std::to_string(::getpid()) + "-" + name));
        fs::remove_all(root);
        fs::create_directories(root / "class" / "tty");
        // The hub has its own idVendor and product files. A lookup that climbed past the
        // converter's device would reach them, which
        // TheHubsProductDoesNotCountForADeviceWithoutOne checks.
        hub = root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1";
        writeFile(hub / "idVendor", "1d6b\n");
        writeFile(hub / "product", "xHCI Host Controller\n");
        // Device names found under this tree are reported with "/dev" in front.
        // TheDeviceFolderCanBeMoved changes only that second root.
        UsbSerialLookup_setRoots(root.c_str(), "/dev");
    }
    void TearDown() override
    {
        // Nulls go back in before the tree is removed, so no later test searches a folder that no
        // longer exists.
        UsbSerialLookup_setRoots(nullptr, nullptr);
        fs::remove_all(root);
    }

    static void writeFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        // The file is binary, so the text lands byte for byte with no newline conversion. The
        // product cases rely on the exact bytes.
        std::ofstream(path, std::ios::binary) << text;
    }

    // The class entry of a tty whose "device" is `device`, laid out as the kernel does it.
    void addTty(const std::string& name, const fs::path& device)
    {
        const fs::path tty = device / "tty" / name;
        fs::create_directories(tty);
        // Both links are relative, as the kernel makes them, so they resolve wherever the tree
        // sits. The "device" link leads from the tty folder back up to its device, and the class
        // entry leads from class/tty to the tty folder.
        fs::create_directory_symlink(fs::relative(device, tty), tty / "device");
        fs::create_directory_symlink(fs::relative(tty, root / "class" / "tty"), root / "class" / "tty" / name);
    }

    // A USB device on port `port` of the hub, with this product file content (none: no file).
    fs::path addUsbDevice(const std::string& port, const char* product)
    {
        // Devices are named "1-<port>" under the hub. The idVendor file sits beside the product
        // file in that device folder.
        const fs::path device = hub / ("1-" + port);
        writeFile(device / "idVendor", "0403\n");
        if (product)
            writeFile(device / "product", product);
        return device;
    }

    // A usb-serial converter (ttyUSB): the tty hangs below a port device below the interface.
    void addUsbSerial(const std::string& name, const std::string& port, const char* product)
    {
        // The tty sits two folders below the device: below the interface "1-N:1.0" and then a port
        // folder named like the tty. The lookup must climb past both to reach the product file.
        const fs::path portDevice = addUsbDevice(port, product) / ("1-" + port + ":1.0") / name;
        fs::create_directories(portDevice);
        addTty(name, portDevice);
    }

    std::string find(size_t size = 256)
    {
        // The buffer is filled with '#' rather than zeros. The name is then only read as far as
        // the lookup's own terminator goes.
        std::vector<char> name(size, '#');
        const ErrorCode result = SerialPort_findUsb(FTDI, name.data(), name.size());
        // Per the tests below, ERROR_PORT_OPEN covers no match, a missing sysfs root and a name
        // too long for the buffer. Any other code shows up as "error N" and fails the comparison.
        if (result == ERROR_PORT_OPEN)
            return "not found";
        return result == ERROR_NONE ? std::string(name.data()) : "error " + std::to_string(result);
    }

    fs::path root;
    fs::path hub;
};

TEST_F(UsbSerialLookup, FindsTheConverterAmongOtherTtys)
{
    addTty("tty0", root / "devices" / "virtual" / "tty" / "tty0-parent");
    // The ptmx class entry gets no "device" link at all, so the lookup meets an entry it has
    // nothing to climb from.
    fs::create_directories(root / "devices" / "virtual" / "tty" / "ptmx");
    fs::create_directory_symlink(fs::relative(root / "devices" / "virtual" / "tty" / "ptmx", root / "class" / "tty"),
                                 root / "class" / "tty" / "ptmx");
    fs::create_directories(root / "devices" / "platform" / "serial8250");
    addTty("ttyS0", root / "devices" / "platform" / "serial8250");
    // The converter with another product comes first, so a match must come from the product and
    // not from being the first ttyUSB.
    addUsbSerial("ttyUSB0", "1", "Other Converter\n");
    addUsbSerial("ttyUSB1", "2", "USB <-> Serial\n");
    EXPECT_EQ(find(), "/dev/ttyUSB1");
}

TEST_F(UsbSerialLookup, FindsAConverterThatIsAModem)
{
    const fs::path device = addUsbDevice("3", "USB <-> Serial\n");
    fs::create_directories(device / "1-3:1.0");
    addTty("ttyACM0", device / "1-3:1.0");
    EXPECT_EQ(find(), "/dev/ttyACM0");
}

TEST_F(UsbSerialLookup, SeveralConvertersGiveTheFirstInCountingOrder)
{
    // ttyUSB1 is ruled out by its product. Of 10, 3 and 2 the smallest number wins, giving
    // ttyUSB2. Plain string order would have picked ttyUSB10, since "1" sorts before "2", and
    // creation order would have picked it too.
    addUsbSerial("ttyUSB10", "1", "USB <-> Serial\n");
    addUsbSerial("ttyUSB3", "2", "USB <-> Serial\n");
    addUsbSerial("ttyUSB2", "3", "USB <-> Serial\n");
    addUsbSerial("ttyUSB1", "4", "Something Else\n");
    EXPECT_EQ(find(), "/dev/ttyUSB2");
}

struct ProductCase {
    const char* name;
    const char* product;
    bool found;
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ProductCase& c, std::ostream* out) { *out << c.name; }

class UsbSerialProduct : public UsbSerialLookup, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(UsbSerialProduct, MustMatchByteForByte)
{
    addUsbSerial("ttyUSB0", "1", GetParam().product);
    EXPECT_EQ(find(), GetParam().found ? "/dev/ttyUSB0" : "not found");
}

// Each case's name becomes its test name through the lambda. A nullptr product means addUsbDevice
// writes no product file at all.
INSTANTIATE_TEST_SUITE_P(Products, UsbSerialProduct,
                         ::testing::Values(ProductCase{"WithLineEnd", "USB <-> Serial\n", true},
                                           ProductCase{"WithoutLineEnd", "USB <-> Serial", true},
                                           ProductCase{"LowerCase", "usb <-> serial\n", false},
                                           ProductCase{"Longer", "USB <-> Serial Cable\n", false},
                                           ProductCase{"Shorter", "USB <-> Seria\n", false},
                                           ProductCase{"LeadingSpace", " USB <-> Serial\n", false},
                                           ProductCase{"TwoLineEnds", "USB <-> Serial\n\n", false},
                                           ProductCase{"Empty", "", false},
                                           ProductCase{"NoProductFile", nullptr, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(UsbSerialLookup, TheHubsProductDoesNotCountForADeviceWithoutOne)
{
    // The hub now holds the matching product. The converter below it has none, and the result must
    // still be "not found".
    writeFile(hub / "product", "USB <-> Serial\n");
    addUsbSerial("ttyUSB0", "1", nullptr);
    EXPECT_EQ(find(), "not found");
}

TEST_F(UsbSerialLookup, NoConverterAndNoSysfsAreOpenFailures)
{
    EXPECT_EQ(find(), "not found");
    // A root that does not exist gives the same result as a tree with no converter.
    UsbSerialLookup_setRoots((root / "missing").c_str(), "/dev");
    EXPECT_EQ(find(), "not found");
}

TEST_F(UsbSerialLookup, ANameThatDoesNotFitIsAnOpenFailure)
{
    addUsbSerial("ttyUSB0", "1", "USB <-> Serial\n");
    // sizeof "/dev/ttyUSB0" is 13, the 12 characters plus the terminator, so the name just fits.
    // With 12 it does not fit, and the lookup reports not found instead of cutting the name short.
    EXPECT_EQ(find(sizeof "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(find(sizeof "/dev/ttyUSB0" - 1), "not found");
}

TEST_F(UsbSerialLookup, TheDeviceFolderCanBeMoved)
{
    addUsbSerial("ttyUSB0", "1", "USB <-> Serial\n");
    // Only the prefix of the reported name changes; the sysfs tree stays the same.
    UsbSerialLookup_setRoots(root.c_str(), "/tmp/devices");
    EXPECT_EQ(find(), "/tmp/devices/ttyUSB0");
}

} // namespace
