#pragma once
#include <cstdint>

// One key instruction: a Windows virtual-key code and what to do with it. Two bytes, in
// this order, exactly as a rule file stores them.
struct virtualKey {
    uint8_t code;
    uint8_t flags;
};

enum VirtualKeyFlag : uint8_t {
    VK_FLAG_PRESS = 0x01,
    VK_FLAG_RELEASE = 0x02,
    VK_FLAG_KEEP = 0x04,     // held modifiers stay down after this key
    VK_FLAG_EXTENDED = 0x08, // events carry the extended-key flag
    VK_FLAG_NUMLOCK = 0x10,  // keypad code becomes a navigation key while Num Lock is off
};

// Windows virtual-key codes the code itself names (VirtualKeys.h has every code's facts).
enum VirtualKeyCode : uint8_t {
    VKC_BACK = 0x08,
    VKC_SHIFT = 0x10,
    VKC_CONTROL = 0x11,
    VKC_MENU = 0x12, // Alt
    VKC_SPACE = 0x20,
    VKC_LWIN = 0x5B,
    VKC_RWIN = 0x5C,
    VKC_NUMPAD0 = 0x60,
    VKC_NUMPAD9 = 0x69,
    VKC_DIVIDE = 0x6F,
    VKC_NUMLOCK = 0x90,
    VKC_LSHIFT = 0xA0,
    VKC_RSHIFT = 0xA1,
    VKC_LCONTROL = 0xA2,
    VKC_RCONTROL = 0xA3,
    VKC_LMENU = 0xA4,
    VKC_RMENU = 0xA5,
};
