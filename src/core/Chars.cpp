/*
 * Owns a growable character block: Chars_create allocates the record and its block,
 * Chars_ensureCapacity swaps in a larger copy, and Chars_set copies a text through it, so the only
 * state is the block pointer and its recorded capacity.
 */
#include "core/Chars.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// malloc(0) may answer null; a block of at least one byte keeps that from looking like a failure.
static char* allocateBlock(int capacity) { return static_cast<char*>(std::malloc(capacity > 0 ? capacity : 1)); }

Chars* Chars_create(int capacity)
{
    if (capacity < 0)
        return nullptr;
    Chars* buffer = static_cast<Chars*>(std::malloc(sizeof(Chars)));
    if (!buffer)
        return nullptr;
    // With capacity 0 the block is one byte but the recorded capacity stays 0, so a later
    // Chars_set of an empty text still asks for one byte and reallocates.
    buffer->chars = allocateBlock(capacity);
    if (!buffer->chars) {
        std::free(buffer);
        return nullptr;
    }
    buffer->capacity = capacity;
    return buffer;
}

void Chars_delete(Chars* buffer)
{
    if (!buffer)
        return;
    std::free(buffer->chars);
    std::free(buffer);
}

int Chars_ensureCapacity(Chars* buffer, int capacity)
{
    if (buffer->capacity >= capacity)
        return 1;
    char* grown = allocateBlock(capacity);
    if (!grown)
        return 0;
    std::memcpy(grown, buffer->chars, static_cast<size_t>(buffer->capacity));
    std::free(buffer->chars);
    buffer->chars = grown;
    buffer->capacity = capacity;
    return 1;
}

int Chars_set(Chars* buffer, const char* text)
{
    const size_t length = std::strlen(text);
    // Stopping at INT_MAX keeps length + 1 from overflowing the int capacity passed on below.
    if (length >= static_cast<size_t>(INT_MAX))
        return 0;
    if (!Chars_ensureCapacity(buffer, static_cast<int>(length) + 1))
        return 0;
    std::memcpy(buffer->chars, text, length + 1);
    return 1;
}

char* Chars_get(Chars* buffer) { return buffer->chars; }

int Chars_getCapacity(const Chars* buffer) { return buffer->capacity; }
