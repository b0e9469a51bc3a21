// Waiting for a port to appear, in a scratch folder: the port's entry made and removed as a
// file and as a link, its folders made late and removed, and the USB converter in a made-up
// sysfs tree.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/TestFiles.h"
#include "platform/linux/PortWatch.h"
#include "platform/linux/UsbSerialLookup.h"

namespace fs = std::filesystem;

namespace {

class PortWatchTest : public ::testing::Test {
protected:
    fs::path root;
    PortWatch* watch = nullptr;

    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::path(TestFiles_path("watch-" + std::to_string(::getpid()) + "-" + name));
        fs::remove_all(root);
        fs::create_directories(root);
        watch = PortWatch_create();
        ASSERT_NE(watch, nullptr);
    }
    void TearDown() override
    {
        PortWatch_delete(watch);
        UsbSerialLookup_setRoots(nullptr, nullptr);
        fs::remove_all(root);
    }

    // Whether the descriptor wakes a poll within `milliseconds`.
    bool wakes(int milliseconds = 2000)
    {
        pollfd ready{PortWatch_fd(watch), POLLIN, 0};
        return poll(&ready, 1, milliseconds) == 1;
    }

    // Waits for the wake-up that a change brings, then handles it.
    int presentAfterWake()
    {
        EXPECT_TRUE(wakes()) << "no wake-up for a change in " << watch->folder;
        return PortWatch_handle(watch);
    }

    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
};

TEST_F(PortWatchTest, WakesWhenThePortsFileOrLinkAppearsAndTellsWhenItIsGone)
{
    const fs::path port = root / "ttyKV0";
    ASSERT_EQ(PortWatch_follow(watch, port.c_str(), 0), 1);
    EXPECT_EQ(watch->folder, root.string());
    EXPECT_EQ(PortWatch_isPresent(watch), 0);
    EXPECT_FALSE(wakes(50)); // nothing happened: no wake-up

    touch(port);
    EXPECT_EQ(presentAfterWake(), 1);
    fs::remove(port); // going needs no wake-up: only coming is waited for
    EXPECT_EQ(PortWatch_isPresent(watch), 0);

    // A link, as the simulator's port or /dev/serial/by-id: present while it leads somewhere.
    const fs::path target = root / "pts-7";
    fs::create_symlink(target, port);
    EXPECT_EQ(presentAfterWake(), 0); // a link to nothing is no port
    touch(target);
    EXPECT_EQ(presentAfterWake(), 1);
    fs::remove(port);
    EXPECT_EQ(PortWatch_isPresent(watch), 0);
    fs::create_symlink(target, port);
    EXPECT_EQ(presentAfterWake(), 1);
}

// A port whose folders do not exist yet (/dev/serial/by-id before the first USB device):
// the nearest folder that exists is watched, and the watch moves down as they appear and
// back up when they go.
TEST_F(PortWatchTest, FollowsTheFoldersOnThePortsWayAsTheyComeAndGo)
{
    const fs::path byId = root / "serial" / "by-id";
    const fs::path port = byId / "usb-Korvanta-if00";
    ASSERT_EQ(PortWatch_follow(watch, port.c_str(), 0), 1);
    EXPECT_EQ(watch->folder, root.string());

    fs::create_directory(root / "serial");
    EXPECT_EQ(presentAfterWake(), 0);
    EXPECT_EQ(watch->folder, (root / "serial").string());
    fs::create_directory(byId);
    EXPECT_EQ(presentAfterWake(), 0);
    EXPECT_EQ(watch->folder, byId.string());
    touch(port);
    EXPECT_EQ(presentAfterWake(), 1);

    fs::remove_all(root / "serial");
    EXPECT_EQ(presentAfterWake(), 0);
    // The events of the removal may come in more than one read.
    while (wakes(100))
        PortWatch_handle(watch);
    EXPECT_EQ(watch->folder, root.string());

    // Made at once, folders and port: found although the watch was still far up.
    fs::create_directories(byId);
    touch(port);
    EXPECT_EQ(presentAfterWake(), 1);
    EXPECT_EQ(watch->folder, byId.string());
}

TEST_F(PortWatchTest, APortThatIsThereAlreadyIsPresentAndStopEndsTheWatching)
{
    const fs::path port = root / "ttyKV1";
    touch(port);
    ASSERT_EQ(PortWatch_follow(watch, port.c_str(), 0), 1);
    EXPECT_EQ(PortWatch_isPresent(watch), 1);

    PortWatch_stop(watch);
    EXPECT_EQ(PortWatch_isPresent(watch), 0);
    EXPECT_EQ(PortWatch_handle(watch), 0); // reads the notice of the removed watch
    touch(root / "other");
    EXPECT_FALSE(wakes(100));
}

// The USB converter: found through sysfs, its device file in the device folder. Anything new
// in the device folder looks it up again.
TEST_F(PortWatchTest, TheUsbPortIsLookedUpAgainWhenADeviceFileAppears)
{
    const fs::path sys = root / "sys";
    const fs::path dev = root / "dev";
    fs::create_directories(sys / "class" / "tty");
    fs::create_directories(dev);
    UsbSerialLookup_setRoots(sys.c_str(), dev.c_str());
    const char* product = "USB <-> Serial";
    ASSERT_EQ(PortWatch_follow(watch, product, 1), 1);
    EXPECT_EQ(watch->folder, dev.string());
    EXPECT_EQ(PortWatch_isPresent(watch), 0);

    // The converter is plugged in: sysfs knows it, then its device file is made.
    const fs::path device = sys / "devices" / "usb1" / "1-2";
    std::ofstream(device.parent_path() / "idVendor") << "1d6b\n";
    fs::create_directories(device / "1-2:1.0" / "ttyUSB3" / "tty" / "ttyUSB3");
    std::ofstream(device / "idVendor") << "0403\n";
    std::ofstream(device / "product") << product << "\n";
    const fs::path tty = device / "1-2:1.0" / "ttyUSB3" / "tty" / "ttyUSB3";
    fs::create_directory_symlink(fs::relative(device / "1-2:1.0" / "ttyUSB3", tty), tty / "device");
    fs::create_directory_symlink(fs::relative(tty, sys / "class" / "tty"), sys / "class" / "tty" / "ttyUSB3");
    EXPECT_EQ(PortWatch_isPresent(watch), 0); // no device file yet
    touch(dev / "ttyUSB3");
    EXPECT_EQ(presentAfterWake(), 1);
    fs::remove(dev / "ttyUSB3");
    EXPECT_EQ(PortWatch_isPresent(watch), 0);
}

} // namespace
