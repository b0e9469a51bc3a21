/*
 * Reads one language rule into the arena and tests a chord's three key groups against it; next
 * links rules into their component's list.
 */
#include "rules/KvfLanguageRule.h"

KvfLanguageRule* KvfLanguageRule_create(KvfFile* kvfFile, KvfResources* resources)
{
    auto* rule = static_cast<KvfLanguageRule*>(KvfResources_alloc(resources, sizeof(KvfLanguageRule)));
    if (!rule)
        return nullptr;
    // Each group is two decoded symbols, low byte first, narrowed to int16_t.
    rule->left = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->middle = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->right = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->output = KvfFile_readString(kvfFile);
    rule->next = nullptr;
    // An error anywhere in the load yields null; the rule's memory stays in the arena.
    return KvfResources_getError(resources) ? nullptr : rule;
}

void KvfLanguageRule_setNext(KvfLanguageRule* rule, KvfLanguageRule* next) { rule->next = next; }
KvfLanguageRule* KvfLanguageRule_getNext(const KvfLanguageRule* rule) { return rule->next; }

int KvfLanguageRule_matches(const KvfLanguageRule* rule, int16_t left, int16_t middle, int16_t right)
{
    return rule->left == left && rule->middle == middle && rule->right == right ? 1 : 0;
}

const char* KvfLanguageRule_getOutput(const KvfLanguageRule* rule) { return rule->output; }
