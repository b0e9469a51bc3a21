#pragma once
#include <cstdint>
#include <unordered_map>

#include <X11/XKBlib.h>

// Which X key each virtual key is in a keyboard layout, and which key types each character,
// read from the layout's key map as Windows would answer for the same layout:
// - a letter key is the key of the main block that types that letter, a digit key the key at
//   the digit's place; + , - . are the keys that type them (unshifted first), the other
//   punctuation keys the keys that type their US character without Shift; any of them that
//   the layout has no such key for stays at its US place;
// - every other virtual key is the key with its keysym, modifiers at their own place;
// - a character is typed by the first key of the main block (or the space bar) that types
//   it, without Shift before with it, else by a keypad operator key.
// Spare keycodes (the ones the key output maps keysyms to for the moment) are never taken.

// The low byte of a key scan is the virtual key; this bit means Shift.
inline constexpr int16_t X_LAYOUT_SHIFT = 0x100;

struct XLayoutKeys {
    KeyCode keycodes[256][2] = {};                 // by virtual key and extended flag; 0: no key in the layout
    std::unordered_map<uint32_t, int16_t> keyScan; // character -> virtual key | X_LAYOUT_SHIFT
};

// Fills `keys` from the map of `xkb` (key types, symbols and key names read) in shift level
// group `group`; `spare[keycode]` is true for the spare keycodes.
void XLayoutKeys_read(XLayoutKeys& keys, XkbDescPtr xkb, int group, const bool (&spare)[256]);
