#pragma once
#include <cstdint>

#include "rules/KvfResources.h"
#include "rules/KvfStructureRule.h"
#include "rules/KvfSymbolRule.h"

// Hash lookups over a loaded rule set, so that a chord does not scan every rule: the
// first language rule of a list with given key sets, and the symbol rules with given
// left, middle, right and function sets, in list order. They give exactly what a scan of
// the lists in order would give. Lives in the rule set's arena.
struct KvfRuleIndex;

// None (and the load's error code set) when memory is short.
KvfRuleIndex* KvfRuleIndex_create(KvfResources* resources, KvfSymbolRule* symbols, const KvfStructureRule* structures);

// The text of the first rule of `list` whose sets equal the arguments, or none.
const char* KvfRuleIndex_findLanguage(const KvfRuleIndex* index, const KvfLanguageRule* list, int16_t left,
                                      int16_t middle, int16_t right);

// The symbol rules whose left, middle, right and function sets equal the arguments, in list
// order: a null-terminated array, or none when there is no such rule.
KvfSymbolRule* const* KvfRuleIndex_findSymbols(const KvfRuleIndex* index, int16_t left, int16_t middle, int16_t right,
                                               int16_t function);
