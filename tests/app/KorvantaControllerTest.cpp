/*
 * Drives the Korvanta controller through its public functions, with a scripted chord input in
 * place of the device. Each test checks the state the controller reports, the events it queues,
 * the settings it writes and the calls it makes to the input. The chord namespace is state shared
 * between the test thread and the controller's worker, all guarded by one mutex and one condition
 * variable. Tests set results and scripts there, the worker calls initialize, process and
 * terminate, and recorded() shows what happened. The fixture installs the fake input before each
 * test and, in TearDown, disconnects and exits so that no worker outlives a test. A subclass adds
 * a clock the test owns, for the waiting for the keyboard and its back-off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorCodes.h"
#include "app/Configuration.h"
#include "app/KorvantaController.h"
#include "fakes/FakeSerialPort.h"
#include "fakes/FakeSettings.h"
#include "fakes/RecordedText.h"
#include "output/Keyboard.h"

namespace {

// Expected paths are built from PATH_SEPARATOR rather than a literal slash, so the strings
// compared below use the same separator as the paths the controller builds.
const std::string sep(1, PATH_SEPARATOR);

// A chord input that the test scripts: what InitializeK2K returns (and whether it waits to
// be let go first), what each ProcessK2K does, what TerminateK2K returns. Every call is
// recorded. With nothing scripted, ProcessK2K waits a moment and returns 0, as a read that
// timed out does.
namespace chord {

// Example: {-1, ERROR_PORT_READ} makes one ProcessK2K return that error; {LOCK_CAPS, 0} makes it
// call the lock callback with LOCK_CAPS and return 0.
struct Step {
    int lockFlags; // >= 0: report these lock flags and return 0
    int result;    // otherwise: return this
};

// Guards every field below, since the worker thread and the test thread both use them.
std::mutex lock;
// Wakes initialize once holdInitialize is cleared, and cuts short the 1 ms idle wait in process.
std::condition_variable changed;
// While true, initialize records its call and then blocks, so a test can act while the controller
// stays Connecting.
bool holdInitialize = false;
bool typeLongChord = false; // ProcessK2K types 'A' for minutes, unless the typing is stopped
int initializeResult = 0;
int terminateResult = 0;
// Consumed from the front, one step per ProcessK2K call that is not idle.
std::deque<Step> script;
std::vector<std::string> calls;
// Set by initialize and used by process for the steps that report lock flags.
LockCallback callback = nullptr;

// Called in SetUp after the settings are read, so every test starts with initialize and terminate
// succeeding and nothing scripted or recorded.
void reset()
{
    std::lock_guard<std::mutex> guard(lock);
    holdInitialize = false;
    typeLongChord = false;
    initializeResult = 0;
    terminateResult = 0;
    script.clear();
    calls.clear();
    callback = nullptr;
}

// The flag is cleared under the lock and the notify comes after the guard's scope. A waiter whose
// predicate sees false cannot miss the change. TearDown also calls this, so a worker still blocked
// in initialize can finish before the disconnect loop waits on it.
void release()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        holdInitialize = false;
    }
    changed.notify_all();
}

// For a test that changes the script or the result of InitializeK2K while a worker runs.
void play(std::initializer_list<Step> steps)
{
    std::lock_guard<std::mutex> guard(lock);
    script.insert(script.end(), steps);
}
// Set under the lock because a running worker reads initializeResult inside initialize.
void answerInitialize(int result)
{
    std::lock_guard<std::mutex> guard(lock);
    initializeResult = result;
}

// Returns a copy taken under the lock, so the test can inspect it while the worker is still
// appending.
std::vector<std::string> recorded()
{
    std::lock_guard<std::mutex> guard(lock);
    return calls;
}

// The calls but those of ProcessK2K: whether the worker reads once before it sees a stop
// request depends on how the threads happen to run.
std::vector<std::string> starts()
{
    // Example: {initialize ..., process, terminate} gives {initialize ..., terminate}.
    std::vector<std::string> out;
    for (const std::string& call : recorded()) {
        if (call != "process")
            out.push_back(call);
    }
    return out;
}

// Builds a line such as "initialize 10 /dev/ttyUSB0 106" followed by each file path. The line and
// the callback are stored before any wait, so a test sees the call even while initialize is held.
int initialize(int millis, const char* port, uint8_t repeatParam, const char* const* files, LockCallback lockCallback)
{
    std::unique_lock<std::mutex> guard(lock);
    std::string call = "initialize " + std::to_string(millis) + " " + port + " " + std::to_string(repeatParam);
    // The file array must end with a null pointer; with no files the line stops after the repeat
    // parameter.
    for (; *files; ++files)
        call += std::string(" ") + *files;
    if (!lockCallback)
        call += " (no lock callback)";
    calls.push_back(call);
    callback = lockCallback;
    // The predicate form covers spurious wakeups and a release that came before the wait began.
    changed.wait(guard, [] { return !holdInitialize; });
    return initializeResult;
}

int process()
{
    std::unique_lock<std::mutex> guard(lock);
    // A run of process calls collapses into one entry, so the number of idle reads, which depends
    // on timing, does not change the record. A process after a terminate is recorded again.
    if (calls.empty() || calls.back() != "process")
        calls.push_back("process"); // a run of calls is recorded once
    if (typeLongChord) {
        // The long chord runs once: the flag is cleared, so later process calls behave as usual.
        typeLongChord = false;
        // The lock is released for the typing, which takes up to 100000 × 500 µs = 50 s, so other
        // threads can use the chord state meanwhile.
        guard.unlock();
        // The key output drops these events once the typing is stopped, as it does for the
        // real chord input: this loop only ends early if they are dropped.
        for (int i = 0; i < 100000; ++i) {
            PressKey('A', 0x1E, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            ReleaseKey('A', 0x1E, 0);
            // Checked after each release, so the loop never breaks with the key still pressed.
            if (IsTypingStopped())
                break;
        }
        return 0;
    }
    if (script.empty()) {
        // With nothing scripted, this waits at most 1 ms and returns 0, as a read that timed out
        // does. The worker thus keeps coming back to its loop.
        changed.wait_for(guard, std::chrono::milliseconds(1));
        return 0;
    }
    // Copied before pop_front, which would invalidate a reference to the front.
    const Step step = script.front();
    script.pop_front();
    if (step.lockFlags < 0)
        return step.result;
    // The callback is copied under the lock and called after unlocking, so the controller handles
    // the lock change without the chord mutex held.
    const LockCallback report = callback;
    guard.unlock();
    report(step.lockFlags);
    return 0;
}

// Records the call and returns whatever the test set, 0 by default.
int terminate()
{
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back("terminate");
    return terminateResult;
}

} // namespace chord

std::atomic<int> wakeCalls{0};
// The wake callback: it checks that the context given in the setup comes back unchanged, and
// counts the calls.
void countWake(void* context)
{
    EXPECT_EQ(context, &wakeCalls);
    ++wakeCalls;
}

class KorvantaControllerTest : public ::testing::Test {
protected:
    // With "/" as separator this is "/opt/korvanta/", the program folder the language and symbols
    // paths are built under.
    std::string programFolder = sep + "opt" + sep + "korvanta" + sep;
    // ActiveFiles "lDeutsch;sZahlen;bC" with BoosterFolder "/b" becomes language/Deutsch.kvf,
    // symbols/Zahlen.kvf and /b/C.bst, in that order. The values 10 and 106 are KeyboardEventDelay
    // and RepeatRateDelay from SetUp.
    std::string expectedInitialize = "initialize 10 /dev/ttyUSB0 106 " + programFolder + "language" + sep +
                                     "Deutsch.kvf " + programFolder + "symbols" + sep + "Zahlen.kvf " + sep + "b" +
                                     sep + "C.bst";

    void SetUp() override
    {
        FakeSettings_reset();
        FakeSettings_setProgramFolder(programFolder);
        FakeSettings_set("KeyboardEventDelay", "10");
        // A count of 0 lets StartController connect by itself; a nonzero count stops that, as a
        // later test shows.
        FakeSettings_set("ConnectionsFailed", "0");
        FakeSettings_set("RepeatRateDelay", "106");
        FakeSettings_set("BoosterFolder", sep + "b");
        FakeSettings_set("ActivePort", "/dev/ttyUSB0");
        FakeSettings_set("ActiveFiles", "lDeutsch;sZahlen;bC");
        // The settings must read successfully before the controller is set up with the fake input.
        ASSERT_EQ(ReadConfiguration(), 1);
        chord::reset();
        wakeCalls = 0;
        useFakeChordInput();
    }

    void useFakeChordInput()
    {
        // The three chord functions, the wake callback, and the context that callback gets back.
        ControllerSetup setup{{chord::initialize, chord::process, chord::terminate}, countWake, &wakeCalls};
        ASSERT_EQ(InitializeController(&setup), 1);
    }

    void TearDown() override
    {
        // Leave no worker behind, whatever the test did.
        chord::release();
        // Each pass asks for a disconnect and waits up to 10 s for any event, whatever its type.
        // An error event before the disconnected one just makes another pass. The loop ends at
        // Disconnected or when no event comes, so TearDown cannot hang.
        KorvantaEvent event;
        while (GetKorvantaState() != KORVANTA_DISCONNECTED) {
            disconnectKorvanta();
            if (!TakeKorvantaEvent(&event, 10000))
                break;
        }
        // 1 means the exit finished within the 10 s given.
        EXPECT_EQ(ExitController(10000), 1);
    }

    // The next event, which must be of `type`; waits for it as long as a slow machine may need.
    KorvantaEvent next(int type)
    {
        KorvantaEvent event;
        // Waits up to 10000 ms. On a timeout the event is returned as it stands, and only the
        // failure counts.
        if (!TakeKorvantaEvent(&event, 10000)) {
            ADD_FAILURE() << "no event came; expected " << type;
            return event;
        }
        EXPECT_EQ(event.type, type) << event.text;
        return event;
    }

    void expectNoEvent()
    {
        KorvantaEvent event;
        // A timeout of 0 checks the queue without waiting.
        EXPECT_EQ(TakeKorvantaEvent(&event, 0), 0) << "unexpected event " << event.type << " " << event.text;
    }

    void expectError(int code, const char* text)
    {
        const KorvantaEvent event = next(KORVANTA_EVENT_ERROR);
        EXPECT_EQ(event.param, code);
        // Example: code 5 gives the title "Korvanta Error 5".
        EXPECT_EQ(event.title, "Korvanta Error " + std::to_string(code));
        EXPECT_EQ(event.text, text);
    }

    void connectOnce()
    {
        // Relies on the count of failed connections being 0, as SetUp stores it.
        StartController();
        ASSERT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
        next(KORVANTA_EVENT_CONNECTED);
        ASSERT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
    }

    // The param is 0 for an end the user asked for; after a failed attempt it is 1.
    void disconnectOnce(int expectedParam = 0)
    {
        disconnectKorvanta();
        EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
        EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, expectedParam);
        EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    }

    // The program stops and starts again: the settings are read afresh.
    void restart()
    {
        // The exit waits for the worker. The settings are then read from the fake store, which
        // holds what the controller wrote, such as the failure count. The fake input is installed
        // again before the next start.
        ASSERT_EQ(ExitController(10000), 1);
        ASSERT_EQ(ReadConfiguration(), 1);
        useFakeChordInput();
        StartController();
    }
};

TEST_F(KorvantaControllerTest, ConnectsAtStartAndDisconnectsOnRequest)
{
    StartController();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
    // A successful connection stores the count as 0, the only settings write here.
    EXPECT_EQ(FakeSettings_writes(), (std::vector<std::string>{"ConnectionsFailed=0"}));
    disconnectOnce();
    EXPECT_EQ(chord::starts(), (std::vector<std::string>{expectedInitialize, "terminate"}));
    EXPECT_EQ(GetConnectionsFailed(), 0);
    EXPECT_EQ(wakeCalls, 2); // one for each event the worker queued
    expectNoEvent();
}

TEST_F(KorvantaControllerTest, AfterAFailedAttemptTheProgramDoesNotConnectByItself)
{
    // Any nonzero count means the last attempt failed, so the start neither connects nor calls the
    // chord input at all.
    FakeSettings_set("ConnectionsFailed", "2");
    ASSERT_EQ(ReadConfiguration(), 1);
    StartController();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    expectNoEvent();
    EXPECT_EQ(chord::recorded(), std::vector<std::string>{});
}

TEST_F(KorvantaControllerTest, AFailedAttemptShowsItsErrorAndCounts)
{
    // Written without the lock because no worker runs yet.
    chord::initializeResult = ERROR_DEVICE_WRONG_VERSION;
    StartController();
    expectError(ERROR_DEVICE_WRONG_VERSION, "Cannot connect to Korvanta");
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING); // until the worker has ended
    // Param 1 marks the end of a failed attempt.
    EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 1);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(GetConnectionsFailed(), 1);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "1");
    EXPECT_EQ(chord::recorded(), std::vector<std::string>{expectedInitialize}); // no process, no terminate
    expectNoEvent();
}

TEST_F(KorvantaControllerTest, AFailedAttemptAtTheLargestCountKeepsItAndStillDoesNotConnectByItself)
{
    // The largest int. The test expects the count to stay as it is after another failure rather
    // than wrap. A wrap to 0 or below would also make the restart connect by itself.
    FakeSettings_set("ConnectionsFailed", "2147483647");
    ASSERT_EQ(ReadConfiguration(), 1);
    StartController();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    chord::initializeResult = ERROR_PORT_OPEN;
    ToggleConnection();
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "2147483647");

    restart();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    expectNoEvent();
}

TEST_F(KorvantaControllerTest, TheFailureCountSurvivesRestartsUntilAConnectionSucceeds)
{
    // The count goes 1, 2, then back to 0 after the successful connect. Only then does a restart
    // connect without the user.
    chord::initializeResult = ERROR_PORT_OPEN;
    StartController();
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "1");

    restart();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    ToggleConnection(); // the user chooses Connect
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "2");

    restart();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    chord::initializeResult = 0;
    ToggleConnection();
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "0");
    ToggleConnection(); // the user chooses Disconnect
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
    next(KORVANTA_EVENT_DISCONNECTED);

    restart();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    next(KORVANTA_EVENT_CONNECTED);
}

TEST_F(KorvantaControllerTest, ADeviceErrorEndsTheConnectionWithoutCountingAFailure)
{
    // Assigned directly before any worker exists: the first read returns a port error.
    chord::script = {{-1, ERROR_PORT_READ}};
    chord::terminateResult = ERROR_PORT_CLOSE; // not shown: one box per connection end
    connectOnce();
    expectError(ERROR_PORT_READ, "Disconnecting Korvanta because of error");
    // Param 0: an error on a working connection is not a failed attempt, so the count stays 0.
    EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(GetConnectionsFailed(), 0);
    EXPECT_EQ(chord::recorded().back(), "terminate");
    expectNoEvent();
}

TEST_F(KorvantaControllerTest, AFailedCloseIsShownAfterADisconnect)
{
    // The close error arrives before the disconnected event and does not count as a failure.
    chord::terminateResult = ERROR_PORT_CLOSE;
    connectOnce();
    disconnectKorvanta();
    expectError(ERROR_PORT_CLOSE, "Cannot disconnect from Korvanta");
    EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(GetConnectionsFailed(), 0);
}

TEST_F(KorvantaControllerTest, NewSettingsWhileConnectedReconnectWithThem)
{
    connectOnce();
    // The worker is connected with the old settings; the reconnect has to pick up these new ones.
    SetActivePort("COM2");
    SetRepeatParam(0x60);
    reconnectKorvanta();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_RECONNECTING);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING); // a new worker at once
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
    const std::vector<std::string> calls = chord::starts();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], expectedInitialize);
    EXPECT_EQ(calls[1], "terminate");
    // 0x60 appears as 96 because initialize prints the repeat parameter in decimal. rfind(..., 0)
    // == 0 checks only the prefix, so the file paths are not compared.
    EXPECT_EQ(calls[2].rfind("initialize 10 COM2 96 ", 0), 0u) << calls[2];
}

TEST_F(KorvantaControllerTest, RequestsThatDoNotFitTheStateChangeNothing)
{
    // Disconnected: reconnect and disconnect do nothing and queue no event.
    reconnectKorvanta();
    disconnectKorvanta();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    expectNoEvent();

    // Holds the worker in initialize, so the state stays Connecting while the requests below are
    // tried.
    chord::holdInitialize = true;
    StartController();
    ASSERT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    reconnectKorvanta();
    // connectKorvanta returns 0 when it starts nothing: here while Connecting, later while
    // Connected and while Disconnecting.
    EXPECT_EQ(connectKorvanta(), 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    chord::release();
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(connectKorvanta(), 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);

    disconnectKorvanta();
    reconnectKorvanta();
    EXPECT_EQ(connectKorvanta(), 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    const std::vector<std::string> calls = chord::recorded();
    // Exactly one initialize with the start settings: none of the ignored requests started a
    // worker.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), expectedInitialize), 1);
}

// Exit while the worker is still starting the chord input: the worker finishes starting,
// finds that it is to stop, and ends the connection properly.
TEST_F(KorvantaControllerTest, ExitWhileConnectingStopsTheWorkerOnceItHasStarted)
{
    // The worker is held in initialize, so the exit below finds it still starting.
    chord::holdInitialize = true;
    StartController();
    ASSERT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    EXPECT_EQ(ExitController(0), 0); // does not wait: the worker still runs
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
    chord::release();
    // The worker still reports the connection it made, although the state has already moved to
    // Disconnecting.
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING); // not Connected: it is stopping
    EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(chord::recorded(), (std::vector<std::string>{expectedInitialize, "terminate"}));
}

TEST_F(KorvantaControllerTest, ExitWhileConnectedWaitsForTheWorkerToEnd)
{
    connectOnce();
    EXPECT_EQ(ExitController(10000), 1);
    // ExitController returned only after the worker had called terminate.
    EXPECT_EQ(chord::recorded().back(), "terminate"); // already, not later
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
}

// The key recorder's hook reports the running count of events; this keeps the latest.
std::atomic<size_t> keyEventsSent{0};
void countKeyEvent(size_t count) { keyEventsSent = count; }

TEST_F(KorvantaControllerTest, ExitInTheMiddleOfALongChordStopsTheTypingAndWaitsUntilTheWorkerEnds)
{
    RecordingKeys_reset();
    AllowTyping(); // the fake chord input does not start typing as the real one does
    keyEventsSent = 0;
    RecordingKeys_setEventHook(countKeyEvent);
    {
        std::lock_guard<std::mutex> guard(chord::lock);
        // Set under the lock because process reads it on the worker thread.
        chord::typeLongChord = true;
    }
    connectOnce();
    // Up to 20 s to see 20 key events, which shows the worker is inside the typing loop before the
    // exit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (keyEventsSent < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(keyEventsSent, 20u) << "the chord types";
    const auto exitAt = std::chrono::steady_clock::now();
    // Waits without a time limit until the worker has ended.
    EXPECT_EQ(ExitController(EXIT_WAIT_UNTIL_ENDED), 1);
    // The whole chord takes 50 s and more; how far it got before the exit depends on how the
    // threads ran.
    EXPECT_LT(std::chrono::steady_clock::now() - exitAt, std::chrono::seconds(10)) << "the chord went on typing";
    EXPECT_EQ(chord::recorded().back(), "terminate") << "the worker has ended the connection";
    const size_t sent = RecordingKeys_events().size();
    // The loop makes 200000 press and release calls in all; fewer recorded events means it stopped
    // early.
    EXPECT_LT(sent, 200000u) << "the chord went on typing after the exit";
    EXPECT_TRUE(RecordedText_keysLeftDown().empty());
    // Counted again 20 ms later: no key event may arrive after the exit returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RecordingKeys_events().size(), sent) << "nothing typed after the exit";
    next(KORVANTA_EVENT_DISCONNECTED);
    // Restores the key recorder and typing for the tests that follow.
    RecordingKeys_reset();
    AllowTyping();
}

TEST_F(KorvantaControllerTest, ExitWhileReconnectingDoesNotStartANewConnection)
{
    connectOnce();
    reconnectKorvanta();
    // The reconnect has begun, but the exit must keep it from starting a second worker.
    EXPECT_EQ(ExitController(10000), 1);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTING);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(chord::starts(), (std::vector<std::string>{expectedInitialize, "terminate"})); // no second start
}

TEST_F(KorvantaControllerTest, LockChangesReachTheFrontEndWithTheFlagsBefore)
{
    // Three lock reports, one per process call, in order.
    chord::script = {{LOCK_CAPS, 0}, {LOCK_CAPS | LOCK_NUM, 0}, {LOCK_NUM, 0}};
    connectOnce();
    const struct {
        int before, after;
    } changes[] = {{0, 1}, {1, 5}, {5, 4}};
    for (const auto& c : changes) {
        const KorvantaEvent event = next(KORVANTA_EVENT_LOCK_CHANGED);
        EXPECT_EQ(event.param, c.after);
        EXPECT_EQ(event.previousLockFlags, c.before);
        EXPECT_EQ(event.lockFlags, c.after);
    }
    EXPECT_EQ(GetKorvantaLockState(), LOCK_NUM);
    disconnectKorvanta();
    const KorvantaEvent gone = next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(gone.previousLockFlags, LOCK_NUM);
    EXPECT_EQ(gone.lockFlags, 0); // every lock icon goes with the connection
    EXPECT_EQ(GetKorvantaLockState(), 0);
}

TEST_F(KorvantaControllerTest, TheWorkerKeepsTheSettingsItStartedWith)
{
    // The worker may not yet have called initialize when the settings change below. The expected
    // call shows it uses the settings taken when it was started.
    chord::holdInitialize = true;
    StartController();
    SetActivePort("COM7");
    SetBoosterFolder("elsewhere");
    // An empty file list, freed at once after SetActiveFiles.
    FileList* none = FileList_create();
    SetActiveFiles(none);
    FileList_delete(none);
    chord::release();
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(chord::recorded().at(0), expectedInitialize);
}

TEST_F(KorvantaControllerTest, DoesNotConnectWithSettingsThatWereNotRead)
{
    const struct {
        const char* removed;
        const char* text;
    } cases[] = {
        {"ActivePort", "Cannot connect to Korvanta. The setting \"ActivePort\" could not be read."},
        {"ConnectionsFailed", "Cannot connect to Korvanta. The setting \"ConnectionsFailed\" could not be read."},
    };
    for (const auto& c : cases) {
        // SetUp restores every setting before each case, and then one is removed so
        // ReadConfiguration returns 0.
        SetUp();
        FakeSettings_remove(c.removed);
        ASSERT_EQ(ReadConfiguration(), 0);
        // Both the start and the user's Connect must give a SettingsMissing event, stay
        // Disconnected, call no chord function and write no setting.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 0)
                StartController();
            else
                ToggleConnection();
            EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
            const KorvantaEvent event = next(KORVANTA_EVENT_SETTINGS_MISSING);
            EXPECT_EQ(event.setting, c.removed);
            EXPECT_EQ(event.text, c.text);
        }
        EXPECT_EQ(chord::recorded(), std::vector<std::string>{});
        EXPECT_EQ(FakeSettings_writes(), std::vector<std::string>{}); // the failure count stays as it was
    }
}

TEST_F(KorvantaControllerTest, TheRealChordInputReportsAPortThatDoesNotOpen)
{
    // No setup: the test expects the controller to use its real chord input, which opens the port
    // through the fake serial port.
    ASSERT_EQ(InitializeController(nullptr), 1);
    FakeSerialPort_reset();
    FakeSerialPort_failNextOpen(ERROR_PORT_OPEN);
    SetActivePort("COM1");
    StartController();
    expectError(ERROR_PORT_OPEN, "Cannot connect to Korvanta");
    EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 1);
    EXPECT_EQ(GetConnectionsFailed(), 1);
    // The failed open counts as a failed connection and leaves no port handle open.
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

TEST(BuildRuleFilePaths, PutsEachFileInItsFolderInTheActiveOrder)
{
    ConnectionSettings settings;
    settings.languageFolder = "L";
    settings.symbolsFolder = "S";
    settings.boosterFolder = "B";
    // 'b', 'l' and 's' pick the folder and extension. The unknown 'x' becomes sep + "Odd" with
    // neither, and an empty booster name gives "B" + sep + ".bst". Order and repeated types are
    // kept.
    settings.activeFiles = {{'b', "First"}, {'l', "Deutsch"}, {'s', "Zahlen"}, {'x', "Odd"}, {'b', ""}};
    EXPECT_EQ(BuildRuleFilePaths(settings),
              (std::vector<std::string>{"B" + sep + "First.bst", "L" + sep + "Deutsch.kvf", "S" + sep + "Zahlen.kvf",
                                        sep + "Odd", "B" + sep + ".bst"}));
    settings.activeFiles.clear();
    EXPECT_EQ(BuildRuleFilePaths(settings), std::vector<std::string>{});
}

TEST(ConnectItem, ShowsTheStateAndCanBeChosenOnlyWhenThatMeansSomething)
{
    const struct {
        int state;
        const char* text;
        int enabled;
    } cases[] = {
        {KORVANTA_DISCONNECTED, "Connect", 1},      {KORVANTA_CONNECTING, "Connecting", 0},
        {KORVANTA_CONNECTED, "Disconnect", 1},      {KORVANTA_DISCONNECTING, "Disconnecting", 0},
        {KORVANTA_RECONNECTING, "Reconnecting", 0}, {7, "Illegal Korvanta status", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetConnectItemText(c.state), c.text);
        EXPECT_EQ(IsConnectItemEnabled(c.state), c.enabled) << c.text;
    }
}

TEST(KorvantaControllerWords, StatesAndLocksAreNamedTheSameForEveryFrontEnd)
{
    const struct {
        int state;
        const char* text;
    } states[] = {
        {KORVANTA_DISCONNECTED, "disconnected"}, {KORVANTA_CONNECTING, "connecting"},
        {KORVANTA_CONNECTED, "connected"},       {KORVANTA_DISCONNECTING, "disconnecting"},
        {KORVANTA_RECONNECTING, "reconnecting"}, {9, "disconnected"},
    };
    for (const auto& c : states)
        EXPECT_STREQ(GetStateText(c.state), c.text) << c.state;

    const struct {
        int flags;
        const char* text;
    } locks[] = {
        {0, "none"},
        {LOCK_CAPS, "Caps Lock"},
        {LOCK_KSHIFT | LOCK_CAPS, "Caps Lock, KShift Lock"},
        {LOCK_CAPS | LOCK_FUNC | LOCK_NUM | LOCK_KSHIFT, "Caps Lock, Func Lock, Num Lock, KShift Lock"},
    };
    for (const auto& c : locks)
        EXPECT_EQ(GetLockText(c.flags), c.text) << c.flags;
}

TEST_F(KorvantaControllerTest, TheLanguageTextNamesTheActiveLanguageWhileConnected)
{
    // Disconnected, the text says so whatever files are active.
    EXPECT_EQ(GetLanguage(), "Korvanta NOT connected");
    connectOnce();
    EXPECT_EQ(GetLanguage(), "Deutsch");
    const struct {
        std::vector<std::pair<char, std::string>> files;
        std::string text;
    } cases[] = {
        {{{'b', "C"}, {'l', "English"}, {'l', "Deutsch"}}, "English"},
        {{{'s', "Zahlen"}}, "Korvanta connected"},
        {{{'l', std::string(200, 'x')}}, std::string(200, 'x')},
    };
    for (const auto& c : cases) {
        FileList* list = FileList_create();
        for (const auto& [type, name] : c.files)
            FileList_addFile(list, name.c_str(), type);
        SetActiveFiles(list);
        FileList_delete(list);
        EXPECT_EQ(GetLanguage(), c.text);
        EXPECT_EQ(GetTrayTip(), c.text.substr(0, 127));
    }
    disconnectKorvanta();
    EXPECT_EQ(GetLanguage(), "Korvanta NOT connected");
}

// Waiting for the keyboard to come back, with the setting on; the clock is the test's.
long long fakeNow = 0;
// The controller's clock in these tests. The amounts the tests add to fakeNow are the back-off
// steps GetReconnectDelay reports.
long long fakeClock() { return fakeNow; }

class KorvantaControllerReconnect : public KorvantaControllerTest {
protected:
    void SetUp() override
    {
        KorvantaControllerTest::SetUp();
        // Turns on the waiting for the keyboard; the settings are read again so that it applies.
        FakeSettings_set("ReconnectWhenPresent", "1");
        ASSERT_EQ(ReadConfiguration(), 1);
        // Sets the controller up again with the clock added, replacing the setup the base SetUp
        // made.
        useFakeClock();
    }

    void useFakeClock()
    {
        // A nonzero start, so the times compared are not near zero.
        fakeNow = 100000;
        ControllerSetup setup{{chord::initialize, chord::process, chord::terminate}, countWake, &wakeCalls, fakeClock};
        ASSERT_EQ(InitializeController(&setup), 1);
    }

    // One attempt made by the waiting, which fails as the chord input is scripted to.
    void failedAttempt()
    {
        // An argument of 1 says the port is present, and 1 back means an attempt was started.
        ASSERT_EQ(ReconnectWhenPresent(1), 1);
        ASSERT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
        EXPECT_EQ(IsWaitingForKeyboard(), 0);
        // Said as such, so that a front end need not show a box for every try.
        EXPECT_EQ(next(KORVANTA_EVENT_ERROR).automaticAttempt, 1);
        EXPECT_EQ(next(KORVANTA_EVENT_DISCONNECTED).param, 1);
        // The failed attempt leaves the controller waiting again.
        EXPECT_EQ(IsWaitingForKeyboard(), 1);
    }

    int initializeCalls()
    {
        const std::vector<std::string> calls = chord::recorded();
        // Counts only calls made with the start settings, which are all these tests use.
        return static_cast<int>(std::count(calls.begin(), calls.end(), expectedInitialize));
    }
};

TEST_F(KorvantaControllerReconnect, TheDeviceGoingAwayIsWaitedForAndConnectsAgainWhenThePortIsBack)
{
    chord::play({{-1, ERROR_PORT_READ}});
    connectOnce();
    expectError(ERROR_PORT_READ, "Disconnecting Korvanta because of error");
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    // The device error started the waiting, because the setting is on.
    EXPECT_EQ(IsWaitingForKeyboard(), 1);
    EXPECT_STREQ(GetKorvantaStateText(), "waiting for the keyboard");
    EXPECT_EQ(GetLanguage(), "Korvanta NOT connected, waiting for the keyboard");
    EXPECT_STREQ(GetConnectItemText(GetKorvantaState()), "Connect"); // the menu is as ever
    // 0: the next attempt may come at once, as soon as the port is there.
    EXPECT_EQ(GetReconnectDelay(), 0);

    // An argument of 0 says the port is absent, so nothing is tried and no initialize is made.
    EXPECT_EQ(ReconnectWhenPresent(0), 0); // the port is not there yet
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(initializeCalls(), 1);

    EXPECT_EQ(ReconnectWhenPresent(1), 1);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
    // -1 while nothing is awaited.
    EXPECT_EQ(GetReconnectDelay(), -1);
    EXPECT_STREQ(GetKorvantaStateText(), "connected");
    EXPECT_EQ(initializeCalls(), 2);
}

// A port that is there with a device that does not answer: attempts back off, each failure
// counts, and the connection that finally works resets both.
TEST_F(KorvantaControllerReconnect, FailedAttemptsBackOffAndASuccessResetsTheCountAndTheBackOff)
{
    chord::answerInitialize(ERROR_DEVICE_NO_REPLY);
    StartController();
    // The failed start begins the waiting; only attempts the waiting makes are marked automatic.
    EXPECT_EQ(next(KORVANTA_EVENT_ERROR).automaticAttempt, 0); // the one that begins the waiting
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetConnectionsFailed(), 1);
    EXPECT_EQ(IsWaitingForKeyboard(), 1);

    // Trace: the delay starts at 1000. At 999 of it elapsed, nothing is tried and 1 remains. At
    // 1000 the attempt fails, and the delay doubles to 2000, then 4000, then 8000.
    for (long long backOff : {1000LL, 2000LL, 4000LL}) {
        EXPECT_EQ(GetReconnectDelay(), backOff);
        fakeNow += backOff - 1;
        EXPECT_EQ(ReconnectWhenPresent(1), 0) << "too early after " << backOff;
        EXPECT_EQ(GetReconnectDelay(), 1);
        fakeNow += 1;
        failedAttempt();
    }
    // Four failures in all: the start and three automatic attempts.
    EXPECT_EQ(GetConnectionsFailed(), 4);
    EXPECT_EQ(initializeCalls(), 4);
    EXPECT_EQ(GetReconnectDelay(), 8000);

    chord::answerInitialize(0);
    fakeNow += 8000;
    ASSERT_EQ(ReconnectWhenPresent(1), 1);
    next(KORVANTA_EVENT_CONNECTED);
    // The success stores the count as 0 again.
    EXPECT_EQ(GetConnectionsFailed(), 0);
    EXPECT_EQ(FakeSettings_get("ConnectionsFailed"), "0");

    // Gone again: tried at once, and a failure then waits the first step only.
    chord::play({{-1, ERROR_PORT_READ}});
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    // After a working connection the back-off starts over, with no delay.
    EXPECT_EQ(GetReconnectDelay(), 0);
    chord::answerInitialize(ERROR_PORT_OPEN);
    failedAttempt();
    // The back-off was reset by the success, so one failure waits only the first step.
    EXPECT_EQ(GetReconnectDelay(), 1000);
}

TEST_F(KorvantaControllerReconnect, TheUsersDisconnectOrConnectEndsTheWaiting)
{
    chord::answerInitialize(ERROR_DEVICE_NO_REPLY);
    StartController();
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    fakeNow += 1000;
    failedAttempt();
    // One automatic failure after the start has doubled the delay.
    ASSERT_EQ(GetReconnectDelay(), 2000);

    // The user's disconnect ends the waiting, so even 60000 later with the port present nothing is
    // tried.
    disconnectKorvanta();
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
    EXPECT_STREQ(GetKorvantaStateText(), "disconnected");
    EXPECT_EQ(GetLanguage(), "Korvanta NOT connected");
    fakeNow += 60000;
    EXPECT_EQ(ReconnectWhenPresent(1), 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);

    // The user connects: an attempt at once; its failure waits afresh from the first step.
    ToggleConnection();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_CONNECTING);
    EXPECT_EQ(next(KORVANTA_EVENT_ERROR).automaticAttempt, 0);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 1);
    // The user's attempt failed, and the waiting starts over at the first step.
    EXPECT_EQ(GetReconnectDelay(), 1000);

    // A disconnect during an attempt the waiting made ends the waiting too.
    chord::holdInitialize = true;
    // The first step has passed, so an automatic attempt starts and is held in initialize.
    fakeNow += 1000;
    ASSERT_EQ(ReconnectWhenPresent(1), 1);
    disconnectKorvanta();
    chord::release();
    // The held attempt fails on release; the disconnect that came during it keeps the waiting from
    // starting again.
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
}

// Ends the user asked for do not start the waiting: a disconnect, and new settings.
TEST_F(KorvantaControllerReconnect, AnEndTheUserAskedForIsNotWaitedOn)
{
    // A disconnect the user asked for does not start the waiting.
    connectOnce();
    disconnectOnce();
    EXPECT_EQ(IsWaitingForKeyboard(), 0);

    ToggleConnection();
    next(KORVANTA_EVENT_CONNECTED);
    // The reconnect for new settings ends the connection without waiting and connects again at
    // once.
    reconnectKorvanta();
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
    next(KORVANTA_EVENT_CONNECTED);
}

// Off (the default): the device going away or a failed attempt leaves the program
// disconnected, and asking it to reconnect does nothing.
TEST_F(KorvantaControllerReconnect, WithTheSettingOffNothingIsWaitedFor)
{
    // Removing the setting turns it off; the settings are read again so that this applies.
    FakeSettings_remove("ReconnectWhenPresent");
    ASSERT_EQ(ReadConfiguration(), 1);
    chord::play({{-1, ERROR_PORT_READ}});
    connectOnce();
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
    // Neither the device error nor the failed attempt below starts any waiting: no delay, and the
    // port being there changes nothing.
    EXPECT_EQ(GetReconnectDelay(), -1);
    EXPECT_EQ(ReconnectWhenPresent(1), 0);

    chord::answerInitialize(ERROR_PORT_OPEN);
    ToggleConnection();
    next(KORVANTA_EVENT_ERROR);
    next(KORVANTA_EVENT_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
    // Even 3600000 later nothing is tried, so initialize was made only twice, by the user's two
    // connections.
    fakeNow += 3600000;
    EXPECT_EQ(ReconnectWhenPresent(1), 0);
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(initializeCalls(), 2);
    expectNoEvent();
}

// Started after a failed attempt: with the setting on it waits for the keyboard instead of
// waiting for the user.
TEST_F(KorvantaControllerReconnect, AStartAfterAFailedAttemptWaitsForTheKeyboard)
{
    // A nonzero count with the setting on: the start makes no attempt, but waits for the port.
    FakeSettings_set("ConnectionsFailed", "3");
    ASSERT_EQ(ReadConfiguration(), 1);
    StartController();
    EXPECT_EQ(GetKorvantaState(), KORVANTA_DISCONNECTED);
    EXPECT_EQ(IsWaitingForKeyboard(), 1);
    EXPECT_EQ(initializeCalls(), 0);
    ASSERT_EQ(ReconnectWhenPresent(1), 1);
    next(KORVANTA_EVENT_CONNECTED);
    EXPECT_EQ(GetConnectionsFailed(), 0);

    ASSERT_EQ(ExitController(10000), 1);
    // The same count with the setting off, so the start waits for the user instead.
    FakeSettings_set("ConnectionsFailed", "3");
    FakeSettings_set("ReconnectWhenPresent", "0");
    ASSERT_EQ(ReadConfiguration(), 1);
    // ReadConfiguration is followed by a new setup with the clock, as SetUp does.
    useFakeClock();
    StartController();
    EXPECT_EQ(IsWaitingForKeyboard(), 0);
}

} // namespace
