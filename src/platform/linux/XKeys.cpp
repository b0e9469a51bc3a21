#include "platform/linux/XKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/AltCode.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/KeyOutput.h"
#include "core/CodePage850.h"
#include "core/VirtualKeys.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a spare keycode keeps its keysym after an event on it before it may take
// another: the time an application gets to read the event.
constexpr auto SPARE_HOLD = std::chrono::milliseconds(150);
constexpr size_t MAX_SPARES = 16;
constexpr int16_t SHIFT = 0x100;

// Virtual keys that Windows leaves unassigned, lent to characters that the layout types
// with no key (or only with AltGr).
constexpr uint8_t lendable[] = {0x0E, 0x0F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x88,
                                0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x97, 0x98, 0x99,
                                0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xD8, 0xD9, 0xDA, 0xE8};

struct Spare {
    KeyCode keycode;
    KeySym keysym; // NoSymbol while empty
    int down;      // presses on it not yet released
    Clock::time_point used;
};

struct Lent {
    KeySym keysym = NoSymbol;
    unsigned long order = 0; // when it was last lent or asked for, to lend the oldest again
};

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

struct X {
    Display* display = nullptr;
    int xkbEventBase = 0;
    XkbDescPtr xkb = nullptr;
    bool stale = true;
    int group = 0;
    unsigned numLockMask = 0;
    KeyCode keycodes[256][2] = {};                 // by virtual key and extended flag; 0: no key in the layout
    KeyCode held[256] = {};                        // the keycode each virtual key's press went to
    std::unordered_map<uint32_t, int16_t> keyScan; // character -> virtual key | SHIFT
    std::vector<Spare> spares;
    Lent lent[256];
    unsigned long lendCount = 0;
    AltCode alt{};
    XErrorHandler previousHandler = nullptr;
};
X x;

int ignoreError(Display*, XErrorEvent*) { return 0; }

bool isSpare(KeyCode keycode)
{
    for (const Spare& s : x.spares)
        if (s.keycode == keycode)
            return true;
    return false;
}

KeySym symbolAt(KeyCode keycode, bool shift)
{
    unsigned modsUsed = 0;
    KeySym keysym = NoSymbol;
    XkbTranslateKeyCode(x.xkb, keycode, XkbBuildCoreState(shift ? ShiftMask : 0, x.group), &modsUsed, &keysym);
    return keysym;
}

uint32_t characterAt(KeyCode keycode, bool shift)
{
    return xkb_keysym_to_utf32(static_cast<uint32_t>(symbolAt(keycode, shift)));
}

KeyCode keycodeNamed(const char* name)
{
    if (!x.xkb->names || !x.xkb->names->keys)
        return 0;
    for (int k = x.xkb->min_key_code; k <= x.xkb->max_key_code; ++k)
        if (std::strncmp(x.xkb->names->keys[k].name, name, XkbKeyNameLength) == 0)
            return static_cast<KeyCode>(k);
    return 0;
}

// A key of the layout (not a spare) with `keysym`: first one that types it without
// modifiers, else one that has it anywhere.
KeyCode keycodeWith(KeySym keysym)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int k = x.xkb->min_key_code; k <= x.xkb->max_key_code; ++k) {
            const KeyCode kc = static_cast<KeyCode>(k);
            if (isSpare(kc))
                continue;
            if (pass == 0 && symbolAt(kc, false) == keysym)
                return kc;
            if (pass == 1) {
                const int count = XkbKeyNumSyms(x.xkb, kc);
                const KeySym* syms = XkbKeySymsPtr(x.xkb, kc);
                for (int i = 0; i < count; ++i)
                    if (syms[i] == keysym)
                        return kc;
            }
        }
    return 0;
}

// Keycodes that the layout leaves empty, highest first; the ones already ours stay ours.
void findSpares()
{
    std::vector<Spare> kept;
    for (const Spare& s : x.spares) {
        const KeySym now = XkbKeyNumSyms(x.xkb, s.keycode) > 0 ? XkbKeySymsPtr(x.xkb, s.keycode)[0] : NoSymbol;
        if (now == s.keysym)
            kept.push_back(s);
    }
    x.spares = kept;
    for (int k = x.xkb->max_key_code; k > x.xkb->min_key_code && x.spares.size() < MAX_SPARES; --k) {
        const KeyCode kc = static_cast<KeyCode>(k);
        if (XkbKeyNumSyms(x.xkb, kc) == 0 && !isSpare(kc))
            x.spares.push_back(Spare{kc, NoSymbol, 0, Clock::time_point{}});
    }
}

// Which key each virtual key is in the active layout, and which key types each character.
void readLayout()
{
    if (x.xkb)
        XkbFreeKeyboard(x.xkb, 0, True);
    x.xkb = XkbGetMap(x.display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    if (!x.xkb)
        return;
    XkbGetNames(x.display, XkbKeyNamesMask, x.xkb);
    XkbStateRec state{};
    XkbGetState(x.display, XkbUseCoreKbd, &state);
    x.group = state.group;
    x.numLockMask = XkbKeysymToModifiers(x.display, XK_Num_Lock);
    x.stale = false;
    findSpares();

    std::memset(x.keycodes, 0, sizeof x.keycodes);
    bool taken[256] = {};
    std::vector<KeyCode> mainBlock;
    for (const Place& p : places)
        if (const KeyCode kc = keycodeNamed(p.name))
            mainBlock.push_back(kc);
    auto assign = [&](uint8_t vk, KeyCode kc) {
        x.keycodes[vk][0] = x.keycodes[vk][1] = kc;
        taken[kc] = true;
    };
    auto typing = [&](uint32_t character, bool shift) -> KeyCode {
        for (KeyCode kc : mainBlock)
            if (!taken[kc] && characterAt(kc, shift) == character)
                return kc;
        return 0;
    };
    auto atPlace = [&](uint8_t vk) -> KeyCode {
        for (const Place& p : places)
            if (p.vk == vk)
                if (const KeyCode kc = keycodeNamed(p.name); kc && !taken[kc])
                    return kc;
        return 0;
    };

    for (uint8_t vk = 'A'; vk <= 'Z'; ++vk) {
        KeyCode kc = typing(static_cast<uint32_t>('a' + (vk - 'A')), false);
        if (!kc)
            kc = atPlace(vk);
        if (kc)
            assign(vk, kc);
    }
    for (uint8_t vk = '0'; vk <= '9'; ++vk)
        if (const KeyCode kc = atPlace(vk))
            assign(vk, kc);
    for (uint8_t vk : characterKeys) {
        const uint32_t character = U"+,-."[vk - 0xBB];
        KeyCode kc = typing(character, false);
        if (!kc)
            kc = typing(character, true);
        if (!kc)
            kc = atPlace(vk);
        if (kc)
            assign(vk, kc);
    }
    for (uint8_t vk : otherPunctuation) {
        KeyCode kc = typing(xkb_keysym_to_utf32(VirtualKeyMap_keysym(vk, false)), false);
        if (!kc)
            kc = atPlace(vk);
        if (kc)
            assign(vk, kc);
    }
    // Every other key by its keysym. Letters, digits and punctuation keys left without a key
    // type their US character through a spare instead of a key that types it only shifted.
    auto placed = [](int vk) {
        return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ||
               std::find(std::begin(characterKeys), std::end(characterKeys), vk) != std::end(characterKeys) ||
               std::find(std::begin(otherPunctuation), std::end(otherPunctuation), vk) != std::end(otherPunctuation);
    };
    for (int vk = 0; vk < 256; ++vk)
        for (int extended = 0; extended < 2; ++extended) {
            if (x.keycodes[vk][extended] || placed(vk))
                continue;
            const unsigned keysym = VirtualKeyMap_keysym(static_cast<uint8_t>(vk), extended != 0);
            if (keysym == 0 || (extended && keysym == VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false)))
                continue;
            x.keycodes[vk][extended] = keycodeWith(keysym);
        }
    for (const ModifierPlace& m : modifierPlaces)
        if (!x.keycodes[m.vk][m.extended])
            x.keycodes[m.vk][m.extended] = keycodeNamed(m.name);
    // The extended flag means nothing for most keys.
    for (int vk = 0; vk < 256; ++vk)
        if (!x.keycodes[vk][1] && VirtualKeyMap_keysym(static_cast<uint8_t>(vk), true) ==
                                      VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false))
            x.keycodes[vk][1] = x.keycodes[vk][0];

    // Characters: the keys of the main block and the space bar first, a key without Shift
    // before one with it; then the keypad's operators for what no other key types.
    x.keyScan.clear();
    std::vector<uint8_t> mainKeys, keypad = {0x6A, 0x6B, 0x6D, 0x6F};
    for (uint8_t vk = 'A'; vk <= 'Z'; ++vk)
        mainKeys.push_back(vk);
    for (uint8_t vk = '0'; vk <= '9'; ++vk)
        mainKeys.push_back(vk);
    mainKeys.insert(mainKeys.end(), std::begin(characterKeys), std::end(characterKeys));
    mainKeys.insert(mainKeys.end(), std::begin(otherPunctuation), std::end(otherPunctuation));
    mainKeys.push_back(0x20);
    for (const std::vector<uint8_t>* keys : {&mainKeys, &keypad})
        for (int shift = 0; shift < 2; ++shift)
            for (uint8_t vk : *keys)
                if (const KeyCode kc = x.keycodes[vk][0])
                    if (const uint32_t character = characterAt(kc, shift != 0))
                        x.keyScan.emplace(character, static_cast<int16_t>(vk | (shift ? SHIFT : 0)));
}

// Reads one event of ours: a new layout, another group, another map.
void followEvent(const XEvent& event)
{
    if (event.type != x.xkbEventBase)
        return;
    const XkbEvent& e = reinterpret_cast<const XkbEvent&>(event);
    if (e.any.xkb_type == XkbNewKeyboardNotify)
        x.stale = true;
    else if (e.any.xkb_type == XkbStateNotify && (e.state.changed & XkbGroupStateMask))
        x.stale = true;
    else if (e.any.xkb_type == XkbMapNotify) {
        // Our own changes of spare keycodes tell nothing new.
        bool ours = (e.map.changed & XkbKeyTypesMask) == 0;
        for (int k = e.map.first_key_sym; ours && k < e.map.first_key_sym + e.map.num_key_syms; ++k)
            ours = isSpare(static_cast<KeyCode>(k));
        if (!ours)
            x.stale = true;
    }
}

// Reads what the server has told us: a new layout, another group, another map.
void followServer()
{
    while (XPending(x.display)) {
        XEvent event;
        XNextEvent(x.display, &event);
        followEvent(event);
    }
    if (x.stale)
        readLayout();
}

// A spare keycode that types `keysym`, or 0 when every spare is held down.
KeyCode spareFor(KeySym keysym)
{
    const auto now = Clock::now();
    Spare* chosen = nullptr;
    for (Spare& s : x.spares) {
        if (s.keysym == keysym)
            return s.keycode;
        if (s.down == 0 && (!chosen || s.used < chosen->used))
            chosen = &s;
    }
    if (!chosen)
        return 0;
    if (chosen->keysym != NoSymbol && now - chosen->used < SPARE_HOLD) {
        XSync(x.display, False);
        std::this_thread::sleep_until(chosen->used + SPARE_HOLD);
    }
    KeySym symbols[2] = {keysym, keysym};
    // The server tells every client of the change before it takes our next request, the key
    // event, so no client can see the key before its new keysym.
    XChangeKeyboardMapping(x.display, chosen->keycode, 2, symbols, 1);
    chosen->keysym = keysym;
    chosen->used = Clock::now();
    return chosen->keycode;
}

void noteSpareEvent(KeyCode keycode, int downChange)
{
    for (Spare& s : x.spares)
        if (s.keycode == keycode) {
            s.down = std::max(0, s.down + downChange);
            s.used = Clock::now();
        }
}

bool numLockOn()
{
    XkbStateRec state{};
    XkbGetState(x.display, XkbUseCoreKbd, &state);
    return (state.locked_mods & x.numLockMask) != 0;
}

// The keycode that a virtual key's press goes to, mapping a spare when it needs one.
KeyCode keycodeToPress(uint8_t vk, bool extended)
{
    if (x.lent[vk].keysym != NoSymbol)
        return spareFor(x.lent[vk].keysym);
    // Windows types a keypad digit whatever Num Lock says; X types the navigation key while
    // it is off, so the digit goes through a spare then.
    if (((vk >= 0x60 && vk <= 0x69) || vk == 0x6E) && !numLockOn())
        return spareFor(VirtualKeyMap_keysym(vk, false));
    if (const KeyCode kc = x.keycodes[vk][extended])
        return kc;
    if (const unsigned keysym = VirtualKeyMap_keysym(vk, extended))
        return spareFor(keysym);
    return 0;
}

void pressKey(uint8_t vk, bool extended)
{
    const KeyCode kc = keycodeToPress(vk, extended);
    if (!kc)
        return;
    // A key pressed again while down goes to the keycode it is down on.
    const KeyCode target = x.held[vk] ? x.held[vk] : kc;
    XTestFakeKeyEvent(x.display, target, True, CurrentTime);
    if (!x.held[vk])
        noteSpareEvent(target, 1);
    x.held[vk] = target;
}

void releaseKey(uint8_t vk)
{
    const KeyCode kc = x.held[vk];
    if (!kc)
        return; // not down: Windows would deliver a key-up, X has nothing to release
    XTestFakeKeyEvent(x.display, kc, False, CurrentTime);
    x.held[vk] = 0;
    noteSpareEvent(kc, -1);
}

KeySym keysymOfCharacter(uint32_t character)
{
    switch (character) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0A:
    case 0x0D: return XK_Return;
    case 0x1B: return XK_Escape;
    default:
        if (character < 0x20 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF)
            return NoSymbol;
        // Latin-1 keysyms are the characters themselves; for the rest the Unicode keysym,
        // which every client converts (some older keysyms, such as the box-drawing ones,
        // many clients cannot).
        return character < 0x100 ? character : 0x01000000 | character;
    }
}

void typeCharacter(uint32_t character)
{
    const KeySym keysym = keysymOfCharacter(character);
    if (keysym == NoSymbol)
        return;
    const KeyCode kc = spareFor(keysym);
    if (!kc)
        return;
    XTestFakeKeyEvent(x.display, kc, True, CurrentTime);
    XTestFakeKeyEvent(x.display, kc, False, CurrentTime);
    noteSpareEvent(kc, 0);
}

// An unassigned virtual key that types `keysym`, lent for it; -1 when none can be.
int16_t lend(KeySym keysym)
{
    int oldest = -1;
    for (uint8_t vk : lendable) {
        if (x.lent[vk].keysym == keysym) {
            x.lent[vk].order = ++x.lendCount;
            return vk;
        }
        if (!x.held[vk] && (oldest < 0 || x.lent[vk].order < x.lent[oldest].order))
            oldest = vk;
    }
    if (oldest < 0)
        return -1;
    x.lent[oldest].keysym = keysym;
    x.lent[oldest].order = ++x.lendCount;
    return static_cast<int16_t>(oldest);
}

void emptySpares()
{
    Clock::time_point last{};
    bool any = false;
    for (const Spare& s : x.spares)
        if (s.keysym != NoSymbol) {
            any = true;
            last = std::max(last, s.used);
        }
    if (!any)
        return;
    XSync(x.display, False);
    std::this_thread::sleep_until(last + SPARE_HOLD);
    for (Spare& s : x.spares)
        if (s.keysym != NoSymbol) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(x.display, s.keycode, 1, &none, 1);
            s.keysym = NoSymbol;
        }
    XSync(x.display, False);
}

int fail(char* error, size_t size, const char* reason, const char* name)
{
    std::snprintf(error, size, "X display %s: %s", name && *name ? name : "(none)", reason);
    if (x.display)
        XCloseDisplay(x.display);
    if (x.previousHandler)
        XSetErrorHandler(x.previousHandler);
    x = X{};
    return 0;
}

} // namespace

int XKeys_open(const char* displayName, char* error, size_t size)
{
    XKeys_close();
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name)
        return fail(error, size, "DISPLAY is not set", nullptr);
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0, errorBase = 0;
    x.display = XkbOpenDisplay(const_cast<char*>(name), &x.xkbEventBase, &errorBase, &major, &minor, &reason);
    if (!x.display)
        return fail(error, size, reason == XkbOD_ConnectionRefused ? "cannot connect" : "no usable XKEYBOARD extension",
                    name);
    int eventBase = 0;
    if (!XTestQueryExtension(x.display, &eventBase, &errorBase, &major, &minor))
        return fail(error, size, "the server has no XTEST extension", name);
    // A refused request (a keycode another client took meanwhile) must not end the program.
    x.previousHandler = XSetErrorHandler(ignoreError);
    XkbSelectEvents(x.display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    XkbSelectEventDetails(x.display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    // Our events must not wait for other clients' grabs to end.
    XTestGrabControl(x.display, True);
    readLayout();
    if (!x.xkb)
        return fail(error, size, "cannot read the keyboard layout", name);
    AltCode_reset(x.alt);
    return 1;
}

void XKeys_close()
{
    if (!x.display)
        return;
    for (int vk = 0; vk < 256; ++vk)
        releaseKey(static_cast<uint8_t>(vk));
    emptySpares();
    if (x.xkb)
        XkbFreeKeyboard(x.xkb, 0, True);
    XCloseDisplay(x.display);
    XSetErrorHandler(x.previousHandler);
    x = X{};
}

void XKeys_sendKeyEvent(uint8_t virtualKey, int flags)
{
    if (!x.display)
        return;
    followServer();
    AltCodeStep steps[2];
    const int count = AltCode_filter(x.alt, virtualKey, flags, steps);
    for (int i = 0; i < count; ++i) {
        if (steps[i].kind == ALT_CODE_CHARACTER)
            typeCharacter(steps[i].character);
        else if (steps[i].flags & PLATFORM_KEY_UP)
            releaseKey(steps[i].vk);
        else
            pressKey(steps[i].vk, (steps[i].flags & PLATFORM_KEY_EXTENDED) != 0);
    }
    XFlush(x.display);
}

unsigned XKeys_mapVirtualKey(unsigned virtualKey)
{
    if (!x.display || virtualKey > 0xFF)
        return 0;
    followServer();
    const KeyCode kc = x.keycodes[virtualKey][0];
    // X keycodes are evdev codes + 8 on every current server.
    return kc > 8 ? VirtualKeyMap_scanCode(kc - 8u) : 0;
}

int XKeys_numLock()
{
    if (!x.display)
        return 0;
    return numLockOn() ? 1 : 0;
}

int16_t XKeys_vkKeyScan(char c)
{
    if (!x.display)
        return -1;
    followServer();
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) // Tab, Enter, Backspace, Escape: the same on every layout
        return VirtualKeys_usKeyScan(c);
    const uint32_t character = CodePage850_toUnicode(byte);
    if (auto found = x.keyScan.find(character); found != x.keyScan.end())
        return found->second;
    const KeySym keysym = keysymOfCharacter(character);
    return keysym == NoSymbol ? -1 : lend(keysym);
}
