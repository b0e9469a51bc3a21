#pragma once
#include <string>

#include "rules/source/KvfRecords.h"

// Prints the values of a rule file as rule source text that KvfCompiler_compile turns back
// into the same values: components in their stored order, rules in theirs, every field
// that a reader keeps. Texts come out as UTF-8, with escapes for bytes that have no
// printable form.
std::string KvfDecompiler_decompile(const KvfFileRecords& file);

// One piece of source text, as the decompiler writes it.
// A text in quotes; in a language rule (`language` 1) the accent marker byte is written \p,
// elsewhere as the middle dot it shows as.
std::string KvfDecompiler_quote(const std::string& text, int language);
// A component name: bare when it is plain letters, digits and _ . -, else in quotes.
std::string KvfDecompiler_name(const std::string& name);
// What a symbol rule types, and its attributes: everything right of the '='.
std::string KvfDecompiler_symbolOutput(const KvfSymbolRuleRecord& rule);
