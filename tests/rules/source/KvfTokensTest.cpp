/*
 * Checks the line tokenizer of rule source. KvfTokens_read splits one line into words, quoted
 * texts, punctuation and a closing end token. It turns escapes and UTF-8 characters in texts into
 * bytes, and it reports the first error of the line with its column. Columns start at 1 and count
 * characters, not bytes, so the tests use two-byte characters to catch a count made in bytes.
 * KvfTokens_decodeUtf8 is checked on its own for sequences it accepts and refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/source/KvfTokens.h"

namespace {

// The tokens as "kind:text@column", for one comparison per line.
std::vector<std::string> shown(const std::vector<KvfToken>& tokens)
{
    // Indexed by the token kind, so this order must follow the kind values.
    static const char* const kinds[] = {"word", "text", "punct", "end"};
    std::vector<std::string> out;
    for (const KvfToken& t : tokens)
        out.push_back(std::string(kinds[t.kind]) + ":" + t.text + "@" + std::to_string(t.column));
    return out;
}

struct TokensCase {
    const char* name;
    std::string line;
    std::vector<std::string> tokens;
};

TEST(KvfTokens, SplitsALineWithCharacterColumns)
{
    // The end token sits one column past the last character, comments included: '  # nothing here'
    // has 16 characters, so end@17. In the columns case the two é take columns 1 and 2, '=' is at
    // 4, the text opens at 6 and 'w' is at 10. The é inside the text comes out as the single byte
    // 0x82.
    const TokensCase cases[] = {
        {"empty line", "", {"end:@1"}},
        {"only a comment", "  # nothing here", {"end:@17"}},
        {"rule", "L1+M2 = \"ab\"", {"word:L1@1", "punct:+@3", "word:M2@4", "punct:=@7", "text:ab@9", "end:@13"}},
        {"punctuation ends a word", "a:b,c", {"word:a@1", "punct::@2", "word:b@3", "punct:,@4", "word:c@5", "end:@6"}},
        {"comment after tokens", "x # y \"z", {"word:x@1", "end:@9"}},
        {"tab and carriage return are spaces", "\tx\r", {"word:x@2", "end:@4"}},
        // Two-byte characters count as one column each, before and inside words and texts.
        {"columns count characters",
         "\xC3\xA9\xC3\xA9 = \"\xC3\xA9\" w",
         {"word:\xC3\xA9\xC3\xA9@1", "punct:=@4", "text:\x82@6", "word:w@10", "end:@11"}},
        {"escapes",
         R"("\\\"\n\t\r\p\x41")",
         {"text:\\\"\n\t\r\xFA"
          "A@1",
          "end:@19"}},
        {"'#' inside a text", "\"a#b\"", {"text:a#b@1", "end:@6"}},
    };
    for (const TokensCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(KvfTokens_read(c.line)), c.tokens);
    }
}

struct ErrorCase {
    const char* name;
    std::string line;
    int column;
    std::string message;
};

TEST(KvfTokens, ReportsTheFirstErrorOfALineWhereItIs)
{
    // Errors point at the offending character. A bad escape is reported at its backslash: after
    // 'éé "a' that is column 6. A bad byte or character is reported where it stands. An open text
    // is reported at its opening quote, unless the line ends on a backslash, which is reported at
    // that backslash.
    const ErrorCase cases[] = {
        {"text not closed", "\xC3\xA9 \"abc", 3, "text is not closed: expected '\"' before the end of the line"},
        {"backslash at the end", "x \"ab\\", 6, "text is not closed: expected '\"' before the end of the line"},
        {"unknown escape", "\xC3\xA9\xC3\xA9 \"a\\q\"", 6,
         "unknown escape '\\q': expected \\\\, \\\", \\n, \\t, \\r, \\p or \\xHH"},
        {"short hex escape", "\"\\x4\"", 2, "expected two hexadecimal digits after '\\x'"},
        {"byte 0", "\"\\x00\"", 2, "a text cannot hold the byte 0 ('\\x00')"},
        {"control character in a text", "\"a\x01\"", 3, "control character U+0001 in a text: write it as \\xHH"},
        {"no code page 850 form", "\"\xE2\x82\xAC\"", 2, "character '\xE2\x82\xAC' (U+20AC) has no code page 850 form"},
        {"bad UTF-8 in a word", "ab\xC3\xA9\xFF", 4, "the source is not valid UTF-8 here"},
        {"bad UTF-8 in a text", "\xC3\xA9 \"\xC3(\"", 4, "the source is not valid UTF-8 here"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // KvfTokens_read reports a line error by throwing KvfLineError, so returning normally
        // counts as a failure.
        try {
            KvfTokens_read(c.line);
            ADD_FAILURE() << "no error";
        } catch (const KvfLineError& e) {
            EXPECT_EQ(e.column, c.column);
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST(KvfTokens, ColumnsStayRightOnALongLine)
{
    // Many tokens, each after a two-byte character: every column is the character count.
    std::string line;
    // 20000 copies of 'é+' make 40000 characters: 20000 words, 20000 '+' and the end token, each
    // one column after the one before.
    for (int i = 0; i < 20000; ++i)
        line += "\xC3\xA9+";
    const std::vector<KvfToken> tokens = KvfTokens_read(line);
    ASSERT_EQ(tokens.size(), 40001u);
    for (size_t k = 0; k < tokens.size(); ++k)
        ASSERT_EQ(tokens[k].column, static_cast<int>(k) + 1) << k;
    // The byte offset at the end of the line, 60000 since each copy takes three bytes, converts to
    // character column 40001.
    EXPECT_EQ(KvfTokens_column(line, line.size()), 40001);
}

TEST(KvfTokens, DecodesUtf8AndRefusesWhatIsNot)
{
    struct Case {
        std::string bytes;
        long codePoint; // -1: refused, and the position stays
        size_t length;
    };
    // An accepted sequence advances i by its length. A refused one returns -1 and leaves i at 0.
    // The refused cases are overlong forms, a surrogate, a code point past U+10FFFF, a cut-short
    // sequence and a lone continuation byte.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", -1, 0},         // overlong
        {"\xE0\x80\x80", -1, 0},     // overlong
        {"\xED\xA0\x80", -1, 0},     // surrogate
        {"\xF4\x90\x80\x80", -1, 0}, // beyond U+10FFFF
        {"\xC3", -1, 0},             // cut short
        {"\x80", -1, 0},             // continuation byte first
    };
    for (const Case& c : cases) {
        size_t i = 0;
        EXPECT_EQ(KvfTokens_decodeUtf8(c.bytes, i), c.codePoint) << c.bytes;
        EXPECT_EQ(i, c.length) << c.bytes;
    }
}

} // namespace
