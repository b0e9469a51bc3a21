/*
 * Checks how the single-instance lock picks its file and how taking it reports one of three
 * results: success, a lock already held, or a refusal with a reason. The path cases give the
 * runtime folder, the state folder and the home folder, in that order of preference, and expect an
 * empty path when none of them is usable. The fixture gives each test its own scratch folder,
 * named after the test, made fresh before and removed after. The take tests then check the modes
 * of what was made and the text of each refusal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "fakes/TestFiles.h"
#include "platform/linux/InstanceLock.h"

namespace {

struct PathCase {
    const char* runtimeDir;
    const char* stateHome;
    const char* home;
    const char* expected;
};

TEST(InstanceLock, TheFileLiesInAFolderOfTheUser)
{
    // Only absolute folders count. The relative runtime folder and the relative state folder fall
    // through to home/.local/state, and an empty string counts as unset. When home is relative as
    // well, the path comes out empty.
    const PathCase cases[] = {
        {"/run/user/1000", "/s", "/home/u", "/run/user/1000/korvanta.lock"},
        {nullptr, "/home/u/state", "/home/u", "/home/u/state/korvanta/korvanta.lock"},
        {"relative", "", "/home/u", "/home/u/.local/state/korvanta/korvanta.lock"},
        {nullptr, "state", "/home/u", "/home/u/.local/state/korvanta/korvanta.lock"},
        {nullptr, nullptr, nullptr, ""},
        {"", "x", "home", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(InstanceLock_path(c.runtimeDir, c.stateHome, c.home), c.expected)
            << (c.runtimeDir ? c.runtimeDir : "(unset)") << " " << (c.stateHome ? c.stateHome : "(unset)");
}

class InstanceLockFolder : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override
    {
        home = TestFiles_path("instance-lock-" +
                              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder may remain from an earlier run, so it is removed and made again.
        ASSERT_EQ(std::system(("rm -rf '" + home + "' && mkdir -p '" + home + "'").c_str()), 0);
    }
    // Write permission comes back first because one test leaves home at 0500, which would stop rm
    // from deleting anything inside it. The semicolon lets rm run even if chmod fails.
    void TearDown() override { std::system(("chmod -R u+w '" + home + "'; rm -rf '" + home + "'").c_str()); }
};

TEST_F(InstanceLockFolder, TheFirstCopyTakesTheLockAndASecondIsTold)
{
    const std::string path = InstanceLock_path(nullptr, nullptr, home.c_str());
    std::string why;
    EXPECT_EQ(InstanceLock_take(path, &why), INSTANCE_LOCK_TAKEN) << why;
    struct stat st {};
    ASSERT_EQ(stat((home + "/.local/state/korvanta").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is made for the user alone";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Taking the same path again, even from this same process, reports the lock as held.
    EXPECT_EQ(InstanceLock_take(path, &why), INSTANCE_LOCK_HELD);
}

// What another user could have put in the way: each is refused with a reason, and the lock
// is not taken through it.
TEST_F(InstanceLockFolder, AFileOrFolderThatIsNotPrivateIsRefusedWithAReason)
{
    const std::string target = home + "/target";
    ASSERT_EQ(std::system(("touch '" + target + "'").c_str()), 0);
    const struct {
        const char* name;
        std::string setup; // a shell command run in the folder `home`/lock
    } cases[] = {
        {"a symbolic link", "ln -s '" + target + "' korvanta.lock"},
        {"a fifo", "mkfifo korvanta.lock"},
        {"a folder", "mkdir korvanta.lock"},
        {"a folder others can write to", "chmod 0777 ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in the array, 0 to 3, names a separate folder for each case.
        const std::string folder = home + "/" + std::to_string(&c - cases);
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cd '" + folder + "' && " + c.setup).c_str()), 0);
        std::string why;
        EXPECT_EQ(InstanceLock_take(folder + "/korvanta.lock", &why), INSTANCE_LOCK_UNKNOWN);
        EXPECT_NE(why.find(folder), std::string::npos) << why;
    }
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "the link was not followed";
}

TEST_F(InstanceLockFolder, ALockFileOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string path = home + "/korvanta.lock";
    // Handing the file to another user needs root, which is why the test is skipped otherwise.
    ASSERT_EQ(std::system(("touch '" + path + "' && chown 65534 '" + path + "'").c_str()), 0);
    std::string why;
    EXPECT_EQ(InstanceLock_take(path, &why), INSTANCE_LOCK_UNKNOWN);
    EXPECT_NE(why.find("not a file of this user"), std::string::npos) << why;
}

TEST_F(InstanceLockFolder, AFolderThatCannotBeWrittenIsSaidSo)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    // Read and search only, so no lock file can be created in the folder.
    ASSERT_EQ(chmod(home.c_str(), 0500), 0);
    std::string why;
    EXPECT_EQ(InstanceLock_take(home + "/korvanta.lock", &why), INSTANCE_LOCK_UNKNOWN);
    EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST(InstanceLock, WithoutAnyFolderItCannotTell)
{
    std::string why;
    // An empty path, as InstanceLock_path gives when no folder is usable, must still come with a
    // reason.
    EXPECT_EQ(InstanceLock_take("", &why), INSTANCE_LOCK_UNKNOWN);
    EXPECT_FALSE(why.empty());
}

} // namespace
