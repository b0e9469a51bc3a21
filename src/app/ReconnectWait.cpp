/*
 * Keeps the back-off schedule as plain data. Begin allows a try at once; each failed attempt sets
 * a not-before time and doubles the back-off up to its cap; end restores every default.
 */
#include "app/ReconnectWait.h"

#include <algorithm>

void ReconnectWait_begin(ReconnectWait* wait)
{
    wait->waiting = true;
    wait->notBeforeMs = 0;
}

void ReconnectWait_attemptFailed(ReconnectWait* wait, long long nowMs)
{
    wait->waiting = true;
    wait->notBeforeMs = nowMs + wait->backOffMs;
    // Doubling 32000 would give 64000, so the cap holds it at 60000 from then on.
    wait->backOffMs = std::min(wait->backOffMs * 2, RECONNECT_LONGEST_BACK_OFF_MS);
}

void ReconnectWait_end(ReconnectWait* wait) { *wait = ReconnectWait{}; }

long long ReconnectWait_delay(const ReconnectWait* wait, long long nowMs)
{
    if (!wait->waiting)
        return -1;
    return std::max(wait->notBeforeMs - nowMs, 0LL);
}

int ReconnectWait_shouldTry(const ReconnectWait* wait, long long nowMs, int portPresent)
{
    return portPresent && ReconnectWait_delay(wait, nowMs) == 0 ? 1 : 0;
}
