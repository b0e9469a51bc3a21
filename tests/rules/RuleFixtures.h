#pragma once
#include <string>
#include <vector>

#include "fakes/TestFiles.h"
#include "rules/KvfLogic.h"
#include "rules/source/KvfRecords.h"
#include "rules/source/KvfWriter.h"

// Bytes from a readable bit string such as "0 1 01000001 1 01000010": spaces are ignored,
// the last byte is padded with zeros.
inline std::vector<unsigned char> bitsToBytes(const std::string& bits)
{
    std::vector<unsigned char> bytes;
    int used = 8;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (c == '1')
            bytes.back() |= static_cast<unsigned char>(0x80 >> used);
        ++used;
    }
    return bytes;
}

// A rule file written from plain values, saved under `name` in the test scratch folder.
inline std::string writeRuleFile(const std::string& name, const KvfFileRecords& file)
{
    return TestFiles_write(name, KvfWriter_encodeFile(file));
}

// A file of raw symbols (a code tree over them, then the coded symbols).
inline std::string writeSymbolFile(const std::string& name, const KvfSymbols& symbols)
{
    return TestFiles_write(name, KvfWriter_encode(symbols));
}

inline KvfComponentRecords languageComponent(const std::string& name, std::vector<KvfLanguageRuleRecord> rules)
{
    KvfComponentRecords c;
    c.name = name;
    c.languageRules = std::move(rules);
    return c;
}

inline KvfComponentRecords structureComponent(std::vector<std::vector<std::string>> rules)
{
    KvfComponentRecords c;
    c.name = "structure";
    for (auto& names : rules)
        c.structureRules.push_back({names});
    return c;
}

inline KvfComponentRecords symbolComponent(std::vector<KvfSymbolRuleRecord> rules)
{
    KvfComponentRecords c;
    c.name = "symbols";
    c.symbolRules = std::move(rules);
    return c;
}

// Loads files in order; returns the rule set (or none) and the code.
struct Loaded {
    KvfLogic* logic = nullptr;
    ErrorCode error = ERROR_NONE;
    ~Loaded() { KvfLogic_delete(logic); }
};

inline void loadFiles(Loaded& loaded, const std::vector<std::string>& paths)
{
    KvfLogic_delete(loaded.logic);
    std::vector<const char*> names;
    for (const auto& p : paths)
        names.push_back(p.c_str());
    names.push_back(nullptr);
    loaded.logic = KvfLogic_create(names.data(), &loaded.error);
}
