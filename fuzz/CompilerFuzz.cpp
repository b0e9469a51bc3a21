// Rule source text through the compiler; what compiles is also encoded as a rule file.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "rules/source/KvfCompiler.h"
#include "rules/source/KvfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    KvfFileRecords file;
    std::vector<KvfDiagnostic> diagnostics;
    if (KvfCompiler_compile(text, "fuzz.rules", file, diagnostics) == 0)
        KvfWriter_encodeFile(file);
    for (const KvfDiagnostic& d : diagnostics)
        KvfDiagnostic_format(d);
    return 0;
}
