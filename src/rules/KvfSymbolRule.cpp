/*
 * Reads one symbol rule from a rule file in a fixed order: five 2-byte key sets, a spacing byte, a
 * flags byte, the data for the output type, and then a description string. The flags byte selects
 * one of three output types, a command code byte, a syllable with its key list, or a string, and
 * also sets the lock and exact-match bits. The load's error code is checked after the fixed
 * fields, after the syllable's counts and at the end, and any recorded error yields none.
 */
#include "rules/KvfSymbolRule.h"

#include "core/ErrorCodes.h"

namespace {

// First flags byte: bits 0-1 capitalAfter, 2-4 spaceAfter, 5-7 spaceBefore - 1.
void readSpacing(output& out, int flags)
{
    // For example, the byte 0xB6 (10110110) gives capitalAfter 2, spaceAfter 5 and spaceBefore 5 +
    // 1 = 6, so spaceBefore always lies in 1..8.
    out.capitalAfter = flags & 0x03;
    out.spaceAfter = (flags >> 2) & 0x07;
    out.spaceBefore = ((flags >> 5) & 0x07) + 1;
}

bool readSyllable(syllable& syl, KvfFile* kvfFile, KvfResources* resources)
{
    // The file holds the length plus one.
    syl.length = KvfFile_readInteger(kvfFile) - 1;
    int32_t keyCount = KvfFile_readInteger(kvfFile);
    if (KvfResources_getError(resources))
        return false;
    // Each key is two symbols; a count the rest of the file cannot hold is a damaged file.
    if (!KvfFile_canHold(kvfFile, 2LL * keyCount)) {
        KvfResources_setError(resources, ERROR_RULES_TRUNCATED);
        return false;
    }
    // After the size check, keyCount is no larger than the rest of the file can supply.
    auto* keys =
        static_cast<virtualKey*>(KvfResources_alloc(resources, sizeof(virtualKey) * static_cast<size_t>(keyCount)));
    if (!keys)
        return false;
    for (int32_t i = 0; i < keyCount; ++i) {
        keys[i].code = static_cast<uint8_t>(KvfFile_readInt1(kvfFile));
        keys[i].flags = static_cast<uint8_t>(KvfFile_readInt1(kvfFile));
    }
    syl.keyCount = keyCount;
    syl.keys = keys;
    return true;
}

} // namespace

KvfSymbolRule* KvfSymbolRule_create(KvfFile* kvfFile, KvfResources* resources)
{
    auto* rule = static_cast<KvfSymbolRule*>(KvfResources_alloc(resources, sizeof(KvfSymbolRule)));
    if (!rule)
        return nullptr;
    rule->left = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->middle = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->right = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->function = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    rule->special = static_cast<int16_t>(KvfFile_readInt2(kvfFile));
    readSpacing(rule->output, KvfFile_readInt1(kvfFile));
    int flags = KvfFile_readInt1(kvfFile);
    // Two bits give values 0 to 3; a 3 reaches the default case and is reported as a bad symbol
    // type.
    rule->output.type = flags & 0x03;
    rule->numLock = (flags >> 5) & 1;
    rule->funcLock = (flags >> 6) & 1;
    rule->exactMatch = (flags >> 7) & 1;
    rule->description = nullptr;
    rule->next = nullptr;
    if (KvfResources_getError(resources))
        return nullptr;

    switch (rule->output.type) {
    case OUTPUT_CODE: rule->output.data.code = KvfFile_readInt1(kvfFile); break;
    case OUTPUT_SYLLABLE:
        rule->output.data.syllable = syllable{0, nullptr, 0};
        if (!readSyllable(rule->output.data.syllable, kvfFile, resources))
            return nullptr;
        break;
    case OUTPUT_STRING: rule->output.data.string = KvfFile_readString(kvfFile); break;
    default: KvfResources_setError(resources, ERROR_RULES_BAD_SYMBOL_TYPE); return nullptr;
    }
    // Every output type is followed by a description string.
    rule->description = KvfFile_readString(kvfFile);
    // A read that failed after the data, for instance on the description, still discards the rule.
    return KvfResources_getError(resources) ? nullptr : rule;
}

void KvfSymbolRule_setNext(KvfSymbolRule* rule, KvfSymbolRule* next) { rule->next = next; }
KvfSymbolRule* KvfSymbolRule_getNext(const KvfSymbolRule* rule) { return rule->next; }
const char* KvfSymbolRule_getDescription(const KvfSymbolRule* rule) { return rule->description; }
