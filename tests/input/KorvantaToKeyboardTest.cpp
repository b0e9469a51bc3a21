/*
 * Drives the chord-to-keystroke connection end to end. Each test queues device replies on the fake
 * serial port, connects with InitializeK2K, and feeds bytes through ProcessK2K until the queue is
 * empty. It then checks what the recording key output and the lock callback received. SetUp resets
 * the fakes, writes a rule file and a character table into the scratch folder, and points the
 * connection at that table; TearDown clears the table path and the port. Tests that connect end
 * with TerminateK2K, and most then check that no port handle is still open.
 */
#include <gtest/gtest.h>

#include "core/ErrorCodes.h"
#include "fakes/FakeSerialPort.h"
#include "fakes/RecordedText.h"
#include "input/KorvantaToKeyboard.h"
#include "core/TypedText.h"
#include "platform/KeyOutput.h"
#include "platform/recording/RecordingKeyOutput.h"
#include "rules/KvfResources.h"
#include "rules/RuleFixtures.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Values the lock callback received, in order. SetUp clears it, and a test may clear it again
// before a second connection.
std::vector<int> lockReports;
void recordLocks(int flags) { lockReports.push_back(flags); }

// A text rule with exactMatch 1 and type 2. left, function and special select the chord it
// answers, and spaceBefore and capitalAfter are 2 for every rule made here.
KvfSymbolRuleRecord stringRule(int16_t left, int16_t function, int16_t special, const std::string& text)
{
    KvfSymbolRuleRecord s;
    s.left = left;
    s.function = function;
    s.special = special;
    s.exactMatch = 1;
    s.type = 2;
    s.text = text;
    s.spaceBefore = 2;
    s.capitalAfter = 2;
    return s;
}

// Key 0x08 is left bit 0, 0x04 middle bit 0, 0x26 function bit 0, 0x27 function bit 1,
// 0x22 the shift key.
KvfFileRecords rules()
{
    // The tests reach caps with the 0x26 chord, which toggles the lock that the callback reports.
    // They reach ctrl with the 0x27 chord, which leaves key 0x11 down until something releases it.
    KvfSymbolRuleRecord caps;
    caps.function = 0x0001;
    caps.code = 3;
    KvfSymbolRuleRecord ctrl;
    ctrl.function = 0x0002;
    ctrl.type = 1;
    ctrl.length = -1;
    ctrl.keys = {{0x11, 0x01}};
    KvfFileRecords f;
    // Left and middle bit 0 together give "x", and left alone gives "a". The tests see "X" or "A"
    // first because the first syllable of a connection is capitalised.
    f.components = {
        symbolComponent(
            {caps, ctrl, stringRule(0x0001, 0, 0x0002, "S"), stringRule(0, 0, 0x0002, "^"), stringRule(0, 0, 0, "0")}),
        structureComponent({{"leftmiddlerightX"}}),
        languageComponent("leftmiddlerightX", {{0x0001, 0x0001, 0, "x"}, {0x0001, 0, 0, "a"}}),
    };
    return f;
}

// Replies that let InitializeK2K connect. The failure test alters or cuts them to make the
// connection fail.
const std::vector<uint8_t> handshake = {0xEE, 0xEE, 0xFA, 'K', 'R',  '7',  '3',  '0',  '2',  '|',
                                        'H',  'W',  ':',  '1', '\r', '\n', 0xFA, 0xAA, 0xFA, 0xFA};

class KorvantaToKeyboard : public ::testing::Test {
protected:
    std::string ruleFile;
    std::string charTable;

    // The rule file and character table are rewritten before every test, so no test sees another's
    // leftovers.
    void SetUp() override
    {
        FakeSerialPort_reset();
        RecordingKeys_reset();
        lockReports.clear();
        ruleFile = writeRuleFile("k2k.kvf", rules());
        std::string printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable.push_back(static_cast<char>(c));
        charTable = TestFiles_write("k2k-chars.txt", printable);
        SetCharacterTablePath(charTable.c_str());
    }
    void TearDown() override
    {
        SetCharacterTablePath(nullptr);
        FakeSerialPort_reset();
    }

    // An empty rulePath means the file SetUp wrote. The rule list ends with a null pointer. The
    // first argument, 0, is the key delay that the key-delay test sets to 3.
    int initialize(const std::string& port = "/dev/ttyS0", const std::string& rulePath = "")
    {
        const std::string path = rulePath.empty() ? ruleFile : rulePath;
        const char* files[] = {path.c_str(), nullptr};
        return InitializeK2K(0, port.c_str(), 0x2B, files, recordLocks);
    }

    // Connects, then feeds `bytes` one ProcessK2K at a time.
    void connectAndType(const std::vector<uint8_t>& bytes)
    {
        FakeSerialPort_queueBytes(handshake);
        ASSERT_EQ(initialize(), 0);
        // The recording is reset after connecting, so only what the bytes type is seen.
        RecordingKeys_reset();
        FakeSerialPort_queueBytes(bytes);
        // An ASSERT here returns only from this helper, and the calling test goes on after a
        // failure.
        while (FakeSerialPort_pendingReads() > 0)
            ASSERT_EQ(ProcessK2K(), 0);
    }

    static std::string typed() { return RecordedText_typed(); }
    static std::vector<int> keysLeftDown() { return RecordedText_keysLeftDown(); }
};

TEST_F(KorvantaToKeyboard, HandshakeIsTheDeviceCheckInOrder)
{
    FakeSerialPort_queueBytes(handshake);
    ASSERT_EQ(initialize(), 0);
    // Only the bytes of successful writes are compared, in order. The last one is 0x2B, the value
    // passed to InitializeK2K.
    EXPECT_EQ(FakeSerialPort_written(), (std::vector<uint8_t>{0xEE, 0xEE, 0xF1, 0xFF, 0xF3, 0x2B}));
    EXPECT_EQ(TerminateK2K(), 0);
    // TerminateK2K has to close the one handle the connection opened.
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

// How bytes become chords is in tests/cases/collection.case and repetition.case.

TEST_F(KorvantaToKeyboard, ReadTimeOutIsAnEmptyStep)
{
    FakeSerialPort_queueBytes(handshake);
    ASSERT_EQ(initialize(), 0);
    FakeSerialPort_queueBytes({0x08, 0x04});
    // Three timeouts fall between the chord's bytes. ProcessK2K returns 0 for each, and the chord
    // is still typed as one "X".
    FakeSerialPort_queueReadCode(ERROR_PORT_READ_TIMEOUT, 3);
    FakeSerialPort_queueBytes({0x88, 0x84, 0xFF});
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);
    EXPECT_EQ(typed(), "X");
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, LockCallbackHearsOnlyChanges)
{
    // The 0x26 chord twice, with a 0x08 chord in between. The callback hears one report per
    // change, 0x01 and then 0x00, and the middle chord types "A" while caps lock is on.
    connectAndType({0x26, 0xA6, 0xFF, 0x08, 0x88, 0xFF, 0x26, 0xA6, 0xFF});
    EXPECT_EQ(lockReports, (std::vector<int>{0x01, 0x00}));
    EXPECT_EQ(typed(), "A") << "caps lock upper-cased the syllable typed while it was on";
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, NewConnectionResetsTheTypingStatusWithoutTellingTheCallback)
{
    connectAndType({0x26, 0xA6, 0xFF}); // caps lock on
    EXPECT_EQ(TerminateK2K(), 0);
    lockReports.clear();
    // The new connection starts with caps lock off and with the first syllable capitalised again,
    // and the callback hears nothing about this reset.
    connectAndType({0x08, 0x88, 0xFF, 0x08, 0x88, 0xFF});
    EXPECT_EQ(typed(), "Aa") << "caps lock is off and the first syllable has its capital again";
    EXPECT_TRUE(lockReports.empty());
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, ConnectionEndingReleasesHeldModifiers)
{
    // The device drops the line right after a chord that left Control held down.
    FakeSerialPort_queueBytes(handshake);
    ASSERT_EQ(initialize(), 0);
    RecordingKeys_reset();
    FakeSerialPort_queueBytes({0x27, 0xA7, 0xFF});
    FakeSerialPort_queueReadCode(ERROR_PORT_READ);
    int result = 0;
    // ProcessK2K returns 0 while reads succeed; the loop stops at the first other result, here the
    // queued read failure.
    while (result == 0)
        result = ProcessK2K();
    EXPECT_EQ(result, ERROR_PORT_READ);
    EXPECT_EQ(keysLeftDown(), std::vector<int>{0x11}) << "Control is held when the line drops";
    // TerminateK2K still releases the held key after the failed read; its result is not checked
    // here.
    TerminateK2K();
    EXPECT_TRUE(keysLeftDown().empty()) << "and let go when the connection ends";
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

// One way the connection can fail: the device's replies, a read code queued before them, whether
// the rule file or the character table is missing, and the result InitializeK2K must return.
struct InitFailure {
    const char* name;
    std::vector<uint8_t> replies;
    ErrorCode readCode; // queued before the replies, ERROR_NONE for none
    bool badRules;
    bool badCharTable;
    ErrorCode expected;
};

TEST_F(KorvantaToKeyboard, InitializationFailuresCloseWhatWasOpened)
{
    std::vector<uint8_t> wrongVersion = handshake;
    wrongVersion[3] = 'Q';
    // The first case expects success: an initial timeout and one missing reply still connect. That
    // is why TerminateK2K is called only when the result is 0.
    const InitFailure cases[] = {
        {"first echo lost still connects",
         {0xEE, 0xFA, 'K', 'R', '7', '3', '0', '2', '|', 'H', 'W', ':', '\n', 0xFA, 0xAA, 0xFA, 0xFA},
         ERROR_PORT_READ_TIMEOUT,
         false,
         false,
         ERROR_NONE},
        {"silent device", {}, ERROR_NONE, false, false, ERROR_PORT_READ_TIMEOUT},
        {"not a Korvanta", wrongVersion, ERROR_NONE, false, false, ERROR_DEVICE_WRONG_VERSION},
        {"no self-test after reset",
         {0xEE, 0xEE, 0xFA, 'K', 'R', '7', '3', '0', '2', '|', 'H', 'W', ':', '\n', 0xFA},
         ERROR_NONE,
         false,
         false,
         ERROR_DEVICE_NO_RESET},
        {"rule file missing", handshake, ERROR_NONE, true, false, ERROR_RULES_OPEN},
        {"character table missing", handshake, ERROR_NONE, false, true, ERROR_CHARS_OPEN},
    };
    for (const InitFailure& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialPort_reset();
        // ERROR_NONE tests false here, so a case with no read code queues none.
        if (c.readCode)
            FakeSerialPort_queueReadCode(c.readCode);
        FakeSerialPort_queueBytes(c.replies);
        // Every case sets the table path itself, so a missing table in one case does not carry
        // over to the next.
        SetCharacterTablePath(c.badCharTable ? TestFiles_path("no-chars.txt").c_str() : charTable.c_str());
        const int result = initialize("/dev/ttyS0", c.badRules ? TestFiles_path("no-rules.kvf") : "");
        EXPECT_EQ(result, c.expected);
        if (result == 0) {
            EXPECT_EQ(TerminateK2K(), 0);
        }
        // Whatever failed, no port handle may stay open.
        EXPECT_TRUE(FakeSerialPort_openHandles().empty());
    }
}

TEST_F(KorvantaToKeyboard, ABoosterThatIsANamedPipeFailsTheConnectionAtOnceAndClosesThePort)
{
#ifdef _WIN32
    GTEST_SKIP() << "no named pipes in the file system";
#else
    const std::string pipe = TestFiles_path("booster-pipe.bst");
    // A FIFO in place of a second rule file. No writer ever opens it, so a loader that blocked on
    // opening it would hang the test instead of failing with ERROR_RULES_OPEN.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FakeSerialPort_queueBytes(handshake);
    const char* files[] = {ruleFile.c_str(), pipe.c_str(), nullptr};
    EXPECT_EQ(InitializeK2K(0, "/dev/ttyS0", 0x2B, files, recordLocks), ERROR_RULES_OPEN);
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());

    FakeSerialPort_queueBytes(handshake);
    // The pipe is not in this list, and a second handshake is queued because the first one was
    // consumed.
    EXPECT_EQ(initialize(), 0) << "without the pipe the next attempt connects";
    EXPECT_EQ(TerminateK2K(), 0);
#endif
}

TEST_F(KorvantaToKeyboard, RunningOutOfMemoryWhileLoadingClosesThePortAndTheNextAttemptConnects)
{
    // Each memory request of the rule load in turn runs short, until a load needs fewer.
    int failing = 1;
    for (;; ++failing) {
        SCOPED_TRACE("memory request " + std::to_string(failing));
        ASSERT_LT(failing, 10000) << "every load ran out of memory";
        FakeSerialPort_reset();
        FakeSerialPort_queueBytes(handshake);
        // Makes memory request number failing of the load fail; 0 turns this off again right after
        // the attempt.
        KvfResources_failAllocation(failing);
        const int result = initialize();
        KvfResources_failAllocation(0);
        // The loop ends at the first number larger than the count of requests a load makes, since
        // then no request fails.
        if (result == ERROR_NONE)
            break;
        EXPECT_EQ(result, ERROR_RULES_MEMORY);
        EXPECT_TRUE(FakeSerialPort_openHandles().empty());
        // After the reset the failed attempt's handle was 1, and closing it must be the last port
        // call.
        EXPECT_EQ(FakeSerialPort_calls().back(), "close 1");

        // Nothing of the failed attempt is in the way of the next one.
        FakeSerialPort_queueBytes(handshake);
        // The port is not reset here, so this attempt gets the next handle; only the list of open
        // handles is checked.
        ASSERT_EQ(initialize(), ERROR_NONE);
        EXPECT_EQ(TerminateK2K(), ERROR_NONE);
        EXPECT_TRUE(FakeSerialPort_openHandles().empty());
    }
    // The record, the reader, its code tree and texts, the rules, the index and the text buffer.
    EXPECT_GT(failing, 10);
    // The loop left its last, successful connection open; it is closed here.
    EXPECT_EQ(TerminateK2K(), ERROR_NONE);
}

TEST_F(KorvantaToKeyboard, TheEventsOfAChordLeaveAtOneFlushAfterItsTyping)
{
    // Presses and releases of a chord type nothing and flush nothing; its end types "X"
    // (Shift, X) and flushes once, after the last event.
    connectAndType({0x08, 0x04, 0x88, 0x84});
    // The chord's end has not been read yet, so nothing has been typed or flushed.
    EXPECT_TRUE(RecordingKeys_events().empty());
    EXPECT_TRUE(RecordingKeys_flushes().empty());
    FakeSerialPort_queueBytes({0xFF});
    ASSERT_EQ(ProcessK2K(), 0);
    const size_t first = RecordingKeys_events().size();
    EXPECT_EQ(first, 4u) << "Shift, X and their releases";
    ASSERT_EQ(RecordingKeys_flushes().size(), 1u);
    // A flush records how many events existed at that moment, here all four.
    EXPECT_EQ(RecordingKeys_flushes()[0].events, first);
    // The next chord held down: its repeat types " a" and flushes after it.
    FakeSerialPort_queueBytes({0x08});
    ASSERT_EQ(ProcessK2K(), 0);
    EXPECT_EQ(RecordingKeys_flushes().size(), 1u) << "no flush while the next chord is only collected";
    FakeSerialPort_queueBytes({0xEF});
    ASSERT_EQ(ProcessK2K(), 0);
    ASSERT_EQ(RecordingKeys_flushes().size(), 2u);
    EXPECT_GT(RecordingKeys_flushes()[1].events, first);
    // The repeat's flush comes after its last event.
    EXPECT_EQ(RecordingKeys_flushes()[1].events, RecordingKeys_events().size());
    FakeSerialPort_queueBytes({0x88, 0xFF});
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);
    ASSERT_EQ(RecordingKeys_flushes().size(), 3u) << "the chord end flushes once more";
    EXPECT_EQ(RecordingKeys_flushes()[2].events, RecordingKeys_events().size());
    EXPECT_EQ(typed(), "X aa");
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, WithAKeyDelayEachEventLeavesBeforeTheNextPause)
{
    FakeSerialPort_queueBytes(handshake);
    const char* files[] = {ruleFile.c_str(), nullptr};
    // A key delay of 3, so the clock is read for a pause before each event.
    ASSERT_EQ(InitializeK2K(3, "/dev/ttyS0", 0x2B, files, recordLocks), 0);
    RecordingKeys_reset();
    FakeSerialPort_queueBytes({0x08, 0x04, 0x88, 0x84, 0xFF});
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);
    const std::vector<long>& readsBefore = RecordingKeys_clockReadsBeforeEvents();
    ASSERT_EQ(readsBefore.size(), 4u);
    // A flush right after each event, before the clock is read for the next pause; then the
    // chord's own flush.
    std::vector<RecordedFlush> expected;
    // Flush i + 1 follows event i and carries the event count and the clock reading. The chord's
    // own flush repeats the last of them, as nothing happened after it.
    for (size_t i = 0; i < readsBefore.size(); ++i)
        expected.push_back(RecordedFlush{i + 1, readsBefore[i]});
    expected.push_back(expected.back());
    EXPECT_EQ(RecordingKeys_flushes(), expected);
    // The clock readings before the four events step by the delay: 3, 6, 9 and 12.
    EXPECT_EQ(readsBefore, (std::vector<long>{3, 6, 9, 12}));
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, AConnectionEndingInTheMiddleOfAChordLetsGoOfEverythingAndFlushes)
{
    // Control held by one chord, then the line drops while the next chord's keys are down.
    FakeSerialPort_queueBytes(handshake);
    ASSERT_EQ(initialize(), 0);
    RecordingKeys_reset();
    // The second chord's keys are down when the read fails, so none of its text is typed.
    // TerminateK2K must still release Control and flush that release.
    FakeSerialPort_queueBytes({0x27, 0xA7, 0xFF, 0x08, 0x04});
    FakeSerialPort_queueReadCode(ERROR_PORT_READ);
    int result = 0;
    while (result == 0)
        result = ProcessK2K();
    EXPECT_EQ(result, ERROR_PORT_READ);
    const size_t typedBefore = RecordingKeys_events().size();
    const size_t flushesBefore = RecordingKeys_flushes().size();
    TerminateK2K();
    EXPECT_TRUE(keysLeftDown().empty());
    EXPECT_GT(RecordingKeys_events().size(), typedBefore) << "the release of Control";
    ASSERT_GT(RecordingKeys_flushes().size(), flushesBefore);
    EXPECT_EQ(RecordingKeys_flushes().back().events, RecordingKeys_events().size()) << "the releases leave too";
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

TEST_F(KorvantaToKeyboard, PortThatCannotBeOpened)
{
    // Only the next open fails; no handle is handed out, so none may be open.
    FakeSerialPort_failNextOpen(ERROR_PORT_OPEN);
    EXPECT_EQ(initialize(), ERROR_PORT_OPEN);
    EXPECT_TRUE(FakeSerialPort_openHandles().empty());
}

} // namespace

namespace {

// The event count at which the hook interrupts; each loop pass sets it before installing the hook.
size_t interruptAfterEvents;
void interruptAtEvent(size_t count)
{
    if (count == interruptAfterEvents)
        InterruptK2K();
}

} // namespace

TEST_F(KorvantaToKeyboard, AnInterruptStopsALongChordBetweenTwoKeyEventsAndNothingMoreIsTyped)
{
    // One chord types a long text with shifted letters; the interrupt comes after each of the
    // first events in turn, so also between Shift going down and the letter.
    std::string text;
    // 4000 pairs make 8000 characters, so the chord is still typing at every chosen interrupt
    // point.
    for (int i = 0; i < 4000; ++i)
        text += "Ba"; // a capital first: the first text of a connection starts with one
    KvfFileRecords records;
    records.components = {symbolComponent({stringRule(0x0001, 0, 0, text)})};
    const std::string longRule = writeRuleFile("k2k-long.kvf", records);
    const std::vector<uint8_t> chord = {0x08, 0x88, 0xFF};
    // Counts 1 to 7 fall among the first letters, including the point between Shift going down and
    // its letter; 40 is further in.
    for (size_t after : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 40u}) {
        SCOPED_TRACE("interrupted after event " + std::to_string(after));
        FakeSerialPort_reset();
        FakeSerialPort_queueBytes(handshake);
        ASSERT_EQ(initialize("/dev/ttyS0", longRule), 0);
        RecordingKeys_reset();
        interruptAfterEvents = after;
        RecordingKeys_setEventHook(interruptAtEvent);
        FakeSerialPort_queueBytes(chord);
        while (FakeSerialPort_pendingReads() > 0)
            ASSERT_EQ(ProcessK2K(), 0);
        // Another chord after the interrupt types nothing either.
        FakeSerialPort_queueBytes(chord);
        while (FakeSerialPort_pendingReads() > 0)
            ASSERT_EQ(ProcessK2K(), 0);
        const std::vector<RecordedKeyEvent> events = RecordingKeys_events();
        ASSERT_GE(events.size(), after);
        // After the interrupt only key-ups may follow, and at most two: the letter and Shift.
        for (size_t i = after; i < events.size(); ++i)
            EXPECT_TRUE(events[i].flags & PLATFORM_KEY_UP) << "event " << i << " after the interrupt goes down";
        EXPECT_LE(events.size(), after + 2) << "at most a letter and Shift go up";
        EXPECT_EQ(TerminateK2K(), 0);
        EXPECT_TRUE(keysLeftDown().empty());
        EXPECT_EQ(RecordingKeys_flushes().back().events, RecordingKeys_events().size()) << "the key-ups leave";
        EXPECT_TRUE(FakeSerialPort_openHandles().empty());
        // rfind(x, 0) == 0 checks that the typed text is a beginning of the rule's text.
        EXPECT_TRUE(text.rfind(typed(), 0) == 0) << "typed " << typed() << ", not the start of the text";
    }
    // The next connection types the whole chord again.
    RecordingKeys_reset();
    // A fresh connection no longer carries the interrupt, so the whole 8000 characters are typed.
    FakeSerialPort_reset();
    FakeSerialPort_queueBytes(handshake);
    ASSERT_EQ(initialize("/dev/ttyS0", longRule), 0);
    RecordingKeys_reset();
    FakeSerialPort_queueBytes(chord);
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);
    EXPECT_TRUE(typed() == text) << "typed " << typed().size() << " of " << text.size() << " characters";
    EXPECT_TRUE(keysLeftDown().empty());
    EXPECT_EQ(TerminateK2K(), 0);
}

TEST_F(KorvantaToKeyboard, AnInterruptAfterAChordThatHoldsAModifierLetsGoOfItAtTheEnd)
{
    // Control is held by one chord (a dead key); the interrupt must not keep its key-up back.
    connectAndType({0x27, 0xA7, 0xFF});
    EXPECT_EQ(keysLeftDown(), std::vector<int>{0x11});
    // The interrupt comes while Control is held. The next chord types nothing, yet TerminateK2K
    // still has to release Control.
    InterruptK2K();
    FakeSerialPort_queueBytes({0x08, 0x04, 0x88, 0x84, 0xFF});
    while (FakeSerialPort_pendingReads() > 0)
        ASSERT_EQ(ProcessK2K(), 0);
    EXPECT_EQ(TerminateK2K(), 0);
    EXPECT_TRUE(keysLeftDown().empty());
    for (const RecordedKeyEvent& e : RecordingKeys_events())
        EXPECT_NE(e.code, 'X') << "nothing typed after the interrupt";
}
