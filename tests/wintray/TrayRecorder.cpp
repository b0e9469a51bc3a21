/*
 * Replaces the shell calls with recorders that append each notify-icon call, shown menu, message
 * box and screen-saver call to one file-wide TrayRecord, and provides a chord input whose results
 * a test sets through atomics. StartRecording must run first: it clears the record and installs
 * the recorders through SetShellCalls. The fake input keeps the callback it gets in initialize and
 * calls it from process, on whichever thread calls process. PumpUntil and PumpFor dispatch the
 * calling thread's messages, so window procedures run in the test's thread while it waits.
 */
#include "TrayRecorder.h"

#include <chrono>
#include <thread>

#include "ResourceIds.h"
#include "Shell.h"
#include "app/KorvantaController.h"

namespace {

// Every recorder and Record() share this; StartRecording replaces it with an empty one.
TrayRecord record;
FakeChordInput input;
LockCallback lockCallback = nullptr;

BOOL recordNotify(DWORD message, NOTIFYICONDATAA* data)
{
    // Tip and balloon texts are copied only when their NIF flag is set and are empty otherwise, so
    // a note without NIF_TIP records no tip even if szTip holds text.
    record.notes.push_back({message, data->uID, data->uFlags, data->hIcon, data->uCallbackMessage,
                            (data->uFlags & NIF_TIP) ? data->szTip : "", (data->uFlags & NIF_INFO) ? data->szInfo : "",
                            (data->uFlags & NIF_INFO) ? data->szInfoTitle : ""});
    return TRUE;
}

MenuItemSeen readItem(HMENU menu, UINT id)
{
    char text[256] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // FALSE looks the item up by command id, not position; an absent item is recorded as
    // "<missing>" with state 0.
    if (!GetMenuItemInfoA(menu, id, FALSE, &info))
        return {"<missing>", 0};
    return {text, info.fState};
}

BOOL recordMenu(HMENU menu, UINT flags, int, int, HWND)
{
    // Takes the four items' text and state at the moment the menu is shown.
    record.menus.push_back({readItem(menu, IDM_CONNECT), readItem(menu, IDM_LANGUAGE), readItem(menu, IDM_CONFIGURE),
                            readItem(menu, IDM_ABOUT), flags});
    return FALSE; // nothing chosen
}

int recordBox(HWND owner, const char* text, const char* title, UINT type)
{
    // The state is read before pumping, so stateWhenShown and stateWhenClosed can differ when
    // messages handled during the box change it.
    BoxSeen box{owner, text, title, type, GetKorvantaState(), 0, {}};
    // A real box runs its own message loop while it is open, and the user may open the menu.
    PumpFor(300);
    // Acts as a right click on the tray icon while the box is open; the last recorded menu, from
    // this click or an earlier one, becomes box.menu.
    SendMessageA(owner, WM_TRAY_CALLBACK, IDT_MAIN, WM_RBUTTONDOWN);
    if (!record.menus.empty())
        box.menu = record.menus.back();
    PumpFor(100);
    box.stateWhenClosed = GetKorvantaState();
    record.boxes.push_back(box);
    return IDOK;
}

BOOL recordScreenSaver(UINT action, UINT param, void* value, UINT winIni)
{
    record.screenSaver.push_back({action, param, winIni});
    // Only the active-state query writes back, from screenSaverActive; every action is recorded
    // and returns TRUE.
    if (action == SPI_GETSCREENSAVEACTIVE && value)
        *static_cast<BOOL*>(value) = record.screenSaverActive;
    return TRUE;
}

BOOL recordForeground(HWND)
{
    ++record.foregroundCalls;
    return TRUE;
}

int fakeSetupDialog(HINSTANCE, HWND)
{
    ++record.setupDialogs;
    // The hook runs while the dialog counts as open, so a test can act on the window during it.
    if (record.insideSetupDialog)
        record.insideSetupDialog();
    return 1;
}

int fakeAboutDialog(HINSTANCE, HWND)
{
    ++record.aboutDialogs;
    if (record.insideAboutDialog)
        record.insideAboutDialog();
    return 1;
}

int fakeInitialize(int, const char*, uint8_t repeatParam, const char* const*, LockCallback callback)
{
    ++input.initializeCalls;
    input.lastRepeatParam = repeatParam;
    lockCallback = callback;
    return input.initializeResult.load();
}

int fakeProcess()
{
    // As a port read that waits for a byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // exchange(-1) makes a report one-shot: -1 means nothing to report, and without a stored
    // callback the value is dropped.
    const int locks = input.locksToReport.exchange(-1);
    if (locks >= 0 && lockCallback)
        lockCallback(locks);
    return input.processResult.exchange(0);
}

int fakeTerminate()
{
    ++input.terminateCalls;
    return input.terminateResult.load();
}

// The table FakeChordInputCalls returns, pointing at the three fakes above.
const ChordInput FAKE_CALLS = {fakeInitialize, fakeProcess, fakeTerminate};

} // namespace

TrayRecord& Record() { return record; }

void StartRecording()
{
    record = TrayRecord{};
    const ShellCalls calls = {recordNotify, recordBox,       recordScreenSaver, recordForeground,
                              recordMenu,   fakeSetupDialog, fakeAboutDialog};
    SetShellCalls(&calls);
}

FakeChordInput& Input() { return input; }

void ResetInput()
{
    input.initializeResult = 0;
    input.processResult = 0;
    input.terminateResult = 0;
    input.locksToReport = -1;
    input.initializeCalls = 0;
    input.terminateCalls = 0;
    // -1 shows that initialize has not run since the reset.
    input.lastRepeatParam = -1;
}

const ChordInput* FakeChordInputCalls() { return &FAKE_CALLS; }

bool PumpUntil(const std::function<bool()>& done, int millis)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is taken off the queue and dropped, so a quit posted by the window does not
            // end later pumping.
            if (message.message == WM_QUIT)
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Checked after the queue is drained, so done sees what the dispatched messages did, and
        // it runs at least once even when millis is 0.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Sleeps up to 5 ms but wakes as soon as input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(int millis)
{
    PumpUntil([] { return false; }, millis);
}
