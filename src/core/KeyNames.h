#pragma once

// Readable names of the device's 52 keys, grouped as the key sets group them:
//   left      L1 .. L12    (L1 is bit 0 of the left set, L12 bit 11)
//   middle    M1 .. M10
//   right     R1 .. R11
//   function  F1 .. F15
//   special   NoSpace, Shift, LeftAccent, RightAccent   (bits 0 to 3)
// The number after a group's letter is the key's bit in its set plus one.

// The name of key code `code` (1 to 52), or null for a code without a key.
const char* KeyNames_name(int code);

// The key code of `name`, ignoring letter case; -1 when no key has that name.
int KeyNames_code(const char* name);
