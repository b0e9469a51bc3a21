#pragma once
#include <cstdint>
#include <cstdio>

// A key output that types into a stream instead of an application: it writes the text that
// the key events would type on a US keyboard layout, in UTF-8, rendered as TypedText renders
// it (other keys and shortcuts as names in braces, such as "{Left}" or "{Ctrl+C}"). Each
// character is written to the stream as soon as it is complete, and the stream flushed at
// TextKeys_flush (a chord's text leaves in one write); a Backspace that takes a
// character back writes "\b \b", so that a terminal shows the text as it stands.
// Layout queries are answered for a US layout; Num Lock starts on and changes with each
// press of the Num Lock key.

// Starts typing into `stream` (not owned; it must stay open until TextKeys_close).
void TextKeys_open(FILE* stream);

// Ends the line if text was written since the last line end, and lets go of the stream.
void TextKeys_close();

void TextKeys_sendKeyEvent(uint8_t virtualKey, int flags);
void TextKeys_flush();
int TextKeys_numLock();
