#pragma once

// When to try the keyboard again while waiting for it to come back. The program tries as
// soon as the port is there; each attempt that fails with the port there (a device that
// does not answer, or not ours) pushes the next one back: 1 s, 2 s, 4 s ... at most 60 s,
// so that a wrong device is not asked again and again. A connection that works, or the
// user's own choice, starts the schedule afresh.
//
// Times are milliseconds of a clock that never goes back, given by the caller, so that the
// schedule runs the same on any clock (a test's own).

inline constexpr long long RECONNECT_FIRST_BACK_OFF_MS = 1000;
inline constexpr long long RECONNECT_LONGEST_BACK_OFF_MS = 60000;

struct ReconnectWait {
    bool waiting = false;
    long long backOffMs = RECONNECT_FIRST_BACK_OFF_MS; // added after the next failed attempt
    long long notBeforeMs = 0;                         // no attempt before this time
};

// A connection ended because the device went away: wait, and try once the port is there.
void ReconnectWait_begin(ReconnectWait* wait);
// An attempt failed at `nowMs`: wait, and try again no sooner than the back-off, which
// then doubles up to its longest.
void ReconnectWait_attemptFailed(ReconnectWait* wait, long long nowMs);
// A connection works, or the user chose to connect or disconnect: no waiting, and the
// back-off starts again from its first step.
void ReconnectWait_end(ReconnectWait* wait);

// Milliseconds until an attempt may be made (0: now); -1 when not waiting.
long long ReconnectWait_delay(const ReconnectWait* wait, long long nowMs);
// 1 when waiting, the port is there and the back-off has passed.
int ReconnectWait_shouldTry(const ReconnectWait* wait, long long nowMs, int portPresent);
