// kvfc: compiles rule sources into rule files, prints rule files as source, checks that a
// list of rule files loads, and charts what a rule set's chords type.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorCodes.h"
#include "rules/source/ChordScript.h"
#include "rules/source/KvfChart.h"
#include "rules/source/KvfCompiler.h"
#include "rules/source/KvfDecompiler.h"
#include "rules/KvfLogic.h"
#include "rules/source/KvfRecords.h"
#include "rules/source/KvfWriter.h"

namespace {

// Help text for --help, -h and help. The exit statuses it lists match the code: usage() returns 2,
// and every failed read, compile, load or write returns 1.
const char* const HELP = R"(Usage: kvfc compile SOURCE -o FILE
       kvfc decompile FILE
       kvfc check FILE...
       kvfc chart FILE...
       kvfc chord-bytes SCRIPT

  compile      compiles a rule source (UTF-8 text) into a rule file (.kvf or .bst); the
               same source always gives the same bytes. Errors and warnings name the
               source's file, line and column. SOURCE "-" reads standard input.
  decompile    prints any rule file as rule source on standard output; compiling that
               source gives a rule file with the same rules.
  check        loads the rule files in the given order, as the program does when it
               connects, and reports the outcome: the counts of rules, or the error code
               and what it means.
  chart        prints the chords of the rule files (in load order) and what each types.
  chord-bytes  prints the device bytes of a chord script as hexadecimal pairs, one chord a
               line: each key's press byte, each key's release byte, then FF. Script lines
               are chords of key names (L1 M2, or L1+M2), "press KEYS", "release KEYS",
               "end" and "bytes HH...", with '#' comments; "pause N" sends nothing.

The rule source format is described in the user's manual, chapter "Writing rules".
Exit status: 0 on success, 1 when a source, file or rule set has an error, 2 for a bad
command line.
)";

// Prints the message and a hint to standard error, then returns 2 (bad command line), so each
// caller can return its result directly.
int usage(const char* message)
{
    std::fprintf(stderr, "kvfc: %s\nTry 'kvfc --help'.\n", message);
    return 2;
}

// A path of "-" reads all of standard input. Files are opened in binary mode so line endings reach
// the parser unchanged. The result is false only when the file cannot be opened; an empty file
// gives an empty text and true.
bool readAll(const std::string& path, std::string* text)
{
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        *text = s.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Receives only the arguments after "compile". "-o" consumes the next argument, and the first
// other argument is the source, so "-o out.kvf rules.txt" also works. A repeated -o keeps the last
// name, and a second source is a usage error.
int compile(int argc, char** argv)
{
    std::string source, output;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc)
                return usage("-o needs a file name");
            output = argv[++i];
        } else if (source.empty()) {
            source = argv[i];
        } else {
            return usage("compile takes one source");
        }
    }
    if (source.empty() || output.empty())
        return usage("compile needs a SOURCE and -o FILE");
    std::string text;
    if (!readAll(source, &text)) {
        std::fprintf(stderr, "kvfc: cannot read %s: %s\n", source.c_str(), std::strerror(errno));
        return 1;
    }
    KvfFileRecords file;
    std::vector<KvfDiagnostic> diagnostics;
    // Returns the error count and fills both the records and the diagnostics. Diagnostics are
    // printed even when the count is zero, so warnings still appear. Standard input is named
    // "<stdin>" in the messages.
    const int errors = KvfCompiler_compile(text, source == "-" ? "<stdin>" : source, file, diagnostics);
    for (const KvfDiagnostic& d : diagnostics)
        std::fprintf(stderr, "%s\n", KvfDiagnostic_format(d).c_str());
    // Any error stops the write, so an existing output file is left untouched.
    if (errors) {
        std::fprintf(stderr, "kvfc: %d error%s; %s not written\n", errors, errors == 1 ? "" : "s", output.c_str());
        return 1;
    }
    if (!KvfWriter_saveFile(file, output.c_str())) {
        std::fprintf(stderr, "kvfc: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

int decompile(int argc, char** argv)
{
    if (argc != 1)
        return usage("decompile takes one rule file");
    KvfFileRecords file;
    // A nonzero read result is an error code, described with ErrorCode_describe.
    if (const int error = KvfFileRecords_read(file, argv[0])) {
        std::fprintf(stderr, "kvfc: %s: error %d: %s\n", argv[0], error, ErrorCode_describe(error));
        return 1;
    }
    std::printf("# Rule source of %s\n\n%s", argv[0], KvfDecompiler_decompile(file).c_str());
    return 0;
}

int check(int argc, char** argv)
{
    if (argc < 1)
        return usage("check needs at least one rule file");
    // KvfLogic_create receives the paths as an array ended by a null pointer, hence the copy and
    // the appended nullptr.
    std::vector<const char*> names(argv, argv + argc);
    names.push_back(nullptr);
    ErrorCode error = ERROR_NONE;
    KvfLogic* logic = KvfLogic_create(names.data(), &error);
    if (!logic) {
        std::printf("error %d: %s\n", error, ErrorCode_describe(error));
        // Only this error gets the extra report. The files are read again as records so that each
        // unknown name can be shown with the file whose structure rule uses it.
        if (error == ERROR_RULES_UNKNOWN_COMPONENT) {
            // Name the component: every name used by a structure rule, against every
            // component that some file defines.
            std::vector<std::string> defined;
            std::vector<std::pair<std::string, std::string>> used;
            for (int i = 0; i < argc; ++i) {
                KvfFileRecords file;
                // Files that fail to read here are skipped, and their components count as neither
                // defined nor used.
                if (KvfFileRecords_read(file, argv[i]) != 0)
                    continue;
                for (const KvfComponentRecords& c : file.components) {
                    defined.push_back(c.name);
                    for (const KvfStructureRuleRecord& r : c.structureRules)
                        for (const std::string& n : r.names)
                            used.push_back({n, argv[i]});
                }
            }
            // A name used in several rules is reported once per use, and a name is accepted if any
            // file defines it, whatever the load order.
            for (const auto& [name, path] : used)
                if (std::find(defined.begin(), defined.end(), name) == defined.end())
                    std::printf("  %s: a structure rule names '%s', which no file defines\n", path.c_str(),
                                name.c_str());
        }
        return 1;
    }
    // The rule counts come from walking the loaded logic's linked lists, so they must be taken
    // before KvfLogic_delete.
    int symbolRules = 0, structureRules = 0;
    for (KvfSymbolRule* r = logic->symbols; r; r = KvfSymbolRule_getNext(r))
        ++symbolRules;
    for (KvfStructureRule* r = logic->structures; r; r = KvfStructureRule_getNext(r))
        ++structureRules;
    KvfLogic_delete(logic);
    int languageRules = 0;
    std::vector<std::string> components;
    // Language rules are counted from the file records rather than from the loaded logic.
    // Components named "symbols" or "structure" are left out. Component names count once each: two
    // files that both define "en" give one component but add both files' rules.
    for (int i = 0; i < argc; ++i) {
        KvfFileRecords file;
        // The read result is ignored because the same files just loaded successfully as a set.
        KvfFileRecords_read(file, argv[i]);
        for (const KvfComponentRecords& c : file.components)
            if (c.name != "symbols" && c.name != "structure") {
                languageRules += static_cast<int>(c.languageRules.size());
                if (std::find(components.begin(), components.end(), c.name) == components.end())
                    components.push_back(c.name);
            }
    }
    std::printf("ok: %d file%s, %d symbol rules, %d structure rules, %d language rules in %d components\n", argc,
                argc == 1 ? "" : "s", symbolRules, structureRules, languageRules, static_cast<int>(components.size()));
    return 0;
}

// Reads every file before charting and stops at the first unreadable one, printing nothing to
// standard output. The files keep their command-line order, which is the load order the chart
// uses.
int chart(int argc, char** argv)
{
    if (argc < 1)
        return usage("chart needs at least one rule file");
    std::vector<KvfChartFile> files;
    for (int i = 0; i < argc; ++i) {
        KvfChartFile f;
        f.name = argv[i];
        if (const int error = KvfFileRecords_read(f.source, argv[i])) {
            std::fprintf(stderr, "kvfc: %s: error %d: %s\n", argv[i], error, ErrorCode_describe(error));
            return 1;
        }
        files.push_back(f);
    }
    std::fputs(KvfChart_text(files).c_str(), stdout);
    return 0;
}

// Key names separated by spaces or '+': their codes, or an error.
int chordBytes(int argc, char** argv)
{
    if (argc != 1)
        return usage("chord-bytes takes one chord script");
    std::string text;
    if (!readAll(argv[0], &text)) {
        std::fprintf(stderr, "kvfc: cannot read %s\n", argv[0]);
        return 1;
    }
    std::vector<ChordScriptStep> steps;
    std::string error;
    if (!ChordScript_parse(text, &steps, &error)) {
        std::fprintf(stderr, "kvfc: %s: %s\n", argv[0], error.c_str());
        return 1;
    }
    // The output is built in full and printed only after every step succeeds, so a failing step
    // leaves standard output empty.
    std::string out;
    for (const ChordScriptStep& step : steps) {
        std::vector<uint8_t> bytes;
        // Steps whose bytes cannot be produced, described by the message as held chords, end the
        // whole run with the script line number.
        if (!ChordScriptStep_bytes(step, &bytes)) {
            std::fprintf(stderr, "kvfc: %s: line %d: held chords repeat in time; only the simulator plays them\n",
                         argv[0], step.line);
            return 1;
        }
        // Pause steps are still checked above but add no output line.
        if (step.kind == ChordScriptStep::PAUSE)
            continue;
        // Bytes are written as two uppercase hex digits separated by single spaces; for example,
        // bytes 1, 129 and 255 give "01 81 FF".
        for (size_t i = 0; i < bytes.size(); ++i) {
            char hex[4];
            // Two hex digits and the terminator fit in four chars.
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            out += (i ? " " : "") + std::string(hex);
        }
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

// Dispatches on the first argument. Each command gets argc - 2 and argv + 2, so its argv[0] is the
// first argument after the command name.
int main(int argc, char** argv)
{
    if (argc < 2)
        return usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(HELP, stdout);
        return 0;
    }
    if (command == "compile")
        return compile(argc - 2, argv + 2);
    if (command == "decompile")
        return decompile(argc - 2, argv + 2);
    if (command == "check")
        return check(argc - 2, argv + 2);
    if (command == "chart")
        return chart(argc - 2, argv + 2);
    if (command == "chord-bytes")
        return chordBytes(argc - 2, argv + 2);
    // The temporary string lives until the end of this full expression, so the pointer passed to
    // usage stays valid while it prints.
    return usage(("unknown command '" + command + "'").c_str());
}
