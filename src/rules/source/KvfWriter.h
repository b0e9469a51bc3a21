#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rules/source/KvfRecords.h"

// Writes rule files: the values become a stream of byte symbols, and the file is a code
// tree (a Huffman code over the symbols' frequencies) followed by the coded symbols.
// The same input always gives the same bytes.

using KvfSymbols = std::vector<uint8_t>;

void KvfWriter_putInt1(KvfSymbols& symbols, int value);
void KvfWriter_putInt2(KvfSymbols& symbols, int value);
void KvfWriter_putInteger(KvfSymbols& symbols, uint32_t value);
void KvfWriter_putString(KvfSymbols& symbols, const std::string& text);

void KvfWriter_putLanguageRule(KvfSymbols& symbols, const KvfLanguageRuleRecord& rule);
void KvfWriter_putStructureRule(KvfSymbols& symbols, const KvfStructureRuleRecord& rule);
void KvfWriter_putSymbolRule(KvfSymbols& symbols, const KvfSymbolRuleRecord& rule);
void KvfWriter_putFile(KvfSymbols& symbols, const KvfFileRecords& file);

// The code tree and the coded symbols. A stream with a single distinct value (or none)
// gets a tree that is one leaf, and its symbols take no bits.
std::vector<uint8_t> KvfWriter_encode(const KvfSymbols& symbols);

std::vector<uint8_t> KvfWriter_encodeFile(const KvfFileRecords& file);
// Returns 1 when the file was written, 0 otherwise.
int KvfWriter_saveFile(const KvfFileRecords& file, const char* path);
