/*
 * Checks the defaults of the recording platform that the other key tests run on: a US layout for
 * character-to-key lookup, and a scan code per virtual key. It also checks that the setters
 * override these defaults, and that a reset restores them, sets Num Lock back on and forgets
 * recorded events and clock reads.
 */
#include "KeyOutputTestSupport.h"

namespace {

struct LayoutCase {
    char c;
    int16_t result;
};

TEST(RecordingKeyOutput, DefaultLayoutIsUs)
{
    RecordingKeys_reset();
    // The low byte is the virtual key and 0x100 marks Shift, so 'A' is 0x141. '\n' also sets
    // 0x200. Characters with no key, such as 0xE9, 0x01 and 0x7F, give -1.
    const LayoutCase cases[] = {
        {'a', 0x41},  {'z', 0x5A},   {'A', 0x141}, {'Z', 0x15A},   {'0', 0x30},  {'9', 0x39},  {' ', 0x20},
        {')', 0x130}, {'!', 0x131},  {'@', 0x132}, {'^', 0x136},   {'(', 0x139}, {';', 0xBA},  {':', 0x1BA},
        {'=', 0xBB},  {'+', 0x1BB},  {',', 0xBC},  {'<', 0x1BC},   {'-', 0xBD},  {'_', 0x1BD}, {'.', 0xBE},
        {'>', 0x1BE}, {'/', 0xBF},   {'?', 0x1BF}, {'`', 0xC0},    {'~', 0x1C0}, {'[', 0xDB},  {'{', 0x1DB},
        {'\\', 0xDC}, {'|', 0x1DC},  {']', 0xDD},  {'}', 0x1DD},   {'\'', 0xDE}, {'"', 0x1DE}, {'\t', 0x09},
        {'\r', 0x0D}, {'\n', 0x20D}, {'\b', 0x08}, {'\x1B', 0x1B}, {'\xE9', -1}, {'\x01', -1}, {'\x7F', -1},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(PlatformKeys_vkKeyScan(c.c), c.result) << "character " << int(static_cast<unsigned char>(c.c));
}

TEST(RecordingKeyOutput, DefaultScanCodesFollowTheKeyboard)
{
    RecordingKeys_reset();
    const struct {
        unsigned vk;
        unsigned scan;
    } cases[] = {{0x41, 0x1E}, {0x51, 0x10}, {0x5A, 0x2C}, {0x31, 0x02}, {0x30, 0x0B}, {0x20, 0x39}, {0x08, 0x0E},
                 {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38}, {0x25, 0x4B}, {0x64, 0x4B}, {0x2E, 0x53}, {0xFF, 0x00}};
    for (auto c : cases)
        EXPECT_EQ(PlatformKeys_mapVirtualKey(c.vk), c.scan) << std::hex << c.vk;
}

TEST(RecordingKeyOutput, ResetRestoresDefaultsAndForgetsEvents)
{
    RecordingKeys_reset();
    RecordingKeys_setVkKeyScan('a', 0x0155);
    RecordingKeys_setScanCode(0x41, 0x77);
    RecordingKeys_setNumLock(0);
    // Makes read 1 through read 1 return 0, so the first clock read below gives 0.
    RecordingKeys_setClockZero(1, 1);
    PlatformKeys_sendKeyEvent(0x41, 0x77, 2);
    EXPECT_EQ(PlatformKeys_vkKeyScan('a'), 0x0155);
    EXPECT_EQ(PlatformKeys_mapVirtualKey(0x41), 0x77u);
    // Bit 0 of the state of key 0x90 is what NumlockActive reads. It is off after setNumLock(0)
    // and on again after the reset.
    EXPECT_EQ(PlatformKeys_getKeyState(0x90) & 1, 0);
    EXPECT_EQ(PlatformClock_read(), 0);
    EXPECT_EQ(RecordingKeys_events(), (std::vector<RecordedKeyEvent>{{0x41, 0x77, 2}}));

    RecordingKeys_reset();
    EXPECT_EQ(PlatformKeys_vkKeyScan('a'), 0x41);
    EXPECT_EQ(PlatformKeys_mapVirtualKey(0x41), 0x1Eu);
    EXPECT_EQ(PlatformKeys_getKeyState(0x90) & 1, 1);
    EXPECT_TRUE(RecordingKeys_events().empty());
    EXPECT_EQ(RecordingKeys_clockReads(), 0);
    // After the reset no read is zero, and the read count starts again from 0.
    EXPECT_NE(PlatformClock_read(), 0);
    EXPECT_EQ(RecordingKeys_clockReads(), 1);
}

} // namespace
