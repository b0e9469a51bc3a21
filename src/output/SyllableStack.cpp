/*
 * A fixed array serves as the stack of syllable lengths; clearing only sets `size` to 0.
 */
#include "output/SyllableStack.h"

#include <cstdint>

static int32_t stack[SYLLABLE_STACK_SIZE];
static int32_t size = 0;

void ClearSyllables() { size = 0; }

void PushSyllable(int data)
{
    // Shifts out the oldest count, at index 0.
    while (size >= SYLLABLE_STACK_SIZE) {
        for (int i = 1; i < size; ++i)
            stack[i - 1] = stack[i];
        --size;
    }
    stack[size++] = data;
}

int PopSyllable()
{
    if (size > 0)
        return stack[--size];
    return 0;
}

int GetSyllableCount() { return size; }
