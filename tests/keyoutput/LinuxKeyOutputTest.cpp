/*
 * Tests how the Linux key output is chosen among x11, uinput, text and auto. DISPLAY is removed,
 * and uinput is served by the in-memory fake at /dev/fake-uinput. Each case calls
 * LinuxKeyOutput_choose and then checks the returned kind, the error text written to the buffer,
 * and how the PlatformKeys_ calls behave with the chosen output. SetUp resets the fake and sets
 * its path. TearDown closes the output, clears the text stream and uinput path, and puts DISPLAY
 * back if it had been set.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FakeUinputSystem.h"
#include "platform/KeyOutput.h"
#include "platform/linux/KeyOutputLinux.h"

namespace {

// Runs with no X display reachable, whatever the environment has.
class LinuxKeyOutputChoice : public ::testing::Test {
protected:
    // hadDisplay tells an unset DISPLAY apart from an empty one, so TearDown restores exactly what
    // the environment had.
    std::string savedDisplay;
    bool hadDisplay = false;
    // Filled by LinuxKeyOutput_choose with the reason no output was taken; its size is passed with
    // it.
    char error[512] = {};

    void SetUp() override
    {
        if (const char* d = std::getenv("DISPLAY")) {
            hadDisplay = true;
            savedDisplay = d;
        }
        // Without DISPLAY, auto cannot reach an X server. Each case therefore gets the same result
        // whether or not the test runs under a desktop.
        unsetenv("DISPLAY");
        FakeUinput_reset();
        LinuxKeyOutput_setUinputPath("/dev/fake-uinput");
    }
    void TearDown() override
    {
        // Closing first leaves no output open for the next case, before the stream and path it may
        // use are cleared.
        LinuxKeyOutput_close();
        LinuxKeyOutput_setTextStream(nullptr);
        LinuxKeyOutput_setUinputPath(nullptr);
        if (hadDisplay)
            setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
};

TEST_F(LinuxKeyOutputChoice, WithoutDisplayAutoTakesUinput)
{
    // A null choice gives the same result as "auto" later in this case.
    EXPECT_EQ(LinuxKeyOutput_choose(nullptr, error, sizeof error), LINUX_KEY_OUTPUT_UINPUT) << error;
    EXPECT_EQ(FakeUinput_openedPath(), "/dev/fake-uinput");
    EXPECT_EQ(LinuxKeyOutput_current(), LINUX_KEY_OUTPUT_UINPUT);
    // A key-down ('Q', scan 0x10, flags 0) followed by a flush must produce events on the fake
    // device.
    PlatformKeys_sendKeyEvent('Q', 0x10, 0);
    PlatformKeys_flush();
    ASSERT_FALSE(FakeUinput_events().empty()) << "keys go to the virtual keyboard";
    EXPECT_EQ(LinuxKeyOutput_choose("auto", error, sizeof error), LINUX_KEY_OUTPUT_UINPUT);
    // Two successful chooses leave one descriptor open, which shows the first was closed when the
    // second was chosen.
    EXPECT_EQ(FakeUinput_openCount(), 1) << "choosing again closes the first output";
}

TEST_F(LinuxKeyOutputChoice, WithNothingAvailableTheErrorSaysWhatIsMissing)
{
    // The fake's open fails once with ENOENT, so auto finds neither X nor uinput. The message must
    // name each missing output, text included.
    FakeUinput_failOpen(ENOENT);
    EXPECT_EQ(LinuxKeyOutput_choose("auto", error, sizeof error), LINUX_KEY_OUTPUT_NONE);
    const std::string message = error;
    EXPECT_NE(message.find("DISPLAY is not set"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot open /dev/fake-uinput: No such file or directory"), std::string::npos) << message;
    EXPECT_NE(message.find("text output"), std::string::npos) << message;
    EXPECT_EQ(LinuxKeyOutput_current(), LINUX_KEY_OUTPUT_NONE);
    // With no output chosen, vkKeyScan answers -1 and the Num Lock state (0x90) reads 0.
    EXPECT_EQ(PlatformKeys_vkKeyScan('a'), -1);
    EXPECT_EQ(PlatformKeys_getKeyState(0x90), 0);
}

TEST_F(LinuxKeyOutputChoice, ForcedOutputsTakeOnlyThemselves)
{
    EXPECT_EQ(LinuxKeyOutput_choose("x11", error, sizeof error), LINUX_KEY_OUTPUT_NONE);
    // "(none)" takes the place of the display name when DISPLAY is unset.
    EXPECT_STREQ(error, "X display (none): DISPLAY is not set");
    EXPECT_TRUE(FakeUinput_openedPath().empty()) << "a forced output tries nothing else";

    // A display on which the connection attempt fails, so the error names it and says it cannot
    // connect.
    setenv("DISPLAY", ":65000", 1);
    EXPECT_EQ(LinuxKeyOutput_choose("x11", error, sizeof error), LINUX_KEY_OUTPUT_NONE);
    EXPECT_STREQ(error, "X display :65000: cannot connect");

    FakeUinput_failOpen(EACCES);
    EXPECT_EQ(LinuxKeyOutput_choose("uinput", error, sizeof error), LINUX_KEY_OUTPUT_NONE);
    // The uinput error ends with the strerror text of the errno the open failed with.
    EXPECT_STREQ(error, "cannot open /dev/fake-uinput: Permission denied");

    // An unknown name is rejected with the list of accepted names.
    EXPECT_EQ(LinuxKeyOutput_choose("speakers", error, sizeof error), LINUX_KEY_OUTPUT_NONE);
    EXPECT_STREQ(error, "unknown key output 'speakers': choose x11, uinput, text or auto");
}

TEST_F(LinuxKeyOutputChoice, TextOutputAnswersForAUsLayoutAndWritesToItsStream)
{
    char* data = nullptr;
    size_t size = 0;
    // open_memstream updates data and size at each flush, so the test can read them after
    // PlatformKeys_flush.
    FILE* stream = open_memstream(&data, &size);
    LinuxKeyOutput_setTextStream(stream);
    ASSERT_EQ(LinuxKeyOutput_choose("text", error, sizeof error), LINUX_KEY_OUTPUT_TEXT);
    EXPECT_STREQ(LinuxKeyOutput_name(LinuxKeyOutput_current()), "text");
    // 0x141 holds the Shift state 1 in the high byte and vk 0x41 in the low byte: capital A needs
    // Shift on a US layout.
    EXPECT_EQ(PlatformKeys_vkKeyScan('A'), 0x141);
    // US scan codes: vk 0x41 (A) gives 0x1E, and vk 0x25 (Left) gives 0x4B.
    EXPECT_EQ(PlatformKeys_mapVirtualKey(0x41), 0x1Eu);
    EXPECT_EQ(PlatformKeys_mapVirtualKey(0x25), 0x4Bu);
    // The text output reports Num Lock as on.
    EXPECT_EQ(PlatformKeys_getKeyState(0x90), 1);
    // Shift is held around the K press, so the stream receives a capital K. The releases write
    // nothing.
    PlatformKeys_sendKeyEvent(0x10, 0x2A, 0);
    PlatformKeys_sendKeyEvent('K', 0x25, 0);
    PlatformKeys_sendKeyEvent('K', 0x25, PLATFORM_KEY_UP);
    PlatformKeys_sendKeyEvent(0x10, 0x2A, PLATFORM_KEY_UP);
    PlatformKeys_flush();
    EXPECT_EQ(std::string(data, size), "K");
    LinuxKeyOutput_close();
    EXPECT_EQ(LinuxKeyOutput_current(), LINUX_KEY_OUTPUT_NONE);
    PlatformKeys_sendKeyEvent('K', 0x25, 0);
    PlatformKeys_flush();
    // Closing adds the line end. A key sent after close writes nothing, and the output kind is
    // back to none.
    EXPECT_EQ(std::string(data, size), "K\n") << "nothing more once closed";
    // The stream owns the buffer until fclose, so it is closed before data is freed.
    std::fclose(stream);
    std::free(data);
}

} // namespace
