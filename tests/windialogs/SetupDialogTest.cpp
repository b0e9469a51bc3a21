// The configuration dialog driven by messages, as the user's clicks arrive, over the settings
// store stand-in and folders of empty rule files; the shell calls are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>

#include "Dialogs.h"
#include "RecordingDialogShell.h"
#include "ResourceIds.h"
#include "app/Configuration.h"
#include "dialogs/DialogProcedures.h"
#include "fakes/FakeSettings.h"
#include "fakes/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own program folder with language files A and Z and symbols files B and Y, a
// booster folder holding C, D and E, and settings naming COM1 and the active files "lA;sB;bC". The
// dialog opens only in open(), so a test can change the settings first.
class SetupDialog : public ::testing::Test {
protected:
    std::string program; // the program folder, with its language and symbols folders
    // The booster folder without a trailing backslash, as stored in the settings and shown in the
    // folder field.
    std::string boosters;
    HWND parent = nullptr; // stands for the main window: WM_RECONNECT is posted to its queue
    HWND dialog = nullptr;

    void SetUp() override
    {
        RecordingDialogShell_reset();
        FakeSettings_reset();
        // The trailing backslash lets the language, symbols and manual paths be built by plain
        // appending.
        program = TestFiles_freshFolder("program") + "\\";
        TestFiles_makeFiles(program + "language", {"A.kvf", "Z.kvf"});
        TestFiles_makeFiles(program + "symbols", {"B.kvf", "Y.kvf"});
        boosters = TestFiles_freshFolder("boosters");
        TestFiles_makeFiles(boosters, {"C.bst", "D.bst", "E.bst"});
        FakeSettings_setProgramFolder(program);
        FakeSettings_set(SETTING_KEYBOARD_EVENT_DELAY, "0");
        FakeSettings_set(SETTING_CONNECTIONS_FAILED, "0");
        // 106 means delay 3 and speed 21 on the sliders: 3 × 32 + 31 − 21.
        FakeSettings_set(SETTING_REPEAT_RATE_DELAY, "106");
        FakeSettings_set(SETTING_BOOSTER_FOLDER, boosters);
        FakeSettings_set(SETTING_ACTIVE_PORT, "COM1");
        // Each entry is a kind letter followed by a name, in load order: l for the language file,
        // s for symbols, b for a booster.
        FakeSettings_set(SETTING_ACTIVE_FILES, "lA;sB;bC");
        // These are the only ports found unless a test sets others.
        FakeSettings_setSerialPorts({"COM1", "COM10"});
        // A plain static window is enough, because the tests need only a handle to own the dialog
        // and a queue to read posts from.
        parent = CreateWindowExA(0, "STATIC", "main window", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }

    // Once the windows are gone, every message still queued on this thread is dispatched, so
    // nothing posted in one test is left for the next test's reconnects().
    void TearDown() override
    {
        if (dialog)
            DestroyWindow(dialog);
        DestroyWindow(parent);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // Reads the settings as the program does at start, and opens the dialog.
    void open()
    {
        ASSERT_EQ(ReadConfiguration(), 1);
        InitDialogBoxResources(GetModuleHandleA(nullptr));
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP), parent, SetupDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
        // Writes succeed from each open onward. A test that wants them to fail turns failure on
        // after opening.
        FakeSettings_failWrites(false);
    }

    LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
    }

    // The notification carries the control's handle in lParam, as a real one does.
    void command(int id, int event)
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, event), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

    void click(int id) { command(id, BN_CLICKED); }

    // Chooses the item of that text in a combo box, as the user does.
    void choose(int id, const std::string& text)
    {
        // Passing -1 searches the whole list from the first item; a text that is not there fails
        // the assertion.
        const LRESULT position =
            send(id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_GE(position, 0) << text;
        // CB_SETCURSEL raises no CBN_SELCHANGE, so the notification a user's choice would bring is
        // sent by hand. mark() does the same with LB_SETCURSEL and LBN_SELCHANGE.
        send(id, CB_SETCURSEL, static_cast<WPARAM>(position));
        command(id, CBN_SELCHANGE);
    }

    // Marks the item of that text in a list box, as the user's click does.
    void mark(int id, const std::string& text)
    {
        const LRESULT position =
            send(id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_GE(position, 0) << text;
        send(id, LB_SETCURSEL, static_cast<WPARAM>(position));
        command(id, LBN_SELCHANGE);
    }

    // The list box's items, top to bottom.
    std::vector<std::string> listed(int id)
    {
        std::vector<std::string> texts;
        const int count = static_cast<int>(send(id, LB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            char text[300] = "";
            send(id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }

    std::string chosen(int id)
    {
        // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected, which reads as "(none)".
        const LRESULT position = send(id, CB_GETCURSEL);
        if (position < 0)
            return "(none)";
        char text[300] = "";
        send(id, CB_GETLBTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
        return text;
    }

    std::string listMarked(int id)
    {
        // Likewise, LB_ERR from LB_GETCURSEL reads as "(none)".
        const LRESULT position = send(id, LB_GETCURSEL);
        if (position < 0)
            return "(none)";
        char text[300] = "";
        send(id, LB_GETTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
        return text;
    }

    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    void setFolderText(const std::string& text) { SetDlgItemTextA(dialog, IDC_BOOSTER_FOLDER, text.c_str()); }

    std::string folderText()
    {
        // Reads up to 1999 characters, then cuts the string to the length GetDlgItemTextA reports
        // copied.
        std::string text(2000, '\0');
        text.resize(static_cast<size_t>(GetDlgItemTextA(dialog, IDC_BOOSTER_FOLDER, text.data(), 2000)));
        return text;
    }

    // The WM_RECONNECT messages waiting in the main window's queue, taken out of it.
    int reconnects()
    {
        int count = 0;
        MSG msg;
        while (PeekMessageA(&msg, parent, WM_RECONNECT, WM_RECONNECT, PM_REMOVE)) {
            // Each reconnect must carry no parameters.
            EXPECT_EQ(msg.wParam, 0u);
            EXPECT_EQ(msg.lParam, 0);
            ++count;
        }
        return count;
    }

    // A setting never written reads as "(unset)".
    std::string stored(const char* name) { return FakeSettings_get(name).value_or("(unset)"); }
};

using Texts = std::vector<std::string>;

// ---- repeat sliders

struct RepeatCase {
    const char* stored; // RepeatRateDelay when the dialog opens
    int delay;          // the sliders then
    int speed;
    const char* applied; // what Apply stores without a change
};

class RepeatSliders : public SetupDialog, public ::testing::WithParamInterface<RepeatCase> {};

// The delay slider runs from 0 to 3 and the speed slider from 0 to 31, because the stored byte is
// delay × 32 + 31 − speed.
TEST_P(RepeatSliders, ShowTheStoredByteAndStoreItAgain)
{
    FakeSettings_set(SETTING_REPEAT_RATE_DELAY, GetParam().stored);
    open();
    EXPECT_EQ(send(IDC_REPEAT_DELAY, TBM_GETRANGEMIN), 0);
    EXPECT_EQ(send(IDC_REPEAT_DELAY, TBM_GETRANGEMAX), 3);
    EXPECT_EQ(send(IDC_REPEAT_SPEED, TBM_GETRANGEMIN), 0);
    EXPECT_EQ(send(IDC_REPEAT_SPEED, TBM_GETRANGEMAX), 31);
    EXPECT_EQ(send(IDC_REPEAT_DELAY, TBM_GETPOS), GetParam().delay);
    EXPECT_EQ(send(IDC_REPEAT_SPEED, TBM_GETPOS), GetParam().speed);
    click(IDC_APPLY);
    EXPECT_EQ(stored(SETTING_REPEAT_RATE_DELAY), GetParam().applied);
}

// For example, 37 is 1 × 32 + 5, so delay 1 and speed 31 − 5 = 26. 224 is 7 × 32 + 0; its delay
// shows as 3, so Apply stores 3 × 32 + 31 − 31 = 96.
INSTANTIATE_TEST_SUITE_P(Bytes, RepeatSliders,
                         ::testing::Values(RepeatCase{"106", 3, 21, "106"}, // 0x6A
                                           RepeatCase{"224", 3, 31, "96"},  // 0xE0: delay 7 shows as 3
                                           RepeatCase{"0", 0, 31, "0"}, RepeatCase{"127", 3, 0, "127"},
                                           RepeatCase{"37", 1, 26, "37"}));

struct SliderCase {
    int delay;
    int speed;
    const char* stored;
};

class MovedSliders : public SetupDialog, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(MovedSliders, StoreDelayTimes32Plus31MinusSpeed)
{
    open();
    // TBM_SETPOS sends no notification, so these positions count only because OK reads the sliders
    // when it is clicked.
    send(IDC_REPEAT_DELAY, TBM_SETPOS, TRUE, GetParam().delay);
    send(IDC_REPEAT_SPEED, TBM_SETPOS, TRUE, GetParam().speed);
    click(IDOK);
    EXPECT_EQ(stored(SETTING_REPEAT_RATE_DELAY), GetParam().stored);
}

// For example, delay 2 and speed 16 give 2 × 32 + 31 − 16 = 79.
INSTANTIATE_TEST_SUITE_P(Positions, MovedSliders,
                         ::testing::Values(SliderCase{0, 31, "0"}, SliderCase{3, 0, "127"}, SliderCase{2, 16, "79"},
                                           SliderCase{9, 40, "96"})); // beyond the ranges: held at 3 and 31

// ---- the lists

TEST_F(SetupDialog, ShowsTheActiveFilesInLoadOrderAndTheOtherBoostersSorted)
{
    FakeSettings_set(SETTING_ACTIVE_FILES, "lA;sB;bC");
    // Mixed-case and punctuated names, whose order in the sorted list box may differ from their
    // byte order.
    TestFiles_makeFiles(boosters, {"ab.bst", "a-c.bst", "Bb.bst"});
    open();
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
    // At open, each active item's data equals its position.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(IDC_SELECTED, LB_GETITEMDATA, static_cast<WPARAM>(i)), i);
    Texts selectable = listed(IDC_SELECTABLE);
    // The list box's own order is not compared; sorting by bytes makes the check independent of
    // it.
    std::sort(selectable.begin(), selectable.end());
    EXPECT_EQ(selectable, (Texts{"Bb", "D", "E", "a-c", "ab"}));
    EXPECT_EQ(chosen(IDC_LANGUAGE), "A");
    EXPECT_EQ(chosen(IDC_SYMBOLS), "B");
    EXPECT_EQ(listMarked(IDC_SELECTABLE), "(none)");
    EXPECT_EQ(listMarked(IDC_SELECTED), "(none)");
    EXPECT_EQ(folderText(), boosters);
    EXPECT_EQ(reconnects(), 0);
    // Opening the dialog writes no setting and posts no reconnect.
    EXPECT_TRUE(FakeSettings_writes().empty());
}

TEST_F(SetupDialog, DropsActiveFilesWhoseFileHasGoneWithoutStoringIt)
{
    // The language file Gone and the booster Missing exist in no folder.
    FakeSettings_set(SETTING_ACTIVE_FILES, "lGone;sB;bC;bMissing");
    open();
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"B", "C"}));
    // With its language entry dropped, no language is chosen.
    EXPECT_EQ(chosen(IDC_LANGUAGE), "(none)");
    EXPECT_TRUE(FakeSettings_writes().empty());
    click(IDC_APPLY);
    // Apply stores the list as shown, without the dropped entries.
    EXPECT_EQ(stored(SETTING_ACTIVE_FILES), "sB;bC");
}

// Each booster the user marks is the one that becomes active, whatever order the sorted list
// box gives its items (names that sort differently by bytes and by words among them).
TEST_F(SetupDialog, SelectPutsTheMarkedBoosterFirst)
{
    TestFiles_makeFiles(boosters, {"ab.bst", "a-c.bst"});
    // The dialog is opened afresh each round, after the previous round's Apply changed the stored
    // list.
    for (const std::string booster : {"D", "E", "ab", "a-c"}) {
        SCOPED_TRACE(booster);
        open();
        EXPECT_FALSE(enabled(IDC_SELECT));
        mark(IDC_SELECTABLE, booster);
        EXPECT_TRUE(enabled(IDC_SELECT));
        click(IDC_SELECT);
        EXPECT_EQ(listed(IDC_SELECTED), (Texts{booster, "A", "B", "C"}));
        const Texts left = listed(IDC_SELECTABLE);
        EXPECT_EQ(std::count(left.begin(), left.end(), booster), 0);
        EXPECT_EQ(left.size(), 3u);
        EXPECT_FALSE(enabled(IDC_SELECT));
        click(IDC_APPLY);
        // The marked booster is stored first, with kind letter b, ahead of the old list.
        EXPECT_EQ(stored(SETTING_ACTIVE_FILES), "b" + booster + ";lA;sB;bC");
        DestroyWindow(dialog);
        // Cleared so that TearDown does not destroy the window twice. The stored list then goes
        // back to the fixture's list for the next round.
        dialog = nullptr;
        FakeSettings_set(SETTING_ACTIVE_FILES, "lA;sB;bC");
    }
}

TEST_F(SetupDialog, SelectWithNothingMarkedDoesNothing)
{
    open();
    // Select is disabled when nothing is marked, and a click sent anyway changes nothing.
    click(IDC_SELECT);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
}

struct EnablingCase {
    const char* marked; // item of the active list, or "" for none
    bool unselect, up, down;
};

class ButtonEnabling : public SetupDialog, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(ButtonEnabling, FollowsTheMarkedActiveFile)
{
    open();
    // An empty text marks nothing.
    if (*GetParam().marked)
        mark(IDC_SELECTED, GetParam().marked);
    EXPECT_EQ(enabled(IDC_UNSELECT), GetParam().unselect);
    EXPECT_EQ(enabled(IDC_UP), GetParam().up);
    EXPECT_EQ(enabled(IDC_DOWN), GetParam().down);
}

// A is first, so it cannot move up; C is last, so it cannot move down.
INSTANTIATE_TEST_SUITE_P(Marks, ButtonEnabling,
                         ::testing::Values(EnablingCase{"", false, false, false},
                                           EnablingCase{"A", false, false, true}, // language: never unselected
                                           EnablingCase{"B", false, true, true},  // symbols: never unselected
                                           EnablingCase{"C", true, true, false}));

TEST_F(SetupDialog, UpAndDownMoveTheMarkedFileAndKeepItMarked)
{
    open();
    mark(IDC_SELECTED, "C");
    // C swaps with its neighbour B and stays marked, so a second Up moves the same file.
    click(IDC_UP);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "C", "B"}));
    EXPECT_EQ(listMarked(IDC_SELECTED), "C");
    click(IDC_UP);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"C", "A", "B"}));
    EXPECT_EQ(listMarked(IDC_SELECTED), "C");
    EXPECT_FALSE(enabled(IDC_UP));
    click(IDC_UP); // disabled at the top: nothing moves
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"C", "A", "B"}));
    click(IDC_DOWN);
    click(IDC_DOWN);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
    EXPECT_FALSE(enabled(IDC_DOWN));
    click(IDC_DOWN);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
    // Back in the first order, each item's data again equals its position.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(IDC_SELECTED, LB_GETITEMDATA, static_cast<WPARAM>(i)), i);
}

TEST_F(SetupDialog, UnselectReturnsABoosterAndRefusesLanguageAndSymbols)
{
    open();
    mark(IDC_SELECTED, "A");
    // A is the language file, so Unselect leaves the list as it was.
    click(IDC_UNSELECT);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
    mark(IDC_SELECTED, "C");
    click(IDC_UNSELECT);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B"}));
    // The booster goes back among the sorted choices.
    EXPECT_EQ(listed(IDC_SELECTABLE), (Texts{"C", "D", "E"}));
    // Once C has gone from the active list, Unselect is disabled again.
    EXPECT_FALSE(enabled(IDC_UNSELECT));
}

struct LanguageCase {
    const char* active;
    const char* language; // chosen in the combo box
    const char* after;
};

class LanguageChoice : public SetupDialog, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageChoice, ReplacesTheLanguageAtItsPlaceOrAppendsIt)
{
    FakeSettings_set(SETTING_ACTIVE_FILES, GetParam().active);
    open();
    choose(IDC_LANGUAGE, GetParam().language);
    click(IDC_APPLY);
    EXPECT_EQ(stored(SETTING_ACTIVE_FILES), GetParam().after);
}

// The l entry is replaced where it stands, appended at the end when there is none, and left alone
// when the same language is chosen again.
INSTANTIATE_TEST_SUITE_P(Actives, LanguageChoice,
                         ::testing::Values(LanguageCase{"bC;lA;sB", "Z", "bC;lZ;sB"},
                                           LanguageCase{"sB;bC", "A", "sB;bC;lA"},
                                           LanguageCase{"lA;sB;bC", "A", "lA;sB;bC"}));

TEST_F(SetupDialog, SymbolsChoiceReplacesTheSymbolsAtTheirPlace)
{
    open();
    // Y takes the second place, where the s entry B stood.
    choose(IDC_SYMBOLS, "Y");
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "Y", "C"}));
    EXPECT_EQ(chosen(IDC_SYMBOLS), "Y");
}

// ---- the booster folder

TEST_F(SetupDialog, RefreshReadsTheTypedFolderAndCancelKeepsTheStoredList)
{
    const std::string other = TestFiles_freshFolder("other boosters");
    TestFiles_makeFiles(other, {"D.bst", "F.bst"});
    open();
    setFolderText(other);
    click(IDC_REFRESH);
    // Booster C is not in the new folder, so it drops out of the active files while language and
    // symbols stay. Both of the new folder's boosters are offered.
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B"}));
    EXPECT_EQ(listed(IDC_SELECTABLE), (Texts{"D", "F"}));
    // Cancel hides the dialog without storing the folder, the list or anything else, and posts no
    // reconnect.
    click(IDCANCEL);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(FakeSettings_writes().empty());
    EXPECT_EQ(stored(SETTING_ACTIVE_FILES), "lA;sB;bC");
    EXPECT_EQ(stored(SETTING_BOOSTER_FOLDER), boosters);
    EXPECT_EQ(reconnects(), 0);
}

TEST_F(SetupDialog, BrowseOpensThePickerAtTheFolderAndRefreshesWithTheChoice)
{
    const std::string other = TestFiles_freshFolder("picked");
    TestFiles_makeFiles(other, {"F.bst"});
    open();
    // The recorded picker answers with this folder.
    RecordingDialogShell_choose(other);
    click(IDC_BROWSE);
    const std::vector<FolderPick> picks = RecordingDialogShell_picks();
    ASSERT_EQ(picks.size(), 1u);
    // The picker is owned by the dialog and opens at the stored folder.
    EXPECT_EQ(picks[0].owner, dialog);
    EXPECT_EQ(picks[0].title, "Select a Booster folder");
    EXPECT_EQ(picks[0].start, boosters);
    EXPECT_EQ(folderText(), other);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B"}));
    EXPECT_EQ(listed(IDC_SELECTABLE), (Texts{"F"}));
    click(IDOK);
    EXPECT_EQ(stored(SETTING_BOOSTER_FOLDER), other);
    // C is dropped because the picked folder does not hold it.
    EXPECT_EQ(stored(SETTING_ACTIVE_FILES), "lA;sB");
}

TEST_F(SetupDialog, BrowseCancelledChangesNothing)
{
    open();
    // The fixture's reset left no folder chosen, so the picker reports a cancel.
    click(IDC_BROWSE);
    EXPECT_EQ(RecordingDialogShell_picks().size(), 1u);
    EXPECT_EQ(folderText(), boosters);
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
}

// The longest folder whose pattern "\*.bst" still fits 260 bytes is 253 characters.
TEST_F(SetupDialog, AcceptsABoosterFolderOfTheLongestLength)
{
    open();
    // "C:\" is 3 characters, and 250 more make 253. Adding "\*.bst" (6) gives 259, and the
    // terminating zero fills the 260th byte.
    const std::string longest = "C:\\" + std::string(250, 'f');
    ASSERT_EQ(longest.size(), 253u);
    setFolderText(longest);
    click(IDC_APPLY);
    EXPECT_TRUE(RecordingDialogShell_told().empty());
    EXPECT_EQ(stored(SETTING_BOOSTER_FOLDER), longest);
    // Apply goes through: the user is told nothing and one reconnect is posted.
    EXPECT_EQ(reconnects(), 1);
}

class TooLongFolder : public SetupDialog, public ::testing::WithParamInterface<size_t> {};

TEST_P(TooLongFolder, IsRefusedWithAMessageAndNothingStored)
{
    open();
    // The text is exactly GetParam() characters long, and 254 is one past the longest accepted
    // length.
    const std::string folder = "C:\\" + std::string(GetParam() - 3, 'f');
    setFolderText(folder);
    for (int button : {IDC_REFRESH, IDC_APPLY, IDOK}) {
        SCOPED_TRACE(button);
        // The record is cleared before each button, so exactly the one message from that click is
        // counted.
        RecordingDialogShell_reset();
        click(button);
        const Texts told = RecordingDialogShell_told();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("at most 253"), std::string::npos) << told[0];
        EXPECT_EQ(folderText(), folder);
        EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
        EXPECT_EQ(listed(IDC_SELECTABLE), (Texts{"D", "E"}));
        // The field's text is marked for the user to correct.
        DWORD start = 0, end = 0;
        // EM_GETSEL writes the selection's start and end through the two pointers.
        send(IDC_BOOSTER_FOLDER, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, folder.size());
    }
    EXPECT_TRUE(IsWindowVisible(dialog)); // OK did not close it
    // None of the three buttons stored anything.
    EXPECT_TRUE(FakeSettings_writes().empty());
    EXPECT_EQ(reconnects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TooLongFolder, ::testing::Values(254, 260, 1000));

TEST_F(SetupDialog, SelectOfABoosterNamedWithASemicolonSaysWhyItIsRefused)
{
    // Entries in the active files are separated by ';', so this name cannot be stored among them.
    TestFiles_makeFiles(boosters, {"x;y.bst"});
    open();
    mark(IDC_SELECTABLE, "x;y");
    EXPECT_TRUE(enabled(IDC_SELECT)); // clickable, so that the click can explain
    click(IDC_SELECT);
    const Texts told = RecordingDialogShell_told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("x;y"), std::string::npos) << told[0];
    EXPECT_EQ(listed(IDC_SELECTED), (Texts{"A", "B", "C"}));
}

// ---- the port

struct PortCase {
    std::vector<std::string> ports; // the serial ports found; "USB <-> Serial" follows them
    const char* stored;
    const char* shown;
};

class PortChoice : public SetupDialog, public ::testing::WithParamInterface<PortCase> {};

// The stored port is matched as a prefix, ignoring case, against the found ports in sorted order
// and then the USB entry.
TEST_P(PortChoice, IsTheFirstSortedPortThatBeginsWithTheStoredOne)
{
    FakeSettings_setSerialPorts(GetParam().ports);
    FakeSettings_set(SETTING_ACTIVE_PORT, GetParam().stored);
    open();
    EXPECT_EQ(chosen(IDC_PORT), GetParam().shown);
    // The combo box holds the found ports plus the one USB entry.
    EXPECT_EQ(send(IDC_PORT, CB_GETCOUNT), static_cast<LRESULT>(GetParam().ports.size() + 1));
}

// {"COM10"} with COM1 stored shows COM10, the first port that begins with "COM1". "com1" matches
// COM1 whatever the case, and "COM2" begins no entry, so nothing is chosen.
INSTANTIATE_TEST_SUITE_P(Ports, PortChoice,
                         ::testing::Values(PortCase{{"COM10", "COM1"}, "COM1", "COM1"},
                                           PortCase{{"COM10"}, "COM1", "COM10"},
                                           PortCase{{"COM3", "COM1"}, "com1", "COM1"},
                                           PortCase{{"COM1"}, "USB", "USB <-> Serial"},
                                           PortCase{{"COM1"}, "COM2", "(none)"}));

TEST_F(SetupDialog, ApplyStoresTheChosenPortOrKeepsTheStoredOneWhenNoneIsChosen)
{
    // COM7 is not among the found ports, so no port is chosen when the dialog opens.
    FakeSettings_set(SETTING_ACTIVE_PORT, "COM7");
    open();
    click(IDC_APPLY);
    EXPECT_EQ(stored(SETTING_ACTIVE_PORT), "COM7");
    choose(IDC_PORT, "USB <-> Serial");
    click(IDC_APPLY);
    EXPECT_EQ(stored(SETTING_ACTIVE_PORT), "USB <-> Serial");
}

// ---- OK, Apply, Cancel, Help

TEST_F(SetupDialog, ApplyStoresEverythingAndPostsAReconnectEveryTime)
{
    open();
    click(IDC_APPLY);
    EXPECT_EQ(reconnects(), 1);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Each store makes four writes, in this order: repeat byte, port, folder, active files.
    EXPECT_EQ(FakeSettings_writes(),
              (Texts{"RepeatRateDelay=106", "ActivePort=COM1", "BoosterFolder=" + boosters, "ActiveFiles=lA;sB;bC"}));
    // Each Apply and each OK posts a reconnect of its own, even when nothing has changed.
    click(IDC_APPLY);
    EXPECT_EQ(reconnects(), 1);
    click(IDOK);
    EXPECT_EQ(reconnects(), 1);
    EXPECT_FALSE(IsWindowVisible(dialog));
    // Three stores of four writes each.
    EXPECT_EQ(FakeSettings_writes().size(), 12u);
}

TEST_F(SetupDialog, FailedWritesAreNotReportedAndStillReconnect)
{
    open();
    // Turned on after open, so only the writes from OK fail.
    FakeSettings_failWrites(true);
    click(IDOK);
    EXPECT_TRUE(RecordingDialogShell_told().empty());
    EXPECT_EQ(reconnects(), 1);
    // OK still closes the dialog.
    EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(SetupDialog, HelpOpensTheManualMaximised)
{
    open();
    // The Help button and a direct call to OnHelp each open the manual once, so two openings are
    // recorded.
    click(IDC_HELP_BUTTON);
    OnHelp();
    const std::vector<OpenedDocument> opened = RecordingDialogShell_opened();
    ASSERT_EQ(opened.size(), 2u);
    for (const OpenedDocument& document : opened) {
        EXPECT_EQ(document.document, program + "manual\\index.htm");
        EXPECT_EQ(document.show, SW_SHOWMAXIMIZED);
    }
    EXPECT_TRUE(IsWindowVisible(dialog));
}

} // namespace
