#pragma once
#include <cstdint>
#include <string>

// The one table of Windows virtual-key codes, 0 to 255: the name of each key as rule sources
// and typed text write it, the other names a rule source may use for it, and the characters
// it types on a US keyboard layout. The key outputs, the rule source tools and the typed-text
// check all read it.

enum VirtualKeyKind : uint8_t {
    VIRTUAL_KEY_MODIFIER = 0x01, // Shift, Control, Alt or a Windows key, either side
    VIRTUAL_KEY_KEYPAD = 0x02,   // a key of the numeric keypad
};

struct VirtualKeyInfo {
    const char* name = nullptr;  // null for a code that names no key
    const char* aliases[2] = {}; // further names a rule source may use, or null
    char plain = 0;              // what the key types on a US layout; 0 for nothing
    char shifted = 0;            // ... with Shift held
    char control = 0;            // ... with Control held, where typing relies on it
    uint8_t kind = 0;            // VirtualKeyKind bits
};

// Bits of a VirtualKeys_usKeyScan result above the key's code.
constexpr int16_t VIRTUAL_KEY_SCAN_SHIFT = 0x100;
constexpr int16_t VIRTUAL_KEY_SCAN_CONTROL = 0x200;

// The table's row of a code; every code has one.
const VirtualKeyInfo& VirtualKeys_info(uint8_t code);

// The name of a code, or "VK_xx" (two upper-case hexadecimal digits) for a code without one.
std::string VirtualKeys_name(uint8_t code);

// The code of a name, an alias or "VK_xx", ignoring letter case; -1 for an unknown name.
int VirtualKeys_find(const std::string& name);

// The key that types character `c` (a code page 850 byte) on a US layout, as VkKeyScanA
// answers: the low byte is the code, VIRTUAL_KEY_SCAN_SHIFT or _CONTROL set when that
// modifier is needed; -1 when no key types it. Keypad keys are found only for characters
// that no other key types, as Windows searches them last.
int16_t VirtualKeys_usKeyScan(char c);

bool VirtualKeys_isModifier(uint8_t code);
