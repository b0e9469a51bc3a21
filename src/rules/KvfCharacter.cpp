/*
 * Strips and places accents on code page 850 text in place, and uppercases single bytes. A table
 * gives each accented lowercase byte with its uppercase byte, base letter and accent. The chord's
 * accent keys pick one accent. Every unprotected accented letter then drops to its base, and the
 * first letter that takes the picked accent gets it. Finally all markers are squeezed out.
 */
#include "rules/KvfCharacter.h"

#include "core/KvfKeys.h"

namespace {

struct Letter {
    unsigned char lower;
    unsigned char upper;
    unsigned char base;
    unsigned char accent;
};

// Entries with accent 0 are their own base, so stripping leaves them as they are; since a picked
// accent is never 0, none of them takes one. The zero entry ends each scan.
const Letter translation[31] = {
    {0xA0, 0xB5, 'a', ACCENT_ACUTE},
    {0x85, 0xB7, 'a', ACCENT_GRAVE},
    {0x83, 0xB6, 'a', ACCENT_CIRCUMFLEX},
    {0x84, 0x8E, 'a', ACCENT_DIAERESIS},
    {0xC6, 0xC7, 'a', ACCENT_TILDE},
    {0x86, 0x8F, 0x86, 0},
    {0x91, 0x92, 0x91, 0},
    {0x87, 0x80, 0x87, 0},
    {0x82, 0x90, 'e', ACCENT_ACUTE},
    {0x8A, 0xD4, 'e', ACCENT_GRAVE},
    {0x88, 0xD2, 'e', ACCENT_CIRCUMFLEX},
    {0x89, 0xD3, 'e', ACCENT_DIAERESIS},
    {0xA1, 0xD6, 'i', ACCENT_ACUTE},
    {0x8D, 0xDE, 'i', ACCENT_GRAVE},
    {0x8C, 0xD7, 'i', ACCENT_CIRCUMFLEX},
    {0x8B, 0xD8, 'i', ACCENT_DIAERESIS},
    {0xA4, 0xA5, 'n', ACCENT_TILDE},
    {0xA2, 0xE0, 'o', ACCENT_ACUTE},
    {0x95, 0xE3, 'o', ACCENT_GRAVE},
    {0x93, 0xE2, 'o', ACCENT_CIRCUMFLEX},
    {0x94, 0x99, 'o', ACCENT_DIAERESIS},
    {0xE4, 0xE5, 'o', ACCENT_TILDE},
    {0x9B, 0x9D, 0x9B, 0},
    {0xA3, 0xE9, 'u', ACCENT_ACUTE},
    {0x97, 0xEB, 'u', ACCENT_GRAVE},
    {0x96, 0xEA, 'u', ACCENT_CIRCUMFLEX},
    {0x81, 0x9A, 'u', ACCENT_DIAERESIS},
    {0xD0, 0xD1, 0xD0, 0},
    {0xEC, 0xED, 'y', ACCENT_ACUTE},
    {0xE7, 0xE8, 0xE7, 0},
    {0, 0, 0, 0},
};

const Letter* findLower(unsigned char c)
{
    for (const Letter* l = translation; l->lower; ++l)
        if (l->lower == c)
            return l;
    return nullptr;
}

// Left alone picks acute, or tilde with shift; right alone picks grave, or diaeresis with shift;
// both pick circumflex only without shift. Anything else gives 0, meaning no accent.
unsigned char getAccent(int16_t special)
{
    const int left = KvfKeys_hasLeftAccent(special);
    const int right = KvfKeys_hasRightAccent(special);
    const int shift = KvfKeys_hasShift(special);
    if (left && !right)
        return shift ? ACCENT_TILDE : ACCENT_ACUTE;
    if (!left && right)
        return shift ? ACCENT_DIAERESIS : ACCENT_GRAVE;
    if (left && right && !shift)
        return ACCENT_CIRCUMFLEX;
    return 0;
}

// A marker that is not the last character protects the character behind it.
bool protects(const unsigned char* p) { return p[0] == KVF_ACCENT_MARKER && p[1] != 0; }

void removeAccents(unsigned char* p)
{
    for (; *p; ++p) {
        if (protects(p)) {
            // Skips the marker here, and the protected byte with the loop's own increment.
            ++p;
            continue;
        }
        if (const Letter* l = findLower(*p))
            *p = l->base;
    }
}

bool processAccents(unsigned char* p, unsigned char accent)
{
    for (; *p; ++p) {
        if (protects(p)) {
            ++p;
            continue;
        }
        // Bases are lowercase, so uppercase letters never take an accent. Example: "ne" with tilde
        // accents the n; with acute the n has no entry and the e takes it.
        for (const Letter* l = translation; l->lower; ++l)
            if (l->base == *p && l->accent == accent) {
                *p = l->lower;
                return true;
            }
    }
    return false;
}

void removeMarkers(unsigned char* in)
{
    unsigned char* out = in;
    for (; *in; ++in)
        if (*in != KVF_ACCENT_MARKER)
            *out++ = *in;
    *out = 0;
}

} // namespace

char KvfCharacter_toUpper(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? static_cast<char>(u - 'a' + 'A') : c;
    const Letter* l = findLower(u);
    return l ? static_cast<char>(l->upper) : c;
}

char KvfCharacter_processAccents(char* output, int16_t special)
{
    auto* text = reinterpret_cast<unsigned char*>(output);
    const unsigned char accent = getAccent(special);
    bool placed = false;
    if (accent) {
        removeAccents(text);
        placed = processAccents(text, accent);
    }
    removeMarkers(text);
    return (accent && !placed) ? static_cast<char>(accent) : 0;
}
