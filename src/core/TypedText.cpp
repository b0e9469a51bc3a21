#include "core/TypedText.h"

#include <cstdio>
#include <cstring>

#include "core/CodePage850.h"

namespace {

constexpr uint8_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_ALT = 0x12, VK_LWIN = 0x5B, VK_RWIN = 0x5C;

bool isModifier(uint8_t vk)
{
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_ALT || vk == VK_LWIN || vk == VK_RWIN ||
           (vk >= 0xA0 && vk <= 0xA5);
}

bool shiftDown(const TypedText& t) { return t.down[VK_SHIFT] || t.down[0xA0] || t.down[0xA1]; }
bool controlDown(const TypedText& t) { return t.down[VK_CONTROL] || t.down[0xA2] || t.down[0xA3]; }
bool altDown(const TypedText& t) { return t.down[VK_ALT] || t.down[0xA4] || t.down[0xA5]; }
bool winDown(const TypedText& t) { return t.down[VK_LWIN] || t.down[VK_RWIN]; }

// The character a key types on a US layout, or 0 for keys that type none.
char character(uint8_t vk, bool shift)
{
    if (vk >= 'A' && vk <= 'Z')
        return shift ? static_cast<char>(vk) : static_cast<char>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= 0x60 && vk <= 0x69)
        return static_cast<char>('0' + vk - 0x60);
    struct Oem {
        uint8_t vk;
        char plain, shifted;
    };
    static const Oem oem[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                              {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                              {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0x20, ' ', ' '},
                              {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'}, {0x6E, '.', '.'},
                              {0x6F, '/', '/'}, {0x0D, '\n', '\n'}, {0x09, '\t', '\t'}};
    for (const Oem& o : oem)
        if (o.vk == vk)
            return shift ? o.shifted : o.plain;
    return 0;
}

void addName(TypedText& t, uint8_t vk)
{
    std::string name = "{";
    if (controlDown(t))
        name += "Ctrl+";
    if (altDown(t))
        name += "Alt+";
    if (shiftDown(t))
        name += "Shift+";
    if (winDown(t))
        name += "Win+";
    name += TypedText_keyName(vk) + "}";
    t.units.push_back(name);
}

void finishAltNumber(TypedText& t)
{
    if (t.altNumber > 0) {
        std::string ch;
        CodePage850_appendUtf8(ch, CodePage850_toUnicode(static_cast<uint8_t>(t.altNumber % 256)));
        t.units.push_back(ch);
    }
    t.altNumber = -1;
}

void keyDown(TypedText& t, uint8_t vk)
{
    const bool control = controlDown(t), alt = altDown(t), win = winDown(t);
    if (alt && !control && !win && vk >= 0x60 && vk <= 0x69) {
        t.altNumber = (t.altNumber < 0 ? 0 : t.altNumber) * 10 + (vk - 0x60);
        if (t.altNumber > 100000)
            t.altNumber %= 100000;
        return;
    }
    if (control || alt || win) {
        t.altNumber = -1;
        addName(t, vk);
        return;
    }
    if (vk == 0x08) {
        if (!t.units.empty() && t.units.back()[0] != '{')
            t.units.pop_back();
        else
            t.units.push_back("{Backspace}");
        return;
    }
    const char c = character(vk, shiftDown(t));
    if (c)
        t.units.push_back(std::string(1, c));
    else
        addName(t, vk);
}

} // namespace

void TypedText_reset(TypedText& typed)
{
    std::memset(typed.down, 0, sizeof typed.down);
    typed.altNumber = -1;
    typed.units.clear();
}

void TypedText_keyEvent(TypedText& typed, uint8_t virtualKey, bool keyUp)
{
    if (isModifier(virtualKey)) {
        const bool wasAlt = altDown(typed);
        typed.down[virtualKey] = !keyUp;
        if (wasAlt && !altDown(typed))
            finishAltNumber(typed);
        return;
    }
    if (!keyUp)
        keyDown(typed, virtualKey);
}

std::string TypedText_text(const TypedText& typed)
{
    std::string text;
    for (const std::string& unit : typed.units)
        text += unit;
    return text;
}

std::string TypedText_keyName(uint8_t vk)
{
    struct Named {
        uint8_t vk;
        const char* name;
    };
    static const Named names[] = {
        {0x08, "Backspace"}, {0x09, "Tab"}, {0x0C, "Clear"}, {0x0D, "Enter"}, {0x10, "Shift"},
        {0x11, "Ctrl"}, {0x12, "Alt"}, {0x13, "Pause"}, {0x14, "CapsLock"}, {0x1B, "Esc"},
        {0x20, "Space"}, {0x21, "PageUp"}, {0x22, "PageDown"}, {0x23, "End"}, {0x24, "Home"},
        {0x25, "Left"}, {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"}, {0x2C, "PrintScreen"},
        {0x2D, "Insert"}, {0x2E, "Delete"}, {0x5B, "LWin"}, {0x5C, "RWin"}, {0x5D, "Apps"},
        {0x6A, "Multiply"}, {0x6B, "Add"}, {0x6C, "Separator"}, {0x6D, "Subtract"}, {0x6E, "Decimal"},
        {0x6F, "Divide"}, {0x90, "NumLock"}, {0x91, "ScrollLock"}, {0xBA, "Semicolon"}, {0xBB, "Equals"},
        {0xBC, "Comma"}, {0xBD, "Minus"}, {0xBE, "Period"}, {0xBF, "Slash"}, {0xC0, "Backquote"},
        {0xDB, "LeftBracket"}, {0xDC, "Backslash"}, {0xDD, "RightBracket"}, {0xDE, "Quote"},
    };
    for (const Named& n : names)
        if (n.vk == vk)
            return n.name;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return std::string(1, static_cast<char>(vk));
    char name[16];
    if (vk >= 0x60 && vk <= 0x69)
        std::snprintf(name, sizeof name, "NumPad%d", vk - 0x60);
    else if (vk >= 0x70 && vk <= 0x87)
        std::snprintf(name, sizeof name, "F%d", vk - 0x70 + 1);
    else
        std::snprintf(name, sizeof name, "VK_%02X", vk);
    return name;
}
