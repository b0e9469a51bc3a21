/*
 * Runs the connection logic on the main thread, with each connection on a worker thread.
 * startConnection gives the worker a copy of the settings; the worker initializes the chord input,
 * calls process until the shared atomic state asks it to stop or an error occurs, then terminates.
 * The worker reports only by posting KorvantaEvents to a mutex-guarded deque in the heap-held
 * Shared record, and an optional callback wakes the front end. TakeKorvantaEvent drains that queue
 * on the main thread and applies the state changes, the failure count, the lock flags and the
 * waiting for the keyboard. InitializeController comes first, and ExitController joins or detaches
 * the worker at the end.
 */
#include "app/KorvantaController.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "app/ReconnectWait.h"
#include "core/ErrorCodes.h"
#include "output/Keyboard.h"

namespace {

// What the worker shares with the main thread. Made once and never released, so that a
// worker left running when the program ends never finds it gone.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<KorvantaEvent> events;
    // Set under the lock before a worker is started and cleared by that worker's final post, so
    // false means the worker will not touch the queue again and may be joined.
    bool workerRunning = false;
    // Copied out under the lock in post and called after unlocking, so the front end's callback
    // never runs with the lock held.
    void (*wake)(void*) = nullptr;
    void* wakeContext = nullptr;
};

Shared& shared()
{
    // A function-local static is initialized once even when both threads call this first.
    static Shared* s = new Shared;
    return *s;
}

// The connection state: written by the main thread, read by the worker between steps.
std::atomic<int> state{KORVANTA_DISCONNECTED};

// Main thread only.
ChordInput chordInput{InitializeK2K, ProcessK2K, TerminateK2K};
// Handle of the current or last worker; null when none was started, or once it was joined or
// detached.
std::thread* worker = nullptr;
// Changed only on the main thread: the worker's lock reports reach it through LOCK_CHANGED events
// handled in TakeKorvantaEvent.
int lockState = 0;
ReconnectWait reconnectWait;

long long steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// InitializeController replaces this with ControllerSetup::now, so the back-off can run on a
// test's clock.
long long (*clockNow)() = steadyMilliseconds;

KorvantaEvent eventOf(int type, int param)
{
    KorvantaEvent event;
    event.type = type;
    event.param = param;
    return event;
}

KorvantaEvent errorBox(const char* text, int code)
{
    KorvantaEvent event = eventOf(KORVANTA_EVENT_ERROR, code);
    // With code 5 the title reads "Korvanta Error 5"; a thread that could not be started reports
    // code 0.
    event.title = "Korvanta Error " + std::to_string(code);
    event.text = text;
    return event;
}

// Queues an event; the worker's last one also marks it as ended.
void post(KorvantaEvent event, bool workerEnds = false)
{
    Shared& s = shared();
    void (*wake)(void*);
    void* context;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.events.push_back(std::move(event));
        if (workerEnds)
            s.workerRunning = false;
        wake = s.wake;
        context = s.wakeContext;
    }
    // notify_all wakes both kinds of waiter: TakeKorvantaEvent waiting for an event and
    // ExitController waiting for workerRunning to clear.
    s.changed.notify_all();
    if (wake)
        wake(context);
}

// Passed to the chord input as its lock callback, so it runs on the worker; it only queues the
// flags for the main thread.
void lockChanged(int lockFlags) { post(eventOf(KORVANTA_EVENT_LOCK_CHANGED, lockFlags)); }

// Settings and chord calls arrive by value, so the main thread's later changes do not reach a
// running connection.
void workerThread(ConnectionSettings settings, ChordInput input)
{
    int result;
    try {
        // The path strings must outlive initialize because files holds only their c_str pointers;
        // the list ends with a nullptr terminator.
        const std::vector<std::string> paths = BuildRuleFilePaths(settings);
        std::vector<const char*> files;
        for (const std::string& path : paths)
            files.push_back(path.c_str());
        files.push_back(nullptr);
        result = input.initialize(settings.keyboardEventDelay, settings.activePort.c_str(), settings.repeatParam,
                                  files.data(), lockChanged);
    } catch (const std::bad_alloc&) {
        // A failed allocation while building the list is reported like any other initialize
        // failure.
        result = ERROR_RULES_MEMORY;
    }
    if (result != 0) {
        post(errorBox(ERROR_TEXT_CONNECT, result));
        // param 1 marks a failed attempt, which TakeKorvantaEvent counts and uses for the
        // back-off; true clears workerRunning, so this must be the worker's last post.
        post(eventOf(KORVANTA_EVENT_DISCONNECTED, 1), true);
        return;
    }
    post(eventOf(KORVANTA_EVENT_CONNECTED, 0));

    bool errorShown = false;
    for (;;) {
        // The state is read before each process call, so a disconnect or reconnect request takes
        // effect after at most one more step.
        const int now = state.load();
        if (now == KORVANTA_DISCONNECTING || now == KORVANTA_RECONNECTING)
            break;
        result = input.process();
        if (result != 0) {
            post(errorBox(ERROR_TEXT_CONNECTION_LOST, result));
            // Remembered so that an error from terminate does not show a second box.
            errorShown = true;
            break;
        }
    }
    result = input.terminate();
    if (result != 0 && !errorShown)
        post(errorBox(ERROR_TEXT_DISCONNECT, result));
    // param 0: the connection had worked, so no failed attempt is counted, even when it was lost.
    post(eventOf(KORVANTA_EVENT_DISCONNECTED, 0), true);
}

bool workerRunning()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.workerRunning;
}

// Joins a worker that has posted its last event; it has nothing left to do but return.
void joinEndedWorker()
{
    // A worker still running is left alone, so callers reclaim a finished worker's handle without
    // blocking.
    if (worker && !workerRunning()) {
        worker->join();
        delete worker;
        worker = nullptr;
    }
}

void setLocks(KorvantaEvent* event, int flags)
{
    // Keeps the flags from before and after on the event, so the front end can compare them, and
    // makes the new flags the shown state.
    event->previousLockFlags = lockState;
    lockState = flags;
    event->lockFlags = flags;
}

} // namespace

int InitializeController(const ControllerSetup* setup)
{
    // Reclaims a finished worker's handle before the setup is replaced.
    joinEndedWorker();
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // Refused while a worker runs, since it may still post through the current wake callback.
    if (s.workerRunning)
        return 0;
    // Each null member falls back to its real K2K call on its own.
    const ChordInput given = setup ? setup->chordInput : ChordInput{};
    chordInput.initialize = given.initialize ? given.initialize : InitializeK2K;
    chordInput.process = given.process ? given.process : ProcessK2K;
    chordInput.terminate = given.terminate ? given.terminate : TerminateK2K;
    s.wake = setup ? setup->wake : nullptr;
    s.wakeContext = setup ? setup->wakeContext : nullptr;
    s.events.clear();
    state = KORVANTA_DISCONNECTED;
    lockState = 0;
    clockNow = setup && setup->now ? setup->now : steadyMilliseconds;
    ReconnectWait_end(&reconnectWait);
    return 1;
}

void StartController()
{
    if (GetMissingSetting()) {
        connectKorvanta(); // says which setting is missing
        return;
    }
    // After a failed last attempt the program does not connect by itself; it only waits for the
    // keyboard when that setting is on.
    if (GetConnectionsFailed() == 0)
        connectKorvanta();
    else if (GetReconnectWhenPresent())
        ReconnectWait_begin(&reconnectWait); // the last attempt failed: wait for the keyboard
}

namespace {

// Starts a worker from Disconnected; the waiting for the keyboard is left as it is.
int startConnection()
{
    // Only Disconnected may start a worker; ReconnectWhenPresent's attempts are refused here too.
    if (state != KORVANTA_DISCONNECTED)
        return 0;
    ConnectionSettings settings;
    // A missing setting is reported with its name and message, and the state stays Disconnected.
    if (!GetConnectionSettings(&settings)) {
        KorvantaEvent event = eventOf(KORVANTA_EVENT_SETTINGS_MISSING, 0);
        event.title = "Korvanta";
        event.text = std::string(ERROR_TEXT_CONNECT) + ". " + GetMissingSettingText();
        const char* name = GetMissingSetting();
        event.setting = name ? name : "";
        post(std::move(event));
        return 0;
    }
    if (worker) {
        // The last worker has posted its last event, or the state would not be Disconnected.
        worker->join();
        delete worker;
        worker = nullptr;
    }
    // The state and workerRunning are set before the thread exists, so the worker's final post,
    // which clears the flag, always comes after it was set.
    state = KORVANTA_CONNECTING;
    {
        std::lock_guard<std::mutex> guard(shared().lock);
        shared().workerRunning = true;
    }
    try {
        // chordInput is copied into the thread; creating it can throw std::system_error or
        // bad_alloc, and both are caught below.
        worker = new std::thread(workerThread, std::move(settings), chordInput);
    } catch (const std::exception&) {
        // No thread: the attempt failed before it began.
        post(errorBox(ERROR_TEXT_CONNECT, 0));
        // The same pair of events the worker posts on failure, so TakeKorvantaEvent counts the
        // failure and workerRunning is cleared.
        post(eventOf(KORVANTA_EVENT_DISCONNECTED, 1), true);
        return 0;
    }
    return 1;
}

} // namespace

int connectKorvanta()
{
    if (state != KORVANTA_DISCONNECTED)
        return 0;
    // The user's own attempt: whatever it brings decides whether to wait afresh.
    ReconnectWait_end(&reconnectWait);
    return startConnection();
}

void disconnectKorvanta()
{
    ReconnectWait_end(&reconnectWait);
    // Only the atomic state changes; the worker sees it between process calls and ends with a
    // DISCONNECTED event.
    if (state != KORVANTA_DISCONNECTED)
        state = KORVANTA_DISCONNECTING;
}

void reconnectKorvanta()
{
    // The worker stops, and TakeKorvantaEvent starts a new connection when its DISCONNECTED event
    // arrives.
    if (state == KORVANTA_CONNECTED)
        state = KORVANTA_RECONNECTING;
}

void ToggleConnection()
{
    if (state == KORVANTA_CONNECTED)
        disconnectKorvanta();
    else
        connectKorvanta();
}

int ExitController(int waitMilliseconds)
{
    // A long chord still being typed stops between two key events; the worker then sees the
    // state, lets go of every key and closes the port.
    InterruptK2K();
    disconnectKorvanta();
    Shared& s = shared();
    bool ended;
    {
        std::unique_lock<std::mutex> guard(s.lock);
        const auto ready = [&s] { return !s.workerRunning; };
        if (waitMilliseconds == EXIT_WAIT_UNTIL_ENDED) {
            // EXIT_WAIT_UNTIL_ENDED waits with no limit; any other negative value is treated as
            // zero, which checks once.
            s.changed.wait(guard, ready);
            ended = true;
        } else {
            ended = s.changed.wait_for(guard, std::chrono::milliseconds(waitMilliseconds > 0 ? waitMilliseconds : 0),
                                       ready);
        }
    }
    // No thread types any more: the interrupt is over.
    if (ended)
        AllowTyping();
    // A worker still running is detached, because destroying a joinable std::thread would
    // terminate the program.
    if (worker) {
        if (ended)
            worker->join();
        else
            worker->detach();
        delete worker;
        worker = nullptr;
    }
    return ended ? 1 : 0;
}

int TakeKorvantaEvent(KorvantaEvent* event, int waitMilliseconds)
{
    Shared& s = shared();
    {
        std::unique_lock<std::mutex> guard(s.lock);
        // A zero or negative wait checks the queue once without blocking.
        if (!s.changed.wait_for(guard, std::chrono::milliseconds(waitMilliseconds > 0 ? waitMilliseconds : 0),
                                [&s] { return !s.events.empty(); }))
            return 0;
        *event = std::move(s.events.front());
        s.events.pop_front();
    }
    // Both flags start as the current state, so an event that does not set locks shows no change.
    event->previousLockFlags = event->lockFlags = lockState;
    // While an attempt made by the waiting runs, the waiting goes on (a success ends it).
    event->automaticAttempt = event->type == KORVANTA_EVENT_ERROR && reconnectWait.waiting ? 1 : 0;
    switch (event->type) {
    case KORVANTA_EVENT_CONNECTED:
        // A working connection resets the failure count and ends any waiting, back-off included.
        SetConnectionsFailed(0);
        ReconnectWait_end(&reconnectWait);
        // Any other state, such as Disconnecting, is kept, so the worker's next check stops it.
        if (state == KORVANTA_CONNECTING)
            state = KORVANTA_CONNECTED;
        setLocks(event, 0);
        break;
    case KORVANTA_EVENT_DISCONNECTED:
        // The worker posted this as its last event, so joining it does not wait on its loop.
        joinEndedWorker();
        if (event->param != 0)
            CountFailedConnection();
        setLocks(event, 0);
        // Only an end the user did not ask for starts the waiting: the device went away
        // while connected, or an attempt failed.
        if (GetReconnectWhenPresent() && (state == KORVANTA_CONNECTED || state == KORVANTA_CONNECTING)) {
            // A failed attempt pushes the next try back by the doubling back-off; a lost
            // connection lets the next try happen as soon as the port is there.
            if (event->param != 0)
                ReconnectWait_attemptFailed(&reconnectWait, clockNow());
            else
                ReconnectWait_begin(&reconnectWait);
        }
        if (state == KORVANTA_RECONNECTING) {
            state = KORVANTA_DISCONNECTED;
            // The state must be Disconnected first or connectKorvanta refuses; it also ends the
            // waiting before the new worker starts.
            connectKorvanta();
        } else {
            state = KORVANTA_DISCONNECTED;
        }
        break;
    case KORVANTA_EVENT_LOCK_CHANGED: setLocks(event, event->param); break;
    default: break;
    }
    return 1;
}

// Counts only while Disconnected: during an attempt made by the waiting, the flag stays set but
// this returns 0.
int IsWaitingForKeyboard() { return reconnectWait.waiting && state == KORVANTA_DISCONNECTED ? 1 : 0; }

long long GetReconnectDelay()
{
    if (!IsWaitingForKeyboard())
        return -1;
    return ReconnectWait_delay(&reconnectWait, clockNow());
}

int ReconnectWhenPresent(int portPresent)
{
    // Example: after a failure at 10000 ms with the port present, shouldTry gives 0 at 10500 ms
    // and 1 at 11000 ms, and a worker starts.
    if (!IsWaitingForKeyboard() || !ReconnectWait_shouldTry(&reconnectWait, clockNow(), portPresent))
        return 0;
    if (!startConnection()) {
        // Nothing to connect with (a setting is missing, said in an event): stop waiting.
        ReconnectWait_end(&reconnectWait);
        return 0;
    }
    return 1;
}

int GetKorvantaState() { return state; }

int GetKorvantaLockState() { return lockState; }

std::vector<std::string> BuildRuleFilePaths(const ConnectionSettings& settings)
{
    std::vector<std::string> paths;
    // Paths keep the order of activeFiles, which is the order in which the chord input receives
    // them.
    for (const ActiveFile& file : settings.activeFiles) {
        std::string folder, extension;
        switch (file.type) {
        case 'l':
            folder = settings.languageFolder;
            extension = ".kvf";
            break;
        case 's':
            folder = settings.symbolsFolder;
            extension = ".kvf";
            break;
        case 'b':
            folder = settings.boosterFolder;
            extension = ".bst";
            break;
        // Any other type keeps an empty folder and extension, giving the separator and the name
        // alone.
        default: break;
        }
        paths.push_back(folder + PATH_SEPARATOR + file.name + extension);
    }
    return paths;
}

std::string GetLanguage()
{
    if (IsWaitingForKeyboard())
        return "Korvanta NOT connected, waiting for the keyboard";
    if (state != KORVANTA_CONNECTED)
        return "Korvanta NOT connected";
    // If the list cannot be made or read, the generic connected text stays.
    FileList* files = FileList_create();
    std::string language = "Korvanta connected";
    if (files && GetActiveFiles(files)) {
        for (int i = 0; i < FileList_getCount(files); ++i) {
            // The first language entry in active-file order is used.
            if (FileList_getType(files, i) == 'l') {
                language = FileList_getName(files, i);
                break;
            }
        }
    }
    FileList_delete(files);
    return language;
}

// substr keeps at most 127 characters, and a shorter text is returned whole.
std::string GetTrayTip() { return GetLanguage().substr(0, 127); }

const char* GetConnectItemText(int state)
{
    switch (state) {
    case KORVANTA_DISCONNECTED: return "Connect";
    case KORVANTA_CONNECTING: return "Connecting";
    case KORVANTA_CONNECTED: return "Disconnect";
    case KORVANTA_DISCONNECTING: return "Disconnecting";
    case KORVANTA_RECONNECTING: return "Reconnecting";
    default: return "Illegal Korvanta status";
    }
}

// Only the two stable states allow the item, and these match the two branches of ToggleConnection.
int IsConnectItemEnabled(int state) { return state == KORVANTA_DISCONNECTED || state == KORVANTA_CONNECTED; }

const char* GetStateText(int state)
{
    switch (state) {
    case KORVANTA_CONNECTING: return "connecting";
    case KORVANTA_CONNECTED: return "connected";
    case KORVANTA_DISCONNECTING: return "disconnecting";
    case KORVANTA_RECONNECTING: return "reconnecting";
    default: return "disconnected";
    }
}

const char* GetKorvantaStateText() { return IsWaitingForKeyboard() ? "waiting for the keyboard" : GetStateText(state); }

std::string GetLockText(int lockFlags)
{
    std::string text;
    // Names follow the order of LOCK_NAMES: the Func and KShift flags give "Func Lock, KShift
    // Lock".
    for (const LockName& lock : LOCK_NAMES)
        if (lockFlags & lock.flag)
            text += std::string(text.empty() ? "" : ", ") + lock.name;
    return text.empty() ? "none" : text;
}
