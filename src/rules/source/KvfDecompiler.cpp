#include "rules/source/KvfDecompiler.h"

#include <algorithm>
#include <cstdio>

#include "core/CodePage850.h"
#include "core/VirtualKeys.h"
#include "rules/source/KvfRuleNames.h"

namespace {

// Packs five group words into a keys value in left, middle, right, function, special order;
// language rules pass 0 for function and special.
keys chordOf(int16_t left, int16_t middle, int16_t right, int16_t function, int16_t special)
{
    return keys{left, middle, right, function, special};
}

// Escapes one byte as \x with two upper-case hex digits, e.g. 0x1B gives \x1B; the 8-byte buffer
// holds those 4 characters and the terminator.
std::string hexByte(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    return text;
}

std::string keyWithFlags(const virtualKey& key)
{
    std::string text = VirtualKeys_name(key.code);
    // Press together with release is the default and is written as the bare key name; any other
    // flag set gets a colon and a list.
    if (key.flags == (VK_FLAG_PRESS | VK_FLAG_RELEASE))
        return text;
    text += ':';
    // An empty flag set needs the word none, because a bare name would read back as press and
    // release.
    if (key.flags == 0)
        return text + "none";
    bool first = true;
    for (int i = 0; i < KVF_FLAG_NAME_COUNT; ++i)
        if (key.flags & (1 << i)) {
            text += first ? "" : ",";
            text += KvfRuleNames_flag(i);
            first = false;
        }
    // Bits above the named flags are kept as one raw hex number so they survive a round trip, e.g.
    // flags 0x21 give "press,0x20".
    const int rest = key.flags & ~((1 << KVF_FLAG_NAME_COUNT) - 1);
    if (rest) {
        char raw[8];
        std::snprintf(raw, sizeof raw, "0x%02X", rest);
        text += first ? "" : ",";
        text += raw;
    }
    return text;
}

// Pads with spaces on the right; text already as wide or wider is left alone.
void padTo(std::string& text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
}

} // namespace

// Quote, backslash, newline, tab and carriage return get letter escapes; the other listed bytes
// get hex escapes, and every remaining byte is converted from code page 850 to UTF-8.
std::string KvfDecompiler_quote(const std::string& text, int language)
{
    std::string out = "\"";
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (b == 0xFA && language)
            out += "\\p";
        else if (b < 0x20 || b == 0x7F || b == 0xF0 || b == 0xFF) // controls, soft hyphen, no-break space
            out += hexByte(b);
        else
            CodePage850_appendUtf8(out, CodePage850_toUnicode(b));
    }
    return out + "\"";
}

std::string KvfDecompiler_name(const std::string& name)
{
    // An empty name is never bare, so it comes out as two quote marks.
    bool plain = !name.empty();
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '-'))
            plain = false;
    // These spellings have meanings of their own in source ("-" is the empty chord, the others
    // begin components), so they are quoted even though their characters are plain.
    if (name == "-" || name == "language" || name == "structure" || name == "symbols")
        plain = false;
    return plain ? name : KvfDecompiler_quote(name, 0);
}

std::string KvfDecompiler_symbolOutput(const KvfSymbolRuleRecord& rule)
{
    std::string text;
    // A command code with no name is written as its number.
    switch (rule.type) {
    case 0:
        if (const char* name = KvfRuleNames_command(rule.code))
            text = std::string("command ") + name;
        else
            text = "command " + std::to_string(rule.code);
        break;
    case 1:
        text = "keys";
        for (const virtualKey& key : rule.keys) {
            text += ' ';
            text += keyWithFlags(key);
        }
        // Attributes are written only when they differ from the record defaults (length -1,
        // space-before 1, space-after 0, capital-after 0, flags off, empty description).
        if (rule.length != -1)
            text += " length=" + std::to_string(rule.length);
        break;
    case 2: text = KvfDecompiler_quote(rule.text, 0); break;
    default:
        // No source form: the compiler rejects this word, so the damage shows.
        text = "invalid-output-type-" + std::to_string(rule.type);
        break;
    }
    if (rule.spaceBefore != 1)
        text += " space-before=" + std::to_string(rule.spaceBefore);
    if (rule.spaceAfter != 0)
        text += " space-after=" + std::to_string(rule.spaceAfter);
    // Only 1 and 2 have words; other nonzero values such as 3 are written as numbers.
    if (rule.capitalAfter == 1)
        text += " capital-after=yes";
    else if (rule.capitalAfter == 2)
        text += " capital-after=no";
    else if (rule.capitalAfter != 0)
        text += " capital-after=" + std::to_string(rule.capitalAfter);
    if (rule.exactMatch)
        text += " exact-match";
    if (rule.funcLock)
        text += " func-lock";
    if (rule.numLock)
        text += " num-lock";
    if (!rule.description.empty())
        text += " description=" + KvfDecompiler_quote(rule.description, 0);
    return text;
}

std::string KvfDecompiler_decompile(const KvfFileRecords& file)
{
    std::string out;
    for (const KvfComponentRecords& c : file.components) {
        if (!out.empty())
            out += "\n";
        std::vector<std::string> chords;
        std::vector<std::string> rest;
        if (c.name == "symbols") {
            out += "symbols\n";
            for (const KvfSymbolRuleRecord& r : c.symbolRules) {
                chords.push_back(KvfRuleNames_chord(chordOf(r.left, r.middle, r.right, r.function, r.special)));
                rest.push_back(KvfDecompiler_symbolOutput(r));
            }
        } else if (c.name == "structure") {
            out += "structure\n";
            for (const KvfStructureRuleRecord& r : c.structureRules) {
                std::string line = "    ";
                for (size_t i = 0; i < r.names.size(); ++i)
                    line += (i ? " + " : "") + KvfDecompiler_name(r.names[i]);
                out += line + "\n";
            }
        } else {
            out += "language " + KvfDecompiler_name(c.name) + "\n";
            for (const KvfLanguageRuleRecord& r : c.languageRules) {
                chords.push_back(KvfRuleNames_chord(chordOf(r.left, r.middle, r.right, 0, 0)));
                rest.push_back(KvfDecompiler_quote(r.output, 1));
            }
        }
        // The chord column is as wide as the longest chord but at most 24; longer chords overflow
        // the column. E.g. chords "L1" and "Shift+L1+L3" give width 11, so "L1" is padded to 15
        // characters including the indent. Structure components leave chords empty, so this writes
        // nothing for them.
        size_t width = 0;
        for (const std::string& chord : chords)
            width = std::max(width, chord.size());
        width = std::min<size_t>(width, 24);
        for (size_t i = 0; i < chords.size(); ++i) {
            std::string line = "    " + chords[i];
            padTo(line, 4 + width);
            out += line + " = " + rest[i] + "\n";
        }
    }
    return out;
}
