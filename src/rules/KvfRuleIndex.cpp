/*
 * Builds two open-addressing hash tables in the load's arena, so that a chord finds its rules
 * without scanning every list. The language table maps a language-rule list together with a
 * left/middle/right key triple to the text of the first rule in that list with those keys. The
 * symbol table maps a left/middle/right/function quadruple to a null-terminated array of the
 * symbol rules with those sets, in list order. KvfRuleIndex_create fills the language table from
 * the structure rules' lists and then the symbol table. Both lookups probe linearly from a mixed
 * hash until they reach a matching or an empty slot.
 */
#include "rules/KvfRuleIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// One entry of the language table; a null list marks the slot as free, which is why the table is
// allocated zeroed.
struct LanguageSlot {
    const KvfLanguageRule* list; // none: the slot is empty
    uint64_t keys;
    const char* text;
};

// One entry of the symbol table, holding every symbol rule that shares one quadruple of key sets.
struct SymbolSlot {
    bool used;
    uint64_t keys;
    size_t count;
    KvfSymbolRule** rules; // null-terminated, in list order
};

// Each set goes through uint16_t so that a negative value fills only its own 16 bits; for example,
// -1 becomes 0xFFFF rather than spreading ones over the other fields. The four fields fill the 64
// bits exactly, so two different quadruples never pack to the same key. Language keys leave the
// fourth field at 0.
uint64_t packKeys(int16_t a, int16_t b, int16_t c, int16_t d = 0)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(a)) | static_cast<uint64_t>(static_cast<uint16_t>(b)) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(c)) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(d)) << 48;
}

// Scrambles all 64 bits so that masking off the low bits for a slot index still depends on every
// input bit.
uint64_t mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return x;
}

// The smallest power of two that is at least 16 and at least twice the entries; for example, 20
// entries give 64. At least half of every table therefore stays free, so each probe loop below
// meets an empty slot and ends.
size_t tableSize(size_t entries)
{
    size_t size = 16;
    while (size < entries * 2)
        size *= 2;
    return size;
}

// Zeroed memory is the empty state of both slot types: a null list, used false and a count of 0.
template <typename T>
T* allocZeroed(KvfResources* resources, size_t count)
{
    auto* p = static_cast<T*>(KvfResources_alloc(resources, sizeof(T) * count));
    if (p)
        std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
    return p;
}

} // namespace

struct KvfRuleIndex {
    LanguageSlot* language;
    size_t languageMask;
    SymbolSlot* symbols;
    size_t symbolMask;
};

namespace {

// Mixes the list's address into the key, so the same keys in two different lists usually land in
// different slots; the slot still stores the list for the comparison.
size_t languageHash(const KvfLanguageRule* list, uint64_t keys)
{
    return static_cast<size_t>(mix(keys ^ mix(reinterpret_cast<uintptr_t>(list))));
}

void addLanguage(KvfRuleIndex* index, const KvfLanguageRule* list, const KvfLanguageRule* rule)
{
    const uint64_t keys = packKeys(rule->left, rule->middle, rule->right);
    for (size_t i = languageHash(list, keys) & index->languageMask;; i = (i + 1) & index->languageMask) {
        LanguageSlot& slot = index->language[i];
        if (!slot.list) {
            slot = {list, keys, rule->output};
            return;
        }
        // The lists are inserted from their heads, so this keeps a scan's answer. For example, if
        // the second and fifth rules of a list share keys, the second rule's text stays.
        if (slot.list == list && slot.keys == keys)
            return; // an earlier rule of the list already has these keys and wins
    }
}

bool buildLanguage(KvfRuleIndex* index, KvfResources* resources, const KvfStructureRule* structures)
{
    // Structure rules may share components: index each list once. The list of lists comes
    // from the arena like everything else of the load, so that running out of memory here
    // is reported as for any other part of the rule set.
    size_t positions = 0;
    // Six positions per structure rule is an upper bound on the number of lists, and the
    // allocation asks for at least one entry even when there are no structure rules.
    for (const KvfStructureRule* s = structures; s; s = s->next)
        positions += KVF_POSITION_COUNT;
    auto* lists = static_cast<const KvfLanguageRule**>(
        KvfResources_alloc(resources, sizeof(const KvfLanguageRule*) * (positions > 0 ? positions : 1)));
    if (!lists)
        return false;
    size_t listCount = 0;
    for (const KvfStructureRule* s = structures; s; s = s->next)
        for (const KvfLanguageRule* list : s->lists)
            if (list)
                lists[listCount++] = list;
    // Sorting the pointers brings duplicates together, so unique can drop a list that several
    // structure rules share; otherwise its rules would be counted twice when sizing the table.
    std::sort(lists, lists + listCount);
    listCount = static_cast<size_t>(std::unique(lists, lists + listCount) - lists);
    size_t rules = 0;
    for (size_t i = 0; i < listCount; ++i)
        for (const KvfLanguageRule* r = lists[i]; r; r = r->next)
            ++rules;
    const size_t size = tableSize(rules);
    index->language = allocZeroed<LanguageSlot>(resources, size);
    if (!index->language)
        return false;
    index->languageMask = size - 1;
    for (size_t i = 0; i < listCount; ++i)
        for (const KvfLanguageRule* r = lists[i]; r; r = r->next)
            addLanguage(index, lists[i], r);
    return true;
}

// Used both to insert and to look up: it returns the slot that holds these keys, or else the free
// slot where they would go.
SymbolSlot& symbolSlot(const KvfRuleIndex* index, uint64_t keys)
{
    for (size_t i = static_cast<size_t>(mix(keys)) & index->symbolMask;; i = (i + 1) & index->symbolMask) {
        SymbolSlot& slot = index->symbols[i];
        if (!slot.used || slot.keys == keys)
            return slot;
    }
}

uint64_t symbolKeys(const KvfSymbolRule* r) { return packKeys(r->left, r->middle, r->right, r->function); }

// Works in three passes: the first counts the rules per key, the second carves each slot's array
// out of one block, and the third fills the arrays in list order. For example, rules A (k1), B
// (k2), C (k1) give k1 an array of A, C and a terminator, and k2 an array of B and a terminator.
// That uses 5 of the 2·3+1 = 7 pointers.
bool buildSymbols(KvfRuleIndex* index, KvfResources* resources, KvfSymbolRule* symbols)
{
    size_t count = 0;
    for (KvfSymbolRule* r = symbols; r; r = r->next)
        ++count;
    const size_t size = tableSize(count);
    index->symbols = allocZeroed<SymbolSlot>(resources, size);
    // One block for all arrays: every rule once, plus a terminator per distinct key.
    auto* arrays =
        static_cast<KvfSymbolRule**>(KvfResources_alloc(resources, sizeof(KvfSymbolRule*) * (2 * count + 1)));
    if (!index->symbols || !arrays)
        return false;
    index->symbolMask = size - 1;
    for (KvfSymbolRule* r = symbols; r; r = r->next) {
        SymbolSlot& slot = symbolSlot(index, symbolKeys(r));
        slot.used = true;
        slot.keys = symbolKeys(r);
        slot.count++;
    }
    KvfSymbolRule** next = arrays;
    for (size_t i = 0; i < size; ++i) {
        SymbolSlot& slot = index->symbols[i];
        if (!slot.used)
            continue;
        slot.rules = next;
        // Each array gets its rules plus one null terminator, and the next array starts right
        // after it.
        next += slot.count + 1;
        slot.rules[slot.count] = nullptr;
        slot.count = 0; // from here on: how many are filled in
    }
    for (KvfSymbolRule* r = symbols; r; r = r->next) {
        SymbolSlot& slot = symbolSlot(index, symbolKeys(r));
        slot.rules[slot.count++] = r;
    }
    return true;
}

} // namespace

// When memory runs short this returns none; KvfResources_alloc has already recorded
// ERROR_RULES_MEMORY, and any partly built tables stay in the arena until it is deleted.
KvfRuleIndex* KvfRuleIndex_create(KvfResources* resources, KvfSymbolRule* symbols, const KvfStructureRule* structures)
{
    auto* index = allocZeroed<KvfRuleIndex>(resources, 1);
    if (!index || !buildLanguage(index, resources, structures) || !buildSymbols(index, resources, symbols))
        return nullptr;
    return index;
}

const char* KvfRuleIndex_findLanguage(const KvfRuleIndex* index, const KvfLanguageRule* list, int16_t left,
                                      int16_t middle, int16_t right)
{
    // An unused position has no list, so it matches nothing without a probe.
    if (!list)
        return nullptr;
    const uint64_t keys = packKeys(left, middle, right);
    for (size_t i = languageHash(list, keys) & index->languageMask;; i = (i + 1) & index->languageMask) {
        const LanguageSlot& slot = index->language[i];
        if (!slot.list)
            return nullptr;
        if (slot.list == list && slot.keys == keys)
            return slot.text;
    }
}

KvfSymbolRule* const* KvfRuleIndex_findSymbols(const KvfRuleIndex* index, int16_t left, int16_t middle, int16_t right,
                                               int16_t function)
{
    const SymbolSlot& slot = symbolSlot(index, packKeys(left, middle, right, function));
    // When the probe ends on a free slot, no rule has these four sets.
    return slot.used ? slot.rules : nullptr;
}
