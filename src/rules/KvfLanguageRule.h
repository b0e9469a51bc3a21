#pragma once
#include <cstdint>

#include "rules/KvfFile.h"

// Keys of one, two or all three main key groups and the syllable text they type.
struct KvfLanguageRule {
    int16_t left;
    int16_t middle;
    int16_t right;
    const char* output; // code page 850, in the arena
    KvfLanguageRule* next;
};

KvfLanguageRule* KvfLanguageRule_create(KvfFile* kvfFile, KvfResources* resources);
void KvfLanguageRule_setNext(KvfLanguageRule* rule, KvfLanguageRule* next);
KvfLanguageRule* KvfLanguageRule_getNext(const KvfLanguageRule* rule);
int KvfLanguageRule_matches(const KvfLanguageRule* rule, int16_t left, int16_t middle, int16_t right);
const char* KvfLanguageRule_getOutput(const KvfLanguageRule* rule);
