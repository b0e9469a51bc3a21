/*
 * Tests the table that maps a virtual-key code, with or without the extended flag, to an X keysym
 * and a Linux evdev key code, and maps that evdev code on to a scan code. One test checks sample
 * keys from each group against known values. The other checks that each code a rule file may use
 * maps to a nonzero keysym and evdev key, and that codes Windows leaves unassigned map to 0 in
 * both.
 */
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include "platform/linux/VirtualKeyMap.h"

namespace {

// vk and extended are the input; keysym, evdev and scan are the expected results.
struct KeyCase {
    uint8_t vk;
    bool extended;
    unsigned keysym;
    unsigned evdev;
    unsigned scan;
};

TEST(VirtualKeyMap, NamesEachKeyByKeysymPlaceAndScanCode)
{
    // Some rows share a scan code but not a key. 0x0D gives Return, or KP_Enter when extended, yet
    // both have scan 0x1C. Likewise Home (0x24) and KP_7 (0x67) share 0x47. Only the extended flag
    // or the vk tells them apart.
    const KeyCase cases[] = {
        {'A', false, XK_a, KEY_A, 0x1E},
        {'Z', false, XK_z, KEY_Z, 0x2C},
        {'0', false, XK_0, KEY_0, 0x0B},
        {'9', false, XK_9, KEY_9, 0x0A},
        {0x08, false, XK_BackSpace, KEY_BACKSPACE, 0x0E},
        {0x09, false, XK_Tab, KEY_TAB, 0x0F},
        {0x0D, false, XK_Return, KEY_ENTER, 0x1C},
        {0x0D, true, XK_KP_Enter, KEY_KPENTER, 0x1C},
        {0x10, false, XK_Shift_L, KEY_LEFTSHIFT, 0x2A},
        {0xA1, false, XK_Shift_R, KEY_RIGHTSHIFT, 0x36},
        {0x11, false, XK_Control_L, KEY_LEFTCTRL, 0x1D},
        {0x11, true, XK_Control_R, KEY_RIGHTCTRL, 0x1D},
        {0x12, false, XK_Alt_L, KEY_LEFTALT, 0x38},
        {0x12, true, XK_Alt_R, KEY_RIGHTALT, 0x38},
        {0x5B, false, XK_Super_L, KEY_LEFTMETA, 0x5B},
        {0x5C, true, XK_Super_R, KEY_RIGHTMETA, 0x5C},
        {0x14, false, XK_Caps_Lock, KEY_CAPSLOCK, 0x3A},
        {0x90, false, XK_Num_Lock, KEY_NUMLOCK, 0x45},
        {0x1B, false, XK_Escape, KEY_ESC, 0x01},
        {0x20, false, XK_space, KEY_SPACE, 0x39},
        {0x21, false, XK_Prior, KEY_PAGEUP, 0x49},
        {0x24, true, XK_Home, KEY_HOME, 0x47},
        {0x25, false, XK_Left, KEY_LEFT, 0x4B},
        {0x2E, false, XK_Delete, KEY_DELETE, 0x53},
        {0x0C, false, XK_KP_Begin, KEY_KP5, 0x4C},
        {0x60, false, XK_KP_0, KEY_KP0, 0x52},
        {0x67, false, XK_KP_7, KEY_KP7, 0x47},
        {0x6A, false, XK_KP_Multiply, KEY_KPASTERISK, 0x37},
        {0x6E, false, XK_KP_Decimal, KEY_KPDOT, 0x53},
        {0x6F, false, XK_KP_Divide, KEY_KPSLASH, 0x35},
        {0x70, false, XK_F1, KEY_F1, 0x3B},
        {0x79, false, XK_F10, KEY_F10, 0x44},
        {0x7A, false, XK_F11, KEY_F11, 0x57},
        {0x7B, false, XK_F12, KEY_F12, 0x58},
        {0x7C, false, XK_F13, KEY_F13, 0x64},
        {0x87, false, XK_F24, KEY_F24, 0x76},
        {0xBA, false, XK_semicolon, KEY_SEMICOLON, 0x27},
        {0xBB, false, XK_equal, KEY_EQUAL, 0x0D},
        {0xBF, false, XK_slash, KEY_SLASH, 0x35},
        {0xC0, false, XK_grave, KEY_GRAVE, 0x29},
        {0xDE, false, XK_apostrophe, KEY_APOSTROPHE, 0x28},
        {0xE2, false, XK_less, KEY_102ND, 0x56},
        {0xAD, false, XF86XK_AudioMute, KEY_MUTE, 0x20},
    };
    for (const KeyCase& c : cases) {
        // The trace shows the vk in hex and whether it was extended.
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << int(c.vk) << (c.extended ? " extended" : ""));
        EXPECT_EQ(VirtualKeyMap_keysym(c.vk, c.extended), c.keysym);
        EXPECT_EQ(VirtualKeyMap_evdevKey(c.vk, c.extended), c.evdev);
        // The scan code is looked up from the evdev result, so a wrong evdev key also shows up
        // here.
        EXPECT_EQ(VirtualKeyMap_scanCode(VirtualKeyMap_evdevKey(c.vk, c.extended)), c.scan);
    }
}

TEST(VirtualKeyMap, EveryKeyARuleFileCanNameHasAKey)
{
    // Single codes: editing keys, left and right modifiers (0xA0 to 0xA5), the lock keys and the
    // punctuation keys.
    std::vector<int> codes = {0x08, 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1B, 0x20, 0x2C, 0x2D,
                              0x2E, 0x5B, 0x5C, 0x5D, 0x90, 0x91, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xBA,
                              0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xE2};
    // 0x21 to 0x28: Page Up through the arrow keys.
    for (int vk = 0x21; vk <= 0x28; ++vk) // navigation
        codes.push_back(vk);
    for (int vk = '0'; vk <= '9'; ++vk)
        codes.push_back(vk);
    for (int vk = 'A'; vk <= 'Z'; ++vk)
        codes.push_back(vk);
    // 0x60 to 0x6F: the keypad digits followed by its operator keys.
    for (int vk = 0x60; vk <= 0x6F; ++vk) // keypad
        codes.push_back(vk);
    // 0x70 to 0x87 is 24 codes, one for each function key.
    for (int vk = 0x70; vk <= 0x87; ++vk) // F1 to F24
        codes.push_back(vk);
    for (int vk : codes) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << vk);
        // Only the non-extended form is checked; 0 from either lookup means the vk names no key.
        EXPECT_NE(VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false), 0u);
        EXPECT_NE(VirtualKeyMap_evdevKey(static_cast<uint8_t>(vk), false), 0u);
    }
    // Codes Windows leaves unassigned name no key.
    for (int vk : {0x07, 0x3A, 0x40, 0x88, 0x97, 0xD8, 0xE8}) {
        // Streaming vk prints the failing code, since there is no SCOPED_TRACE in this loop.
        EXPECT_EQ(VirtualKeyMap_keysym(static_cast<uint8_t>(vk), false), 0u) << vk;
        EXPECT_EQ(VirtualKeyMap_evdevKey(static_cast<uint8_t>(vk), false), 0u) << vk;
    }
}

} // namespace
