#pragma once
#include <cstdint>

// One chord: a bit set per key group, one bit per device key. The highest bit used is 14,
// so every set is non-negative.
struct keys {
    int16_t left;
    int16_t middle;
    int16_t right;
    int16_t function;
    int16_t special;
};

enum KvfKeyGroup {
    KEY_GROUP_LEFT = 0,
    KEY_GROUP_MIDDLE = 1,
    KEY_GROUP_RIGHT = 2,
    KEY_GROUP_FUNCTION = 3,
    KEY_GROUP_SPECIAL = 4
};

enum KvfSpecialBit : int16_t {
    SPECIAL_NO_SPACE = 0x0001,
    SPECIAL_SHIFT = 0x0002,
    SPECIAL_LEFT_ACCENT = 0x0004,
    SPECIAL_RIGHT_ACCENT = 0x0008,
};

// Key codes 0..52 (the device byte without its release bit) to (group, bit); (-1, -1) is no key.
struct KvfKeyPosition {
    int32_t group;
    int32_t bit;
};
constexpr int KVF_KEY_CODE_COUNT = 53;
extern const KvfKeyPosition InputTranslation[KVF_KEY_CODE_COUNT];

void KvfKeys_setKey(int16_t& left, int16_t& middle, int16_t& right, int16_t& function, int16_t& special, uint8_t b);

int KvfKeys_hasNoSpace(int16_t special);
int KvfKeys_hasShift(int16_t special);
int KvfKeys_hasLeftAccent(int16_t special);
int KvfKeys_hasRightAccent(int16_t special);
int16_t KvfKeys_clearNoSpace(int16_t special);
int16_t KvfKeys_setShift(int16_t special);
