/*
 * Checks the two lowest-level key calls, PressKey and ReleaseKey. One table checks how the release
 * and extended arguments map to the platform's flag bits; with delay 0, no clock read happens. The
 * other table sets a delay and a clock that reads 0 on chosen reads, and counts the clock reads
 * made before each event. It shows that a read of 0 ends a wait early.
 */
#include "KeyOutputTestSupport.h"

#include <climits>

namespace {

struct FlagsCase {
    bool release;
    // Any nonzero value counts as extended, including 8 and -1. Release adds 0x0002 and extended
    // adds 0x0001, giving 0x0003 for both together.
    int extended;
    int flags;
};

class KeyboardFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(KeyboardFlags, MapsToPlatformFlags)
{
    const FlagsCase c = GetParam();
    RecordingKeys_reset();
    SetDelay(0);
    if (c.release)
        ReleaseKey(0x41, 0x1E, c.extended);
    else
        PressKey(0x41, 0x1E, c.extended);
    EXPECT_EQ(RecordingKeys_events(), (std::vector<RecordedKeyEvent>{{0x41, 0x1E, c.flags}}));
    // With delay 0 the clock must not be read at all.
    EXPECT_EQ(RecordingKeys_clockReads(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardFlags,
                         ::testing::Values(FlagsCase{false, 0, 0x0000}, FlagsCase{false, 1, 0x0001},
                                           FlagsCase{false, 8, 0x0001}, FlagsCase{true, 0, 0x0002},
                                           FlagsCase{true, 1, 0x0003}, FlagsCase{true, -1, 0x0003}));

// Clock reads before each of a press and a release, for a delay and a clock that reads 0
// on the given reads.
struct DelayCase {
    const char* name;
    int delay;
    // The clock reads 0 on reads number zeroFirst through zeroLast; 0 and 0 means no read is ever
    // zero.
    long zeroFirst;
    long zeroLast;
    // The running count of clock reads at the moment of the press and then of the release.
    std::vector<long> readsBeforeEvents;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class KeyboardDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(KeyboardDelay, WaitsThisManyClockReads)
{
    const DelayCase& c = GetParam();
    RecordingKeys_reset();
    RecordingKeys_setClockZero(c.zeroFirst, c.zeroLast);
    SetDelay(c.delay);
    PressKey(0x20, 0x39, 0);
    ReleaseKey(0x20, 0x39, 0);
    SetDelay(0);
    EXPECT_EQ(RecordingKeys_events().size(), 2u);
    EXPECT_EQ(RecordingKeys_clockReadsBeforeEvents(), c.readsBeforeEvents);
    EXPECT_EQ(RecordingKeys_clockReads(), c.readsBeforeEvents.back());
}

// Delay N waits N reads before each event, so delay 5 gives counts of 5 and 10. A zero read ends a
// wait: in ZeroStopsTheWait read 3 is zero, so the press comes after 3 reads and the release after
// 3 + 5 = 8. In ClockAlwaysZero every read is zero, so each event waits one read despite delay
// 1000.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardDelay,
                         ::testing::Values(DelayCase{"NoDelayNoReads", 0, 0, 0, {0, 0}},
                                           DelayCase{"NegativeDelayNoReads", -3, 0, 0, {0, 0}},
                                           DelayCase{"OneRead", 1, 0, 0, {1, 2}},
                                           DelayCase{"FiveReads", 5, 0, 0, {5, 10}},
                                           DelayCase{"ZeroStopsTheWait", 5, 3, 3, {3, 8}},
                                           DelayCase{"ZeroOnLastReadOfWait", 5, 5, 5, {5, 10}},
                                           DelayCase{"ClockAlwaysZero", 1000, 1, LONG_MAX, {1, 2}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
