#pragma once

// The deletion history: the character counts of the last typed syllables, most recent on
// top. Holds at most SYLLABLE_STACK_SIZE entries; a push onto a full stack drops the oldest.
constexpr int SYLLABLE_STACK_SIZE = 40;

void ClearSyllables();
void PushSyllable(int data);
// The most recent count, removed from the history; 0 when the history is empty.
int PopSyllable();
int GetSyllableCount();
