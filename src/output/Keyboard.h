#pragma once
#include <cstdint>

// The lowest layer of the key output: one platform key event per call, each after a busy
// wait of `delay` clock reads (see SetDelay). The platform may hold the events back until
// FlushKeyEvents; with a wait, each event leaves before the next wait.

// The number of clock reads before every key event; 0 or less means no wait. The wait ends
// early if the clock reads 0.
void SetDelay(int millis);

// A key-down event; `extended` non-zero adds the extended-key flag.
void PressKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended);
// A key-up event; `extended` non-zero adds the extended-key flag.
void ReleaseKey(uint8_t virtualKeyCode, uint8_t scanCode, int extended);

// The events sent so far leave for the system now (once a chord's typing is done).
void FlushKeyEvents();

// Stops the typing between two key events, from any thread: from then on no key goes down
// and no wait is made; only the key-up of a key this module still holds down is sent. The
// chord being typed runs to its end without effect, so that the typing thread can end its
// connection soon. Lasts until AllowTyping.
void RequestTypingStop();
// Typing sends key events again (at the start of a connection).
void AllowTyping();
// 1 after RequestTypingStop until AllowTyping, else 0.
int IsTypingStopped();

// Key-up for every key this module has pressed and not yet released.
void ReleaseHeldKeys();
