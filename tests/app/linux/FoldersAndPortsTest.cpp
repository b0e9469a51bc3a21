/*
 * Tests the Linux search for the program's data folder and for serial ports, each on a made-up
 * tree under a fresh test folder. ProgramFolder_find takes the program's path and returns its data
 * folder with a trailing separator, or an empty string. TtyPorts_find walks the sysfs and /dev
 * roots it is given and adds each usable port's /dev path to a FileList with type 'c'.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "platform/linux/ProgramFolder.h"
#include "platform/linux/TtyPorts.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Removes any earlier contents and returns the canonical path, so links or relative parts in the
// test folder cannot upset exact path comparisons.
std::string freshFolder(const std::string& name)
{
    const fs::path folder = TestFiles_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return fs::canonical(folder).string();
}

// Creates the parent folders, then writes text to the file, which is empty by default.
void touch(const fs::path& file, const std::string& text = "")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Expected results end with the platform separator: folder /x/share/y gives "/x/share/y/".
std::string withSeparator(const fs::path& folder)
{
    fs::path p = folder;
    p += fs::path::preferred_separator;
    return p.string();
}

// A program in prefix/bin has its data in prefix/share, in a folder named after the program.
TEST(ProgramFolder, FindsTheInstalledDataFolder)
{
    const fs::path prefix = freshFolder("installed");
    touch(prefix / "bin" / "korvanta");
    fs::create_directories(prefix / "share" / "korvanta" / "language");
    EXPECT_EQ(ProgramFolder_find((prefix / "bin" / "korvanta").string().c_str()),
              withSeparator(prefix / "share" / "korvanta"));
}

// In a build tree the program sits in tools, and the data folder named after it is a sibling of
// tools.
TEST(ProgramFolder, FindsTheBuildTreesDataFolderNextToTheTools)
{
    const fs::path build = freshFolder("buildtree");
    touch(build / "tools" / "korvanta");
    fs::create_directories(build / "korvanta" / "language");
    EXPECT_EQ(ProgramFolder_find((build / "tools" / "korvanta").string().c_str()), withSeparator(build / "korvanta"));
}

// A plain file where the data folder would be does not count. Empty and null paths also give an
// empty result.
TEST(ProgramFolder, IsEmptyWhenThereIsNoDataFolder)
{
    const fs::path prefix = freshFolder("nodata");
    touch(prefix / "bin" / "korvanta");
    touch(prefix / "korvanta"); // a file of that name is not the folder
    EXPECT_EQ(ProgramFolder_find((prefix / "bin" / "korvanta").string().c_str()), "");
    EXPECT_EQ(ProgramFolder_find(""), "");
    EXPECT_EQ(ProgramFolder_find(nullptr), "");
}

#ifndef _WIN32
// The link in usr/local/bin is followed first, so the search starts from opt/bin and finds
// opt/share.
TEST(ProgramFolder, FollowsALinkToTheInstalledProgram)
{
    const fs::path root = freshFolder("linked");
    touch(root / "opt" / "bin" / "korvanta");
    fs::create_directories(root / "opt" / "share" / "korvanta");
    fs::create_directories(root / "usr" / "local" / "bin");
    fs::create_symlink(root / "opt" / "bin" / "korvanta", root / "usr" / "local" / "bin" / "korvanta");
    EXPECT_EQ(ProgramFolder_find((root / "usr" / "local" / "bin" / "korvanta").string().c_str()),
              withSeparator(root / "opt" / "share" / "korvanta"));
}
#endif

// A made-up sysfs and /dev: each tty with the files the port search looks at.
struct FakeTty {
    std::string name;
    bool device;        // sysfs has a device behind it
    const char* type;   // contents of its "type" file; null: no such file
    const char* driver; // the name its device's driver link points to; null: no link
    bool deviceFile;    // /dev has it
};

class TtyPortsTest : public ::testing::Test {
protected:
    // Member initializers run for each test, so every test starts from an emptied ttys folder.
    fs::path root = freshFolder("ttys");
    fs::path sysfs = root / "sys";
    fs::path dev = root / "dev";

    void make(const std::vector<FakeTty>& ttys)
    {
        fs::create_directories(sysfs / "class" / "tty");
        fs::create_directories(dev);
        for (const FakeTty& t : ttys) {
            const fs::path tty = sysfs / "class" / "tty" / t.name;
            fs::create_directories(tty);
            if (t.device)
                fs::create_directories(tty / "device");
            if (t.type)
                touch(tty / "type", t.type);
            if (t.driver) {
                fs::create_directories(sysfs / "bus" / "drivers" / t.driver);
                // The link is made inside the device folder, so an entry with a driver also needs
                // device set.
                fs::create_directory_symlink(sysfs / "bus" / "drivers" / t.driver, tty / "device" / "driver");
            }
            if (t.deviceFile)
                touch(dev / t.name);
        }
    }

    // Besides returning the names, this checks that every entry has type 'c' and that the search
    // returned expectedResult.
    std::vector<std::string> found(int expectedResult = 1)
    {
        FileList* list = FileList_create();
        EXPECT_EQ(TtyPorts_find(list, sysfs.string().c_str(), dev.string().c_str()), expectedResult);
        std::vector<std::string> names;
        for (int i = 0; i < FileList_getCount(list); ++i) {
            EXPECT_EQ(FileList_getType(list, i), 'c');
            names.push_back(FileList_getName(list, i));
        }
        FileList_delete(list);
        return names;
    }

    std::string port(const char* name) { return (dev / name).string(); }
};

// Kept: ttyS with a nonzero type, and ttyUSB and ttyACM ports, each with a device and a /dev file.
// Results sort by prefix and then by number as a count, so ttyUSB2 comes before ttyUSB10. ttySx,
// consoles and tty1 are left out.
TEST_F(TtyPortsTest, ListsRealUartsAndUsbPortsInCountingOrder)
{
    make({
        {"ttyUSB10", true, nullptr, nullptr, true},
        {"ttyUSB2", true, nullptr, nullptr, true},
        {"ttyS0", true, "4", nullptr, true}, // a 16550A
        {"ttyS4", true, "0", nullptr, true}, // no UART behind it
        {"ttyS1", true, "0", nullptr, true},
        {"ttyS12", true, "4", nullptr, true},
        {"ttyACM0", true, nullptr, nullptr, true},
        {"tty1", true, nullptr, nullptr, true},     // a console
        {"ttyUSB3", true, nullptr, nullptr, false}, // no device file
        {"ttyUSB4", false, nullptr, nullptr, true}, // nothing behind it
        {"ttySx", true, "4", nullptr, true},
        {"console", false, nullptr, nullptr, true},
    });
    EXPECT_EQ(found(), (std::vector<std::string>{port("ttyACM0"), port("ttyS0"), port("ttyS12"), port("ttyUSB2"),
                                                 port("ttyUSB10")}));
}

// With no class/tty folder the search still returns 1, with an empty list.
TEST_F(TtyPortsTest, ListsNothingWithoutSysfs) { EXPECT_EQ(found(), std::vector<std::string>{}); }

#ifndef _WIN32
// Without a "type" file only the driver tells a UART from a placeholder.
TEST_F(TtyPortsTest, TellsPlaceholderUartsByTheirDriverWhenTheyHaveNoTypeFile)
{
    // With no type file, driver "serial" keeps ttyS0, while serial8250 or no driver drops the
    // port. A nonzero type keeps ttyS3 despite serial8250.
    make({
        {"ttyS0", true, nullptr, "serial", true},     // a port the firmware announced
        {"ttyS1", true, nullptr, "serial8250", true}, // one of the ports kept in reserve
        {"ttyS2", true, nullptr, nullptr, true},      // no driver at all
        {"ttyS3", true, "2", "serial8250", true},     // the type file wins: a UART was found
    });
    EXPECT_EQ(found(), (std::vector<std::string>{port("ttyS0"), port("ttyS3")}));
}
#endif

} // namespace
