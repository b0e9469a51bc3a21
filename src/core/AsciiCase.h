#pragma once
#include <string_view>

// Letter case of the ASCII letters only, whatever the locale: key names, file names and port
// names compare this way on every platform.

inline char AsciiCase_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool AsciiCase_same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiCase_lower(a[i]) != AsciiCase_lower(b[i]))
            return false;
    }
    return true;
}

inline bool AsciiCase_beginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && AsciiCase_same(text.substr(0, prefix.size()), prefix);
}
