#pragma once
#include "rules/KvfFile.h"
#include "rules/KvfLanguageRule.h"

// Positions of a structure rule, by the prefix of the component name used there.
enum KvfPosition {
    POSITION_LEFT_MIDDLE_RIGHT = 0,
    POSITION_LEFT_MIDDLE = 1,
    POSITION_LEFT = 2,
    POSITION_MIDDLE_RIGHT = 3,
    POSITION_MIDDLE = 4,
    POSITION_RIGHT = 5,
};
constexpr int KVF_POSITION_COUNT = 6;
extern const char* const prefixes[KVF_POSITION_COUNT];

// How a chord's left, middle and right keys split into positions, and the component of
// language rules that covers each one. Shapes: {0}, {1, 5}, {2, 3}, {2, 4, 5}.
struct KvfStructureRule {
    const char* names[KVF_POSITION_COUNT];      // none where the position is unused
    KvfLanguageRule* lists[KVF_POSITION_COUNT]; // resolved after all files are read
    KvfStructureRule* next;
};

KvfStructureRule* KvfStructureRule_create(KvfFile* kvfFile, KvfResources* resources);
void KvfStructureRule_setNext(KvfStructureRule* rule, KvfStructureRule* next);
KvfStructureRule* KvfStructureRule_getNext(const KvfStructureRule* rule);
const char* KvfStructureRule_getName(const KvfStructureRule* rule, int type);
void KvfStructureRule_setList(KvfStructureRule* rule, int type, KvfLanguageRule* list);
KvfLanguageRule* KvfStructureRule_getList(const KvfStructureRule* rule, int type);
