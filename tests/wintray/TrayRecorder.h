#pragma once
// Records what the tray program asks of the desktop shell (apps/windows/Shell.h), and a chord
// input that a test steers, for driving the main window in the test's own thread.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct NotifyCall {
    DWORD message;
    UINT id;
    UINT flags;
    HICON icon;
    UINT callbackMessage;
    std::string tip;
    std::string balloon;
    std::string balloonTitle;
};

struct MenuItemSeen {
    std::string text;
    UINT state;
};

// The items the menu had when it was shown, by id.
struct MenuSeen {
    MenuItemSeen connect, language, configure, about;
    UINT flags;
};

struct BoxSeen {
    HWND owner;
    std::string text;
    std::string title;
    UINT type;
    int stateWhenShown;
    int stateWhenClosed;
    // The menu, opened while the box was open.
    MenuSeen menu;
};

struct ScreenSaverCall {
    UINT action;
    UINT param;
    UINT winIni;
};

struct TrayRecord {
    std::vector<NotifyCall> notes;
    std::vector<MenuSeen> menus;
    std::vector<BoxSeen> boxes;
    std::vector<ScreenSaverCall> screenSaver;
    BOOL screenSaverActive = TRUE; // what SPI_GETSCREENSAVEACTIVE reports
    int foregroundCalls = 0;
    // Run inside the configuration dialog or the about box, while it is "open".
    std::function<void()> insideSetupDialog, insideAboutDialog;
    int setupDialogs = 0, aboutDialogs = 0;
};

TrayRecord& Record();
// Records into Record() from now on; forgets what was recorded.
void StartRecording();

// The chord input the controller's worker calls.
struct FakeChordInput {
    std::atomic<int> initializeResult{0};
    std::atomic<int> processResult{0}; // returned once, then 0 again
    std::atomic<int> terminateResult{0};
    std::atomic<int> locksToReport{-1}; // reported once from the next process call
    std::atomic<int> initializeCalls{0};
    std::atomic<int> terminateCalls{0};
    std::atomic<int> lastRepeatParam{-1};
};
FakeChordInput& Input();
void ResetInput();
// The calls to give the controller (ChordInput).
struct ChordInput;
const ChordInput* FakeChordInputCalls();

// Dispatches the thread's messages until `done` holds or `millis` passed; false on time-out.
bool PumpUntil(const std::function<bool()>& done, int millis = 5000);
// Dispatches for a while.
void PumpFor(int millis);
