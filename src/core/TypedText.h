#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The text that a stream of key events types into an application on a US keyboard
// layout, as UTF-8: characters of letter, digit, punctuation and space keys with or
// without Shift; Backspace removes the last character; Alt + keypad digits give the code
// page 850 character of that number; Enter and Tab are "\n" and "\t"; any other key, and
// any key with Control, Alt or a Windows key held, is shown as a name in braces, such as
// "{Left}" or "{Ctrl+C}". For checking rule files without a display.
struct TypedText {
    bool down[256];
    int altNumber;                  // keypad digits typed while Alt is held; -1 when none
    std::vector<std::string> units; // one character or one {name} each
};

void TypedText_reset(TypedText& typed);
void TypedText_keyEvent(TypedText& typed, uint8_t virtualKey, bool keyUp);
std::string TypedText_text(const TypedText& typed);
