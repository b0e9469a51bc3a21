#pragma once
#include <cstdint>
#include <string>

// IBM code page 850, the character set of rule texts, and UTF-8.

// The Unicode character of a byte. Bytes 1-31 and 127 give the graphic characters that the
// code page shows for them (what an Alt + keypad code of that number types).
uint32_t CodePage850_toUnicode(uint8_t byte);

// The byte for a Unicode character; 0 when the code page has none (or for 0 itself).
uint8_t CodePage850_fromUnicode(uint32_t codePoint);

// Appends the UTF-8 form of a code point.
void CodePage850_appendUtf8(std::string& out, uint32_t codePoint);

// A code page 850 text in UTF-8.
std::string CodePage850_toUtf8(const std::string& text);
