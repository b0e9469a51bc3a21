#include "platform/linux/XKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/linux/AltCode.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/linux/XLayoutKeys.h"
#include "platform/KeyOutput.h"
#include "core/CodePage850.h"
#include "core/VirtualKeys.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a spare keycode keeps its keysym after an event on it before it may take
// another: the time an application gets to read the event.
constexpr auto SPARE_HOLD = std::chrono::milliseconds(150);
constexpr size_t MAX_SPARES = 16;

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

struct X {
    Display* display = nullptr;
    int xkbEventBase = 0;
    XkbDescPtr xkb = nullptr;
    bool stale = true;
    bool followed = false; // the server's events read since the last flush
    Clock::time_point lastFlush{};
    int group = 0;
    unsigned numLockMask = 0;
    XLayoutKeys layout;
    KeyCode held[256] = {}; // the keycode each virtual key's press went to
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

    bool spare[256] = {};
    for (const Spare& s : x.spares)
        spare[s.keycode] = true;
    XLayoutKeys_read(x.layout, x.xkb, x.group, spare);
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

// Reads what the server has told us (a new layout, another group, another map) once between
// two flushes: the answers and events of one chord come from one layout, and asking the
// server before every key would cost a read for each.
void followServer()
{
    if (x.followed)
        return;
    x.followed = true;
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
    if (const KeyCode kc = x.layout.keycodes[vk][extended])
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
}

void XKeys_flush()
{
    if (!x.display)
        return;
    XFlush(x.display);
    // A spare's events have only now left for the application: its hold counts from here.
    const auto now = Clock::now();
    for (Spare& s : x.spares)
        if (s.used > x.lastFlush)
            s.used = now;
    x.lastFlush = now;
    x.followed = false;
}

unsigned XKeys_mapVirtualKey(unsigned virtualKey)
{
    if (!x.display || virtualKey > 0xFF)
        return 0;
    followServer();
    const KeyCode kc = x.layout.keycodes[virtualKey][0];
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
    if (auto found = x.layout.keyScan.find(character); found != x.layout.keyScan.end())
        return found->second;
    const KeySym keysym = keysymOfCharacter(character);
    return keysym == NoSymbol ? -1 : lend(keysym);
}
