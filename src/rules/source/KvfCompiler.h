#pragma once
#include <string>
#include <vector>

#include "rules/source/KvfRecords.h"

// Turns rule source text (UTF-8, one rule a line; data/manual/rules.md describes it) into the
// values of a rule file, ready for KvfWriter_encodeFile. Texts are stored in code page 850.

// One message about a place in a source: 1-based line and column (the column counts
// characters, not bytes).
struct KvfDiagnostic {
    std::string file;
    int line = 0;
    int column = 0;
    int warning = 0; // 1: a warning (the file is still written); 0: an error
    std::string message;
};

// "file:line:column: error: message" (or "warning:").
std::string KvfDiagnostic_format(const KvfDiagnostic& diagnostic);

// Compiles `text`, naming `fileName` in the diagnostics, which are appended to
// `diagnostics` in the order of the source. Returns the number of errors; only when it is 0
// does `file` hold the whole source. Warnings (rules that can never be used) do not count.
int KvfCompiler_compile(const std::string& text, const std::string& fileName, KvfFileRecords& file,
                        std::vector<KvfDiagnostic>& diagnostics);
