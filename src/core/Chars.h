#pragma once
#include <cstdint>

// A growable block of characters that owns its memory: values read from the settings store,
// the two text settings that change at run time, output areas for system calls.
//
// Results: 1 for success, 0 (or null) when memory ran out; a failed call leaves the buffer
// with its old block and contents. Not safe for use by two threads at once.

struct Chars {
    int32_t capacity; // bytes in `chars`
    char* chars;      // undefined after creation; a NUL-terminated text after Chars_set
};

// A buffer of exactly `capacity` bytes (contents undefined), or null; also null for a
// negative capacity.
Chars* Chars_create(int capacity);
void Chars_delete(Chars* buffer);

// Makes the block at least `capacity` bytes long, keeping its contents. A larger block is
// exactly the size asked for; a request not above the current capacity changes nothing.
int Chars_ensureCapacity(Chars* buffer, int capacity);

// Stores a copy of `text` with its NUL; the block grows when needed and never shrinks.
int Chars_set(Chars* buffer, const char* text);

// The block itself, writable; `Chars_getCapacity` bytes long.
char* Chars_get(Chars* buffer);
int Chars_getCapacity(const Chars* buffer);
