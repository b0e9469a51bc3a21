#pragma once
#include <windows.h>

// The named mutex that marks a running copy (held by it while connected).
inline constexpr char INSTANCE_MUTEX_NAME[] = "Korvanta Control Application B41E7C9A2-6D3F-4C81-A57E-7C2E94B1D063";

// The whole tray program: ends at once with 0 when another copy runs; otherwise reads the
// settings, makes the main window and runs the message loop until the window is closed.
// Returns the quit code, or 0 when it could not start. `workerEnded` (may be null) is set to
// 0 when a connection's worker was still running at the end.
int RunKorvanta(HINSTANCE instance, int* workerEnded);
