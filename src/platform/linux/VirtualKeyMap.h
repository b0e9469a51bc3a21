#pragma once
#include <cstdint>

// Windows virtual-key codes and the keys of Linux. A key has three names here: the X keysym
// that it types on a US layout without Shift, the evdev key code of its place on a PC
// keyboard (linux/input-event-codes.h), and the PC scan code of that place. What a key is
// called and which character it types is in core/VirtualKeys.h.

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
