#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "core/VirtualKey.h"

// A rule file as plain values, component by component, as it is laid out on disk. The
// writer encodes it; KvfFileSource_read decodes any rule file into it.

struct KvfLanguageRuleSource {
    int16_t left = 0;
    int16_t middle = 0;
    int16_t right = 0;
    std::string output; // code page 850
    bool operator==(const KvfLanguageRuleSource&) const = default;
};

// The component names of a structure rule in stored order (one to three); each begins
// with its position's prefix.
struct KvfStructureRuleSource {
    std::vector<std::string> names;
    bool operator==(const KvfStructureRuleSource&) const = default;
};

struct KvfSymbolRuleSource {
    int16_t left = 0;
    int16_t middle = 0;
    int16_t right = 0;
    int16_t function = 0;
    int16_t special = 0;
    int exactMatch = 0;
    int funcLock = 0;
    int numLock = 0;
    int type = 0;         // 0 command, 1 syllable, 2 string; 3 is stored but invalid
    int spaceBefore = 1;  // 1..8
    int spaceAfter = 0;   // 0..7
    int capitalAfter = 0; // 0..3
    int code = 0;                  // type 0
    int length = -1;               // type 1: characters typed, -1 for none remembered
    std::vector<virtualKey> keys;  // type 1
    std::string text;              // type 2
    std::string description;
    bool operator==(const KvfSymbolRuleSource&) const;
};

// Named "symbols", "structure", or the name of a language-rule component; only the rule
// list that the name calls for is written.
struct KvfComponentSource {
    std::string name;
    std::vector<KvfLanguageRuleSource> languageRules;
    std::vector<KvfStructureRuleSource> structureRules;
    std::vector<KvfSymbolRuleSource> symbolRules;
    bool operator==(const KvfComponentSource&) const = default;
};

struct KvfFileSource {
    int version = 1;
    std::vector<KvfComponentSource> components;
    bool operator==(const KvfFileSource&) const = default;
};

struct KvfSymbolRule;
// The plain values of a loaded symbol rule.
KvfSymbolRuleSource KvfSymbolRuleSource_of(const KvfSymbolRule* rule);

// Decodes the rule file at `path`. Returns ERROR_NONE, or the load's error code.
ErrorCode KvfFileSource_read(KvfFileSource& source, const char* path);
