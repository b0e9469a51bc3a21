#pragma once
#include <cstdint>
#include <string>

#include "core/KvfKeys.h"

// The names a rule source uses for what a rule file stores as numbers: chords (device keys),
// key flags and commands; virtual keys have their names in core/VirtualKeys.h. Shared by the
// compiler, the decompiler and the chart, so that every tool writes a thing one way.

// ---- Chords ---------------------------------------------------------------------------
// A chord is written as its key names joined by '+', in the order special, left, middle,
// right, function and by bit within a group: "Shift+L1+L3+M2". Bits that no device key
// sets are written as a group and a number: "left:0x1000". The chord without keys is "-".

// The name of the device key at `bit` of key group `group` (KEY_GROUP_LEFT ..
// KEY_GROUP_SPECIAL), or null when no key sets that bit.
const char* KvfRuleNames_deviceKey(int group, int bit);

// Finds a device key by name, ignoring letter case. Returns 1 and sets `group` and `bit`,
// or 0 when no key has that name.
int KvfRuleNames_findDeviceKey(const std::string& name, int* group, int* bit);

// The group of a raw group word ("left", "middle", "right", "function", "special"), or -1.
int KvfRuleNames_findGroup(const std::string& name);
const char* KvfRuleNames_groupName(int group);

// The chord of five key sets as source text.
std::string KvfRuleNames_chord(const keys& chord);

// ---- Key flags ----------------------------------------------------------------------------
// press 0x01, release 0x02, keep 0x04, extended 0x08, numlock 0x10.
constexpr int KVF_FLAG_NAME_COUNT = 5;
const char* KvfRuleNames_flag(int index); // index 0..4, for bit 1 << index

// The bit of a flag name (exact, lower case), or 0 for an unknown name.
int KvfRuleNames_findFlag(const std::string& name);

// ---- Commands -------------------------------------------------------------------------------
// delete 1, kshift 2, caps 3, num 4, reset 5, func 6.

// The name of a command code, or null for a code without a name.
const char* KvfRuleNames_command(int code);

// The code of a command name (exact, lower case), or -1.
int KvfRuleNames_findCommand(const std::string& name);

// What a command does, in a few words, for charts; "nothing" for codes without a command.
const char* KvfRuleNames_commandMeaning(int code);
