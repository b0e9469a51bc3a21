/*
 * Turns a device key byte into a bit in one of five chord sets through InputTranslation, and tests
 * or changes single bits of the special set.
 */
#include "core/KvfKeys.h"

const KvfKeyPosition InputTranslation[KVF_KEY_CODE_COUNT] = {
    {-1, -1},                                                              // 0: no key
    {0, 2},   {0, 8}, {1, 3},  {1, 0},  {1, 7},  {2, 0},  {2, 5},          // 1..7
    {0, 0},   {0, 5}, {0, 4},  {0, 6},  {1, 2},  {1, 6},  {1, 8},          // 8..14
    {2, 9},   {2, 7}, {2, 8},  {2, 10},                                    // 15..18
    {0, 1},   {0, 3}, {0, 10}, {1, 4},  {1, 5},  {1, 9},                   // 19..24
    {2, 2},   {2, 4}, {2, 6},  {0, 9},  {0, 11}, {1, 1},  {2, 3},  {2, 1}, // 25..32
    {4, 2},   {4, 1}, {4, 3},  {0, 7},  {4, 0},                            // 33..37
    {3, 0},   {3, 1}, {3, 2},  {3, 3},  {3, 4},  {3, 5},  {3, 6},  {3, 7}, // 38..45
    {3, 8},   {3, 9}, {3, 10}, {3, 11}, {3, 12}, {3, 13}, {3, 14},         // 46..52
};

void KvfKeys_setKey(int16_t& left, int16_t& middle, int16_t& right, int16_t& function, int16_t& special, uint8_t b)
{
    // A byte with the release bit set is 128 or more, so it stops here along with any code above
    // 52.
    if (b >= KVF_KEY_CODE_COUNT)
        return;
    const KvfKeyPosition position = InputTranslation[b];
    int16_t* sets[] = {&left, &middle, &right, &function, &special};
    // Code 0 has group -1 and stops here, leaving every set unchanged.
    if (position.group < 0 || position.group > 4)
        return;
    int16_t& set = *sets[position.group];
    // Bits accumulate as each key of a chord adds its own; position (3, 4) sets 0x0010 in the
    // function set.
    set = static_cast<int16_t>(set | (1 << position.bit));
}

// The special group's bits 0 to 3 are the KvfSpecialBit masks, so a position (4, 0) set above
// reads back here; each test returns 1 or 0, not the masked bit.
int KvfKeys_hasNoSpace(int16_t special) { return (special & SPECIAL_NO_SPACE) ? 1 : 0; }
int KvfKeys_hasShift(int16_t special) { return (special & SPECIAL_SHIFT) ? 1 : 0; }
int KvfKeys_hasLeftAccent(int16_t special) { return (special & SPECIAL_LEFT_ACCENT) ? 1 : 0; }
int KvfKeys_hasRightAccent(int16_t special) { return (special & SPECIAL_RIGHT_ACCENT) ? 1 : 0; }
int16_t KvfKeys_clearNoSpace(int16_t special) { return static_cast<int16_t>(special & ~SPECIAL_NO_SPACE); }
int16_t KvfKeys_setShift(int16_t special) { return static_cast<int16_t>(special | SPECIAL_SHIFT); }
