#pragma once
#include <cstdint>

// Windows virtual-key codes and the keys of Linux. A key has three names here: the X keysym
// that it types on a US layout without Shift, the evdev key code of its place on a PC
// keyboard (linux/input-event-codes.h), and the PC scan code of that place.

// The X keysym of a virtual key, as a US layout types it without Shift; 0 for a code that
// names no key. With `extended`, Control, Alt and Enter are the right-hand Control and Alt
// and the keypad's Enter, as Windows reads them.
unsigned VirtualKeyMap_keysym(uint8_t vk, bool extended);

// The evdev key code of a virtual key's place on a PC keyboard; 0 when there is none.
// `extended` as for VirtualKeyMap_keysym.
unsigned VirtualKeyMap_evdevKey(uint8_t vk, bool extended);

// The low byte of the set-1 scan code of an evdev key (what MapVirtualKeyA gives for the
// key on Windows); 0 when the key has none.
unsigned VirtualKeyMap_scanCode(unsigned evdevKey);

// VkKeyScanA on a US layout: the low byte is the virtual key that types `c` (a code page 850
// byte), bit 8 set when Shift is needed, bit 9 when Control is (a line feed is Control +
// Enter); -1 when no key types it.
int16_t VirtualKeyMap_usKeyScan(char c);

// True for the virtual keys of Shift, Control, Alt and the Windows keys, either side.
bool VirtualKeyMap_isModifier(uint8_t vk);
