#include "platform/linux/XLayoutKeys.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/VirtualKeyMap.h"

namespace {

// The US place of the keys of the main block, by XKB key name.
struct Place {
    uint8_t vk;
    const char* name;
};
const Place places[] = {
    {'1', "AE01"},  {'2', "AE02"},  {'3', "AE03"},  {'4', "AE04"},  {'5', "AE05"},  {'6', "AE06"},  {'7', "AE07"},
    {'8', "AE08"},  {'9', "AE09"},  {'0', "AE10"},  {0xBD, "AE11"}, {0xBB, "AE12"}, {'Q', "AD01"},  {'W', "AD02"},
    {'E', "AD03"},  {'R', "AD04"},  {'T', "AD05"},  {'Y', "AD06"},  {'U', "AD07"},  {'I', "AD08"},  {'O', "AD09"},
    {'P', "AD10"},  {0xDB, "AD11"}, {0xDD, "AD12"}, {'A', "AC01"},  {'S', "AC02"},  {'D', "AC03"},  {'F', "AC04"},
    {'G', "AC05"},  {'H', "AC06"},  {'J', "AC07"},  {'K', "AC08"},  {'L', "AC09"},  {0xBA, "AC10"}, {0xDE, "AC11"},
    {'Z', "AB01"},  {'X', "AB02"},  {'C', "AB03"},  {'V', "AB04"},  {'B', "AB05"},  {'N', "AB06"},  {'M', "AB07"},
    {0xBC, "AB08"}, {0xBE, "AB09"}, {0xBF, "AB10"}, {0xC0, "TLDE"}, {0xDC, "BKSL"}, {0xE2, "LSGT"},
};
// Modifiers whose keysym a layout may give to another key (AltGr for the right Alt): they
// stay at their place, as on Windows, since only a real modifier key acts as one.
struct ModifierPlace {
    uint8_t vk;
    bool extended;
    const char* name;
};
const ModifierPlace modifierPlaces[] = {
    {0x10, false, "LFSH"}, {0xA0, false, "LFSH"}, {0xA1, false, "RTSH"}, {0x11, false, "LCTL"}, {0xA2, false, "LCTL"},
    {0x11, true, "RCTL"},  {0xA3, false, "RCTL"}, {0x12, false, "LALT"}, {0xA4, false, "LALT"}, {0x12, true, "RALT"},
    {0xA5, false, "RALT"}, {0x5B, false, "LWIN"}, {0x5C, false, "RWIN"},
};
// Punctuation keys that Windows gives to the key typing their character on any layout.
const uint8_t characterKeys[] = {0xBB, 0xBC, 0xBD, 0xBE};
const uint8_t otherPunctuation[] = {0xBA, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xE2};

// The layout being read.
struct Layout {
    XkbDescPtr xkb;
    int group;
    const bool (&spare)[256];
};

KeySym symbolAt(const Layout& layout, KeyCode keycode, bool shift)
{
    unsigned modsUsed = 0;
    KeySym keysym = NoSymbol;
    XkbTranslateKeyCode(layout.xkb, keycode, XkbBuildCoreState(shift ? ShiftMask : 0, layout.group), &modsUsed,
                        &keysym);
    return keysym;
}

uint32_t characterAt(const Layout& layout, KeyCode keycode, bool shift)
{
    return xkb_keysym_to_utf32(static_cast<uint32_t>(symbolAt(layout, keycode, shift)));
}

KeyCode keycodeNamed(const Layout& layout, const char* name)
{
    const XkbDescPtr xkb = layout.xkb;
    if (!xkb->names || !xkb->names->keys)
        return 0;
    for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k)
        if (std::strncmp(xkb->names->keys[k].name, name, XkbKeyNameLength) == 0)
            return static_cast<KeyCode>(k);
    return 0;
}

// A key of the layout (not a spare) with `keysym`: first one that types it without
// modifiers, else one that has it anywhere.
KeyCode keycodeWith(const Layout& layout, KeySym keysym)
{
    const XkbDescPtr xkb = layout.xkb;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k) {
            const KeyCode kc = static_cast<KeyCode>(k);
            if (layout.spare[kc])
                continue;
            if (pass == 0 && symbolAt(layout, kc, false) == keysym)
                return kc;
            if (pass == 1) {
                const int count = XkbKeyNumSyms(xkb, kc);
                const KeySym* syms = XkbKeySymsPtr(xkb, kc);
                for (int i = 0; i < count; ++i)
                    if (syms[i] == keysym)
                        return kc;
            }
        }
    return 0;
}

// Letters, digits and punctuation keys: the keys of the main block that type what the
// virtual key types on Windows, else the key at its US place.
void placeMainBlock(const Layout& layout, XLayoutKeys& keys)
{
    bool taken[256] = {};
    std::vector<KeyCode> mainBlock;
    for (const Place& p : places)
        if (const KeyCode kc = keycodeNamed(layout, p.name))
            mainBlock.push_back(kc);
    auto assign = [&](uint8_t vk, KeyCode kc) {
        if (!kc)
            return;
        keys.keycodes[vk][0] = keys.keycodes[vk][1] = kc;
        taken[kc] = true;
    };
    auto typing = [&](uint32_t character, bool shift) -> KeyCode {
        for (KeyCode kc : mainBlock)
            if (!taken[kc] && characterAt(layout, kc, shift) == character)
                return kc;
        return 0;
    };
    auto atPlace = [&](uint8_t vk) -> KeyCode {
        for (const Place& p : places)
            if (p.vk == vk)
                if (const KeyCode kc = keycodeNamed(layout, p.name); kc && !taken[kc])
                    return kc;
        return 0;
    };

    for (uint8_t vk = 'A'; vk <= 'Z'; ++vk) {
        const KeyCode kc = typing(static_cast<uint32_t>('a' + (vk - 'A')), false);
        assign(vk, kc ? kc : atPlace(vk));
    }
    for (uint8_t vk = '0'; vk <= '9'; ++vk)
        assign(vk, atPlace(vk));
    for (uint8_t vk : characterKeys) {
        const uint32_t character = U"+,-."[vk - 0xBB];
        KeyCode kc = typing(character, false);
        if (!kc)
            kc = typing(character, true);
        assign(vk, kc ? kc : atPlace(vk));
    }
    for (uint8_t vk : otherPunctuation) {
        const KeyCode kc = typing(xkb_keysym_to_utf32(VirtualKeyMap_keysym(vk, false)), false);
        assign(vk, kc ? kc : atPlace(vk));
    }
}

bool inMainBlock(int vk)
{
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ||
           std::find(std::begin(characterKeys), std::end(characterKeys), vk) != std::end(characterKeys) ||
           std::find(std::begin(otherPunctuation), std::end(otherPunctuation), vk) != std::end(otherPunctuation);
}

// Every other key by its keysym. Letters, digits and punctuation keys left without a key
// type their US character through a spare instead of a key that types it only shifted.
void placeOtherKeys(const Layout& layout, XLayoutKeys& keys)
{
    for (int vk = 0; vk < 256; ++vk)
        for (int extended = 0; extended < 2; ++extended) {
            if (keys.keycodes[vk][extended] || inMainBlock(vk))
                continue;
            const unsigned keysym = VirtualKeyMap_keysym(static_cast<uint8_t>(vk), extended != 0);
            if (keysym == 0 || (extended && keysym == VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false)))
                continue;
            keys.keycodes[vk][extended] = keycodeWith(layout, keysym);
        }
    for (const ModifierPlace& m : modifierPlaces)
        if (!keys.keycodes[m.vk][m.extended])
            keys.keycodes[m.vk][m.extended] = keycodeNamed(layout, m.name);
    // The extended flag means nothing for most keys.
    for (int vk = 0; vk < 256; ++vk)
        if (!keys.keycodes[vk][1] && VirtualKeyMap_keysym(static_cast<uint8_t>(vk), true) ==
                                         VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false))
            keys.keycodes[vk][1] = keys.keycodes[vk][0];
}

// Characters: the keys of the main block and the space bar first, a key without Shift
// before one with it; then the keypad's operators for what no other key types.
void readCharacters(const Layout& layout, XLayoutKeys& keys)
{
    keys.keyScan.clear();
    std::vector<uint8_t> mainKeys, keypad = {0x6A, 0x6B, 0x6D, 0x6F};
    for (uint8_t vk = 'A'; vk <= 'Z'; ++vk)
        mainKeys.push_back(vk);
    for (uint8_t vk = '0'; vk <= '9'; ++vk)
        mainKeys.push_back(vk);
    mainKeys.insert(mainKeys.end(), std::begin(characterKeys), std::end(characterKeys));
    mainKeys.insert(mainKeys.end(), std::begin(otherPunctuation), std::end(otherPunctuation));
    mainKeys.push_back(0x20);
    for (const std::vector<uint8_t>* group : {&mainKeys, &keypad})
        for (int shift = 0; shift < 2; ++shift)
            for (uint8_t vk : *group)
                if (const KeyCode kc = keys.keycodes[vk][0])
                    if (const uint32_t character = characterAt(layout, kc, shift != 0))
                        keys.keyScan.emplace(character, static_cast<int16_t>(vk | (shift ? X_LAYOUT_SHIFT : 0)));
}

} // namespace

void XLayoutKeys_read(XLayoutKeys& keys, XkbDescPtr xkb, int group, const bool (&spare)[256])
{
    const Layout layout{xkb, group, spare};
    std::memset(keys.keycodes, 0, sizeof keys.keycodes);
    placeMainBlock(layout, keys);
    placeOtherKeys(layout, keys);
    readCharacters(layout, keys);
}
