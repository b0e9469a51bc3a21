// Korvanta.exe: the tray program. The command line and the show mode are not used.
#include <windows.h>

#include "Program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int workerEnded = 1;
    const int code = RunKorvanta(instance, &workerEnded);
    // A worker that did not stop in time still uses the engine's module state: end the
    // process without running the destructors of that state under it.
    if (!workerEnded)
        ExitProcess(static_cast<UINT>(code));
    return code;
}
