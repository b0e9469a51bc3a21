#include "output/DisplayManager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/ErrorCodes.h"
#include "output/Keyboard.h"
#include "output/SyllableStack.h"
#include "platform/KeyOutput.h"

namespace {

constexpr int CHAR_TABLE_SIZE = 256;
constexpr int32_t KEY_BUFFER_FIRST_SIZE = 256;
constexpr int VK_SCAN_SHIFT = 0x100;

constexpr virtualKey SPACE = {VKC_SPACE, VK_FLAG_PRESS | VK_FLAG_RELEASE};
constexpr virtualKey BACK = {VKC_BACK, VK_FLAG_PRESS | VK_FLAG_RELEASE};

// A modifier the emitter can hold down between instructions. `down`: a key-down was sent and
// no key-up since. `kept`: it was down while a plain key with the keep bit went out, so it is
// released before the next plain key without that bit. `kept` is 1 only while `down` is 1.
struct DeadKey {
    uint8_t code;
    int down;
    int kept;
};

// Num Lock off: the navigation key that each keypad code 0x60..0x6F stands for.
constexpr uint8_t translation[16] = {
    0x2D, // keypad 0: Insert
    0x23, // keypad 1: End
    0x28, // keypad 2: Down
    0x22, // keypad 3: Page Down
    0x25, // keypad 4: Left
    0x0C, // keypad 5: Clear
    0x27, // keypad 6: Right
    0x24, // keypad 7: Home
    0x26, // keypad 8: Up
    0x21, // keypad 9: Page Up
    0x6A, // keypad *
    0x6B, // keypad +
    0x6C, // separator
    0x6D, // keypad -
    0x2E, // keypad decimal point: Delete
    0x6F, // keypad /
};

} // namespace

// The characters typed through the keyboard layout; always ends with a zero byte.
static unsigned char VkKeyScanChars[CHAR_TABLE_SIZE + 1];

// The shared key buffer every composition writes into; grows, never shrinks.
static virtualKey* keys = nullptr;
static int32_t maxKeyCount = 0;

// In release order.
static DeadKey deadKeys[] = {
    {VKC_MENU, 0, 0}, {VKC_SHIFT, 0, 0}, {VKC_CONTROL, 0, 0}, {VKC_LWIN, 0, 0}, {VKC_RWIN, 0, 0},
};
static DeadKey& keyShift = deadKeys[1];

static DeadKey* findDeadKey(unsigned code)
{
    for (DeadKey& k : deadKeys)
        if (k.code == code)
            return &k;
    return nullptr;
}

static void forgetDeadKeys()
{
    for (DeadKey& k : deadKeys)
        k.down = k.kept = 0;
}

static int isInCharTable(unsigned char c)
{
    for (int i = 0; VkKeyScanChars[i] != 0; ++i)
        if (VkKeyScanChars[i] == c)
            return 1;
    return 0;
}

// ---- emitter side ----

unsigned TranslateNumlockVirtualKey(unsigned key)
{
    if (key >= VKC_NUMPAD0 && key <= VKC_DIVIDE && !NumlockActive())
        return translation[key - VKC_NUMPAD0];
    return key;
}

int NumlockActive() { return PlatformKeys_getKeyState(VKC_NUMLOCK) & 1; }

void PressVirtualKey(unsigned key, int extended)
{
    uint8_t scanCode = static_cast<uint8_t>(PlatformKeys_mapVirtualKey(key) & 0xFF);
    PressKey(static_cast<uint8_t>(key & 0xFF), scanCode, extended);
}

void ReleaseVirtualKey(unsigned key, int extended)
{
    uint8_t scanCode = static_cast<uint8_t>(PlatformKeys_mapVirtualKey(key) & 0xFF);
    ReleaseKey(static_cast<uint8_t>(key & 0xFF), scanCode, extended);
}

int HasDeadKeys()
{
    for (const DeadKey& k : deadKeys)
        if (k.down)
            return 1;
    return 0;
}

void ResetDeadKeys(int allways)
{
    for (DeadKey& k : deadKeys)
        if (k.down && (allways || k.kept)) {
            ReleaseVirtualKey(k.code, 0);
            k.down = k.kept = 0;
        }
}

void ReleaseDeadKeys() { ResetDeadKeys(1); }

void SendKeyWithDeadKeysToApp(virtualKey key)
{
    const int press = key.flags & VK_FLAG_PRESS;
    const int release = key.flags & VK_FLAG_RELEASE;
    const int keep = key.flags & VK_FLAG_KEEP;
    const int extended = (key.flags & VK_FLAG_EXTENDED) ? 1 : 0;

    unsigned code = key.code;
    if (key.flags & VK_FLAG_NUMLOCK)
        code = TranslateNumlockVirtualKey(code);

    DeadKey* modifier = findDeadKey(code);

    if (!modifier && !keep)
        ResetDeadKeys(0);

    if (press) {
        if (!modifier || !modifier->down)
            PressVirtualKey(code, extended);
        if (modifier) {
            modifier->down = 1;
            modifier->kept = 0;
        }
    }
    if (release) {
        if (!modifier || modifier->down)
            ReleaseVirtualKey(code, extended);
        if (modifier)
            modifier->down = modifier->kept = 0;
    }

    if (!modifier) {
        if (!keep)
            ResetDeadKeys(1);
        else
            for (DeadKey& k : deadKeys)
                k.kept = k.down;
    }
}

// ---- syllable side ----

// Appends one instruction to the syllable in the shared key buffer, growing the buffer when
// it is full. An instruction that does not fit is lost, but still counted, so a keyCount
// above maxKeyCount shows the loss. Growth is tried only at the exact end of the buffer:
// once an instruction is lost, later ones of the same composition are not stored after a gap.
static void AddKey(uint8_t keyCode, uint8_t keyFlags, syllable* s)
{
    if (s->keyCount == maxKeyCount && maxKeyCount < INT32_MAX) {
        // Doubling keeps one long text linear: every instruction is copied a bounded number
        // of times however many growths it takes.
        int32_t size = KEY_BUFFER_FIRST_SIZE;
        if (maxKeyCount > 0)
            size = maxKeyCount > INT32_MAX / 2 ? INT32_MAX : 2 * maxKeyCount;
        virtualKey* grown = new (std::nothrow) virtualKey[static_cast<size_t>(size)];
        if (grown) {
            if (maxKeyCount > 0)
                std::memcpy(grown, keys, sizeof(virtualKey) * static_cast<size_t>(maxKeyCount));
            delete[] keys;
            keys = grown;
            maxKeyCount = size;
        }
    }
    if (s->keyCount < maxKeyCount)
        keys[s->keyCount] = virtualKey{keyCode, keyFlags};
    s->keyCount++;
}

// Composes a text into the shared key buffer. Returns 1 if every instruction was stored.
static int MakeSyllable(const char* string, syllable* s)
{
    s->keyCount = 0;
    s->length = static_cast<int32_t>(std::strlen(string));

    for (const char* p = string; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isInCharTable(c)) {
            // The held Shift is released by the emitter right after the key it shifts.
            const int v = static_cast<uint16_t>(PlatformKeys_vkKeyScan(*p));
            if ((v & VK_SCAN_SHIFT) && !keyShift.down)
                AddKey(VKC_SHIFT, VK_FLAG_PRESS, s);
            AddKey(static_cast<uint8_t>(v & 0xFF), VK_FLAG_PRESS | VK_FLAG_RELEASE, s);
        } else {
            // Alt + the byte value in decimal on the keypad, no leading zeros.
            AddKey(VKC_MENU, VK_FLAG_PRESS, s);
            const unsigned value = c;
            for (unsigned divisor = value >= 100 ? 100 : value >= 10 ? 10 : 1; divisor > 0; divisor /= 10)
                AddKey(static_cast<uint8_t>(VKC_NUMPAD0 + value / divisor % 10),
                       VK_FLAG_PRESS | VK_FLAG_RELEASE | VK_FLAG_KEEP, s);
            AddKey(VKC_MENU, VK_FLAG_RELEASE, s);
        }
    }

    s->keys = keys;
    return s->keyCount <= maxKeyCount ? 1 : 0;
}

ErrorCode InitializeDisplayManager(const char* vkKeyScanFile)
{
    ClearSyllables();
    forgetDeadKeys();

    FILE* file = std::fopen(vkKeyScanFile, "rb");
    if (!file)
        return ERROR_CHARS_OPEN;

    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return ERROR_CHARS_READ;
    }
    if (length > CHAR_TABLE_SIZE)
        length = CHAR_TABLE_SIZE;

    std::memset(VkKeyScanChars, 0, sizeof VkKeyScanChars);
    const size_t got = std::fread(VkKeyScanChars, 1, static_cast<size_t>(length), file);
    if (got < static_cast<size_t>(length)) {
        std::fclose(file);
        return ERROR_CHARS_READ;
    }
    if (std::fclose(file) != 0)
        return ERROR_CHARS_CLOSE;
    return ERROR_NONE;
}

void ResetDisplayManager()
{
    ClearSyllables();
    ResetDeadKeys(1);
}

void AddSyllable(syllable s, int currentSpaceBefore, status* st)
{
    if (s.keyCount == 0)
        return;

    // A repeating chord repeats single characters only; a longer syllable ends the repetition.
    if (st->currentRepeating && s.length > 1) {
        st->currentRepeating = 0;
        return;
    }
    if (st->currentRepeating)
        st->currentSpaceAfter = SPACING_NONE;

    // A held modifier acts on the first key of the syllable, with no space between them.
    int first = 0;
    if (HasDeadKeys()) {
        SendKeyWithDeadKeysToApp(s.keys[0]);
        st->currentSpaceAfter = SPACING_NONE;
        currentSpaceBefore = 0;
        first = 1;
    }

    if (s.length == 0) {
        ClearSyllables();
    } else if (s.length > 0) {
        if (currentSpaceBefore) {
            PushSyllable(s.length + 1);
            SendKeyWithDeadKeysToApp(SPACE);
        } else {
            PushSyllable(s.length);
        }
    }

    for (int i = first; i < s.keyCount; ++i)
        SendKeyWithDeadKeysToApp(s.keys[i]);
}

void DeleteSyllable()
{
    for (int n = PopSyllable(); n > 0; --n)
        SendKeyWithDeadKeysToApp(BACK);
}

void MakeAndAddSyllable(const char* string, int currentSpaceBefore, status* st)
{
    syllable s = {0, nullptr, 0};
    if (MakeSyllable(string, &s))
        AddSyllable(s, currentSpaceBefore, st);
}
