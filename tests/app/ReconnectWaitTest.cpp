#include <gtest/gtest.h>

#include <vector>

#include "app/ReconnectWait.h"

namespace {

// Attempts that keep failing with the port there: each waits twice as long as the one
// before, up to a minute, and the schedule holds to the millisecond.
TEST(ReconnectWait, FailedAttemptsBackOffByDoublingUpToAMinute)
{
    ReconnectWait wait;
    ReconnectWait_begin(&wait);
    long long now = 5000;
    EXPECT_EQ(ReconnectWait_delay(&wait, now), 0);
    EXPECT_EQ(ReconnectWait_shouldTry(&wait, now, 1), 1);

    const std::vector<long long> expected = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    for (long long backOff : expected) {
        ReconnectWait_attemptFailed(&wait, now);
        EXPECT_EQ(ReconnectWait_delay(&wait, now), backOff);
        EXPECT_EQ(ReconnectWait_shouldTry(&wait, now + backOff - 1, 1), 0) << backOff;
        EXPECT_EQ(ReconnectWait_delay(&wait, now + backOff - 1), 1);
        EXPECT_EQ(ReconnectWait_shouldTry(&wait, now + backOff, 1), 1) << backOff;
        now += backOff + 250; // the port came back a little later
        EXPECT_EQ(ReconnectWait_delay(&wait, now), 0);
    }
}

TEST(ReconnectWait, NeverTriesWithoutThePortOrWhenNotWaiting)
{
    ReconnectWait wait;
    EXPECT_EQ(ReconnectWait_delay(&wait, 0), -1);
    EXPECT_EQ(ReconnectWait_shouldTry(&wait, 0, 1), 0);
    ReconnectWait_begin(&wait);
    EXPECT_EQ(ReconnectWait_shouldTry(&wait, 100000, 0), 0);
    EXPECT_EQ(ReconnectWait_shouldTry(&wait, 100000, 1), 1);
}

// A connection that worked, or the user's choice, starts the back-off from its first step;
// the device going away after that is tried at once.
TEST(ReconnectWait, EndingTheWaitStartsTheBackOffAfresh)
{
    ReconnectWait wait;
    for (int i = 0; i < 5; ++i)
        ReconnectWait_attemptFailed(&wait, 0);
    EXPECT_EQ(ReconnectWait_delay(&wait, 0), 16000);
    ReconnectWait_end(&wait);
    EXPECT_EQ(ReconnectWait_delay(&wait, 0), -1);
    ReconnectWait_begin(&wait);
    EXPECT_EQ(ReconnectWait_delay(&wait, 0), 0);
    ReconnectWait_attemptFailed(&wait, 700);
    EXPECT_EQ(ReconnectWait_delay(&wait, 700), RECONNECT_FIRST_BACK_OFF_MS);
}

} // namespace
