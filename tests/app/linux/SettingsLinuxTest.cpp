// The configuration store over the Linux settings: a user's file over the system-wide one,
// the data folder, and the serial ports of a made-up sysfs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "core/FileList.h"
#include "fakes/TestFiles.h"
#include "platform/linux/SettingsLinux.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const std::string systemSettings = "[Keyboard]\n"
                                   "KeyboardEventDelay=10\n"
                                   "ConnectionsFailed=0\n"
                                   "RepeatRateDelay=106\n"
                                   "BoosterFolder=/srv/boosters\n"
                                   "ActivePort=/dev/ttyUSB0\n"
                                   "ActiveFiles=lDeutsch;sZahlen\n";

class SettingsLinuxTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path user;
    fs::path system;

    void SetUp() override
    {
        root = TestFiles_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        user = root / "home" / ".config" / "korvanta" / "korvanta.ini";
        system = root / "etc" / "korvanta" / "korvanta.ini";
        SettingsLinux_setFiles(user.c_str(), system.c_str());
        SettingsLinux_setProgramFolder((root / "share" / "korvanta").string().append("/").c_str());
        SettingsLinux_setDeviceRoots((root / "sys").c_str(), (root / "dev").c_str());
    }
    void TearDown() override
    {
        SettingsLinux_setFiles(nullptr, nullptr);
        SettingsLinux_setProgramFolder(nullptr);
        SettingsLinux_setDeviceRoots(nullptr, nullptr);
    }
};

TEST_F(SettingsLinuxTest, ReadsTheSystemWideSettingsUntilTheUserChangesOne)
{
    write(system, systemSettings);
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_STREQ(GetActivePort(), "/dev/ttyUSB0");
    EXPECT_EQ(GetLanguageFolder(), (root / "share" / "korvanta" / "language").string());
    EXPECT_FALSE(fs::exists(user));

    ASSERT_EQ(SetConnectionsFailed(1), 1);
    EXPECT_EQ(contentsOf(system), systemSettings);
    write(system, "[Keyboard]\nActivePort=/dev/ttyS0\n"); // the user's file counts from now on
    ASSERT_EQ(ReadConfiguration(), 1);
    EXPECT_EQ(GetConnectionsFailed(), 1);
    EXPECT_STREQ(GetActivePort(), "/dev/ttyUSB0");
}

TEST_F(SettingsLinuxTest, TheUsersFileIsUsedAsItIs)
{
    write(system, systemSettings);
    write(user, "[Keyboard]\nKeyboardEventDelay=3\n");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "ConnectionsFailed"); // not taken from the system's file
    EXPECT_EQ(GetKeyboardEventDelay(), 3);
}

TEST_F(SettingsLinuxTest, WithoutAnySettingsNothingIsReadOrCreated)
{
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetMissingSettingText(), "No settings were found.");
    EXPECT_EQ(SetActivePort("/dev/ttyS0"), 0);
    EXPECT_FALSE(fs::exists(root));
}

// A settings file that is there but cannot be read is named with the reason, not reported as
// missing. (A folder where the file should be cannot be read even by the superuser.)
TEST_F(SettingsLinuxTest, AnUnreadableSettingsFileIsNamedWithTheReason)
{
    write(system, systemSettings);
    fs::create_directories(user);
    EXPECT_EQ(ReadConfiguration(), 1) << "the system's settings are still read";
    fs::remove(system);
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetMissingSettingText(), "The settings could not be read: the settings file " + user.string() +
                                           " cannot be read: Is a directory.");

    fs::remove(user);
    write(user, "KeyboardEventDelay=3\n");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_EQ(GetMissingSettingText(),
              "The settings could not be read: the settings file " + user.string() + " has no [Keyboard] section.");
}

TEST_F(SettingsLinuxTest, WithoutTheDataFolderTheProgramFolderIsMissing)
{
    write(user, systemSettings);
    SettingsLinux_setProgramFolder("");
    EXPECT_EQ(ReadConfiguration(), 0);
    EXPECT_STREQ(GetMissingSetting(), "program folder");
}

TEST_F(SettingsLinuxTest, ListsTheSerialPortsOfTheSystemThenTheUsbPort)
{
    write(user, systemSettings);
    fs::create_directories(root / "sys" / "class" / "tty" / "ttyUSB0" / "device");
    write(root / "dev" / "ttyUSB0", "");
    ASSERT_EQ(ReadConfiguration(), 1);
    FileList* ports = FileList_create();
    ASSERT_EQ(GetAvailablePorts(ports), 1);
    ASSERT_EQ(FileList_getCount(ports), 2);
    EXPECT_EQ(FileList_getName(ports, 0), (root / "dev" / "ttyUSB0").string());
    EXPECT_STREQ(FileList_getName(ports, 1), "USB <-> Serial");
    EXPECT_EQ(FileList_getType(ports, 1), 'u');
    FileList_delete(ports);
}

} // namespace
