/*
 * Checks the key emitter, SendKeyWithDeadKeysToApp, which turns instructions of a virtual key plus
 * a flag byte into platform key events. A table of cases compares the recorded events against the
 * expected ones and checks whether modifiers are still held afterwards (HasDeadKeys). The single
 * tests cover Num Lock translation of keypad keys, how NumlockActive reads the key state, and the
 * scan code byte of each event. They also cover the calls that release or forget held modifiers:
 * ResetDeadKeys, ReleaseDeadKeys, ResetDisplayManager and loading a new table. The KeyOutputTest
 * fixture gives every key its own scan code, so down() and up() expect the code of exactly the key
 * sent.
 */
#include "KeyOutputTestSupport.h"

namespace {

using namespace keytest;

// Instructions sent one by one, and the key events they must produce.
struct EmitCase {
    const char* name;
    // The Num Lock state set on the recorder before the instructions are sent.
    int numLock;
    std::vector<virtualKey> instructions;
    std::vector<RecordedKeyEvent> expected;
    // The HasDeadKeys value expected once all instructions are sent, that is 1 while a modifier is
    // still down.
    int deadKeysAfter;
};

void PrintTo(const EmitCase& c, std::ostream* os) { *os << c.name; }

class KeyEmitter : public KeyOutputTest, public ::testing::WithParamInterface<EmitCase> {};

TEST_P(KeyEmitter, SendsTheseEvents)
{
    const EmitCase& c = GetParam();
    // The state is set before sending because the emitter reads it for instructions that carry the
    // numlock bit.
    RecordingKeys_setNumLock(c.numLock);
    for (virtualKey k : c.instructions)
        SendKeyWithDeadKeysToApp(k);
    EXPECT_EQ(takeEvents(), c.expected);
    EXPECT_EQ(HasDeadKeys(), c.deadKeysAfter);
}

// The flag bits these cases use are 0x01 press, 0x02 release, 0x04 keep, 0x08 extended and 0x10
// Num Lock translation. Bits 5 to 7 are ignored, as HighFlagBitsIgnored shows.
constexpr uint8_t SHIFT = 0x10, CTRL = 0x11, ALT = 0x12, LWIN = 0x5B, RWIN = 0x5C;
constexpr uint8_t HOME = 0x24, END = 0x23;

// A modifier pressed alone stays down and goes up after the next plain key. The keep bit on a
// plain key leaves held modifiers down but marks them kept, and a kept modifier goes up before the
// next plain key. Held modifiers go up in a fixed order: Alt, Shift, Ctrl, left Windows, right
// Windows. In KeptAndUnkeptTogether, Alt is down and kept by Home. Then Left Windows goes down, so
// End gets Alt up before it and Left Windows up after it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyEmitter,
    ::testing::Values(
        // Shift pressed alone, then a plain key: Shift goes up right after it.
        EmitCase{"ShiftedLetter", 1, {{SHIFT, 0x01}, {0x41, 0x03}}, {down(SHIFT), down(0x41), up(0x41), up(SHIFT)}, 0},
        // Keypad digits with keep: Alt stays down across all of them.
        EmitCase{"AltCodeFor233",
                 1,
                 {{ALT, 0x01}, {0x62, 0x07}, {0x63, 0x07}, {0x63, 0x07}, {ALT, 0x02}},
                 {down(ALT), down(0x62), up(0x62), down(0x63), up(0x63), down(0x63), up(0x63), up(ALT)},
                 0},
        EmitCase{"ControlAloneStaysDown", 1, {{CTRL, 0x01}}, {down(CTRL)}, 1},
        EmitCase{"ControlThenLetterIsControlC",
                 1,
                 {{CTRL, 0x01}, {0x43, 0x03}},
                 {down(CTRL), down(0x43), up(0x43), up(CTRL)},
                 0},
        EmitCase{"ShiftActsOnHomeAndEnd",
                 1,
                 {{SHIFT, 0x01}, {HOME, 0x07}, {END, 0x07}, {SHIFT, 0x02}},
                 {down(SHIFT), down(HOME), up(HOME), down(END), up(END), up(SHIFT)},
                 0},
        // Shift was held across a kept key, so it goes up before the next plain key.
        EmitCase{"KeptShiftReleasedBeforeEnd",
                 1,
                 {{SHIFT, 0x01}, {HOME, 0x07}, {END, 0x03}},
                 {down(SHIFT), down(HOME), up(HOME), up(SHIFT), down(END), up(END)},
                 0},
        EmitCase{"KeypadFourNumLockOff", 0, {{0x64, 0x13}}, {down(0x25), up(0x25)}, 0},
        EmitCase{"KeypadFourNumLockOn", 1, {{0x64, 0x13}}, {down(0x64), up(0x64)}, 0},

        // A second press of a held Shift sends nothing and clears Kept: Shift now goes up after End.
        EmitCase{"SecondShiftPressClearsKept",
                 1,
                 {{SHIFT, 0x01}, {HOME, 0x07}, {SHIFT, 0x01}, {END, 0x03}},
                 {down(SHIFT), down(HOME), up(HOME), down(END), up(END), up(SHIFT)},
                 0},
        EmitCase{"ReleaseOfControlNotDown", 1, {{CTRL, 0x02}}, {}, 0},
        EmitCase{
            "KeepWithoutDeadKeys", 1, {{0x41, 0x07}, {0x42, 0x03}}, {down(0x41), up(0x41), down(0x42), up(0x42)}, 0},
        EmitCase{"NumlockBitOutsideKeypad", 0, {{0x41, 0x13}}, {down(0x41), up(0x41)}, 0},
        EmitCase{"NumlockBitKeypadStar", 0, {{0x6A, 0x13}}, {down(0x6A), up(0x6A)}, 0},
        EmitCase{"NumlockBitKeypadDecimalIsDelete", 0, {{0x6E, 0x13}}, {down(0x2E), up(0x2E)}, 0},
        EmitCase{"NumlockBitKeypadZeroIsInsert", 0, {{0x60, 0x13}}, {down(0x2D), up(0x2D)}, 0},
        EmitCase{"KeypadCodeWithoutNumlockBit", 0, {{0x64, 0x03}}, {down(0x64), up(0x64)}, 0},
        EmitCase{"TranslatedKeyKeepsItsExtendedBit", 0, {{0x64, 0x1B}}, {downExt(0x25), upExt(0x25)}, 0},
        EmitCase{"ExtendedPlainKey", 1, {{0x2E, 0x0B}}, {downExt(0x2E), upExt(0x2E)}, 0},
        // Translated to Home, a plain key: the held Shift goes up after it.
        EmitCase{"TranslatedCodeIsAPlainKey",
                 0,
                 {{SHIFT, 0x01}, {0x67, 0x13}},
                 {down(SHIFT), down(HOME), up(HOME), up(SHIFT)},
                 0},
        // Pressed with the extended bit, released by rule without it.
        EmitCase{"RightWindowsReleasedWithoutExtended",
                 1,
                 {{RWIN, 0x09}, {0x41, 0x03}},
                 {downExt(RWIN), down(0x41), up(0x41), up(RWIN)},
                 0},
        EmitCase{"ReleaseOrderIsFixed",
                 1,
                 {{RWIN, 0x01}, {LWIN, 0x01}, {CTRL, 0x01}, {SHIFT, 0x01}, {ALT, 0x01}, {0x41, 0x03}},
                 {down(RWIN), down(LWIN), down(CTRL), down(SHIFT), down(ALT), down(0x41), up(0x41), up(ALT), up(SHIFT),
                  up(CTRL), up(LWIN), up(RWIN)},
                 0},
        EmitCase{"NeitherPressNorReleaseStillReleases", 1, {{CTRL, 0x01}, {0x41, 0x00}}, {down(CTRL), up(CTRL)}, 0},
        EmitCase{"NeitherPressNorReleaseWithKeep", 1, {{CTRL, 0x01}, {0x41, 0x04}}, {down(CTRL)}, 1},
        // Pressing a modifier never releases the other ones, even kept ones.
        EmitCase{"ModifierDoesNotReleaseKeptOthers",
                 1,
                 {{CTRL, 0x01}, {HOME, 0x07}, {SHIFT, 0x01}, {END, 0x03}},
                 {down(CTRL), down(HOME), up(HOME), down(SHIFT), up(CTRL), down(END), up(END), up(SHIFT)},
                 0},
        // A modifier's own keep bit means nothing.
        EmitCase{"ModifierIgnoresItsKeepBit",
                 1,
                 {{SHIFT, 0x05}, {0x41, 0x03}},
                 {down(SHIFT), down(0x41), up(0x41), up(SHIFT)},
                 0},
        EmitCase{"ModifierPressAndReleaseTogether", 1, {{SHIFT, 0x03}}, {down(SHIFT), up(SHIFT)}, 0},
        EmitCase{
            "ModifierExplicitReleaseKeepsExtended", 1, {{CTRL, 0x09}, {CTRL, 0x0A}}, {downExt(CTRL), upExt(CTRL)}, 0},
        EmitCase{"KeptModifiersReleasedInOrder",
                 1,
                 {{SHIFT, 0x01}, {CTRL, 0x01}, {0x41, 0x07}, {0x42, 0x03}},
                 {down(SHIFT), down(CTRL), down(0x41), up(0x41), up(SHIFT), up(CTRL), down(0x42), up(0x42)},
                 0},
        EmitCase{"ExplicitReleaseOfKeptShift",
                 1,
                 {{SHIFT, 0x01}, {HOME, 0x07}, {SHIFT, 0x02}, {END, 0x03}},
                 {down(SHIFT), down(HOME), up(HOME), up(SHIFT), down(END), up(END)},
                 0},
        // Only a held modifier that was kept goes up before a plain key; the later one waits.
        EmitCase{"KeptAndUnkeptTogether",
                 1,
                 {{ALT, 0x01}, {HOME, 0x07}, {LWIN, 0x01}, {END, 0x03}},
                 {down(ALT), down(HOME), up(HOME), down(LWIN), up(ALT), down(END), up(END), up(LWIN)},
                 0},
        // Flag bits 5 to 7 mean nothing.
        EmitCase{"HighFlagBitsIgnored", 1, {{0x41, 0xE3}}, {down(0x41), up(0x41)}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Num Lock is read again for each instruction. Key 0x68 with the numlock bit comes out as 0x26
// while Num Lock is off, and unchanged while it is on.
TEST_F(KeyOutputTest, NumLockIsReadForEveryInstruction)
{
    RecordingKeys_setNumLock(0);
    SendKeyWithDeadKeysToApp({0x68, 0x13});
    RecordingKeys_setNumLock(1);
    SendKeyWithDeadKeysToApp({0x68, 0x13});
    RecordingKeys_setNumLock(0);
    SendKeyWithDeadKeysToApp({0x68, 0x13});
    EXPECT_EQ(takeEvents(),
              (std::vector<RecordedKeyEvent>{down(0x26), up(0x26), down(0x68), up(0x68), down(0x26), up(0x26)}));
}

TEST_F(KeyOutputTest, NumlockTranslationTable)
{
    // The expected replacement for each keypad key 0x60 to 0x6F with Num Lock off, indexed by key
    // minus 0x60. The loop also covers 0x5E, 0x5F and 0x70 to 0x72 just outside that range; those,
    // and every key with Num Lock on, must come back unchanged.
    const unsigned offTable[16] = {0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24,
                                   0x26, 0x21, 0x6A, 0x6B, 0x6C, 0x6D, 0x2E, 0x6F};
    for (unsigned key = 0x5E; key <= 0x72; ++key) {
        const bool keypad = key >= 0x60 && key <= 0x6F;
        RecordingKeys_setNumLock(0);
        EXPECT_EQ(TranslateNumlockVirtualKey(key), keypad ? offTable[key - 0x60] : key) << std::hex << key;
        RecordingKeys_setNumLock(1);
        EXPECT_EQ(TranslateNumlockVirtualKey(key), key) << std::hex << key;
    }
}

TEST_F(KeyOutputTest, NumlockActiveReadsBitZeroOnly)
{
    // Only bit 0 of the key state counts. -127 has bit 0 set in two's complement, so it is active.
    // -128 and 2 have bit 0 clear, so they are not, even though they are nonzero.
    struct {
        int state;
        int active;
    } cases[] = {{0, 0}, {1, 1}, {-127, 1} /* held and on */, {-128, 0} /* held, off */, {2, 0}};
    for (auto c : cases) {
        RecordingKeys_setNumLock(c.state);
        EXPECT_EQ(NumlockActive(), c.active) << c.state;
    }
}

TEST_F(KeyOutputTest, VirtualKeyEventsUseTheLowByteOfTheScanCode)
{
    // The layout gives 0xABCD, and the event carries only the low byte 0xCD. A key the layout
    // gives 0 for sends scan 0. The second argument of Press and ReleaseVirtualKey sets the
    // extended flag.
    RecordingKeys_setScanCode(0x41, 0xABCD);
    RecordingKeys_setScanCode(0x42, 0); // no scan code in the layout
    PressVirtualKey(0x41, 0);
    ReleaseVirtualKey(0x41, 1);
    PressVirtualKey(0x42, 1);
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{{0x41, 0xCD, 0},
                                                           {0x41, 0xCD, PLATFORM_KEY_UP | PLATFORM_KEY_EXTENDED},
                                                           {0x42, 0x00, PLATFORM_KEY_EXTENDED}}));
}

TEST_F(KeyOutputTest, ResetDeadKeysWithoutAllwaysReleasesOnlyKeptOnes)
{
    // Ctrl goes down, A with keep marks it kept, and then Shift goes down unkept. ResetDeadKeys(0)
    // lifts only the kept Ctrl and leaves Shift held, so HasDeadKeys stays 1. ResetDeadKeys(1)
    // lifts Shift. A third call finds nothing to lift.
    send({{CTRL, 0x01}, {0x41, 0x07}, {SHIFT, 0x01}});
    takeEvents();
    ResetDeadKeys(0);
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{up(CTRL)}));
    EXPECT_EQ(HasDeadKeys(), 1);
    ResetDeadKeys(1);
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{up(SHIFT)}));
    EXPECT_EQ(HasDeadKeys(), 0);
    ResetDeadKeys(1);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeyOutputTest, ReleaseDeadKeysLiftsEveryHeldModifierInOrder)
{
    // Right Windows goes down with the extended bit and is kept by A; Alt goes down after it.
    // ReleaseDeadKeys lifts Alt first, by the fixed order, and releases Right Windows without the
    // extended flag.
    send({{RWIN, 0x09}, {0x41, 0x07}, {ALT, 0x01}});
    takeEvents();
    ReleaseDeadKeys();
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{up(ALT), up(RWIN)}));
    EXPECT_EQ(HasDeadKeys(), 0);
}

TEST_F(KeyOutputTest, ResetDisplayManagerReleasesHeldKeysAndClearsHistory)
{
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    // One syllable of three characters is in the history, so the DeleteSyllable below would send
    // three backspaces if ResetDisplayManager had left the history alone.
    MakeAndAddSyllable("abc", 0, &typing);
    send({{CTRL, 0x01}, {SHIFT, 0x01}});
    takeEvents();
    ResetDisplayManager();
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{up(SHIFT), up(CTRL)}));
    EXPECT_EQ(HasDeadKeys(), 0);
    DeleteSyllable();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeyOutputTest, InitializeForgetsHeldKeysWithoutEvents)
{
    send({{SHIFT, 0x01}, {0x41, 0x07}});
    takeEvents();
    // Loading a table forgets the held Shift without sending a key-up. The next plain key
    // therefore comes without a Shift release after it.
    ASSERT_EQ(loadTable("again.txt", ""), 0);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(HasDeadKeys(), 0);
    send({{0x42, 0x03}});
    EXPECT_EQ(takeEvents(), (std::vector<RecordedKeyEvent>{down(0x42), up(0x42)}));
}

TEST_F(KeyOutputTest, HeldKeyActsOnFirstBackspaceOnly)
{
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    MakeAndAddSyllable("abc", 0, &typing);
    send({{CTRL, 0x01}});
    takeEvents();
    DeleteSyllable();
    // The held Ctrl goes up after the first backspace only. The other two of the three backspaces,
    // one per character of "abc", are plain taps.
    std::vector<RecordedKeyEvent> expected = {down(0x08), up(0x08), up(CTRL)};
    tap(expected, 0x08);
    tap(expected, 0x08);
    EXPECT_EQ(takeEvents(), expected);
}

} // namespace
