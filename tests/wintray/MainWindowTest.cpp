// The tray program's main window, driven in this thread with the desktop shell recorded and
// the chord input replaced; the settings come from the registry of the Wine prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "MainWindow.h"
#include "PopupMenu.h"
#include "Program.h"
#include "ResourceIds.h"
#include "Shell.h"
#include "TrayIcons.h"
#include "TrayRecorder.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"
#include "device/Korvanta.h"
#include "platform/win32/RegistryKeys.h"
#include "win32/TestRegistry.h"

namespace {

// Each picture number gets its own handle value, 0x7000 plus n, so a test can tell which picture a
// notify call carried by comparing handles; the lock pictures are picture(3) to picture(6), and
// the tests expect Caps Lock to use locks[0] and Num Lock locks[2].
HICON picture(int n) { return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x7000 + n)); }
const TrayPictures PICTURES = {picture(0), picture(1), {picture(3), picture(4), picture(5), picture(6)}};

// Writes every setting the window reads, so no test depends on what an earlier test left in the
// prefix's registry; only the failed-connection count varies between tests.
void writeSettings(int connectionsFailed)
{
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_KEYBOARD_EVENT_DELAY, "0");
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_CONNECTIONS_FAILED, std::to_string(connectionsFailed));
    // The repeat value 43 is what the first connection hands to the chord input, as
    // NewSettingsReconnectOnlyWhileConnected checks through lastRepeatParam.
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_REPEAT_RATE_DELAY, "43");
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_BOOSTER_FOLDER, "C:\\boosters");
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_ACTIVE_PORT, "COM7");
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_ACTIVE_FILES, "lenglish;sstandard");
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_RECONNECT_WHEN_PRESENT, "0"); // off, as by default
}

// Reads the failed-connection count back from the registry as text, to check what the window
// stored rather than what it holds in memory.
std::string storedConnectionsFailed()
{
    DWORD type = 0;
    std::string data;
    if (!TestRegistry_get(REGISTRY_SETTINGS_KEY, SETTING_CONNECTIONS_FAILED, &type, &data))
        return "<unreadable>";
    // Building from c_str() drops everything from the first NUL on, so a terminator kept in the
    // stored bytes does not make the comparison with "1" or "0" fail.
    return std::string(data.c_str());
}

// The calls for one icon id, in order.
std::vector<NotifyCall> notesFor(UINT id)
{
    // Keeps the recorder's order, so front() is the first call for the icon and back() the latest.
    std::vector<NotifyCall> found;
    for (const NotifyCall& note : Record().notes)
        if (note.id == id)
            found.push_back(note);
    return found;
}

class MainWindow : public ::testing::Test {
protected:
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = nullptr;
    HANDLE mutex = nullptr;

    // Input and recording are reset before the window exists, so counters such as initializeCalls
    // and the recorded notes belong to this test alone.
    void SetUp() override
    {
        ResetInput();
        StartRecording();
        UseTrayPictures(PICTURES);
        // The fixture's mutex is unnamed, so no other process can open it by name; the window is
        // handed this handle in place of creating its own.
        mutex = CreateMutexA(nullptr, FALSE, nullptr);
        UseInstanceMutex(mutex);
    }

    void TearDown() override
    {
        // The window goes first, while the mutex it was given is still open; the mutex is closed
        // only after the window has stopped using it.
        close();
        UseInstanceMutex(nullptr);
        CloseHandle(mutex);
        SetShellCalls(nullptr);
    }

    // Reads the settings, with `connectionsFailed` stored, and makes the window.
    void start(int connectionsFailed)
    {
        // ASSERT_* inside this helper returns only from the helper, so a caller continues after a
        // failed start; callers that depend on the window follow with their own assertion.
        writeSettings(connectionsFailed);
        ASSERT_TRUE(ReadConfiguration());
        window = CreateMainWindow(instance, FakeChordInputCalls());
        ASSERT_NE(window, nullptr);
    }

    void close()
    {
        // IsWindow covers tests such as the exit test, where the window destroyed itself and the
        // handle is stale.
        if (window && IsWindow(window))
            DestroyWindow(window);
        // Pumps briefly so messages posted during destruction are handled before the next test
        // starts.
        PumpFor(20);
        // Clearing the handle lets TearDown call close() again after a test already did.
        window = nullptr;
        ForgetMainWindowClass(instance);
    }

    bool waitForState(int state)
    {
        // Pumps this thread's messages until the state matches and returns false when it never
        // does, so callers wrap it in ASSERT_TRUE.
        return PumpUntil([state] { return GetKorvantaState() == state; });
    }

    void startConnected()
    {
        start(0);
        ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    }

    // Opens the menu as a click on the main icon does, and returns what it showed.
    MenuSeen openMenu(LPARAM mouse = WM_RBUTTONDOWN)
    {
        const size_t before = Record().menus.size();
        // The tray callback carries the icon id in wParam and the mouse message in lParam;
        // SendMessage runs the handler before returning, so the menu is recorded by then.
        SendMessageA(window, WM_TRAY_CALLBACK, IDT_MAIN, mouse);
        EXPECT_EQ(Record().menus.size(), before + 1) << "no menu was shown";
        // Returns an empty MenuSeen when no menu was recorded, so a failed expectation above does
        // not lead to reading an empty vector.
        return Record().menus.empty() ? MenuSeen{} : Record().menus.back();
    }

    // The same WM_COMMAND a menu choice sends, handled synchronously before this returns.
    void command(int id) { SendMessageA(window, WM_COMMAND, id, 0); }

    // Locks reported by the worker, as a lock chord does.
    void reportLocks(int flags)
    {
        // The chord input reports these flags to the worker; the tray learns of them only while
        // messages are pumped, hence the wait on GetTrayLockState.
        Input().locksToReport = flags;
        ASSERT_TRUE(PumpUntil([flags] { return GetTrayLockState() == flags; })) << "locks " << flags;
    }
};

TEST_F(MainWindow, ASecondStartEndsAtOnceWithoutTouchingTheFirst)
{
    // Holding a mutex of the instance name makes this run look like a second copy of the program.
    HANDLE first = CreateMutexA(nullptr, FALSE, INSTANCE_MUTEX_NAME);
    ASSERT_NE(first, nullptr);
    writeSettings(0);
    int workerEnded = -1;
    EXPECT_EQ(RunKorvanta(instance, &workerEnded), 0);
    EXPECT_EQ(workerEnded, 1);
    EXPECT_TRUE(Record().notes.empty());
    EXPECT_TRUE(Record().boxes.empty());
    EXPECT_EQ(FindWindowA(MAIN_WINDOW_CLASS, nullptr), nullptr);
    EXPECT_EQ(Input().initializeCalls, 0);
    // The first copy's mutex is as it was.
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(first);
    CloseHandle(first);
}

// connectionsFailed is the count stored before start; connects says whether the window then
// connects by itself.
struct StartCase {
    int connectionsFailed;
    bool connects;
};

class StartUp : public MainWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, ConnectsOnlyWhenTheLastAttemptDidNotFail)
{
    const StartCase c = GetParam();
    start(c.connectionsFailed);
    // Whatever the outcome, the main icon is first added in the disconnected picture with the
    // not-connected tip.
    const std::vector<NotifyCall> added = notesFor(IDT_MAIN);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(added[0].flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(added[0].callbackMessage, static_cast<UINT>(WM_TRAY_CALLBACK));
    EXPECT_EQ(added[0].tip, "Korvanta NOT connected");
    EXPECT_EQ(added[0].icon, PICTURES.disconnected);
    if (c.connects) {
        ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
        EXPECT_EQ(notesFor(IDT_MAIN).back().icon, PICTURES.connected);
        EXPECT_EQ(notesFor(IDT_MAIN).back().tip, "english");
        EXPECT_EQ(openMenu().connect.text, "Disconnect");
    } else {
        PumpFor(200);
        EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
        EXPECT_EQ(Input().initializeCalls, 0);
        // The left button also opens the menu.
        const MenuSeen menu = openMenu(WM_LBUTTONDOWN);
        EXPECT_EQ(menu.connect.text, "Connect");
        EXPECT_FALSE(menu.connect.state & MFS_GRAYED);
    }
}

// Only a stored count of 0 connects at start: 1 and 7 both leave the keyboard disconnected without
// a single initialize call.
INSTANTIATE_TEST_SUITE_P(ConnectionsFailed, StartUp,
                         ::testing::Values(StartCase{0, true}, StartCase{1, false}, StartCase{7, false}));

// A failing chord input: each case ends with the boxes shown and the count stored.
struct ErrorCase {
    const char* name;
    int initializeResult, processResult, terminateResult;
    bool userDisconnects;                                   // the connection is ended from the menu
    std::vector<std::pair<std::string, std::string>> boxes; // text, title
    // The count stored once the case ends: only a failed initialize sets it to "1"; errors after a
    // connection leave "0".
    const char* countAfter;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class Errors : public MainWindow, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, ShowOneSystemModalBoxEachAndCountOnlyFailedAttempts)
{
    const ErrorCase c = GetParam();
    Input().initializeResult = c.initializeResult;
    Input().terminateResult = c.terminateResult;
    start(0);
    if (c.initializeResult == 0) {
        ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
        if (c.userDisconnects)
            command(IDM_CONNECT);
        // Set only after the connection is up, so the device error is reported by the running
        // worker and not at initialize.
        Input().processResult = c.processResult;
    }
    ASSERT_TRUE(PumpUntil([] { return GetKorvantaState() == KORVANTA_DISCONNECTED; }));
    // Leaves time for any late second box, which ASSERT_EQ below would then catch.
    PumpFor(100);

    // DeviceErrorThenCloseError expects only the box for 111: the close error that follows a
    // device error shows no box of its own.
    ASSERT_EQ(Record().boxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
        const BoxSeen& box = Record().boxes[i];
        EXPECT_EQ(box.text, c.boxes[i].first);
        EXPECT_EQ(box.title, c.boxes[i].second);
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_TRUE(box.type & MB_SYSTEMMODAL);
        // The worker's end is taken only after the box was closed: while it is open the
        // menu never offers to connect.
        EXPECT_NE(box.stateWhenClosed, KORVANTA_DISCONNECTED);
        EXPECT_NE(box.menu.connect.text, "Connect");
    }
    // Compares with the stored text, not the in-memory count.
    EXPECT_EQ(storedConnectionsFailed(), c.countAfter);
    // Every case ends with the main icon modified back to the disconnected picture and tip.
    const NotifyCall last = notesFor(IDT_MAIN).back();
    EXPECT_EQ(last.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(last.icon, PICTURES.disconnected);
    EXPECT_EQ(last.tip, "Korvanta NOT connected");
}

// The name generator makes each case's name part of the test name, so those names must stay plain
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Chord, Errors,
    ::testing::Values(
        ErrorCase{"ConnectFails", 101, 0, 0, false, {{"Cannot connect to Korvanta", "Korvanta Error 101"}}, "1"},
        ErrorCase{"DeviceErrorThenCloseError",
                  0,
                  111,
                  113,
                  false,
                  {{"Disconnecting Korvanta because of error", "Korvanta Error 111"}},
                  "0"},
        ErrorCase{"CloseErrorAfterDisconnect",
                  0,
                  0,
                  113,
                  true,
                  {{"Cannot disconnect from Korvanta", "Korvanta Error 113"}},
                  "0"},
        ErrorCase{"DisconnectCleanly", 0, 0, 0, true, {}, "0"}),
    [](const ::testing::TestParamInfo<ErrorCase>& row) { return std::string(row.param.name); });

TEST_F(MainWindow, AFailedAttemptCountsAndALaterConnectionResetsTheCount)
{
    // Any nonzero initialize result makes the connection fail; 203 checks that the value itself
    // does not matter here.
    Input().initializeResult = 203;
    start(0);
    ASSERT_TRUE(PumpUntil([] { return Record().boxes.size() == 1 && GetKorvantaState() == KORVANTA_DISCONNECTED; }));
    EXPECT_EQ(storedConnectionsFailed(), "1");
    EXPECT_EQ(GetConnectionsFailed(), 1);

    Input().initializeResult = 0;
    EXPECT_EQ(openMenu().connect.text, "Connect");
    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    EXPECT_EQ(storedConnectionsFailed(), "0");
    // Two calls: the failed start and the connection chosen from the menu.
    EXPECT_EQ(Input().initializeCalls, 2);
}

// Reconnecting by itself is a setting: with it on, a failed attempt waits for the port, and the
// system's word that a device arrived brings the next attempt; with it off, nothing does.
struct Reconnect {
    const char* setting;
    bool connectsByItself;
};
class ReconnectWhenPortArrives : public MainWindow, public ::testing::WithParamInterface<Reconnect> {};

TEST_P(ReconnectWhenPortArrives, OnlyWithTheSettingOn)
{
    Input().initializeResult = 101;
    writeSettings(0);
    // A port absent from the system keeps even the setting-on case from trying again.
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_ACTIVE_PORT, "COM42"); // not a port here
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_RECONNECT_WHEN_PRESENT, GetParam().setting);
    ASSERT_TRUE(ReadConfiguration());
    window = CreateMainWindow(instance, FakeChordInputCalls());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([] { return Record().boxes.size() == 1 && GetKorvantaState() == KORVANTA_DISCONNECTED; }));
    Input().initializeResult = 0;

    // The port is not there: no attempt, however long the back-off.
    PumpFor(1500);
    EXPECT_EQ(Input().initializeCalls, 1);
    // With the setting on the window reports that it is waiting for the keyboard, even though the
    // port is missing.
    EXPECT_EQ(IsWaitingForKeyboard(), GetParam().connectsByItself ? 1 : 0);

    // The port arrives (the USB converter's port is always listed).
    ASSERT_TRUE(SetActivePort(KORVANTA_USB_PORT));
    // Sent synchronously, as the system's notice that devices changed; with the setting on, the
    // window tries again once the port is present.
    SendMessageA(window, WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0);
    if (GetParam().connectsByItself) {
        ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
        EXPECT_EQ(Input().initializeCalls, 2);
        EXPECT_EQ(storedConnectionsFailed(), "0");
        EXPECT_EQ(notesFor(IDT_MAIN).back().icon, PICTURES.connected);
    } else {
        PumpFor(1500);
        EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
        EXPECT_EQ(Input().initializeCalls, 1);
        // The count from the failed start stays stored while no further attempt succeeds.
        EXPECT_EQ(storedConnectionsFailed(), "1");
    }
}

// A port that is there with a device that does not answer: the program tries again after
// its back-off, and those tries fail without a box each.
TEST_F(MainWindow, AttemptsWhileWaitingForTheKeyboardFailWithoutABox)
{
    Input().initializeResult = 101;
    writeSettings(0);
    // This port is always listed, so the retry waits only for the back-off and not for a device
    // notice.
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_ACTIVE_PORT, KORVANTA_USB_PORT); // always listed
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_RECONNECT_WHEN_PRESENT, "1");
    ASSERT_TRUE(ReadConfiguration());
    window = CreateMainWindow(instance, FakeChordInputCalls());
    ASSERT_NE(window, nullptr);
    // The second call is the first retry after the back-off; it fails like the first but shows no
    // box.
    ASSERT_TRUE(PumpUntil([] { return Input().initializeCalls == 2 && GetKorvantaState() == KORVANTA_DISCONNECTED; }));
    EXPECT_EQ(Record().boxes.size(), 1u); // the first attempt's only
    EXPECT_EQ(notesFor(IDT_MAIN).back().tip, "Korvanta NOT connected, waiting for the keyboard");

    Input().initializeResult = 0;
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED)); // after the second back-off, 2 s
    EXPECT_EQ(Input().initializeCalls, 3);
    EXPECT_EQ(Record().boxes.size(), 1u);
    EXPECT_EQ(storedConnectionsFailed(), "0");
}

INSTANTIATE_TEST_SUITE_P(Setting, ReconnectWhenPortArrives,
                         ::testing::Values(Reconnect{"1", true}, Reconnect{"0", false}));

TEST_F(MainWindow, DisconnectGraysTheItemUntilTheWorkerEndedAndConnectsAgain)
{
    startConnected();
    // Disconnects: the item asked to connect or disconnect depending on the state.
    command(IDM_CONNECT);
    // The worker has not been heard from yet.
    MenuSeen menu = openMenu();
    EXPECT_EQ(menu.connect.text, "Disconnecting");
    EXPECT_TRUE(menu.connect.state & MFS_GRAYED);

    // Only the worker's end moves the state to disconnected; then the item is offered again, not
    // grayed.
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));
    EXPECT_EQ(Input().terminateCalls, 1);
    menu = openMenu();
    EXPECT_EQ(menu.connect.text, "Connect");
    EXPECT_FALSE(menu.connect.state & MFS_GRAYED);

    command(IDM_CONNECT);
    // While the new worker starts, the item reads Connecting and stays grayed.
    EXPECT_EQ(openMenu().connect.text, "Connecting");
    EXPECT_TRUE(Record().menus.back().connect.state & MFS_GRAYED);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    EXPECT_EQ(Input().initializeCalls, 2);
    EXPECT_EQ(notesFor(IDT_MAIN).back().icon, PICTURES.connected);
}

TEST_F(MainWindow, NewSettingsReconnectOnlyWhileConnected)
{
    startConnected();
    ASSERT_EQ(Input().lastRepeatParam, 43);
    // Stored by another program: the message makes the window read the settings again.
    TestRegistry_setText(REGISTRY_SETTINGS_KEY, SETTING_REPEAT_RATE_DELAY, "106");
    // Posted, not sent, so PumpUntil is what runs it; the window ends the connection and starts a
    // new one, hence one terminate and a second initialize.
    PostMessageA(window, WM_RECONNECT, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return Input().initializeCalls == 2 && GetKorvantaState() == KORVANTA_CONNECTED; }));
    // The registry text 106 is decimal, and 106 is 0x6A.
    EXPECT_EQ(Input().lastRepeatParam, 0x6A);
    EXPECT_EQ(Input().terminateCalls, 1);

    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));
    // Changes the repeat value while disconnected, so the reconnect request below finds nothing to
    // restart.
    ASSERT_TRUE(SetRepeatParam(0xE0));
    PostMessageA(window, WM_RECONNECT, 0, 0);
    PumpFor(200);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(Input().initializeCalls, 2);
    // The next connection takes them.
    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    // The value set while disconnected reaches the next initialize.
    EXPECT_EQ(Input().lastRepeatParam, 0xE0);
}

TEST_F(MainWindow, LockIconsComeAndGoWithTheirLocks)
{
    startConnected();
    // Notes made before the locks, including the startup ones, are left out of the count.
    const size_t before = Record().notes.size();
    reportLocks(LOCK_CAPS);
    reportLocks(LOCK_CAPS | LOCK_NUM);
    reportLocks(LOCK_NUM);
    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));

    std::vector<NotifyCall> lockNotes;
    for (size_t i = before; i < Record().notes.size(); ++i)
        if (Record().notes[i].id != IDT_MAIN)
            lockNotes.push_back(Record().notes[i]);
    // Trace: Caps on adds Caps; Caps and Num adds Num; Num alone deletes Caps; the disconnect
    // deletes Num: four calls, and the main icon's are filtered out.
    ASSERT_EQ(lockNotes.size(), 4u);
    struct Expected {
        DWORD message;
        UINT id;
        HICON icon;
        const char* tip;
    };
    const Expected expected[] = {{NIM_ADD, IDT_CAPS_LOCK, PICTURES.locks[0], "Caps Lock"},
                                 {NIM_ADD, IDT_NUM_LOCK, PICTURES.locks[2], "Num Lock"},
                                 {NIM_DELETE, IDT_CAPS_LOCK, nullptr, ""},
                                 {NIM_DELETE, IDT_NUM_LOCK, nullptr, ""}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lockNotes[i].message, expected[i].message);
        EXPECT_EQ(lockNotes[i].id, expected[i].id);
        if (expected[i].message == NIM_ADD) {
            // Lock icons carry a balloon with the tip text and no title, and no callback message,
            // so clicks on them do not reach the window.
            EXPECT_EQ(lockNotes[i].flags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_INFO));
            EXPECT_EQ(lockNotes[i].icon, expected[i].icon);
            EXPECT_EQ(lockNotes[i].tip, expected[i].tip);
            EXPECT_EQ(lockNotes[i].balloon, expected[i].tip);
            EXPECT_EQ(lockNotes[i].balloonTitle, "");
            EXPECT_EQ(lockNotes[i].callbackMessage, 0u);
        }
    }
}

TEST_F(MainWindow, ANewTaskbarGetsTheMainIconAndExactlyTheLockIconsShown)
{
    startConnected();
    reportLocks(LOCK_CAPS | LOCK_KSHIFT);
    // Clearing the notes leaves only what the taskbar message causes.
    Record().notes.clear();
    SendMessageA(window, GetTaskbarCreatedMessage(), 0, 0);

    const std::vector<NotifyCall>& notes = Record().notes;
    // Exactly three adds: the main icon first, then only the locks that are on, Caps before
    // KShift.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(notes[0].id, static_cast<UINT>(IDT_MAIN));
    EXPECT_EQ(notes[0].icon, PICTURES.connected);
    EXPECT_EQ(notes[0].tip, "english");
    EXPECT_EQ(notes[1].id, static_cast<UINT>(IDT_CAPS_LOCK));
    EXPECT_EQ(notes[1].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(notes[1].balloon, "Caps Lock");
    EXPECT_EQ(notes[2].id, static_cast<UINT>(IDT_KSHIFT_LOCK));
    EXPECT_EQ(notes[2].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(notes[2].balloon, "KShift Lock");
    // Re-adding the icons leaves the tray's lock state as it was.
    EXPECT_EQ(GetTrayLockState(), LOCK_CAPS | LOCK_KSHIFT);
}

TEST_F(MainWindow, TheLanguageItemShowsTheConnection)
{
    // A stored count of 1 keeps the window from connecting at start.
    start(1);
    MenuSeen menu = openMenu();
    EXPECT_EQ(menu.language.text, "Korvanta NOT connected");
    EXPECT_FALSE(menu.language.state & MFS_CHECKED);
    EXPECT_FALSE(menu.language.state & MFS_GRAYED);
    EXPECT_EQ(menu.flags, static_cast<UINT>(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON));
    // The window is brought to the foreground once, when the menu opens.
    EXPECT_EQ(Record().foregroundCalls, 1);

    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    menu = openMenu();
    EXPECT_EQ(menu.language.text, "english");
    // Once connected, the language item is checked and shows the same text as the tip.
    EXPECT_TRUE(menu.language.state & MFS_CHECKED);
    EXPECT_FALSE(menu.language.state & MFS_GRAYED);
    // Choosing it changes nothing.
    command(IDM_LANGUAGE);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
}

TEST_F(MainWindow, OtherMouseMessagesOpenNoMenu)
{
    start(1);
    // Only button-down messages open the menu: moves, button-ups and double clicks open none.
    for (LPARAM mouse : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK})
        SendMessageA(window, WM_TRAY_CALLBACK, IDT_MAIN, mouse);
    EXPECT_TRUE(Record().menus.empty());
}

TEST_F(MainWindow, AnOpenDialogGraysOnlyItsOwnItem)
{
    start(1);
    MenuSeen inSetup{}, inAbout{};
    // These run while the recorded dialog is open, so the menu seen there shows the items as they
    // are during the dialog.
    Record().insideSetupDialog = [&] { inSetup = openMenu(); };
    Record().insideAboutDialog = [&] { inAbout = openMenu(); };
    command(IDM_CONFIGURE);
    // Both commands are sent synchronously, so each dialog has closed before the next line runs.
    command(IDM_ABOUT);
    ASSERT_EQ(Record().setupDialogs, 1);
    ASSERT_EQ(Record().aboutDialogs, 1);

    EXPECT_TRUE(inSetup.configure.state & MFS_GRAYED);
    // A grayed item keeps its text and mnemonic.
    EXPECT_EQ(inSetup.configure.text, "&Configure Korvanta");
    EXPECT_FALSE(inSetup.about.state & MFS_GRAYED);
    EXPECT_FALSE(inSetup.connect.state & MFS_GRAYED);
    EXPECT_TRUE(inAbout.about.state & MFS_GRAYED);
    EXPECT_FALSE(inAbout.configure.state & MFS_GRAYED);

    // After both dialogs closed, no item stays grayed.
    const MenuSeen after = openMenu();
    EXPECT_FALSE(after.configure.state & MFS_GRAYED);
    EXPECT_FALSE(after.about.state & MFS_GRAYED);
}

TEST_F(MainWindow, TheConnectItemWorksWhileTheSetupDialogIsOpen)
{
    start(1);
    // Runs while the setup dialog is open: connecting still works, and the message pumping inside
    // waitForState is what lets it finish.
    Record().insideSetupDialog = [&] {
        command(IDM_CONNECT);
        EXPECT_TRUE(waitForState(KORVANTA_CONNECTED));
        // A second request for the dialog while it is open opens none.
        command(IDM_CONFIGURE);
    };
    command(IDM_CONFIGURE);
    EXPECT_EQ(Record().setupDialogs, 1);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
}

class ScreenSaver : public MainWindow, public ::testing::WithParamInterface<BOOL> {};

TEST_P(ScreenSaver, IsOffWhileConnectedAndRestoredAfterwards)
{
    Record().screenSaverActive = GetParam();
    startConnected();
    // Connecting reads the screen saver setting, then turns it off.
    ASSERT_EQ(Record().screenSaver.size(), 2u);
    EXPECT_EQ(Record().screenSaver[0].action, static_cast<UINT>(SPI_GETSCREENSAVEACTIVE));
    EXPECT_EQ(Record().screenSaver[1].action, static_cast<UINT>(SPI_SETSCREENSAVEACTIVE));
    EXPECT_EQ(Record().screenSaver[1].param, static_cast<UINT>(FALSE));
    // Announced to other programs, not stored in the profile.
    EXPECT_EQ(Record().screenSaver[1].winIni, static_cast<UINT>(SPIF_SENDCHANGE));

    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));
    // Disconnecting restores the value that was read, whichever it was.
    ASSERT_EQ(Record().screenSaver.size(), 3u);
    EXPECT_EQ(Record().screenSaver[2].action, static_cast<UINT>(SPI_SETSCREENSAVEACTIVE));
    EXPECT_EQ(Record().screenSaver[2].param, static_cast<UINT>(GetParam()));
    EXPECT_EQ(Record().screenSaver[2].winIni, static_cast<UINT>(SPIF_SENDCHANGE));

    // A device error ends the next connection: restored all the same.
    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    Input().processResult = 111;
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));
    // Trace: the second connection adds a read at 3 and an off at 4, and the device error's
    // restore is at 5.
    ASSERT_EQ(Record().screenSaver.size(), 6u);
    EXPECT_EQ(Record().screenSaver[5].param, static_cast<UINT>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(WasActive, ScreenSaver, ::testing::Values(TRUE, FALSE));

TEST_F(MainWindow, TheMutexIsHeldExactlyWhileConnected)
{
    // Probes from another thread because a mutex owned by this thread would be granted again to it
    // and never look held.
    const auto heldByAnother = [this] {
        DWORD result = 0;
        std::thread probe([&] {
            result = WaitForSingleObject(mutex, 0);
            // Releasing what the probe took keeps the mutex from being left abandoned when the
            // thread ends.
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
                ReleaseMutex(mutex);
        });
        probe.join();
        return result == WAIT_TIMEOUT;
    };
    start(1);
    // Disconnected, nothing holds the mutex.
    EXPECT_FALSE(heldByAnother());
    command(IDM_CONNECT);
    ASSERT_TRUE(waitForState(KORVANTA_CONNECTED));
    EXPECT_TRUE(heldByAnother());
    EXPECT_EQ(IsInstanceMutexHeld(), 1);
    command(IDM_CONNECT);
    // Still held after the disconnect request, until the worker has ended.
    EXPECT_TRUE(heldByAnother()) << "let go before the worker ended";
    ASSERT_TRUE(waitForState(KORVANTA_DISCONNECTED));
    EXPECT_FALSE(heldByAnother());
}

TEST_F(MainWindow, ExitStopsTheWorkerAndRemovesEveryIcon)
{
    Record().screenSaverActive = TRUE;
    startConnected();
    reportLocks(LOCK_FUNC);
    command(IDM_EXIT);
    // The exit command destroys the window before SendMessage returns.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(DidWorkerEnd(), 1);
    EXPECT_EQ(Input().terminateCalls, 1);
    const std::vector<NotifyCall> main = notesFor(IDT_MAIN);
    EXPECT_EQ(main.back().message, static_cast<DWORD>(NIM_DELETE));
    const std::vector<NotifyCall> func = notesFor(IDT_FUNC_LOCK);
    // The Function lock icon was added by the report and deleted on exit.
    ASSERT_EQ(func.size(), 2u);
    EXPECT_EQ(func[1].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(Record().screenSaver.back().action, static_cast<UINT>(SPI_SETSCREENSAVEACTIVE));
    // Restores the screen saver, which was active before connecting.
    EXPECT_EQ(Record().screenSaver.back().param, static_cast<UINT>(TRUE));
    MSG quit;
    // Removing the quit message keeps it out of the queue that close() pumps afterwards; its
    // wParam is the exit code.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST(MenuItemText, ShowsAmpersandsAsTheyAre)
{
    struct Case {
        const char* text;
        // size is the whole buffer, terminator included.
        size_t size;
        const char* item;
    };
    // Each & becomes &&, so it shows as itself in a menu; an escaped pair is never split: "ab&c"
    // in 4 stops at "ab", since "ab&&" and its NUL would need 5.
    const Case cases[] = {{"english", 64, "english"}, {"R&D", 64, "R&&D"},  {"&&", 64, "&&&&"},
                          {"ab&c", 4, "ab"},          {"abcdef", 4, "abc"}, {"", 4, ""}};
    for (const Case& c : cases) {
        char item[64];
        MenuItemText(c.text, item, c.size);
        EXPECT_STREQ(item, c.item) << c.text << " in " << c.size;
    }
}

} // namespace
