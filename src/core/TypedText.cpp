/*
 * Replays key events into the text they would type. TypedText_keyEvent tracks held modifiers in
 * `down`, and each non-modifier key-down becomes one entry of `units`, either a character or a
 * {name}. Alt with keypad digits builds a number in altNumber, which becomes a code page 850
 * character when the last Alt key is released. Backspace pops the last character entry, and
 * TypedText_text joins the entries. TypedText_reset must run first, since it clears `down` and
 * sets altNumber to -1.
 */
#include "core/TypedText.h"

#include <cstring>

#include "core/CodePage850.h"
#include "core/VirtualKey.h"
#include "core/VirtualKeys.h"

namespace {

bool shiftDown(const TypedText& t) { return t.down[VKC_SHIFT] || t.down[VKC_LSHIFT] || t.down[VKC_RSHIFT]; }
bool controlDown(const TypedText& t) { return t.down[VKC_CONTROL] || t.down[VKC_LCONTROL] || t.down[VKC_RCONTROL]; }
bool altDown(const TypedText& t) { return t.down[VKC_MENU] || t.down[VKC_LMENU] || t.down[VKC_RMENU]; }
bool winDown(const TypedText& t) { return t.down[VKC_LWIN] || t.down[VKC_RWIN]; }

// What a key types as text: its printable character, a tab, or a line end for the carriage
// return of Enter; empty for keys that are shown by name.
std::string text(uint8_t vk, bool shift)
{
    const VirtualKeyInfo& key = VirtualKeys_info(vk);
    const char c = shift ? key.shifted : key.plain;
    if (c == '\r')
        return "\n";
    if (c == '\t' || (c >= ' ' && c < 0x7F))
        return std::string(1, c);
    return "";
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
    name += VirtualKeys_name(vk) + "}";
    t.units.push_back(name);
}

void finishAltNumber(TypedText& t)
{
    // A number of 0, as from Alt with keypad 0 alone, types nothing but still ends the sequence.
    if (t.altNumber > 0) {
        std::string ch;
        // Only the low byte counts: Alt with keypad 3, 2, 1 gives 321 % 256 = 65.
        CodePage850_appendUtf8(ch, CodePage850_toUnicode(static_cast<uint8_t>(t.altNumber % 256)));
        t.units.push_back(ch);
    }
    t.altNumber = -1;
}

void keyDown(TypedText& t, uint8_t vk)
{
    const bool control = controlDown(t), alt = altDown(t), win = winDown(t);
    if (alt && !control && !win && vk >= VKC_NUMPAD0 && vk <= VKC_NUMPAD9) {
        // Digits append in decimal: keypad 6 then 5 gives 0*10+6 = 6, then 6*10+5 = 65. A value
        // above 100000 wraps modulo 100000, so 100001 becomes 1.
        t.altNumber = (t.altNumber < 0 ? 0 : t.altNumber) * 10 + (vk - VKC_NUMPAD0);
        if (t.altNumber > 100000)
            t.altNumber %= 100000;
        return;
    }
    // Any key other than a keypad digit held with Control, Alt or a Windows key drops the pending
    // Alt number and is shown by name with its modifiers.
    if (control || alt || win) {
        t.altNumber = -1;
        addName(t, vk);
        return;
    }
    if (vk == VKC_BACK) {
        // Only a character entry is removed. After a {name} entry, or with nothing typed,
        // Backspace is recorded as {Backspace}.
        if (!t.units.empty() && t.units.back()[0] != '{')
            t.units.pop_back();
        else
            t.units.push_back("{Backspace}");
        return;
    }
    const std::string typed = text(vk, shiftDown(t));
    if (!typed.empty())
        t.units.push_back(typed);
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
    if (VirtualKeys_isModifier(virtualKey)) {
        const bool wasAlt = altDown(typed);
        // The Alt state is compared before and after this event, so the number is finished only
        // when the last held Alt key goes up.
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
