/*
 * Checks the setup dialog's model: AddFiles and RepeatByte on their own, then SetupLists, which
 * fills language, symbols, port and booster lists from the stored settings and keeps an ordered
 * list of active files with select, unselect, up and down button states. Each fixture test builds
 * a fresh folder tree and stored settings, then calls open(), which loads them with
 * ReadConfiguration before SetupLists_open. Edits change only SetupLists fields until
 * SetupLists_apply writes RepeatRateDelay, ActivePort, BoosterFolder and ActiveFiles in that
 * order, and reopening without Apply shows the stored values again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "core/FileList.h"
#include "app/SetupLists.h"
#include "fakes/FakeSettings.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// One-character string of the platform's path separator, used to join the folder paths the tests
// build.
const std::string sep(1, PATH_SEPARATOR);

// Each entry becomes its type letter followed by its name, so type 'l' and name "Deutsch" give
// "lDeutsch", the same form the ActiveFiles setting uses.
std::vector<std::string> entries(const FileList* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < FileList_getCount(list); ++i)
        out.push_back(std::string(1, FileList_getType(list, i)) + FileList_getName(list, i));
    return out;
}

// The names a control shows, in its order.
std::vector<std::string> shown(const std::vector<int>& items, const FileList* list)
{
    std::vector<std::string> out;
    // Each item is an index into list, so the result follows the control's order, not the list's.
    for (int index : items)
        out.push_back(FileList_getName(list, index));
    return out;
}

// The suffix match ignores letter case (english.KVF) and strips the suffix, so ".kvf" gives the
// empty name "l". The bare name "kvf", old.kvf.bak and notes.txt are skipped, while the folder
// Folder.kvf is listed. New entries get type 'l' and come after what the list already held.
TEST(AddFiles, ListsTheFolderEntriesWithTheSuffixWithoutIt)
{
    const std::string folder = TestFiles_freshFolder("addfiles");
    TestFiles_makeFiles(folder, {"Deutsch.kvf", "english.KVF", "old.kvf.bak", "notes.txt", "kvf", ".kvf"});
    fs::create_directories(folder + sep + "Folder.kvf");
    FileList* list = FileList_create();
    FileList_addFile(list, "before", 'x');
    ASSERT_EQ(AddFiles(list, folder.c_str(), ".kvf", 'l'), 1);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"xbefore", "l", "lDeutsch", "lenglish", "lFolder"}));
    FileList_delete(list);
}

TEST(AddFiles, LeavesTheListAloneWhenNothingMatches)
{
    // Each case returns 0 and adds nothing: a folder with no match, a folder that does not exist,
    // an empty path, and a path naming a file rather than a folder.
    const std::string folder = TestFiles_freshFolder("addnothing");
    TestFiles_makeFiles(folder, {"a.bst"});
    const std::string cases[] = {folder, folder + sep + "missing", "", folder + sep + "a.bst"};
    for (const std::string& f : cases) {
        FileList* list = FileList_create();
        FileList_addFile(list, "before", 'x');
        EXPECT_EQ(AddFiles(list, f.c_str(), ".kvf", 'l'), 0) << f;
        EXPECT_EQ(entries(list), (std::vector<std::string>{"xbefore"})) << f;
        FileList_delete(list);
    }
}

// Each stored byte is split into a delay and a speed and joined again. Most bytes come back
// unchanged, but 0xE0 reads as 3 and 31 and is applied as 0x60, so bits the sliders cannot show
// are lost. The last two checks pin the ends: 0 and 31 give 0, 3 and 0 give 127.
TEST(RepeatByte, TheSlidersAndTheByteMapBothWays)
{
    const struct {
        uint8_t stored;
        int delay, speed;
        uint8_t applied;
    } cases[] = {
        {0x6A, 3, 21, 0x6A}, {0xE0, 3, 31, 0x60}, {0x00, 0, 31, 0x00},
        {0x7F, 3, 0, 0x7F},  {0x1F, 0, 0, 0x1F},  {0x25, 1, 26, 0x25},
    };
    for (const auto& c : cases) {
        int delay = -1, speed = -1;
        RepeatByte_toSliders(c.stored, &delay, &speed);
        EXPECT_EQ(delay, c.delay) << int(c.stored);
        EXPECT_EQ(speed, c.speed) << int(c.stored);
        EXPECT_EQ(RepeatByte_fromSliders(delay, speed), c.applied) << int(c.stored);
    }
    EXPECT_EQ(RepeatByte_fromSliders(0, 31), 0);
    EXPECT_EQ(RepeatByte_fromSliders(3, 0), 127);
}

// A program folder with language and symbols files, two booster folders, and stored
// settings that make Deutsch, Zahlen and booster C active.
class SetupListsTest : public ::testing::Test {
protected:
    // A fresh folder per test, named after the test, holding the language, symbols, boosters and
    // other subfolders.
    std::string root;
    std::string boosters;
    // Created in SetUp and deleted in TearDown, so each test has its own.
    SetupLists* setup = nullptr;

    // The stored RepeatRateDelay 106 is 0x6A, which the RepeatByte table reads as delay 3 and
    // speed 21. The serial ports are given out of order so the tests can see the port list come
    // back sorted.
    void SetUp() override
    {
        root = TestFiles_freshFolder(std::string("setup-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        TestFiles_makeFiles(root + sep + "language", {"Deutsch.kvf", "English.kvf", "francais.kvf"});
        TestFiles_makeFiles(root + sep + "symbols", {"Zahlen.kvf", "math.kvf"});
        boosters = root + sep + "boosters";
        TestFiles_makeFiles(boosters, {"E.bst", "C.bst", "D.bst"});
        TestFiles_makeFiles(root + sep + "other", {"C.bst", "F.bst"});
        FakeSettings_reset();
        FakeSettings_setProgramFolder(root + sep);
        FakeSettings_set("KeyboardEventDelay", "10");
        FakeSettings_set("ConnectionsFailed", "0");
        FakeSettings_set("RepeatRateDelay", "106");
        FakeSettings_set("BoosterFolder", boosters);
        FakeSettings_set("ActivePort", "COM1");
        FakeSettings_set("ActiveFiles", "lDeutsch;sZahlen;bC");
        FakeSettings_setSerialPorts({"COM10", "COM1", "COM2"});
        setup = SetupLists_create();
    }
    void TearDown() override { SetupLists_delete(setup); }

    // A failed read is reported and returns from this helper before SetupLists_open runs.
    void open()
    {
        ASSERT_EQ(ReadConfiguration(), 1);
        SetupLists_open(setup);
    }
    // The active files in order, as type letter plus name.
    std::vector<std::string> active() { return entries(setup->selectedList); }
    // Boosters still offered for selection, by name in control order; selectableItems index into
    // boosterList.
    std::vector<std::string> selectable() { return shown(setup->selectableItems, setup->boosterList); }
    // Button states in the order select, unselect, up, down, where 1 means enabled.
    std::vector<int> buttons()
    {
        return {setup->selectEnabled, setup->unselectEnabled, setup->upEnabled, setup->downEnabled};
    }
    std::string chosen(const std::vector<int>& items, int item, const FileList* list)
    {
        return item < 0 ? "<none>" : FileList_getName(list, items[item]);
    }
    // If no row shows the name, the test is marked failed and -1 is returned.
    int itemNamed(const std::vector<int>& items, const FileList* list, const std::string& name)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (FileList_getName(list, items[i]) == name)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << name << " is not shown";
        return -1;
    }
};

// The symbols list sorts math before Zahlen, ignoring letter case, and the ports are sorted with
// "USB <-> Serial" added last. Booster C is active and so is not offered again. With nothing
// marked, every button is off.
TEST_F(SetupListsTest, OpensWithTheStoredSettings)
{
    open();
    EXPECT_EQ(shown(setup->languageItems, setup->languageList),
              (std::vector<std::string>{"Deutsch", "English", "francais"}));
    EXPECT_EQ(chosen(setup->languageItems, setup->languageItem, setup->languageList), "Deutsch");
    EXPECT_EQ(shown(setup->symbolsItems, setup->symbolsList), (std::vector<std::string>{"math", "Zahlen"}));
    EXPECT_EQ(chosen(setup->symbolsItems, setup->symbolsItem, setup->symbolsList), "Zahlen");
    EXPECT_EQ(shown(setup->portItems, setup->portList),
              (std::vector<std::string>{"COM1", "COM10", "COM2", "USB <-> Serial"}));
    EXPECT_EQ(chosen(setup->portItems, setup->portItem, setup->portList), "COM1");
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "sZahlen", "bC"}));
    EXPECT_EQ(setup->selectedItems, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(selectable(), (std::vector<std::string>{"D", "E"}));
    EXPECT_EQ(setup->repeatDelay, 3);
    EXPECT_EQ(setup->repeatSpeed, 21);
    EXPECT_EQ(setup->boosterFolder, boosters);
    EXPECT_EQ(buttons(), (std::vector<int>{0, 0, 0, 0}));
}

// Entries for missing files or an unknown type letter (cCOM1) are left out, and the rest keep
// their order. D is active and leaves the selectable boosters, while C returns to them.
TEST_F(SetupListsTest, ActiveFilesThatAreGoneLeaveTheSelection)
{
    FakeSettings_set("ActiveFiles", "bGone;lKlingon;sZahlen;cCOM1;lDeutsch;bD;sNoMore");
    open();
    EXPECT_EQ(active(), (std::vector<std::string>{"sZahlen", "lDeutsch", "bD"}));
    EXPECT_EQ(chosen(setup->languageItems, setup->languageItem, setup->languageList), "Deutsch");
    EXPECT_EQ(chosen(setup->symbolsItems, setup->symbolsItem, setup->symbolsList), "Zahlen");
    EXPECT_EQ(selectable(), (std::vector<std::string>{"C", "E"}));
    // Only the stored list is left as it was until Apply.
    EXPECT_EQ(FakeSettings_get("ActiveFiles"), "bGone;lKlingon;sZahlen;cCOM1;lDeutsch;bD;sNoMore");
}

// The only stored language is gone and no s entry remains, so both choices are -1 and just bC is
// active.
TEST_F(SetupListsTest, AnActiveLanguageThatIsGoneLeavesTheChoiceEmpty)
{
    FakeSettings_set("ActiveFiles", "lKlingon;bC");
    open();
    EXPECT_EQ(setup->languageItem, -1);
    EXPECT_EQ(setup->symbolsItem, -1);
    EXPECT_EQ(active(), (std::vector<std::string>{"bC"}));
}

// Select puts the marked booster at the front of the active list and clears both marks, so every
// button goes off and a second select returns 0.
TEST_F(SetupListsTest, SelectingABoosterPutsItFirst)
{
    open();
    SetupLists_markSelectable(setup, itemNamed(setup->selectableItems, setup->boosterList, "D"));
    EXPECT_EQ(setup->selectEnabled, 1);
    ASSERT_EQ(SetupLists_select(setup), 1);
    EXPECT_EQ(active(), (std::vector<std::string>{"bD", "lDeutsch", "sZahlen", "bC"}));
    EXPECT_EQ(selectable(), (std::vector<std::string>{"E"}));
    EXPECT_EQ(setup->selectableItem, -1);
    EXPECT_EQ(setup->selectedItem, -1);
    EXPECT_EQ(buttons(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(SetupLists_select(setup), 0); // nothing selected now
    EXPECT_EQ(active().size(), 4u);
}

// The active files are stored with ';' between them: a booster with ';' in its name would
// read back as two entries.
TEST_F(SetupListsTest, ABoosterWithTheListSeparatorInItsNameCannotBeSelectedAndSaysWhy)
{
    // The file's own name holds ';', so it shows as "Mine;lEvil". Stored as a booster it would
    // read back as booster Mine and language Evil.
    TestFiles_makeFiles(boosters, {"Mine;lEvil.bst"});
    open();
    SetupLists_markSelectable(setup, itemNamed(setup->selectableItems, setup->boosterList, "Mine;lEvil"));
    EXPECT_EQ(setup->selectEnabled, 0);
    // selectRefusal names both the booster and the reason. Marking an allowed booster, or nothing,
    // empties it again.
    EXPECT_NE(setup->selectRefusal.find("Mine;lEvil"), std::string::npos) << setup->selectRefusal;
    EXPECT_NE(setup->selectRefusal.find("contains ';'"), std::string::npos) << setup->selectRefusal;
    EXPECT_EQ(SetupLists_select(setup), 0);
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "sZahlen", "bC"}));

    SetupLists_markSelectable(setup, itemNamed(setup->selectableItems, setup->boosterList, "D"));
    EXPECT_EQ(setup->selectEnabled, 1);
    EXPECT_EQ(setup->selectRefusal, "");
    SetupLists_markSelectable(setup, -1);
    EXPECT_EQ(setup->selectRefusal, "");
}

TEST_F(SetupListsTest, TheButtonsFollowTheSelectedItem)
{
    // The active list is C, Deutsch, Zahlen, D. Only boosters can be unselected, Up needs a row
    // above and Down a row below, and an index past the end turns everything off, just like -1.
    FakeSettings_set("ActiveFiles", "bC;lDeutsch;sZahlen;bD");
    open();
    const struct {
        int item;
        std::vector<int> buttons; // select, unselect, up, down
    } cases[] = {
        {0, {0, 1, 0, 1}},  // the first booster: no Up
        {1, {0, 0, 1, 1}},  // the language cannot be unselected
        {2, {0, 0, 1, 1}},  // nor the symbols
        {3, {0, 1, 1, 0}},  // the last: no Down
        {-1, {0, 0, 0, 0}}, // nothing selected
        {4, {0, 0, 0, 0}},  // past the end: nothing
    };
    for (const auto& c : cases) {
        SetupLists_markSelected(setup, c.item);
        EXPECT_EQ(buttons(), c.buttons) << "item " << c.item;
    }
    // Marking a selectable booster turns on Select; marking none turns it off.
    SetupLists_markSelectable(setup, 0);
    EXPECT_EQ(setup->selectEnabled, 1);
    SetupLists_markSelectable(setup, -1);
    EXPECT_EQ(setup->selectEnabled, 0);
}

// Row 2 is bC. Up swaps it with the row above and the mark follows it, from 2 to 1 to 0. At the
// first row Up returns 0 and the order stays; Down likewise stops at the last row.
TEST_F(SetupListsTest, UpAndDownMoveTheSelectedFileAndKeepItSelected)
{
    open();
    SetupLists_markSelected(setup, 2);
    ASSERT_EQ(SetupLists_moveUp(setup), 1);
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "bC", "sZahlen"}));
    EXPECT_EQ(setup->selectedItem, 1);
    ASSERT_EQ(SetupLists_moveUp(setup), 1);
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "lDeutsch", "sZahlen"}));
    EXPECT_EQ(setup->selectedItem, 0);
    EXPECT_EQ(buttons(), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(SetupLists_moveUp(setup), 0); // already first
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "lDeutsch", "sZahlen"}));

    SetupLists_markSelected(setup, 1);
    ASSERT_EQ(SetupLists_moveDown(setup), 1);
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "sZahlen", "lDeutsch"}));
    EXPECT_EQ(setup->selectedItem, 2);
    EXPECT_EQ(SetupLists_moveDown(setup), 0); // already last
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "sZahlen", "lDeutsch"}));
}

// Row 0 is the language, so unselect returns 0. Row 2 is booster C: it leaves the active list,
// goes back among the selectable boosters in sorted order, and the mark is cleared.
TEST_F(SetupListsTest, OnlyBoostersCanBeUnselected)
{
    open();
    SetupLists_markSelected(setup, 0);
    EXPECT_EQ(SetupLists_unselect(setup), 0);
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "sZahlen", "bC"}));
    SetupLists_markSelected(setup, 2);
    ASSERT_EQ(SetupLists_unselect(setup), 1);
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "sZahlen"}));
    EXPECT_EQ(selectable(), (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_EQ(setup->selectedItem, -1);
}

// A new language or symbols file replaces the old entry in its place, so bC stays first.
TEST_F(SetupListsTest, AnotherLanguageTakesTheOldOnesPlace)
{
    FakeSettings_set("ActiveFiles", "bC;lDeutsch;sZahlen");
    open();
    SetupLists_chooseLanguage(setup, itemNamed(setup->languageItems, setup->languageList, "English"));
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "lEnglish", "sZahlen"}));
    SetupLists_chooseSymbols(setup, itemNamed(setup->symbolsItems, setup->symbolsList, "math"));
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "lEnglish", "smath"}));
    EXPECT_EQ(chosen(setup->languageItems, setup->languageItem, setup->languageList), "English");
}

// With no l entry present, the chosen language is appended at the end.
TEST_F(SetupListsTest, ALanguageWhereThereWasNoneComesLast)
{
    FakeSettings_set("ActiveFiles", "bC;sZahlen");
    open();
    SetupLists_chooseLanguage(setup, itemNamed(setup->languageItems, setup->languageList, "francais"));
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "sZahlen", "lfrancais"}));
}

// With two languages stored, the last one (English) is the choice. Choosing another removes both
// and puts the new one where English was.
TEST_F(SetupListsTest, WithSeveralLanguagesTheNewOneTakesThePlaceOfTheLast)
{
    FakeSettings_set("ActiveFiles", "lDeutsch;bC;lEnglish;sZahlen");
    open();
    EXPECT_EQ(chosen(setup->languageItems, setup->languageItem, setup->languageList), "English");
    SetupLists_chooseLanguage(setup, itemNamed(setup->languageItems, setup->languageList, "francais"));
    EXPECT_EQ(active(), (std::vector<std::string>{"bC", "lfrancais", "sZahlen"}));
}

// The other folder holds C and F. Active D is not in it and is dropped, C stays active, so only F
// is offered, and the stored folder is unchanged.
TEST_F(SetupListsTest, RefreshingAnotherBoosterFolderDropsBoostersNotInIt)
{
    FakeSettings_set("ActiveFiles", "bD;lDeutsch;bC;sZahlen");
    open();
    const std::string other = root + sep + "other";
    SetupLists_setBoosterFolder(setup, other.c_str());
    SetupLists_refreshBoosters(setup);
    EXPECT_EQ(active(), (std::vector<std::string>{"lDeutsch", "bC", "sZahlen"}));
    EXPECT_EQ(selectable(), (std::vector<std::string>{"F"}));
    EXPECT_EQ(GetBoosterFolder(), boosters); // stored only by Apply

    // Cancel: nothing was stored, and the next opening shows the stored list again.
    EXPECT_EQ(FakeSettings_get("ActiveFiles"), "bD;lDeutsch;bC;sZahlen");
    EXPECT_EQ(FakeSettings_writes(), std::vector<std::string>{});
    // Reopening without Apply brings back the stored active list and booster folder.
    SetupLists_open(setup);
    EXPECT_EQ(active(), (std::vector<std::string>{"bD", "lDeutsch", "bC", "sZahlen"}));
    EXPECT_EQ(setup->boosterFolder, boosters);
}

// setRepeat(1, 26) is stored as 37, which is 0x25 as in the RepeatByte table. F was selected after
// the refresh, so it heads ActiveFiles.
TEST_F(SetupListsTest, ApplyStoresEverything)
{
    open();
    SetupLists_setRepeat(setup, 1, 26);
    SetupLists_choosePort(setup, itemNamed(setup->portItems, setup->portList, "USB <-> Serial"));
    const std::string other = root + sep + "other";
    SetupLists_setBoosterFolder(setup, other.c_str());
    SetupLists_refreshBoosters(setup);
    SetupLists_markSelectable(setup, 0);
    SetupLists_select(setup);
    ASSERT_EQ(SetupLists_apply(setup), 1);
    EXPECT_EQ(FakeSettings_writes(),
              (std::vector<std::string>{"RepeatRateDelay=37", "ActivePort=USB <-> Serial", "BoosterFolder=" + other,
                                        "ActiveFiles=bF;lDeutsch;sZahlen;bC"}));
    EXPECT_EQ(GetRepeatParam(), 37);
    EXPECT_STREQ(GetActivePort(), "USB <-> Serial");
    EXPECT_EQ(GetBoosterFolder(), other);
}

// Apply with nothing changed still writes all four values. RepeatRateDelay becomes the slider
// value: 224 turns into 96, just as 0xE0 turns into 0x60 in the RepeatByte table.
TEST_F(SetupListsTest, ApplyingUnchangedStoresTheSameValuesAgain)
{
    FakeSettings_set("RepeatRateDelay", "224"); // 0xE0: the delay slider can only show 3
    open();
    EXPECT_EQ(setup->repeatDelay, 3);
    EXPECT_EQ(setup->repeatSpeed, 31);
    ASSERT_EQ(SetupLists_apply(setup), 1);
    EXPECT_EQ(FakeSettings_writes(),
              (std::vector<std::string>{"RepeatRateDelay=96", "ActivePort=COM1", "BoosterFolder=" + boosters,
                                        "ActiveFiles=lDeutsch;sZahlen;bC"}));
}

// Apply returns 0 when writes fail, yet it has still attempted all four settings.
TEST_F(SetupListsTest, ApplyReportsAStoreThatCouldNotBeWritten)
{
    open();
    FakeSettings_failWrites(true);
    EXPECT_EQ(SetupLists_apply(setup), 0);
    EXPECT_EQ(FakeSettings_writes().size(), 4u);
}

// Delay is kept within 0..3 and speed within 0..31: -1 and 40 become 0 and 31, while 9 and -5
// become 3 and 0.
TEST_F(SetupListsTest, TheSlidersStayInTheirRanges)
{
    open();
    const struct {
        int delay, speed, shownDelay, shownSpeed;
    } cases[] = {{-1, 40, 0, 31}, {9, -5, 3, 0}, {2, 17, 2, 17}};
    for (const auto& c : cases) {
        SetupLists_setRepeat(setup, c.delay, c.speed);
        EXPECT_EQ(setup->repeatDelay, c.shownDelay);
        EXPECT_EQ(setup->repeatSpeed, c.shownSpeed);
    }
}

// The port choice is the first port in the shown order that begins with the stored name,
// letter case ignored.
TEST_F(SetupListsTest, ThePortChoiceIsTheFirstShownPortBeginningWithTheStoredOne)
{
    // COM1 matches COM1 before COM10 only because COM1 comes first in the sorted list. Without
    // COM1, COM10 is the match. "usb" finds the added USB entry, and COM3 matches nothing.
    const struct {
        const char* stored;
        std::vector<std::string> found;
        const char* chosen;
    } cases[] = {
        {"COM1", {"COM1", "COM10"}, "COM1"},  {"COM1", {"COM10", "COM2"}, "COM10"},
        {"com2", {"COM1", "COM2"}, "COM2"},   {"usb", {"COM1"}, "USB <-> Serial"},
        {"COM3", {"COM1", "COM2"}, "<none>"}, {"/dev/ttyUSB0", {"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
    };
    // open() runs again for each case, after the stored port and the found ports change.
    for (const auto& c : cases) {
        FakeSettings_set("ActivePort", c.stored);
        FakeSettings_setSerialPorts(c.found);
        open();
        EXPECT_EQ(chosen(setup->portItems, setup->portItem, setup->portList), c.chosen) << c.stored;
    }
}

// A stored port that is not found leaves portItem at -1, and Apply then writes no ActivePort line
// at all.
TEST_F(SetupListsTest, WithNoPortChosenApplyKeepsTheStoredPort)
{
    FakeSettings_set("ActivePort", "/dev/ttyUSB3"); // unplugged for now
    open();
    ASSERT_EQ(setup->portItem, -1);
    ASSERT_EQ(SetupLists_apply(setup), 1);
    EXPECT_EQ(FakeSettings_get("ActivePort"), "/dev/ttyUSB3");
    for (const std::string& write : FakeSettings_writes())
        EXPECT_NE(write.rfind("ActivePort=", 0), 0u) << write;
}

} // namespace
