#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "core/VirtualKey.h"

// The records of a rule file as plain values, component by component, as they are laid out
// on disk (the rule source text is another thing: KvfCompiler.h). The writer encodes them;
// KvfFileRecords_read decodes any rule file into them.

struct KvfLanguageRuleRecord {
    int16_t left = 0;
    int16_t middle = 0;
    int16_t right = 0;
    std::string output; // code page 850
    bool operator==(const KvfLanguageRuleRecord&) const = default;
};

// The component names of a structure rule in stored order (one to three); each begins
// with its position's prefix.
struct KvfStructureRuleRecord {
    std::vector<std::string> names;
    bool operator==(const KvfStructureRuleRecord&) const = default;
};

struct KvfSymbolRuleRecord {
    int16_t left = 0;
    int16_t middle = 0;
    int16_t right = 0;
    int16_t function = 0;
    int16_t special = 0;
    int exactMatch = 0;
    int funcLock = 0;
    int numLock = 0;
    int type = 0;                 // 0 command, 1 syllable, 2 string; 3 is stored but invalid
    int spaceBefore = 1;          // 1..8
    int spaceAfter = 0;           // 0..7
    int capitalAfter = 0;         // 0..3
    int code = 0;                 // type 0
    int length = -1;              // type 1: characters typed, -1 for none remembered
    std::vector<virtualKey> keys; // type 1
    std::string text;             // type 2
    std::string description;
    bool operator==(const KvfSymbolRuleRecord&) const;
};

// Named "symbols", "structure", or the name of a language-rule component; only the rule
// list that the name calls for is written.
struct KvfComponentRecords {
    std::string name;
    std::vector<KvfLanguageRuleRecord> languageRules;
    std::vector<KvfStructureRuleRecord> structureRules;
    std::vector<KvfSymbolRuleRecord> symbolRules;
    bool operator==(const KvfComponentRecords&) const = default;
};

struct KvfFileRecords {
    int version = 1;
    std::vector<KvfComponentRecords> components;
    bool operator==(const KvfFileRecords&) const = default;
};

struct KvfSymbolRule;
// The plain values of a loaded symbol rule.
KvfSymbolRuleRecord KvfSymbolRuleRecord_of(const KvfSymbolRule* rule);

// Decodes the rule file at `path`. Returns ERROR_NONE, or the load's error code.
ErrorCode KvfFileRecords_read(KvfFileRecords& records, const char* path);
