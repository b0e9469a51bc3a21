/*
 * Splits one UTF-8 line of rule source into tokens, turning quoted texts into code page 850 bytes
 * and reporting the first error with a 1-based character column. KvfTokens_read walks the line
 * once and picks, from the first byte of each token, readText, the punctuation case or the word
 * scan. All of them share one Columns counter that only moves forward, so every column lookup must
 * ask for an offset no smaller than the one before. KvfTokens_decodeUtf8 both checks the bytes of
 * words and decodes the characters of texts, and KvfTokens_describeCharacter formats code points
 * for the error messages.
 */
#include "rules/source/KvfTokens.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/CodePage850.h"

namespace {

const char* const PUNCTUATION = "=+,:";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A word runs until a space, a quote, a comment sign or punctuation, so `a=b` gives three tokens
// with no spaces needed.
bool endsWord(char c) { return isSpace(c) || c == '"' || c == '#' || std::strchr(PUNCTUATION, c) != nullptr; }

// True for every byte that is not a UTF-8 continuation byte (10xxxxxx), so counting these bytes
// counts characters.
bool startsCharacter(char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }

// The columns of byte offsets asked for in increasing order, each counted on from the last,
// so that a whole line costs one pass however many tokens it has.
struct Columns {
    const std::string& line;
    size_t offset = 0;
    int column = 1;
};

// Moves the saved offset up to `offset`, adding one column per character-starting byte passed, so
// the column is 1 plus the characters before `offset`. For "é=" (bytes C3 A9 3D), offset 2 gives
// column 2, since only C3 starts a character. Offsets past the end stop at the line's size.
int Columns_at(Columns& columns, size_t offset)
{
    for (; columns.offset < offset && columns.offset < columns.line.size(); ++columns.offset)
        if (startsCharacter(columns.line[columns.offset]))
            ++columns.column;
    return columns.column;
}

// Reads a quoted text starting at the quote `line[i]`; leaves `i` behind the closing quote.
std::string readText(const std::string& line, size_t& i, Columns& columns)
{
    // `open` keeps the quote's offset so an unclosed text is reported at its opening quote, not at
    // the line's end.
    const size_t open = i++;
    std::string bytes;
    for (;;) {
        if (i >= line.size())
            throw KvfLineError{Columns_at(columns, open),
                               "text is not closed: expected '\"' before the end of the line"};
        const size_t at = i;
        const char c = line[i];
        if (c == '"') {
            ++i;
            return bytes;
        }
        if (c == '\\') {
            if (i + 1 >= line.size())
                throw KvfLineError{Columns_at(columns, at),
                                   "text is not closed: expected '\"' before the end of the line"};
            const char e = line[i + 1];
            i += 2;
            switch (e) {
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case 'r': bytes += '\r'; break;
            // The escape appends the single byte 0xFA as it is, with no conversion from Unicode.
            case 'p': bytes += static_cast<char>(0xFA); break;
            case 'x': {
                // Exactly two hex digits in either case: \x4a gives 4*16+10 = 74. A digit missing
                // at the line's end reads as '\0' and fails like any other non-digit.
                int value = 0;
                for (int k = 0; k < 2; ++k) {
                    const char h = i < line.size() ? line[i] : '\0';
                    int digit = -1;
                    if (h >= '0' && h <= '9')
                        digit = h - '0';
                    else if (h >= 'a' && h <= 'f')
                        digit = h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                        digit = h - 'A' + 10;
                    if (digit < 0)
                        throw KvfLineError{Columns_at(columns, at), "expected two hexadecimal digits after '\\x'"};
                    value = value * 16 + digit;
                    ++i;
                }
                // Refusing zero keeps texts free of the byte that KvfWriter_putString uses as its
                // terminator.
                if (value == 0)
                    throw KvfLineError{Columns_at(columns, at), "a text cannot hold the byte 0 ('\\x00')"};
                bytes += static_cast<char>(value);
                break;
            }
            default:
                throw KvfLineError{Columns_at(columns, at), std::string("unknown escape '\\") + e +
                                                                "': expected \\\\, \\\", \\n, \\t, \\r, \\p or \\xHH"};
            }
            continue;
        }
        // Any other character is decoded from UTF-8, which advances `i`, and is mapped to one code
        // page 850 byte; a raw tab is kept, while other C0 controls and DEL must be written as
        // \xHH.
        const long cp = KvfTokens_decodeUtf8(line, i);
        if (cp < 0)
            throw KvfLineError{Columns_at(columns, at), "the source is not valid UTF-8 here"};
        if (cp == '\t') {
            bytes += '\t';
            continue;
        }
        if (cp < 0x20 || cp == 0x7F)
            throw KvfLineError{Columns_at(columns, at), "control character " + KvfTokens_describeCharacter(cp) +
                                                            " in a text: write it as \\xHH"};
        const uint8_t b = CodePage850_fromUnicode(static_cast<uint32_t>(cp));
        if (b == 0)
            throw KvfLineError{Columns_at(columns, at),
                               "character " + KvfTokens_describeCharacter(cp) + " has no code page 850 form"};
        bytes += static_cast<char>(b);
    }
}

} // namespace

// A text's column is taken before readText moves `i`, and a word's column at its start, which
// keeps the Columns lookups in increasing order.
std::vector<KvfToken> KvfTokens_read(const std::string& line)
{
    std::vector<KvfToken> tokens;
    Columns columns{line};
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            // '#' ends the line only where a token would start; inside a text it is an ordinary
            // character.
            break;
        } else if (c == '"') {
            const int column = Columns_at(columns, i);
            tokens.push_back({TOKEN_TEXT, readText(line, i, columns), column});
        } else if (std::strchr(PUNCTUATION, c)) {
            tokens.push_back({TOKEN_PUNCT, std::string(1, c), Columns_at(columns, i)});
            ++i;
        } else {
            const size_t start = i;
            const int column = Columns_at(columns, start);
            // The word's bytes are decoded only to check that they are UTF-8; the token keeps them
            // as written.
            while (i < line.size() && !endsWord(line[i])) {
                const size_t at = i;
                if (KvfTokens_decodeUtf8(line, i) < 0)
                    throw KvfLineError{Columns_at(columns, at), "the source is not valid UTF-8 here"};
            }
            tokens.push_back({TOKEN_WORD, line.substr(start, i - start), column});
        }
    }
    // Also reached after '#', so the end column counts the comment's characters: for "a # b" it is
    // 6.
    tokens.push_back({TOKEN_END, "", Columns_at(columns, line.size())});
    return tokens;
}

// Uses a fresh counter from offset 0, so any offset may be asked, unlike the shared counter inside
// KvfTokens_read.
int KvfTokens_column(const std::string& line, size_t offset)
{
    Columns columns{line};
    return Columns_at(columns, offset);
}

// The leads C0, C1 and F5-FF are rejected at once, and the check after the loop refuses overlong
// 3- and 4-byte forms, code points above 0x10FFFF and surrogates. For C3 A9: cp = 0x03, then
// 0x03<<6 | 0x29 = 0xE9, and `i` moves by 2.
long KvfTokens_decodeUtf8(const std::string& s, size_t& i)
{
    const uint8_t lead = static_cast<uint8_t>(s[i]);
    int extra;
    long cp;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        // A sequence cut short by the end of the string is malformed, just like a lead followed by
        // a byte that is not a continuation byte.
        if (i + k >= s.size())
            return -1;
        const uint8_t b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = cp << 6 | (b & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += extra + 1;
    return cp;
}

std::string KvfTokens_describeCharacter(long cp)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", cp);
    // C0 controls, DEL and C1 controls are shown by code only. %04lX pads to at least four hex
    // digits, so 0x1F600 prints as U+1F600.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
        return code;
    std::string shown(1, '\'');
    CodePage850_appendUtf8(shown, static_cast<uint32_t>(cp));
    shown += "' (";
    shown += code;
    shown += ')';
    return shown;
}
