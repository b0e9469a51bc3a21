#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The tokens of one line of rule source (UTF-8): words, texts in quotes, the punctuation
// characters = + , : and the end of the line. Spaces separate tokens; '#' outside a text
// starts a comment that runs to the end of the line.

enum KvfTokenKind { TOKEN_WORD, TOKEN_TEXT, TOKEN_PUNCT, TOKEN_END };

struct KvfToken {
    KvfTokenKind kind;
    std::string text; // WORD: as written; TEXT: code page 850 bytes; PUNCT: the character
    int column;       // 1-based, in characters
};

// Thrown for the first error of a line; the line is then left and the next one read.
struct KvfLineError {
    int column;
    std::string message;
};

// The tokens of `line` (without its line end), always ending with one TOKEN_END at the
// column after the last character. A text's escapes (\\ \" \n \t \r \p \xHH) are resolved
// and its characters converted to code page 850. Throws KvfLineError for a text that is not
// closed, a bad escape, a character that code page 850 lacks, a control character in a
// text, or bytes that are not UTF-8. Takes time in proportion to the line's length.
std::vector<KvfToken> KvfTokens_read(const std::string& line);

// The 1-based character column of byte offset `offset` of a UTF-8 line.
int KvfTokens_column(const std::string& line, size_t offset);

// Decodes one UTF-8 character at `i`, advancing `i`; -1 (and `i` unchanged) for a
// malformed sequence.
long KvfTokens_decodeUtf8(const std::string& s, size_t& i);

// A code point for a message: "'é' (U+00E9)", or "U+0007" for a control character.
std::string KvfTokens_describeCharacter(long cp);
