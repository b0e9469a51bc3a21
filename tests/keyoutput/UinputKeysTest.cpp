/*
 * Tests the uinput key output against the in-memory device. It covers the ioctls that declare and
 * create the keyboard, the evdev key events each virtual-key event becomes, Alt codes, Num Lock
 * read back from the LED, closing, and failures while opening. The fixture opens the device on a
 * freshly reset fake before each case and closes it after. The helper type() sends events and
 * returns only the key events they caused. keysWritten() also checks that each key event is
 * followed by its own SYN_REPORT.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <linux/uinput.h>

#include "FakeUinputSystem.h"
#include "platform/KeyOutput.h"
#include "platform/linux/UinputKeys.h"

namespace {

// A key event as the device gets it: evdev code and value (1 press, 0 release, 2 repeat).
struct Key {
    unsigned code;
    int value;
    // The defaulted equality lets lists of expected keys be compared with EXPECT_EQ.
    friend bool operator==(const Key&, const Key&) = default;
};

// Lets gtest print a failing Key as {code,value} rather than as raw bytes.
void PrintTo(const Key& k, std::ostream* out) { *out << "{" << k.code << "," << k.value << "}"; }

// The key events written, each of which must be followed by its own SYN_REPORT.
std::vector<Key> keysWritten()
{
    // Keeps only EV_KEY events, in order; SYN and LED events are skipped. Every test that reads
    // keys through here also gets the sync check.
    std::vector<Key> keys;
    const auto& events = FakeUinput_events();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == EV_KEY) {
            keys.push_back({events[i].code, events[i].value});
            // The bounds test comes first, so a key event at the very end is reported unsynced
            // rather than read past the end.
            const bool synced =
                i + 1 < events.size() && events[i + 1].type == EV_SYN && events[i + 1].code == SYN_REPORT;
            EXPECT_TRUE(synced) << "key event " << events[i].code << " without a report after it";
        }
    }
    return keys;
}

// One call to UinputKeys_sendKeyEvent: a virtual-key code and its flags.
struct Event {
    uint8_t vk;
    int flags;
};
// EXT selects the right-hand twin of keys that have one.
constexpr int UP = PLATFORM_KEY_UP, EXT = PLATFORM_KEY_EXTENDED;

class UinputKeys : public ::testing::Test {
protected:
    char error[256] = {};
    void SetUp() override
    {
        FakeUinput_reset();
        // Open returns 1 on success. ASSERT stops the case if the device could not be set up.
        ASSERT_EQ(UinputKeys_open("/dev/uinput", error, sizeof error), 1) << error;
    }
    void TearDown() override { UinputKeys_close(); }

    static std::vector<Key> type(const std::vector<Event>& events)
    {
        // The number of events written before these sends, so keys from earlier sends can be left
        // out.
        const size_t before = FakeUinput_events().size();
        for (const Event& e : events)
            UinputKeys_sendKeyEvent(e.vk, e.flags);
        std::vector<Key> all = keysWritten();
        size_t earlier = 0;
        // Counts the key events among the earlier events to know how many entries of all to skip.
        // For example, 4 earlier events (2 keys, each with its SYN) give earlier = 2, so the first
        // two keys are dropped.
        for (size_t i = 0; i < before; ++i)
            earlier += FakeUinput_events()[i].type == EV_KEY;
        return std::vector<Key>(all.begin() + static_cast<long>(earlier), all.end());
    }
};

TEST_F(UinputKeys, SetUpDeclaresAKeyboardWithEveryMappedKeyAndCreatesIt)
{
    EXPECT_EQ(FakeUinput_openedPath(), "/dev/uinput");
    const auto& calls = FakeUinput_ioctls();
    ASSERT_FALSE(calls.empty());
    // Matches an ioctl by request and value; for the UI_SET_ requests the value is the bit being
    // set.
    auto find = [&](unsigned long request, int value) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const UinputIoctl& c) { return c.request == request && c.value == value; });
    };
    EXPECT_NE(find(UI_SET_EVBIT, EV_KEY), calls.end());
    EXPECT_NE(find(UI_SET_EVBIT, EV_LED), calls.end());
    EXPECT_NE(find(UI_SET_LEDBIT, LED_NUML), calls.end());
    // A sample from each group: letters, digits, both-side modifiers, keypad, function keys up to
    // F24, navigation, the 102nd key, the lock keys, Escape and Backspace.
    for (int key :
         {KEY_A,         KEY_Z,       KEY_0,       KEY_LEFTSHIFT, KEY_RIGHTALT, KEY_RIGHTCTRL, KEY_LEFTMETA, KEY_KP0,
          KEY_KPENTER,   KEY_KPSLASH, KEY_F1,      KEY_F12,       KEY_F13,      KEY_F24,       KEY_HOME,     KEY_DELETE,
          KEY_SEMICOLON, KEY_102ND,   KEY_NUMLOCK, KEY_CAPSLOCK,  KEY_ESC,      KEY_BACKSPACE})
        EXPECT_NE(find(UI_SET_KEYBIT, key), calls.end()) << "key " << key << " not declared";
    // Set-up, then creation, and nothing declared after it.
    const auto setup =
        std::find_if(calls.begin(), calls.end(), [](const UinputIoctl& c) { return c.request == UI_DEV_SETUP; });
    ASSERT_NE(setup, calls.end());
    EXPECT_EQ(setup->name, "Korvanta virtual keyboard");
    EXPECT_EQ(setup->bustype, BUS_VIRTUAL);
    // UI_DEV_CREATE must be the last ioctl. The next check puts the set-up call strictly before
    // it.
    EXPECT_EQ(calls.back().request, static_cast<unsigned long>(UI_DEV_CREATE));
    EXPECT_LT(setup - calls.begin(), static_cast<long>(calls.size()) - 1);
    // Creating the device writes no events.
    EXPECT_TRUE(FakeUinput_events().empty()) << "no key event before the first one sent";
}

struct KeyCase {
    const char* name;
    std::vector<Event> events;
    std::vector<Key> expected;
};

TEST_F(UinputKeys, VirtualKeysBecomeTheKeysAtTheirPlace)
{
    // Every case runs on the same open device, and each releases what it presses, so one case
    // cannot leave a key held for the next. 0xBA and 0xDE land on the US semicolon and apostrophe
    // keys. Left (0x25) with EXT stays KEY_LEFT. A second press without a release is sent as value
    // 2, and the unassigned 0x07 sends nothing.
    const KeyCase cases[] = {
        {"letter", {{'A', 0}, {'A', UP}}, {{KEY_A, 1}, {KEY_A, 0}}},
        {"shifted digit",
         {{0x10, 0}, {'2', 0}, {'2', UP}, {0x10, UP}},
         {{KEY_LEFTSHIFT, 1}, {KEY_2, 1}, {KEY_2, 0}, {KEY_LEFTSHIFT, 0}}},
        {"punctuation at its US place",
         {{0xBA, 0}, {0xBA, UP}, {0xDE, 0}, {0xDE, UP}},
         {{KEY_SEMICOLON, 1}, {KEY_SEMICOLON, 0}, {KEY_APOSTROPHE, 1}, {KEY_APOSTROPHE, 0}}},
        {"extended Control and Enter are the right-hand ones",
         {{0x11, EXT}, {0x0D, EXT}, {0x0D, UP | EXT}, {0x11, UP | EXT}},
         {{KEY_RIGHTCTRL, 1}, {KEY_KPENTER, 1}, {KEY_KPENTER, 0}, {KEY_RIGHTCTRL, 0}}},
        {"extended flag on a key without a right-hand twin",
         {{0x25, EXT}, {0x25, UP | EXT}},
         {{KEY_LEFT, 1}, {KEY_LEFT, 0}}},
        {"function keys to F24",
         {{0x7B, 0}, {0x7B, UP}, {0x87, 0}, {0x87, UP}},
         {{KEY_F12, 1}, {KEY_F12, 0}, {KEY_F24, 1}, {KEY_F24, 0}}},
        {"keypad",
         {{0x60, 0}, {0x60, UP}, {0x6F, 0}, {0x6F, UP}},
         {{KEY_KP0, 1}, {KEY_KP0, 0}, {KEY_KPSLASH, 1}, {KEY_KPSLASH, 0}}},
        {"a release without a press sends nothing", {{'B', UP}}, {}},
        {"a second press is a repeat", {{'C', 0}, {'C', 0}, {'C', UP}}, {{KEY_C, 1}, {KEY_C, 2}, {KEY_C, 0}}},
        {"a code that names no key sends nothing", {{0x07, 0}, {0x07, UP}}, {}},
    };
    for (const KeyCase& c : cases) {
        // Names the failing case in the output, since all cases share one test.
        SCOPED_TRACE(c.name);
        // type() returns only this case's keys, even though the device keeps every event from
        // earlier cases.
        EXPECT_EQ(type(c.events), c.expected);
    }
}

TEST_F(UinputKeys, AltCodesTypeWhatAUsLayoutHasAndNothingElse)
{
    // Press and release of Alt (vk 0x12).
    const Event alt = {0x12, 0}, altUp = {0x12, UP};
    // A keypad digit tap; digit d is vk 0x60 + d, so 6 is 0x66.
    auto digit = [](int d) {
        return std::vector<Event>{{static_cast<uint8_t>(0x60 + d), 0}, {static_cast<uint8_t>(0x60 + d), UP}};
    };
    // Builds an Alt code: Alt down, the digits on the keypad, Alt up.
    auto code = [&](std::vector<int> digits) {
        std::vector<Event> events = {alt};
        for (int d : digits)
            for (const Event& e : digit(d))
                events.push_back(e);
        events.push_back(altUp);
        return events;
    };
    // For an Alt code, Alt itself is never sent. 65 becomes Shift + A, 59 a bare semicolon, and
    // 130 has no US key, so nothing is sent. With a key that is not a keypad digit (0x73, F4), Alt
    // is sent as left Alt around that key.
    const KeyCase cases[] = {
        {"65 is a capital A", code({6, 5}), {{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}}},
        {"59 is a semicolon", code({5, 9}), {{KEY_SEMICOLON, 1}, {KEY_SEMICOLON, 0}}},
        {"130, e acute, is not on a US layout: nothing at all", code({1, 3, 0}), {}},
        {"Alt with another key is Alt + that key",
         {alt, {0x73, 0}, {0x73, UP}, altUp},
         {{KEY_LEFTALT, 1}, {KEY_F4, 1}, {KEY_F4, 0}, {KEY_LEFTALT, 0}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(type(c.events), c.expected);
    }
}

TEST_F(UinputKeys, NumLockFollowsTheLedTheSystemSets)
{
    // Reads 0 before any LED event has been queued.
    EXPECT_EQ(UinputKeys_numLock(), 0) << "off until the system says";
    // The Caps Lock LED event is read and ignored; only LED_NUML decides the result.
    FakeUinput_queueRead(EV_LED, LED_CAPSL, 1);
    FakeUinput_queueRead(EV_LED, LED_NUML, 1);
    EXPECT_EQ(UinputKeys_numLock(), 1);
    // With the queue empty, the read fails with EAGAIN and the last known state is kept.
    EXPECT_EQ(UinputKeys_numLock(), 1) << "stays on with nothing new to read";
    FakeUinput_queueRead(EV_LED, LED_NUML, 0);
    EXPECT_EQ(UinputKeys_numLock(), 0);
}

TEST_F(UinputKeys, ClosingLetsGoOfHeldKeysThenRemovesTheDevice)
{
    // Ctrl and Shift are pressed and left held.
    type({{0x11, 0}, {0x10, 0}});
    const size_t before = FakeUinput_ioctls().size();
    UinputKeys_close();
    const std::vector<Key> keys = keysWritten();
    // At least the two presses plus the two releases that close must add.
    ASSERT_GE(keys.size(), 4u);
    // Close releases the held keys in the order they were pressed: Ctrl, then Shift.
    EXPECT_EQ(std::vector<Key>(keys.end() - 2, keys.end()), (std::vector<Key>{{KEY_LEFTCTRL, 0}, {KEY_LEFTSHIFT, 0}}));
    // Exactly one ioctl at close, and it is UI_DEV_DESTROY.
    ASSERT_EQ(FakeUinput_ioctls().size(), before + 1);
    EXPECT_EQ(FakeUinput_ioctls().back().request, static_cast<unsigned long>(UI_DEV_DESTROY));
    // The descriptor has been closed as well.
    EXPECT_EQ(FakeUinput_openCount(), 0);
    // After close, key events are dropped without writing.
    UinputKeys_sendKeyEvent('A', 0);
    EXPECT_EQ(keysWritten().size(), keys.size()) << "nothing is sent once closed";
}

TEST(UinputKeysFailure, SaysWhatFailedAndLeavesNothingOpen)
{
    struct FailCase {
        const char* name;
        bool failOpen;
        unsigned long failingIoctl;
        int error;
        const char* message;
    };
    // The message prefix depends on the step that failed: UI_SET_KEYBIT gives "set up", while
    // UI_DEV_SETUP and UI_DEV_CREATE give "create". The strerror text of the errno follows.
    const FailCase cases[] = {
        {"no device file", true, 0, ENOENT, "cannot open /dev/uinput: No such file or directory"},
        {"no permission", true, 0, EACCES, "cannot open /dev/uinput: Permission denied"},
        {"key bits refused", false, UI_SET_KEYBIT, EINVAL, "cannot set up a keyboard on /dev/uinput: Invalid argument"},
        {"kernel without UI_DEV_SETUP", false, UI_DEV_SETUP, ENOTTY,
         "cannot create a keyboard on /dev/uinput: Inappropriate ioctl for device"},
        {"creation refused", false, UI_DEV_CREATE, EINVAL, "cannot create a keyboard on /dev/uinput: Invalid argument"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No fixture here, so each case resets the fake itself. This also clears the previous
        // case's ioctl error, which would otherwise stay armed.
        FakeUinput_reset();
        if (c.failOpen)
            FakeUinput_failOpen(c.error);
        else
            FakeUinput_failIoctl(c.failingIoctl, c.error);
        char error[256] = {};
        // Open returns 0 on failure and writes the reason into error.
        EXPECT_EQ(UinputKeys_open("/dev/uinput", error, sizeof error), 0);
        EXPECT_STREQ(error, c.message);
        // A count of 0 shows the descriptor is closed even when the failure came after the open
        // succeeded.
        EXPECT_EQ(FakeUinput_openCount(), 0);
        // A send after a failed open must write nothing.
        UinputKeys_sendKeyEvent('A', 0);
        EXPECT_TRUE(FakeUinput_events().empty());
    }
}

} // namespace
