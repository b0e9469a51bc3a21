/*
 * Drives KvfLogic_process through InterpretFixture with two rule files and checks the typed text,
 * the lock flags and the status. The first file is a small language whose chords split into left,
 * middle and right parts, or into joined parts. The second holds symbol rules keyed mainly on
 * function bits. Each chord passes through the fixture's status step before it is interpreted.
 * Capital, spacing, lock, dead-key and deletion state carries from one chord to the next, so every
 * multi-chord case runs on freshly loaded rules.
 */
#include <map>

#include "core/ErrorCodes.h"
#include "InterpretFixture.h"

namespace {

// A string rule is type 2 and types its text. It has spaceBefore 7, which is row 7 of
// SymbolSpacingTable, along with spaceAfter 1 and capitalAfter 2; after it, a second "abc" follows
// a space: "Abc abc".
KvfSymbolRuleRecord stringRule(int16_t function, const std::string& text)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 2;
    s.text = text;
    s.spaceBefore = 7;
    s.spaceAfter = 1;
    s.capitalAfter = 2;
    return s;
}

// A command rule is type 0 and carries a code. The chord map names each function bit, so, for
// example, caps on 0x0001 carries code 3.
KvfSymbolRuleRecord commandRule(int16_t function, int code)
{
    KvfSymbolRuleRecord s;
    s.function = function;
    s.type = 0;
    s.code = code;
    return s;
}

// A small language: onsets on the left keys, vowels on the middle keys, codas on the right.
KvfFileRecords language()
{
    KvfFileRecords f;
    // Each structure row is one way to split a chord into named components. Each language entry is
    // {left, middle, right, text}, and an all-zero entry lets that part be empty; for example "ne"
    // is n, e and the empty right part.
    f.components = {
        structureComponent({{"left-L", "middle-M", "right-R"},
                            {"leftmiddleright-W"},
                            {"left-L", "middleright-MR"},
                            {"leftmiddle-LM", "right-R"}}),
        languageComponent("left-L", {{0x01, 0, 0, "h"}, {0x02, 0, 0, "b"}, {0x04, 0, 0, "n"}, {0, 0, 0, ""}}),
        languageComponent(
            "middle-M", {{0, 0x01, 0, "e"}, {0, 0x02, 0, "a"}, {0, 0x04, 0, "o"}, {0, 0x10, 0, "\x82"}, {0, 0, 0, ""}}),
        languageComponent("right-R", {{0, 0, 0x01, "l"},
                                      {0, 0, 0x02, "t"},
                                      {0, 0, 0x04, "lo"},
                                      {0, 0, 0x400, "."},
                                      {0, 0, 0x08, "'"},
                                      {0, 0, 0x20,
                                       "\xFA"
                                       "e"},
                                      {0, 0, 0, ""}}),
        languageComponent("leftmiddle-LM", {{0x02, 0x02, 0, "bra"}}),
        languageComponent("middleright-MR", {{0, 0x08, 0x08, "ing"}}),
        languageComponent("leftmiddleright-W", {{0x800, 0x200, 0x200, "hello"}}),
    };
    return f;
}

KvfFileRecords symbols()
{
    // A type 1 rule with length -1 and one key pair. It leaves a dead key held, so the next output
    // is typed with it, as "{Ctrl+A}bc" shows.
    KvfSymbolRuleRecord ctrl;
    ctrl.function = 0x0040;
    ctrl.type = 1;
    ctrl.length = -1;
    ctrl.keys = {{0x11, 0x01}};

    // Three rules share 0x0100 and the first that matches wins, so the lock-specific rules come
    // before the plain one.
    KvfSymbolRuleRecord locked = stringRule(0x0100, "locked");
    locked.funcLock = 1;
    KvfSymbolRuleRecord numLocked = stringRule(0x0100, "numpad");
    numLocked.numLock = 1;
    // Needs special 0x0002 (shift) unless kshift lock is on.
    KvfSymbolRuleRecord shifted = stringRule(0x0800, "shifted");
    shifted.special = 0x0002;
    // exactMatch requires the special bits to equal the rule's exactly, so the no-space bit stops
    // this rule from matching.
    KvfSymbolRuleRecord exact = stringRule(0x1000, "exact");
    exact.exactMatch = 1;
    // spaceBefore 2 is the all-zero row of the table, so a comma never gets a space first: "Hello,
    // hel".
    KvfSymbolRuleRecord comma = stringRule(0x2000, ",");
    comma.spaceBefore = 2;
    comma.spaceAfter = 1;
    // capitalAfter 1 and spaceAfter 2 make the next syllable start with a capital and with no
    // space: "HelloHel".
    KvfSymbolRuleRecord capital = commandRule(0x4000, 0);
    capital.capitalAfter = 1;
    capital.spaceAfter = 2;

    KvfFileRecords f;
    f.components = {symbolComponent({
        commandRule(0x0001, 3),
        commandRule(0x0002, 1),
        commandRule(0x0004, 2),
        commandRule(0x0008, 4),
        commandRule(0x0010, 5),
        commandRule(0x0020, 6),
        ctrl,
        stringRule(0x0080, "abc"),
        locked,
        numLocked,
        stringRule(0x0100, "unlocked"),
        stringRule(0x0200, "fallback"),
        shifted,
        exact,
        comma,
        capital,
        stringRule(0x0400, "first"),
        stringRule(0x0400, "second"),
    })};
    // A symbol rule for the keys of a language syllable wins over the language rules.
    KvfSymbolRuleRecord overLanguage = stringRule(0, "symbol");
    // b on the left and o in the middle would also form a language syllable, and this symbol rule
    // must win over it.
    overLanguage.left = 0x02;
    overLanguage.middle = 0x04;
    f.components[0].symbolRules.push_back(overLanguage);
    return f;
}

// Chord values are {left, middle, right, function, special}. Special 0x0001 is the no-space key,
// 0x0004 is LEFT (acute) and 0x0006 is LEFT|SHIFT (tilde), as in the accent tests.
const std::map<std::string, Chord> chords = {
    {"hello", {0x800, 0x200, 0x200}},
    {"hel", {0x01, 0x01, 0x01}},
    {"hel/noSpace", {0x01, 0x01, 0x01, 0, 0x0001}},
    {"hel/acute", {0x01, 0x01, 0x01, 0, 0x0004}},
    {"he/tilde", {0x01, 0x01, 0, 0, 0x0006}},
    {"lo", {0, 0, 0x04}},
    {"l/acute", {0, 0, 0x01, 0, 0x0004}},
    {"ne", {0x04, 0x01}},
    {"n", {0x04}},
    {"h\x82", {0x01, 0x10}},
    {"bra", {0x02, 0x02}},
    {"ning", {0x04, 0x08, 0x08}},
    {"period", {0, 0, 0x400}},
    {"apostrophe", {0, 0, 0x08}},
    {"protected", {0x02, 0, 0x20, 0, 0x0004}},
    {"bo=symbol", {0x02, 0x04}},
    {"nothing", {0x400, 0x100}},
    {"caps", {0, 0, 0, 0x0001}},
    {"delete", {0, 0, 0, 0x0002}},
    {"kshift", {0, 0, 0, 0x0004}},
    {"num", {0, 0, 0, 0x0008}},
    {"reset", {0, 0, 0, 0x0010}},
    {"func", {0, 0, 0, 0x0020}},
    {"ctrl", {0, 0, 0, 0x0040}},
    {"abc", {0, 0, 0, 0x0080}},
    {"abc/noSpace", {0, 0, 0, 0x0080, 0x0001}},
    {"lockable", {0, 0, 0, 0x0100}},
    {"fallback", {0, 0, 0, 0x0200}},
    {"twice", {0, 0, 0, 0x0400}},
    {"shifted", {0, 0, 0, 0x0800, 0x0002}},
    {"shifted/noShift", {0, 0, 0, 0x0800}},
    {"exact", {0, 0, 0, 0x1000}},
    {"exact/noSpace", {0, 0, 0, 0x1000, 0x0001}},
    {"comma", {0, 0, 0, 0x2000}},
    {"capital", {0, 0, 0, 0x4000}},
};

struct TypingCase {
    const char* name;
    std::vector<std::string> chords;
    std::string expected; // UTF-8
};

class KvfLogicProcess : public InterpretFixture {
protected:
    void SetUp() override { load({language(), symbols()}); }
    void play(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            chord(chords.at(name));
    }
};

TEST_F(KvfLogicProcess, TypesChordsAsTheRulesSay)
{
    // Worked: in {"hel", "lo"} the second chord has right keys only, so "lo" joins "Hel" with no
    // space. In "he/tilde" no letter takes the tilde, so the accent is appended. In "protected"
    // the marker keeps e from the acute and is removed, and the acute is appended as "'".
    const TypingCase cases[] = {
        {"first syllable: capital, no space", {"hello"}, "Hello"},
        {"syllables with middle keys get a space", {"hello", "hel"}, "Hello hel"},
        {"right keys only join the syllable before", {"hel", "lo"}, "Hello"},
        {"left keys only join the next syllable", {"n", "hel"}, "Nhel"},
        {"full stop joins and capitalises", {"hello", "period", "hello"}, "Hello. Hello"},
        {"lone accent after left keys gets a space", {"n", "apostrophe"}, "N '"},
        {"no-space key joins", {"hello", "hel/noSpace"}, "Hellohel"},
        {"each shape: l+m+r, l+mr, lm+r, whole", {"hel", "ning", "bra", "hello"}, "Hel ning bra hello"},
        {"empty right part", {"bra", "ne"}, "Bra ne"},
        {"a chord that matches nothing changes nothing", {"hello", "nothing", "hel"}, "Hello hel"},
        {"nothing matched first keeps the capital", {"nothing", "hel"}, "Hel"},
        {"symbol rule wins over language rules", {"bo=symbol"}, "Symbol"},
        {"first of two symbol rules wins", {"twice"}, "First"},
        {"acute on the first letter that takes it", {"hel/acute"}, "Hél"},
        {"tilde finds no letter and is appended", {"he/tilde"}, "He~"},
        {"acute appended after a right-only syllable", {"hello", "l/acute"}, "Hellol'"},
        {"marker protects the letter and vanishes", {"hello", "protected"}, "Hello be'"},
        {"caps lock upper-cases every letter, accents too", {"caps", "h\x82", "hel"}, "HÉ HEL"},
        {"caps lock off again", {"caps", "hel", "caps", "hel"}, "HEL hel"},
        {"string output takes the capital, rule text kept", {"abc", "abc"}, "Abc abc"},
        {"string output under caps lock: only its first letter", {"caps", "abc"}, "Abc"},
        {"delete the last syllable and its space", {"hello", "hello", "delete"}, "Hello"},
        {"delete twice: the capital was used up", {"hello", "hel", "delete", "delete", "ne"}, "ne"},
        {"control dead key acts on the next syllable", {"hello", "ctrl", "abc"}, "Hello{Ctrl+A}bc"},
        {"func lock: locked rule, then fallback", {"func", "lockable", "fallback"}, "Locked fallback"},
        {"num lock: its own rule", {"num", "lockable"}, "Numpad"},
        {"no lock: unlocked rule", {"lockable"}, "Unlocked"},
        {"kshift lock lets a shifted rule match without shift", {"kshift", "shifted/noShift"}, "Shifted"},
        // Without the symbol rule, the chord's empty left, middle and right parts find the
        // empty language rules: an empty syllable, which uses up the capital.
        {"without kshift lock the shift key is needed", {"shifted/noShift", "shifted"}, "shifted"},
        {"non-exact rule ignores the no-space key, which joins", {"hello", "abc/noSpace", "abc"}, "Helloabc abc"},
        {"exact rule needs the exact special keys", {"exact/noSpace", "exact"}, "exact"},
        {"spaceAfter 1 and spaceBefore 2", {"hello", "comma", "hel"}, "Hello, hel"},
        {"command with capital after", {"hello", "capital", "hel"}, "HelloHel"},
        {"reset releases the locks", {"caps", "kshift", "reset", "hel"}, "Hel"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading resets the recording, the status and the locks before each case.
        load({language(), symbols()});
        play(c.chords);
        EXPECT_EQ(typed(), c.expected);
    }
}

TEST_F(KvfLogicProcess, LocksFollowTheCommands)
{
    play({"caps"});
    // Each lock command toggles its own flag; with caps, num, func and kshift all on, the flags
    // add up to 0x0F.
    EXPECT_EQ(calculateLockFlags(st), LOCK_CAPS);
    play({"caps"});
    EXPECT_EQ(calculateLockFlags(st), 0);
    play({"caps", "num", "func", "kshift"});
    EXPECT_EQ(calculateLockFlags(st), 0x0F);
    play({"ctrl"});
    // The ctrl rule leaves a dead key held until reset.
    EXPECT_EQ(HasDeadKeys(), 1);
    play({"reset"});
    EXPECT_EQ(calculateLockFlags(st), 0);
    EXPECT_EQ(HasDeadKeys(), 0) << "reset lets go of held modifiers";
    EXPECT_EQ(GetSyllableCount(), 0) << "reset empties the deletion history";
}

TEST_F(KvfLogicProcess, UnmatchedChordLeavesTheStatusAsItWas)
{
    play({"hello", "period"});
    // The period sets capital and space state first; the copy shows that a chord matching nothing
    // leaves both unchanged.
    const status before = st;
    play({"nothing"});
    EXPECT_EQ(st.currentCapitalAfter, before.currentCapitalAfter);
    EXPECT_EQ(st.currentSpaceAfter, before.currentSpaceAfter);
    EXPECT_EQ(typed(), "Hello.");
}

TEST_F(KvfLogicProcess, RepeatedChordsRepeatSingleCharactersOnly)
{
    play({"n"});
    // With repeating set, single-character output such as "n" is typed again, giving "Nnn".
    chord(chords.at("n"), 1);
    chord(chords.at("n"), 1);
    EXPECT_EQ(typed(), "Nnn");
    chord(chords.at("hel"), 1); // three characters: not repeated, and the repetition ends
    EXPECT_EQ(st.currentRepeating, 0);
    EXPECT_EQ(typed(), "Nnn");
}

TEST_F(KvfLogicProcess, LongTextsGrowTheBuffer)
{
    KvfFileRecords f;
    const std::string longText(500, 'z');
    // One shape whose single component takes all three parts.
    f.components = {structureComponent({{"leftmiddlerightW"}}),
                    languageComponent("leftmiddlerightW", {{1, 1, 1, longText}})};
    load({f});
    chord({1, 1, 1});
    // Only the first letter is capitalised, and the buffer must have grown to at least 502 to hold
    // the text.
    EXPECT_EQ(typed(), "Z" + longText.substr(1));
    EXPECT_GE(loaded.logic->bufSize, 502);
}

// Spacing of a symbol rule's output: for each spaceBefore (rows) and the class the unit
// before left (columns 1-6), whether a space comes first.
TEST_F(KvfLogicProcess, SymbolSpacingTable)
{
    // Rows are spaceBefore 1 to 8 and columns are the setter's spaceAfter 1 to 6; '1' means a
    // space is typed before "x". Example: row 5, "100001", gives a space only after classes 1 and
    // 6.
    const char* table[8] = {
        "101111", // 1
        "000000", // 2
        "100111", // 3
        "100111", // 4
        "100001", // 5
        "101110", // 6
        "101111", // 7
        "101111", // 8
    };
    for (int before = 1; before <= 8; ++before)
        for (int previous = 1; previous <= 6; ++previous) {
            KvfSymbolRuleRecord setter = commandRule(0x0001, 0);
            setter.spaceAfter = previous;
            KvfSymbolRuleRecord rule = stringRule(0x0002, "x");
            rule.spaceBefore = before;
            KvfFileRecords f;
            f.components = {symbolComponent({setter, rule})};
            load({f});
            chord({0, 0, 0, 0x0002}); // something in the history, so the class is not reset to 2
            // Clearing the recording leaves only the setter's and the rule's output to compare.
            RecordingKeys_reset();
            // The setter's spaceAfter, the column value, is the class that the rule's output then
            // sees.
            chord({0, 0, 0, 0x0001});
            chord({0, 0, 0, 0x0002});
            // Only the exact text " x" counts as a space; any other result counts as no space.
            const bool space = typed() == " x";
            EXPECT_EQ(space, table[before - 1][previous - 1] == '1')
                << "spaceBefore " << before << " after class " << previous << ": typed '" << typed() << "'";
        }
}

} // namespace
