/*
 * Holds the per-connection typing status. status_reset gives the start values, and
 * status_beginChord moves the current repetition, capital and spacing values into the previous
 * fields before each chord. calculateLockFlags folds the four locks into LockFlag bits.
 */
#include "core/Status.h"

void status_reset(status& s)
{
    s.currentRepeating = 0;
    s.currentCapitalAfter = 1;
    s.currentSpaceAfter = SPACING_NONE;
    s.kshiftLock = 0;
    s.capsLock = 0;
    s.numLock = 0;
    s.funcLock = 0;
}

int calculateLockFlags(const status& s)
{
    int flags = 0;
    if (s.capsLock)
        flags |= LOCK_CAPS;
    if (s.funcLock)
        flags |= LOCK_FUNC;
    if (s.numLock)
        flags |= LOCK_NUM;
    if (s.kshiftLock)
        flags |= LOCK_KSHIFT;
    return flags;
}

void status_beginChord(status& s, int repeating, bool historyEmpty)
{
    // The current values become the previous ones before the new chord overwrites
    // currentRepeating.
    s.previousRepeating = s.currentRepeating;
    s.previousCapitalAfter = s.currentCapitalAfter;
    s.previousSpaceAfter = s.currentSpaceAfter;
    s.currentRepeating = repeating;
    // With nothing left to delete, the next unit starts afresh: no space in front.
    if (historyEmpty)
        s.previousSpaceAfter = SPACING_NONE;
}
