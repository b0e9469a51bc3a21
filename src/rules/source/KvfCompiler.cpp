/*
 * Compiles rule-set source text into KvfFileRecords, line by line, collecting errors and warnings
 * as KvfDiagnostic entries. KvfCompiler_compile splits the text into lines and passes each to
 * compileLine. compileLine tokenizes the line and either opens a component through header or
 * parses a rule by the kind of the open component. Every rule is appended to the last component
 * pushed. Errors inside a line are thrown as KvfLineError and caught per line, so a bad line costs
 * one error and compiling goes on with the next. The Compiler struct carries state between lines:
 * the open component's kind and position, and each chord's first line for duplicate warnings,
 * cleared by each header.
 */
#include "rules/source/KvfCompiler.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "core/CodePage850.h"
#include "core/VirtualKeys.h"
#include "rules/source/KvfRuleNames.h"
#include "rules/source/KvfTokens.h"
#include "rules/KvfStructureRule.h"

namespace {

// ---- Reading tokens --------------------------------------------------------------------------

struct Cursor {
    const std::vector<KvfToken>& tokens;
    size_t at = 0;
    const KvfToken& peek() const { return tokens[at]; }
    // take stops on the last token and hands it back again on later calls, so reading on past the
    // end never indexes beyond the vector.
    const KvfToken& take() { return at + 1 < tokens.size() ? tokens[at++] : tokens[at]; }
    // Only the first character of a punctuation token is compared.
    bool isPunct(char c) const { return peek().kind == TOKEN_PUNCT && peek().text[0] == c; }
    bool isWord(const char* w) const { return peek().kind == TOKEN_WORD && peek().text == w; }
    bool nextIsPunct(char c) const
    {
        return at + 1 < tokens.size() && tokens[at + 1].kind == TOKEN_PUNCT && tokens[at + 1].text[0] == c;
    }
};

// Words are quoted in messages; the end of the line and quoted texts are described instead.
std::string shown(const KvfToken& t)
{
    switch (t.kind) {
    case TOKEN_END: return "the end of the line";
    case TOKEN_TEXT: return "a text";
    case TOKEN_PUNCT: return "'" + t.text + "'";
    case TOKEN_WORD: break;
    }
    return "'" + t.text + "'";
}

// Throws every time, so callers need no code after it.
[[noreturn]] void expected(const KvfToken& t, const std::string& what)
{
    throw KvfLineError{t.column, "expected " + what + ", found " + shown(t)};
}

void expectPunct(Cursor& c, char p, const std::string& what)
{
    if (!c.isPunct(p))
        expected(c.peek(), what);
    c.take();
}

void expectEnd(Cursor& c)
{
    // Checks without consuming; nothing may follow on the line.
    if (c.peek().kind != TOKEN_END)
        expected(c.peek(), "the end of the line");
}

// A whole number: decimal, or hexadecimal after 0x; a leading '-' for negatives.
bool parseNumber(const std::string& word, long long* value)
{
    size_t i = 0;
    bool negative = false;
    // A lone "-" keeps i at 0 and then fails as a non-digit.
    if (word.size() > 1 && word[0] == '-') {
        negative = true;
        i = 1;
    }
    int base = 10;
    // The prefix needs a digit after it, so "0x" alone fails on the 'x'.
    if (word.size() > i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= word.size())
        return false;
    long long v = 0;
    for (; i < word.size(); ++i) {
        const char ch = word[i];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return false;
        v = v * base + digit;
        // The magnitude is capped at 0xFFFFFFFF after each digit, so the long long never
        // overflows. Examples: "0x1F" gives 31 and "-12" gives -12.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    *value = negative ? -v : v;
    return true;
}

long long number(Cursor& c, long long low, long long high, const std::string& what)
{
    const KvfToken& t = c.peek();
    long long value = 0;
    if (t.kind != TOKEN_WORD || !parseNumber(t.text, &value))
        expected(t, what);
    // The range message quotes the number as it was written, for instance 0x100 against a limit of
    // 255.
    if (value < low || value > high)
        throw KvfLineError{t.column, what + " must lie between " + std::to_string(low) + " and " +
                                         std::to_string(high) + ", found " + t.text};
    c.take();
    return value;
}

// A name as written: a word (converted to code page 850) or a quoted text.
std::string name(Cursor& c, const std::string& what)
{
    const KvfToken& t = c.peek();
    // A quoted text is returned as the token holds it, without conversion.
    if (t.kind == TOKEN_TEXT) {
        c.take();
        return t.text;
    }
    if (t.kind != TOKEN_WORD)
        expected(t, what);
    std::string bytes;
    for (size_t i = 0; i < t.text.size();) {
        const long cp = KvfTokens_decodeUtf8(t.text, i);
        // A code point of 0 or less, one with no code page 850 form, or any control character
        // below 0x20 is rejected.
        const uint8_t b = cp > 0 ? CodePage850_fromUnicode(static_cast<uint32_t>(cp)) : 0;
        if (b == 0 || cp < 0x20)
            throw KvfLineError{t.column, "character " + KvfTokens_describeCharacter(cp) + " of '" + t.text +
                                             "' has no code page 850 form"};
        bytes += static_cast<char>(b);
    }
    c.take();
    return bytes;
}

// ---- Chords -----------------------------------------------------------------------------------

struct ChordRead {
    int16_t sets[5] = {0, 0, 0, 0, 0};
    int groupColumn[5] = {0, 0, 0, 0, 0}; // where the first key of each group was written
};

// Key names or group:number words, separated by '+' or spaces, up to the '='; or '-'.
ChordRead chord(Cursor& c, bool withFunctionAndSpecial)
{
    ChordRead read;
    // '-' stands for a chord with no keys: all five sets stay 0.
    if (c.isWord("-")) {
        c.take();
        return read;
    }
    bool any = false;
    std::map<std::string, int> seen;
    for (;;) {
        const KvfToken& t = c.peek();
        if (t.kind != TOKEN_WORD) {
            if (!any)
                expected(t, "a chord: key names such as L1+M2, or '-' for no keys");
            break;
        }
        int group = -1, bit = -1;
        unsigned bits = 0;
        // Only named keys are checked for repeats. Bits given as group:number are OR-ed in without
        // that check.
        if (KvfRuleNames_findDeviceKey(t.text, &group, &bit)) {
            bits = 1u << bit;
            std::string key = KvfRuleNames_deviceKey(group, bit);
            if (seen.count(key))
                throw KvfLineError{t.column, "key " + key + " is written twice in this chord"};
            seen[key] = t.column;
            c.take();
        } else if ((group = KvfRuleNames_findGroup(t.text)) >= 0) {
            c.take();
            expectPunct(c, ':', "':' and a number after the group name '" + t.text + "'");
            // The set number is taken as raw key bits of that group, 1 to 0xFFFF.
            bits = static_cast<unsigned>(number(c, 1, 0xFFFF, "a key set number (1 to 0xFFFF)"));
        } else {
            throw KvfLineError{t.column, "unknown key '" + t.text +
                                             "': expected a key name (L1..L12, M1..M10, R1..R11, F1..F15, NoSpace, "
                                             "Shift, LeftAccent, RightAccent) or group:number"};
        }
        // Group numbers run left, middle, right, then function and special, matching the sets
        // order symbolRule reads.
        if (!withFunctionAndSpecial && group > KEY_GROUP_RIGHT)
            throw KvfLineError{t.column, std::string("a language rule takes left, middle and right keys only, not ") +
                                             KvfRuleNames_groupName(group) + " keys"};
        if (!read.groupColumn[group])
            read.groupColumn[group] = t.column;
        // Bits are combined as unsigned 16-bit values and then stored in the signed field by their
        // bit pattern.
        read.sets[group] = static_cast<int16_t>(static_cast<uint16_t>(read.sets[group]) | bits);
        any = true;
        // Keys may be separated by spaces as well; the loop ends at the first non-word, normally
        // '='.
        if (c.isPunct('+')) {
            c.take();
            if (c.peek().kind != TOKEN_WORD)
                expected(c.peek(), "a key name after '+'");
        }
    }
    return read;
}

// ---- The compiler's state --------------------------------------------------------------------

enum ComponentKind { NO_COMPONENT, LANGUAGE, STRUCTURE, SYMBOLS };

struct Compiler {
    std::string fileName;
    std::vector<KvfDiagnostic>* diagnostics;
    KvfFileRecords* file;
    int errors = 0;
    int lineNumber = 0;
    ComponentKind kind = NO_COMPONENT;
    // -1 also covers a component whose name matches no prefix; its rules are then not checked
    // against positions.
    int position = -1; // of the current language component, by its name's prefix
    // Where each chord was first given in the current component, for unused-rule warnings.
    std::map<std::tuple<int, int, int, int, int, int, int, int>, int> chordLines;
};

void report(Compiler& compiler, int column, int warning, const std::string& message)
{
    // Only errors count toward the total the compiler returns; warnings are just recorded.
    compiler.diagnostics->push_back({compiler.fileName, compiler.lineNumber, column, warning, message});
    if (!warning)
        ++compiler.errors;
}

// The position a component name places it at, by its longest prefix; -1 for none.
int positionOf(const std::string& name)
{
    // Same lookup as the chart's: the first position in table order whose prefix starts the name.
    for (int type = 0; type < KVF_POSITION_COUNT; ++type)
        if (name.compare(0, std::strlen(prefixes[type]), prefixes[type]) == 0)
            return type;
    return -1;
}

// Which of left, middle, right each position looks at.
const bool positionGroups[KVF_POSITION_COUNT][3] = {
    {true, true, true},  {true, true, false},  {true, false, false},
    {false, true, true}, {false, true, false}, {false, false, true},
};

void header(Compiler& compiler, Cursor& c)
{
    // compileLine has already checked that this word is language, symbols or structure.
    const KvfToken word = c.take();
    KvfComponentRecords component;
    if (word.text == "symbols") {
        compiler.kind = SYMBOLS;
        component.name = "symbols";
    } else if (word.text == "structure") {
        compiler.kind = STRUCTURE;
        component.name = "structure";
    } else {
        // Even a header with an error opens a language component, so that the rules below
        // it are checked as language rules.
        compiler.kind = LANGUAGE;
        compiler.position = -1;
        compiler.chordLines.clear();
        // The component is pushed before its name is read. A bad name leaves an unnamed component
        // with position -1, with the warning below skipped.
        compiler.file->components.push_back(component);
        const KvfToken& at = c.peek();
        const std::string given = name(c, "a component name after 'language'");
        // These two names would be read back as the special components, so they are refused.
        if (given == "symbols" || given == "structure")
            throw KvfLineError{at.column, "a language component cannot be called '" + given + "': that name holds " +
                                              (given == "symbols" ? "symbol" : "structure") + " rules; write '" +
                                              given + "' alone"};
        expectEnd(c);
        compiler.file->components.back().name = given;
        compiler.position = positionOf(given);
        if (compiler.position < 0)
            report(compiler, at.column, 1,
                   "no structure rule can use this component: its name does not begin with left, leftmiddle, "
                   "leftmiddleright, middle, middleright or right");
        return;
    }
    // The component is opened before extra words are rejected, so the rules below still land in
    // it.
    compiler.file->components.push_back(component);
    compiler.chordLines.clear();
    expectEnd(c);
}

void languageRule(Compiler& compiler, Cursor& c)
{
    const int chordColumn = c.peek().column;
    const ChordRead keys = chord(c, false);
    expectPunct(c, '=', "'=' after the chord");
    if (c.peek().kind != TOKEN_TEXT)
        expected(c.peek(), "the text of the rule in quotes");
    const std::string text = c.take().text;
    expectEnd(c);

    KvfComponentRecords& component = compiler.file->components.back();
    // The rule is kept even when a warning below says it is never used.
    component.languageRules.push_back({keys.sets[0], keys.sets[1], keys.sets[2], text});

    if (compiler.position >= 0) {
        static const char* const groupWords[3] = {"left", "middle", "right"};
        for (int g = 0; g < 3; ++g)
            if (keys.sets[g] && !positionGroups[compiler.position][g]) {
                report(compiler, keys.groupColumn[g], 1,
                       std::string("this rule is never used: a component named '") + prefixes[compiler.position] +
                           "...' is looked up with no " + groupWords[g] + " keys");
                return;
            }
    }
    // The key is padded with zeros so language and symbol rules share one map type.
    const auto key = std::make_tuple(keys.sets[0], keys.sets[1], keys.sets[2], 0, 0, 0, 0, 0);
    const auto [it, fresh] = compiler.chordLines.emplace(key, compiler.lineNumber);
    if (!fresh)
        report(compiler, chordColumn, 1,
               "this rule is never used: line " + std::to_string(it->second) + " has the same keys in this component");
}

void structureRule(Compiler& compiler, Cursor& c)
{
    std::vector<std::string> names;
    std::vector<int> columns;
    // Names may be separated by '+' or spaces. A token that is neither makes name() throw.
    for (;;) {
        columns.push_back(c.peek().column);
        names.push_back(name(c, "a component name"));
        if (c.isPunct('+'))
            c.take();
        else if (c.peek().kind == TOKEN_END)
            break;
    }
    // The same decisions, in the same order, that a reader of the file makes.
    auto begins = [](const std::string& n, int type) {
        return n.compare(0, std::strlen(prefixes[type]), prefixes[type]) == 0;
    };
    auto fail = [&](size_t i, const std::string& what) {
        throw KvfLineError{columns[i], "expected " + what + ", found '" + names[i] + "'"};
    };
    auto tooMany = [&](size_t count) {
        if (names.size() > count)
            throw KvfLineError{columns[count], "this structure rule is complete after " + std::to_string(count) +
                                                   (count == 1 ? " name" : " names") + "; nothing may follow"};
    };
    auto missing = [&](const std::string& what) {
        // Reported at the current token, which is the end of the line.
        throw KvfLineError{c.peek().column, "expected " + what + " to complete the structure rule"};
    };
    // Checked longest prefix first, since a leftmiddle name also begins with left. Accepted
    // shapes: lmr; lm + r; l + mr; l + m + r.
    if (begins(names[0], POSITION_LEFT_MIDDLE_RIGHT)) {
        tooMany(1);
    } else if (begins(names[0], POSITION_LEFT_MIDDLE)) {
        if (names.size() < 2)
            missing("a name beginning with 'right'");
        if (!begins(names[1], POSITION_RIGHT))
            fail(1, "a name beginning with 'right' after a 'leftmiddle' name");
        tooMany(2);
    } else if (begins(names[0], POSITION_LEFT)) {
        if (names.size() < 2)
            missing("a name beginning with 'middleright' or 'middle'");
        if (begins(names[1], POSITION_MIDDLE_RIGHT)) {
            tooMany(2);
        } else if (begins(names[1], POSITION_MIDDLE)) {
            if (names.size() < 3)
                missing("a name beginning with 'right'");
            if (!begins(names[2], POSITION_RIGHT))
                fail(2, "a name beginning with 'right' after a 'middle' name");
            tooMany(3);
        } else {
            fail(1, "a name beginning with 'middleright' or 'middle' after a 'left' name");
        }
    } else {
        fail(0, "a name beginning with 'leftmiddleright', 'leftmiddle' or 'left' (a structure rule starts with the "
                "left keys)");
    }
    compiler.file->components.back().structureRules.push_back({names});
}

void symbolOutput(Cursor& c, KvfSymbolRuleRecord& rule)
{
    const KvfToken& t = c.peek();
    if (t.kind == TOKEN_TEXT) {
        // Output types: 2 text, 0 command, 1 keys, the codes the chart's notes test.
        rule.type = 2;
        rule.text = c.take().text;
    } else if (c.isWord("command")) {
        c.take();
        rule.type = 0;
        const KvfToken& what = c.peek();
        long long value = 0;
        if (what.kind == TOKEN_WORD && KvfRuleNames_findCommand(what.text) > 0) {
            rule.code = KvfRuleNames_findCommand(what.text);
            c.take();
        } else if (what.kind == TOKEN_WORD && parseNumber(what.text, &value)) {
            rule.code = static_cast<int>(number(c, 0, 255, "a command number"));
        } else {
            expected(what, "a command: delete, kshift, caps, num, reset, func or a number 0 to 255");
        }
    } else if (c.isWord("keys")) {
        c.take();
        rule.type = 1;
        // The keys end where the attributes begin: a word with '-', an attribute name, or a
        // word followed by '='.
        while (c.peek().kind == TOKEN_WORD && c.peek().text.find('-') == std::string::npos && !c.isWord("length") &&
               !c.isWord("description") && !c.nextIsPunct('=')) {
            const KvfToken& key = c.take();
            const int code = VirtualKeys_find(key.text);
            if (code < 0)
                throw KvfLineError{key.column, "unknown virtual key '" + key.text +
                                                   "': expected a name such as Enter, Ctrl, A, NumPad4, F5 or VK_xx"};
            // Without a ':' list a key is pressed and released. A list replaces that default, so
            // "Shift:press" sets only press and "Ctrl:none" sets no flags.
            int flags = VK_FLAG_PRESS | VK_FLAG_RELEASE;
            if (c.isPunct(':')) {
                c.take();
                flags = 0;
                for (;;) {
                    const KvfToken& f = c.peek();
                    long long raw = 0;
                    if (f.kind == TOKEN_WORD && KvfRuleNames_findFlag(f.text)) {
                        flags |= KvfRuleNames_findFlag(f.text);
                        c.take();
                    } else if (f.kind == TOKEN_WORD && f.text == "none") {
                        c.take();
                    } else if (f.kind == TOKEN_WORD && parseNumber(f.text, &raw)) {
                        flags |= static_cast<int>(number(c, 0, 255, "a flag number"));
                    } else {
                        expected(f, "a key flag: press, release, keep, extended, numlock, none or a number");
                    }
                    if (!c.isPunct(','))
                        break;
                    c.take();
                }
            }
            rule.keys.push_back({static_cast<uint8_t>(code), static_cast<uint8_t>(flags)});
        }
    } else {
        expected(t, "what the chord types: a text in quotes, 'command NAME' or 'keys KEY...'");
    }
}

void symbolRule(Compiler& compiler, Cursor& c)
{
    KvfSymbolRuleRecord rule;
    const int chordColumn = c.peek().column;
    const ChordRead keys = chord(c, true);
    rule.left = keys.sets[0];
    rule.middle = keys.sets[1];
    rule.right = keys.sets[2];
    rule.function = keys.sets[3];
    rule.special = keys.sets[4];
    expectPunct(c, '=', "'=' after the chord");
    symbolOutput(c, rule);

    std::map<std::string, int> given;
    int lengthColumn = 0;
    // Each attribute may appear once; checking the text alone also catches a repeated flag such as
    // exact-match.
    while (c.peek().kind != TOKEN_END) {
        const KvfToken& a = c.peek();
        if (a.kind != TOKEN_WORD)
            expected(a, "an attribute (space-before=N, space-after=N, capital-after=yes|no|N, length=N, "
                        "description=\"...\", exact-match, func-lock, num-lock) or the end of the line");
        if (given.count(a.text))
            throw KvfLineError{a.column, "'" + a.text + "' is given twice"};
        given[a.text] = a.column;
        c.take();
        if (a.text == "exact-match") {
            rule.exactMatch = 1;
        } else if (a.text == "func-lock") {
            rule.funcLock = 1;
        } else if (a.text == "num-lock") {
            rule.numLock = 1;
        } else if (a.text == "space-before") {
            expectPunct(c, '=', "'=' and a spacing class after 'space-before'");
            // Ranges: space-before 1 to 8, space-after 0 to 7. capital-after takes yes as 1, no as
            // 2, or 0 to 3.
            rule.spaceBefore = static_cast<int>(number(c, 1, 8, "space-before"));
        } else if (a.text == "space-after") {
            expectPunct(c, '=', "'=' and a spacing class after 'space-after'");
            rule.spaceAfter = static_cast<int>(number(c, 0, 7, "space-after"));
        } else if (a.text == "capital-after") {
            expectPunct(c, '=', "'=' and yes, no or a number after 'capital-after'");
            if (c.isWord("yes")) {
                c.take();
                rule.capitalAfter = 1;
            } else if (c.isWord("no")) {
                c.take();
                rule.capitalAfter = 2;
            } else {
                long long raw = 0;
                if (c.peek().kind != TOKEN_WORD || !parseNumber(c.peek().text, &raw))
                    expected(c.peek(), "yes, no or a number 0 to 3 after 'capital-after='");
                rule.capitalAfter = static_cast<int>(number(c, 0, 3, "capital-after"));
            }
        } else if (a.text == "length") {
            lengthColumn = a.column;
            expectPunct(c, '=', "'=' and a number of characters after 'length'");
            rule.length = static_cast<int>(number(c, -1, 2147483646, "length"));
        } else if (a.text == "description") {
            expectPunct(c, '=', "'=' and a text in quotes after 'description'");
            if (c.peek().kind != TOKEN_TEXT)
                expected(c.peek(), "a text in quotes after 'description='");
            rule.description = c.take().text;
        } else {
            throw KvfLineError{a.column, "unknown attribute '" + a.text +
                                             "': expected space-before, space-after, capital-after, length, "
                                             "description, exact-match, func-lock or num-lock"};
        }
    }
    // Checked after the whole line, once the output type is known.
    if (lengthColumn && rule.type != 1)
        throw KvfLineError{lengthColumn, "'length' belongs to a 'keys' output only"};
    compiler.file->components.back().symbolRules.push_back(rule);

    // This matches KvfSymbolRule_matches, which drops NoSpace from the chord when exact-match is
    // not set, so such a rule can never equal it.
    if (!rule.exactMatch && (rule.special & SPECIAL_NO_SPACE))
        report(compiler, keys.groupColumn[KEY_GROUP_SPECIAL], 1,
               "this rule is never used: without exact-match the NoSpace key is left out of every chord it is "
               "compared with");
    // Two rules clash only when chord, exact-match and both locks are all equal, the same key the
    // chart uses for its hidden marks.
    const auto key = std::make_tuple(rule.left, rule.middle, rule.right, rule.function, rule.special, rule.exactMatch,
                                     rule.funcLock, rule.numLock);
    const auto [it, fresh] = compiler.chordLines.emplace(key, compiler.lineNumber);
    if (!fresh)
        report(compiler, chordColumn, 1,
               "this rule is never used: line " + std::to_string(it->second) +
                   " has the same chord, locks and exact-match");
}

void compileLine(Compiler& compiler, const std::string& line)
{
    const std::vector<KvfToken> tokens = KvfTokens_read(line);
    Cursor c{tokens};
    // A line with no tokens before its end, blank or comment-only, compiles to nothing.
    if (c.peek().kind == TOKEN_END)
        return;
    if (c.isWord("language") || c.isWord("symbols") || c.isWord("structure")) {
        header(compiler, c);
        return;
    }
    switch (compiler.kind) {
    // expected throws, so this case never falls through into LANGUAGE.
    case NO_COMPONENT: expected(c.peek(), "a component first: 'language NAME', 'structure' or 'symbols'");
    case LANGUAGE: languageRule(compiler, c); break;
    case STRUCTURE: structureRule(compiler, c); break;
    case SYMBOLS: symbolRule(compiler, c); break;
    }
}

} // namespace

std::string KvfDiagnostic_format(const KvfDiagnostic& d)
{
    // Example: "rules.kvf:12:5: warning: ..." with line and column as recorded.
    return d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
           (d.warning ? "warning: " : "error: ") + d.message;
}

int KvfCompiler_compile(const std::string& text, const std::string& fileName, KvfFileRecords& file,
                        std::vector<KvfDiagnostic>& diagnostics)
{
    // The output records are cleared first, so a failed compile leaves only what this text
    // produced.
    file = KvfFileRecords{};
    Compiler compiler;
    compiler.fileName = fileName;
    compiler.diagnostics = &diagnostics;
    compiler.file = &file;

    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3; // a byte order mark
    // Using <= means an empty text, or one ending in '\n', still yields a final empty line, which
    // compiles to nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++compiler.lineNumber;
        std::string line = text.substr(start, end - start);
        // A line holding a zero byte is reported as an error and not compiled.
        if (line.find('\0') != std::string::npos) {
            report(compiler, KvfTokens_column(line, line.find('\0')), 0, "the source holds a zero byte");
        } else {
            try {
                compileLine(compiler, line);
            } catch (const KvfLineError& e) {
                report(compiler, e.column, 0, e.message);
            }
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    // The count of errors only; warnings are in the diagnostics alone.
    return compiler.errors;
}
