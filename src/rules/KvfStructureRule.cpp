/*
 * Reads one structure rule: a run of component names whose prefixes choose one of four shapes, and
 * each name is stored at its position. The shapes are a single left-middle-right name; left-middle
 * then right; left then middle-right; or left, middle and right. The lists start empty and are set
 * later through KvfStructureRule_setList, and rules are chained through next.
 */
#include "rules/KvfStructureRule.h"

#include <cstring>

#include "core/ErrorCodes.h"

// Longer prefixes are tried before the shorter ones they begin with: "leftmiddleright" before
// "leftmiddle" before "left", and "middleright" before "middle". Otherwise a name such as
// "leftmiddle_a" would be taken as a left name.
const char* const prefixes[KVF_POSITION_COUNT] = {"leftmiddleright", "leftmiddle", "left",
                                                  "middleright",     "middle",     "right"};

namespace {

// Only the prefix's length is compared, so a name may carry any suffix after its prefix, and an
// empty name matches no position.
bool isPrefix(const char* p, int type) { return std::strncmp(p, prefixes[type], std::strlen(prefixes[type])) == 0; }

// Reads the next name, which must begin with the prefix of `type`, into its position.
bool readName(KvfStructureRule* rule, KvfFile* kvfFile, int type)
{
    const char* name = KvfFile_readString(kvfFile);
    if (!isPrefix(name, type))
        return false;
    rule->names[type] = name;
    return true;
}

// Each name read selects the next step. For example, the names "left_a", "middle_b" and "right_c"
// fill positions 2, 4 and 5. A name fitting no expected prefix returns false.
bool readPositions(KvfStructureRule* rule, KvfFile* kvfFile)
{
    const char* first = KvfFile_readString(kvfFile);
    if (isPrefix(first, POSITION_LEFT_MIDDLE_RIGHT)) {
        rule->names[POSITION_LEFT_MIDDLE_RIGHT] = first;
        return true;
    }
    if (isPrefix(first, POSITION_LEFT_MIDDLE)) {
        rule->names[POSITION_LEFT_MIDDLE] = first;
        return readName(rule, kvfFile, POSITION_RIGHT);
    }
    if (!isPrefix(first, POSITION_LEFT))
        return false;
    rule->names[POSITION_LEFT] = first;
    const char* second = KvfFile_readString(kvfFile);
    if (isPrefix(second, POSITION_MIDDLE_RIGHT)) {
        rule->names[POSITION_MIDDLE_RIGHT] = second;
        return true;
    }
    if (!isPrefix(second, POSITION_MIDDLE))
        return false;
    rule->names[POSITION_MIDDLE] = second;
    return readName(rule, kvfFile, POSITION_RIGHT);
}

} // namespace

KvfStructureRule* KvfStructureRule_create(KvfFile* kvfFile, KvfResources* resources)
{
    auto* rule = static_cast<KvfStructureRule*>(KvfResources_alloc(resources, sizeof(KvfStructureRule)));
    if (!rule)
        return nullptr;
    // Null names and lists mark the unused positions; the index build skips null lists, and a
    // lookup on a null list finds nothing.
    for (int i = 0; i < KVF_POSITION_COUNT; ++i) {
        rule->names[i] = nullptr;
        rule->lists[i] = nullptr;
    }
    rule->next = nullptr;
    bool shaped = readPositions(rule, kvfFile);
    // A read error makes the names empty; report the read error, not the shape.
    if (KvfResources_getError(resources))
        return nullptr;
    if (!shaped) {
        KvfResources_setError(resources, ERROR_RULES_BAD_STRUCTURE);
        return nullptr;
    }
    return rule;
}

void KvfStructureRule_setNext(KvfStructureRule* rule, KvfStructureRule* next) { rule->next = next; }
KvfStructureRule* KvfStructureRule_getNext(const KvfStructureRule* rule) { return rule->next; }
const char* KvfStructureRule_getName(const KvfStructureRule* rule, int type) { return rule->names[type]; }
void KvfStructureRule_setList(KvfStructureRule* rule, int type, KvfLanguageRule* list) { rule->lists[type] = list; }
KvfLanguageRule* KvfStructureRule_getList(const KvfStructureRule* rule, int type) { return rule->lists[type]; }
