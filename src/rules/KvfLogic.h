#pragma once
#include <cstdint>

#include "rules/KvfResources.h"
#include "rules/KvfRuleIndex.h"
#include "rules/KvfStructureRule.h"
#include "rules/KvfSymbolRule.h"
#include "core/Status.h"

// A loaded rule set: everything the chord interpreter needs, in one arena.
struct KvfLogic {
    KvfResources* resources;
    KvfSymbolRule* symbols;       // all symbol rules of all files, in reading order
    KvfStructureRule* structures; // whole-chord shape first, then l+m|r, l|m+r, l|m|r
    char* buf;                    // where a syllable text is assembled
    int bufSize;
    KvfRuleIndex* index; // finds rules by their key sets without scanning
};

// Loads the rule files of `filenames` (ended by a null entry) in order, later files
// extending earlier ones. On failure returns none and leaves nothing behind; `*error` is
// ERROR_NONE on success, else the code of the failure (ERROR_RULES_MEMORY whenever memory
// runs short, wherever in the load).
KvfLogic* KvfLogic_create(const char* const* filenames, ErrorCode* error);
void KvfLogic_delete(KvfLogic* logic);

// Interprets one chord and types what it stands for: the first symbol rule that matches
// (under the func and num locks, then without them), else the first structure rule whose
// positions all find a language rule. A chord that matches nothing changes nothing.
void KvfLogic_process(KvfLogic* logic, status* status, int16_t left, int16_t middle, int16_t right, int16_t function,
                      int16_t special);

// Makes `buf` hold at least `size` + 1 bytes; the old contents are not kept. When memory
// is short the old buffer stays and ERROR_RULES_MEMORY is recorded in the rule set's
// resources.
void makeCapacity(KvfLogic* logic, int size);
