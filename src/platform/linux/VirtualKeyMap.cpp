#include "platform/linux/VirtualKeyMap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include "core/VirtualKeys.h"

namespace {

struct Key {
    uint8_t vk;
    unsigned keysym;
    unsigned evdev;
};

// Every key whose keysym is not the printable character it types (VirtualKeys.h), other than
// the function keys F1 to F24: keypad keys, and keys that type no printable character. The
// right-hand variants that Windows marks as extended keys are in extendedKey().
const Key keys[] = {
    {0x03, XK_Cancel, KEY_CANCEL},
    {0x08, XK_BackSpace, KEY_BACKSPACE},
    {0x09, XK_Tab, KEY_TAB},
    {0x0C, XK_KP_Begin, KEY_KP5}, // Clear: keypad 5 while Num Lock is off
    {0x0D, XK_Return, KEY_ENTER},
    {0x10, XK_Shift_L, KEY_LEFTSHIFT},
    {0x11, XK_Control_L, KEY_LEFTCTRL},
    {0x12, XK_Alt_L, KEY_LEFTALT},
    {0x13, XK_Pause, KEY_PAUSE},
    {0x14, XK_Caps_Lock, KEY_CAPSLOCK},
    {0x1B, XK_Escape, KEY_ESC},
    {0x21, XK_Prior, KEY_PAGEUP},
    {0x22, XK_Next, KEY_PAGEDOWN},
    {0x23, XK_End, KEY_END},
    {0x24, XK_Home, KEY_HOME},
    {0x25, XK_Left, KEY_LEFT},
    {0x26, XK_Up, KEY_UP},
    {0x27, XK_Right, KEY_RIGHT},
    {0x28, XK_Down, KEY_DOWN},
    {0x29, XK_Select, KEY_SELECT},
    {0x2A, XK_Print, KEY_PRINT},
    {0x2B, XK_Execute, 0},
    {0x2C, XK_Print, KEY_SYSRQ}, // Print Screen
    {0x2D, XK_Insert, KEY_INSERT},
    {0x2E, XK_Delete, KEY_DELETE},
    {0x2F, XK_Help, KEY_HELP},
    {0x5B, XK_Super_L, KEY_LEFTMETA},
    {0x5C, XK_Super_R, KEY_RIGHTMETA},
    {0x5D, XK_Menu, KEY_COMPOSE},
    {0x5F, XF86XK_Sleep, KEY_SLEEP},
    {0x60, XK_KP_0, KEY_KP0},
    {0x61, XK_KP_1, KEY_KP1},
    {0x62, XK_KP_2, KEY_KP2},
    {0x63, XK_KP_3, KEY_KP3},
    {0x64, XK_KP_4, KEY_KP4},
    {0x65, XK_KP_5, KEY_KP5},
    {0x66, XK_KP_6, KEY_KP6},
    {0x67, XK_KP_7, KEY_KP7},
    {0x68, XK_KP_8, KEY_KP8},
    {0x69, XK_KP_9, KEY_KP9},
    {0x6A, XK_KP_Multiply, KEY_KPASTERISK},
    {0x6B, XK_KP_Add, KEY_KPPLUS},
    {0x6C, XK_KP_Separator, KEY_KPCOMMA},
    {0x6D, XK_KP_Subtract, KEY_KPMINUS},
    {0x6E, XK_KP_Decimal, KEY_KPDOT},
    {0x6F, XK_KP_Divide, KEY_KPSLASH},
    {0x90, XK_Num_Lock, KEY_NUMLOCK},
    {0x91, XK_Scroll_Lock, KEY_SCROLLLOCK},
    {0xA0, XK_Shift_L, KEY_LEFTSHIFT},
    {0xA1, XK_Shift_R, KEY_RIGHTSHIFT},
    {0xA2, XK_Control_L, KEY_LEFTCTRL},
    {0xA3, XK_Control_R, KEY_RIGHTCTRL},
    {0xA4, XK_Alt_L, KEY_LEFTALT},
    {0xA5, XK_Alt_R, KEY_RIGHTALT},
    {0xA6, XF86XK_Back, KEY_BACK},
    {0xA7, XF86XK_Forward, KEY_FORWARD},
    {0xA8, XF86XK_Reload, KEY_REFRESH},
    {0xA9, XF86XK_Stop, KEY_STOP},
    {0xAA, XF86XK_Search, KEY_SEARCH},
    {0xAB, XF86XK_Favorites, KEY_BOOKMARKS},
    {0xAC, XF86XK_HomePage, KEY_HOMEPAGE},
    {0xAD, XF86XK_AudioMute, KEY_MUTE},
    {0xAE, XF86XK_AudioLowerVolume, KEY_VOLUMEDOWN},
    {0xAF, XF86XK_AudioRaiseVolume, KEY_VOLUMEUP},
    {0xB0, XF86XK_AudioNext, KEY_NEXTSONG},
    {0xB1, XF86XK_AudioPrev, KEY_PREVIOUSSONG},
    {0xB2, XF86XK_AudioStop, KEY_STOPCD},
    {0xB3, XF86XK_AudioPlay, KEY_PLAYPAUSE},
    {0xB4, XF86XK_Mail, KEY_MAIL},
    {0xB5, XF86XK_AudioMedia, KEY_MEDIA},
    {0xB6, XF86XK_MyComputer, KEY_COMPUTER},
    {0xB7, XF86XK_Calculator, KEY_CALC},
    {0xE2, XK_less, KEY_102ND}, // the extra key beside left Shift on a 102-key keyboard
};

// The places of the keys that type a character, other than letters and digits.
struct CharacterKey {
    uint8_t vk;
    unsigned evdev;
};
const CharacterKey characterKeys[] = {
    {0x20, KEY_SPACE},     {0xBA, KEY_SEMICOLON}, {0xBB, KEY_EQUAL},      {0xBC, KEY_COMMA},
    {0xBD, KEY_MINUS},     {0xBE, KEY_DOT},       {0xBF, KEY_SLASH},      {0xC0, KEY_GRAVE},
    {0xDB, KEY_LEFTBRACE}, {0xDC, KEY_BACKSLASH}, {0xDD, KEY_RIGHTBRACE}, {0xDE, KEY_APOSTROPHE},
};

// The evdev codes of the letters A to Z.
const unsigned letterKeys[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};

const Key* extendedKey(uint8_t vk)
{
    static const Key extended[] = {
        {0x0D, XK_KP_Enter, KEY_KPENTER},
        {0x11, XK_Control_R, KEY_RIGHTCTRL},
        {0x12, XK_Alt_R, KEY_RIGHTALT},
    };
    for (const Key& k : extended)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

const Key* plainKey(uint8_t vk)
{
    for (const Key& k : keys)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

} // namespace

unsigned VirtualKeyMap_keysym(uint8_t vk, bool extended)
{
    if (const Key* k = extended ? extendedKey(vk) : nullptr)
        return k->keysym;
    // The keysym of a printable ASCII character is the character itself.
    const VirtualKeyInfo& key = VirtualKeys_info(vk);
    if (!(key.kind & VIRTUAL_KEY_KEYPAD) && key.plain >= ' ' && key.plain < 0x7F)
        return static_cast<unsigned char>(key.plain);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    const Key* k = plainKey(vk);
    return k ? k->keysym : 0;
}

unsigned VirtualKeyMap_evdevKey(uint8_t vk, bool extended)
{
    if (vk >= 'A' && vk <= 'Z')
        return letterKeys[vk - 'A'];
    if (vk == '0')
        return KEY_0;
    if (vk >= '1' && vk <= '9')
        return KEY_1 + (vk - '1');
    if (vk >= 0x70 && vk <= 0x79)
        return KEY_F1 + (vk - 0x70);
    if (vk == 0x7A)
        return KEY_F11;
    if (vk == 0x7B)
        return KEY_F12;
    if (vk >= 0x7C && vk <= 0x87)
        return KEY_F13 + (vk - 0x7C);
    if (const Key* k = extended ? extendedKey(vk) : nullptr)
        return k->evdev;
    for (const CharacterKey& k : characterKeys)
        if (k.vk == vk)
            return k.evdev;
    const Key* k = plainKey(vk);
    return k ? k->evdev : 0;
}

unsigned VirtualKeyMap_scanCode(unsigned evdevKey)
{
    // Up to F12 the evdev codes are the scan codes themselves; the keys beyond them send
    // E0-prefixed or later codes, of which Windows reports the second byte.
    if (evdevKey >= KEY_ESC && evdevKey <= KEY_KPDOT)
        return evdevKey;
    if (evdevKey >= KEY_102ND && evdevKey <= KEY_F12)
        return evdevKey;
    if (evdevKey >= KEY_F13 && evdevKey <= KEY_F23)
        return 0x64 + (evdevKey - KEY_F13);
    struct Scan {
        unsigned evdev;
        unsigned scan;
    };
    static const Scan later[] = {
        {KEY_F24, 0x76},       {KEY_KPENTER, 0x1C},  {KEY_RIGHTCTRL, 0x1D},    {KEY_KPSLASH, 0x35},
        {KEY_SYSRQ, 0x37},     {KEY_RIGHTALT, 0x38}, {KEY_HOME, 0x47},         {KEY_UP, 0x48},
        {KEY_PAGEUP, 0x49},    {KEY_LEFT, 0x4B},     {KEY_RIGHT, 0x4D},        {KEY_END, 0x4F},
        {KEY_DOWN, 0x50},      {KEY_PAGEDOWN, 0x51}, {KEY_INSERT, 0x52},       {KEY_DELETE, 0x53},
        {KEY_PAUSE, 0x45},     {KEY_LEFTMETA, 0x5B}, {KEY_RIGHTMETA, 0x5C},    {KEY_COMPOSE, 0x5D},
        {KEY_SLEEP, 0x5F},     {KEY_KPCOMMA, 0x7E},  {KEY_MUTE, 0x20},         {KEY_VOLUMEDOWN, 0x2E},
        {KEY_VOLUMEUP, 0x30},  {KEY_NEXTSONG, 0x19}, {KEY_PREVIOUSSONG, 0x10}, {KEY_STOPCD, 0x24},
        {KEY_PLAYPAUSE, 0x22}, {KEY_MAIL, 0x6C},     {KEY_MEDIA, 0x6D},        {KEY_COMPUTER, 0x6B},
        {KEY_CALC, 0x21},      {KEY_BACK, 0x6A},     {KEY_FORWARD, 0x69},      {KEY_REFRESH, 0x67},
        {KEY_STOP, 0x68},      {KEY_SEARCH, 0x65},   {KEY_BOOKMARKS, 0x66},    {KEY_HOMEPAGE, 0x32},
    };
    for (const Scan& s : later)
        if (s.evdev == evdevKey)
            return s.scan;
    return 0;
}
