#pragma once
#include <cstdint>

#include "rules/KvfFile.h"
#include "rules/KvfOutput.h"
#include "core/Status.h"

// A whole chord, function and special keys included, and what it produces.
struct KvfSymbolRule {
    int16_t left;
    int16_t middle;
    int16_t right;
    int16_t function;
    int16_t special;
    int exactMatch; // 1: `special` must equal the chord's exactly
    int funcLock;   // the func lock state under which the rule applies
    int numLock;    // the num lock state under which the rule applies
    struct output output;
    const char* description;
    KvfSymbolRule* next;
};

KvfSymbolRule* KvfSymbolRule_create(KvfFile* kvfFile, KvfResources* resources);
void KvfSymbolRule_setNext(KvfSymbolRule* rule, KvfSymbolRule* next);
KvfSymbolRule* KvfSymbolRule_getNext(const KvfSymbolRule* rule);
const char* KvfSymbolRule_getDescription(const KvfSymbolRule* rule);

// 1 when the rule applies to the chord under the given func and num lock states and the
// KShift lock, else 0.
int KvfSymbolRule_matches(const KvfSymbolRule* rule, int16_t left, int16_t middle, int16_t right, int16_t function,
                          int16_t special, int funcLock, int numLock, int shiftLock);
// Carries out the rule for a chord with the given special keys: updates capitals, spacing
// and locks in `status`, then runs the command or types the syllable or text.
void KvfSymbolRule_process(const KvfSymbolRule* rule, int16_t special, status* status);
