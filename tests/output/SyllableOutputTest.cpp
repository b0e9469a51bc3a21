/*
 * Checks how MakeAndAddSyllable types text. A character found in the loaded table is typed with
 * the layout's key, with Shift around it when the layout says so. Any other character is typed as
 * Alt plus its decimal value on the keypad. Each syllable's length goes onto a history, and
 * DeleteSyllable sends that many backspaces, so every character counts once however it was typed.
 * Further tests cover ready-made syllables from AddSyllable, repeating chords, held modifiers
 * acting on the first key, the growing key buffer, table file errors, and the syllable stack on
 * its own.
 */
#include "KeyOutputTestSupport.h"

#include <climits>
#include <utility>

#include "core/ErrorCodes.h"
#include "output/SyllableStack.h"

namespace {

using namespace keytest;

std::vector<unsigned char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<RecordedKeyEvent> events(std::initializer_list<RecordedKeyEvent> list) { return list; }

// One Alt code per value, in the order given.
std::vector<RecordedKeyEvent> altCodes(std::initializer_list<unsigned> values)
{
    std::vector<RecordedKeyEvent> e;
    for (unsigned v : values)
        altCode(e, v);
    return e;
}

std::vector<RecordedKeyEvent> concat(std::vector<RecordedKeyEvent> a, const std::vector<RecordedKeyEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A character table, a layout, a text, and the events that typing the text must produce.
struct ComposeCase {
    const char* name;
    std::vector<unsigned char> table;
    std::string text;
    std::vector<std::pair<char, int16_t>> layout; // overrides of the default US layout
    int numLock;
    std::vector<RecordedKeyEvent> expected;
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class Composition : public KeyOutputTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(Composition, TypesTheseEvents)
{
    const ComposeCase& c = GetParam();
    // The file is named after the case, so no two cases share a table file.
    ASSERT_EQ(loadTable(std::string(c.name) + ".txt", c.table), 0);
    for (auto [ch, v] : c.layout)
        RecordingKeys_setVkKeyScan(ch, v);
    RecordingKeys_setNumLock(c.numLock);
    // The second argument is the space-before flag; 0 types no space.
    MakeAndAddSyllable(c.text.c_str(), 0, &typing);
    EXPECT_EQ(takeEvents(), c.expected);
    // Every character counts once for deletion, whichever way it was typed.
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(static_cast<int>(c.text.size())));
}

// n copies of c followed by tail. The table cases use it to place a byte exactly at or past the
// 256-byte limit.
std::vector<unsigned char> repeated(unsigned char c, size_t n, const std::string& tail)
{
    std::vector<unsigned char> v(n, c);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// Leading zeros are not typed, but inner ones are. 'd' is 100, so its digits 1, 0, 0 become keypad
// keys 0x61, 0x60, 0x60, while byte 7 is one digit. Only the first 256 table bytes count, and a
// zero byte ends the table early. With 255 'x' bytes, 'a' is byte 256 and still in the table, but
// 'b' is not.
INSTANTIATE_TEST_SUITE_P(
    Table, Composition,
    ::testing::Values(
        ComposeCase{"ShiftedCapital", bytes("A"), "A", {}, 1, events({down(0x10), down(0x41), up(0x41), up(0x10)})},
        ComposeCase{"Byte233",
                    bytes(""),
                    "\xE9",
                    {},
                    1,
                    events({down(0x12), down(0x62), up(0x62), down(0x63), up(0x63), down(0x63), up(0x63), up(0x12)})},
        ComposeCase{"Byte7", bytes(""), "\x07", {}, 1, events({down(0x12), down(0x67), up(0x67), up(0x12)})},
        ComposeCase{"Byte100KeepsInnerZeros",
                    bytes(""),
                    "d",
                    {},
                    1,
                    events({down(0x12), down(0x61), up(0x61), down(0x60), up(0x60), down(0x60), up(0x60), up(0x12)})},
        ComposeCase{"Byte10", bytes(""), "\n", {}, 1, altCodes({10})},
        ComposeCase{"Byte255", bytes(""), "\xFF", {}, 1, altCodes({255})},
        ComposeCase{"Byte1", bytes(""), "\x01", {}, 1, altCodes({1})},
        // The keypad digits carry no numlock bit: Num Lock off changes nothing.
        ComposeCase{"AltCodeWithNumLockOff", bytes(""), "\xE9", {}, 0, altCodes({233})},
        ComposeCase{"EmptyTableTypesEverythingAsCodes", bytes(""), "aB ", {}, 1, altCodes({97, 66, 32})},
        ComposeCase{"TableAndCodesMixed",
                    bytes("ab"),
                    "aXb",
                    {},
                    1,
                    concat(events({down(0x41), up(0x41)}), concat(altCodes({88}), events({down(0x42), up(0x42)})))},
        ComposeCase{"OrderAndRepetitionInTableDoNotMatter",
                    bytes("baab"),
                    "ab",
                    {},
                    1,
                    events({down(0x41), up(0x41), down(0x42), up(0x42)})},
        ComposeCase{"ShiftedPunctuation",
                    bytes("?/"),
                    "?/",
                    {},
                    1,
                    events({down(0x10), down(0xBF), up(0xBF), up(0x10), down(0xBF), up(0xBF)})},
        // -1 from the layout: its Shift bit and low byte 0xFF are used as they are.
        ComposeCase{
            "LayoutHasNoKey", bytes("q"), "q", {{'q', -1}}, 1, events({down(0x10), down(0xFF), up(0xFF), up(0x10)})},
        ComposeCase{"ControlAndAltBitsIgnored", bytes("q"), "q", {{'q', 0x0651}}, 1, events({down(0x51), up(0x51)})},
        ComposeCase{"ShiftBitAmongOthers",
                    bytes("q"),
                    "q",
                    {{'q', 0x0751}},
                    1,
                    events({down(0x10), down(0x51), up(0x51), up(0x10)})},
        ComposeCase{"HighCharacterInTable",
                    bytes("\xE9"),
                    "\xE9",
                    {{'\xE9', 0x0132}},
                    1,
                    events({down(0x10), down(0x32), up(0x32), up(0x10)})},
        ComposeCase{"ZeroByteEndsTable",
                    std::vector<unsigned char>{'x', 0, 'a'},
                    "xa",
                    {},
                    1,
                    concat(events({down(0x58), up(0x58)}), altCodes({97}))},
        ComposeCase{"OnlyFirst256BytesCount", repeated('x', 256, "a"), "a", {}, 1, altCodes({97})},
        ComposeCase{"Byte256IsStillInTable",
                    repeated('x', 255, "ab"),
                    "ab",
                    {},
                    1,
                    concat(events({down(0x41), up(0x41)}), altCodes({98}))},
        // Raw bytes: CR LF and Ctrl-Z are members like any other byte and end nothing.
        ComposeCase{"LineBreakBytesAreMembers",
                    bytes("a\r\nb"),
                    "\rb",
                    {},
                    1,
                    events({down(0x0D), up(0x0D), down(0x42), up(0x42)})},
        ComposeCase{"CtrlZDoesNotEndTheFile",
                    bytes("\x1A"
                          "b"),
                    "b",
                    {},
                    1,
                    events({down(0x42), up(0x42)})}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KeyOutputTest, MissingTableFileGives401AndKeepsTheOldTable)
{
    ASSERT_EQ(loadTable("x.txt", "x"), 0);
    // Loading fails with ERROR_CHARS_OPEN, and the earlier table stays in use: 'x' is still typed
    // with its own key.
    EXPECT_EQ(InitializeDisplayManager(TestFiles_path("no-such-table.txt").c_str()), ERROR_CHARS_OPEN);
    MakeAndAddSyllable("x", 0, &typing);
    EXPECT_EQ(takeEvents(), events({down(0x58), up(0x58)}));
}

TEST_F(KeyOutputTest, MissingTableFileStillClearsHistoryAndHeldKeys)
{
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    MakeAndAddSyllable("abc", 0, &typing);
    SendKeyWithDeadKeysToApp({0x10, 0x01});
    takeEvents();
    // The failed load still clears the history and forgets the held Shift, without sending a
    // key-up for it.
    EXPECT_EQ(InitializeDisplayManager(TestFiles_path("no-such-table.txt").c_str()), ERROR_CHARS_OPEN);
    EXPECT_EQ(HasDeadKeys(), 0);
    EXPECT_EQ(GetSyllableCount(), 0);
    EXPECT_TRUE(takeEvents().empty());
}

#ifndef _WIN32
// A directory opens on POSIX systems but cannot be read as a file.
TEST_F(KeyOutputTest, UnreadableTableGives402)
{
    // An empty name gives the test files folder itself, which opens but cannot be read, so loading
    // fails with ERROR_CHARS_READ.
    std::string dir = TestFiles_path("");
    EXPECT_EQ(InitializeDisplayManager(dir.c_str()), ERROR_CHARS_READ);
}
#endif

TEST_F(KeyOutputTest, HeldShiftIsNotPressedAgainByComposition)
{
    ASSERT_EQ(loadTable("A.txt", "A"), 0);
    // Shift held across a kept key: it goes up before the next plain key.
    send({{0x10, 0x01}, {0x24, 0x07}});
    takeEvents();
    // 'A' needs Shift in the layout. The held Shift is not pressed again, and being kept it goes
    // up before the letter.
    MakeAndAddSyllable("A", 0, &typing);
    // A composed Shift press would have cleared Kept and kept Shift down over the letter.
    EXPECT_EQ(takeEvents(), events({up(0x10), down(0x41), up(0x41)}));
}

TEST_F(KeyOutputTest, SpaceBeforeIsTypedFirstAndDeletedWithTheSyllable)
{
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    // With space before, the space is typed first and counted in the syllable, so its length is 4
    // and one delete sends 4 backspaces.
    MakeAndAddSyllable("abc", 1, &typing);
    EXPECT_EQ(takeEvents(),
              events({down(0x20), up(0x20), down(0x41), up(0x41), down(0x42), up(0x42), down(0x43), up(0x43)}));
    EXPECT_EQ(GetSyllableCount(), 1);
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(4));
    DeleteSyllable();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeyOutputTest, EmptyTextTypesNothingAndKeepsHistory)
{
    ASSERT_EQ(loadTable("ab.txt", "ab"), 0);
    MakeAndAddSyllable("ab", 0, &typing);
    takeEvents();
    // Empty text types nothing, not even the space, and pushes no history entry, so the next
    // delete still removes "ab".
    MakeAndAddSyllable("", 1, &typing);
    EXPECT_TRUE(takeEvents().empty());
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(2));
}

TEST_F(KeyOutputTest, SyllableWithoutKeysIsIgnoredEntirely)
{
    ASSERT_EQ(loadTable("ab.txt", "ab"), 0);
    MakeAndAddSyllable("ab", 0, &typing);
    takeEvents();
    typing.currentRepeating = 1;
    // A syllable with no keys types nothing and leaves both the repeating state and the history as
    // they were.
    AddSyllable(syllable{0, nullptr, 0}, 1, &typing);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(typing.currentRepeating, 1);
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(2));
}

// A ready-made syllable of one key after "abc": what its length does to the history and
// whether the space before it is typed.
struct ReadyMadeCase {
    const char* name;
    int length;
    int spaceBefore;
    bool spaceTyped;
    std::vector<int> deletions; // backspaces sent by successive DeleteSyllable calls
};

void PrintTo(const ReadyMadeCase& c, std::ostream* os) { *os << c.name; }

class ReadyMadeSyllable : public KeyOutputTest, public ::testing::WithParamInterface<ReadyMadeCase> {};

TEST_P(ReadyMadeSyllable, RecordsByLength)
{
    const ReadyMadeCase& c = GetParam();
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    MakeAndAddSyllable("abc", 0, &typing);
    takeEvents();
    virtualKey key[] = {{0x70, 0x03}}; // F1
    // Length 0 clears the history and types no space. A negative length pushes nothing and types
    // no space. A positive length is pushed, plus one for a typed space.
    AddSyllable(syllable{1, key, c.length}, c.spaceBefore, &typing);
    std::vector<RecordedKeyEvent> expected;
    if (c.spaceTyped)
        tap(expected, 0x20);
    tap(expected, 0x70);
    EXPECT_EQ(takeEvents(), expected);
    for (int n : c.deletions) {
        DeleteSyllable();
        EXPECT_EQ(takeEvents(), backspaces(n));
    }
}

// PositiveWithSpace types the space and F1, then pushes 2 + 1 = 3. Its deletes send 3 backspaces,
// then 3 for "abc", then none.
INSTANTIATE_TEST_SUITE_P(Table, ReadyMadeSyllable,
                         ::testing::Values(ReadyMadeCase{"LengthZeroClearsHistory", 0, 0, false, {0}},
                                           ReadyMadeCase{"LengthZeroTypesNoSpace", 0, 1, false, {0}},
                                           ReadyMadeCase{"NegativeLeavesHistory", -1, 0, false, {3, 0}},
                                           ReadyMadeCase{"NegativeTypesNoSpace", -5, 1, false, {3, 0}},
                                           ReadyMadeCase{"PositiveIsRecorded", 2, 0, false, {2, 3, 0}},
                                           ReadyMadeCase{"PositiveWithSpace", 2, 1, true, {3, 3, 0}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KeyOutputTest, RepeatingChordEndsOnLongerSyllable)
{
    ASSERT_EQ(loadTable("ab.txt", "ab"), 0);
    MakeAndAddSyllable("a", 0, &typing);
    takeEvents();
    // While repeating, a syllable longer than one character types nothing and ends the repeat. It
    // is not pushed either, so the only delete left removes the single "a".
    typing.currentRepeating = 1;
    typing.currentSpaceAfter = SPACING_RIGHT;
    MakeAndAddSyllable("ab", 1, &typing);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(typing.currentRepeating, 0);
    EXPECT_EQ(typing.currentSpaceAfter, SPACING_RIGHT);
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(1));
}

TEST_F(KeyOutputTest, RepeatingChordTypesSingleCharacterWithoutSpaceAfter)
{
    ASSERT_EQ(loadTable("ab.txt", "ab"), 0);
    typing.currentRepeating = 1;
    typing.currentSpaceAfter = SPACING_RIGHT;
    // A single character while repeating is typed and pushed. Space after is cleared to none, and
    // repeating stays on.
    MakeAndAddSyllable("a", 0, &typing);
    EXPECT_EQ(takeEvents(), events({down(0x41), up(0x41)}));
    EXPECT_EQ(typing.currentRepeating, 1);
    EXPECT_EQ(typing.currentSpaceAfter, SPACING_NONE);
    EXPECT_EQ(GetSyllableCount(), 1);
}

TEST_F(KeyOutputTest, HeldModifierTakesFirstKeyAndSuppressesSpace)
{
    ASSERT_EQ(loadTable("abc.txt", "abc"), 0);
    // Ctrl is held before the text. It goes up after the first key, the requested space before is
    // not typed, and space after is cleared. The history then holds only the one character.
    send({{0x11, 0x01}});
    takeEvents();
    typing.currentSpaceAfter = SPACING_RIGHT;
    MakeAndAddSyllable("c", 1, &typing);
    EXPECT_EQ(takeEvents(), events({down(0x43), up(0x43), up(0x11)}));
    EXPECT_EQ(typing.currentSpaceAfter, SPACING_NONE);
    DeleteSyllable();
    EXPECT_EQ(takeEvents(), backspaces(1));
}

TEST_F(KeyOutputTest, HeldShiftActsOnFirstCharacterOnly)
{
    ASSERT_EQ(loadTable("ab.txt", "ab"), 0);
    send({{0x10, 0x01}});
    takeEvents();
    MakeAndAddSyllable("ab", 1, &typing);
    // The held Shift goes up after the first character only. The space before is not typed, as
    // with Ctrl above.
    EXPECT_EQ(takeEvents(), events({down(0x41), up(0x41), up(0x10), down(0x42), up(0x42)}));
}

TEST_F(KeyOutputTest, HistoryKeepsTheLast40Syllables)
{
    virtualKey key[] = {{0x41, 0x03}};
    // Lengths 1 to 41 are pushed into a history that holds 40, so the length-1 entry is dropped.
    // The deletes then send 41 down to 2 backspaces, and one more delete sends nothing.
    for (int length = 1; length <= 41; ++length)
        AddSyllable(syllable{1, key, length}, 0, &typing);
    EXPECT_EQ(GetSyllableCount(), 40);
    takeEvents();
    for (int expected = 41; expected >= 2; --expected) {
        DeleteSyllable();
        ASSERT_EQ(takeEvents(), backspaces(expected));
    }
    DeleteSyllable();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeyOutputTest, LongTextsGrowTheKeyBuffer)
{
    // Each 0xFF is five instructions: 60 of them need more than the first 256, 120 more than
    // 512; 30000 take the buffer through many growths, and shorter texts after them reuse it.
    for (size_t count : {60u, 120u, 2u, 200u, 30000u, 103u}) {
        // 0xFF is 255, which is typed as Alt down, three keypad taps and Alt up.
        const std::string text(count, '\xFF');
        MakeAndAddSyllable(text.c_str(), 0, &typing);
        std::vector<RecordedKeyEvent> expected;
        for (size_t i = 0; i < count; ++i)
            altCode(expected, 255);
        ASSERT_EQ(takeEvents(), expected) << count << " characters";
        DeleteSyllable();
        ASSERT_EQ(takeEvents(), backspaces(static_cast<int>(count)));
    }
}

TEST_F(KeyOutputTest, EventsWaitTheirClockReadsThroughTheEmitter)
{
    ASSERT_EQ(loadTable("A.txt", "A"), 0);
    // Delay 2 waits two clock reads before each of the four events: Shift down, A down, A up,
    // Shift up. That gives running counts of 2, 4, 6 and 8.
    SetDelay(2);
    MakeAndAddSyllable("A", 0, &typing);
    EXPECT_EQ(takeEvents().size(), 4u);
    EXPECT_EQ(RecordingKeys_clockReadsBeforeEvents(), (std::vector<long>{2, 4, 6, 8}));
}

TEST(SyllableStack, PopsMostRecentFirstAndZeroWhenEmpty)
{
    ClearSyllables();
    // An empty stack pops 0, the same value as a pushed 0, so callers cannot tell the two apart.
    EXPECT_EQ(PopSyllable(), 0);
    PushSyllable(3);
    PushSyllable(0);
    PushSyllable(-2);
    PushSyllable(7);
    EXPECT_EQ(GetSyllableCount(), 4);
    EXPECT_EQ(PopSyllable(), 7);
    EXPECT_EQ(PopSyllable(), -2);
    EXPECT_EQ(PopSyllable(), 0);
    EXPECT_EQ(PopSyllable(), 3);
    EXPECT_EQ(GetSyllableCount(), 0);
    EXPECT_EQ(PopSyllable(), 0);
    EXPECT_EQ(GetSyllableCount(), 0);
}

TEST(SyllableStack, FullStackDropsOldest)
{
    ClearSyllables();
    // Forty-five pushes into a full stack drop the oldest five. The pops give 45 down to 6, and
    // then 0 for empty.
    for (int i = 1; i <= 45; ++i)
        PushSyllable(i);
    EXPECT_EQ(GetSyllableCount(), SYLLABLE_STACK_SIZE);
    for (int i = 45; i >= 6; --i)
        ASSERT_EQ(PopSyllable(), i);
    EXPECT_EQ(PopSyllable(), 0);
}

TEST(SyllableStack, ClearEmptiesIt)
{
    // The stack is not cleared before these pushes, so it may hold entries from earlier tests.
    // ClearSyllables must empty it anyway and leave it usable.
    PushSyllable(5);
    PushSyllable(6);
    ClearSyllables();
    EXPECT_EQ(GetSyllableCount(), 0);
    EXPECT_EQ(PopSyllable(), 0);
    PushSyllable(9);
    EXPECT_EQ(PopSyllable(), 9);
}

} // namespace
